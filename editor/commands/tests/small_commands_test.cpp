// INSERT, MULT, MSG, ALARM, TRIGGER, DIALOG, POPUP, SETOLDLINES, EXIT and HELP.
#include "command_fixture.h"
#include "model/hooks.h"

#include "vant_testing/home.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "quiledit/model.h"

namespace commandtest {
namespace {

// Runs the small commands either through qlqli, which takes a whole command line, or through
// lexcall, which takes the name and the parameters apart, and checks result codes, document text
// and log lines. Negative results here are refusals and failures; a positive one, such as the 2
// from TRIGGER, leaves no failure report in the log. logLines hands over what was logged since its
// last call, so its place between commands matters. The help tests put a script at the front of
// PATH and read back the arguments it was started with.
class SmallCommands : public CommandTest {};

TEST_F(SmallCommands, InsertAddsAfterTheCurrentElementAndMakesItCurrent) {
  DocView* v = make({"one", "two"});
  EXPECT_EQ(qlqli(v, "INSERT  between here "), 0);
  // One blank separates the command from its text and the rest is kept as typed, so the second
  // leading blank and the trailing one are both in the element.
  EXPECT_EQ(editortest::lines(v->document),
            (std::vector<std::string>{"one", " between here ", "two"}));
  EXPECT_EQ(v->currentElement, editortest::elementAt(v->document, 2));
  EXPECT_EQ(qlqli(v, "INSERT"), 0);  // an empty element
  EXPECT_EQ(editortest::text(v->currentElement), "");
  EXPECT_EQ(v->cursorColumn, 1);

  DocView* empty = make();
  EXPECT_EQ(qlqli(empty, "INSERT first"), 0);
  EXPECT_EQ(editortest::lines(empty->document), std::vector<std::string>{"first"});
  EXPECT_EQ(empty->currentElement, editortest::elementAt(empty->document, 1));

  v->viewFlags |= VIEW_READONLY;
  EXPECT_EQ(qlqli(v, "INSERT no"), -5);
  // Still the four elements from before the refusal: "one", " between here ", the empty one and
  // "two".
  EXPECT_EQ(editortest::lines(v->document).size(), 4u);
  EXPECT_EQ(lexcall(nullptr, "INSERT", "x"), -12);
}

TEST_F(SmallCommands, MultRunsEachPieceAndStopsAtAFailure) {
  DocView* v = make();
  EXPECT_EQ(qlqli(v, "MULT ;INSERT a;INSERT b"), 0);
  // The first character after MULT is the separator, here a slash. XYZZY is no command and gives
  // -1, so "INSERT d" is not run, while the "c" inserted before it stays.
  EXPECT_EQ(qlqli(v, "MULT /INSERT c/XYZZY/INSERT d"), -1);
  EXPECT_EQ(editortest::lines(v->document), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(qlqli(v, "MULT ;"), 0);
  EXPECT_EQ(qlqli(v, "MULT"), 0);
  // A positive result of a piece makes the whole result 1.
  EXPECT_EQ(qlqli(v, "MULT ;TRIGGER;INSERT e"), 1);
  // TRIGGER gives 2 in a document without a parser; unlike a negative result this does not stop
  // the pieces after it.
  EXPECT_EQ(editortest::lines(v->document).back(), "e");
}

TEST_F(SmallCommands, MultRunsInTheViewItWasGiven) {
  DocView* first = make({"x"});
  DocView* second = make({"y"});
  // The view made last is the current one. Without this the test could pass by MULT simply running
  // in the current document.
  ASSERT_EQ(root->currentDocument, second->document);
  EXPECT_EQ(qlqli(first, "MULT ;INSERT z"), 0);
  EXPECT_EQ(root->currentDocument, first->document);
  EXPECT_EQ(editortest::lines(first->document), (std::vector<std::string>{"x", "z"}));
  EXPECT_EQ(editortest::lines(second->document), std::vector<std::string>{"y"});
}

TEST_F(SmallCommands, MsgShowsTheWholeText) {
  DocView* v = make();
  EXPECT_EQ(qlqli(v, "MSG  hello  there"), 0);
  EXPECT_EQ(qlqli(v, "MSG"), 0);
  EXPECT_EQ(logLines(), (std::vector<std::string>{" hello  there", " ", ""}));
}

// The alarm hook below captures nothing and reports through these. -1 means it was not called,
// since tones below 50 are refused.
int g_tone = -1, g_duration = -1;

TEST_F(SmallCommands, AlarmChecksToneAndDuration) {
  DocView* v = make();
  modelhooks.soundAlarm = [](int tone, int duration) {
    g_tone = tone;
    g_duration = duration;
  };
  struct Case {
    const char* line;
    int rc;
    std::string message;
  } cases[] = {
      {"ALARM 49", -1, msg(520, {"49"})},
      {"ALARM 20001", -1, msg(520, {"20001"})},
      {"ALARM 440 1001", -1, msg(520, {"1001"})},
      {"ALARM high", -1, msg(187, {"Tone", "ALARM"})},
      {"ALARM 440 long", -1, msg(187, {"Duration", "ALARM"})},
      {"ALARM 50 0", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qlqli(v, c.line), c.rc) << c.line;
    // Reading the log in each round also empties it, so an accepted command is not blamed for the
    // message of the case before.
    auto log = logLines();
    if (c.message.empty()) {
      EXPECT_TRUE(log.empty()) << c.line;
    } else {
      ASSERT_FALSE(log.empty()) << c.line;
      // Only the first line is compared, because the interpreter's own report of the failure
      // follows it.
      EXPECT_EQ(log[0], c.message) << c.line;
    }
  }
  EXPECT_EQ(qlqli(nullptr, "ALARM"), 0);  // 440 Hz for 200 ms, without a view too
  EXPECT_EQ(g_tone, 440);
  // The hook gets the duration in units of 10 ms, so the default of 200 ms arrives as 20.
  EXPECT_EQ(g_duration, 20);
  EXPECT_EQ(qlqli(v, "ALARM 1000 5"), 0);
  EXPECT_EQ(g_tone, 1000);
  EXPECT_EQ(g_duration, 5);
  EXPECT_EQ(qlqli(v, "ALARM 440 1 2"), -9);

  // Back to the "not called" value: with ROOT_BEEPON off the command still succeeds, and only an
  // untouched g_tone shows that nothing sounded.
  g_tone = -1;
  root->flags &= ~ROOT_BEEPON;
  EXPECT_EQ(qlqli(v, "ALARM 440 10"), 0);
  EXPECT_EQ(g_tone, -1);
  root->flags |= ROOT_BEEPON;
  // modelhooks outlives this test, so a hook left in place would go on catching the alarms of
  // later ones.
  modelhooks.soundAlarm = nullptr;
}

// ALARM and DIALOG show why they failed; the interpreter's report of the failure then only goes
// to the log, so the user is not told twice (once more in a box).
TEST_F(SmallCommands, OwnFailureMessagesLeaveTheReportInTheLogOnly) {
  DocView* v = make({"a"});
  struct Case {
    const char* line;
    int rc;
    std::string message;
    std::string report;
  } cases[] = {
      {"ALARM 49", -1, msg(520, {"49"}), msg(150, {"ALARM", "-1", msg(149)})},
      {"ALARM 440 x", -1, msg(187, {"Duration", "ALARM"}), msg(150, {"ALARM", "-1", msg(149)})},
      {"DIALOG xyz", -2, msg(129, {"XYZ"}), msg(150, {"DIALOG", "-2", msg(149)})},
  };
  for (const Case& c : cases) {
    // Drops the boxes of the case before, so that the loop below looks only at what this command
    // showed.
    answers->clear();
    EXPECT_EQ(qlqli(v, c.line), c.rc) << c.line;
    EXPECT_EQ(logLines(), (std::vector<std::string>{c.message, c.report})) << c.line;
    for (const auto& shown : answers->shown()) EXPECT_NE(shown.text, c.report) << c.line;
  }
}

TEST_F(SmallCommands, TriggerWithoutParserOrFullParse) {
  DocView* v = make({"a"});
  EXPECT_EQ(qlqli(v, "TRIGGER"), 2);
  EXPECT_EQ(qlqli(v, "trigger fullparse"), 2);
  EXPECT_EQ(qlqli(v, "TRIGGER XYZ"), -9);
  auto log = logLines();
  // TRIGGER logs nothing of its own for a bad parameter, and its two results of 2 are not reported
  // as failures.
  ASSERT_EQ(log.size(), 1u);  // only the failure report
  EXPECT_EQ(log[0], msg(150, {"TRIGGER", "-9", msg(149)}));
}

TEST_F(SmallCommands, DialogNamesAreCheckedBeforeAnythingOpens) {
  DocView* v = make();
  EXPECT_EQ(lexcall(v, "DIALOG", "xyz"), -2);
  // Called through lexcall, the command leaves only its own message; the report 150 that follows
  // it under qlqli is absent. The name is shown in upper case however it was typed.
  EXPECT_EQ(logLines(), std::vector<std::string>{msg(129, {"XYZ"})});
  EXPECT_EQ(lexcall(nullptr, "DIALOG", "GETFILE"), -12);  // needs a view
  EXPECT_EQ(lexcall(nullptr, "DIALOG", "?"), -12);
  EXPECT_EQ(lexcall(v, "DIALOG", "?"), 0);
  auto list = logLines();
  EXPECT_EQ(list.size(), static_cast<size_t>(CK_DIALOGS - 7));  // toolset-only ones left out
  EXPECT_EQ(list.front(), "DIALOG NEW");
  EXPECT_EQ(list.back(), "DIALOG LOGO");
  // A known name goes to the dialogs, which this build does not have yet.
  EXPECT_EQ(lexcall(v, "DIALOG", "QKCMD_FONTS"), -1);
  EXPECT_EQ(logLines(), std::vector<std::string>{msg(990, {"DIALOG"})});
}

TEST_F(SmallCommands, PopupExitAndSetoldlinesWithoutWindows) {
  DocView* v = make({"a", "b"});
  EXPECT_EQ(qlqli(v, "POPUP"), 1);   // the view has no window
  EXPECT_EQ(qlqli(v, "EXIT"), 1);    // no event window
  EXPECT_EQ(qlqli(v, "SETOLDLINES"), 0);
  // Each element takes its present position as its old line number, counted from 1.
  EXPECT_EQ(editortest::elementAt(v->document, 1)->oldLineNumber, 1);
  EXPECT_EQ(editortest::elementAt(v->document, 2)->oldLineNumber, 2);
}

// A stand-in for the book viewer that writes its arguments, one a line, beside itself.
class Help : public SmallCommands {
 protected:
  void SetUp() override {
    SmallCommands::SetUp();
    dir = vant::testing::homeDir() + "/bin";
    mkdir(dir.c_str(), 0700);
    out = dir + "/args";
    std::ofstream script(dir + "/vistel");
    // The arguments go to a ".tmp" file that is then renamed, so viewerArguments sees either no
    // file or a complete one, never half a list.
    script << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > " << out << ".tmp\nmv "
           << out << ".tmp " << out << "\n";
    script.close();
    chmod((dir + "/vistel").c_str(), 0700);
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir + ":" + oldPath).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", oldPath.c_str(), 1);
    SmallCommands::TearDown();
  }
  // HELP may return before the viewer has written anything, so this polls, up to 500 times 10 ms
  // or about 5 seconds. On a timeout it returns a text that matches no expected list, which makes
  // the comparison fail with a readable reason.
  std::vector<std::string> viewerArguments() {
    for (int i = 0; i < 500; ++i) {
      std::ifstream in(out);
      if (in) {
        std::vector<std::string> args;
        for (std::string line; std::getline(in, line);) args.push_back(line);
        // Removed once read; otherwise the next HELP would be checked against the arguments of
        // this one.
        std::remove(out.c_str());
        return args;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {"(the viewer did not start)"};
  }
  std::string dir, out, oldPath;
};

TEST_F(Help, TopicWordsReachTheViewerAsArguments) {
  DocView* v = make();
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"HELP", {"QULCREF"}},
      {"HELP find", {"QULCREF", "FIND"}},
      {"HELP Q", {"QULCREF", "QUERY"}},
      {"HELP set tabs", {"QULCREF", "SET/QUERY", "TABS"}},
      // Shell characters are plain text to the viewer.
      {"HELP x;touch pwned $(id)", {"QULCREF", "X;TOUCH", "PWNED", "$(ID)"}},
  };
  for (const Case& c : cases) {
    // The words arrive in upper case after the book name, and some are replaced by the topic that
    // covers them: Q becomes QUERY, and SET becomes SET/QUERY.
    EXPECT_EQ(qlqli(v, c.line), 0) << c.line;
    EXPECT_EQ(viewerArguments(), c.args) << c.line;
  }
  struct stat st;
  // Had a shell run the last case, its "touch" would have made this file in the current directory.
  EXPECT_NE(stat("pwned", &st), 0);
}

TEST_F(Help, WithoutTopicTheLastFailedCommandIsTheTopic) {
  DocView* v = make();
  EXPECT_EQ(qlqli(v, "NOSUCH 1"), -1);
  EXPECT_EQ(qlqli(v, "HELP"), 0);
  // Only the name of the failed command is the topic; its parameter "1" is dropped.
  EXPECT_EQ(viewerArguments(), (std::vector<std::string>{"QULCREF", "NOSUCH"}));
}

}  // namespace
}  // namespace commandtest
