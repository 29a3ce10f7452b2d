#pragma once
// What a fuzz target runs in: a directory of its own, where every file the code under test may
// write or remove lies, and a HOME there, so that nothing the code keeps reaches the user's.
// Header-only: fuzz targets link no test library.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace vant::testing {
// The target's directory, made at the first call (in memory where the machine has /dev/shm:
// every file replacement is flushed to disk otherwise) and removed when the process ends.
inline const std::string& fuzzDirectory(const char* name) {
  // Never destroyed: the removal at exit still needs the name.
  static const std::string* dir = [name] {
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    auto* made = new std::string(base + "/" + name + "-XXXXXX");
    if (!::mkdtemp(made->data())) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(fuzzDirectory(""), ec);
    });
    return made;
  }();
  return *dir;
}

// HOME becomes `dir`; the XDG and temporary-directory variables go, so they lead below it.
inline void useFuzzHome(const std::string& dir) {
  ::setenv("HOME", dir.c_str(), 1);
  for (const char* v : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                        "XDG_RUNTIME_DIR", "TMPDIR", "EDITORTMPDIR"})
    ::unsetenv(v);
}
}  // namespace vant::testing
