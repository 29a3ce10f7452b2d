#pragma once
// A fresh emulated host with one server chosen, a cache root of the test's own and readers of
// the call log's data buffers.
#include "hostapi/hostapi.h"

#include "hostapi_internal.h"

#include "host/convert.h"
#include "host/programs.h"
#include "host/store.h"
#include "host/testing.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace hosttest {

namespace host = platform::host;

inline std::string ebcdic(const std::string& text) { return host::toHostText(text, 37); }

inline std::vector<unsigned char> bytesOf(const std::string& hex) {
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::string slice(const std::vector<unsigned char>& b, std::size_t at, std::size_t n) {
  if (at >= b.size()) return {};
  return std::string(reinterpret_cast<const char*>(b.data()) + at, std::min(n, b.size() - at));
}

inline std::string raw(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

inline std::uint32_t be32At(const std::vector<unsigned char>& b, std::size_t at) {
  return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) |
         (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

inline std::int32_t i32At(const void* p, std::size_t at) {
  std::int32_t v;
  std::memcpy(&v, static_cast<const char*>(p) + at, 4);
  return v;
}

// The log's program and command calls, without its CCSID queries.
inline std::vector<host::CallLogEntry> programCalls(const std::string& server) {
  std::vector<host::CallLogEntry> out;
  for (auto& e : host::callLog(server))
    if (e.kind != "CCSID") out.push_back(e);
  return out;
}

// The log's entries for one program ("*LIBL/QLICHGLL") or command word ("ADDLIBLE").
inline std::vector<host::CallLogEntry> calls(const std::string& server, const std::string& what) {
  std::vector<host::CallLogEntry> out;
  for (auto& e : host::callLog(server))
    if (e.name == what || e.name.rfind(what + " ", 0) == 0) out.push_back(e);
  return out;
}

// Makes `n` libraries quickly (a directory and its marker each), for long lists.
inline void quickLibraries(const std::string& server, const std::vector<std::string>& names) {
  for (const auto& n : names) {
    std::string dir = host::serverDirectory(server) + "/" + n;
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/.LIB") << "text=\n";
  }
}

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host::testing::freshServer("SYS1"));
    auto& s = hostapi::state();
    std::memset(&s, 0, sizeof s);
    s.slot = hostapi::kNoSlot;
    SetServer("SYS1");
    cacheRoot = vant::testing::homeDir() + "/c";
    std::filesystem::remove_all(cacheRoot);
    ::setenv("VANTCACHEDIR", cacheRoot.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("VANTCACHEDIR"); }

  // A server of the default configuration with its parts of the library list changed.
  static void server(const std::string& name, const std::vector<std::string>& system,
                     const std::string& current, const std::vector<std::string>& user) {
    host::ServerConfig c;
    c.name = name;
    c.initialLibraryList.system = system;
    c.initialLibraryList.current = current;
    c.initialLibraryList.user = user;
    ASSERT_TRUE(host::saveServer(c));
    if (!current.empty()) {
      ASSERT_TRUE(host::createLibrary(name, current));
    }
    host::resetJobs();
  }
  static void configure(const std::string& name, const std::function<void(host::ServerConfig&)>& change) {
    auto c = host::loadServer(name);
    ASSERT_TRUE(c);
    change(*c);
    ASSERT_TRUE(host::saveServer(*c));
    host::resetJobs();  // a job keeps the configuration it was made from
  }

  error_code error() {
    error_code e{};
    e.bytesProvided = 116;
    return e;
  }

  std::string cacheRoot;
};

}  // namespace hosttest
