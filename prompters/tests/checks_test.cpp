// The field checks and value routines the dialogs share, and the host name rules behind them.
#include <gtest/gtest.h>

#include <vector>

#include "prompters/bind/record.h"
#include "prompters/checks.h"
#include "prompters/namecheck.h"
#include "prompters/rpg/prompter.h"

namespace prompters {
namespace {

// A combination box as the checks see it.
class Combo : public NameControl {
 public:
  Combo(std::string text, ValueTable items = {}) : text_(std::move(text)) {
    for (const char* i : items) items_.emplace_back(i);
  }
  std::string text() const override { return text_; }
  std::size_t itemCount() const override { return items_.size(); }
  std::string itemText(std::size_t i) const override { return items_.at(i); }

 private:
  std::string text_;
  std::vector<std::string> items_;
};

TEST(HostNameRules, SimpleAndQuotedNames) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"ABC", true},        {"abc", true},         {"$LIB#1@", true},   {"A_B.C", true},
      {"ABCDEFGHIJ", true}, {"ABCDEFGHIJK", false}, {"", false},        {"1ABC", false},
      {"_ABC", false},      {"AB C", false},       {"ABC*", false},     {"A/B", false},
      {"\"abc\"", true},    {"\"a b\"", false},    {"\"a*\"", false},   {"\"\"", false},
      {"\"abc", false},     {"\"abcdefgh\"", true}, {"\"abcdefghi\"", false},
  };
  for (const Case& c : cases) {
    char scratch[14];
    EXPECT_EQ(namecheck::VfyKOSName("SYS", c.name, 1, scratch) == 0, c.valid) << c.name;
  }
}

TEST(CheckObjectName, ControlTextIsTrimmedAndUpperCasedUnlessQuoted) {
  std::string name;
  Combo plain("  abc \t");
  EXPECT_EQ(checkObjectName(&plain, "SYS", name, {}, 0, 0), kTypedName);
  EXPECT_EQ(name, "ABC");

  Combo quoted("\"abc\"");
  EXPECT_EQ(checkObjectName(&quoted, "SYS", name, {}, 0, 0), kTypedName);
  EXPECT_EQ(name, "\"abc\"");

  Combo empty("   ");
  EXPECT_EQ(checkObjectName(&empty, "SYS", name, {}, 0, 0), kEmptyName);
  Combo tooLong("ABCDEFGHIJK");
  EXPECT_EQ(checkObjectName(&tooLong, "SYS", name, {}, 0, 0), kInvalid);
  Combo bad("1ABC");
  EXPECT_EQ(checkObjectName(&bad, "SYS", name, {}, 0, 0), kInvalid);
}

TEST(CheckObjectName, SpecialValuesFromTheControlIgnoreCaseFromTheTableExactly) {
  std::string name;
  Combo entmod("*first", bind::entmodNameValues);
  EXPECT_EQ(checkObjectName(&entmod, "SYS", name, bind::entmodNameValues, 4, 0), 1);
  EXPECT_EQ(name, "*FIRST");

  // Without a control the table is searched exactly: lower case is no special value, and
  // "*first" is then no valid name either.
  name = "*LIBL";
  EXPECT_EQ(checkObjectName(nullptr, "SYS", name, bind::entmodLibraryValues, 4, 0), 1);
  name = "*libl";
  EXPECT_EQ(checkObjectName(nullptr, "SYS", name, bind::entmodLibraryValues, 4, 0), kInvalid);
  // Only the first `count` entries count.
  name = "*USRLIBL";
  EXPECT_EQ(checkObjectName(nullptr, "SYS", name, bind::entmodLibraryValues, 3, 0), kInvalid);

  name = "ABCDEFGHIJK";
  EXPECT_EQ(checkObjectName(nullptr, "SYS", name, {}, 0, 0), kInvalid);
}

TEST(CheckObjectName, GenericNameChecksWithoutItsFinalStar) {
  std::string name = "abc*";
  EXPECT_EQ(checkObjectName(nullptr, "SYS", name, {}, 0, 1), kTypedName);
  EXPECT_EQ(name, "ABC*");
  name = "ABC*";
  EXPECT_EQ(checkObjectName(nullptr, "SYS", name, {}, 0, 0), kInvalid);
  name = "*";
  EXPECT_EQ(checkObjectName(nullptr, "SYS", name, {}, 0, 1), kInvalid);
}

TEST(CheckQualifiedName, ModuleServiceProgramAndBindingDirectoryEntries) {
  struct Case {
    const char* entry;
    int16_t module, serviceProgram, bindingDirectory;
  } cases[] = {
      {"LIB/ MOD", kContainsBlank, kContainsBlank, kContainsBlank},
      {"*libl/abc", kValid, kValid, kValid},
      {"  mylib/mod1  ", kValid, kValid, kValid},
      {"/MOD", kBadLibraryPart, kBadLibraryPart, kBadLibraryPart},
      {"LIB/", kBadNamePart, kBadNamePart, kBadNamePart},
      {"*LIBL/ABC*", kValid, kValid, kBadNamePart},
      {"*ALL", kValid, kBadNamePart, kBadNamePart},
      {"*SRCLIB/*ALL", kValid, kBadNamePart, kBadNamePart},
      {"*CURLIB/X", kValid, kBadLibraryPart, kValid},
      {"1LIB/X", kBadLibraryPart, kBadLibraryPart, kBadLibraryPart},
      {"MOD", kValid, kValid, kValid},
      {"A/B/C", kBadNamePart, kBadNamePart, kBadNamePart},
      {"", kBadNamePart, kBadNamePart, kBadNamePart},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checkQualifiedName("SYS", c.entry, bind::moduleNames, bind::moduleLibraries, 1, 4, 1),
              c.module)
        << c.entry;
    EXPECT_EQ(checkQualifiedName("SYS", c.entry, {}, bind::serviceProgramLibraries, 0, 2, 1),
              c.serviceProgram)
        << c.entry;
    EXPECT_EQ(checkQualifiedName("SYS", c.entry, {}, bind::bindingDirectoryLibraries, 0, 4, 0),
              c.bindingDirectory)
        << c.entry;
  }
}

TEST(CheckTargetRelease, SixCharactersVRMWithDigits) {
  struct Case {
    const char* text;
    int16_t result;
  } cases[] = {{"V4R1M0", kValid}, {"v4r1m0", kValid}, {" V4R1M0 ", kInvalid},
               {"V4R1", kInvalid}, {"VAR1M0", kInvalid}, {"V4R1MX", kInvalid},
               {"X4R1M0", kInvalid}, {"", kInvalid}};
  for (const Case& c : cases) {
    Combo box(c.text);
    EXPECT_EQ(checkTargetRelease(&box), c.result) << c.text;
  }
  EXPECT_EQ(checkTargetRelease(nullptr), kInvalid);
}

TEST(QuoteText, QuotedTextStaysOthersAreQuotedWithQuotesDoubled) {
  EXPECT_EQ(quoteText("'ABC'"), "'ABC'");
  EXPECT_EQ(quoteText("A'B"), "'A''B'");
  EXPECT_EQ(quoteText("'"), "''''");
  EXPECT_EQ(quoteText(""), "''");
  EXPECT_EQ(quoteText("It's"), "'It''s'");
}

TEST(QuoteText, TextInQuotesWithALoneQuoteInsideIsQuotedWhole) {
  // Taken unchanged, such a text would close the value early and add to the command.
  EXPECT_EQ(quoteText("'a') AUT(*ALL) TEXT('b'"), "'''a'') AUT(*ALL) TEXT(''b'''");
  EXPECT_EQ(quoteText("'A'B'"), "'''A''B'''");
  EXPECT_EQ(quoteText("'''"), "''''''''");
  // Doubled quotes inside keep a quoted text as it is.
  EXPECT_EQ(quoteText("'It''s'"), "'It''s'");
  EXPECT_EQ(quoteText("''''"), "''''");
  EXPECT_EQ(quoteText("''"), "''");
}

TEST(TrimText, WhiteSpaceAtEitherEnd) {
  EXPECT_EQ(trimLeading(" \t\r\nA B \v\f"), "A B \v\f");
  EXPECT_EQ(trimTrailing(" \tA B \v\f\r\n"), " \tA B");
  EXPECT_EQ(trimText("  \n "), "");
}

TEST(RpgCheckObjectName, ListMatchKeepsTheTextAsTyped) {
  std::string name;
  Combo curlib("  *curlib ", rpg::programLibraryValues);
  EXPECT_EQ(rpg::checkObjectName(&curlib, "SYS", name, rpg::programLibraryValues, 2), 1);
  EXPECT_EQ(name, "*curlib");

  Combo mylib("mylib", rpg::programLibraryValues);
  EXPECT_EQ(rpg::checkObjectName(&mylib, "SYS", name, rpg::programLibraryValues, 2), kTypedName);
  EXPECT_EQ(name, "MYLIB");

  Combo quoted("\"MyLib\"", rpg::programLibraryValues);
  EXPECT_EQ(rpg::checkObjectName(&quoted, "SYS", name, rpg::programLibraryValues, 2), kTypedName);
  EXPECT_EQ(name, "\"MyLib\"");

  Combo empty("", rpg::programLibraryValues);
  EXPECT_EQ(rpg::checkObjectName(&empty, "SYS", name, rpg::programLibraryValues, 2), kEmptyName);

  // No generic names here: a final "*" goes to the name check.
  Combo generic("ABC*");
  EXPECT_EQ(rpg::checkObjectName(&generic, "SYS", name, {}, 0), kInvalid);

  name = "*CURLIB";
  EXPECT_EQ(rpg::checkObjectName(nullptr, "SYS", name, rpg::programLibraryValues, 2), 1);
}

TEST(RpgCheckQuotedText, AtMostTwoCharactersDoubledQuotesCountOnce) {
  struct Case {
    const char* text;
    bool accepted;
  } cases[] = {{"", true},         {"|", true},     {"| ", true},     {"abc", false},
               {"''", true},       {"'|'", true},   {"'| '", true},   {"'abc'", false},
               {"''''", true},     {"'''", false},  {"'a'b'", false}, {"'a'''", true},
               {"''''''", true},   {"''''''''", false}, {"'x", true}, {"'xy", false}};
  for (const Case& c : cases) EXPECT_EQ(rpg::checkQuotedText(c.text), c.accepted) << c.text;
}

}  // namespace
}  // namespace prompters
