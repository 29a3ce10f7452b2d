// The small editing commands as a user runs them: SPLITJOIN, ADD, REPEAT, OPENCLOSE, LOCK, GML
// and FILE.
#include "state_fixture.h"
#include "commands/block.h"
#include "model/internal.h"

using editortest::lines;
using statetest::Edit;
using statetest::Lines;
using statetest::StateTest;

namespace {

// Runs editing commands on small documents and checks the text, the cursor, the block and the
// view's masks afterwards. Most tests set up text with doc, place the cursor with at (element,
// then column, both from 1) and send a command line with run. The split that runs out of storage
// calls splitelement directly, so that the failing allocator is in force for that call alone. The
// FILE test replaces SAVE and QQUIT by recorders, which shows what is called without writing a
// file.
class SplitJoinTest : public StateTest {};

TEST_F(SplitJoinTest, SplitsAndJoinsByTheTextAtTheCursor) {
  const Edit cases[] = {
      {{"abcdef", "gh"}, 1, 3, "SPLITJOIN", 0, {"ab", "cdef", "gh"}},
      {{"abcdef", "gh"}, 1, 7, "SPLITJOIN", 0, {"abcdefgh"}},
      {{"ab", "cd"}, 1, 5, "SPLITJOIN", 0, {"ab  cd"}},
      {{"abcdef"}, 1, 4, "SPLITJOIN SPLIT", 0, {"abc", "def"}},
      {{"ab", "cd"}, 1, 1, "SPLITJOIN JOIN", 0, {"abcd"}},
      {{"ab"}, 1, 3, "SPLITJOIN JOIN", 1, {"ab"}},
      {{"ab"}, 1, 1, "SPLITJOIN SIDEWAYS", -1, {"ab"}},
  };
  for (const Edit& c : cases) expectEdit(c);
}

TEST_F(SplitJoinTest, AJoinTooLongIsRefusedAndChangesNothing) {
  // Each text fits by itself; joined they would have 2600 characters.
  doc({std::string(2000, 'a'), std::string(600, 'b')});
  at(1, 1);
  logLines();
  EXPECT_EQ(run(v, "SPLITJOIN JOIN"), -6);
  EXPECT_TRUE(shown(224, {"JOIN"}));
  EXPECT_EQ(lines(d), (Lines{std::string(2000, 'a'), std::string(600, 'b')}));
}

// A split under automatic prefix numbers whose new element finds no room for its number: out
// of storage, and the text stands as it stood, once.
TEST_F(SplitJoinTest, ASplitWhoseNewElementFindsNoRoomForItsPrefixNumberChangesNothing) {
  doc({"abcdefgh", "next"});
  d->docOptions3 |= DOC3_AUTOPREFIX;
  d->prefixModulus = 100000;
  // Each request to this allocator fails until the null below puts the normal one back, which has
  // to happen before the checks and UNDO run.
  lexsetcoldallocator([](size_t, size_t) -> void* { return nullptr; });
  const int rc = splitelement(v, el(1), 4);
  lexsetcoldallocator(nullptr);
  EXPECT_EQ(rc, -8);
  EXPECT_EQ(lines(d), (Lines{"abcdefgh", "next"}));
  d->docOptions3 &= ~DOC3_AUTOPREFIX;
  run(v, "UNDO");  // nothing of the split is left to undo
  EXPECT_EQ(lines(d), (Lines{"abcdefgh", "next"}));
}

TEST_F(SplitJoinTest, SplittingTheLastElementOfACharacterBlockMovesItsEnd) {
  doc({"abcdef", "ghijkl"});
  at(1, 2);
  run(v, "BLOCK MARK CHARACTER");
  at(2, 5);
  run(v, "BLOCK MARK");
  at(2, 3);
  EXPECT_EQ(run(v, "SPLITJOIN SPLIT"), 0);
  EXPECT_EQ(lines(d), (Lines{"abcdef", "gh", "ijkl"}));
  // The block ended at column 5 of "ghijkl". Columns 3 and up move to the new element, so the end
  // moves there too, to column 5 - 3 + 1 = 3.
  EXPECT_EQ(rp->blockLast, el(3));
  EXPECT_EQ(rp->blockLastColumn, 3);
}

TEST_F(SplitJoinTest, AddInsertsAfterTheCurrentElementAndRepeatRunsACommand) {
  doc({"a", "b", "c", "d"});
  at(1, 1);
  EXPECT_EQ(run(v, "ADD 2"), 0);
  EXPECT_EQ(lines(d), (Lines{"a", "", "", "b", "c", "d"}));
  // With several elements added, the first new one becomes current, not the last.
  EXPECT_EQ(v->currentElement, el(2));
  logLines();
  EXPECT_EQ(run(v, "ADD x"), -1);
  EXPECT_TRUE(shown(186, {"ADD"}));
  at(1, 1);
  EXPECT_EQ(run(v, "REPEAT 3 NEXT"), 0);
  // Three runs of NEXT from element 1 end at element 4.
  EXPECT_EQ(v->currentElement, el(4));
  EXPECT_EQ(run(v, "REPEAT 0 NEXT"), -1);
  EXPECT_TRUE(shown(186, {"REPEAT"}));
  EXPECT_EQ(run(v, "REPEAT"), -1);
  EXPECT_TRUE(shown(41));
}

TEST_F(SplitJoinTest, OpencloseOpensAnIndentedElement) {
  doc({"    x", "y"});
  at(1, 1);
  EXPECT_EQ(run(v, "OPENCLOSE"), 0);
  EXPECT_EQ(lines(d), (Lines{"    x", " ", "y"}));
  EXPECT_EQ(v->currentElement, el(2));
  // The cursor lines up with the "x" above, behind its four blanks, although the new element holds
  // just one blank.
  EXPECT_EQ(v->cursorColumn, 5);
  EXPECT_EQ(run(v, "OPENCLOSE OPEN"), 0) << "OPEN on a blank element opens another";
  EXPECT_EQ(lines(d), (Lines{"    x", " ", " ", "y"}));
}

TEST_F(SplitJoinTest, LockTakesAndReleasesTheDocumentLock) {
  doc({"a"});
  EXPECT_EQ(run(v, "LOCK READ ON"), 0);
  EXPECT_EQ(d->lockCount, 1);
  EXPECT_EQ(run(v, "lock read off"), 0);
  EXPECT_EQ(d->lockCount, 0);
  logLines();
  EXPECT_EQ(run(v, "LOCK XYZ"), -1);
  EXPECT_TRUE(shown(520, {"XYZ"}));
}

TEST_F(SplitJoinTest, GmlSetsTheViewsOutline) {
  doc({"a"});
  EXPECT_EQ(run(v, "GML G"), 0);
  EXPECT_EQ(v->includeMask, 0xA0000000u);
  EXPECT_EQ(v->excludeMask, 0u);
  EXPECT_EQ(run(v, "GML r"), 0);
  // R opens the include mask fully, undoing the narrower one that G set, and the letter may be in
  // either case.
  EXPECT_EQ(v->includeMask, 0xFFFFFFFFu);
  EXPECT_FALSE(v->viewFlags & (VIEW_COMPACT | VIEW_CONTEXT | VIEW_SUBGROUP));
  logLines();
  EXPECT_EQ(run(v, "GML Q"), -1);
  EXPECT_TRUE(shown(194, {"Q", "GML"}));
}

TEST_F(SplitJoinTest, FileSavesAndEndsOnlyWhenTheSaveWorked) {
  doc({"a"});
  record("SAVE", -1);
  record("QQUIT");
  EXPECT_EQ(run(v, "FILE /tmp/x"), -1);
  // The failed SAVE is the only call, so QQUIT did not run and the view stays open with its text.
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].parameters, "/tmp/x");
  // Forgets the first round, so that the count of 2 below covers SAVE and QQUIT of the second FILE
  // alone.
  calls().clear();
  record("SAVE", 0);
  EXPECT_EQ(run(v, "FILE"), 0);
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(calls()[1].command, "QQUIT");
}

}  // namespace
