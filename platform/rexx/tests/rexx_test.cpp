#include "platform/rexx/rexx.h"
#include "platform/system/library.h"
#include "platform/system/processes.h"

#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace rx = platform::rexx;

namespace {
// Standard output and error of this process during a scope, to show that a macro writes
// nothing there behind the caller's back.
class CapturedTerminal {
 public:
  CapturedTerminal() {
    path_ = vant::testing::homeDir() + "/terminal.txt";
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::fflush(nullptr);
    out_ = ::dup(1);
    err_ = ::dup(2);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::close(fd);
  }
  std::string text() {
    restore();
    std::ifstream in(path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  ~CapturedTerminal() { restore(); }

 private:
  void restore() {
    if (out_ < 0) return;
    std::fflush(nullptr);
    ::dup2(out_, 1);
    ::dup2(err_, 2);
    ::close(out_);
    ::close(err_);
    out_ = err_ = -1;
  }
  std::string path_;
  int out_ = -1, err_ = -1;
};

class Rexx : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rx::available()) << rx::unavailableReason();
  }
  void TearDown() override { rx::deregisterEnvironment("SOMEENV"); }
};
}  // namespace

TEST_F(Rexx, EnvironmentCommandSetsAVariableTheMacroPrints) {
  std::vector<std::string> seen;
  ASSERT_TRUE(rx::registerEnvironment("SOMEENV", [&](std::string_view cmd) {
    seen.emplace_back(cmd);
    EXPECT_TRUE(rx::setVariable("ANSWER", "from the handler"));
    EXPECT_EQ(rx::getVariable("WHO"), "macro");
    return rx::CommandResult{};
  }));
  CapturedTerminal terminal;
  auto o = rx::runSource(
      "who = 'macro'\n"
      "address SOMEENV 'CMD x'\n"
      "say 'rc='rc 'answer='answer\n"
      "say\n"
      "say 'last line'\n",
      "TEST.QL");
  EXPECT_EQ(terminal.text(), "");
  ASSERT_TRUE(o.ok()) << o.startResult << " " << o.traceOutput;
  EXPECT_EQ(seen, std::vector<std::string>{"CMD x"});
  EXPECT_EQ(o.output, "rc=0 answer=from the handler\n\nlast line\n");
  EXPECT_EQ(o.traceOutput, "");
}

TEST_F(Rexx, HandlerResultsBecomeRcAndConditions) {
  ASSERT_TRUE(rx::registerEnvironment("SOMEENV", [](std::string_view cmd) {
    return rx::CommandResult::fromCode(std::stol(std::string(cmd)));
  }));
  // Regina raises ERROR for a failure too when the macro traps ERROR.
  struct { const char* code; const char* said; } cases[] = {
      {"0", "rc=0 none"}, {"5", "rc=5 error"}, {"-2", "rc=-2 error"}};
  for (const auto& c : cases) {
    auto o = rx::runSource(std::string("signal on error; signal on failure\n"
                                       "address SOMEENV '") + c.code + "'\n"
                                       "say 'rc='rc 'none'; exit\n"
                                       "error: say 'rc='rc 'error'; exit\n"
                                       "failure: say 'rc='rc 'failure'; exit\n",
                           "CONDS");
    ASSERT_TRUE(o.ok()) << o.traceOutput;
    EXPECT_EQ(o.output, std::string(c.said) + "\n") << c.code;
  }
}

TEST_F(Rexx, ArgumentsResultAndReturnCode) {
  rx::RunOptions opts;
  opts.arguments = {"one two"};
  auto o = rx::runSource("parse arg a; return '<'a'>'", "ARGS", opts);
  ASSERT_TRUE(o.ok());
  EXPECT_EQ(o.result, "<one two>");
  auto e = rx::runSource("exit 7", "RC7");
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(e.returnCode, 7);
  auto none = rx::runSource("parse arg a; say '['a']' arg()", "NOARGS");
  EXPECT_EQ(none.output, "[] 0\n");
  EXPECT_FALSE(none.result.has_value());
}

TEST_F(Rexx, MacroFromAFile) {
  std::string path = vant::testing::homeDir() + "/hello.rex";
  std::ofstream(path) << "/* a macro */\nparse source . . name\nsay 'hello from' name\n";
  auto o = rx::runFile(path);
  ASSERT_TRUE(o.ok()) << o.traceOutput;
  EXPECT_EQ(o.output, "hello from " + path + "\n");
  auto missing = rx::runFile(vant::testing::homeDir() + "/missing.rex");
  EXPECT_FALSE(missing.ran);
  EXPECT_NE(missing.error.find("missing.rex"), std::string::npos);
}

TEST_F(Rexx, ErrorsAndTraceGoToTheCallerNotTheTerminal) {
  std::vector<std::string> traced;
  rx::RunOptions opts;
  opts.trace = [&](std::string_view l) { traced.emplace_back(l); };
  CapturedTerminal terminal;
  auto bad = rx::runSource("say 'before'\nx = (1 +\n", "BAD", opts);
  auto traceRun = rx::runSource("trace r\na = 1 + 2\n", "TRACED", opts);
  EXPECT_EQ(terminal.text(), "");
  EXPECT_TRUE(bad.ran);
  EXPECT_LT(bad.startResult, 0);  // the REXX error number, negated
  EXPECT_FALSE(bad.traceOutput.empty());
  ASSERT_TRUE(traceRun.ok());
  EXPECT_NE(traceRun.traceOutput.find("a = 1 + 2"), std::string::npos) << traceRun.traceOutput;
  EXPECT_FALSE(traced.empty());
}

TEST_F(Rexx, PullReadsThroughTheCaller) {
  rx::RunOptions opts;
  std::vector<bool> asked;
  opts.read = [&](bool trace) -> std::optional<std::string> {
    asked.push_back(trace);
    return std::string(300, 'y');  // longer than the interpreter's own buffer
  };
  auto o = rx::runSource("parse pull line; say length(line) left(line, 3)", "PULL", opts);
  ASSERT_TRUE(o.ok()) << o.traceOutput;
  EXPECT_EQ(o.output, "300 yyy\n");
  EXPECT_EQ(asked, std::vector<bool>{false});
  auto empty = rx::runSource("parse pull line; say '['line']'", "PULL0");
  EXPECT_EQ(empty.output, "[]\n");
}

// A line exactly as long as the buffer the interpreter hands over leaves no room for the
// terminating zero: it must go to a new buffer, not one byte past the old one.
TEST_F(Rexx, PulledLinesOfEveryLengthAroundTheBufferSize) {
  for (std::size_t n : {1u, 255u, 256u, 257u, 511u, 512u, 1024u}) {
    rx::RunOptions opts;
    opts.read = [n](bool) -> std::optional<std::string> { return std::string(n, 'z'); };
    auto o = rx::runSource("parse pull line; say length(line) right(line, 1)", "PULLN", opts);
    ASSERT_TRUE(o.ok()) << n << o.traceOutput;
    EXPECT_EQ(o.output, std::to_string(n) + " z\n");
  }
}

TEST_F(Rexx, HaltFromAHandlerEndsTheMacro) {
  ASSERT_TRUE(rx::registerEnvironment("SOMEENV", [](std::string_view) {
    EXPECT_TRUE(rx::haltRunning());
    return rx::CommandResult{};
  }));
  auto o = rx::runSource("address SOMEENV 'QUIT'\ndo i = 1 to 3; say i; end\n", "HALT");
  EXPECT_TRUE(o.ran);
  EXPECT_NE(o.startResult, 0);
  EXPECT_EQ(o.output.find("3"), std::string::npos) << o.output;
}

TEST_F(Rexx, VariablePoolOutsideARunAnswersNothing) {
  EXPECT_EQ(rx::getVariable("X"), std::nullopt);
  EXPECT_FALSE(rx::setVariable("X", "1"));
  EXPECT_FALSE(rx::dropVariable("X"));
  ASSERT_TRUE(rx::registerEnvironment("SOMEENV", [](std::string_view) {
    EXPECT_EQ(rx::getVariable("NEVER.SET"), std::nullopt);
    EXPECT_TRUE(rx::setVariable("STEM.3", "three"));
    EXPECT_TRUE(rx::dropVariable("GONE"));
    EXPECT_FALSE(rx::setVariable("BAD NAME", "x"));
    return rx::CommandResult{};
  }));
  auto o = rx::runSource("gone = 1; i = 3\naddress SOMEENV 'x'\nsay stem.i symbol('GONE')", "POOL");
  ASSERT_TRUE(o.ok()) << o.traceOutput;
  EXPECT_EQ(o.output, "three LIT\n");
}

TEST(RexxMissing, SaysSoAndRunsNothing) {
  if (!std::getenv("VANT_TEST_NO_REGINA")) {
    // Run this test again in a process whose interpreter library is a stand-in without the
    // interface.
    platform::system::ProcessOptions o;
    o.environment = {"VANT_TEST_NO_REGINA=1", std::string("LD_LIBRARY_PATH=") + VANT_NO_REGINA_DIR};
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    auto s = platform::system::runProgram(self, {"--gtest_filter=RexxMissing.*"},
                                          std::chrono::seconds(30), o);
    EXPECT_TRUE(s.exited());
    EXPECT_EQ(s.code, 0);
    return;
  }
  EXPECT_FALSE(rx::available());
  EXPECT_EQ(rx::api(), nullptr);
  EXPECT_NE(rx::unavailableReason().find("lacks RexxStart"), std::string::npos)
      << rx::unavailableReason();
  auto o = rx::runSource("say 'x'", "X");
  EXPECT_FALSE(o.ran);
  EXPECT_EQ(o.error, rx::unavailableReason());
  EXPECT_FALSE(rx::registerEnvironment("SOMEENV", [](std::string_view) { return rx::CommandResult{}; }));
  EXPECT_FALSE(rx::setVariable("X", "1"));
  EXPECT_FALSE(rx::haltRunning());
}

#ifdef VANT_REXX_DLLS
TEST_F(Rexx, DllNamesOfTheInterpreterLeadToIt) {
  auto rexx = platform::system::Library::load("REXX");
  ASSERT_TRUE(rexx.loaded()) << rexx.error();
  auto rexxcall = platform::system::Library::load("rexxcall");
  ASSERT_TRUE(rexxcall.loaded()) << rexxcall.error();
  for (const char* name : {"RexxStart", "RexxVariablePool", "RexxSetHalt", "RexxFreeMemory"})
    EXPECT_NE(rexx.entry(name), nullptr) << name;
  for (const char* name : {"RexxRegisterSubcomExe", "RexxRegisterExitExe", "RexxDeregisterSubcom",
                           "RexxDeregisterExit"})
    EXPECT_NE(rexxcall.entry(name), nullptr) << name;
  // Procedures Regina lacks stay optional: their lookup fails as an ordinary result.
  EXPECT_EQ(rexxcall.entry("RexxSetProcessMessages"), nullptr);
  // The procedure found under the DLL name is the interpreter's own.
  EXPECT_EQ(rexx.entry("RexxStart"), reinterpret_cast<void*>(rx::api()->RexxStart));
}
#endif
