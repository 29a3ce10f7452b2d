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
std::string lowered(std::string_view n) {
  std::string out(n);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return out;
}

// The names of a directory by their lower-case form, the first in byte order of each: a search
// along a path (the profile chain, message files) looks in the same large directories several
// times. A listing is kept only while the directory is the same one, unchanged since: its
// modification time is older than the listing by more than the clock's coarse step, so that a
// change in the same tick as the listing cannot go unseen.
struct Listing {
  dev_t device;
  ino_t inode;
  struct timespec modified;
  std::unordered_map<std::string, std::string> names;
};
std::mutex g_listingsLock;
std::unordered_map<std::string, Listing>& listings() {
  static auto* l = new std::unordered_map<std::string, Listing>;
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
}  // namespace

std::string findInDirNoCase(const std::string& dir, const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return {};
  std::string base = dir.empty() ? std::string(".") : dir;
  std::string exact = base + (base.back() == '/' ? "" : "/") + name;
  struct stat st;
  if (::lstat(exact.c_str(), &st) == 0) return exact;
  const std::string key = lowered(name);
  struct stat ds {};
  const bool known = ::stat(base.c_str(), &ds) == 0 && S_ISDIR(ds.st_mode);
  if (known) {
    std::lock_guard<std::mutex> l(g_listingsLock);
    auto it = listings().find(base);
    if (it != listings().end()) {
      const Listing& had = it->second;
      if (had.device == ds.st_dev && had.inode == ds.st_ino && sameTime(had.modified, ds.st_mtim)) {
        auto n = had.names.find(key);
        if (n == had.names.end()) return {};
        return base + (base.back() == '/' ? "" : "/") + n->second;
      }
      listings().erase(it);
    }
  }
  DIR* d = ::opendir(base.c_str());
  if (!d) return {};
  Listing listing{ds.st_dev, ds.st_ino, ds.st_mtim, {}};
  const bool keep = known && settled(ds);
  std::string best;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (equalsNoCase(n, name) && (best.empty() || n < best)) best = n;
    if (keep) {
      auto [at, fresh] = listing.names.try_emplace(lowered(n), n);
      if (!fresh && n < at->second) at->second = std::string(n);
    }
  }
  ::closedir(d);
  if (keep) {
    std::lock_guard<std::mutex> l(g_listingsLock);
    listings()[base] = std::move(listing);
  }
  if (best.empty()) return {};
  return base + (base.back() == '/' ? "" : "/") + best;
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
