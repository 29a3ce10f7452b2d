#include "platform/system/library.h"

#include "libdirs.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <mutex>

namespace platform::system {
namespace {
// dlerror() keeps one message per thread, but loads from several threads should not mix up
// which failure goes with which call. Recursive: a plug-in's initialisers, run inside dlopen,
// may bind a library of their own on the same thread.
std::recursive_mutex& dlMutex() {
  static std::recursive_mutex m;
  return m;
}

std::string lastDlError() {
  const char* e = ::dlerror();
  return e ? e : "unknown error";
}
}  // namespace

std::vector<std::string> pluginSearchDirs() {
  std::vector<std::string> dirs = detail::libraryDirs();
  // Read at each load, so that a program (or a test) may set it before it binds a plug-in.
  // Relative and empty entries are passed over: they would name the current directory.
  if (const char* env = std::getenv("VANT_PLUGIN_PATH")) {
    std::string_view list = env;
    for (std::size_t pos = 0; pos <= list.size();) {
      std::size_t end = list.find(':', pos);
      if (end == std::string_view::npos) end = list.size();
      std::string_view item = list.substr(pos, end - pos);
      if (!item.empty() && item.front() == '/') dirs.emplace_back(item);
      pos = end + 1;
    }
  }
  // The user's own plug-ins only from a directory of the user's home (or XDG_DATA_HOME): a
  // user without one gets none, since a private directory under $TMPDIR is no place to load code
  // from (a reboot or a cleaner may give its name to someone else).
  if (std::string data = detail::xdgDir("XDG_DATA_HOME", ".local/share", false); !data.empty())
    dirs.push_back(data + "/plugins");
  return dirs;
}

std::vector<std::string> libraryFileNames(std::string_view dllName) {
  std::string n;
  for (char c : dllName) {
    if (c == '/' || c == '\\' || c == '\0') return {};
    n.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  if (n.size() >= 4 && n.compare(n.size() - 4, 4, ".dll") == 0) n.resize(n.size() - 4);
  if (n.empty() || n == "." || n == "..") return {};
  return {"lib" + n + ".so", n + ".so"};
}

Library::Library(Library&& o) noexcept
    : handle_(o.handle_), path_(std::move(o.path_)), error_(std::move(o.error_)) {
  o.handle_ = nullptr;
}

Library& Library::operator=(Library&& o) noexcept {
  if (this != &o) {
    unload();
    handle_ = o.handle_;
    path_ = std::move(o.path_);
    error_ = std::move(o.error_);
    o.handle_ = nullptr;
  }
  return *this;
}

Library::~Library() { unload(); }

Library Library::load(std::string_view dllName) {
  Library lib;
  auto names = libraryFileNames(dllName);
  if (names.empty()) {
    lib.error_ = "refused library name '" + std::string(dllName) + "'";
    return lib;
  }
  std::lock_guard<std::recursive_mutex> lock(dlMutex());
  std::string failures;
  // Only files of the toolset's own directories are opened, each by its full name: a name left
  // to the system's search would reach its library path, where a command word such as
  // BENCHMARK finds an unrelated library and runs its initialisers.
  for (const auto& dir : pluginSearchDirs()) {
    for (const auto& n : names) {
      std::string file = dir + "/" + n;
      struct stat st;
      if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      void* h = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (h) {
        lib.handle_ = h;
        lib.path_ = file;
        return lib;
      }
      if (!failures.empty()) failures += "; ";
      failures += lastDlError();
    }
  }
  lib.error_ = "cannot load '" + std::string(dllName) + "': " +
               (failures.empty() ? std::string("not in the toolset's plug-in directories") : failures);
  return lib;
}

void* Library::entry(std::string_view name) const {
  if (!handle_) {
    error_ = "no library loaded";
    return nullptr;
  }
  std::string n(name);
  std::lock_guard<std::recursive_mutex> lock(dlMutex());
  ::dlerror();
  void* p = ::dlsym(handle_, n.c_str());
  if (!p) error_ = "no entry point '" + n + "' in " + path_;
  return p;
}

void Library::unload() {
  if (handle_) {
    std::lock_guard<std::recursive_mutex> lock(dlMutex());
    ::dlclose(handle_);
  }
  handle_ = nullptr;
}

void* Library::release() {
  void* h = handle_;
  handle_ = nullptr;
  return h;
}
}  // namespace platform::system
