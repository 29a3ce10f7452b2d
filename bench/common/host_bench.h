#pragma once
// What every host benchmark does first: a fresh emulated host "BENCH" and host list cache in
// the temporary directory; and seconds from a steady clock.
#include "host/store.h"

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace bench {
inline double seconds(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The server "BENCH" alone in $TMPDIR/`name`/host, its cache beside it; the folder made anew.
inline std::string freshHost(const char* name) {
  namespace fs = std::filesystem;
  const char* t = std::getenv("TMPDIR");
  std::string root = std::string(t && *t ? t : "/tmp") + "/" + name;
  fs::remove_all(root);
  fs::create_directories(root + "/host");
  ::setenv("VANT_HOST_DIR", (root + "/host").c_str(), 1);
  ::setenv("VANTCACHEDIR", (root + "/cache").c_str(), 1);
  platform::host::ServerConfig c;
  c.name = "BENCH";
  platform::host::saveServer(c);
  return root;
}
}  // namespace bench
