// The editor as a program seen from the shell: a start-up command that edits a file, saves it
// and ends the editor leaves the new content and ends the process by itself, and the signals
// that end a Linux program end the editor too.
#include "instance_block.h"

#include "platform/system/processes.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace ps = platform::system;
using namespace std::chrono_literals;

const std::string kEditHost = std::string(VANT_BIN_DIR) + "/edithost";

// The leaks of the window system's own libraries are not the editor's.
ps::ProcessOptions withSuppressions(ps::ProcessOptions options = {}) {
  options.environment.push_back("LSAN_OPTIONS=suppressions=" VANT_SOURCE_DIR
                                "/scripts/lsan.supp:print_suppressions=0");
  return options;
}

std::string read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string freshDir(const std::string& name) {
  std::string dir = vant::testing::homeDir() + "/" + name;
  ::mkdir(dir.c_str(), 0700);
  return dir;
}

TEST(Program, TheStartUpCommandEditsSavesAndEndsTheEditor) {
  // The form the README gives, profiles and all, on a file of the start's own directory.
  const std::string dir = freshDir("readme");
  std::ofstream(dir + "/notes.txt", std::ios::binary) << "a1\na2\nb3\n";
  ps::ProcessOptions options = withSuppressions();
  options.workingDirectory = dir;
  ps::ExitStatus end = ps::runProgram(
      kEditHost, {"notes.txt", "-C", "MULT", ";CHANGE", "/a/b/*;SAVE;EXIT"}, 120s, options);
  ASSERT_FALSE(end.timedOut()) << "the editor did not end by itself";
  EXPECT_TRUE(end.exited());
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(read(dir + "/notes.txt"), "b1\nb2\nb3\n");
}

// Without XDG_RUNTIME_DIR the editor's locks and ports live in $TMPDIR/vant-<uid>: another
// user who took that name does not keep the editor from starting; it says so and works on.
TEST(Program, AnotherUsersDirectoryInTmpdirDoesNotStopTheEditor) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a directory of another user takes root";
  const std::string dir = freshDir("squatted");
  const std::string tmp = dir + "/tmp";
  ::mkdir(tmp.c_str(), 01777);
  ::chmod(tmp.c_str(), 01777);
  const std::string taken = tmp + "/vant-" + std::to_string(::geteuid());
  ::mkdir(taken.c_str(), 0700);
  ASSERT_EQ(::chown(taken.c_str(), 65534, 65534), 0);
  std::ofstream(dir + "/notes.txt", std::ios::binary) << "a1\n";
  ps::ProcessOptions options = withSuppressions();
  options.workingDirectory = dir;
  options.environment.push_back("TMPDIR=" + tmp);
  options.unsetEnvironment.push_back("XDG_RUNTIME_DIR");
  options.standardError = dir + "/stderr.txt";
  ps::ExitStatus end =
      ps::runProgram(kEditHost, {"notes.txt", "-C", "MULT", ";CHANGE", "/a/b/*;SAVE;EXIT"}, 120s, options);
  ASSERT_FALSE(end.timedOut()) << "the editor did not end by itself";
  EXPECT_TRUE(end.exited());
  EXPECT_EQ(end.code, 0) << read(dir + "/stderr.txt");
  EXPECT_EQ(read(dir + "/notes.txt"), "b1\n");
  EXPECT_NE(read(dir + "/stderr.txt").find(taken + ".1"), std::string::npos) << read(dir + "/stderr.txt");
}

TEST(Program, TheSignalsThatEndAProgramEndTheEditor) {
  const struct {
    int signal;
    const char* instance;
  } cases[] = {{SIGTERM, "sigterm"}, {SIGINT, "sigint"}, {SIGHUP, "sighup"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.instance);
    // An editor that has read its file and waits, its macro interpreter bound.
    const std::string dir = freshDir(c.instance);
    std::ofstream(dir + "/waits.txt") << "text\n";
    ps::ProcessOptions options = withSuppressions();
    options.workingDirectory = dir;
    ps::Process editor = ps::Process::start(
        kEditHost, {"waits.txt", "-INSTANCE", c.instance, "-NOLOGO", "-C", "MULT"}, options);
    ASSERT_TRUE(editor.started()) << editor.error();
    ASSERT_TRUE(startuptest::waitPublished(c.instance, editor.pid()));
    std::this_thread::sleep_for(500ms);  // its own request performed

    ASSERT_TRUE(editor.kill(c.signal));
    ps::ExitStatus end = editor.wait(30s);
    if (end.timedOut()) {
      editor.kill();
      editor.wait(30s);
    }
    ASSERT_FALSE(end.timedOut()) << "the editor went on after the signal";
    EXPECT_EQ(end.state, ps::ExitStatus::State::Signalled);
    EXPECT_EQ(end.signal, c.signal);
  }
}

}  // namespace
