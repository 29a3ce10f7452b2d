// What the undo history keeps: elements kept by the history when other kept elements go, fonts that
// come back with their texts, and elements deleted again after an undo.
#include "state_fixture.h"

#include "../../model/internal.h"

using editortest::elementAt;
using editortest::lines;
using statetest::StateTest;

namespace {

class UndoHistoryTest : public StateTest {
 protected:
  DocView* v = nullptr;
  Document* d = nullptr;
  void doc(std::initializer_list<std::string> ls) {
    v = make(ls);
    d = v->document;
  }
  using Lines = std::vector<std::string>;
};

// A deleted show line that the document defaults drop from the history must not leave a
// deleted neighbour pointing at it: that neighbour comes back where the show line was.
TEST_F(UndoHistoryTest, ADroppedShowLineLeavesNoDanglingNeighbour) {
  doc({"a", "b", "c"});
  elementAt(d, 2)->flags2 |= ELEM2_SHOWKIND;
  run(v, "CHECK");
  ASSERT_GE(lexscra(v, elementAt(d, 3), 0), 0);  // c, which followed the show line
  ASSERT_GE(lexscra(v, elementAt(d, 2), 0), 0);  // the show line
  run(v, "CHECK");
  ASSERT_EQ(lines(d), (Lines{"a"}));
  lexdocdefaults(v, 0);
  EXPECT_EQ(run(v, "UNDO"), 0);
  EXPECT_EQ(lines(d), (Lines{"a", "c"}));
  EXPECT_EQ(run(v, "UNDO -1"), 0);
  EXPECT_EQ(lines(d), (Lines{"a"}));
}

TEST_F(UndoHistoryTest, TextAndFontsComeBackTogether) {
  doc({"abc"});
  ASSERT_GE(lexputfont("abc", "!AB", v, elementAt(d, 1)), 0);
  run(v, "CHECK");
  ASSERT_GE(lexputtext("abcd", v, elementAt(d, 1), 0, 0), 0);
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
TEST_F(UndoHistoryTest, AChangeOfFontsAloneIsUndone) {
  doc({"abc"});
  run(v, "CHECK");
  ASSERT_GE(lexfont("!AB", v, elementAt(d, 1)), 0);
  run(v, "CHECK");
  EXPECT_EQ(run(v, "UNDO"), 0);
  EXPECT_EQ(std::string(lexstrc(elementAt(d, 1)->fonts)), "");
  EXPECT_EQ(run(v, "UNDO -1"), 0);
  EXPECT_EQ(std::string(lexstrc(elementAt(d, 1)->fonts)), "!AB");
  ASSERT_GE(lexfont("!!!", v, elementAt(d, 1)), 0);  // back to the default letter only
  run(v, "CHECK");
  EXPECT_EQ(run(v, "UNDO"), 0);
  EXPECT_EQ(std::string(lexstrc(elementAt(d, 1)->fonts)), "!AB");
}

// An element changed, deleted, brought back and deleted again stays whole through the lot.
TEST_F(UndoHistoryTest, AnElementDeletedAgainAfterAnUndoKeepsItsHistory) {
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
  EXPECT_EQ(run(v, "UNDO"), 0);
  EXPECT_EQ(lines(d), (Lines{"a", "c"})) << "the undone deletion comes back with the branch";
  EXPECT_EQ(run(v, "UNDO"), 0);
  EXPECT_EQ(lines(d), (Lines{"a", "B", "c"}));
  EXPECT_EQ(run(v, "UNDO"), 0);
  EXPECT_EQ(lines(d), (Lines{"a", "b", "c"}));
  undosetrecording(d->undoStore, 0);
  ASSERT_GE(lexscra(v, elementAt(d, 2), 0), 0);
  undosetrecording(d->undoStore, 1);
  EXPECT_EQ(run(v, "UNDO -3"), 0);
  EXPECT_EQ(lines(d), (Lines{"a", "c"}));
  EXPECT_EQ(run(v, "CHECK CLEAR"), 0);
}

}  // namespace

namespace {

// A step of text changes only: redoing it takes the cursor to the changed line, as a redone
// insertion or deletion does.
TEST_F(UndoHistoryTest, RedoingATextChangeTakesTheCursorToTheChangedLine) {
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
