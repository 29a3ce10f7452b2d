// vantdbg run as a program beside a stub debugger user interface (travdbg) that logs its
// command line and environment; the test plays the engine's part with the named events.
#include "vantdbg.h"

#include "host/programs.h"
#include "host/store.h"
#include "host/testing.h"
#include "platform/system/named_event.h"
#include "platform/system/paths.h"
#include "platform/system/processes.h"
#include "platform/system/shared_block.h"
#include "toolset/vantprofile.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace ps = platform::system;
using namespace std::chrono_literals;

namespace {
std::string read(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream o;
  o << in.rdbuf();
  return o.str();
}

bool waitUntil(const std::function<bool()>& cond, std::chrono::milliseconds bound = 10s) {
  auto end = std::chrono::steady_clock::now() + bound;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

std::size_t calls(const std::string& command) {
  std::size_t n = 0;
  for (const auto& e : platform::host::callLog("DEV2"))
    if (e.kind == "CMD" && e.name == command) ++n;
  return n;
}

class Vantdbg : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = vant::testing::homeDir() + "/" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir);
    log = dir + "/travdbg.log";
    // The launcher finds travdbg and vistel beside itself.
    fs::copy_file(std::string(VANT_BIN_DIR) + "/vantdbg", dir + "/vantdbg");
    script("travdbg",
           "{ for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo; env | grep '^VQDRN' | sort; } > '" +
               log + ".tmp'; mv '" + log + ".tmp' '" + log + "'\n");
    script("vistel", "printf '%s|' \"$@\" > '" + dir + "/vistel.log'\nexit 3\n");
    ASSERT_TRUE(platform::host::testing::freshServer("DEV2"));
    ASSERT_TRUE(platform::host::createLibrary("DEV2", "APPLIB"));
    ASSERT_TRUE(platform::host::createObject("DEV2", "APPLIB", {"START", "*PGM", "START", ""}));
    VANTProfile profile;
    profile.deleteElementWithApplication("Environment");
  }
  void TearDown() override { ps::freeSharedBlock(holm); }
  void script(const std::string& name, const std::string& body) {
    std::ofstream(dir + "/" + name) << "#!/bin/sh\n" << body;
    fs::permissions(dir + "/" + name, fs::perms::owner_all);
  }
  void identityBlock(const char* bytes, std::size_t size) {
    holm = ps::createNamedSharedBlock("DEV2HOLM", size);
    ASSERT_NE(holm, nullptr);
    std::memcpy(holm, bytes, size);
  }
  void settings(std::vector<std::pair<std::string, std::string>> values) {
    VANTProfile profile;
    for (auto& [k, v] : values) profile.addOrReplaceElementWithKey(k, v, "Environment");
  }
  ps::Process start(const std::vector<std::string>& args) {
    ps::ProcessOptions o;
    o.standardOutput = dir + "/out.txt";
    // Leaks inside the window system's own libraries are not the launcher's.
    // The launcher runs headless even where the tests have a display: its dialog must end at once.
    // The copy has no lib directory beside it, where its RUNPATH looks.
    o.environment = {"LSAN_OPTIONS=suppressions=" VANT_SOURCE_DIR "/scripts/lsan.supp:print_suppressions=0",
                     "QT_QPA_PLATFORM=offscreen", "LD_LIBRARY_PATH=" VANT_LIB_DIR};
    o.unsetEnvironment = {"VQDRNDEBUGHOST", "VQDRNDEBUGPATH", "VQDRNTAB", "VQDRNDBGPORT", "VQDRNUPRD"};
    return ps::Process::start(dir + "/vantdbg", args, o);
  }
  // A run that ends by itself: its status, and the debugger's log once written.
  int run(const std::vector<std::string>& args) {
    auto p = start(args);
    auto end = p.wait(30s);
    return end.exited() ? end.code : -1;
  }
  std::string dir, log;
  void* holm = nullptr;
};
}  // namespace

TEST(JobIdentity, TheBlocksFieldsWithoutTheirBlanksOrNothing) {
  const struct {
    std::string block;
    const char* identity;
  } cases[] = {{"QPADEV0042TESTER    000777", "QPADEV0042/TESTER/000777"},
               {"JOB01     USER007   012345", "JOB01/USER007/012345"},
               {"JOB01     USER007   012345 and more", "JOB01/USER007/012345"},
               {"JOB01     USER007   01234", ""},           // short
               {"JOB;1     USER007   012345", ""},          // no host name
               {"job01     USER007   012345", ""},
               {"JOB01     USER007   01x345", ""},
               {std::string("JOB01\0    USER007   012345", 26), ""},
               {"          USER007   012345", ""}};
  for (const auto& c : cases) EXPECT_EQ(vantdbg::jobIdentity(c.block), c.identity) << c.block;
}

TEST_F(Vantdbg, WithoutPromptTheUsageAndOne) {
  EXPECT_EQ(run({}), 1);
  EXPECT_EQ(read(dir + "/out.txt"), "Usage: VANTDBG -ENV");
  EXPECT_FALSE(fs::exists(log));
}

TEST_F(Vantdbg, CallsTheProgramEachTimeTheEngineHasPreparedItUntilTheEnd) {
  identityBlock("QPADEV0042TESTER    000777", 26);
  settings({{"VQDRNTAB", "4"}, {"VQDRNDBGPORT", "4100"}, {"VQDRNUPRD", "Y"},
            {"VQDRNDEBUGPATH", "/src"}});
  auto p = start({"-SRV", "DEV2", "-LIB", "APPLIB", "-MBR", "START", "-PROMPT", "N"});
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(waitUntil([&] { return fs::exists(log); }));
  EXPECT_EQ(read(log),
            "[/e][/jQPADEV0042/TESTER/000777][/i][APPLIB/START]\n"
            "VQDRNDBGPORT=4100\nVQDRNDEBUGPATH=/src\nVQDRNTAB=4\nVQDRNUPRD=Y\n");
  auto prepared = ps::NamedEvent::open("DBGSEM01"), ended = ps::NamedEvent::open("DBGSEM02");
  ASSERT_TRUE(prepared.valid() && ended.valid());
  const std::string call = "?call PGM(APPLIB/START) PARM()";
  for (std::size_t i = 1; i <= 3; ++i) {
    prepared.set();
    EXPECT_TRUE(waitUntil([&] { return !prepared.isSet(); })) << "the launcher resets it";
    EXPECT_TRUE(waitUntil([&] { return calls(call) == i; })) << i;
  }
  EXPECT_TRUE(p.running());
  ended.set();
  auto end = p.wait(10s);
  EXPECT_TRUE(end.exited());
  EXPECT_EQ(end.code, 0);
  EXPECT_FALSE(ended.isSet()) << "reset before it ends";
  EXPECT_EQ(calls(call), 3u);
}

TEST_F(Vantdbg, WithoutALibraryTheProgramIsLookedForInTheLibraryList) {
  auto p = start({"-S", "DEV2", "-M", "START", "-P", "N"});
  ASSERT_TRUE(waitUntil([&] { return fs::exists(log); }));
  EXPECT_EQ(read(log).substr(0, read(log).find('\n')), "[/e][/j][/i][*LIB/START]")
      << "no identity block: /j alone";
  auto prepared = ps::NamedEvent::open("DBGSEM01"), ended = ps::NamedEvent::open("DBGSEM02");
  prepared.set();
  EXPECT_TRUE(waitUntil([&] { return calls("?call PGM(*LIB/START) PARM()") == 1; }));
  ended.set();
  EXPECT_EQ(p.wait(10s).code, 0);
}

TEST_F(Vantdbg, AnyOtherPromptStartsTheDebuggerAloneAndEnds) {
  identityBlock("QPADEV0042TESTER    000777", 26);
  for (const char* prompt : {"Y", "n"}) {
    SCOPED_TRACE(prompt);
    fs::remove(log);
    EXPECT_EQ(run({"-SRV", "DEV2", "-LIB", "APPLIB", "-MBR", "START", "-PROMPT", prompt}), 0);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(log); }));
    EXPECT_EQ(read(log),
              "[/e][/jQPADEV0042/TESTER/000777][/i][]\n"
              "VQDRNDBGPORT=3001\nVQDRNTAB=8\nVQDRNUPRD=N\n")
        << "no settings: the defaults";
    EXPECT_FALSE(ps::NamedEvent::open("DBGSEM01").valid());
  }
}

TEST_F(Vantdbg, SettingsBecomeTheDebuggersEnvironment) {
  const struct {
    std::vector<std::pair<std::string, std::string>> settings;
    const char* env;
  } cases[] = {
      {{{"VQDRNTAB", "abc"}, {"VQDRNDEBUGHOST", ""}, {"VQDRNDEBUGPATH", ""}},
       "VQDRNDBGPORT=3001\nVQDRNTAB=0\nVQDRNUPRD=N\n"},
      {{{"VQDRNTAB", "12x"}, {"VQDRNDEBUGHOST", "host1"}, {"VQDRNDBGPORT", "-5"}, {"VQDRNUPRD", "y"}},
       "VQDRNDBGPORT=-5\nVQDRNDEBUGHOST=host1\nVQDRNTAB=12\nVQDRNUPRD=y\n"},
  };
  for (const auto& c : cases) {
    settings(c.settings);
    fs::remove(log);
    EXPECT_EQ(run({"-PROMPT", "Y"}), 0);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(log); }));
    EXPECT_EQ(read(log), std::string("[/e][/j][/i][]\n") + c.env);
  }
}

TEST_F(Vantdbg, NamesThatAreNoHostNamesAreRefusedBeforeAnythingStarts) {
  const std::vector<std::vector<std::string>> cases = {
      {"-SRV", "DEV2", "-LIB", "APPLIB) PARM(X", "-MBR", "START", "-PROMPT", "N"},
      {"-SRV", "DEV2", "-LIB", "APPLIB", "-MBR", "ST;RT", "-PROMPT", "N"},
      {"-SRV", "DEV2", "-LIB", "APPLIB", "-MBR", std::string(70, 'A'), "-PROMPT", "N"},
      {"-SRV", "DEV2 X", "-MBR", "START", "-PROMPT", "N"},
      {"-SRV", std::string(64, 'D'), "-MBR", "START", "-PROMPT", "N"},
      {"-SRV", "../x", "-PROMPT", "Y"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[3]);
    EXPECT_EQ(run(args), 1);
    EXPECT_EQ(read(dir + "/out.txt"), "Usage: VANTDBG -ENV");
  }
  EXPECT_FALSE(fs::exists(log));
  EXPECT_TRUE(platform::host::callLog("DEV2").empty());
  // The library list's special names are names.
  EXPECT_EQ(run({"-LIB", "*LIBL", "-MBR", "START", "-PROMPT", "Y"}), 0);
  EXPECT_EQ(run({"-LIB", "*CURLIB", "-MBR", "START", "-PROMPT", "Y"}), 0);
}

// Headless, the dialog ends at once as its Cancel would; the launcher ends with 0.
TEST_F(Vantdbg, TheEnvironmentDialogEndsWithZero) {
  EXPECT_EQ(run({"-ENV"}), 0);
  EXPECT_FALSE(fs::exists(log));
}

TEST_F(Vantdbg, HelpOpensTheBookAndEndsWithTheViewersStatus) {
  EXPECT_EQ(run({"-?"}), 3);
  EXPECT_EQ(read(dir + "/vistel.log"), "zrndbgu.inf|starting|");
  EXPECT_FALSE(fs::exists(log));
}

// The real viewer finds the book's topics.
TEST(VantdbgBook, HoldsTheTopicsOfItsHelpCommands) {
  for (const char* topic : {"starting", "Setting Environment", "VQDRNDEBUGHOST", "VQDRNTAB",
                            "VQDRNUPRD", "VQDRNDEBUGPATH", "VQDRNDBGPORT"}) {
    SCOPED_TRACE(topic);
    std::vector<std::string> args{"zrndbgu.inf"};
    std::istringstream words(topic);
    for (std::string w; words >> w;) args.push_back(w);
    ps::ProcessOptions o;
    o.standardOutput = "/dev/null";
    EXPECT_EQ(ps::runProgram(std::string(VANT_BIN_DIR) + "/vistel", args, 20s, o).code, 0);
  }
}

namespace {
// The logon cache's keeper, seeded with the user's logon to loopback; it runs until killed.
ps::Process logonKeeper(const std::string& user) {
  const std::string home = vant::testing::homeDir();
  std::ofstream(home + "/password") << "pw1\n";
  ps::ProcessOptions keeperOptions;
  keeperOptions.standardInput = home + "/password";
  keeperOptions.standardOutput = home + "/keeper.out";
  auto keeper = ps::Process::start(std::string(VANT_BIN_DIR) + "/dbgsignoff",
                                   {"STRSHRDMEMPROC", "-seed", "127.0.0.1", user}, keeperOptions);
  if (keeper.started() &&
      !waitUntil([&] { return read(home + "/keeper.out").find("ready") != std::string::npos; }))
    keeper.kill();
  return keeper;
}

// True while a hostsim serves the given host directory.
bool hostsimServes(const std::string& hostDir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    std::string words = read(e.path().string() + "/cmdline");
    std::replace(words.begin(), words.end(), '\0', ' ');
    if (words.find("hostsim") != std::string::npos &&
        words.find("-hostdir " + hostDir + " ") != std::string::npos)
      return true;
  }
  return false;
}
}  // namespace

// vantdbg, the real travdbg, the debugger engine and the embedded simulated host, with the logon
// cache seeded: the engine initialises against hostsim (which travdbg starts, no debug host
// being configured) and terminates, which ends the launcher; hostsim goes with travdbg.
TEST(VantdbgEndToEnd, TheEngineConnectsToTheEmbeddedHostAndTheEndReachesTheLauncher) {
  const std::string home = vant::testing::homeDir();
  auto keeper = logonKeeper("user1");
  ASSERT_TRUE(keeper.running());
  ps::ProcessOptions o;
  o.environment = {"LSAN_OPTIONS=suppressions=" VANT_SOURCE_DIR "/scripts/lsan.supp:print_suppressions=0"};
  o.unsetEnvironment = {"VQDRNDEBUGHOST", "VQDRNDBGPORT"};
  o.standardError = home + "/e2e.err";
  auto launcher = ps::Process::start(std::string(VANT_BIN_DIR) + "/vantdbg", {"-PROMPT", "N"}, o);
  ASSERT_TRUE(launcher.started());
  auto end = launcher.wait(30s);
  if (end.timedOut()) launcher.kill();
  EXPECT_TRUE(end.exited()) << read(home + "/e2e.err");
  EXPECT_EQ(end.code, 0) << read(home + "/e2e.err");
  // travdbg stops hostsim and removes its output file when it has ended.
  EXPECT_TRUE(waitUntil([&] {
    for (const auto& e : fs::directory_iterator(ps::temporaryDirectory()))
      if (e.path().filename().string().rfind("travdbg-hostsim-", 0) == 0) return false;
    return true;
  }));
  // travdbg says on its standard error, which it shares with the launcher, what failed.
  EXPECT_EQ(read(home + "/e2e.err").find("travdbg:"), std::string::npos) << read(home + "/e2e.err");
  keeper.kill(15);
  keeper.wait(10s);
}

// The whole run of a program under the debugger: vantdbg starts travdbg, which starts hostsim
// (no debug host configured); the engine prepares APPLIB/START in hostsim's job, which the
// identity block names; the launcher calls the program once on DEV2 when the engine says it is
// prepared; travdbg runs it to its end and terminates the engine, which ends the launcher.
TEST(VantdbgEndToEnd, AProgramIsPreparedCalledOnceAndRunToItsEnd) {
  const std::string home = vant::testing::homeDir();
  ASSERT_TRUE(platform::host::testing::freshServer("DEV2"));
  ASSERT_TRUE(platform::host::createLibrary("DEV2", "APPLIB"));
  ASSERT_TRUE(platform::host::createObject("DEV2", "APPLIB", {"START", "*PGM", "START", ""}));
  // The program as the debug server knows it: three statements of a main module.
  const std::string hostDir = platform::host::storeRoot();
  fs::create_directories(hostDir + "/APPLIB");
  std::ofstream(hostDir + "/APPLIB/START.dbgpgm") << "module START main\n"
                                                     "proc START 1 1 3\n"
                                                     "source PGM\n"
                                                     "source   DCL VAR(&N) TYPE(*DEC) LEN(5 0)\n"
                                                     "source   CHGVAR VAR(&N) VALUE(&N + 1)\n"
                                                     "source ENDPGM\n"
                                                     "stmt 2\nstmt 3\nstmt 4\n";
  // hostsim's interactive job is the signed-on user's QPADEV0001, number 123456.
  auto keeper = logonKeeper("USER1");
  ASSERT_TRUE(keeper.running());
  void* holm = ps::createNamedSharedBlock("DEV2HOLM", 26);
  ASSERT_NE(holm, nullptr);
  std::memcpy(holm, "QPADEV0001USER1     123456", 26);

  ps::ProcessOptions o;
  o.environment = {"LSAN_OPTIONS=suppressions=" VANT_SOURCE_DIR "/scripts/lsan.supp:print_suppressions=0"};
  o.unsetEnvironment = {"VQDRNDEBUGHOST", "VQDRNDBGPORT"};
  o.standardError = home + "/run.err";
  auto launcher = ps::Process::start(std::string(VANT_BIN_DIR) + "/vantdbg",
                                     {"-SRV", "DEV2", "-LIB", "APPLIB", "-MBR", "START", "-PROMPT", "N"}, o);
  ASSERT_TRUE(launcher.started());
  auto end = launcher.wait(30s);
  if (end.timedOut()) launcher.kill();
  EXPECT_TRUE(end.exited()) << read(home + "/run.err");
  EXPECT_EQ(end.code, 0) << read(home + "/run.err");
  // Prepared once, so called once; travdbg reports nothing failed (the run reached the end).
  EXPECT_EQ(calls("?call PGM(APPLIB/START) PARM()"), 1u);
  EXPECT_EQ(read(home + "/run.err").find("travdbg:"), std::string::npos) << read(home + "/run.err");
  EXPECT_TRUE(waitUntil([&] { return !hostsimServes(hostDir); })) << "hostsim is left running";
  ps::freeSharedBlock(holm);
  keeper.kill(15);
  keeper.wait(10s);
}
