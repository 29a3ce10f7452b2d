// BLOCK as a user runs it: marking, clearing and finding the block, and the operations that copy,
// move, overlay, delete, fill, shift and change the case of it, each undone again.
#include "state_fixture.h"

#include "commands/block.h"

using editortest::lines;
using statetest::StateTest;

namespace {

using Lines = std::vector<std::string>;

class BlockTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    rp->blockDefaultType = 4;
  }
};

TEST_F(BlockTest, MarkingTypesAndRefusedWords) {
  doc({"abcdef", "ghijkl", "mnopqr"});
  at(1, 2);
  EXPECT_EQ(run(v, "BLOCK MARK RECT"), 0);
  EXPECT_EQ(rp->blockType, 2);
  at(3, 4);
  EXPECT_EQ(run(v, "BLOCK MARK"), 0);
  EXPECT_EQ(rp->blockFirst, el(1));
  EXPECT_EQ(rp->blockLast, el(3));
  EXPECT_EQ(rp->blockFirstColumn, 2);
  EXPECT_EQ(rp->blockLastColumn, 4);
  EXPECT_TRUE(el(2)->flags & ELEM_INBLOCK);
  logLines();
  EXPECT_EQ(run(v, "BLOCK MARK REC"), -1);
  EXPECT_TRUE(shown(194, {"REC", "BLOCK SET/MARK"}));
  EXPECT_EQ(run(v, "BLOCK BOGUS"), -1);
  EXPECT_TRUE(shown(194, {"BOGUS", "BLOCK"}));
  EXPECT_EQ(run(v, "BLOCK CLEAR"), 0);
  EXPECT_FALSE(el(2)->flags & ELEM_INBLOCK);
  EXPECT_EQ(run(v, "BLOCK CLEAR"), 2);
  EXPECT_EQ(run(v, "BLOCK MARK ELE"), -1) << "type words need four characters";
}

TEST_F(BlockTest, MarkAboveTheAnchorAndSetOnAnEnd) {
  doc({"abcdef", "ghijkl", "mnopqr"});
  mark("CHARACTER", 3, 2, 1, 5);
  EXPECT_EQ(rp->blockFirst, el(1));
  EXPECT_EQ(rp->blockFirstColumn, 5);
  EXPECT_EQ(rp->blockLast, el(3));
  EXPECT_EQ(rp->blockLastColumn, 2);
  EXPECT_EQ(run(v, "BLOCK CLEAR"), 0);
  at(2, 1);
  EXPECT_EQ(run(v, "BLOCK SET ELEMENT"), 0);
  EXPECT_EQ(run(v, "BLOCK MARK"), 0);
  EXPECT_EQ(rp->blockType, 1) << "MARK twice leaves the block";
  EXPECT_EQ(run(v, "BLOCK SET"), 0);
  EXPECT_EQ(rp->blockType, 0) << "SET on an end removes it";
  at(1, 1);
  run(v, "BLOCK MARK ELEMENT");
  at(2, 3);
  EXPECT_EQ(run(v, "BLOCK MARK RECTANGLE"), 0);
  EXPECT_EQ(rp->blockType, 2);
  EXPECT_EQ(rp->blockFirst, el(2));
  EXPECT_EQ(rp->blockLast, el(2));
  EXPECT_FALSE(el(1)->flags & ELEM_INBLOCK);
}

TEST_F(BlockTest, WordAllAndFind) {
  doc({"alpha  beta", "gamma"});
  struct Case {
    int column;
    int first, last;
  } cases[] = {{1, 1, 6}, {6, 8, 12}, {3, 1, 6}, {12, 8, 12}};
  for (const Case& c : cases) {
    at(1, c.column);
    ASSERT_EQ(run(v, "BLOCK MARK WORD"), 0) << c.column;
    EXPECT_EQ(rp->blockType, 4);
    EXPECT_EQ(rp->blockFirstColumn, c.first) << c.column;
    EXPECT_EQ(rp->blockLastColumn, c.last) << c.column;
    EXPECT_EQ(v->cursorColumn, c.first);
  }
  at(2, 1);
  EXPECT_EQ(run(v, "BLOCK MARK ALL"), 0);
  EXPECT_EQ(rp->blockType, 1);
  EXPECT_EQ(rp->blockFirst, el(1));
  EXPECT_EQ(rp->blockLast, el(2));
  EXPECT_EQ(run(v, "BLOCK FIND END"), 0);
  EXPECT_EQ(v->currentElement, el(2));
  EXPECT_EQ(v->cursorColumn, 6);
  EXPECT_EQ(run(v, "BLOCK FIND"), 0);
  EXPECT_EQ(v->currentElement, el(1));
  EXPECT_EQ(v->cursorColumn, 1);
  run(v, "BLOCK CLEAR");
  logLines();
  EXPECT_EQ(run(v, "BLOCK FIND"), -2);
  EXPECT_TRUE(shown(198, {"FIND"}));
  doc({"   "});
  EXPECT_EQ(run(v, "BLOCK MARK WORD"), -6);
  EXPECT_TRUE(shown(590));
}

TEST_F(BlockTest, AStreamBlockGoesWhenTheCursorLeavesItsEndACharacterBlockStays) {
  doc({"abcdef", "ghijkl"});
  mark("STREAM", 1, 2, 1, 4);
  at(2, 1);
  run(v, "SSHOW");
  EXPECT_EQ(rp->blockType, 0);
  EXPECT_FALSE(el(1)->flags & ELEM_INBLOCK);
  mark("CHARACTER", 1, 2, 1, 4);
  at(2, 1);
  run(v, "SSHOW");
  EXPECT_EQ(rp->blockType, 3);
}

// One operation: the block marked, the cursor placed, the command run; the lines, the result
// and the block that remains, then UNDO brings back the lines and the cursor.
struct Op {
  const char* name;
  Lines before;
  const char* type;
  int e1, c1, e2, c2;  // block from, to
  int ce, cc;          // cursor for the command
  const char* command;
  int rc;
  Lines after;
  int blockType;       // after the command
};

const Op kOps[] = {
    {"CopyBeforeTheFirstElement", {"a", "b", "c"}, "ELEMENT", 2, 1, 3, 1, 1, 1,
     "BLOCK COPY BEFORE", 0, {"b", "c", "a", "b", "c"}, 1},
    {"CopyAfterTheBlock", {"a", "b", "c"}, "ELEMENT", 1, 1, 2, 1, 2, 1, "BLOCK COPY", 0,
     {"a", "b", "a", "b", "c"}, 1},
    {"CopyIntoTheBlock", {"a", "b", "c"}, "ELEMENT", 1, 1, 3, 1, 2, 1, "BLOCK COPY", -3,
     {"a", "b", "c"}, 1},
    {"MoveElementsDown", {"a", "b", "c", "d"}, "ELEMENT", 1, 1, 2, 1, 4, 1, "BLOCK MOVE CLEAR", 0,
     {"c", "d", "a", "b"}, 0},
    {"MoveElementsAfterTheirLastElement", {"a", "b", "c"}, "ELEMENT", 1, 1, 2, 1, 2, 1,
     "BLOCK MOVE", 0, {"a", "b", "c"}, 1},
    {"MoveCharactersAfterTheirLastElement", {"abcd", "efgh"}, "CHARACTER", 1, 3, 2, 2, 2, 4,
     "BLOCK MOVE", 0, {"abgcd", "efh"}, 3},
    {"CopyRectanglePadsTheTarget", {"abcdef", "xyz"}, "RECTANGLE", 1, 2, 1, 3, 2, 10,
     "BLOCK COPY", 0, {"abcdef", "xyz      bc"}, 2},
    {"CopyRectangleOntoItself", {"abcd", "efgh", "ijkl"}, "RECTANGLE", 1, 2, 2, 3, 2, 1,
     "BLOCK COPY", 0, {"abcd", "bcefgh", "fgijkl"}, 2},
    {"MoveRectangleOntoARowInside", {"abcd", "efgh", "ijkl"}, "RECTANGLE", 1, 2, 2, 3, 2, 1,
     "BLOCK MOVE", -3, {"abcd", "efgh", "ijkl"}, 2},
    // Refused before the rows the document lacks are added: nothing changes.
    {"MoveRectangleOntoItsLastRow", {"abcd", "efgh"}, "RECTANGLE", 1, 2, 2, 3, 2, 1,
     "BLOCK MOVE", -3, {"abcd", "efgh"}, 2},
    {"MoveRectangleRight", {"abcdef"}, "RECTANGLE", 1, 1, 1, 2, 1, 5, "BLOCK MOVE", 0,
     {"cdabef"}, 2},
    {"MoveRectangleLeft", {"abcdef"}, "RECTANGLE", 1, 4, 1, 5, 1, 1, "BLOCK MOVE", 0,
     {"deabcf"}, 2},
    {"CopyCharactersAcrossElements", {"abcd", "efgh", "XY"}, "CHARACTER", 1, 3, 2, 2, 3, 2,
     "BLOCK COPY", 0, {"abcd", "efgh", "Xcd", "efY"}, 3},
    {"MoveCharactersAcrossElements", {"abcd", "efgh", "XY"}, "CHARACTER", 1, 3, 2, 2, 3, 2,
     "BLOCK MOVE CLEAR", 0, {"abgh", "Xcd", "efY"}, 0},
    {"MoveCharactersBeforeTheirFirstElement", {"abcdef", "ghij"}, "CHARACTER", 1, 3, 2, 2, 1, 1,
     "BLOCK MOVE BEFORE CLEAR", 0, {"cdef", "ghabij"}, 0},
    {"CopyCharactersIntoTheBlock", {"abcd", "efgh"}, "CHARACTER", 1, 2, 2, 3, 1, 3, "BLOCK COPY",
     -3, {"abcd", "efgh"}, 3},
    {"OverlayTransparent", {"xyz", "A B"}, "RECTANGLE", 1, 1, 1, 3, 2, 1,
     "BLOCK OVERLAY TRANSPARENT", 0, {"xyz", "AyB"}, 2},
    {"OverlayRetain", {"xy", "abcd"}, "RECTANGLE", 1, 1, 1, 2, 2, 2, "BLOCK OVERLAY RETAIN", 0,
     {"xy", "axyd"}, 2},
    {"OverlayOfCharacters", {"xy", "abcd"}, "CHARACTER", 1, 1, 1, 2, 2, 2, "BLOCK OVERLAY", -6,
     {"xy", "abcd"}, 3},
    {"DeleteAllElementsLeavesOneEmpty", {"a", "b"}, "ELEMENT", 1, 1, 2, 1, 1, 1, "BLOCK DELETE",
     0, {""}, 0},
    {"DeleteCharactersJoins", {"abcdef", "ghij", "klmnop"}, "CHARACTER", 1, 3, 3, 2, 1, 1,
     "BLOCK DELETE", 0, {"abmnop"}, 0},
    {"DeleteRectangle", {"abcdef", "gh", "ijklmn"}, "RECTANGLE", 1, 2, 3, 4, 1, 1,
     "BLOCK DELETE", 0, {"aef", "g", "imn"}, 0},
    {"DeleteStreamKeepsItsLastColumn", {"abcdef"}, "STREAM", 1, 2, 1, 4, 1, 4, "BLOCK DELETE", 0,
     {"adef"}, 0},
    {"FillHex", {"abc", "de"}, "ELEMENT", 1, 1, 2, 1, 1, 1, "BLOCK FILL X41", 0, {"AAA", "AA"}, 1},
    {"FillDecimal", {"abc"}, "ELEMENT", 1, 1, 1, 1, 1, 1, "BLOCK FILL 065 CLEAR", 0, {"AAA"}, 0},
    {"FillTwoCharacters", {"abc"}, "ELEMENT", 1, 1, 1, 1, 1, 1, "BLOCK FILL ab", -1, {"abc"}, 1},
    {"FillRectanglePads", {"abcdef", "g"}, "RECTANGLE", 1, 3, 2, 4, 1, 1, "BLOCK FILL *", 0,
     {"ab**ef", "g **"}, 2},
    {"FillCharacters", {"abcdef", "ghijkl"}, "CHARACTER", 1, 5, 2, 2, 1, 1, "BLOCK FILL -", 0,
     {"abcd--", "--ijkl"}, 3},
    {"ShiftElementsRight", {"ab", "cd"}, "ELEMENT", 1, 1, 2, 1, 1, 1, "BLOCK SHIFT 3", 0,
     {"   ab", "   cd"}, 1},
    {"ShiftLeftNotruncTakesOnlyBlanks", {"  ab", "x", "     c"}, "ELEMENT", 1, 1, 3, 1, 1, 1,
     "BLOCK SHIFT 3 LEFT NOTRUNC", 0, {"ab", "x", "  c"}, 1},
    {"ShiftRectangleLeft", {"abcdef"}, "RECTANGLE", 1, 2, 1, 3, 1, 1, "BLOCK SHIFT 2 LEFT", 0,
     {"adef"}, 2},
    {"ShiftCharacters", {"abcdef"}, "CHARACTER", 1, 2, 1, 3, 1, 1, "BLOCK SHIFT", -6, {"abcdef"},
     3},
    {"UpperStreamLeavesItsLastColumn", {"abcdef"}, "STREAM", 1, 2, 1, 4, 1, 4, "BLOCK UPPER", 0,
     {"aBCdef"}, 4},
    {"UpperCharacterChangesItsLastColumn", {"abcdef"}, "CHARACTER", 1, 2, 1, 4, 1, 4,
     "BLOCK UPPER", 0, {"aBCDef"}, 3},
    {"LowerElements", {"ABC", "DEF"}, "ELEMENT", 1, 1, 2, 1, 1, 1, "BLOCK LOWER CLEAR", 0,
     {"abc", "def"}, 0},
};

TEST_F(BlockTest, EachOperationAndItsUndo) {
  for (const Op& op : kOps) {
    SCOPED_TRACE(op.name);
    doc(op.before);
    ASSERT_EQ(run(v, "CHECK"), 0);
    mark(op.type, op.e1, op.c1, op.e2, op.c2);
    at(op.ce, op.cc);
    EXPECT_EQ(run(v, op.command), op.rc);
    EXPECT_EQ(lines(d), op.after);
    EXPECT_EQ(rp->blockType, op.blockType);
    if (op.rc < 0) {
      run(v, "BLOCK CLEAR");
      continue;
    }
    run(v, "BLOCK CLEAR");
    ASSERT_EQ(run(v, "UNDO"), 0);
    EXPECT_EQ(lines(d), op.before);
    EXPECT_EQ(v->currentElement, el(op.ce));
  }
}

TEST_F(BlockTest, TheCopyBecomesTheBlock) {
  doc({"a", "b", "c"});
  mark("ELEMENT", 1, 1, 1, 1);
  at(3, 1);
  EXPECT_EQ(run(v, "BLOCK COPY"), 0);
  EXPECT_EQ(rp->blockFirst, el(4));
  EXPECT_EQ(rp->blockLast, el(4));
  EXPECT_FALSE(el(1)->flags & ELEM_INBLOCK);
  EXPECT_EQ(run(v, "BLOCK COPY CLEAR"), 0);
  EXPECT_EQ(rp->blockType, 0);
  EXPECT_EQ(lines(d), (Lines{"a", "b", "c", "a", "a"}));
}

TEST_F(BlockTest, CharactersMovedNextToThemselvesMarkTheMovedText) {
  struct Case {
    int ce, cc;
    Lines after;
    int firstColumn, lastColumn;
  } cases[] = {
      {1, 1, {"cdef", "ghabij"}, 1, 2},
      {2, 4, {"abicdef", "ghj"}, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cc);
    doc({"abcdef", "ghij"});
    mark("CHARACTER", 1, 3, 2, 2);
    at(c.ce, c.cc);
    EXPECT_EQ(run(v, "BLOCK MOVE"), 0);
    EXPECT_EQ(lines(d), c.after);
    EXPECT_EQ(rp->blockFirst, el(1));
    EXPECT_EQ(rp->blockLast, el(2));
    EXPECT_EQ(rp->blockFirstColumn, c.firstColumn);
    EXPECT_EQ(rp->blockLastColumn, c.lastColumn);
    run(v, "BLOCK CLEAR");
  }
}

TEST_F(BlockTest, ARectangleMovedRightWithinItsElementMarksTheMovedText) {
  doc({"abcdef"});
  mark("RECTANGLE", 1, 1, 1, 2);
  at(1, 5);
  EXPECT_EQ(run(v, "BLOCK MOVE"), 0);
  EXPECT_EQ(lines(d), (Lines{"cdabef"}));
  EXPECT_EQ(rp->blockFirstColumn, 3);
  EXPECT_EQ(rp->blockLastColumn, 4);
  EXPECT_EQ(v->cursorColumn, 3);
}

TEST_F(BlockTest, ADeletingCommandThatEndsTheDocumentEndsTheDelete) {
  doc({"stays"});
  DocView* ending = editortest::newDocument({"a", "b"});
  lexstrset(&ending->document->deletingCommand, "QQUIT");
  ending->currentElement = editortest::elementAt(ending->document, 1);
  ASSERT_EQ(run(ending, "BLOCK MARK ELEMENT"), 0);
  EXPECT_EQ(run(ending, "BLOCK DELETE"), -8);
  EXPECT_EQ(rp->blockType, 0);
  EXPECT_EQ(lines(d), Lines{"stays"});
}

TEST_F(BlockTest, TheTopSentinelIsNeitherMarkedNorATargetOfColumns) {
  doc({"abc", "def"});
  v->currentElement = d->top;
  EXPECT_EQ(run(v, "BLOCK MARK ELEMENT"), -4);
  EXPECT_EQ(rp->blockType, 0);
  EXPECT_EQ(run(v, "SPLITJOIN"), -1);
  mark("RECTANGLE", 1, 1, 1, 2);
  v->currentElement = d->top;
  logLines();
  EXPECT_EQ(run(v, "BLOCK COPY"), -99);
  EXPECT_TRUE(shown(142, {"BLOCK COPY"}));
  EXPECT_EQ(run(v, "BLOCK OVERLAY"), -99);
  EXPECT_TRUE(shown(142, {"BLOCK OVERLAY"}));
  EXPECT_EQ(lines(d), (Lines{"abc", "def"}));
}

TEST_F(BlockTest, ShiftRightPastTheLongestTextNamesTheLargestCount) {
  doc({std::string(2490, 'x'), "ab"});
  mark("ELEMENT", 1, 1, 2, 1);
  logLines();
  EXPECT_EQ(run(v, "BLOCK SHIFT 10 RIGHT"), -8);
  EXPECT_TRUE(shown(220, {"9"}));
  EXPECT_EQ(run(v, "BLOCK SHIFT 9 RIGHT"), 0);
  EXPECT_EQ(el(1)->text.length, 2499u);
}

TEST_F(BlockTest, OperationsWithoutABlockOrOnAReadOnlyView) {
  doc({"abc"});
  for (const char* sub : {"COPY", "MOVE", "OVERLAY", "DELETE", "FILL", "SHIFT", "UPPER"}) {
    logLines();
    EXPECT_EQ(run(v, std::string("BLOCK ") + sub), -2) << sub;
    EXPECT_TRUE(shown(198, {sub})) << sub;
  }
  EXPECT_EQ(run(v, "BLOCK COPY SIDEWAYS"), -1);
  EXPECT_TRUE(shown(194, {"SIDEWAYS", "BLOCK COPY"}));
  mark("ELEMENT", 1, 1, 1, 1);
  v->viewFlags |= VIEW_READONLY;
  for (const char* c : {"BLOCK COPY", "BLOCK DELETE", "BLOCK FILL x", "BLOCK UPPER"})
    EXPECT_EQ(run(v, c), -5) << c;
  v->viewFlags &= ~VIEW_READONLY;
  EXPECT_EQ(lines(d), (Lines{"abc"}));
}

TEST_F(BlockTest, ACopyIntoADocumentWithoutAParserTakesItsDefaultFont) {
  doc({"abc"});
  Document* source = d;
  el(1)->defaultFont = 'A';
  ASSERT_EQ(lexputfont(nullptr, "ABB", v, el(1)), 0);
  mark("ELEMENT", 1, 1, 1, 1);
  DocView* other = make({"x"});
  for (Document* x : {source, other->document}) lexstrset(&x->parserName, "");
  EXPECT_EQ(run(other, "BLOCK COPY"), 0);
  EXPECT_EQ(lines(other->document), (Lines{"x", "abc"}));
  EXPECT_EQ(editortest::fonts(editortest::elementAt(other->document, 2)), "");
  EXPECT_EQ(rp->blockDocument, other->document);
}

}  // namespace
