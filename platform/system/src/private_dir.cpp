// Directories no other user can write: the toolset's temporary directory and the home of its
// named locks, events and shared blocks.
#include "platform/system/paths.h"

#include "libdirs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::system {
namespace {
bool fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

// A directory of this user that neither group nor others can write.
bool isOwnPrivate(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
}  // namespace

bool makePrivateDirectory(const std::string& dir, std::string* error) {
  if (dir.empty() || dir[0] != '/')
    return fail(error, "private directory '" + dir + "' is not an absolute name");
  if (::mkdir(dir.c_str(), 0700) == 0) {
    ::chmod(dir.c_str(), 0700);  // whatever the umask
  } else if (errno == ENOENT) {
    auto slash = dir.find_last_of('/');
    std::string parent = slash == 0 ? std::string("/") : dir.substr(0, slash);
    if (!detail::makeDirs(parent) || (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST))
      return fail(error, "cannot make directory " + dir + ": " + std::strerror(errno));
    ::chmod(dir.c_str(), 0700);
  } else if (errno != EEXIST) {
    return fail(error, "cannot make directory " + dir + ": " + std::strerror(errno));
  }
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0)
    return fail(error, "cannot make directory " + dir + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode))
    return fail(error, "refused private directory " + dir + ": it is not a directory");
  if (st.st_uid != ::geteuid())
    return fail(error, "refused private directory " + dir + ": it belongs to user " +
                           std::to_string(st.st_uid) + ", not to this user");
  if (st.st_mode & (S_IWGRP | S_IWOTH))
    return fail(error, "refused private directory " + dir + ": other users can write it");
  return true;
}

namespace {
// `base`/vant-<uid>; with `giveWay`, where another user took that name, the next name of the
// user's own instead (see runtimeDirectory).
std::string userDirectoryIn(const std::string& base, std::string* error, bool giveWay) {
  std::string b = base;
  while (b.size() > 1 && b.back() == '/') b.pop_back();
  std::string dir = (b == "/" ? "" : b) + "/vant-" + std::to_string(::geteuid());
  // The directory is checked once and then used by its name, which holds only while no one
  // else can rename it: a base open to all must be sticky, as /tmp is. (One open to a group is
  // left alone: with private user groups, a user's own directories are often group-writable.)
  struct stat st;
  if (::stat(b.c_str(), &st) == 0 && (st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX)) {
    fail(error, "refused private directory " + dir + ": other users can write " + b +
                    ", which is not sticky");
    return std::string();
  }
  std::string why;
  if (makePrivateDirectory(dir, &why)) return dir;
  if (error) *error = why;
  if (!giveWay) return std::string();
  // Taken by another user (their directory, a file or a link under the name): that must not
  // keep this user from working. The next of a few names of this user's own is used, so that
  // the user's processes still meet in one directory, else a fresh one; the user is told.
  if (::lstat(dir.c_str(), &st) != 0 || (S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()))
    return std::string();  // missing parents, or our own directory gone wrong: refused
  std::string fallback;
  for (int n = 1; n <= 8 && fallback.empty(); ++n) {
    std::string next = dir + "." + std::to_string(n);
    if (makePrivateDirectory(next)) fallback = next;
  }
  if (fallback.empty()) {
    std::string pattern = dir + ".XXXXXX";
    if (::mkdtemp(pattern.data())) fallback = pattern;
  }
  if (fallback.empty()) return std::string();
  static std::atomic<bool> told{false};
  if (!told.exchange(true))
    std::fprintf(stderr, "vant: %s; using %s instead\n", why.c_str(), fallback.c_str());
  if (error) error->clear();
  return fallback;
}
}  // namespace

std::string privateDirectoryIn(const std::string& base, std::string* error) {
  return userDirectoryIn(base, error, false);
}

std::string runtimeDirectory(std::string* error) {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  struct stat st;
  if (run && run[0] == '/' && ::stat(run, &st) == 0 && isOwnPrivate(st)) {
    std::string dir = std::string(run) + (run[1] ? "/vant" : "vant");
    return makePrivateDirectory(dir, error) ? dir : std::string();
  }
  const char* tmp = std::getenv("TMPDIR");
  // Another user who took the name must not keep this user's programs from starting.
  return userDirectoryIn(tmp && tmp[0] == '/' ? tmp : "/tmp", error, true);
}

std::string temporaryDirectory() {
  std::string state = detail::xdgDir("XDG_STATE_HOME", ".local/state");
  if (state.empty()) return {};
  std::string dir = state + "/tmp";
  return makePrivateDirectory(dir) ? dir : std::string();
}
}  // namespace platform::system
