// The editor as a program, in real processes: a second start of an instance name hands its
// request to the running instance and answers 1, another name becomes an instance of its own,
// a killed instance does not block the next start, starts at the same moment give exactly one
// instance, and the logo is shown once per instance name.
#include "startup/startup.h"
#include "instance_block.h"

#include "platform/system/processes.h"
#include "platform/system/profile_store.h"
#include "platform/system/shared_block.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace ps = platform::system;
using namespace std::chrono_literals;

const std::string kEditHost = std::string(VANT_BIN_DIR) + "/edithost";

std::string home() { return std::getenv("HOME"); }

using startuptest::publishedPid;
using startuptest::waitPublished;

// The leaks of the window system's own libraries are not the editor's.
ps::ProcessOptions withSuppressions(ps::ProcessOptions options = {}) {
  options.environment.push_back("LSAN_OPTIONS=suppressions=" VANT_SOURCE_DIR
                                "/scripts/lsan.supp:print_suppressions=0");
  return options;
}

// The instances' macro log in their temporary directory.
std::string macroLog() {
  return std::string(std::getenv("XDG_STATE_HOME")) + "/vant/tmp/macro.log";
}

bool waitForLine(const std::string& file, const std::string& line) {
  for (auto until = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(20ms)) {
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);)
      if (l == line) return true;
  }
  return false;
}

// An instance with neither a file nor a start-up command, so that it shows no box and stays
// (headless, a start-up command would make it a batch run that ends).
ps::Process startInstance(const std::string& name, std::vector<std::string> more = {},
                          ps::ProcessOptions options = {}) {
  options = withSuppressions(std::move(options));
  std::vector<std::string> args = {"-INSTANCE", name};
  args.insert(args.end(), more.begin(), more.end());
  return ps::Process::start(kEditHost, args, options);
}

class Instances : public ::testing::Test {
 protected:
  void TearDown() override {
    for (ps::Process& p : running) {
      p.kill();
      p.wait(30s);
    }
  }
  ps::Process& keep(ps::Process p) {
    running.push_back(std::move(p));
    return running.back();
  }
  std::deque<ps::Process> running;  // references to its members stay valid
};

TEST_F(Instances, ASecondStartHandsOverAndAnotherNameStartsItsOwn) {
  ps::Process& first = keep(startInstance("one", {"-NOLOGO"}));
  ASSERT_TRUE(first.started()) << first.error();
  ASSERT_TRUE(waitPublished("one", first.pid()));

  // From another directory, with a name that holds a blank: the instance opens both names in
  // the sender's directory and then runs the command, which shows the current name.
  const std::string there = home() + "/sender dir";
  ASSERT_EQ(::mkdir(there.c_str(), 0700), 0);
  std::ofstream(there + "/d.txt") << "d\n";
  std::ofstream(there + "/b c.txt") << "b c\n";
  ps::ProcessOptions in = withSuppressions();
  in.workingDirectory = there;
  ps::ExitStatus second = ps::runProgram(
      kEditHost, {"d.txt", "b c.txt", "-NOPRO", "-INSTANCE", "one", "-NOLOGO", "-C", "QUERY", "NAME"},
      60s, in);
  ASSERT_TRUE(second.exited());
  EXPECT_EQ(second.code, 1);
  EXPECT_TRUE(first.running());
  EXPECT_EQ(publishedPid("one"), first.pid());
  EXPECT_TRUE(waitForLine(macroLog(), "NAME " + there + "/b c.txt"));
  ps::ExitStatus third = ps::runProgram(
      kEditHost, {"d.txt", "-INSTANCE", "one", "-NOLOGO", "-C", "QUERY", "NAME"}, 60s, in);
  EXPECT_EQ(third.code, 1);
  EXPECT_TRUE(waitForLine(macroLog(), "NAME " + there + "/d.txt"));

  ps::Process& other = keep(startInstance("two", {"-NOLOGO"}));
  ASSERT_TRUE(waitPublished("two", other.pid()));
  EXPECT_EQ(publishedPid("one"), first.pid());

  // The lock and block are the user's own files, readable and writable by the user alone.
  std::string dir = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/vant";
  int checked = 0;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n.find("SHAREMEM") == std::string::npos && n.find("port") == std::string::npos)
        continue;
      struct stat st;
      ASSERT_EQ(::lstat((dir + "/" + n).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u) << n;
      EXPECT_EQ(st.st_uid, ::geteuid()) << n;
      ++checked;
    }
    ::closedir(d);
  }
  EXPECT_GE(checked, 2);
}

TEST_F(Instances, AKilledInstanceDoesNotKeepTheNextStartFromBecomingTheInstance) {
  ps::Process first = startInstance("killed", {"-NOLOGO"});
  ASSERT_TRUE(waitPublished("killed", first.pid()));
  first.kill(SIGKILL);
  ASSERT_FALSE(first.wait(30s).timedOut());

  ps::Process& next = keep(startInstance("killed", {"-NOLOGO"}));
  EXPECT_TRUE(waitPublished("killed", next.pid()));
  EXPECT_TRUE(next.running());
}

TEST_F(Instances, StartsAtTheSameMomentGiveExactlyOneInstance) {
  std::vector<ps::Process> starts;
  for (int i = 0; i < 3; ++i) starts.push_back(startInstance("race", {"-NOLOGO"}));
  // The two that hand over end with 1; the one that became the instance stays.
  int handedOver = 0;
  std::vector<bool> ended(starts.size(), false);
  for (auto until = std::chrono::steady_clock::now() + 60s;
       handedOver < 2 && std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(20ms))
    for (std::size_t i = 0; i < starts.size(); ++i)
      if (!ended[i] && !starts[i].running()) {
        ended[i] = true;
        ps::ExitStatus s = starts[i].wait(1s);
        EXPECT_TRUE(s.exited() && s.code == 1) << s.code;
        ++handedOver;
      }
  EXPECT_EQ(handedOver, 2);
  int instances = 0;
  for (std::size_t i = 0; i < starts.size(); ++i)
    if (!ended[i]) {
      ++instances;
      EXPECT_TRUE(waitPublished("race", starts[i].pid()));
    }
  EXPECT_EQ(instances, 1);
  for (ps::Process& p : starts) keep(std::move(p));
}

TEST_F(Instances, ASecondStartLeavesTheRunningInstancesLogAlone) {
  ps::Process& first = keep(startInstance("logged", {"-NOLOGO"}));
  ASSERT_TRUE(waitPublished("logged", first.pid()));
  const std::string log = std::string(std::getenv("XDG_STATE_HOME")) + "/vant/tmp/logged.LOG";
  { std::ofstream(log, std::ios::app) << "written by the instance\n"; }
  ps::ExitStatus second =
      ps::runProgram(kEditHost, {"-INSTANCE", "logged", "-NOLOGO", "-C", "MULT"}, 60s,
                     withSuppressions());
  EXPECT_EQ(second.code, 1);
  EXPECT_TRUE(waitForLine(log, "written by the instance"));
}

int logoLines(const std::string& log) {
  std::ifstream in(log);
  int n = 0;
  for (std::string line; std::getline(in, line);)
    if (line == "ProductInformation Editor 1") ++n;
  return n;
}

TEST_F(Instances, TheLogoIsShownOncePerInstanceName) {
  const std::string log = home() + "/prj.log";
  ps::ProcessOptions options;
  options.environment = {"PRJTEST_LOG=" + log};
  auto runOnce = [&](const std::string& name) {
    ps::Process p = startInstance(name, {}, options);
    ASSERT_TRUE(waitPublished(name, p.pid()));
    // The instance has passed its logo once it takes a request.
    ps::ExitStatus s = ps::runProgram(kEditHost, {"-INSTANCE", name, "-C", "MULT"}, 60s, withSuppressions());
    EXPECT_EQ(s.code, 1);
    p.kill();
    p.wait(30s);
  };
  runOnce("logo1");
  EXPECT_EQ(logoLines(log), 1);
  ps::ProfileStore store = ps::ProfileStore::open("ZVX");
  EXPECT_EQ(store.getInteger("Editor_Settings_V2R1", "logo1_LOGO_DISPLAYED"), 1);
  runOnce("logo1");
  EXPECT_EQ(logoLines(log), 1);
  runOnce("logo2");
  EXPECT_EQ(logoLines(log), 2);
}

}  // namespace
