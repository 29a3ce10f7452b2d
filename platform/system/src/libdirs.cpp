#include "libdirs.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>

namespace platform::system::detail {
namespace {
std::string parentOf(const std::string& file) {
  auto slash = file.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : file.substr(0, slash);
}

std::string canonicalOrSelf(const std::string& dir) {
  std::error_code ec;
  auto c = std::filesystem::canonical(dir, ec);
  return ec ? dir : c.string();
}

std::vector<std::string> findLibraryDirs() {
  std::vector<std::string> dirs;
  auto add = [&dirs](const std::string& d) {
    if (d.empty()) return;
    std::string c = canonicalOrSelf(d);
    for (const auto& e : dirs)
      if (e == c) return;
    dirs.push_back(c);
  };
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&findLibraryDirs), &info) && info.dli_fname &&
      info.dli_fname[0] == '/')
    add(parentOf(info.dli_fname));
  char exe[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = '\0';
    std::string bin = parentOf(exe);
    // Only a directory that holds the toolset's own libraries: a program in /usr/bin must not
    // make /usr/lib, a directory of the system's libraries, one of ours.
    if (!bin.empty()) {
      std::error_code ec;
      for (const char* lib : {"/../lib/vant", "/../lib"})
        if (std::filesystem::exists(bin + lib + "/libvant_system.so", ec)) {
          add(bin + lib);
          break;
        }
    }
  }
  return dirs;
}
}  // namespace

const std::vector<std::string>& libraryDirs() {
  static const std::vector<std::string> dirs = findLibraryDirs();
  return dirs;
}

const std::vector<std::string>& dataDirs() {
  static const std::vector<std::string> dirs = [] {
    std::vector<std::string> d = libraryDirs();
    const std::string lib = "/lib/vant";
    for (const auto& l : libraryDirs()) {
      if (l.size() <= lib.size() || l.compare(l.size() - lib.size(), lib.size(), lib) != 0)
        continue;
      std::string share = l.substr(0, l.size() - lib.size()) + "/share/vant";
      std::error_code ec;
      if (std::filesystem::is_directory(share, ec)) d.push_back(share);
    }
    return d;
  }();
  return dirs;
}
}  // namespace platform::system::detail

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <mutex>
#include <string_view>
#include <unordered_map>

namespace platform::system::detail {
bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

namespace {
// The names of a directory as it was read, kept so that a search along a path (the profile
// chain, message files), which looks for several names in the same large directories, reads
// each of them once. A directory is known by its device and inode, not by the name it was asked
// by: /bin and /usr/bin are often one directory. The names lie in one buffer, each after a byte
// giving its length, so that keeping a directory of a thousand names costs one allocation and a
// later lookup a walk over it. A listing is kept only while the directory is unchanged since:
// its modification time is older than the listing by more than the clock's coarse step, so that
// a change in the same tick as the listing cannot go unseen; a directory changed since (its
// modification or its status change time differs, so that a modification time set back is seen
// too) is read again.
struct Listing {
  struct timespec modified, changed;
  std::string names;  // <length byte><name> ...
};

struct DirKey {
  dev_t device;
  ino_t inode;
  bool operator==(const DirKey& o) const { return device == o.device && inode == o.inode; }
};
struct DirKeyHash {
  size_t operator()(const DirKey& k) const {
    return std::hash<unsigned long long>()(static_cast<unsigned long long>(k.inode) * 31u +
                                           static_cast<unsigned long long>(k.device));
  }
};

std::mutex g_listingsLock;
std::unordered_map<DirKey, Listing, DirKeyHash>& listings() {
  static auto* l = new std::unordered_map<DirKey, Listing, DirKeyHash>;
  return *l;
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool settled(const struct stat& st) {
  struct timespec now;
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  return st.st_mtim.tv_sec + 2 < now.tv_sec;
}

// What a directory holds for `name`: whether the name itself is there, and the first in byte
// order of the names equal to it without regard to case (empty when none is).
struct Match {
  bool exact = false;
  std::string_view first;
  void see(std::string_view n, std::string_view name) {
    if (!equalsNoCase(n, name)) return;
    if (n == name) exact = true;
    if (first.empty() || n < first) first = n;
  }
};

Match lookIn(const Listing& l, std::string_view name) {
  Match m;
  const std::string& b = l.names;
  for (size_t at = 0; at < b.size();) {
    const size_t len = static_cast<unsigned char>(b[at]);
    if (len == name.size()) m.see(std::string_view(b).substr(at + 1, len), name);
    at += 1 + len;
  }
  return m;
}

std::string joined(const std::string& base, std::string_view name) {
  std::string out = base;
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}
}  // namespace

std::string findInDirNoCase(const std::string& dir, const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return {};
  std::string base = dir.empty() ? std::string(".") : dir;
  struct stat ds {};
  const bool known = ::stat(base.c_str(), &ds) == 0 && S_ISDIR(ds.st_mode);
  const DirKey key{ds.st_dev, ds.st_ino};
  std::string exact = joined(base, name);
  struct stat st;
  if (known) {
    // A listing of the directory as it still is answers without a look at the names. Only a
    // name there in another case is looked at: a file system that ignores case finds the name
    // as asked, and answers it so, as a first look does.
    std::string other;
    {
      std::lock_guard<std::mutex> l(g_listingsLock);
      auto it = listings().find(key);
      if (it != listings().end()) {
        if (sameTime(it->second.modified, ds.st_mtim) && sameTime(it->second.changed, ds.st_ctim)) {
          Match m = lookIn(it->second, name);
          if (m.first.empty()) return {};
          if (m.exact) return exact;
          other = joined(base, m.first);
        } else {
          listings().erase(it);
        }
      }
    }
    if (!other.empty()) return ::lstat(exact.c_str(), &st) == 0 ? exact : other;
  }
  if (::lstat(exact.c_str(), &st) == 0) return exact;
  DIR* d = ::opendir(base.c_str());
  if (!d) return {};
  const bool keep = known && settled(ds);
  Listing listing{ds.st_mtim, ds.st_ctim, {}};
  std::string best;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (equalsNoCase(n, name) && (best.empty() || n < best)) best = n;
    if (keep && n.size() <= 255 && n != "." && n != "..") {
      listing.names += static_cast<char>(n.size());
      listing.names += n;
    }
  }
  ::closedir(d);
  if (keep) {
    std::lock_guard<std::mutex> l(g_listingsLock);
    listings()[key] = std::move(listing);
  }
  if (best.empty()) return {};
  return joined(base, best);
}
}  // namespace platform::system::detail

#include "platform/system/paths.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>

namespace platform::system::detail {
std::string xdgDir(const char* var, const char* fallback, bool tmpFallback) {
  const char* v = std::getenv(var);
  if (v && v[0] == '/') return std::string(v) + "/vant";
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
    home = h;
  } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  } else {
    // No home at all (a user outside the password file): a directory of the user's own, never
    // a shared one such as /tmp, where another user could plant settings or plug-ins.
    if (!tmpFallback) return {};
    const char* tmp = std::getenv("TMPDIR");
    home = privateDirectoryIn(tmp && tmp[0] == '/' ? tmp : "/tmp");
    if (home.empty()) return {};
  }
  return home + "/" + fallback + "/vant";
}

bool makeDirs(const std::string& dir) {
  if (dir.empty()) return false;
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  auto slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !makeDirs(dir.substr(0, slash))) return false;
  if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST)
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return false;
}
}  // namespace platform::system::detail
