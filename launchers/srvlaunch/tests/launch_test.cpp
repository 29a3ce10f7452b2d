// srvlaunch and editlaunch, run as programs against stub programs that log their arguments.
#include "host/programs.h"
#include "host/testing.h"
#include "platform/system/processes.h"
#include "platform/system/profile_store.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace ps = platform::system;
using namespace std::chrono_literals;

namespace {
const char kKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

std::string read(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream o;
  o << in.rdbuf();
  return o.str();
}

// A stub that appends "<name>: <arg>|<arg>|...|" and a line end to the shared log, writes
// "<name> ran" to standard output, then sleeps `sleep` seconds.
std::string stub(const std::string& dir, const std::string& name, const std::string& log,
                 int sleep = 0) {
  const std::string path = dir + "/" + name;
  std::ofstream(path) << "#!/bin/sh\n"
                      << "{ printf '%s: ' " << name << "; for a in \"$@\"; do printf '%s|' \"$a\"; done; echo; } >> '"
                      << log << "'\n"
                      << "echo " << name << " ran\n"
                      << (sleep ? "sleep " + std::to_string(sleep) + "\necho " + name + " done >> '" + log + "'\n" : "");
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

class Launchers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = vant::testing::homeDir() + "/" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir);
    log = dir + "/calls.log";
    // srvlaunch looks for the editor shell beside itself.
    fs::copy_file(std::string(VANT_BIN_DIR) + "/srvlaunch", dir + "/srvlaunch");
    stub(dir, "vantedit", log);
    auto registry = ps::ProfileStore::openRegistry();
    for (const char* p : {"cmdserver.exe", "edithost.exe"})
      ASSERT_TRUE(registry.deleteApplication(kKey + std::string(p)));
  }
  void record(const std::string& program, const std::string& path) {
    ASSERT_TRUE(ps::ProfileStore::openRegistry().setText(kKey + program, "@", path));
  }
  // Runs a launcher; its standard output goes to out.
  int run(const std::string& program, const std::vector<std::string>& args) {
    ps::ProcessOptions o;
    o.standardOutput = dir + "/out.txt";
    // The copy of srvlaunch has no lib directory beside it, where its RUNPATH looks.
    o.environment = {"LD_LIBRARY_PATH=" VANT_LIB_DIR};
    auto end = ps::runProgram(program, args, 30s, o);
    out = read(dir + "/out.txt");
    return end.exited() ? end.code : -1;
  }
  std::string dir, log, out;
};
}  // namespace

TEST_F(Launchers, SrvlaunchRunsTheCommandServerThenTheEditorShellForASwitchWord) {
  record("cmdserver.exe", stub(dir, "cmdserver", log));
  EXPECT_EQ(run(dir + "/srvlaunch", {"CMD", "dspx"}), 0);
  EXPECT_EQ(read(log), "cmdserver: EXEC|CMD|dspx|(SWITCH|\nvantedit: -C|QK_SHELL|\n");
  EXPECT_EQ(out, "cmdserver ran\nvantedit ran\n");
}

TEST_F(Launchers, SrvlaunchSwitchesOnlyForASecondWordThatBeginsWithASwitchWord) {
  record("cmdserver.exe", stub(dir, "cmdserver", log));
  const struct {
    std::vector<std::string> args;
    bool switches;
  } cases[] = {{{"CMD", "wrkobj"}, true}, {{"CMD", "?"}, true},      {{"CMD", "GOx"}, true},
               {{"CMD", "strzekx"}, true}, {{"CMD", "STRZE"}, false}, {{"CMD"}, false},
               {{"DSPX"}, false},          {{"CMD", "crtx", "dsp"}, false}, {{}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "" : c.args.back());
    fs::remove(log);
    EXPECT_EQ(run(dir + "/srvlaunch", c.args), 0);
    std::string expected = "cmdserver: EXEC|";
    for (auto& a : c.args) expected += a + "|";
    expected += c.switches ? "(SWITCH|\nvantedit: -C|QK_SHELL|\n" : "\n";
    EXPECT_EQ(read(log), expected);
  }
}

TEST_F(Launchers, SrvlaunchWithoutAKeyOrAProgramOrRoom) {
  // No key: nothing starts, 0.
  EXPECT_EQ(run(dir + "/srvlaunch", {"CMD", "dspx"}), 0);
  EXPECT_FALSE(fs::exists(log));
  // A path that cannot start: 1, and no editor shell.
  record("cmdserver.exe", dir + "/missing");
  EXPECT_EQ(run(dir + "/srvlaunch", {"CMD", "dspx"}), 1);
  EXPECT_FALSE(fs::exists(log));
  // A command line over its room is refused before anything starts.
  record("cmdserver.exe", stub(dir, "cmdserver", log));
  EXPECT_EQ(run(dir + "/srvlaunch", {"CMD", "dsp" + std::string(1024, 'x')}), 1);
  EXPECT_FALSE(fs::exists(log));
}

TEST_F(Launchers, EditlaunchStartsTheEditorWithItsWordsAndDoesNotWait) {
  record("edithost.exe", stub(dir, "edithost", log));
  const struct {
    std::vector<std::string> args;
    const char* logged;
  } cases[] = {{{}, "edithost: -VANT|-P|\n"}, {{"a.txt"}, "edithost: -VANT|a.txt|-P|\n"}};
  for (const auto& c : cases) {
    fs::remove(log);
    EXPECT_EQ(run(std::string(VANT_BIN_DIR) + "/editlaunch", c.args), 0);
    for (int i = 0; i < 500 && read(log).empty(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(read(log), c.logged);
    EXPECT_EQ(out, "") << "the editor keeps none of the launcher's streams";
  }
  // The launcher ends while the editor still runs.
  fs::remove(log);
  stub(dir, "edithost", log, 2);
  EXPECT_EQ(run(std::string(VANT_BIN_DIR) + "/editlaunch", {"a.txt"}), 0);
  EXPECT_EQ(read(log).find("done"), std::string::npos);
  for (int i = 0; i < 1000 && read(log).find("done") == std::string::npos; ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(read(log), "edithost: -VANT|a.txt|-P|\nedithost done\n");
  // A command line over its room is refused: that editor never starts (the one started after
  // it is the only one logged).
  stub(dir, "edithost", log);
  fs::remove(log);
  EXPECT_EQ(run(std::string(VANT_BIN_DIR) + "/editlaunch", {"a" + std::string(1024, 'x')}), 0);
  EXPECT_EQ(run(std::string(VANT_BIN_DIR) + "/editlaunch", {"b.txt"}), 0);
  for (int i = 0; i < 500 && read(log).empty(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(read(log), "edithost: -VANT|b.txt|-P|\n");
  // No key: nothing starts.
  ASSERT_TRUE(ps::ProfileStore::openRegistry().deleteApplication(std::string(kKey) + "edithost.exe"));
  fs::remove(log);
  EXPECT_EQ(run(std::string(VANT_BIN_DIR) + "/editlaunch", {"a.txt"}), 0);
  EXPECT_FALSE(fs::exists(log));
}

// The command server the install records runs the command on the default server.
TEST_F(Launchers, SrvlaunchRunsTheCommandOnTheDefaultServerThroughTheCommandServer) {
  ASSERT_TRUE(platform::host::testing::freshServer("SYS1"));
  record("cmdserver.exe", std::string(VANT_BIN_DIR) + "/cmdserver");
  EXPECT_EQ(run(dir + "/srvlaunch", {"CMD", "DSPLIB", "LIB(QGPL)"}), 0);
  auto log = platform::host::callLog("SYS1");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, "CMD");
  EXPECT_EQ(log[0].name, "DSPLIB LIB(QGPL)");
  EXPECT_EQ(out.rfind("SYS1: DSPLIB LIB(QGPL) ", 0), 0u) << out;
  EXPECT_EQ(read(dir + "/calls.log"), "vantedit: -C|QK_SHELL|\n");
}
