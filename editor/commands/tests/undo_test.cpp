// CHECK and UNDO as a user runs them: steps between checkpoints, redo, branches, the change
// count and the messages; and what the history keeps: elements kept when other kept elements
// go, fonts that come back with their texts, and elements deleted again after an undo.
#include "state_fixture.h"

#include "commands/setquery.h"
#include "model/internal.h"

#include <algorithm>

using editortest::elementAt;
using editortest::lines;
using statetest::StateTest;

namespace {

// Runs CHECK and UNDO on small documents and compares the lines, the change count, the cursor and
// the messages after each move through the history. A test first runs CHECK to set the starting
// point, then changes the document by INSERT or by direct calls such as lexputtext and lexscra,
// and runs CHECK again to close the step. UNDO then goes back over closed steps and UNDO with a
// negative count goes forward again. The view v and the document d come from the fixture, and
// logLines clears earlier messages where a test looks for new ones.
class UndoTest : public StateTest {
 protected:
  using Lines = std::vector<std::string>;
};

TEST_F(UndoTest, TwoCheckedInsertsUndoOneAtATimeWithTheirMessages) {
  doc({"base"});
  ASSERT_EQ(run(v, "CHECK"), 0);
  ASSERT_EQ(run(v, "INSERT one"), 0);
  ASSERT_EQ(run(v, "CHECK"), 0);
  ASSERT_EQ(run(v, "INSERT two"), 0);
  ASSERT_EQ(run(v, "CHECK"), 0);
  // Three CHECKs but two changes: the first one only marks the starting point and counts nothing.
  EXPECT_EQ(d->changeCount, 2);
  logLines();

  EXPECT_EQ(run(v, "UNDO"), 0);
  EXPECT_EQ(lines(d), (Lines{"base", "one"}));
  // The message tells whether more can be undone: 63 while a step is left, 62 when this was the
  // last, and 65 with return code 1 when there was nothing to take back.
  EXPECT_TRUE(shown(63));
  EXPECT_EQ(run(v, "UNDO"), 0);
  EXPECT_EQ(lines(d), (Lines{"base"}));
  EXPECT_TRUE(shown(62));
  EXPECT_EQ(text(v->currentElement), "base");
  EXPECT_EQ(run(v, "UNDO"), 1);
  EXPECT_TRUE(shown(65));
  // The count went 2, 1, 0 with the two undone steps. The refused third UNDO must not take it
  // below zero.
  EXPECT_EQ(d->changeCount, 0);

  EXPECT_EQ(run(v, "UNDO -1"), 0);
  EXPECT_EQ(lines(d), (Lines{"base", "one"}));
  EXPECT_EQ(text(v->currentElement), "one") << "the cursor goes to the redone change";
  // Redo answers in the same pattern: 67 while more can be redone, 66 for the last step, 59 with
  // return code 1 when none is left.
  EXPECT_TRUE(shown(67));
  EXPECT_EQ(run(v, "UNDO -1"), 0);
  EXPECT_EQ(lines(d), (Lines{"base", "one", "two"}));
  EXPECT_TRUE(shown(66));
  EXPECT_EQ(run(v, "UNDO -1"), 1);
  EXPECT_TRUE(shown(59));
  EXPECT_EQ(d->changeCount, 2);
}

TEST_F(UndoTest, UndoAfterASaveMakesTheChangeCountNegative) {
  doc({"base"});
  run(v, "CHECK");
  run(v, "INSERT one");
  run(v, "CHECK");
  d->changeCount = 0;  // what SAVE leaves
  EXPECT_EQ(run(v, "UNDO"), 0);
  // The count is the distance from the saved state, and undoing past that state goes below zero: 0
  // - 1 = -1.
  EXPECT_EQ(d->changeCount, -1);
  char answer[2536];
  EXPECT_STREQ(lexquer(v, "CHANGES", answer), "CHANGES 1") << "QUERY answers the absolute count";
  run(v, "INSERT other");
  run(v, "CHECK");
  // The absolute value 1 plus the new change gives 2. Adding to -1 would give 0, which would make
  // a document that differs from the saved one look unchanged.
  EXPECT_EQ(d->changeCount, 2) << "a new change counts from the absolute value";
}

TEST_F(UndoTest, DeletionsAndTextChangesComeBackWhereTheyWere) {
  doc({"a", "b", "c", "d"});
  run(v, "CHECK");
  ASSERT_GE(lexputtext("B!", v, elementAt(d, 2), 0, 0), 0);
  ASSERT_GE(lexscra(v, elementAt(d, 3), 0), 0);
  ASSERT_GE(lexscra(v, elementAt(d, 1), 0), 0);
  ASSERT_GE(lexputtext("B!!", v, elementAt(d, 1), 0, 0), 0);
  EXPECT_EQ(lines(d), (Lines{"B!!", "d"}));
  run(v, "CHECK");
  EXPECT_EQ(run(v, "UNDO"), 0);
  // One UNDO must go back to "b", not to the intermediate "B!", and must place "a" and "c" on
  // either side of it again.
  EXPECT_EQ(lines(d), (Lines{"a", "b", "c", "d"}));
  EXPECT_EQ(run(v, "UNDO -1"), 0);
  EXPECT_EQ(lines(d), (Lines{"B!!", "d"}));
}

TEST_F(UndoTest, AChangeAfterTwoUndosBranchesAndUndoingItBringsThemBack) {
  doc({"base"});
  run(v, "CHECK");
  run(v, "INSERT one");
  run(v, "CHECK");
  run(v, "INSERT two");
  run(v, "CHECK");
  run(v, "INSERT three");
  run(v, "CHECK");
  // Takes back "three" and then "two" in one command. Both can still be redone when the next
  // insertion starts a branch.
  run(v, "UNDO 2");
  EXPECT_EQ(lines(d), (Lines{"base", "one"}));
  run(v, "INSERT other");
  run(v, "CHECK");
  EXPECT_EQ(lines(d), (Lines{"base", "one", "other"}));
  EXPECT_EQ(run(v, "UNDO"), 0);
  // The undone steps are not lost when a branch begins. Undoing "other" also restores "two" and
  // "three", and the redo below swaps them for "other" again.
  EXPECT_EQ(lines(d), (Lines{"base", "one", "two", "three"}));
  EXPECT_EQ(run(v, "UNDO -1"), 0);
  EXPECT_EQ(lines(d), (Lines{"base", "one", "other"}));
}

TEST_F(UndoTest, ChangesMadeWhileAParseRunsJoinTheNewestStep) {
  doc({"base"});
  run(v, "CHECK");
  run(v, "INSERT one");
  run(v, "CHECK");
  EXPECT_EQ(d->changeCount, 1);
  // Setting the flag by hand stands for a running parser. CHECK then adds the text change to the
  // step that inserted "one" instead of opening another.
  d->docOptions |= DOC_PARSING;  // a parser changes the base line
  ASSERT_GE(lexputtext("base, parsed", v, elementAt(d, 1), 0, 0), 0);
  d->docOptions &= ~DOC_PARSING;
  run(v, "CHECK");
  EXPECT_EQ(d->changeCount, 1) << "the parse added no change of its own";
  EXPECT_EQ(run(v, "UNDO"), 0);
  // One UNDO removes the inserted line and the parser's text together, since they share a step.
  EXPECT_EQ(lines(d), (Lines{"base"}));
  EXPECT_EQ(d->changeCount, 0);
}

TEST_F(UndoTest, CountsPastTheIntRangeKeepTheirDirection) {
  doc({"base"});
  run(v, "CHECK");
  run(v, "INSERT one");
  run(v, "CHECK");
  run(v, "INSERT two");
  run(v, "CHECK");
  // Cut to 32 bits, 4294967295 would become -1 and turn the undo into a redo. A count larger than
  // the history goes as far as it can and still returns 0.
  EXPECT_EQ(run(v, "UNDO 4294967295"), 0);
  EXPECT_EQ(lines(d), (Lines{"base"}));
  // Cut to 32 bits this would be -1 and redo only "one", so the presence of "two" shows that the
  // size of the count survived as well as its sign.
  EXPECT_EQ(run(v, "UNDO -4294967297"), 0);
  EXPECT_EQ(lines(d), (Lines{"base", "one", "two"}));
}

TEST_F(UndoTest, RefusalsAndBadWords) {
  doc({"x"});
  logLines();
  EXPECT_EQ(run(v, "UNDO"), 1);
  // Message 57 is the answer before any CHECK has been run on the document. Once a CHECK has been
  // run but no step recorded, the answer is 58, as below.
  EXPECT_TRUE(shown(57));
  EXPECT_EQ(run(v, "CHECK BOGUS"), -1);
  EXPECT_TRUE(shown(194, {"BOGUS", "check"}));
  run(v, "CHECK");
  EXPECT_EQ(run(v, "UNDO abc"), -1);
  EXPECT_TRUE(shown(187, {"UNDO", "abc"}));
  EXPECT_EQ(run(v, "UNDO"), 1);
  EXPECT_TRUE(shown(58));

  v->viewFlags |= VIEW_READONLY;
  EXPECT_EQ(run(v, "CHECK"), 3);
  EXPECT_EQ(run(v, "UNDO"), -5);
  // Each state is cleared before the next is tried, so that -5 for a read-only view and -4 for a
  // running parse are each tested alone.
  v->viewFlags &= ~VIEW_READONLY;
  d->docOptions |= DOC_PARSING;
  EXPECT_EQ(run(v, "UNDO"), -4);
  d->docOptions &= ~DOC_PARSING;
}

TEST_F(UndoTest, CheckOnAReadOnlyViewRecordsNothing) {
  doc({"x"});
  v->viewFlags |= VIEW_READONLY;
  EXPECT_EQ(run(v, "CHECK"), 3);
  // The store does not exist until a CHECK is accepted, and a refused one must not create it.
  EXPECT_EQ(d->undoStore, nullptr);
  v->viewFlags &= ~VIEW_READONLY;
}

TEST_F(UndoTest, CheckClearForgetsTheHistory) {
  doc({"base"});
  run(v, "CHECK");
  run(v, "INSERT one");
  // The insertion has not been closed by a CHECK yet, and CLEAR must forget it too.
  EXPECT_EQ(run(v, "CHECK CLEAR"), 0);
  // CLEAR empties the store but keeps it, so UNDO answers 58 for an empty history and not 57.
  ASSERT_NE(d->undoStore, nullptr);
  logLines();
  EXPECT_EQ(run(v, "UNDO"), 1);
  EXPECT_TRUE(shown(58));
  // After CLEAR no element may keep a mark in the low four bits of flags2, whether it was there at
  // the start or was inserted.
  for (Element* e = d->top; e; e = e->next) EXPECT_EQ(e->flags2 & 0x0F, 0);
}

TEST_F(UndoTest, RecordingOffRecordsNothing) {
  doc({"base"});
  run(v, "CHECK");
  // Needs the store that the first CHECK made. The insertion and deletion that follow cancel each
  // other, so the document again matches what the history knows when recording resumes.
  undosetrecording(d->undoStore, 0);
  run(v, "INSERT one");
  ASSERT_GE(lexscra(v, elementAt(d, 2), 0), 0);
  undosetrecording(d->undoStore, 1);
  run(v, "CHECK");
  logLines();
  EXPECT_EQ(run(v, "UNDO"), 1);
  EXPECT_TRUE(shown(58));
  EXPECT_EQ(lines(d), (Lines{"base"}));
}

// A deleted show line that the document defaults drop from the history must not leave a
// deleted neighbour pointing at it: that neighbour comes back where the show line was.
TEST_F(UndoTest, ADroppedShowLineLeavesNoDanglingNeighbour) {
  doc({"a", "b", "c"});
  elementAt(d, 2)->flags2 |= ELEM2_SHOWKIND;
  run(v, "CHECK");
  // The order matters: "c" goes while the show line is still its neighbour, so its place is
  // remembered relative to an element that is deleted next and then dropped.
  ASSERT_GE(lexscra(v, elementAt(d, 3), 0), 0);  // c, which followed the show line
  ASSERT_GE(lexscra(v, elementAt(d, 2), 0), 0);  // the show line
  run(v, "CHECK");
  ASSERT_EQ(lines(d), (Lines{"a"}));
  lexdocdefaults(v, 0);
  EXPECT_EQ(run(v, "UNDO"), 0);
  // Only "c" returns. The show line has left the history and cannot come back with it.
  EXPECT_EQ(lines(d), (Lines{"a", "c"}));
  EXPECT_EQ(run(v, "UNDO -1"), 0);
  EXPECT_EQ(lines(d), (Lines{"a"}));
}

TEST_F(UndoTest, TextAndFontsComeBackTogether) {
  doc({"abc"});
  // Set before the first CHECK, so these fonts belong to the starting point and are what UNDO must
  // return to.
  ASSERT_GE(lexputfont("abc", "!AB", v, elementAt(d, 1)), 0);
  run(v, "CHECK");
  ASSERT_GE(lexputtext("abcd", v, elementAt(d, 1), 0, 0), 0);
  // Text and fonts change in the same step. Restoring only one of them would leave three
  // characters with four font letters, or the reverse.
  ASSERT_GE(lexfont("!!!C", v, elementAt(d, 1)), 0);
  run(v, "CHECK");
  EXPECT_EQ(run(v, "UNDO"), 0);
  EXPECT_EQ(text(elementAt(d, 1)), "abc");
  EXPECT_EQ(std::string(lexstrc(elementAt(d, 1)->fonts)), "!AB");
  EXPECT_EQ(run(v, "UNDO -1"), 0);
  EXPECT_EQ(text(elementAt(d, 1)), "abcd");
  EXPECT_EQ(std::string(lexstrc(elementAt(d, 1)->fonts)), "!!!C");
}

// Colouring text without changing it is a change UNDO takes back, and UNDO -1 puts it again.
TEST_F(UndoTest, AChangeOfFontsAloneIsUndone) {
  doc({"abc"});
  run(v, "CHECK");
  ASSERT_GE(lexfont("!AB", v, elementAt(d, 1)), 0);
  run(v, "CHECK");
  EXPECT_EQ(run(v, "UNDO"), 0);
  // The line had no fonts at the start, so undoing gives an empty string and not a row of default
  // letters.
  EXPECT_EQ(std::string(lexstrc(elementAt(d, 1)->fonts)), "");
  EXPECT_EQ(run(v, "UNDO -1"), 0);
  EXPECT_EQ(std::string(lexstrc(elementAt(d, 1)->fonts)), "!AB");
  ASSERT_GE(lexfont("!!!", v, elementAt(d, 1)), 0);  // back to the default letter only
  run(v, "CHECK");
  EXPECT_EQ(run(v, "UNDO"), 0);
  EXPECT_EQ(std::string(lexstrc(elementAt(d, 1)->fonts)), "!AB");
}

// An element changed, deleted, brought back and deleted again stays whole through the lot.
TEST_F(UndoTest, AnElementDeletedAgainAfterAnUndoKeepsItsHistory) {
  doc({"a", "b", "c"});
  run(v, "CHECK");
  ASSERT_GE(lexputtext("B", v, elementAt(d, 2), 0, 0), 0);
  run(v, "CHECK");
  ASSERT_GE(lexscra(v, elementAt(d, 2), 0), 0);
  run(v, "CHECK");
  EXPECT_EQ(run(v, "UNDO"), 0);
  EXPECT_EQ(lines(d), (Lines{"a", "B", "c"}));
  ASSERT_GE(lexscra(v, elementAt(d, 2), 0), 0);  // deleted again: a branch
  run(v, "CHECK");
  EXPECT_EQ(lines(d), (Lines{"a", "c"}));
  // This UNDO takes back the second deletion but restores the first one with the branch, so the
  // lines look the same. The next two take back that first deletion and then the change from "b"
  // to "B".
  EXPECT_EQ(run(v, "UNDO"), 0);
  EXPECT_EQ(lines(d), (Lines{"a", "c"})) << "the undone deletion comes back with the branch";
  EXPECT_EQ(run(v, "UNDO"), 0);
  EXPECT_EQ(lines(d), (Lines{"a", "B", "c"}));
  EXPECT_EQ(run(v, "UNDO"), 0);
  EXPECT_EQ(lines(d), (Lines{"a", "b", "c"}));
  undosetrecording(d->undoStore, 0);
  // The history does not learn of this deletion. The redo below must replay a text change and two
  // deletions on an element that is already out of the document, and still return 0.
  ASSERT_GE(lexscra(v, elementAt(d, 2), 0), 0);
  undosetrecording(d->undoStore, 1);
  EXPECT_EQ(run(v, "UNDO -3"), 0);
  EXPECT_EQ(lines(d), (Lines{"a", "c"}));
  EXPECT_EQ(run(v, "CHECK CLEAR"), 0);
}

// A step of text changes only: redoing it takes the cursor to the changed line, as a redone
// insertion or deletion does.
TEST_F(UndoTest, RedoingATextChangeTakesTheCursorToTheChangedLine) {
  doc({"a", "b", "c"});
  v->currentElement = elementAt(d, 1);
  run(v, "CHECK");
  ASSERT_GE(lexputtext("C", v, elementAt(d, 3), 0, 0), 0);
  run(v, "CHECK");
  EXPECT_EQ(run(v, "UNDO"), 0);
  EXPECT_EQ(text(v->currentElement), "a");
  EXPECT_EQ(run(v, "UNDO -1"), 0);
  EXPECT_EQ(text(v->currentElement), "C");
  EXPECT_EQ(v->cursorColumn, 1);
}

}  // namespace
