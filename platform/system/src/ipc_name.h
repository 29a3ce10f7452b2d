#pragma once
// OS-level names of the named locks, events and shared blocks: per user and per the value of
// VANT_IPC_NAMESPACE, so that users, and test processes running side by side, never meet.
#include <string>
#include <string_view>

namespace platform::system::detail {
// "vant-<uid>-<namespace>-<kind>-<name>", with every byte but letters, digits, '_', '.' and '-'
// written as %XX (so that distinct names stay distinct), and hashed when too long for a file
// name. Without a leading '/'.
std::string ipcName(std::string_view kind, std::string_view name);
// Where those objects live as files (POSIX shared memory).
inline constexpr const char* kShmDir = "/dev/shm";
// True when the open descriptor's file belongs to this user; objects of other users are refused.
bool ownedByMe(int fd);
}  // namespace platform::system::detail
