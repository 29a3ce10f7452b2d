// SET and QUERY through the command table, as typed lines and profiles reach them.
#include "sq_fixture.h"

namespace {
using setquerytest::SetQueryTest;

TEST_F(SetQueryTest, UnknownParameters) {
  DocView* v = make({"a"});
  EXPECT_EQ(set(v, "NOSUCH ON"), -1);
  EXPECT_EQ(editortest::takeMacroLog(), "");
  EXPECT_EQ(query(v, "NOSUCH"), -1);
  EXPECT_NE(editortest::takeMacroLog().find("NOSUCH"), std::string::npos);
  EXPECT_EQ(answer(v, "NOSUCH"), "");
}
}  // namespace
