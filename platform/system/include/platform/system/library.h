#pragma once
// Loading a library by its DLL name and looking up its entry points.
//
// A DLL name ("QXLIST", "QXLIST.DLL", "hostreq") is lower-cased, a trailing ".dll" dropped, and
// tried as lib<name>.so and <name>.so in the directories of pluginSearchDirs(), in order. The
// system's library path and the current directory are never searched, so that a command word
// cannot load an unrelated library of the system, and a name with a path separator ('/' or '\')
// loads nothing. A failed load or lookup is an ordinary result with a reason in error(), never
// an exception.
#include <string>
#include <string_view>
#include <vector>

namespace platform::system {

class Library {
 public:
  Library() = default;
  Library(Library&& other) noexcept;
  Library& operator=(Library&& other) noexcept;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library();  // unloads, unless release() was called

  static Library load(std::string_view dllName);

  bool loaded() const { return handle_ != nullptr; }
  explicit operator bool() const { return loaded(); }
  const std::string& path() const { return path_; }    // the file loaded (or the system's name)
  const std::string& error() const { return error_; }  // why load() or the last entry() failed

  // The address of an exported function or datum, or nullptr when the library lacks it.
  void* entry(std::string_view name) const;
  template <class Fn>
  Fn* entryAs(std::string_view name) const {
    return reinterpret_cast<Fn*>(entry(name));
  }

  // Unloads now (a no-op when nothing is loaded).
  void unload();
  // Keeps the library loaded for the rest of the process and returns its dlopen handle.
  void* release();

 private:
  void* handle_ = nullptr;
  std::string path_;
  mutable std::string error_;
};

// The file names tried for a DLL name, in order ("QXLIST.DLL" -> libqxlist.so, qxlist.so);
// empty when the name is refused (empty, or holding a path separator).
std::vector<std::string> libraryFileNames(std::string_view dllName);

// Where load() looks, in order: the toolset's library directories (build/lib, or lib/vant of an
// install; paths.h: libraryDirectories without share/vant), the absolute entries of
// $VANT_PLUGIN_PATH (':'-separated), then $XDG_DATA_HOME/vant/plugins.
std::vector<std::string> pluginSearchDirs();

}  // namespace platform::system
