// Second look at the window, font and key parameters: values as typed, refusals and answers.
#include <string>

#include "commands/setquery/setquery.h"
#include "sq_fixture.h"

extern "C" int keynumber(const char* text, int display) __attribute__((weak));

namespace {
using setquerytest::SetQueryTest;

// An accelerator names its key as typed: "a" is the key that types a, not the one that types A.
TEST_F(SetQueryTest, AcceleratorKeyKeepsItsCase) {
  DocView* v = make({"a"});
  if (!keynumber) GTEST_SKIP() << "no keys module in this build";
  ASSERT_EQ(set(v, "ACTIONBAR.6001 ~Tools TOOLS"), 0);
  ASSERT_EQ(set(v, "ACCELERATOR.6001 a"), 0);
  EXPECT_EQ(value(v, "ACCELERATOR.6001"), "a");
  EXPECT_EQ(value(v, "ACTION.a"), "6001");
  EXPECT_EQ(value(v, "ACTION.A"), " ");
}
}  // namespace
