#pragma once
// OS-level names of the named locks, events and shared blocks: files in the user's private
// runtime directory, per the value of VANT_IPC_NAMESPACE, so that users, and test processes
// running side by side, never meet.
#include <string>
#include <string_view>

namespace platform::system::detail {
// "vant-<uid>-<namespace>-<kind>-<name>", with every byte but letters, digits, '_', '.' and '-'
// written as %XX (so that distinct names stay distinct), and hashed when too long for a file
// name.
std::string ipcName(std::string_view kind, std::string_view name);
// The file of that name in the runtime directory; empty, with `error` telling why, when the
// directory is refused.
std::string ipcPath(std::string_view kind, std::string_view name, std::string& error);
// Opens the object file `path` with `flags` (O_NOFOLLOW and O_CLOEXEC added). A file at the
// name that is not a regular file of this user (only root can plant one in the private
// directory) is removed, so that it neither passes for ours nor blocks the name. -1 with errno
// when the open fails otherwise.
int openObject(const std::string& path, int flags, unsigned mode = 0600);
// A new name for a scratch file in the directory of `path`, marked with this process's id; and
// the removal of the scratch files there whose processes have died (a creator killed between
// making and naming its object).
std::string scratchPath(const std::string& path);
void removeStaleScratch(const std::string& path);
}  // namespace platform::system::detail
