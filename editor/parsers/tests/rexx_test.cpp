// PRREXX and PRQL as a user sees them: the font letters and classes of REXX lines and of quoted
// editor commands, comments over several lines, how far a keystroke's live parse reaches, and
// the keyword file's errors. PRC always fails.
#include "parsers/parsers.h"
#include "parsers_fixture.h"

using statetest::Lines;

namespace {

// Bits go from the top in the order of the class list. The six PRREXX classes take bits 31 to 26
// (mask 0xFC000000), the fourteen of PRQL bits 31 to 18 (0xFFFC0000): TABS, at index 13, has 31 -
// 13 = 18.
constexpr uint32_t CODE = 1u << 31, SPACE = 1u << 30, COMMENT = 1u << 29,
                   OPENCOMMENT = 1u << 28, ERROR = 1u << 27, LABEL = 1u << 26, FONT = 1u << 24,
                   KEY = 1u << 22, PARM = 1u << 21, SET = 1u << 20, TABS = 1u << 18;

class RexxTest : public parserstest::ParserTest {
 protected:
  // Keywords stay loaded between commands, so they are forgotten first. The file also holds what
  // must not make the load fail: empty lines, a comment line, a small flag letter, a longer word
  // as flag and a word with no flag.
  void SetUp() override {
    ParserTest::SetUp();
    parsers::forgetKeywords();
    writeFile("QUILCRX.DAT", "\n* REXX words\nDO t\nEND T\nSAY   true\n\nZZZ\n");
    setPath(dir());
  }
  // A REXX document parsed whole by `parser`.
  void parsed(const Lines& ls, const char* parser = "PRREXX") {
    doc(ls);
    at(1, 1);
    ASSERT_EQ(run(v, std::string(parser) + " ALL"), 0);
  }
};

// A string is hexadecimal only if a lone x or X follows it: 'ff'x gets five H, 'fg'x five E
// because g is no hex digit, and 'abc'xyz is a string and then a name. "+-" passes as two
// operators, but "+=" and "=<" are errors. A name or string directly before "(" gets K like a
// keyword.
TEST_F(RexxTest, LettersAndClassesOfRexxTokens) {
  const struct {
    const char* text;
    const char* fonts;
    uint32_t classes;  // the parser's own bits
  } cases[] = {
      {"say 'abc'", "KKK_LLLLL", CODE},
      {"sax 'abc'", "AAA_LLLLL", CODE},
      {"x = 'ff'x", "A_S_HHHHH", CODE},
      {"x = 'f f'X", "A_S_HHHHHH", CODE},
      {"x = 'fg'x", "A_S_EEEEE", CODE | ERROR},
      {"'abc'xyz", "LLLLLAAA", CODE},
      {"'abc", "EEEE", CODE | ERROR},
      {"a == b", "A_SS_A", CODE},
      {"a <= b", "A_SS_A", CODE},
      {"a \\== b", "A_SSS_A", CODE},
      {"a // b", "A_SS_A", CODE},
      {"a >>= b", "A_SSS_A", CODE},
      {"a += b", "A_EE_A", CODE | ERROR},
      {"a =< b", "A_EE_A", CODE | ERROR},
      {"a +- b", "A_SS_A", CODE},
      {"a @ b", "A_E_A", CODE | ERROR},
      {"loop:", ":::::", CODE | LABEL},
      {"loop: say", ":::::_KKK", CODE | LABEL},
      {": x", "E_A", CODE | ERROR},
      {"f(1, 2.5e3)", "KSNS_NNNNNS", CODE},
      {"x = 1abc", "A_S_AAAA", CODE},
      {"'f'(x);", "KKKSASS", CODE},
      {"do /* c */", "KK_CCCCCCC", CODE | COMMENT},
      {"   ", "___", SPACE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The first line has to be a comment, or the document would not count as REXX and each
    // character would get "!". The case itself is therefore element 2.
    parsed({"/* rexx */", c.text});
    EXPECT_EQ(fontsOf(el(2)), c.fonts);
    EXPECT_EQ(el(2)->classMask & 0xFC000000u, c.classes);
  }
}

TEST_F(RexxTest, DoubleByteCharactersAreOneTokenEach) {
  useDbcs();
  // A double-byte blank, a double-byte letter, then a string holding one.
  parsed({"/* rexx */", "\x81\x40\x82\xa0 '\x82\xa0'"});
  EXPECT_EQ(fontsOf(el(2)), "__AA_LLLL");
}

TEST_F(RexxTest, TheParserKeepsTheClassBitsBelowItsOwn) {
  doc({"/* rexx */", "say x"});
  // The two low bits lie outside the parser's range and have to survive. ERROR is its own and has
  // to go, since "say x" has no error.
  el(2)->classMask = 0x00000003u | ERROR;
  at(1, 1);
  ASSERT_EQ(run(v, "PRREXX REPARSE"), 0);
  EXPECT_EQ(el(2)->classMask, CODE | 0x00000003u);
  EXPECT_EQ(el(1)->classMask & 0xFC000000u, COMMENT | LABEL);
}

TEST_F(RexxTest, NestedCommentsRunOverElements) {
  parsed({"/* a /* b */", "still /* x */ in", "end */ x", "say"});
  EXPECT_EQ(fontsOf(el(1)), std::string(12, 'C'));
  EXPECT_EQ(fontsOf(el(2)), std::string(16, 'C'));
  EXPECT_EQ(fontsOf(el(3)), "CCCCCC_A");
  EXPECT_EQ(fontsOf(el(4)), "KKK");
  for (int n : {1, 2, 3}) EXPECT_TRUE(el(n)->classMask & OPENCOMMENT) << n;
  EXPECT_EQ(el(3)->classMask & 0xFC000000u, CODE | COMMENT | OPENCOMMENT);
  EXPECT_FALSE(el(4)->classMask & (OPENCOMMENT | COMMENT));
}

TEST_F(RexxTest, AKeystrokeReparsesItsElementOrTheWholeCommentAroundIt) {
  parsed({"/* rexx */", "say a", "say x", "/* one", "two", "three */", "say b", "say c"});
  liveParser("PRREXX");
  const struct {
    int element;
    const char* text;
    uint64_t parsed;
  } cases[] = {
      {2, "say aa", 1},  // a plain line alone
      {8, "say cc", 1},
      {5, "twoo", 4},    // the comment and the element after it
      {4, "/* one!", 4},
      {3, "say xx", 5},  // the line before a comment: the comment follows it
  };
  // The cases share one document, so no new text may move the comment's start or end. Elements 4
  // to 6 are the comment and 7 follows it, which makes 4; typing in element 3 adds that line,
  // which makes 5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(type(c.element, c.text, parsers::rexxElementsParsed), c.parsed);
  }
  EXPECT_EQ(fontsOf(el(5)), "CCCC");
}

TEST_F(RexxTest, OpeningACommentReparsesUntilItCloses) {
  parsed({"/* rexx */", "say a", "say b", "say c */", "say d"});
  liveParser("PRREXX");
  EXPECT_EQ(type(2, "say a /*", parsers::rexxElementsParsed), 3u);
  EXPECT_EQ(fontsOf(el(3)), "CCCCC");
  EXPECT_EQ(fontsOf(el(4)), "CCCCCCCC");
  EXPECT_TRUE(el(4)->classMask & OPENCOMMENT);
}

// A view that hides comments: the lines a keystroke turns into comment lines leave its visible
// count and numbers, counted before, as a plain count of what it shows.
TEST_F(RexxTest, ClassesTheParserChangesCountInAViewThatHidesThem) {
  parsed({"/* rexx */", "say a", "say b", "say c */", "say d", "say e"});
  v->includeMask = 0xFFFFFFFFu;
  v->excludeMask = COMMENT;
  // Lets the view number its elements, then holds its count and each number against a plain walk
  // through the document.
  auto check = [&](const char* step) {
    number_visible_elements(v);
    int n = 0;
    for (Element* e = d->top->next; e; e = e->next)
      if (isvisible(v, e)) {
        ++n;
        EXPECT_EQ(e->visibleNumber, n) << step;
      }
    EXPECT_EQ(v->visibleCount, n) << step;
  };
  check("parsed");
  EXPECT_EQ(v->visibleCount, 5);
  liveParser("PRREXX");
  type(2, "say a /*", parsers::rexxElementsParsed);  // lines 2 to 4 become comment lines
  check("comment opened");
  EXPECT_EQ(v->visibleCount, 2);
  type(2, "say a", parsers::rexxElementsParsed);
  check("comment closed");
  EXPECT_EQ(v->visibleCount, 5);
}

TEST_F(RexxTest, ADocumentThatIsNotRexxGetsExclamationMarksAndTheFirstLineReparsesAll) {
  parsed({"say x", "y = 1"});
  EXPECT_EQ(fontsOf(el(1)), "!!!!!");
  EXPECT_EQ(fontsOf(el(2)), "!!!!!");
  EXPECT_EQ(el(1)->classMask & 0xFC000000u, LABEL);
  EXPECT_EQ(el(2)->classMask & 0xFC000000u, SPACE);
  liveParser("PRREXX");
  EXPECT_EQ(type(1, "/* now rexx */", parsers::rexxElementsParsed), 2u);
  EXPECT_EQ(fontsOf(el(2)), "A_S_N");
}

// The commands after MULT are taken one by one at the semicolons, so a single string collects SET,
// KEY and FONT. The classes do not touch the letters: the strings stay L throughout.
TEST_F(RexxTest, PrqlClassifiesTheEditorCommandsInStrings) {
  const struct {
    const char* text;
    uint32_t classes;
  } cases[] = {
      {"'SET TABS 1 5 9'", CODE | SET | TABS},
      {"'set inserting on'", CODE | SET | PARM},
      {"'MULT ;SET KEY.F1 X;FONT.A B'", CODE | SET | KEY | FONT},
      {"'FONT.A B'", CODE | FONT},
      {"'TOP'", CODE},
      {"'SET X'", CODE | SET},
      {"'  '", CODE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    parsed({"/* profile */", c.text}, "PRQL");
    EXPECT_EQ(el(2)->classMask & 0xFFFC0000u, c.classes);
    EXPECT_EQ(fontsOf(el(2)), std::string(std::strlen(c.text), 'L'));
  }
  // PRREXX leaves the command classes alone.
  parsed({"/* rexx */", "'SET TABS 1'"});
  EXPECT_EQ(el(2)->classMask & 0xFFFC0000u, CODE);
}

TEST_F(RexxTest, AllSetsTheClassListOfTheParser) {
  parsed({"/* profile */"}, "PRQL");
  ASSERT_EQ(d->classCount, 14);
  EXPECT_STREQ(d->classNames[0], "CODE");
  EXPECT_STREQ(d->classNames[13], "TABS");
  parsed({"/* rexx */"});
  EXPECT_EQ(d->classCount, 6);
  EXPECT_STREQ(d->classNames[5], "LABEL");
}

// The first case has two errors, a missing file and the parameter FOO, and answers -11, so the
// file is checked first. A word without a flag does not count as a keyword: "SAY" alone fails with
// -10 like an empty file.
TEST_F(RexxTest, TheKeywordFileAndTheParameterAreCheckedInThatOrder) {
  const struct {
    const char* file;  // null: no keyword file
    bool path;
    const char* parameters;
    int rc;
    int message;
  } cases[] = {
      {nullptr, true, "FOO", -11, 383},
      {"SAY T\n", false, "", -14, 386},
      {"", true, "", -10, 382},
      {"SAY\n", true, "", -10, 382},
      {"SAY T\n", true, "FOO", -1, 194},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters);
    parsers::forgetKeywords();
    removeFile("QUILCRX.DAT");
    if (c.file) writeFile("QUILCRX.DAT", c.file);
    setPath(c.path ? dir() : "");
    doc({"/* rexx */", "say"});
    logLines();
    std::string parameters = c.parameters;
    EXPECT_EQ(qlprrexx(v, parameters.data()), c.rc);
    if (c.message == 194)
      EXPECT_TRUE(shown(194, {"FOO", "PRREXX"}));
    else
      EXPECT_TRUE(shown(c.message));
  }
}

TEST_F(RexxTest, SixtyKeywordsAreTheMostAndAFailedLoadIsTriedAgain) {
  std::string words;
  for (int i = 0; i < 61; ++i) words += "W" + std::to_string(100 + i) + " T\n";
  parsers::forgetKeywords();
  writeFile("QUILCRX.DAT", words);
  doc({"/* rexx */", "W100 W160"});
  logLines();
  EXPECT_EQ(run(v, "PRREXX ALL"), -13);
  EXPECT_TRUE(shown(385));
  // W100 to W160 are 61 words; cutting the last line leaves 60. They load without forgetKeywords,
  // so a failed load must not be kept as if it were done.
  words.erase(words.rfind("W160"));
  writeFile("QUILCRX.DAT", words);
  EXPECT_EQ(run(v, "PRREXX ALL"), 0);
  EXPECT_EQ(fontsOf(el(2)), "KKKK_AAAA");
}

TEST_F(RexxTest, AKeywordLineIsReadUpToItsLimitOnly) {
  // A flag letter past the 2500th byte of its line is not seen; one within it is, however
  // long the rest of the line.
  const struct {
    std::string file;
    int rc;
  } cases[] = {
      {"SAY" + std::string(2600, ' ') + "T\n", -10},
      {"SAY T" + std::string(100000, 'x') + "\nZZZ F\n", 0},
  };
  // In the first file the flag is byte 3 + 2600 + 1 = 2604, past the limit. In the second the long
  // rest has to be skipped up to the line's end, or ZZZ on the next line would not become a
  // keyword.
  for (const auto& c : cases) {
    parsers::forgetKeywords();
    writeFile("QUILCRX.DAT", c.file);
    doc({"/* rexx */", "say zzz"});
    at(1, 1);
    std::string all = "ALL";
    EXPECT_EQ(qlprrexx(v, all.data()), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(fontsOf(el(2)), "KKK_KKK");
    }
  }
}

TEST_F(RexxTest, ALongBadParameterIsShownCut) {
  doc({"/* rexx */"});
  logLines();
  // 45 letters are cut to 37 and three dots, 40 in all.
  std::string word(45, 'Q');
  EXPECT_EQ(run(v, "PRQL " + word), -1);
  EXPECT_TRUE(shown(194, {std::string(37, 'Q') + "...", "PRREXX"}));
}

TEST_F(RexxTest, NothingToParseAnswersOne) {
  doc({"/* rexx */"});
  // d->top stands before the first line, so the view is on no element that could be parsed.
  v->currentElement = d->top;
  EXPECT_EQ(run(v, "PRREXX"), 1);
}

TEST_F(RexxTest, PrcFailsAndDoesNothing) {
  doc({"/* rexx */", "say"});
  logLines();
  EXPECT_EQ(run(v, "PRC ALL"), -1);
  EXPECT_EQ(fontsOf(el(2)), std::string(3, el(2)->defaultFont));
  EXPECT_FALSE(shown(990, {"PRC"}));
}

}  // namespace
