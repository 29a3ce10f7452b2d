// The prefix area parameters.
#include <vector>

#include "sq_fixture.h"

using setquerytest::SetQueryTest;

namespace {

// The pending entry is answered as typed, only the blanks around it dropped: a prefix command
// may rely on the blanks inside it.
TEST_F(SetQueryTest, PrefixEntryAnswerKeepsInnerBlanks) {
  DocView* v = make({"a", "b"});
  ASSERT_EQ(set(v, "PREFIXENTRY   cc  10 x  "), 0);
  EXPECT_EQ(value(v, "PREFIXENTRY"), "cc  10 x");
  ASSERT_EQ(set(v, "PREFIXENTRY    "), 0);
  EXPECT_EQ(answer(v, "PREFIXENTRY"), "PREFIXENTRY ");
}

}  // namespace
