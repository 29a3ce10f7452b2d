// Test entry shared by every module: each test process gets its own HOME and XDG tree, so no
// test reads or writes a user's settings, and its own namespace for named locks, events and
// shared blocks, so tests running side by side never meet.
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string g_home;

void makeDir(const std::string& path) { ::mkdir(path.c_str(), 0700); }

void setUpHome() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vant-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  g_home = pattern;
  const std::pair<const char*, const char*> dirs[] = {
      {"XDG_CONFIG_HOME", "/config"}, {"XDG_STATE_HOME", "/state"}, {"XDG_DATA_HOME", "/data"},
      {"XDG_CACHE_HOME", "/cache"},   {"XDG_RUNTIME_DIR", "/run"}};
  ::setenv("HOME", g_home.c_str(), 1);
  for (const auto& [var, sub] : dirs) {
    std::string d = g_home + sub;
    makeDir(d);
    ::setenv(var, d.c_str(), 1);
  }
  ::setenv("VANT_IPC_NAMESPACE", ("t" + std::to_string(::getpid())).c_str(), 1);
  // The test-only plug-ins, and never the user's own.
  ::setenv("VANT_PLUGIN_PATH", VANT_TEST_PLUGIN_DIR, 1);
  // CTest names the offscreen platform; scripts/test's second run of the window tests names the
  // X server's (VANT_TEST_QPA=xcb) in its place.
  if (const char* qpa = std::getenv("VANT_TEST_QPA"); qpa && *qpa) ::setenv("QT_QPA_PLATFORM", qpa, 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
}
}  // namespace

// The sanitizers read their options before main runs, and the test runner's environment list
// carries only one variable: every test program names the suppressions for leaks inside outside
// libraries (fonts, the window system) here.
extern "C" const char* __lsan_default_options() {
  return "suppressions=" VANT_SOURCE_DIR "/scripts/lsan.supp:print_suppressions=0";
}
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }

const std::string& vant::testing::homeDir() { return g_home; }

int main(int argc, char** argv) {
  setUpHome();
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  if (!std::getenv("VANT_KEEP_TEST_HOME")) {
    std::error_code ec;
    std::filesystem::remove_all(g_home, ec);
  }
  return rc;
}
