// CHANGE and ALL as a user runs them: strings, targets, counts, blocks and messages; the
// elements ALL selects and the view it leaves.
#include "state_fixture.h"

using editortest::lines;
using statetest::Edit;
using statetest::Lines;
using statetest::StateTest;

namespace {

class ChangeTest : public StateTest {};

TEST_F(ChangeTest, StringsTargetsAndCounts) {
  struct Case {
    Edit edit;
    int message;
    std::vector<std::string> inserts{};
  } cases[] = {
      {{{"banana", "a"}, 1, 1, "CHANGE /a/b/", 0, {"bbnbnb", "a"}}, 53, {"3"}},
      {{{"abc"}, 1, 1, "CHANGE //x/", 0, {"xabc"}}, 52},
      {{{"abc"}, 1, 1, "CHANGE /zz/y/", 1, {"abc"}}, 51},
      {{{"aa", "xa", "ab"}, 1, 1, "CHANGE /a/b/*/1", 0, {"ba", "xb", "bb"}}, 53, {"3"}},
      {{{"aa", "aa", "aa"}, 1, 1, "CHANGE /a/b/2", 0, {"bb", "bb", "aa"}}, 53, {"4"}},
      {{{"abc ABC"}, 1, 1, "CHANGE ANY /abc/X/", 0, {"X X"}}, 53, {"2"}},
      {{{"abc ABC"}, 1, 1, "CHANGE /abc/X/", 0, {"X ABC"}}, 52},
      {{{"a.b"}, 1, 1, "CHANGE ,.,--,", 0, {"a--b"}}, 52},
      {{{"abc"}, 1, 1, "CHANGE /a/b/*/0", -4, {"abc"}}, 186, {"CHANGE"}},
      {{{"abc"}, 1, 1, "CHANGE /a", -7, {"abc"}}, 230},
      {{{"abc"}, 1, 1, "CHANGE ", -7, {"abc"}}, 230},
      {{{"b", "a"}, 2, 1, "CHANGE /a/b/TOP", -9, {"b", "a"}}, 49},
  };
  for (const Case& c : cases) {
    expectEdit(c.edit);
    EXPECT_TRUE(shown(c.message, c.inserts)) << c.edit.command;
  }
}

TEST_F(ChangeTest, CountsMessagesAndACountOfZero) {
  doc({"aaa"});
  logLines();
  EXPECT_EQ(run(v, "CHANGE /a/b/"), 0);
  EXPECT_TRUE(shown(53, {"3"}));
  EXPECT_EQ(run(v, "CHANGE /b/c/ /0"), -4);
  EXPECT_TRUE(shown(186, {"CHANGE"}));
  EXPECT_EQ(lines(d), (Lines{"bbb"}));
}

TEST_F(ChangeTest, ARectangleBlockLimitsTheColumns) {
  doc({"aaaa", "aaaa"});
  at(1, 2);
  run(v, "BLOCK MARK RECTANGLE");
  at(2, 3);
  run(v, "BLOCK MARK");
  at(1, 1);
  EXPECT_EQ(run(v, "CHANGE /a/b/"), 0);
  EXPECT_EQ(lines(d), (Lines{"abba", "abba"}));
}

TEST_F(ChangeTest, ATargetThatEndsTheDocumentIsReportedWithoutIt) {
  doc({"stays"});
  DocView* ending = editortest::newDocument({"abc"});
  logLines();
  EXPECT_EQ(run(ending, "CHANGE /a/b/QQUIT"), -3);
  EXPECT_TRUE(shown(526, {"CHANGE"}));
  EXPECT_EQ(lines(d), Lines{"stays"});
}

class AllTest : public StateTest {};

TEST_F(AllTest, SelectsTheElementsFindLandsOnAndShowsAllAgain) {
  doc({"x one", "two", "x three", "four", "and x"});
  at(2, 1);
  logLines();
  EXPECT_EQ(run(v, "ALL FIND ASIS x"), 0);
  EXPECT_TRUE(shown(44, {"3"}));
  uint32_t bit = d->allSelBit;
  ASSERT_NE(bit, 0u);
  std::vector<int> selected;
  for (int i = 1; i <= 5; ++i)
    if (el(i)->classMask & bit) selected.push_back(i);
  EXPECT_EQ(selected, (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(v->includeMask, bit);
  EXPECT_EQ(v->excludeMask, 0u);
  EXPECT_EQ(v->currentElement, el(2)) << "the view goes back";
  EXPECT_EQ(run(v, "ALL"), 0);
  EXPECT_EQ(v->includeMask, 0xFFFFFFFFu);
  EXPECT_TRUE(v->viewFlags & VIEW_CONTEXT);
  EXPECT_FALSE(v->viewFlags & VIEW_SUBGROUP);
  EXPECT_EQ(v->boundColumn, 0);
  EXPECT_EQ(v->depth, 9999);
  for (int i = 1; i <= 5; ++i) EXPECT_FALSE(el(i)->classMask & bit) << i;
}

TEST_F(AllTest, NothingFoundAndACommandThatDoesNotMove) {
  doc({"a", "b", "c"});
  logLines();
  EXPECT_EQ(run(v, "ALL FIND ASIS zz"), 0);
  EXPECT_TRUE(shown(43));
  EXPECT_EQ(run(v, "ALL MSG here"), 0);
  EXPECT_TRUE(shown(44, {"3"})) << "it steps on and ends at the last element";
}

TEST_F(AllTest, EndsWhereTheViewCannotStepOn) {
  doc({"a", "b", "c"});
  el(3)->classMask = 0x40000000u;
  v->excludeMask = 0x40000000u;
  logLines();
  EXPECT_EQ(run(v, "ALL MSG here"), 0);
  EXPECT_TRUE(shown(44, {"2"}));
}

}  // namespace
