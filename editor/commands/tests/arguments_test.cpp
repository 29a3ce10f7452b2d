// lexpars: one argument cut off the front of a parameter text by its mode.
#include "editor_fixture.h"

#include "commands/interpreter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ArgumentParsing : public editortest::EditorTest {};

TEST_F(ArgumentParsing, EachModeTakesItsArgumentAndLeavesTheRest) {
  struct Case {
    std::string text;
    char mode;
    std::string argument;
    std::string rest;
    int parserr;
  } cases[] = {
      {"-12345678901", 'I', "-12345678", "", 1},  // nine characters, sign included
      {"12abc", 'I', "12", "abc", 0},             // nothing is skipped after the digits
      {"  abc", 'I', "", "abc", 0},               // no number: the rest loses its blanks
      {"  +7 x", 'I', "+7", " x", 0},
      {"123456789", 'I', "123456789", "", 0},
      {"one   two", 'W', "ONE", "  two", 0},       // one blank is skipped
      {"  mixed Case", 'M', "mixed", "Case", 0},
      {std::string(40, 'a') + " next", 'M', std::string(32, 'a'), "next", 1},
      {"  xy", 'N', "x", "y", 0},
      {"   ", 'N', "", "", 0},
      {"abc/def", '/', "abc", "/def", 0},
      {" a b", '/', " a b", "", 0},               // the delimiter mode keeps blanks
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    char buffer[256];
    parserr = -1;
    lexpars(text.data(), c.mode, buffer);
    EXPECT_EQ(std::string(buffer), c.argument) << c.mode << " on '" << c.text << "'";
    EXPECT_EQ(std::string(text.c_str()), c.rest) << c.mode << " on '" << c.text << "'";
    EXPECT_EQ(parserr, c.parserr) << c.mode << " on '" << c.text << "'";
  }
}

TEST_F(ArgumentParsing, DelimitedTextIsCutAt255Characters) {
  std::string text = std::string(300, 'x') + "/rest";
  char buffer[256];
  lexpars(text.data(), '/', buffer);
  EXPECT_EQ(std::string(buffer), std::string(255, 'x'));
  EXPECT_EQ(parserr, 1);
  EXPECT_EQ(std::string(text.c_str()), "/rest");
}

TEST_F(ArgumentParsing, WordsFollowOneAnotherUntilTheTextIsEmpty) {
  std::string text = "SET  tabs 1 9";
  char buffer[40];
  std::string got;
  for (int i = 0; i < 5; ++i) {
    lexpars(text.data(), 'W', buffer);
    got += std::string("[") + buffer + "]";
  }
  EXPECT_EQ(got, "[SET][TABS][1][9][]");
}

}  // namespace
