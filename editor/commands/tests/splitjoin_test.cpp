// SPLITJOIN, ADD and REPEAT as a user runs them.
#include "state_fixture.h"

using editortest::lines;
using statetest::StateTest;

namespace {

using Lines = std::vector<std::string>;

// Checks how splitting, joining, adding and repeating change the text, the current element and a
// marked block. The table test makes a fresh document for each case, runs one command at a given
// cursor position and then takes it back with UNDO, so each accepted case also proves that one
// undo restores the text. The other tests set up one document and run several commands on it in
// order.
class SplitJoinTest : public StateTest {};

TEST_F(SplitJoinTest, SplitsAndJoinsByTheTextAtTheCursor) {
  struct Case {
    Lines before;
    int e, c;
    const char* command;
    int rc;
    Lines after;
  } cases[] = {
      {{"abcdef", "gh"}, 1, 3, "SPLITJOIN", 0, {"ab", "cdef", "gh"}},
      {{"abcdef", "gh"}, 1, 7, "SPLITJOIN", 0, {"abcdefgh"}},
      {{"ab", "cd"}, 1, 5, "SPLITJOIN", 0, {"ab  cd"}},
      {{"abcdef"}, 1, 4, "SPLITJOIN SPLIT", 0, {"abc", "def"}},
      {{"ab", "cd"}, 1, 1, "SPLITJOIN JOIN", 0, {"abcd"}},
      {{"ab"}, 1, 3, "SPLITJOIN JOIN", 1, {"ab"}},
      {{"ab"}, 1, 1, "SPLITJOIN SIDEWAYS", -1, {"ab"}},
  };
  // The cursor decides what a plain SPLITJOIN does: in "abcdef" column 3 splits before the "c",
  // while column 7, just past the end, joins. Joining from column 5 behind "ab" first fills
  // columns 3 and 4 with blanks.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    v = editortest::newDocument(c.before);
    made.push_back(d = v->document);
    // Ends the undo step here, so that the UNDO below takes back the command and nothing before
    // it.
    run(v, "CHECK");
    at(c.e, c.c);
    EXPECT_EQ(run(v, c.command), c.rc);
    EXPECT_EQ(lines(d), c.after);
    // A refused command has made no change, so there is nothing of it to undo.
    if (c.rc < 0) continue;
    run(v, "UNDO");
    EXPECT_EQ(lines(d), c.before);
  }
}

TEST_F(SplitJoinTest, AJoinTooLongIsRefusedAndChangesNothing) {
  doc({std::string(2000, 'a'), std::string(600, 'b')});
  at(1, 1);
  logLines();
  EXPECT_EQ(run(v, "SPLITJOIN JOIN"), -6);
  EXPECT_TRUE(shown(224, {"JOIN"}));
  EXPECT_EQ(lines(d), (Lines{std::string(2000, 'a'), std::string(600, 'b')}));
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
  EXPECT_EQ(rp->blockLast, el(3));
  EXPECT_EQ(rp->blockLastColumn, 3);
}

TEST_F(SplitJoinTest, AddInsertsAfterTheCurrentElementAndRepeatRunsACommand) {
  doc({"a", "b", "c", "d"});
  at(1, 1);
  EXPECT_EQ(run(v, "ADD 2"), 0);
  EXPECT_EQ(lines(d), (Lines{"a", "", "", "b", "c", "d"}));
  EXPECT_EQ(v->currentElement, el(2));
  logLines();
  EXPECT_EQ(run(v, "ADD x"), -1);
  EXPECT_TRUE(shown(186, {"ADD"}));
  at(1, 1);
  EXPECT_EQ(run(v, "REPEAT 3 NEXT"), 0);
  EXPECT_EQ(v->currentElement, el(4));
  EXPECT_EQ(run(v, "REPEAT 0 NEXT"), -1);
  EXPECT_TRUE(shown(186, {"REPEAT"}));
  EXPECT_EQ(run(v, "REPEAT"), -1);
  EXPECT_TRUE(shown(41));
}

}  // namespace
