#include "platform/system/processes.h"

#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace ps = platform::system;
using namespace std::chrono_literals;

namespace {
std::string output(const std::vector<std::string>& args, ps::ProcessOptions o = {}) {
  std::string file = vant::testing::homeDir() + "/out.txt";
  o.standardOutput = file;
  auto s = ps::runProgram(SYSTEM_TEST_HELPER, args, 10s, o);
  EXPECT_TRUE(s.exited());
  std::ifstream in(file);
  std::stringstream b;
  b << in.rdbuf();
  return b.str();
}
}  // namespace

TEST(Processes, ExitCodesAndSignals) {
  for (int code : {0, 1, 42, 255}) {
    auto s = ps::runProgram(SYSTEM_TEST_HELPER, {"exit", std::to_string(code)}, 10s);
    EXPECT_TRUE(s.exited());
    EXPECT_EQ(s.code, code);
  }
  auto p = ps::Process::start(SYSTEM_TEST_HELPER, {"sleep", "20000"});
  ASSERT_TRUE(p.started()) << p.error();
  EXPECT_TRUE(p.running());
  EXPECT_TRUE(p.kill());
  auto s = p.wait(10s);
  EXPECT_EQ(s.state, ps::ExitStatus::State::Signalled);
  EXPECT_EQ(s.signal, 9);
  EXPECT_EQ(p.wait(0ms).state, ps::ExitStatus::State::Signalled);  // the same answer again
  EXPECT_FALSE(p.kill());
}

TEST(Processes, WaitHasItsBound) {
  auto p = ps::Process::start(SYSTEM_TEST_HELPER, {"sleep", "20000"});
  ASSERT_TRUE(p.started());
  auto t0 = std::chrono::steady_clock::now();
  auto s = p.wait(100ms);
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_TRUE(s.timedOut());
  EXPECT_GE(took, 100ms);
  EXPECT_LT(took, 2s);
  auto r = ps::runProgram(SYSTEM_TEST_HELPER, {"sleep", "20000"}, 50ms);
  EXPECT_TRUE(r.timedOut());
  p.kill();
  p.wait(10s);
}

TEST(Processes, ArgumentsGoAsTheyAreWithoutAShell) {
  EXPECT_EQ(output({"args", "a b", "$HOME", "'q'", "*", "", ";ls"}),
            "[a b][$HOME]['q'][*][][;ls]");
}

TEST(Processes, EnvironmentDirectoryAndStreams) {
  ps::ProcessOptions o;
  o.environment = {"VANT_TEST_X=1=2", "HOME=/elsewhere"};
  EXPECT_EQ(output({"env", "VANT_TEST_X"}, o), "1=2");
  EXPECT_EQ(output({"env", "HOME"}, o), "/elsewhere");
  ::setenv("VANT_TEST_GONE", "x", 1);
  o.unsetEnvironment = {"VANT_TEST_GONE"};
  EXPECT_EQ(output({"env", "VANT_TEST_GONE"}, o), "<unset>");
  ::unsetenv("VANT_TEST_GONE");
  ps::ProcessOptions d;
  d.workingDirectory = vant::testing::homeDir();
  EXPECT_EQ(output({"pwd"}, d), std::filesystem::canonical(vant::testing::homeDir()).string());
}

TEST(Processes, StartFailuresAreResults) {
  for (const char* prog : {"/nonexistent/program", "vant-no-such-program-anywhere", ""}) {
    auto p = ps::Process::start(prog, {});
    EXPECT_FALSE(p.started()) << prog;
    EXPECT_FALSE(p.error().empty()) << prog;
    EXPECT_EQ(p.wait(10ms).state, ps::ExitStatus::State::Failed);
  }
  EXPECT_EQ(ps::runProgram("/nonexistent", {}, 1s).state, ps::ExitStatus::State::Failed);
  auto viaPath = ps::runProgram("true", {}, 10s);  // searched along PATH
  EXPECT_TRUE(viaPath.exited());
  EXPECT_TRUE(ps::processExists(ps::currentProcessId()));
  EXPECT_FALSE(ps::processExists(0));
}

TEST(Processes, ALeftChildIsReapedWhenItEnds) {
  int pid = 0;
  {
    auto p = ps::Process::start(SYSTEM_TEST_HELPER, {"sleep", "100"});
    ASSERT_TRUE(p.started());
    pid = p.pid();
  }
  // A zombie would still exist for kill(pid, 0); a reaped child does not.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (ps::processExists(pid) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(ps::processExists(pid));
}

TEST(Processes, PathSearchPassesOverEmptyAndRelativeEntries) {
  // A program of the name in the current directory, reachable through an empty entry, "." or
  // a relative one, is never run; the one in an absolute directory is.
  namespace fs = std::filesystem;
  std::string home = vant::testing::homeDir();
  auto script = [](const std::string& path, int code, fs::perms perms = fs::perms::owner_all) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "#!/bin/sh\nexit " << code << "\n";
    fs::permissions(path, perms);
  };
  script(home + "/cwd/vant-probe", 7);
  script(home + "/cwd/rel/vant-probe", 8);
  script(home + "/noexec/vant-probe", 9, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(home + "/dir/vant-probe");
  script(home + "/abs/vant-probe", 5);
  std::string oldPath = std::getenv("PATH");
  fs::path oldCwd = fs::current_path();
  fs::current_path(home + "/cwd");
  ::setenv("PATH", ("::.:rel:" + home + "/noexec:" + home + "/dir").c_str(), 1);
  EXPECT_EQ(ps::findProgram("vant-probe"), std::nullopt);
  auto p = ps::Process::start("vant-probe", {});
  EXPECT_FALSE(p.started());
  EXPECT_NE(p.error().find("vant-probe"), std::string::npos) << p.error();
  ::setenv("PATH", (":rel:" + home + "/noexec:" + home + "/abs/").c_str(), 1);
  EXPECT_EQ(ps::findProgram("vant-probe"), home + "/abs/vant-probe");
  auto s = ps::runProgram("vant-probe", {}, 10s);
  EXPECT_TRUE(s.exited());
  EXPECT_EQ(s.code, 5);
  // A name with a '/' is run as it stands, relative ones too.
  EXPECT_EQ(ps::findProgram("./vant-probe"), "./vant-probe");
  EXPECT_EQ(ps::runProgram("./vant-probe", {}, 10s).code, 7);
  EXPECT_EQ(ps::findProgram(""), std::nullopt);
  ::setenv("PATH", oldPath.c_str(), 1);
  fs::current_path(oldCwd);
}
