#pragma once
// Path search, directory listing with wild cards, the toolset's directories, and the lookup of
// file names spelled in capitals ("PROFSYS.QLU"): exact name first, then without regard to case
// in the same directory. Local names are POSIX paths and case-sensitive otherwise.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::system {

// ---- The toolset's directories -------------------------------------------------------------
// The program's library directories: the one this library lies in (build/lib, or lib/vant of an
// install), then the program's ../lib/vant or ../lib when it holds the toolset's libraries,
// then an install's share/vant. Message files and data files are found there.
const std::vector<std::string>& libraryDirectories();
// The directory of the running program; empty when unknown.
std::string programDirectory();
// $XDG_CONFIG_HOME/vant (else ~/.config/vant): registry and profile stores. Made (mode 0700)
// when missing; the name is returned even when it cannot be made.
std::string settingsDirectory();
// $XDG_STATE_HOME/vant (else ~/.local/state/vant): logs such as "ZRNERROR.LOG". Made when missing.
std::string stateDirectory();
// $XDG_DATA_HOME/vant (else ~/.local/share/vant): the emulated host and other kept data.
std::string dataDirectory();
// The toolset's temporary directory, stateDirectory() + "/tmp", private to the user. Made when
// missing, and checked as makePrivateDirectory() checks; empty when that refuses it.
std::string temporaryDirectory();

// ---- Directories private to the user ---------------------------------------------------------
// Makes `dir` (mode 0700, and its missing parents) when it is not there, then checks it: a
// directory, not a symbolic link, owned by this user and not writable by group or others.
// False with *error telling why otherwise, so that no other user can plant or remove names in
// what the caller puts there.
bool makePrivateDirectory(const std::string& dir, std::string* error = nullptr);
// `base`/vant-<uid>, made and checked by makePrivateDirectory(): the user's own directory inside
// a shared one such as $TMPDIR. Empty with *error when refused, and when all can write `base`
// while it is not sticky (others could rename the directory away after its check).
std::string privateDirectoryIn(const std::string& base, std::string* error = nullptr);
// Where named locks, events and shared blocks live: $XDG_RUNTIME_DIR/vant when XDG_RUNTIME_DIR
// names a directory of this user that no one else can write, else privateDirectoryIn($TMPDIR,
// or "/tmp" when TMPDIR is not an absolute name). Where another user took that name there (a
// directory, file or link of theirs), the first of vant-<uid>.1 to .8 there that is or can be
// made private (the same for all the user's processes, which meet there), else a fresh
// vant-<uid>.XXXXXX, said once on standard error. Empty with *error when refused.
std::string runtimeDirectory(std::string* error = nullptr);

// ---- Names -------------------------------------------------------------------------------------
// A local name as a user or a stored file gives it, with each '\' read as '/'.
std::string localPath(std::string_view name);
// Splits a path list at `separator`, dropping empty entries (an empty entry must never stand for
// the current directory by accident).
std::vector<std::string> splitPathList(std::string_view list, char separator = ':');

// `dir`/`name` when it exists, else the entry of `dir` whose name equals `name` without regard
// to ASCII case (the first in byte order when several do); nothing when neither exists or
// `name` is empty or holds a '/'. An empty `dir` is the current directory.
std::optional<std::string> findFileNoCase(const std::string& dir, std::string_view name);
// The same for a path: its last component is looked up in its directory.
std::optional<std::string> resolveFileNoCase(std::string_view path);

// ---- Path search -------------------------------------------------------------------------------
// Looks for the file `name` (not a directory) in each directory in turn, exact name first then
// without regard to case, after the current directory when `currentDirFirst` is set. A name
// that holds a '/' is not searched for: it is checked as it stands. The result is an absolute
// name; nothing when the file is not found.
std::optional<std::string> findOnPath(std::string_view name, const std::vector<std::string>& dirs,
                                      bool currentDirFirst = false);
// The same along a path list with the given separator (";" for lists stored by the toolset).
std::optional<std::string> findOnPathList(std::string_view name, std::string_view list,
                                          char separator, bool currentDirFirst = false);
// The same along the ':'-separated value of an environment variable; nothing when it is unset.
std::optional<std::string> findOnEnvPath(std::string_view name, const char* variable,
                                         bool currentDirFirst = false);

// The search of a file opened for existence by a bare name, in place of the workstation's
// (current directory, program directory, system directories, PATH): the current directory, the
// program's directory, the toolset's library and data directories (libraryDirectories()), then
// the directories of $PATH. A name holding a '/' is checked as it stands.
std::optional<std::string> findFileForOpen(std::string_view name);

// ---- Listing -----------------------------------------------------------------------------------
// Whether `name` matches `pattern`, where '*' stands for any run of characters and '?' for one;
// "*.*" matches every name, as it does on the workstation.
bool matchWildcard(std::string_view pattern, std::string_view name, bool ignoreCase = false);
// The names (without directory) of the files that match the last component of `pattern` in its
// directory ("src/*.cbl"; no directory part means the current directory), in byte order.
// Directories and hidden entries (names beginning with '.', unless the pattern begins with one)
// are skipped; symbolic links count as what they point to. Wild cards in the directory part are
// not expanded.
std::vector<std::string> listFiles(std::string_view pattern, bool ignoreCase = false);

}  // namespace platform::system
