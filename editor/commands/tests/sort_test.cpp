// SORT as a user runs it: targets, orders, key columns, show elements and refusals.
#include "state_fixture.h"

#include "model/internal.h"

using editortest::lines;
using statetest::Edit;
using statetest::Lines;
using statetest::StateTest;

namespace {

class SortTest : public StateTest {};

TEST_F(SortTest, TargetsOrdersAndKeys) {
  const Edit cases[] = {
      {{"c", "a", "b"}, 2, 1, "SORT", 0, {"a", "b", "c"}},
      {{"z", "xx  b", "yy  d", "ww  c"}, 2, 1, "SORT * D 5 8", 0, {"z", "yy  d", "ww  c", "xx  b"}},
      {{"d", "c", "b", "a"}, 2, 1, "SORT 3", 0, {"d", "b", "c", "a"}},
      {{"d", "c", "b", "a"}, 1, 1, "SORT +2", 0, {"b", "c", "d", "a"}},
      {{"10", "9", "100"}, 1, 1, "SORT * AN 1 5", 0, {"9", "10", "100"}},
      {{"10", "9", "100"}, 1, 1, "SORT * A 1 5", 0, {"10", "100", "9"}},
      {{"123456789012345678901234567890", "5"}, 1, 1, "SORT * AN 1 40", 0,
       {"5", "123456789012345678901234567890"}},
      {{"b", "A", "c"}, 1, 1, "SORT * AI", 0, {"A", "b", "c"}},
      {{"abc", "a", "ab"}, 1, 1, "SORT * A 2 3", 0, {"a", "ab", "abc"}},
      {{"x", "c", "a", "b"}, 1, 1, "SORT \"a\"", 0, {"a", "c", "x", "b"}},
      {{"c", "b", "a"}, 1, 1, "SORT * D 5 3", -2, {"c", "b", "a"}},
      {{"c", "b", "a"}, 1, 1, "SORT * D 5", -2, {"c", "b", "a"}},
      {{"c", "b", "a"}, 1, 1, "SORT * X", -2, {"c", "b", "a"}},
      {{"c", "b", "a"}, 1, 1, "SORT 9", -2, {"c", "b", "a"}},
      {{"c", "b", "a"}, 1, 1, "SORT \"zz\"", 1, {"c", "b", "a"}},
      {{"c", "b", "a"}, 1, 1, "SORT Mnone", 1, {"c", "b", "a"}},
  };
  for (const Edit& c : cases) expectEdit(c);
}

TEST_F(SortTest, MessagesOfTheRefusals) {
  doc({"c", "b", "a"});
  struct Case {
    const char* command;
    int message;
  } cases[] = {{"SORT * D 5 3", 568}, {"SORT * A 1", 563}, {"SORT * Q", 570}, {"SORT 7", 564},
               {"SORT B", 567}};
  for (const Case& c : cases) {
    logLines();
    run(v, c.command);
    EXPECT_TRUE(shown(c.message, {"SORT"})) << c.command;
  }
  v->viewFlags |= VIEW_READONLY;
  EXPECT_EQ(run(v, "SORT"), -5);
  EXPECT_TRUE(shown(147, {"SORT"}));
  v->viewFlags &= ~VIEW_READONLY;
}

TEST_F(SortTest, ShowElementsKeepTheirPlaces) {
  doc({"c", "note", "a", "b"});
  el(2)->flags2 |= ELEM2_SHOWMSG;
  lexnumberstale(d);
  at(1, 1);
  EXPECT_EQ(run(v, "SORT *"), 0);
  EXPECT_EQ(lines(d), (Lines{"a", "note", "b", "c"}));
}

TEST_F(SortTest, ARectangleBlockSortsOnItsColumns) {
  doc({"1b", "2a", "3c"});
  at(1, 2);
  run(v, "BLOCK MARK RECTANGLE");
  at(3, 2);
  run(v, "BLOCK MARK");
  EXPECT_EQ(run(v, "SORT B"), 0);
  EXPECT_EQ(lines(d), (Lines{"2a", "1b", "3c"}));
  logLines();
  EXPECT_EQ(run(v, "SORT B A 1 2"), -2);
  EXPECT_TRUE(shown(568, {"SORT"}));
}

}  // namespace
