// The editor as a program seen from the shell: a start-up command that edits a file, saves it
// and ends the editor leaves the new content and ends the process by itself, and the signals
// that end a Linux program end the editor too.
#include "startup/startup.h"

#include "platform/system/processes.h"
#include "platform/system/shared_block.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstring>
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

// The pid published in the instance block of `name`, 0 when none.
int publishedPid(const std::string& name) {
  void* block = ps::openSharedBlock(startup::blockNameFor(name));
  if (!block) return 0;
  std::uint32_t words[2];
  std::memcpy(words, block, sizeof words);
  ps::freeSharedBlock(block);
  return words[0] != 0 ? static_cast<int>(words[1]) : 0;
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
    bool published = false;
    for (auto until = std::chrono::steady_clock::now() + 60s;
         !published && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(20ms))
      published = publishedPid(c.instance) == editor.pid();
    ASSERT_TRUE(published);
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
