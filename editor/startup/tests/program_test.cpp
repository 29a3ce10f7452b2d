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
#include <cstdlib>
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

// Headless, a start-up command is a batch run: whatever it meets, the editor ends when it has
// run, says on standard error what it showed (messages with their numbers, each box with the
// answer it gave itself) and ends with 0 when the command answered 0, else 1. Nothing the
// command did not save is saved.
struct BatchRun {
  ps::ExitStatus end;
  std::string errors;
  std::chrono::milliseconds took;
};
BatchRun batch(const std::string& dir, const std::vector<std::string>& args,
               const std::vector<std::string>& environment = {}) {
  ps::ProcessOptions options = withSuppressions();
  options.environment.insert(options.environment.end(), environment.begin(), environment.end());
  options.workingDirectory = dir;
  options.standardError = dir + "/errors.txt";
  const auto start = std::chrono::steady_clock::now();
  BatchRun r;
  r.end = ps::runProgram(kEditHost, args, 60s, options);
  r.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  r.errors = read(dir + "/errors.txt");
  return r;
}

TEST(Program, AHeadlessStartUpCommandEndsWithItsStatusAndItsMessagesOnStandardError) {
  const std::string dir = freshDir("batch");
  const std::string text = "a1\na2\nb3\n";
  std::ofstream(dir + "/readonly.txt", std::ios::binary) << text;
  ::chmod((dir + "/readonly.txt").c_str(), 0444);
  std::ofstream(dir + "/long.txt", std::ios::binary) << std::string(3000, 'a') << "\n";
  std::ofstream(dir + "/plain.ql", std::ios::binary) << "say 'macro line'\n";
  std::ofstream(dir + "/pull.ql", std::ios::binary) << "pull answer\nsay 'answer:' answer\n";
  const struct {
    const char* what;
    const char* file;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> said;  // on standard error, in this order
  } cases[] = {
      {"FIND without ANY or ASIS", "f.txt", {"-C", "MULT", ";FIND", "ANY nothere;SAVE;EXIT"}, 1,
       {"ZRN9194E", "status 1"}},
      {"a typo", "f.txt", {"-C", "MULT", ";FNID", "x;SAVE;EXIT"}, 1,
       {"ZRN9151E FNID is not a command", "status 1"}},
      {"SAVE into a missing directory", "f.txt",
       {"-C", "MULT", ";CHANGE", "/a/b/*;SAVE", dir + "/missing/f.txt;EXIT"}, 1,
       {"ZRN9053I", "ZRN9030E", "status 1"}},
      {"a read-only file", "readonly.txt", {"-C", "MULT", ";CHANGE", "/a/b/*;SAVE;EXIT"}, 1,
       {"return code -5", "status 1"}},
      {"a 3,000-character line", "long.txt", {"-C", "MULT", ";CHANGE", "/a/b/*;SAVE;EXIT"}, 1,
       {"ZRN9150E Command QL ended", "status 1"}},
      {"-NOREXX with a macro", "f.txt", {"-NOREXX", "-C", "MACRO", dir + "/plain.ql"}, 1,
       {"ZRN9151E say is not a command", "status 1"}},
      {"a change and EXIT without SAVE", "f.txt", {"-C", "MULT", ";CHANGE", "/a/b/*;EXIT"}, 0,
       {"ZRN9053I", "ZRN9015W - Warning\": The document", "-> Cancel", "status 0"}},
      {"the entry dialog of PULL", "f.txt", {"-C", "MACRO", dir + "/pull.ql"}, 0,
       {"dialog \"REXX PULL\" -> Cancel", "answer:", "status 0"}},
      {"a QUERY", "f.txt", {"-C", "QUERY", "NAME"}, 0, {"NAME " + dir + "/f.txt", "status 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir + "/" + c.file;
    if (std::string(c.file) == "f.txt") std::ofstream(file, std::ios::binary) << text;
    const std::string before = read(file);
    std::vector<std::string> args = {c.file, "-NOLOGO"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    BatchRun r = batch(dir, args);
    ASSERT_FALSE(r.end.timedOut()) << "the editor did not end by itself";
    EXPECT_TRUE(r.end.exited());
    EXPECT_EQ(r.end.code, c.status) << r.errors;
    // No box or dialog waited for an answer nobody could give.
    EXPECT_LT(r.took, 8s);
    std::size_t at = 0;
    for (const std::string& s : c.said) {
      std::size_t found = r.errors.find(s, at);
      EXPECT_NE(found, std::string::npos) << "\"" << s << "\" in order in:\n" << r.errors;
      if (found != std::string::npos) at = found + s.size();
    }
    EXPECT_EQ(read(file), before) << "only a SAVE of the command saves";
  }
}

// A batch run whose command needs no window makes the views' windows only when something asks
// for them; what it says and what it leaves is the same as when a command that needs them (a
// screen refresh, SSHOW) comes first and they are made as the files are shown.
TEST(Program, ABatchRunWithoutWindowsSaysAndSavesWhatItDoesWithThem) {
  const std::string dir = freshDir("windowless");
  // A macro that the command runs (the exit profile, found along PATH) may ask anything of a
  // window: scrolling by the window's rows, the cursor's row in it.
  const std::string macros = freshDir("windowless-macros");
  std::ofstream(macros + "/PROFEXIT.QL", std::ios::binary)
      << "'SCROLL DOWN'\n'SCROLL UP'\n'QUERY CURSORROW'\n";
  const char* const path = std::getenv("PATH");
  const std::vector<std::string> withExitProfile = {"PATH=" + macros + ":" + (path ? path : "/usr/bin:/bin")};
  const struct {
    const char* command;
    bool exitProfile;
  } cases[] = {
      {"EXIT", false},
      {"MULT ;CHANGE /a/b/*;EXIT", false},
      {"MULT ;CHANGE /a/b/*;SAVE;QUIT", false},
      {"MULT ;SORT;SAVE;EXIT", false},
      {"MULT ;TOP;CHANGE /zz/y/*;FILE", false},
      {"MULT ;CHANGE /a/b/*;SAVE missing/f.txt;EXIT", false},
      {"EXIT", true},
      {"QUIT", true},
      {"MULT ;BOTTOM;QUIT", true},
  };
  for (const auto& [command, exitProfile] : cases) {
    SCOPED_TRACE(std::string(command) + (exitProfile ? " with an exit profile" : ""));
    std::string said[2], left[2];
    for (int windowed = 0; windowed < 2; ++windowed) {
      std::ofstream f(dir + "/f.txt", std::ios::binary);
      if (exitProfile)
        for (int i = 1; i <= 300; ++i) f << "a" << i << "\n";
      else
        f << "a1\na2\nb3\n";
      f.close();
      std::ofstream(dir + "/g.txt", std::ios::binary) << "c\nb\na\n";
      const std::string c = command;
      const std::string rest = c.rfind("MULT ;", 0) == 0 ? c.substr(6) : c;
      // A single file: two would share a ring, whose window is made before a view of it goes.
      std::vector<std::string> args = {"f.txt", "g.txt", "-NOLOGO", "-C"};
      if (exitProfile) args.erase(args.begin() + 1);
      std::istringstream words(windowed ? "MULT ;SSHOW;" + rest : c);
      for (std::string w; words >> w;) args.push_back(w);
      BatchRun r = batch(dir, args, exitProfile ? withExitProfile : std::vector<std::string>{});
      ASSERT_FALSE(r.end.timedOut());
      said[windowed] = r.errors;
      // The same words, but for the refresh.
      for (const char* w : {"SSHOW;", "Command MULT", "Command EXIT"}) {
        for (std::size_t at; (at = said[windowed].find(w)) != std::string::npos;)
          said[windowed].erase(at, std::strlen(w));
      }
      said[windowed] += "status " + std::to_string(r.end.code);
      left[windowed] = read(dir + "/f.txt") + read(dir + "/g.txt");
    }
    if (exitProfile) {
      EXPECT_NE(said[1].find("CURSORROW"), std::string::npos) << said[1];
    }
    EXPECT_EQ(said[0], said[1]);
    EXPECT_EQ(left[0], left[1]);
  }
}

// A batch run whose command needs no window never brings the window system up (what starts it
// is what the editor's start-up costs most); one that shows the files does. Qt tells each
// plug-in search it makes when asked to, and the platform's is the first thing it does.
TEST(Program, ABatchRunWithoutWindowsNeverBringsUpTheWindowSystem) {
  const std::string dir = freshDir("nowindowsystem");
  const struct {
    const char* command;
    bool windows;
  } cases[] = {
      {"EXIT", false},
      {"QUIT", false},
      {"QQUIT", false},
      {"FILE", false},
      {"MULT ;SORT;SAVE;EXIT", false},
      {"MULT ;CHANGE /a/b/*;SAVE;QUIT", false},
      {"MULT ;BOTTOM;TOP;CHANGE /c/d/*;FILE", false},
      {"MULT ;SSHOW;EXIT", true},
  };
  for (const auto& [command, windows] : cases) {
    SCOPED_TRACE(command);
    std::ofstream(dir + "/f.txt", std::ios::binary) << "b\na\nc\n";
    std::vector<std::string> args = {"f.txt", "-NOLOGO", "-C"};
    std::istringstream words(command);
    for (std::string w; words >> w;) args.push_back(w);
    BatchRun r = batch(dir, args, {"QT_DEBUG_PLUGINS=1", "LD_DEBUG=files"});
    ASSERT_FALSE(r.end.timedOut());
    EXPECT_EQ(r.end.code, 0) << r.errors;
    EXPECT_EQ(r.errors.find("qt.core.plugin") != std::string::npos, windows) << r.errors;
#if defined(__linux__) && defined(__x86_64__)
    // Here the window layer's Qt half is a library of its own, loaded when first needed: a run
    // without windows never even loads Qt.
    EXPECT_EQ(r.errors.find("libQt6Core") != std::string::npos, windows);
#endif
  }
}

// A program of a sanitizer build, run as a user runs it (without the option the test runner
// puts in its environment), still ends cleanly once it has brought up the window system, whose
// libraries come in with dlopen after its threads have started.
TEST(Program, AWindowedRunEndsCleanlyWithoutTheTestRunnersSanitizerOptions) {
  const std::string dir = freshDir("ownoptions");
  std::ofstream(dir + "/f.txt", std::ios::binary) << "b\na\n";
  ps::ProcessOptions options = withSuppressions();
  options.unsetEnvironment = {"ASAN_OPTIONS"};
  options.workingDirectory = dir;
  options.standardError = dir + "/errors.txt";
  // The failing command shows its boxes, and the run ends with 1.
  ps::ExitStatus end = ps::runProgram(
      kEditHost, {"f.txt", "-NOLOGO", "-C", "MULT", ";SSHOW;NOSUCHCOMMAND"}, 60s, options);
  ASSERT_FALSE(end.timedOut());
  EXPECT_TRUE(end.exited());
  EXPECT_EQ(end.code, 1) << read(dir + "/errors.txt");
  EXPECT_EQ(read(dir + "/errors.txt").find("Sanitizer"), std::string::npos) << read(dir + "/errors.txt");
}

TEST(Program, AHeadlessChangeWithoutExitIsSavedAndEndsWith0) {
  const std::string dir = freshDir("saved");
  std::ofstream(dir + "/f.txt", std::ios::binary) << "a1\na2\nb3\n";
  BatchRun r = batch(dir, {"f.txt", "-NOLOGO", "-C", "MULT", ";CHANGE", "/a/b/*;SAVE"});
  ASSERT_FALSE(r.end.timedOut()) << "the editor did not end by itself";
  EXPECT_EQ(r.end.code, 0) << r.errors;
  EXPECT_EQ(read(dir + "/f.txt"), "b1\nb2\nb3\n");
  EXPECT_NE(r.errors.find("ZRN9053I 2 occurrences were changed."), std::string::npos) << r.errors;
}

// A new file and a directory each show a box: headless it answers at once, so the run ends in
// no more time than a start takes.
TEST(Program, AHeadlessNewFileOrDirectoryEndsAtOnce) {
  const std::string dir = freshDir("fresh");
  ::mkdir((dir + "/sub").c_str(), 0700);
  const struct {
    const char* name;
    const char* said;
  } cases[] = {{"new.txt", "New file: "}, {"sub", "is a directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BatchRun r = batch(dir, {c.name, "-NOLOGO", "-C", "QUERY", "NAME"});
    ASSERT_FALSE(r.end.timedOut());
    EXPECT_EQ(r.end.code, 0) << r.errors;
    EXPECT_LT(r.took, 8s);
    EXPECT_NE(r.errors.find(c.said), std::string::npos) << r.errors;
  }
  EXPECT_FALSE(std::ifstream(dir + "/new.txt").good()) << "nothing was saved";
}

// A user with no editor path of their own gets the toolset's data directory at the end of it:
// a REXX program is coloured by the REXX parser through the shipped language profile of its
// type, and a language profile of the user's own, earlier on the path, wins over it.
TEST(Program, AFreshUserGetsTheParserOfTheFilesTypeFromTheShippedProfiles) {
  const std::string dir = freshDir("rexxparse");
  std::ofstream(dir + "/prog.rex", std::ios::binary) << "/* a program */\nsay 'hi'\n";
  std::ofstream(dir + "/macro.ql", std::ios::binary) << "/* */\n'SET TABS 1 9'\n";
  const std::string own = freshDir("rexxparse-own");
  std::ofstream(own + "/rex.qll", std::ios::binary) << "'SET PARSER PRQL'\n";
  const struct {
    const char* file;
    const char* lpath;  // none: no editor path of the user's
    std::vector<std::string> said;
  } cases[] = {
      {"prog.rex", nullptr,
       {"PARSER PRREXX", "CLASSES CODE SPACE COMMENT OPENCOMMENT ERROR LABEL",
        "FONTS CCCCCCCCCCCCCCC"}},
      {"macro.ql", nullptr, {"PARSER PRQL", "CLASSES CODE SPACE COMMENT"}},
      {"prog.rex", "own", {"PARSER PRQL"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.lpath ? " with the user's own path" : ""));
    ps::ProcessOptions options = withSuppressions();
    options.workingDirectory = dir;
    options.standardError = dir + "/errors.txt";
    options.unsetEnvironment = {"LPATH", "LPATH2", "EDITORLPATH2"};
    if (c.lpath) options.environment.push_back("LPATH=" + own);
    ps::ExitStatus end = ps::runProgram(
        kEditHost, {c.file, "-NOLOGO", "-C", "MULT", ";QUERY PARSER;QUERY CLASSES;QUERY FONTS"},
        60s, options);
    ASSERT_FALSE(end.timedOut()) << "the editor did not end by itself";
    const std::string errors = read(dir + "/errors.txt");
    EXPECT_EQ(end.code, 0) << errors;
    for (const std::string& s : c.said)
      EXPECT_NE(errors.find(s), std::string::npos) << s << " in:\n" << errors;
  }
}

// Every program answers --help and --version on standard output with 0, and an unknown option
// with its usage on standard error and 2.
TEST(Program, EveryProgramAnswersHelpVersionAndAnUnknownOption) {
  const std::string dir = freshDir("options");
  for (const char* program : {"edithost", "findcmd", "hostctl", "hostrun", "hostsim", "vistel",
                              "srvlaunch", "editlaunch", "vantdbg", "cmdserver", "travdbg"}) {
    SCOPED_TRACE(program);
    const std::string path = std::string(VANT_BIN_DIR) + "/" + program;
    const struct {
      const char* option;
      int status;
      const char* out;  // begins standard output
      const char* err;  // begins standard error
    } cases[] = {{"--help", 0, "usage: ", ""},
                 {"--version", 0, "", ""},
                 {"--no-such-option", 2, "", ""}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.option);
      ps::ProcessOptions options = withSuppressions();
      options.workingDirectory = dir;
      options.standardOutput = dir + "/out.txt";
      options.standardError = dir + "/err.txt";
      ps::ExitStatus end = ps::runProgram(path, {c.option}, 20s, options);
      ASSERT_FALSE(end.timedOut());
      EXPECT_EQ(end.code, c.status);
      const std::string out = read(dir + "/out.txt"), err = read(dir + "/err.txt");
      if (c.status == 2) {
        EXPECT_EQ(out, "");
        EXPECT_EQ(err.rfind(std::string(program) + ": unknown option --no-such-option\nusage: ", 0), 0u) << err;
      } else if (std::string(c.option) == "--help") {
        EXPECT_EQ(out.rfind("usage: " + std::string(program), 0), 0u) << out;
        EXPECT_EQ(err, "");
      } else {
        EXPECT_EQ(out, std::string(program) + " (Vant workstation toolset) " VANT_VERSION "\n");
        EXPECT_EQ(err, "");
      }
    }
  }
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
    // An editor that has read its file and waits, its macro interpreter bound (without a
    // start-up command, which would end a headless editor by itself).
    const std::string dir = freshDir(c.instance);
    std::ofstream(dir + "/waits.txt") << "text\n";
    ps::ProcessOptions options = withSuppressions();
    options.workingDirectory = dir;
    ps::Process editor = ps::Process::start(
        kEditHost, {"waits.txt", "-INSTANCE", c.instance, "-NOLOGO"}, options);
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
