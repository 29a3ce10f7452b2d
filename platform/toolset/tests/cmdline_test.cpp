#include "toolset/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// The search program's options, in its order.
struct SearchOptions {
  CmdLineOption asis{"ASIS", "A", 1, 0};
  CmdLineOption linenum{"LINENUM", "L", 1, 0};
  CmdLineOption eventf{"EVENTF", "EF", 4, 0};
  CmdLineOption column{"COLUMN", "COL", 12, 0};
  CmdLineOption filter{"FILTER", "I", 4, 8};
  CmdLineOption prompt{"PROMPT", "P", 16, 0};
  CmdLineOption env{"ENV", "", 1, 0};
  void registerAll(CmdLine& c) {
    for (auto* o : {&asis, &linenum, &eventf, &column, &filter, &prompt, &env}) c.registerOption(*o);
  }
};

std::vector<std::string> parms(const CmdLineOption& o) {
  std::vector<std::string> v;
  for (unsigned long i = 1; i <= o.numberOfParms(); ++i) v.push_back(o.parm(i));
  return v;
}

std::vector<std::string> files(const CmdLine& c) {
  std::vector<std::string> v;
  for (unsigned long i = 1; i <= c.numberOfFiles(); ++i) v.push_back(c.file(i));
  return v;
}

using V = std::vector<std::string>;
}  // namespace

TEST(CmdLine, SplitsTextWithQuotes) {
  EXPECT_EQ(CmdLine::split(R"(a  "b c" "" d"e f"g)"), (V{"a", "b c", "", "de fg"}));
  EXPECT_EQ(CmdLine::split("   "), V{});
}

TEST(CmdLine, AQuotedWordComesBackAsThatOneWord) {
  // Blanks, quotes and the empty word: each passes through a command text unchanged.
  const V words{"plain", "a b", "say \"hi\"", "\"", "", "tab\there", "x\"\"y"};
  std::string text;
  for (const auto& w : words) text += CmdLine::quote(w) + " ";
  EXPECT_EQ(CmdLine::split(text), words) << text;
  EXPECT_EQ(CmdLine::quote("plain"), "plain");
  EXPECT_EQ(CmdLine::split(R"("a""b" "")"), (V{"a\"b", ""}));
}

TEST(CmdLine, OptionsByNameOrAbbreviationInAnyCase) {
  CmdLine c("if -a -LineNum -ef out.evt -Col 5 40 *.cbl x.cbl", 0);
  SearchOptions o;
  o.registerAll(c);
  c.parse();
  EXPECT_TRUE(o.asis.isSpecified());
  EXPECT_TRUE(o.linenum.isSpecified());
  EXPECT_EQ(parms(o.eventf), V{"out.evt"});
  // Several words: everything up to the next option word.
  EXPECT_EQ(parms(o.column), (V{"5", "40", "*.cbl", "x.cbl"}));
  EXPECT_EQ(files(c), V{"if"});
  EXPECT_FALSE(c.hasInvalidOptions());
  EXPECT_FALSE(o.filter.isSpecified());
  EXPECT_EQ(o.filter.parm(1), "");
  EXPECT_EQ(c.file(2), "");
}

TEST(CmdLine, ValuesInTheSameWordAndRepeatedOptions) {
  CmdLine c("-EF=a.evt -COL=3 4 -P=N -I x -I y", 0);
  SearchOptions o;
  o.registerAll(c);
  c.parse();
  EXPECT_EQ(parms(o.eventf), V{"a.evt"});
  EXPECT_EQ(parms(o.column), (V{"3", "4"}));
  EXPECT_EQ(parms(o.prompt), V{"N"});
  EXPECT_EQ(parms(o.filter), (V{"x", "y"}));
  EXPECT_EQ(c.numberOfFiles(), 0u);
}

TEST(CmdLine, InvalidOptionsAreListedAndIgnored) {
  struct Case {
    const char* text;
    const char* invalid;
    V files;
  };
  const Case cases[] = {
      {"word -X -Q b", "-X -Q", {"word", "b"}},
      {"-A=1 w", "-A=1", {"w"}},                        // a switch given a value
      {"-I toolongname w", "-I", {"w"}},                // longer than the maximum of 8
      {"-P \"a b\" w", "-P", {"w"}},                    // a one-word value with a blank
      {"-- -A -X", "", {"-A", "-X"}},                   // "--" ends the options
      {"- /abs/path", "", {"-", "/abs/path"}},          // "-" and "/" are no option prefixes
  };
  for (const auto& k : cases) {
    CmdLine c(k.text, 0);
    SearchOptions o;
    o.registerAll(c);
    c.parse();
    EXPECT_EQ(c.invalidOptions(), k.invalid) << k.text;
    EXPECT_EQ(c.hasInvalidOptions(), *k.invalid != '\0') << k.text;
    EXPECT_EQ(files(c), k.files) << k.text;
    EXPECT_FALSE(o.asis.isSpecified()) << k.text;
  }
}

TEST(CmdLine, ParameterOptionAtTheEndOrBeforeAnOption) {
  CmdLine c("-EF -A", 0);
  SearchOptions o;
  o.registerAll(c);
  c.parse();
  EXPECT_TRUE(o.eventf.isSpecified());
  EXPECT_EQ(o.eventf.numberOfParms(), 0u);
  EXPECT_TRUE(o.asis.isSpecified());
}

TEST(CmdLine, HelpIsKnownBeforeParsing) {
  for (const char* t : {"-?", "x -help", "--help", "-HELP y"}) {
    CmdLine c(t, 0);
    EXPECT_TRUE(c.isHelpRequested()) << t;
  }
  CmdLine after("-- -?", 0);
  EXPECT_FALSE(after.isHelpRequested());
  CmdLine none("-H x", 0);
  EXPECT_FALSE(none.isHelpRequested());
}

TEST(CmdLine, ArgumentVectorKeepsWordsWhole) {
  const char* argv[] = {"prog", "a b", "-EF", "my file.evt", "\"q\""};
  CmdLine c(5, argv);
  SearchOptions o;
  o.registerAll(c);
  c.parse();
  EXPECT_EQ(files(c), (V{"a b", "\"q\""}));
  EXPECT_EQ(parms(o.eventf), V{"my file.evt"});
}

TEST(CmdLine, OwnArgumentsLeaveOutTheProgramName) {
  CmdLine c(nullptr, 0);
  for (const auto& w : c.words()) {
    EXPECT_EQ(w.find("toolset_test"), std::string::npos) << w;
  }
}
