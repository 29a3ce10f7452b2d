// The command recall ring.
#include "command_fixture.h"

#include <cstdlib>

namespace commandtest {
namespace {

class RecallRing : public CommandTest {
 protected:
  // Every test starts from an empty ring, whatever earlier tests of the process recorded.
  void SetUp() override {
    CommandTest::SetUp();
    RecallNode* n = root->recallNext;
    do {
      std::free(n->text);
      n->text = nullptr;
      n = n->next;
    } while (n != root->recallNext);
    root->recallCurrent = root->recallNext;
  }
  std::string current() {
    char buffer[RECALL_LINE_MAX + 1];
    getring(buffer);
    return buffer;
  }
};

TEST_F(RecallRing, RecordsEachLineOnceAndOverwritesTheOldest) {
  ASSERT_EQ(setrecallsize(nullptr, 3), 0);
  EXPECT_EQ(countring(), 0);
  EXPECT_EQ(current(), "");
  putring("a");
  putring("b");
  putring("a");  // already there: made current, nothing added
  EXPECT_EQ(countring(), 2);
  EXPECT_EQ(current(), "a");
  putring("c");
  putring("d");  // the ring of three is full: "a" goes
  EXPECT_EQ(countring(), 3);
  EXPECT_EQ(current(), "d");
  prevring();
  EXPECT_EQ(current(), "c");
  prevring();
  EXPECT_EQ(current(), "b");
  prevring();
  EXPECT_EQ(current(), "d");  // round again
  putring("B");               // case counts
  EXPECT_EQ(countring(), 3);
}

TEST_F(RecallRing, PrevSkipsEmptyNodes) {
  ASSERT_EQ(setrecallsize(nullptr, 5), 0);
  putring("only");
  prevring();
  EXPECT_EQ(current(), "only");
}

TEST_F(RecallRing, SizeIsOneToAThousand) {
  EXPECT_EQ(setrecallsize(nullptr, 0), -2);
  EXPECT_EQ(logLines(), std::vector<std::string>{msg(286, {"1001"})});
  EXPECT_EQ(setrecallsize(nullptr, 1001), -2);
  EXPECT_EQ(setrecallsize(nullptr, 1000), 0);
  EXPECT_EQ(root->recallSize, 1000);
  for (int i = 0; i < 1000; ++i) putring(std::to_string(i).c_str());
  EXPECT_EQ(countring(), 1000);
  ASSERT_EQ(setrecallsize(nullptr, 2), 0);
  EXPECT_EQ(countring(), 2);
  EXPECT_EQ(current(), "999");
  putring("next");
  EXPECT_EQ(countring(), 2);
}

TEST_F(RecallRing, TypedLinesEnterTheRingInCommandLineMode) {
  DocView* v = make();
  record("FIND");
  setrecallmodes(1, 0, 0);
  qlqlc(v, "  FIND x");
  EXPECT_EQ(current(), "  FIND x");  // the raw line
  setrecallmodes(0, 1, 1);
  EXPECT_EQ(root->recallModes, 0x06);
  qlqlc(v, "FIND y");
  EXPECT_EQ(current(), "  FIND x");
  EXPECT_STREQ(root->lastCommand, "FIND y");
}

}  // namespace
}  // namespace commandtest
