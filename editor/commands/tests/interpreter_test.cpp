// The interpreter chain: synonyms, the command word, "=" repetition, dispatch and its checks,
// the fallbacks of an unknown word and the failure report.
#include "command_fixture.h"
#include "model/hooks.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace commandtest {
namespace {

using Kind = corvel::testkit::TestResponder::Kind;

class Interpreter : public CommandTest {
 protected:
  // The default synonyms that the interpreter's examples rely on.
  void defaultSynonyms(DocView* v) {
    addSynonym(v, "/", 1, "FIND EMPHASIS ANY ");
    addSynonym(v, "'", 1, "FIND EMPHASIS ASIS ");
    addSynonym(v, "..", 2, "MARK SET ");
    addSynonym(v, ".", 1, "MARK FIND ");
    addSynonym(v, ";", 1, "MULT ;");
    addSynonym(v, "NEXT", 1, "NEXT");
  }
  std::vector<std::string> boxTexts() {
    std::vector<std::string> out;
    for (const auto& s : answers->shown())
      if (s.kind == Kind::messageBox) out.push_back(s.text);
    return out;
  }
};

TEST_F(Interpreter, SynonymsExpandTheCommandWord) {
  DocView* v = make({"one"});
  defaultSynonyms(v);
  record("FIND");
  record("MARK");
  record("NEXT");
  struct Case {
    const char* line;
    const char* command;
    const char* parameters;
  } cases[] = {
      {"/ABC", "FIND", "EMPHASIS ANY ABC"},
      {"/abc", "FIND", "EMPHASIS ANY abc"},   // the rest keeps its case
      {"'x y", "FIND", "EMPHASIS ASIS x y"},
      {"./x", "MARK", "FIND /x"},             // no synonym for "./": the period alone matches
      {"..name", "MARK", "SET name"},
      {"N 5", "NEXT", "5"},                   // NEXT may be abbreviated to one letter
      {"ne", "NEXT", ""},
      {"next/3", "NEXT", "/3"},               // a blank is put between the word and the rest
      {"next_3", "NEXT", "_3"},               // an underscore begins the rest likewise
      {"find_x_", "FIND", "_x_"},
  };
  for (const Case& c : cases) {
    calls().clear();
    EXPECT_EQ(qlqli(v, c.line), 0) << c.line;
    ASSERT_EQ(calls().size(), 1u) << c.line;
    EXPECT_EQ(calls()[0].command, c.command) << c.line;
    EXPECT_EQ(calls()[0].parameters, c.parameters) << c.line;
    EXPECT_EQ(calls()[0].view, v);
  }
}

TEST_F(Interpreter, SynonymsNeedAViewAndAreNotExpandedTwice) {
  DocView* v = make();
  addSynonym(v, "F", 1, "FIND F ");
  addSynonym(v, "FIND", 4, "XX");
  record("FIND");
  EXPECT_EQ(qlqli(v, "F a"), 0);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].parameters, "F  a");
  // Without a view the line runs as it stands.
  calls().clear();
  record("SET", 0);
  EXPECT_EQ(qlqli(nullptr, "set x"), 0);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].command, "SET");
  EXPECT_EQ(calls()[0].view, nullptr);
}

TEST_F(Interpreter, LongCommandWordsAreCut) {
  DocView* v = make();
  const std::string word(40, 'Q');
  EXPECT_EQ(qlqli(v, word.c_str()), -1);
  auto log = logLines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], msg(151, {word.substr(0, 32)}));
  EXPECT_EQ(qlqli(v, (word + "/").c_str()), -1);
  log = logLines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], msg(151, {word.substr(0, 31)}));
}

TEST_F(Interpreter, UnknownWordWithoutViewReportsBothMessagesAndSoundsTheAlarm) {
  root->flags &= ~ROOT_ALARMPENDING;
  static int alarms;
  alarms = 0;
  modelhooks.soundAlarm = [](int, int) { ++alarms; };
  EXPECT_EQ(qlqlc(nullptr, "XYZZY"), -1);
  modelhooks.soundAlarm = nullptr;
  // The failure asks for the alarm; the screen refresh before the report's box sounds it once.
  EXPECT_EQ(alarms, 1);
  EXPECT_FALSE(root->flags & ROOT_ALARMPENDING);
  auto log = logLines();
  const std::string m151 = msg(151, {"XYZZY"});
  const std::string m150 = msg(150, {"XYZZY", "-1", msg(149)});
  // Without a view the word is tried as a macro, which is not found.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], msg(1, {"XYZZY.QL"}));
  EXPECT_EQ(log[1], m151);
  EXPECT_EQ(log[2], m150);
  // Without a view window both appear as boxes, the failure report titled by its number.
  auto shown = answers->shown();
  auto it = std::find_if(shown.begin(), shown.end(),
                         [&](const auto& s) { return s.text == m150; });
  ASSERT_NE(it, shown.end());
  EXPECT_EQ(it->title, "Editor - ZRN9150E - Error");
  EXPECT_EQ(std::string(root->lastCommandWord), "XYZZY");
}

TEST_F(Interpreter, UnknownWordInAViewFailsTheSameWay) {
  DocView* v = make();
  EXPECT_EQ(qlqli(v, "xyzzy 1 2"), -1);
  auto log = logLines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], msg(151, {"XYZZY"}));
  EXPECT_EQ(log[1], msg(150, {"XYZZY", "-1", msg(149)}));
  ASSERT_NE(v->failedCommand, nullptr);
  EXPECT_STREQ(v->failedCommand, "XYZZY");
  // The next line that runs clears the failed command.
  record("FIND");
  EXPECT_EQ(qlqli(v, "FIND x"), 0);
  EXPECT_EQ(v->failedCommand, nullptr);
}

TEST_F(Interpreter, UnknownWordIsReportedAsTheSynonymMadeIt) {
  DocView* v = make();
  addSynonym(v, "%", 1, "NOSUCH ");
  v->viewFlags |= VIEW_IMPMACRO;
  EXPECT_EQ(qlqli(v, "%abc"), -1);
  auto log = logLines();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], msg(1, {"NOSUCH.QL"}));
  // The macro was tried and failed: the report names the word as typed.
  EXPECT_EQ(log[1], msg(151, {"%abc"}));
  EXPECT_EQ(log[2], msg(150, {"%", "-1", msg(149)}));  // the report names the typed word
}

TEST_F(Interpreter, ImpliedSetAndQueryForAViewWithImpset) {
  DocView* v = make();
  v->viewFlags |= VIEW_IMPSET;
  record("SET", 0);
  record("QUERY", 0);
  EXPECT_EQ(qlqli(v, "TABS 1 9"), 0);
  EXPECT_EQ(qlqli(v, "TABS"), 0);
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(calls()[0].command, "SET");
  EXPECT_EQ(calls()[0].parameters, "TABS 1 9");
  EXPECT_EQ(calls()[1].command, "QUERY");
  EXPECT_EQ(calls()[1].parameters, "TABS");
  EXPECT_FALSE(root->flags & ROOT_IMPLIEDSET);

  // Without IMPSET (and no extension or macro of that name) the word is unknown.
  calls().clear();
  v->viewFlags &= ~VIEW_IMPSET;
  EXPECT_EQ(qlqli(v, "TABS"), -1);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(logLines()[0], msg(151, {"TABS"}));
}

TEST_F(Interpreter, ImpliedQueryOfAnUnknownParameterIsQuiet) {
  DocView* v = make();
  v->viewFlags |= VIEW_IMPSET;
  EXPECT_EQ(qlqli(v, "NOSUCH"), -1);
  auto log = logLines();
  ASSERT_EQ(log.size(), 2u);  // no message 86: the word falls through quietly
  EXPECT_EQ(log[0], msg(151, {"NOSUCH"}));
  // Typed as a QUERY the same name is reported.
  EXPECT_EQ(qlqli(v, "QUERY NOSUCH"), -1);
  EXPECT_EQ(logLines()[0], msg(86, {"NOSUCH"}));
}

TEST_F(Interpreter, DispatcherChecksViewAndWordCount) {
  DocView* v = make();
  EXPECT_EQ(lexcall(nullptr, "find", "x"), -12);
  EXPECT_EQ(logLines(), std::vector<std::string>{msg(8, {"find"})});  // the caller's case
  record("SET", 0);
  EXPECT_EQ(lexcall(nullptr, "SET", "X 1"), 0);  // SET runs without a view
  calls().clear();

  record("MARK");
  EXPECT_EQ(qlqli(v, "MARK a b c d e f g"), -9);
  auto log = logLines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], msg(237, {"MARK"}));
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(qlqli(v, "mark a b c d e f"), 0);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].parameters, "a b c d e f");
  EXPECT_EQ(lexcall(v, "QQUIT", "now"), -9);  // QQUIT takes no words
}

TEST_F(Interpreter, EmptyWordOnlyAsksWhetherTheCommandExists) {
  DocView* v = make();
  record("FIND");
  EXPECT_EQ(lexcall(v, "", "FIND"), 0);
  EXPECT_EQ(lexcall(v, "  ", "find x"), 0);
  EXPECT_TRUE(calls().empty());
  // No built-in action exists until the editor window defines them.
  EXPECT_EQ(lexcall(v, "", "QK_UNDO"), -10);
  EXPECT_EQ(lexcall(v, "QK_UNDO", ""), -10);
}

TEST_F(Interpreter, TraceEchoesEachDispatchedCommand) {
  DocView* v = make();
  record("FIND");
  root->apiFlags |= API_COMMANDTRACE;
  EXPECT_EQ(lexcall(v, "find", "abc"), 0);
  root->apiFlags &= ~API_COMMANDTRACE;
  EXPECT_STREQ(v->messageText, "FIND abc");
}

TEST_F(Interpreter, HandlerExceptionBecomesOutOfStorage) {
  DocView* v = make();
  recordThrowing("FIND");
  EXPECT_EQ(qlqli(v, "FIND x"), -8);
  auto log = logLines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), msg(150, {"FIND", "-8", msg(148)}));
}

TEST_F(Interpreter, ReadOnlyRefusalPutsItsReasonOnTheMessageLine) {
  DocView* v = make();
  record("FIND", -5);
  EXPECT_EQ(qlqli(v, "FIND x"), -5);
  EXPECT_EQ(std::string(v->messageText), msg(147));
  EXPECT_EQ(logLines(), std::vector<std::string>{msg(150, {"FIND", "-5", msg(147)})});
}

TEST_F(Interpreter, AHandlerThatReportedItsFailureOnlyLogsTheReport) {
  DocView* v = make();
  // A stand-in command says itself that it is not available, and fails.
  EXPECT_EQ(qlqli(v, "PRC"), -1);
  auto log = logLines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], msg(990, {"PRC"}));
  EXPECT_EQ(log[1], msg(150, {"PRC", "-1", msg(149)}));
  for (const auto& text : boxTexts()) EXPECT_NE(text, log[1]);
  EXPECT_FALSE(root->windowFlags & WIN_FAILUREREPORTED);
  EXPECT_TRUE(root->flags & ROOT_ALARMPENDING);  // sounded by the next refresh
}

TEST_F(Interpreter, EqualsRepeatsTheLastTypedLine) {
  DocView* v = make();
  EXPECT_EQ(qlqlc(v, "MULT ;INSERT a;INSERT b"), 0);
  EXPECT_EQ(qlqlc(v, "="), 0);
  EXPECT_EQ(editortest::lines(v->document), (std::vector<std::string>{"a", "b", "a", "b"}));
  EXPECT_STREQ(root->lastCommand, "MULT ;INSERT a;INSERT b");
  EXPECT_EQ(fVoptSaved, 0);

  // What follows the "=" is ignored.
  EXPECT_EQ(qlqlc(v, "=INSERT z"), 0);
  EXPECT_EQ(editortest::lines(v->document).size(), 6u);
  EXPECT_STREQ(root->lastCommand, "MULT ;INSERT a;INSERT b");
}

TEST_F(Interpreter, EqualsWithNothingTypedRunsAnEmptyLine) {
  DocView* v = make();
  lexstrset(&root->lastCommand, "");
  EXPECT_EQ(qlqlc(v, "="), 0);
  EXPECT_TRUE(logLines().empty());
}

TEST_F(Interpreter, NestedLinesNeitherReplaceNorRepeatTheLastCommand) {
  DocView* v = make();
  // A nested "=" (here from MULT) is a command word of its own, not a repeat.
  EXPECT_EQ(qlqlc(v, "MULT ;INSERT x;="), -1);
  EXPECT_STREQ(root->lastCommand, "MULT ;INSERT x;=");
  EXPECT_EQ(editortest::lines(v->document), std::vector<std::string>{"x"});
  EXPECT_EQ(fVoptSaved, 0);
}

TEST_F(Interpreter, QlnSkipsSynonymsAndFallbacks) {
  DocView* v = make();
  addSynonym(v, "/", 1, "FIND EMPHASIS ANY ");
  record("FIND");
  EXPECT_EQ(qlqln(v, "/abc"), -10);
  EXPECT_EQ(qlqln(v, "  find  x y"), 0);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].parameters, " x y");
  EXPECT_EQ(qlqln(v, "   "), 0);
  EXPECT_TRUE(logLines().empty());
}

TEST_F(Interpreter, QlquilRunsWithToolsetDialogsOff) {
  DocView* v = make();
  static int32_t seen = -1;
  comtab[keywordlookup(KW_COMMANDS, "FIND", 83)].handler = [](DocView*, char*) {
    seen = toolsetDialogs;
    return 0;
  };
  toolsetDialogs = 1;
  EXPECT_EQ(qlquil(v, "FIND x"), 0);
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(toolsetDialogs, 1);
  toolsetDialogs = 0;
}

TEST_F(Interpreter, InterpreterEntriesAreCommandsToo) {
  DocView* v = make();
  addSynonym(v, "/", 1, "FIND EMPHASIS ANY ");
  record("FIND");
  EXPECT_EQ(qlqli(v, "QLI /x"), 0);   // with synonyms
  EXPECT_EQ(qlqli(v, "QLR /x"), -1);  // without
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].parameters, "EMPHASIS ANY x");
}

}  // namespace
}  // namespace commandtest
