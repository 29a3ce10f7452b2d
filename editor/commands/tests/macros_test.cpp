// Macros as users run them: the line runner without REXX, REXX macros through Regina with the
// editor as their environment, MACROLOAD and MACRODROP, and EXTRACT.
#include "command_fixture.h"
#include "commands/macros.h"
#include "commands/setquery/setquery.h"

#include "platform/rexx/rexx.h"

#include <corvel/controls.h>
#include <corvel/frame.h>
#include <corvel/test_responder.h>
#include "vant_testing/home.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "quiledit/model.h"

namespace commandtest {
namespace {

class Macros : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    dir_ = vant::testing::homeDir() + "/macros";
    std::string mk = "mkdir -p '" + dir_ + "'";
    ASSERT_EQ(std::system(mk.c_str()), 0);
    savedPath_ = root->libraryPath ? root->libraryPath : "";
    std::free(root->libraryPath);
    root->libraryPath = lexstrdup(dir_.c_str());
    savedFlags_ = root->flags;
  }
  void TearDown() override {
    norexx = 0;
    if (!(root->flags & ROOT_REXXBOUND)) rexxinit();
    root->flags = static_cast<uint8_t>((root->flags & ~ROOT_USEREXX) | (savedFlags_ & ROOT_USEREXX));
    std::free(root->libraryPath);
    root->libraryPath = lexstrdup(savedPath_.c_str());
    CommandTest::TearDown();
  }
  std::string write(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  // REXX is there, as the test run installs it.
  // Callers wrap it in ASSERT_NO_FATAL_FAILURE, so a missing REXX stops the test.
  void requireRexx() {
    ASSERT_TRUE(platform::rexx::available()) << platform::rexx::unavailableReason();
    if (!(root->flags & ROOT_REXXBOUND)) rexxinit();
    ASSERT_TRUE(root->flags & ROOT_REXXBOUND);
    root->flags |= ROOT_USEREXX;
  }
  void withoutRexx() { root->flags &= static_cast<uint8_t>(~(ROOT_REXXBOUND | ROOT_USEREXX)); }
  static std::string valueOf(DocView* v, const char* item) {
    std::string q = setquery::query(v, item);
    size_t blank = q.find(' ');
    return blank == std::string::npos ? "" : q.substr(q.find_first_not_of(' ', blank));
  }

  std::string dir_, savedPath_;
  uint8_t savedFlags_ = 0;
};

TEST_F(Macros, TheLineRunnerRunsTheStatementsOfAMacroWithoutRexx) {
  withoutRexx();
  DocView* v = make({"a"});
  write("TABS9.QL", "/* x */\n'SET TABS 1 9'\n");
  EXPECT_EQ(qlqli(v, "MACRO TABS9"), 0);
  EXPECT_EQ(valueOf(v, "TABS"), "1 9 EVERY 8");

  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"'INSERT A' 'INSERT B'\n", {"a", "A", "B"}},
      {"/* open\n'INSERT hidden'\n still */ 'INSERT seen'\n", {"a", "seen"}},
      {"'TRACE ON'\n'INSERT after trace'\n", {"a", "after trace"}},
      {"'INSERT one'; 'INSERT two'\n", {"a", "one", "two"}},
  };
  for (const Case& c : cases) {
    DocView* w = make({"a"});
    write("CASE.QL", c.text);
    EXPECT_EQ(qlqli(w, "MACRO CASE"), 0) << c.text;
    EXPECT_EQ(editortest::lines(w->document), c.lines) << c.text;
  }
}

// Without REXX a macro that ends its document goes on in the current one, and one that ends
// the last document is halted like a REXX macro, its view never used again.
TEST_F(Macros, TheLineRunnerStopsUsingAViewItsMacroEnded) {
  withoutRexx();
  DocView* other = make({"other"});
  DocView* v = editortest::newDocument({"mine"});
  write("ENDS.QL", "'QQUIT'; 'INSERT x'\n'INSERT y'\n");
  EXPECT_EQ(lexrex(v, "ENDS", "", 0), 0);
  EXPECT_EQ(root->currentDocument, other->document);
  EXPECT_EQ(editortest::lines(other->document), (std::vector<std::string>{"other", "x", "y"}));

  for (Document* d : made) editortest::dropDocument(d);
  made.clear();
  while (root->currentDocument) editortest::dropDocument(root->currentDocument);
  DocView* last = editortest::newDocument({"only"});
  logLines();
  EXPECT_EQ(lexrex(last, "ENDS", "", 0), 4);
  EXPECT_EQ(root->currentDocument, nullptr);
  EXPECT_EQ(qlqli(make({"next"}), "INSERT fine"), 0);
}

TEST_F(Macros, LineRunnerErrorsNameTheLineAndTheMacro) {
  withoutRexx();
  DocView* v = make({"a"});
  std::string path = write("BAD.QL", "'INSERT x'\n'SET TABS bad'\n'INSERT never'\n");
  logLines();
  int rc = qlqli(v, "MACRO BAD");
  EXPECT_LT(rc, 0);
  EXPECT_EQ(editortest::lines(v->document), (std::vector<std::string>{"a", "x"}));
  auto log = logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), msg(2, {"'SET TABS bad'", "2", path})), log.end());

  write("OPEN.QL", "/* never closed\n'INSERT y'\n");
  logLines();
  EXPECT_EQ(qlqli(v, "MACRO OPEN"), -3);
  log = logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), msg(3)), log.end());

  // A string left open gathers the lines after it; the statement limit still holds.
  write("LONG.QL", "'INSERT " + std::string(2000, 'a') + "\n" + std::string(2000, 'b') + "'\n");
  logLines();
  EXPECT_EQ(qlqli(v, "MACRO LONG"), -3);
  log = logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), msg(212)), log.end());
  EXPECT_EQ(editortest::lines(v->document), (std::vector<std::string>{"a", "x"}));

  logLines();
  EXPECT_EQ(qlqli(v, "MACRO NOSUCHMACRO"), -1);
  log = logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), msg(1, {"NOSUCHMACRO.QL"})), log.end());
  // The editor is still usable.
  EXPECT_EQ(qlqli(v, "INSERT z"), 0);
}

// A bare macro name is looked for along the editor path only: a file of that name in the
// current directory is never run.
TEST_F(Macros, ABareNameIsNotTakenFromTheCurrentDirectory) {
  withoutRexx();
  DocView* v = make({"a"});
  std::string here = vant::testing::homeDir() + "/here";
  std::string mk = "mkdir -p '" + here + "'";
  ASSERT_EQ(std::system(mk.c_str()), 0);
  std::ofstream(here + "/PLANTED.QL") << "'INSERT planted'\n";
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(here.c_str()), 0);
  int rc = qlqli(v, "MACRO PLANTED");
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(editortest::lines(v->document), std::vector<std::string>{"a"});
  // Named with its directory, it runs.
  std::string named = "MACRO " + here + "/PLANTED.QL";
  EXPECT_EQ(qlqli(v, named.c_str()), 0);
  EXPECT_EQ(editortest::lines(v->document), (std::vector<std::string>{"a", "planted"}));
}

TEST_F(Macros, WithNoRexxMacroLoadDoesNothingAndExtractIsRefused) {
  DocView* v = make({"a"});
  norexx = 1;
  rexxterm();
  rexxinit();
  EXPECT_FALSE(root->flags & ROOT_REXXBOUND);
  write("NOTREXX.QL", "'INSERT x'\n");
  EXPECT_EQ(qlqli(v, "MACROLOAD NOTREXX"), 0);
  logLines();
  EXPECT_EQ(qlqli(v, "EXTRACT FORMWIDTH"), -2);
  auto log = logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), msg(190)), log.end());
  // MACRO runs through the line runner.
  EXPECT_EQ(qlqli(v, "MACRO NOTREXX"), 0);
  EXPECT_EQ(editortest::lines(v->document), (std::vector<std::string>{"a", "x"}));
}

TEST_F(Macros, RexxMacrosSayOnTheMessageLineAndSeeCommandResults) {
  ASSERT_NO_FATAL_FAILURE(requireRexx());
  DocView* v = make({"a"});
  struct Case {
    const char* source;
    std::string said;
  } cases[] = {
      {"/* */ say 'hi'\n", "hi"},
      {"/* */ 'SET NOSUCH ON'; say rc\n", "-1"},
      {"/* */ 'EXTRACT FORMWIDTH INTO W'; say 'w='w\n", "w=" + valueOf(v, "FORMWIDTH")},
      {"/* */ 'EXTRACT TABS'; say tabs\n", valueOf(v, "TABS")},
      {"/* */ 'INSERT b'; say rc\n", "0"},
      {"/* */ say copies('x', 3000)\n", std::string(2499, 'x')},
  };
  for (const Case& c : cases) {
    write("SAY.QL", c.source);
    logLines();
    EXPECT_EQ(qlqli(v, "MACRO SAY"), 0) << c.source;
    auto log = logLines();
    EXPECT_NE(std::find(log.begin(), log.end(), c.said), log.end()) << c.source;
  }
  EXPECT_EQ(editortest::lines(v->document).back(), "b");
  // A result code reaches RC; an item without an answer fails EXTRACT.
  write("RC.QL", "/* */ 'EXTRACT NOSUCHITEM'; say 'rc='rc\n");
  logLines();
  EXPECT_EQ(qlqli(v, "MACRO RC"), 0);
  auto log = logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "rc=-1"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), msg(191, {"NOSUCHITEM"})), log.end());
}

TEST_F(Macros, ArgumentsAndTheReturnCodeOfAMacro) {
  ASSERT_NO_FATAL_FAILURE(requireRexx());
  DocView* v = make({"a"});
  write("ARGS.QL", "/* */ parse arg x y; 'INSERT' x'+'y; return 7\n");
  EXPECT_EQ(qlqli(v, "MACRO ARGS one two"), 7);
  EXPECT_EQ(editortest::lines(v->document).back(), "one+two");
}

TEST_F(Macros, MacroLoadKeepsAProgramThatRunsWithoutItsFile) {
  ASSERT_NO_FATAL_FAILURE(requireRexx());
  DocView* v = make({"a"});
  std::string path = write("KEPT.QL", "/* */ 'INSERT kept'\n");
  EXPECT_EQ(qlqli(v, "MACROLOAD kept"), 0);
  std::string listed;
  loadedmacrolist(listed);
  EXPECT_EQ(listed, " " + path);
  std::remove(path.c_str());
  EXPECT_EQ(qlqli(v, "MACRO KEPT"), 0);
  EXPECT_EQ(qlqli(v, "MACRO KEPT"), 0);  // the second run uses the interpreter's image
  EXPECT_EQ(editortest::lines(v->document), (std::vector<std::string>{"a", "kept", "kept"}));
  EXPECT_EQ(qlqli(v, "MACRODROP KEPT"), 0);
  logLines();
  EXPECT_EQ(qlqli(v, "MACRO KEPT"), -1);

  write("PLAIN.QL", "'INSERT x'\n");
  logLines();
  EXPECT_EQ(qlqli(v, "MACROLOAD PLAIN"), -4);
  auto log = logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), msg(244, {"PLAIN.QL"})), log.end());
  EXPECT_EQ(qlqli(v, "MACRODROP PLAIN"), -1);
  log = logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), msg(1, {"PLAIN.QL"})), log.end());
}

TEST_F(Macros, AFailedRunShowsItsCodeAndTheEditorStaysUsable) {
  ASSERT_NO_FATAL_FAILURE(requireRexx());
  DocView* v = make({"a"});
  std::string path = write("SYNTAX.QL", "/* */ say 'unclosed\n");
  logLines();
  qlqli(v, "MACRO SYNTAX");
  auto log = logLines();
  bool shown = false;
  for (const std::string& line : log)
    for (int code = 1; code < 100 && !shown; ++code)
      shown = line == msg(303, {std::to_string(-code), path});
  EXPECT_TRUE(shown);
  EXPECT_EQ(qlqli(v, "INSERT fine"), 0);
}

// PULL takes the macro's queue first; once it is empty the user is asked, with what the macro
// said last as the prompt. Trace input is asked the same way.
TEST_F(Macros, PullReadsTheQueueThenAsksTheUser) {
  ASSERT_NO_FATAL_FAILURE(requireRexx());
  corvel::testkit::ensureApplication();
  DocView* v = make({"a"});
  constexpr unsigned long kEntry = 1802;
  write("PULL.QL",
        "/* */ queue 'from queue'; pull a; say 'queued:'a\n"
        "say 'Your name?'; parse pull n; parse pull m\n"
        "say 'typed:'n; say 'cancelled:'m'.'\n");
  constexpr unsigned long kPrompt = 1801;
  std::vector<std::string> prompts;
  auto seePrompt = [&](corvel::IFrameWindow& dialog) {
    auto* text = dynamic_cast<corvel::IStaticText*>(dialog.windowWithId(kPrompt));
    prompts.push_back(text ? text->text() : "(none)");
  };
  answers->actOnDialog(seePrompt).answerDialog(1, {{kEntry, "Ann Lee"}});
  answers->actOnDialog(seePrompt).answerDialog(2, {{kEntry, "never"}});
  logLines();
  EXPECT_EQ(qlqli(v, "MACRO PULL"), 0);
  auto log = logLines();
  for (const char* said : {"queued:FROM QUEUE", "typed:Ann Lee", "cancelled:."})
    EXPECT_NE(std::find(log.begin(), log.end(), said), log.end()) << said;
  // The prompt is what the macro said last, and only once.
  EXPECT_EQ(prompts, (std::vector<std::string>{"Your name?", ""}));
  for (const auto& shown : answers->shown())
    if (shown.kind == corvel::testkit::TestResponder::Kind::dialog) {
      EXPECT_EQ(shown.title, "REXX PULL");
    }
  EXPECT_EQ(answers->unanswered(), 0);
}

// Interactive trace reads its input the same way, titled for trace and prompted with the last
// trace line; "trace off" ends it.
TEST_F(Macros, InteractiveTraceAsksTheUserForInput) {
  ASSERT_NO_FATAL_FAILURE(requireRexx());
  corvel::testkit::ensureApplication();
  DocView* v = make({"a"});
  write("TRACE.QL", "/* */ trace ?r\nx = 1\ny = 2\nsay 'done' x y\n");
  constexpr unsigned long kPrompt = 1801, kEntry = 1802;
  std::string prompt;
  answers->actOnDialog([&](corvel::IFrameWindow& dialog) {
    auto* text = dynamic_cast<corvel::IStaticText*>(dialog.windowWithId(kPrompt));
    prompt = text ? text->text() : "(none)";
  });
  answers->answerDialog(1, {{kEntry, "trace off"}});
  logLines();
  EXPECT_EQ(qlqli(v, "MACRO TRACE"), 0);
  auto log = logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "done 1 2"), log.end());
  std::vector<std::string> titles;
  for (const auto& shown : answers->shown())
    if (shown.kind == corvel::testkit::TestResponder::Kind::dialog) titles.push_back(shown.title);
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(titles.front(), "REXX TRACE READ");
  // The trace line shown just before the read.
  auto shownAt = std::find(log.begin(), log.end(), prompt);
  ASSERT_NE(shownAt, log.end()) << prompt;
  EXPECT_NE(prompt.find("Interactive trace"), std::string::npos) << prompt;
}

// A macro that ends the last document (QQUIT, or QUIT of an unchanged one) is halted at its next
// command, which has nothing left to act on.
TEST_F(Macros, AMacroThatEndsTheLastDocumentIsHalted) {
  ASSERT_NO_FATAL_FAILURE(requireRexx());
  for (const char* command : {"QQUIT", "QUIT"}) {
    SCOPED_TRACE(command);
    for (Document* d : made) editortest::dropDocument(d);
    made.clear();
    while (root->currentDocument) editortest::dropDocument(root->currentDocument);
    DocView* v = editortest::newDocument({"only"});
    write("ENDS.QL", std::string("/* */ '") + command + "'; 'INSERT x'; say 'after'\n");
    logLines();
    EXPECT_EQ(lexrex(v, "ENDS", "", 0), 4);
    EXPECT_EQ(root->currentDocument, nullptr);
    auto log = logLines();
    EXPECT_EQ(std::find(log.begin(), log.end(), "after"), log.end());
    DocView* w = make({"next"});
    EXPECT_EQ(qlqli(w, "INSERT fine"), 0);
  }
}

}  // namespace
}  // namespace commandtest
