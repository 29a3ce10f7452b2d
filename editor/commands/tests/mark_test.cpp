// Marks: names and numbers, ranges, and how marks follow their elements and report changes.
#include "state_fixture.h"
#include "model/internal.h"

#include <cstring>

using statetest::StateTest;
using editortest::elementAt;

namespace {

// Checks how marks keep to their text while the document changes under them through insertion,
// deletion, split, join and column shifts. A test builds a small document, adds marks with
// lexAddMark, makes an edit, then compares the mark's stored ends with the nodes hung on the
// elements, because the two must agree. exits() writes into the current document, so it has to
// follow doc(); exitCalls() then reads back which changes and deletions were reported. Nameless
// marks report through a callback instead, logged by CallbackLog.
class MarkTest : public StateTest {
 protected:
  // Mark exits go to MSG, whose calls the recorder keeps.
  void exits() {
    // The mark's name is added behind this line when the exit runs, so a change to mark A reaches
    // the recorder as MSG with the parameters "DIRTY A".
    d->markDirtyExit = lexstrdup("MSG DIRTY");
    d->markDeleteExit = lexstrdup("MSG DELETED");
    record("MSG");
  }
  std::vector<std::string> exitCalls() {
    std::vector<std::string> out;
    for (const auto& c : calls())
      if (c.command == "MSG") out.push_back(c.parameters);
    return out;
  }
  // Counts instead of answering yes or no, so that a mark hung twice on one element shows up as 2.
  static int nodes(const Element* e, const Mark* m) {
    int n = 0;
    for (const MarkNode* p = e->markList; p; p = p->next) n += p->mark == m;
    return n;
  }
};

// The list of reasons is static and outlives a test, so a test has to clear it before its mark can
// report.
struct CallbackLog {
  static std::vector<int>& reasons() {
    static std::vector<int> r;
    return r;
  }
  static int call(EditHandle* h, int reason, Mark*) {
    EXPECT_NE(h, nullptr);
    reasons().push_back(reason);
    return 0;
  }
};

TEST_F(MarkTest, NumberedMarksCountUpAndAreFoundByNumber) {
  doc({"one", "two"});
  Mark* a = lexAddMark(v, "#", el(1), 0, el(1), 0);
  Mark* b = lexAddMark(v, "#", el(2), 0, el(2), 0);
  ASSERT_TRUE(a && b);
  EXPECT_STREQ(a->name, "#1");
  EXPECT_STREQ(b->name, "#2");
  EXPECT_EQ(lexFindMark(d, "#2"), b);
  EXPECT_EQ(lexFindMark(d, "#"), nullptr);
  EXPECT_EQ(lexFindMark(d, "#7"), nullptr);
  Mark* named = lexAddMark(v, "A", el(1), 0, el(2), 0);
  EXPECT_EQ(lexFindMark(d, "A"), named);
  EXPECT_EQ(d->marks->mark, named) << "named marks come before numbered ones";
}

// The columns travel with their elements: element 5 column 2 to element 3 column 7 is stored as
// 3/7 to 5/2. On a single element the columns themselves are put in order, so 6 and 2 become 2 and
// 6.
TEST_F(MarkTest, ReversedRangeIsStoredInOrderWithSwappedColumns) {
  doc({"1", "2", "3", "4", "5"});
  Mark* m = lexAddMark(v, "A", el(5), 2, el(3), 7);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->firstElement, el(3));
  EXPECT_EQ(m->lastElement, el(5));
  EXPECT_EQ(m->firstColumn, 7);
  EXPECT_EQ(m->lastColumn, 2);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(nodes(el(i), m), i >= 3 ? 1 : 0) << i;
  Mark* same = lexAddMark(v, "B", el(1), 6, el(1), 2);
  EXPECT_EQ(same->firstColumn, 2);
  EXPECT_EQ(same->lastColumn, 6);
}

TEST_F(MarkTest, DeletingTheOnlyElementDetachesANamedMarkAndRunsTheDeleteExit) {
  doc({"keep", "gone", "keep too"});
  exits();
  Mark* m = lexAddMark(v, "A", el(2), 1, el(2), 3);
  ASSERT_GE(lexscra(v, el(2), 0), 0);
  EXPECT_EQ(m->firstElement, nullptr);
  EXPECT_EQ(m->firstColumn, 0);
  EXPECT_EQ(lexFindMark(d, "A"), m) << "a named mark stays and can be set again";
  EXPECT_EQ(exitCalls(), std::vector<std::string>{"DELETED A"});
}

TEST_F(MarkTest, AMarkStartingOnADeletedElementStartsOnTheNext) {
  doc({"aaaa", "bbbb", "cccc", "dddd"});
  // The start is lost with "bbbb" and moves to column 1 of "cccc"; the old column 3 is not carried
  // over.
  Mark* m = lexAddMark(v, "A", el(2), 3, el(4), 2);
  ASSERT_GE(lexscra(v, el(2), 0), 0);
  EXPECT_EQ(text(m->firstElement), "cccc");
  EXPECT_EQ(m->firstColumn, 1);
  // Element 2 is "cccc" by now. Deleting it takes the end of the mark away, so the end falls back
  // to the last column of "aaaa", which is 4.
  Mark* n = lexAddMark(v, "B", el(1), 2, el(2), 2);  // aaaa .. cccc
  ASSERT_GE(lexscra(v, el(2), 0), 0);
  EXPECT_EQ(text(n->lastElement), "aaaa");
  EXPECT_EQ(n->lastColumn, 4);
}

TEST_F(MarkTest, SplitInsideTheColumnsGivesBothPartsAndReportsOnce) {
  doc({"abcdefgh", "next"});
  exits();
  Mark* m = lexAddMark(v, "A", el(1), 3, el(1), 6);
  // A split after column 4: the new element holds the rest, the old one keeps the start.
  ASSERT_GE(lexinsert2("efgh", v, el(1), 0, nullptr, 1), 0);
  // lexmarksplit only adjusts marks, so the test does the text part of the split by hand: the new
  // element is inserted first, then the old text is cut.
  lexstrassign(el(1)->text, "abcd", 4);
  lexmarksplit(v, el(1), 4);
  // Columns 3 to 6 are split after 4: 3 and 4 stay on the old element, while 5 and 6 become 1 and
  // 2 of the new one.
  EXPECT_EQ(m->firstElement, el(1));
  EXPECT_EQ(m->firstColumn, 3);
  EXPECT_EQ(m->lastElement, el(2));
  EXPECT_EQ(m->lastColumn, 2);
  EXPECT_EQ(nodes(el(1), m), 1);
  EXPECT_EQ(nodes(el(2), m), 1);
  EXPECT_EQ(exitCalls(), std::vector<std::string>{"DIRTY A"});

  Mark* after = lexAddMark(v, "B", el(3), 1, el(3), 2);  // "next"
  ASSERT_GE(lexinsert2("xt", v, el(3), 0, nullptr, 1), 0);
  lexstrassign(el(3)->text, "ne", 2);
  // The column passed here decides, not the length of the text left behind: with a split after
  // column 1 the end at column 2 becomes column 1 of the new element.
  lexmarksplit(v, el(3), 1);
  EXPECT_EQ(after->lastElement, el(4)) << "the end after the split column moves on";
  EXPECT_EQ(after->lastColumn, 1);
}

TEST_F(MarkTest, SplitBeforeAMarkMovesItWhole) {
  doc({"abcdefgh"});
  exits();
  Mark* m = lexAddMark(v, "A", el(1), 6, el(1), 7);
  ASSERT_GE(lexinsert2("efgh", v, el(1), 0, nullptr, 1), 0);
  lexstrassign(el(1)->text, "abcd", 4);
  lexmarksplit(v, el(1), 4);
  // Both columns lie behind the split, so 6 and 7 become 2 and 3. The marked characters are still
  // "fg", and no change is reported.
  EXPECT_EQ(m->firstElement, el(2));
  EXPECT_EQ(m->lastElement, el(2));
  EXPECT_EQ(m->firstColumn, 2);
  EXPECT_EQ(m->lastColumn, 3);
  EXPECT_EQ(nodes(el(1), m), 0);
  EXPECT_TRUE(exitCalls().empty());
}

// A split that finds no memory for the new element's mark node: each mark's first and last
// element still hold its node (an element deleted later takes the mark along with it), and
// the mark lies within the text the old element keeps.
TEST_F(MarkTest, ASplitWithoutMemoryForTheNewElementsNodeKeepsEachMarkOnItsElements) {
  struct Case {
    const char* name;
    int first, last;  // columns in "abcdefgh", split after column 4
  };
  for (const Case& c : {Case{"the end moves on", 3, 6}, Case{"the mark moves whole", 6, 7}}) {
    SCOPED_TRACE(c.name);
    doc({"abcdefgh", "next"});
    Mark* m = lexAddMark(v, "A", el(1), c.first, el(1), c.last);
    ASSERT_NE(m, nullptr);
    ASSERT_GE(lexinsert2("efgh", v, el(1), 0, nullptr, 1), 0);
    lexstrassign(el(1)->text, "abcd", 4);
    // The failure can only be provoked while the new element has no cold part yet, since the mark
    // node then needs an allocation.
    ASSERT_EQ(el(2)->cold, nullptr);
    lexsetcoldallocator([](size_t, size_t) -> void* { return nullptr; });
    lexmarksplit(v, el(1), 4);
    // The normal allocator has to be back before the next case builds its document.
    lexsetcoldallocator(nullptr);
    EXPECT_EQ(nodes(m->firstElement, m), 1);
    EXPECT_EQ(nodes(m->lastElement, m), 1);
    // Either outcome is accepted for the end of the mark, as long as element 2 carries a node
    // exactly when the mark ends there.
    EXPECT_EQ(nodes(el(2), m), m->lastElement == el(2) ? 1 : 0);
    if (m->lastElement == el(1)) {
      EXPECT_LE(m->lastColumn, 4);
    }
    if (m->firstElement == m->lastElement) {
      EXPECT_LE(m->firstColumn, m->lastColumn);
    }
  }
}

TEST_F(MarkTest, JoinMovesTheMarksOfTheNextElementOnByItsLength) {
  doc({"abc", "defg", "tail"});
  exits();
  Mark* m = lexAddMark(v, "A", el(2), 2, el(2), 3);
  Mark* across = lexAddMark(v, "B", el(1), 2, el(2), 1);
  lexstrassign(el(1)->text, "abcdefg", 7);
  // The first element had 3 characters, so columns 2 and 3 of "defg" become 5 and 6, and the end
  // of B moves from column 1 to 4.
  lexmarkjoin(v, el(1), el(2), 3);
  EXPECT_EQ(m->firstElement, el(1));
  EXPECT_EQ(m->firstColumn, 5);
  EXPECT_EQ(m->lastColumn, 6);
  EXPECT_EQ(across->lastElement, el(1));
  EXPECT_EQ(across->lastColumn, 4);
  EXPECT_EQ(nodes(el(1), across), 1) << "duplicate nodes are removed";
  EXPECT_EQ(el(2)->markList, nullptr);
  // Mark A covers the same characters as before and stays silent. B ran across the seam between
  // the two elements and is reported.
  EXPECT_EQ(exitCalls(), std::vector<std::string>{"DIRTY B"});
}

// A join whose first element finds no memory for the nodes it takes over: the marks stay
// with the next element, whose deletion then moves them as for any deleted element.
TEST_F(MarkTest, AJoinWithoutMemoryForTheFirstElementsNodesLeavesTheMarksWhole) {
  doc({"abc", "defg", "tail"});
  Mark* m = lexAddMark(v, "A", el(2), 2, el(2), 3);
  ASSERT_EQ(el(1)->cold, nullptr);
  lexstrassign(el(1)->text, "abcdefg", 7);
  lexsetcoldallocator([](size_t, size_t) -> void* { return nullptr; });
  EXPECT_NO_THROW(lexmarkjoin(v, el(1), el(2), 3));
  lexsetcoldallocator(nullptr);
  EXPECT_EQ(nodes(m->firstElement, m), 1);
  EXPECT_EQ(nodes(m->lastElement, m), 1);
}

TEST_F(MarkTest, ColumnShiftsMoveAndReportMarks) {
  struct Case {
    int first, last;      // mark columns on one element
    // Kind 2 deletes count columns starting at column, kind 1 inserts them and kind 0 changes them
    // in place.
    int column, count, kind;
    int wantFirst, wantLast;  // 0, 0: deleted
    bool dirty;
  };
  const Case cases[] = {
      {2, 5, 4, 3, 2, 2, 3, true},    // delete 4..6 over the end
      {5, 8, 1, 2, 2, 3, 6, false},   // delete before the mark
      {3, 4, 2, 5, 2, 0, 0, true},    // delete the whole mark
      {4, 6, 2, 2, 1, 6, 8, false},   // insert before
      {4, 6, 5, 2, 1, 4, 8, true},    // insert inside
      {4, 6, 8, 2, 0, 4, 6, false},   // change after
      {4, 6, 1, 10, 0, 4, 6, true},   // change over the whole mark
  };
  // A mark is dirty only when the edit touches its own columns. Deleting columns 1 and 2 slides
  // 5-8 to 3-6 without a report, while inserting two columns at 5 stretches 4-6 to 4-8 and reports
  // it.
  for (const Case& c : cases) {
    doc({"0123456789abcdef"});
    exits();
    Mark* m = lexAddMark(v, "A", el(1), c.first, el(1), c.last);
    lexmarkshift(v, el(1), c.column, c.count, c.kind);
    SCOPED_TRACE(testing::Message() << c.first << "-" << c.last << " at " << c.column << "+"
                                    << c.count << " kind " << c.kind);
    EXPECT_EQ(m->firstColumn, c.wantFirst);
    EXPECT_EQ(m->lastColumn, c.wantLast);
    if (!c.wantFirst) { EXPECT_EQ(el(1)->markList, nullptr); }
    std::vector<std::string> want;
    // A mark that loses all its columns reports the deletion alone, even though its case is also
    // flagged dirty.
    if (!c.wantFirst) want.push_back("DELETED A");
    else if (c.dirty) want.push_back("DIRTY A");
    EXPECT_EQ(exitCalls(), want);
    // The recorder keeps adding calls, so they are cleared before the next case compares its own.
    calls().clear();
  }
}

TEST_F(MarkTest, DeletedStartColumnsMoveToTheNextElementWithText) {
  doc({"abcdef", "", "ghij"});
  Mark* m = lexAddMark(v, "A", el(1), 4, el(3), 2);
  lexstrassign(el(1)->text, "abc", 3);
  // Columns 4 to 6 go, and with them all the marked text of element 1. Element 2 is empty and has
  // no column to offer, so the start lands on column 1 of "ghij".
  lexmarkshift(v, el(1), 4, 3, 2);
  EXPECT_EQ(m->firstElement, el(3));
  EXPECT_EQ(m->firstColumn, 1);
  EXPECT_EQ(nodes(el(1), m), 0);
  EXPECT_EQ(nodes(el(2), m), 0);
}

TEST_F(MarkTest, NamelessMarksCallTheirCallbackForChangesAndDeletion) {
  doc({"some text here"});
  CallbackLog::reasons().clear();
  Mark* m = lexAddMark(v, nullptr, el(1), 6, el(1), 9);
  ASSERT_NE(m, nullptr);
  m->user1 = &CallbackLog::call;
  ASSERT_GE(lexputtext("some TEXT here", v, el(1), 0, 0), 0);
  EXPECT_EQ(CallbackLog::reasons(), std::vector<int>{0});
  // With the flag cleared the mark could report another change. The shift removes columns 5 to 10,
  // which cover 6 to 9, and just the deletion, reason 1, is added.
  m->dirtyReported = 0;
  lexmarkshift(v, el(1), 5, 6, 2);  // its text goes
  EXPECT_EQ(CallbackLog::reasons(), (std::vector<int>{0, 1}));
  EXPECT_EQ(d->marks, nullptr) << "a nameless mark ends with its text";
}

TEST_F(MarkTest, AnElementInsertedInsideAMarkJoinsIt) {
  doc({"a", "b", "c"});
  exits();
  Mark* m = lexAddMark(v, "A", el(1), 0, el(2), 0);
  ASSERT_GE(lexinsert2("new", v, el(1), 0, nullptr, 1), 0);
  EXPECT_EQ(nodes(el(2), m), 1);
  EXPECT_EQ(exitCalls(), std::vector<std::string>{"DIRTY A"});
  // The first insertion pushed "b" to position 3, where it is still the mark's last element, so
  // this new line falls outside the range.
  ASSERT_GE(lexinsert2("after", v, el(3), 0, nullptr, 1), 0);
  EXPECT_EQ(nodes(el(4), m), 0) << "inserted after the mark's last element";
}

TEST_F(MarkTest, FreeingAMarkDropsItsPendingReport) {
  doc({"x"});
  Mark* m = lexAddMark(v, "A", el(1), 0, el(1), 0);
  // Puts the mark on the document's list of pending reports; freeing it must unlink it there, or
  // the list would point to freed memory.
  lexmarkdirty(d, m);
  lexFreeMark(d, m);
  EXPECT_EQ(d->dirtyMarks, nullptr);
  EXPECT_EQ(el(1)->markList, nullptr);
}

}  // namespace
