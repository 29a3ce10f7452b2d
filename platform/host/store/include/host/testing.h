#pragma once
// For tests: an empty store with one server of the default configuration.
#include "host/programs.h"
#include "host/store.h"

#include <filesystem>
#include <string>

namespace platform::host::testing {

// Removes the whole store, makes `server` and forgets this process's jobs; false when the
// server cannot be made.
inline bool freshServer(const std::string& server) {
  std::error_code ec;
  std::filesystem::remove_all(storeRoot(), ec);
  ServerConfig c;
  c.name = server;
  bool ok = saveServer(c);
  resetJobs();
  return ok;
}

}  // namespace platform::host::testing
