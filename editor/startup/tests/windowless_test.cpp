// The start-up commands whose batch run makes no window until something asks for one.
#include "startup/startup.h"

#include <gtest/gtest.h>

namespace {

// QUIT, SAVE and the like qualify as whole words in either case, after leading blanks; "EXITS" and
// "SAVE/x" do not. One command that needs a window, such as FIND, spoils a whole MULT list, and an
// empty list does not qualify.
TEST(WindowlessCommand, OnlyCommandsThatNeedNoWindowDeferIt) {
  const struct {
    const char* command;
    bool windowless;
  } cases[] = {
      {"EXIT", true},
      {"exit", true},
      {" QUIT", true},
      {"SAVE /tmp/x.txt", true},
      {"MULT ;TOP;CHANGE /alpha/ALPHA/ *;SAVE", true},
      {"MULT ;SORT;SAVE", true},
      {"MULT ;CHANGE /a/b/*;SAVE;EXIT", true},
      {"MULT", false},
      {"MULT ;", false},
      {"MULT ;SAVE;QUERY WINDOW", false},
      {"MULT ;FIND x;SAVE", false},
      {"QUERY NAME", false},
      {"MACRO x.ql", false},
      {"SAVE/x", false},
      {"EXITS", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(startup::windowlessCommand(c.command), c.windowless) << c.command;
}

}  // namespace
