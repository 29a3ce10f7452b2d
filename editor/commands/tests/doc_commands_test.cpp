// PRESERVE, RESTORE, RESET, DELETE, QUITVIEW and START as users give them.
#include "command_fixture.h"

#include "vant_testing/home.h"

#include <fstream>
#include <sstream>
#include <string>

#include "quiledit/model.h"

namespace commandtest {
namespace {

class DocCommands : public CommandTest {
 protected:
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(DocCommands, PreserveAndRestoreAStackOfFormatStates) {
  DocView* v = make({"a"});
  v->formWidth = 40;
  EXPECT_EQ(qlqli(v, "PRESERVE"), 0);
  v->formWidth = 50;
  v->includeMask = 0x1;
  EXPECT_EQ(qlqli(v, "PRESERVE"), 0);
  v->formWidth = 60;
  EXPECT_EQ(qlqli(v, "RESTORE"), 0);
  EXPECT_EQ(v->formWidth, 50);
  EXPECT_EQ(v->includeMask, 0x1u);
  EXPECT_EQ(qlqli(v, "RESTORE"), 0);
  EXPECT_EQ(v->formWidth, 40);
  EXPECT_EQ(v->includeMask, 0xFFFFFFFFu);
  logLines();
  EXPECT_EQ(qlqli(v, "RESTORE"), -2);
  auto log = logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), msg(185)), log.end());
  // A view that ends frees what it kept.
  EXPECT_EQ(qlqli(v, "PRESERVE"), 0);
}

TEST_F(DocCommands, ResetGivesTheDefaultFormat) {
  DocView* v = make({"a"});
  v->formWidth = 10;
  v->excludeMask = 3;
  v->viewFlags = VIEW_IMPMACRO | VIEW_COMPACT;
  EXPECT_EQ(qlqli(v, "RESET"), 0);
  EXPECT_EQ(v->formWidth, 72);
  EXPECT_EQ(v->indent, 2);
  EXPECT_EQ(v->excludeMask, 0u);
  EXPECT_EQ(v->viewFlags & (VIEW_IMPMACRO | VIEW_COMPACT), 0);
  EXPECT_TRUE(v->viewFlags & VIEW_IMPSET);
  EXPECT_TRUE(v->viewFlags & VIEW_EXPANDTABS);
}

TEST_F(DocCommands, DeleteTakesElementsAndLeavesTheLastOneEmpty) {
  struct Case {
    const char* command;
    int rc;
    std::vector<std::string> lines;
  } cases[] = {
      {"DELETE *", 0, {""}},
      {"DELETE", 0, {"2", "3", "4", "5"}},
      {"DELETE 2", 0, {"3", "4", "5"}},
      {"DELETE 0", 0, {"1", "2", "3", "4", "5"}},
      {"DELETE x", -1, {"1", "2", "3", "4", "5"}},
  };
  for (const Case& c : cases) {
    DocView* v = make({"1", "2", "3", "4", "5"});
    EXPECT_EQ(qlqli(v, c.command), c.rc) << c.command;
    EXPECT_EQ(editortest::lines(v->document), c.lines) << c.command;
  }
  DocView* ro = make({"1"});
  ro->viewFlags |= VIEW_READONLY;
  EXPECT_EQ(qlqli(ro, "DELETE"), -5);
}

TEST_F(DocCommands, QuitViewRefusesTheOnlyView) {
  DocView* v = make({"a"});
  logLines();
  EXPECT_EQ(qlqli(v, "QUITVIEW"), -4);
  auto log = logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), msg(90)), log.end());
  EXPECT_EQ(qlqli(v, "QUITVIEW NOW"), -2);
}

TEST_F(DocCommands, StartReplacesTheFirstNameAndQuotesItForTheShell) {
  const std::string dir = vant::testing::homeDir();
  const std::string out = dir + "/start.txt", planted = dir + "/planted";
  DocView* v = make({"a"}, "doc;touch planted");
  std::string command = "START cd '" + dir + "' && printf '%s|' %filename% %filename% > '" + out + "'";
  EXPECT_EQ(qlqli(v, command.c_str()), 0);
  EXPECT_EQ(read(out), "doc;touch planted|%filename%|");
  EXPECT_NE(::access(planted.c_str(), F_OK), 0);

  logLines();
  EXPECT_EQ(qlqli(v, "START exit 3"), -1);
  auto log = logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), msg(506, {"exit 3"})), log.end());
  logLines();
  EXPECT_EQ(qlqli(v, "START echo %markedtext%"), -2);
  log = logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), msg(505)), log.end());
}

// An insert is data wherever the user's command puts it: inside double or single quotes, or
// inside another insert (a name holding "%profile%").
TEST_F(DocCommands, StartInsertsStayDataInEveryQuotingContext) {
  const std::string dir = vant::testing::homeDir();
  const std::string out = dir + "/start2.txt", planted = dir + "/planted2";
  struct Case {
    const char* name;
    const char* profile;
    const char* pattern;  // %s is the name's insert
    const char* expected;
  } cases[] = {
      {"a$(touch planted2)`touch planted2`\\\"b", "", "\"%filename%\"",
       "a$(touch planted2)`touch planted2`\\\"b|"},
      {"it's", "", "'<%filename%>'", "<it's>|"},
      {"x%profile%y", "$(touch planted2)';touch planted2;'", "%filename% %profile%",
       "x%profile%y|$(touch planted2)';touch planted2;'|"},
      {"n\nm", "", "%filename%", "n\nm|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    DocView* v = make({"a"}, c.name);
    std::string keep = c.profile;
    char* own = v->document->profileName;
    v->document->profileName = keep.empty() ? nullptr : keep.data();
    std::string command = "START cd '" + dir + "' && printf '%s|' " + c.pattern + " > '" + out + "'";
    EXPECT_EQ(qlqli(v, command.c_str()), 0);
    v->document->profileName = own;
    EXPECT_EQ(read(out), c.expected);
    EXPECT_NE(::access(planted.c_str(), F_OK), 0);
  }
}

}  // namespace
}  // namespace commandtest

namespace commandtest {
namespace {

TEST_F(DocCommands, DupCopiesTheCurrentElementAndDumpListsElements) {
  DocView* v = make({"one", "two"});
  Element* first = editortest::elementAt(v->document, 1);
  first->classMask = 0x40000000u;
  EXPECT_EQ(qlqli(v, "DUP 2"), 0);
  EXPECT_EQ(editortest::lines(v->document), (std::vector<std::string>{"one", "one", "one", "two"}));
  EXPECT_EQ(v->currentElement, editortest::elementAt(v->document, 3));
  EXPECT_EQ(v->currentElement->classMask, 0x40000000u);
  EXPECT_EQ(qlqli(v, "DUP x"), -1);

  v->currentElement = editortest::elementAt(v->document, 4);
  v->currentElement->flags4 = 0x1 | 0x200;
  logLines();
  EXPECT_EQ(qlqli(v, "DUMP"), 0);
  auto log = logLines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], msg(146));
  EXPECT_EQ(log[1].substr(6), "A--------S   \"two\"");
  EXPECT_EQ(qlqli(v, "DUMP 0"), -2);
}

}  // namespace
}  // namespace commandtest
