// TOP, BOTTOM, BEGIN, END, NEXT, PREV, SCROLL and FOCUS as a user runs them.
#include "command_fixture.h"

#include "screen/screen.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
using commandtest::CommandTest;
using editortest::elementAt;

// Runs cursor and window commands as typed lines through qlqli and checks the return code, the
// current element, the cursor and the message. In these tests 0 means the command did its work, 1
// that there was nowhere to go, and a negative value an error. lines() builds a numbered document
// in a window of known size and refreshes it, so that rows can be read at once. Commands that
// scroll need another lexrefresh before firstShown() or lexrowelement() tell the new state. Steps
// within a test build on the position the previous one left.
class NavigationTest : public CommandTest {
 protected:
  void TearDown() override {
    // The row tables are released first, while the documents and their views can still be walked;
    // the base class tears down afterwards.
    for (Document* d : made)
      for (DocView* v = d->views; v; v = v->next) lexfreerows(v);
    CommandTest::TearDown();
  }
  // A document of `n` lines "line 1" ... shown in a window of `rows` rows.
  DocView* lines(int n, int rows = 10) {
    std::vector<std::string> ls;
    for (int i = 1; i <= n; ++i) ls.push_back("line " + std::to_string(i));
    DocView* v = editortest::newDocument(ls);
    made.push_back(v->document);
    v->windowRows = rows;
    v->windowColumns = 40;
    lexrefresh(v);
    // Reading the log drops what building the document left there, so later checks see only
    // messages of the command under test.
    logLines();
    return v;
  }
  // Counting starts at the top sentinel with 0, which gives the first real element number 1. The
  // result is -1 when the current element is not in the document's list.
  static int lineOf(DocView* v) {
    int n = 0;
    for (Element* e = v->document->top; e; e = e->next, ++n)
      if (e == v->currentElement) return n;
    return -1;
  }
  // Rows without an element, such as the one above the first line, are passed over; an empty
  // string means no row shows an element.
  static std::string firstShown(DocView* v) {
    for (int r = 0; r < lexwindowrows(v); ++r)
      if (Element* e = lexrowelement(v, r)) return editortest::text(e);
    return "";
  }
  std::string onlyMessage() {
    auto log = logLines();
    return log.empty() ? "" : log[0];
  }
};

TEST_F(NavigationTest, TopBottomBeginEnd) {
  DocView* v = lines(5);
  // Moves off the first element, so that the TOP that follows has somewhere to go and answers 0.
  ASSERT_EQ(qlqli(v, "NEXT"), 0);
  EXPECT_EQ(qlqli(v, "TOP"), 0);
  EXPECT_EQ(lineOf(v), 1);
  EXPECT_EQ(qlqli(v, "TOP"), 1);
  EXPECT_EQ(qlqli(v, "BOTTOM"), 0);
  EXPECT_EQ(lineOf(v), 5);
  EXPECT_EQ(v->cursorColumn, 7);
  EXPECT_EQ(qlqli(v, "BOTTOM"), 1);
  // TOP counts the cursor column too.
  v->cursorColumn = v->cursorPosition = 3;
  EXPECT_EQ(qlqli(v, "TOP"), 0);
  v->cursorColumn = v->cursorPosition = 3;
  EXPECT_EQ(qlqli(v, "TOP"), 0);
  EXPECT_EQ(v->cursorColumn, 1);

  // BEGIN and END follow elements that flow on from the element before.
  Document* d = v->document;
  elementAt(d, 3)->flags4 = 1u << 4;
  elementAt(d, 4)->flags4 = 1u << 4;
  v->currentElement = elementAt(d, 4);
  // Elements 3 and 4 both flow on from the one before, so the paragraph reaches from 2 to 4 and
  // BEGIN walks back over two elements.
  EXPECT_EQ(qlqli(v, "BEGIN"), 0);
  EXPECT_EQ(lineOf(v), 2);
  EXPECT_EQ(qlqli(v, "END"), 0);
  EXPECT_EQ(lineOf(v), 4);
  EXPECT_EQ(v->cursorColumn, 7);
  elementAt(d, 3)->flags4 |= 1u << 8;  // FINAL ends the paragraph after it
  v->currentElement = elementAt(d, 4);
  EXPECT_EQ(qlqli(v, "BEGIN"), 0);
  EXPECT_EQ(lineOf(v), 4);

  // In a document without lines TOP still answers 0 but BEGIN answers 1, and neither shows a
  // message.
  DocView* empty = make();
  logLines();
  EXPECT_EQ(qlqli(empty, "TOP"), 0);
  EXPECT_EQ(qlqli(empty, "BEGIN"), 1);
  EXPECT_TRUE(logLines().empty());
}

TEST_F(NavigationTest, NextAndPrev) {
  DocView* v = lines(4);
  Document* d = v->document;
  d->classCount = 2;
  lexstrset(&d->classNames[0], "DATA");
  std::free(d->classNames[1]);
  d->classNames[1] = lexstrdup("COMMENT");
  elementAt(d, 3)->classMask = 0x40000000u;  // COMMENT only
  // The steps share one view, so their order matters. "NEXT comment" starts on element 3, finds no
  // later line of that class, answers 1 and stays; an unknown word answers -1, leaves the position
  // alone and shows a message.
  struct Step {
    const char* line;
    int rc;
    int element;  // the current element afterwards
    std::string message;
  } steps[] = {
      {"NEXT", 0, 2, ""},
      {"NEXT E", 0, 3, ""},
      {"PREV", 0, 2, ""},
      {"NEXT CLASS COMMENT", 0, 3, ""},
      {"NEXT comment", 1, 3, ""},
      {"PREV C DATA", 0, 2, ""},
      {"NEXT foo", -1, 2, msg(153, {"NEXT"})},
      {"PREV foo", -1, 2, msg(153, {"PREV"})},
      {"NEXT LEVEL x", -1, 2, msg(187, {"LEVEL", "NEXT"})},
      {"NEXT LEVEL 0", 0, 3, ""},
      {"BOTTOM", 0, 4, ""},
      {"NEXT", 1, 4, ""},
      {"TOP", 0, 1, ""},
      {"PREV", 1, 1, ""},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(qlqli(v, s.line), s.rc) << s.line;
    EXPECT_EQ(lineOf(v), s.element) << s.line;
    EXPECT_EQ(onlyMessage(), s.message) << s.line;
  }

  // VISIBLE skips the elements the view does not show.
  v->excludeMask = 0x40000000u;
  v->currentElement = elementAt(d, 2);
  // Element 3 is the only hidden one, so the cursor jumps from 2 to 4 and back again.
  EXPECT_EQ(qlqli(v, "NEXT V"), 0);
  EXPECT_EQ(lineOf(v), 4);
  EXPECT_EQ(qlqli(v, "PREV VISIBLE ELEMENT"), 0);
  EXPECT_EQ(lineOf(v), 2);
  v->excludeMask = 0;
}

TEST_F(NavigationTest, NextAndPrevByLevel) {
  DocView* v = lines(6);
  Document* d = v->document;
  // Levels 1, 2, 3, 2, 1, 2 as absolute true numbers.
  int levels[] = {1, 2, 3, 2, 1, 2};
  for (int i = 0; i < 6; ++i) {
    elementAt(d, i + 1)->flags4 = 1u << 0;
    elementAt(d, i + 1)->trueNumber = levels[i];
  }
  v->currentElement = elementAt(d, 2);
  // Element 2 has level 2. Element 3 is passed over for its level 3, and 4 is the next one with
  // level 2.
  EXPECT_EQ(qlqli(v, "NEXT SAME"), 0);
  EXPECT_EQ(lineOf(v), 4);
  EXPECT_EQ(qlqli(v, "NEXT ABOVE"), 0);
  EXPECT_EQ(lineOf(v), 5);
  EXPECT_EQ(qlqli(v, "PREV LEVEL 3"), 0);
  EXPECT_EQ(lineOf(v), 3);
  EXPECT_EQ(qlqli(v, "NEXT BELOW"), 0);
  EXPECT_EQ(lineOf(v), 4);
  // No element has this level, so the command answers 1 and the current element stays.
  EXPECT_EQ(qlqli(v, "NEXT LEVEL 7"), 1);
  EXPECT_EQ(lineOf(v), 4);
}

TEST_F(NavigationTest, NextAndPrevByWord) {
  DocView* v = editortest::newDocument({"alpha beta", "", "  gamma"});
  made.push_back(v->document);
  logLines();
  struct Step {
    const char* line;
    int rc, element, column;
  } steps[] = {
      {"NEXT WORD", 0, 1, 7},    {"NEXT W", 0, 3, 3},      {"NEXT WORD", 1, 3, 3},
      {"PREV WORD", 0, 1, 7},    {"PREV WO", 0, 1, 1},     {"PREV WORD", 1, 1, 1},
      {"NEXT WORDE", 0, 1, 5},   {"NEXT WORDEND", 0, 1, 10}, {"NEXT WORDEND", 0, 3, 7},
      {"PREV WORDEND", 0, 1, 10}, {"PREV WORDEND", 0, 1, 5}, {"PREV WORDEND", 1, 1, 5},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(qlqli(v, s.line), s.rc) << s.line;
    EXPECT_EQ(lineOf(v), s.element) << s.line;
    EXPECT_EQ(v->cursorColumn, s.column) << s.line;
  }
}

TEST_F(NavigationTest, ScrollMovesTheWindow) {
  DocView* v = lines(30, 10);
  EXPECT_EQ(firstShown(v), "line 1");
  EXPECT_EQ(qlqli(v, "SCROLL"), 0);
  lexrefresh(v);
  EXPECT_EQ(firstShown(v), "line 2");
  // The cursor keeps its window row.
  EXPECT_EQ(lineOf(v), 2);
  EXPECT_EQ(qlqli(v, "SCROLL 3 DOWN"), 0);
  lexrefresh(v);
  EXPECT_EQ(firstShown(v), "line 5");
  EXPECT_EQ(lineOf(v), 5);
  EXPECT_EQ(qlqli(v, "SCROLL SCREEN"), 0);
  lexrefresh(v);
  EXPECT_EQ(firstShown(v), "line 14");
  EXPECT_EQ(qlqli(v, "SCROLL UP SCREEN"), 0);
  lexrefresh(v);
  EXPECT_EQ(firstShown(v), "line 5");
  EXPECT_EQ(lineOf(v), 14);  // still shown, on the last row
  // Up to the row above the first element; the current element stays while it is shown.
  EXPECT_EQ(qlqli(v, "SCROLL UP 100"), 0);
  lexrefresh(v);
  EXPECT_EQ(v->rowTables.start[0], ROW_ABOVE);
  EXPECT_EQ(firstShown(v), "line 1");
  EXPECT_EQ(lineOf(v), 9);  // the cursor kept its row
  // Nothing above: 1 once the cursor is on the first row already.
  EXPECT_EQ(qlqli(v, "TOP"), 0);
  lexrefresh(v);
  EXPECT_EQ(qlqli(v, "SCROLL UP"), 1);
  EXPECT_EQ(lineOf(v), 1);

  // At the end nothing moves: 1, and the last line is flagged once the last element is current.
  EXPECT_EQ(qlqli(v, "BOTTOM"), 0);
  lexrefresh(v);
  int rc = 0;
  // The limit of 40 rounds ends the loop even if SCROLL DOWN never answers 1; the document has
  // just 30 lines.
  for (int i = 0; i < 40 && rc == 0; ++i) {
    rc = qlqli(v, "SCROLL DOWN");
    lexrefresh(v);
  }
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(downtolastline, 1);
  EXPECT_EQ(lineOf(v), 30);
  EXPECT_EQ(qlqli(v, "SCROLL UP"), 0);
  EXPECT_EQ(downtolastline, 0);
  EXPECT_TRUE(logLines().empty());
}

TEST_F(NavigationTest, ScrollSideways) {
  DocView* v = lines(3, 10);
  v->cursorColumn = v->cursorPosition = 5;
  lexrefresh(v);
  EXPECT_EQ(qlqli(v, "SCROLL RIGHT 10"), 0);
  EXPECT_EQ(v->horizontalOffset, 10);
  // A screen to the left is more than the 10 columns scrolled so far, and the offset stops at 0.
  EXPECT_EQ(qlqli(v, "SCROLL LEFT SCREEN"), 0);
  EXPECT_EQ(v->horizontalOffset, 0);
  v->horizScroll = 4;
  // The count is multiplied by horizScroll: 2 steps of 4 columns give offset 8.
  EXPECT_EQ(qlqli(v, "SCROLL RIGHT 2"), 0);
  EXPECT_EQ(v->horizontalOffset, 8);
  v->horizScroll = 1;
  EXPECT_EQ(qlqli(v, "SCROLL RIGHT 3000"), -1);
  EXPECT_EQ(onlyMessage(), msg(25, {"SCROLL", "2500"}));
  EXPECT_LE(v->horizontalOffset + v->cursorWindowColumn, 2500);
}

TEST_F(NavigationTest, ScrollErrors) {
  DocView* v = lines(5, 10);
  // The number of forty digits is quoted in its message with the first 30 only.
  struct Case {
    std::string line;
    int rc;
    std::string message;
  } cases[] = {
      {"SCROLL DOWN UP", -1, msg(238, {"DOWN UP", "SCROLL"})},
      {"SCROLL 0", -1, msg(54, {"0"})},
      {"SCROLL -2", -1, msg(54, {"-2"})},
      {"SCROLL sideways", -1, msg(54, {"sideways"})},
      {"SCROLL " + std::string(40, '9') , -1, msg(54, {std::string(30, '9')})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qlqli(v, c.line.c_str()), c.rc) << c.line;
    EXPECT_EQ(onlyMessage(), c.message) << c.line;
  }
  v->windowRows = 1;
  v->refreshLevel = 3;
  lexrefresh(v);
  EXPECT_EQ(qlqli(v, "SCROLL"), -2);
  EXPECT_EQ(onlyMessage(), msg(55));
  // A view that shows no element cannot scroll.
  v->windowRows = 10;
  v->includeMask = 0;
  v->refreshLevel = 3;
  lexrefresh(v);
  EXPECT_EQ(qlqli(v, "SCROLL"), -4);
}

TEST_F(NavigationTest, FocusPutsTheCursorOnTheFocusRow) {
  DocView* v = lines(30, 10);
  v->currentElement = elementAt(v->document, 15);
  v->refreshLevel = 3;
  lexrefresh(v);
  // Focus row 0 means the middle, row 5 of 10. Negative rows count from the bottom: -1 is row 10
  // and -3 is row 8.
  struct Case {
    int focusRow, cursorRow;
  } cases[] = {{0, 5}, {2, 2}, {-1, 10}, {-3, 8}};
  for (const Case& c : cases) {
    v->focusRow = c.focusRow;
    EXPECT_EQ(qlqli(v, "FOCUS"), 0);
    lexrefresh(v);
    EXPECT_EQ(v->cursorScreenRow, c.cursorRow) << c.focusRow;
    // cursorScreenRow counts from 1 and lexrowelement from 0, hence the minus one.
    EXPECT_EQ(editortest::text(lexrowelement(v, c.cursorRow - 1)), "line 15") << c.focusRow;
  }
}

}  // namespace
