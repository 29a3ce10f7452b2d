// The screen refresh and the rows of a view, seen through a text window that records what it
// is asked to draw.
#include "screen_fixture.h"

#include "screen/screen.h"
#include "quiledit/undo.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
using screentest::ScreenTest;
using editortest::RecordingTextWindow;
using editortest::elementAt;


TEST_F(ScreenTest, RowsShowTheElementsAroundTheCurrentOne) {
  RecordingTextWindow w;
  DocView* v = shown(numbered(20), 5, 30, w);
  v->focusNext = 3;  // the cursor on the third row
  lexsshow(v);
  auto drawn = w.take();
  ASSERT_EQ(drawn.size(), 5u);
  // The current element is the first: rows above it are the row above the document and,
  // since the window should not start empty, the cursor row moves up.
  EXPECT_EQ(v->rowTables.start[0], ROW_ABOVE);
  EXPECT_EQ(drawn[0].text, std::string(30, ' '));
  EXPECT_EQ(drawn[0].attributes, std::string(30, '\x01'));
  EXPECT_EQ(w.rowText(1), "line 1");
  EXPECT_EQ(w.rowText(4), "line 4");
  EXPECT_EQ(drawn[1].attributes, std::string(30, '!').replace(6, 24, 24, '\0'));
  EXPECT_EQ(v->cursorScreenRow, 2);
  EXPECT_EQ(w.cursorRow, 1);
  EXPECT_EQ(v->rowKinds, std::string("11111"));

  // At the end of the document the row below the last element closes the window.
  v->currentElement = elementAt(v->document, 20);
  v->refreshLevel = 3;
  lexsshow(v);
  EXPECT_EQ(w.rowText(3), "line 20");
  EXPECT_EQ(v->rowTables.start[4], ROW_BELOW);
  EXPECT_EQ(w.rowText(0), "line 17");
}

TEST_F(ScreenTest, PrefixNumbersFollowAnInsertAboveThem) {
  RecordingTextWindow w;
  DocView* v = shown(numbered(20), 5, 30, w);
  v->prefixDisplayFormat.prefixWidth = 3;
  v->currentElement = elementAt(v->document, 10);
  lexsshow(v);
  std::vector<std::string> before;
  for (int r = 0; r < 5; ++r) before.push_back(w.rowText(r));
  // Each row's prefix is the number of the line it shows.
  for (const auto& row : before) {
    ASSERT_GE(row.size(), 8u) << row;
    EXPECT_EQ(std::stoi(row.substr(0, 3)), std::stoi(row.substr(8))) << row;
  }
  // A line inserted above them: the same lines show numbers one higher.
  ASSERT_EQ(lexinsert("new", v, elementAt(v->document, 5)), 0);
  v->currentElement = elementAt(v->document, 11);
  v->refreshLevel = 3;
  lexsshow(v);
  for (int r = 0; r < 5; ++r) {
    std::string row = w.rowText(r);
    ASSERT_GE(row.size(), 8u) << row;
    EXPECT_EQ(std::stoi(row.substr(0, 3)), std::stoi(row.substr(8)) + 1) << row;
  }
}

TEST_F(ScreenTest, OnlyChangedRowsAreDrawn) {
  RecordingTextWindow w;
  DocView* v = shown(numbered(50), 10, 30, w);
  lexsshow(v);
  EXPECT_EQ(w.take().size(), 10u);
  lexsshow(v);
  EXPECT_TRUE(w.take().empty());

  // A cursor move within the rows shown rebuilds nothing.
  v->currentElement = elementAt(v->document, 4);
  v->refreshLevel = 1;
  lexsshow(v);
  EXPECT_TRUE(w.take().empty());
  EXPECT_EQ(w.cursorRow, 3);

  // A changed text repaints its row alone.
  ASSERT_GE(lexputtext("line four", v, v->currentElement, 0, 0), 0);
  v->entryFlags |= 0x01;
  v->refreshLevel = 1;
  lexsshow(v);
  auto drawn = w.take();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].row, 3);
  EXPECT_EQ(w.rowText(3), "line four");
}

TEST_F(ScreenTest, HiddenElementsShowThePlaceholderRow) {
  RecordingTextWindow w;
  DocView* v = shown(numbered(5), 4, 80, w);
  v->includeMask = 0;
  lexsshow(v);
  EXPECT_EQ(v->rowKinds, std::string("C..."));
  EXPECT_TRUE(v->entryFlags & 0x10);
  EXPECT_EQ(w.rowText(0), lexgetm(154));
  ASSERT_FALSE(w.drawn.empty());
  EXPECT_EQ(w.drawn[0].attributes, std::string(80, '\x0d'));
  // Showing them again brings the rows back.
  v->includeMask = 0xFFFFFFFFu;
  v->refreshLevel = 3;
  lexsshow(v);
  EXPECT_EQ(v->rowKinds, std::string("1111"));
  EXPECT_FALSE(v->entryFlags & 0x10);
  EXPECT_EQ(w.rowText(0), "line 1");
}

TEST_F(ScreenTest, AnEmptyDocumentShowsOneEmptyElementUnchanged) {
  RecordingTextWindow w;
  DocView* v = shown({}, 3, 20, w);
  Document* d = v->document;
  ASSERT_TRUE(d->docOptions & DOC_NOELEMENTS);
  lexsshow(v);
  ASSERT_EQ(editortest::lines(d), std::vector<std::string>{""});
  EXPECT_EQ(d->changeCount, 0);
  EXPECT_FALSE(d->docOptions3 & DOC3_CHANGED);
  lexsshow(v);  // nor later: the element was not recorded as a change
  EXPECT_FALSE(d->docOptions3 & DOC3_CHANGED);
}

// A change not yet closed into an undo step counts as a change: the document is marked changed
// before its first checkpoint, and its mark stays until it is saved or undone.
TEST_F(ScreenTest, AChangeInTheOpenUndoStepMarksTheDocumentChanged) {
  RecordingTextWindow w;
  DocView* v = shown(numbered(2), 3, 20, w);
  Document* d = v->document;
  ASSERT_NE(undostore(d), nullptr);
  lexsshow(v);
  ASSERT_FALSE(d->docOptions3 & DOC3_CHANGED);
  ASSERT_EQ(lexputtext("changed", v, elementAt(d, 1), 0, 0), 0);
  ASSERT_EQ(d->changeCount, 0);  // the step is still open
  lexsshow(v);
  EXPECT_TRUE(d->docOptions3 & DOC3_CHANGED);
  lexsshow(v);
  EXPECT_TRUE(d->docOptions3 & DOC3_CHANGED);
}

TEST_F(ScreenTest, RefreshLevelsAreSettledOverTheViewsOfADocument) {
  DocView* v = editortest::newDocument(numbered(3));
  made.push_back(v->document);
  ASSERT_EQ(initview(v->document, v, "second", 0, nullptr, 0), 1);
  DocView* second = v->document->views;
  ASSERT_NE(second, v);
  v->refreshLevel = second->refreshLevel = 2;
  lexrefresh(v);
  EXPECT_EQ(second->refreshLevel, 3);
  EXPECT_EQ(v->refreshLevel, 0);  // laid out
  v->refreshLevel = 4;
  second->refreshLevel = 0;
  lexrefresh(second);
  EXPECT_EQ(v->refreshLevel, 3);
}

TEST_F(ScreenTest, ARefreshAskedForWhileOneRunsReturnsAtOnce) {
  RecordingTextWindow w;
  DocView* v = shown(numbered(3), 3, 20, w);
  int nested = 0;
  w.onDraw = [&] {
    ++nested;
    EXPECT_EQ(lexsshow(v), 0);
  };
  lexsshow(v);
  EXPECT_EQ(nested, 3);  // each row drawn once: the nested calls drew nothing
  EXPECT_EQ(w.depth, 0);
}

// A window that fails while drawing leaves the refresh usable: the next one runs.
TEST_F(ScreenTest, ARefreshLeftByAnExceptionCanRunAgain) {
  RecordingTextWindow w;
  DocView* v = shown(numbered(3), 3, 20, w);
  w.onDraw = [] { throw std::runtime_error("no device"); };
  EXPECT_THROW(lexsshow(v), std::runtime_error);
  w.onDraw = nullptr;
  v->refreshLevel = 4;
  lexsshow(v);
  EXPECT_EQ(w.rowText(2), "line 3");
}

TEST_F(ScreenTest, WithWrapOffALongElementScrollsSideways) {
  RecordingTextWindow w;
  std::string longText;
  for (int i = 0; i < 30; ++i) longText += "abcdefghi" + std::to_string(i % 10);
  DocView* v = shown({longText, "short"}, 4, 80, w);
  v->viewFlags |= VIEW_NOWRAP;
  v->cursorColumn = v->cursorPosition = 300;
  lexsshow(v);
  EXPECT_EQ(v->horizontalOffset, 220);
  EXPECT_EQ(v->cursorWindowColumn, 80);
  EXPECT_EQ(w.rowText(v->cursorScreenRow - 1), longText.substr(220, 80));
  EXPECT_EQ(w.cursorColumn, 79);
  v->currentElement = elementAt(v->document, 2);
  v->cursorColumn = v->cursorPosition = 1;
  v->refreshLevel = 3;
  lexsshow(v);
  EXPECT_EQ(v->horizontalOffset, 0);
}

TEST_F(ScreenTest, TheFormatterFlowsLongElementsOverRows) {
  RecordingTextWindow w;
  std::string words;
  for (char c = 'a'; c < 'a' + 10; ++c) words += std::string(9, c) + (c < 'a' + 9 ? " " : "");
  ASSERT_EQ(words.size(), 99u);
  DocView* v = shown({"first", words, std::string(50, 'x'), "last"}, 10, 40, w);
  v->viewFlags |= VIEW_FORMATTER;  // WRAP is on (bit 5 clear)
  v->viewFlags &= static_cast<uint16_t>(~VIEW_NOWRAP);
  v->formWidth = 40;
  v->spillColumn = 0;
  v->indent = 0;
  v->overhang = 0;
  v->flowColumn = 100;  // no element joins the one before it
  lexsshow(v);
  // The document is shorter than the window: the row above it shows too.
  EXPECT_EQ(v->rowTables.start[0], ROW_ABOVE);
  std::vector<std::string> rows;
  for (int r = 1; r < 9; ++r) rows.push_back(w.rowText(r));
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "first",
                      "aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd",
                      "eeeeeeeee fffffffff ggggggggg hhhhhhhhh",
                      "iiiiiiiii jjjjjjjjj",
                      std::string(40, 'x'),  // a word longer than the row spills at the width
                      std::string(10, 'x'),
                      "last",
                      "",
                  }));
  EXPECT_EQ(v->rowTables.start[8], ROW_BELOW);

  // The cursor's row is the row its column falls in.
  v->currentElement = elementAt(v->document, 2);
  v->cursorColumn = v->cursorPosition = 45;  // in "eeeeeeeee"
  v->refreshLevel = 3;
  lexsshow(v);
  EXPECT_EQ(editortest::text(lexrowelement(v, v->cursorScreenRow - 1)), words);
  EXPECT_EQ(w.rowText(v->cursorScreenRow - 1).substr(0, 9), "eeeeeeeee");
  EXPECT_EQ(v->cursorWindowColumn, 45 - 40);

  // An indentation step of 2 starts an element of level 3 at column 7.
  Element* e = elementAt(v->document, 4);
  e->flags4 = 1u << 0;
  e->trueNumber = 3;
  v->indent = 2;
  v->currentElement = e;
  v->cursorColumn = v->cursorPosition = 1;
  v->refreshLevel = 3;
  lexsshow(v);
  int row = v->cursorScreenRow - 1;
  EXPECT_EQ(v->rowTables.start[row], 7);
  EXPECT_EQ(w.rowText(row), "      last");
}

TEST_F(ScreenTest, BlockRowsAreEmphasised) {
  RecordingTextWindow w;
  DocView* v = shown(numbered(3), 3, 10, w);
  lexsshow(v);
  w.take();
  Document* d = v->document;
  Element* e = elementAt(d, 2);
  e->flags |= ELEM_INBLOCK;
  rp->blockDocument = d;
  rp->blockFirst = rp->blockLast = e;
  rp->blockType = 3;  // CHARACTER, columns 2 to 4
  rp->blockFirstColumn = 2;
  rp->blockLastColumn = 4;
  v->viewFlags0 |= 0x20;
  lexsshow(v);
  auto drawn = w.take();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].row, 1);
  std::string attributes = drawn[0].attributes;
  EXPECT_EQ(static_cast<unsigned char>(attributes[0]), static_cast<unsigned char>('!'));
  for (int c = 1; c <= 3; ++c)
    EXPECT_EQ(static_cast<unsigned char>(attributes[static_cast<size_t>(c)]), '!' | 0x80) << c;
  EXPECT_EQ(static_cast<unsigned char>(attributes[4]), static_cast<unsigned char>('!'));
  rp->blockDocument = nullptr;
  rp->blockFirst = rp->blockLast = nullptr;
  rp->blockType = 0;
  e->flags &= ~ELEM_INBLOCK;
}

TEST_F(ScreenTest, ADoubleByteCharacterIsNeverSplitOverRows) {
  useDbcs();
  RecordingTextWindow w;
  std::string text;
  for (int i = 0; i < 30; ++i) text += "\x82\xa0";
  DocView* v = shown({text}, 4, 41, w);
  v->viewFlags |= VIEW_FORMATTER;
  v->viewFlags &= static_cast<uint16_t>(~VIEW_NOWRAP);
  v->formWidth = 41;
  v->spillColumn = 0;
  v->indent = 0;
  v->overhang = 0;
  v->flowColumn = 100;
  lexsshow(v);
  int row = v->cursorScreenRow - 1;
  RowSegment* first = v->rowTables.segments[row];
  RowSegment* second = v->rowTables.segments[row + 1];
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->length, 40);
  EXPECT_EQ(second->start, 40);
  EXPECT_EQ(second->length, 20);
}

std::vector<std::string> g_written;

TEST_F(ScreenTest, AFormattedDocumentIsWrittenRowByRow) {
  DocView* v = editortest::newDocument({"one two three four", "five"});
  made.push_back(v->document);
  v->formWidth = 9;
  v->indent = 0;
  v->overhang = 0;
  v->flowColumn = 100;
  g_written.clear();
  screenhooks.formatOutput = [](const char* line, int length) {
    g_written.emplace_back(line, static_cast<size_t>(length));
    return 0;
  };
  EXPECT_EQ(lexbuild(v, -1, 0, nullptr), 0);
  EXPECT_EQ(g_written, (std::vector<std::string>{"one two", "three", "four", "five"}));
  screenhooks.formatOutput = [](const char*, int) { return -1; };
  EXPECT_EQ(lexbuild(v, -1, 0, nullptr), -1);
  screenhooks.formatOutput = nullptr;
}

TEST_F(ScreenTest, AVerticalMoveTakesTheElementAndColumnUnderTheCursor) {
  RecordingTextWindow w;
  DocView* v = shown({"first", "second line", "", "fourth"}, 6, 30, w);
  lexsshow(v);
  int row = v->cursorScreenRow - 1;
  v->cursorScreenRow = row + 2;  // one row down
  v->cursorWindowColumn = 4;
  updateposition(v);
  EXPECT_EQ(v->currentElement, elementAt(v->document, 2));
  EXPECT_EQ(v->cursorColumn, 4);
  // Past the end of a shorter element the column stays; the position is clipped.
  v->cursorScreenRow = row + 3;
  v->cursorWindowColumn = 8;
  updateposition(v);
  EXPECT_EQ(v->currentElement, elementAt(v->document, 3));
  EXPECT_EQ(v->cursorColumn, 8);
  EXPECT_EQ(v->cursorPosition, 1);
}

}  // namespace
