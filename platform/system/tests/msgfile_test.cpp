#include "platform/system/msgfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::system::MessageFile;

TEST(MessageFile, ParsesOnlyWellFormedLines) {
  auto f = MessageFile::parse(
      "# comment 1 E not a message\n"
      "\n"
      "   \t\n"
      "1 I First\n"
      "2 E  Two blanks keep the second\n"
      "3 W\n"
      "4 S Windows line end\r\n"
      "12x E bad number\n"
      " 5 E leading blank\n"
      "6 EE two letters\n"
      "7  E two blanks before the letter\n"
      "8 1 digit severity\n"
      "9 E last line without line end");
  ASSERT_TRUE(f.loaded());
  struct Case { int number; char severity; const char* text; };
  const Case cases[] = {{1, 'I', "First"}, {2, 'E', " Two blanks keep the second"},
                        {3, 'W', ""},      {4, 'S', "Windows line end"},
                        {9, 'E', "last line without line end"}};
  for (const auto& c : cases) {
    const auto* m = f.find(c.number);
    ASSERT_NE(m, nullptr) << c.number;
    EXPECT_EQ(m->severity, c.severity) << c.number;
    EXPECT_EQ(m->text, c.text) << c.number;
  }
  EXPECT_EQ(f.size(), std::size(cases));
  for (int missing : {5, 6, 7, 8, 12, 0, -1}) EXPECT_EQ(f.find(missing), nullptr) << missing;
}

TEST(MessageFile, FirstOfTwoEqualNumbersWins) {
  auto f = MessageFile::parse("7 I first\n7 E second\n");
  ASSERT_NE(f.find(7), nullptr);
  EXPECT_EQ(f.find(7)->text, "first");
}

TEST(MessageFile, FormatsNineInsertsOnce) {
  auto f = MessageFile::parse(
      "1 E %1-%2-%3-%4-%5-%6-%7-%8-%9\n"
      "2 E 100%% %0 %a %1 end%\n"
      "3 E [%1] [%2]\n");
  std::vector<std::string> nine{"a", "b", "c", "d", "e", "f", "g", "h", "i", "ignored"};
  EXPECT_EQ(f.format(1, nine), "a-b-c-d-e-f-g-h-i");
  // Only %1..%9 are inserts; a missing insert becomes empty; inserted text is not rescanned.
  EXPECT_EQ(f.format(2, {"%2"}), "100%% %0 %a %2 end%");
  EXPECT_EQ(f.format(3, {"x"}), "[x] []");
  EXPECT_EQ(f.format(4, {"x"}), std::nullopt);
}

TEST(MessageFile, FindsBuildCopyExactlyThenWithoutCase) {
  for (const char* name : {"Systest.msg", "SYSTEST.MSG", "systest.MSG"}) {
    auto f = MessageFile::open(name);
    ASSERT_TRUE(f.loaded()) << name;
    EXPECT_EQ(f.path(), std::string(VANT_LIB_DIR) + "/Systest.msg");
    EXPECT_EQ(f.format(101, {"A.INI", "/tmp"}), "File A.INI not found in /tmp.");
    ASSERT_NE(f.find(102), nullptr);
    EXPECT_EQ(f.find(102)->text, "Line");
  }
  EXPECT_EQ(&MessageFile::shared("SYSTEST.MSG"), &MessageFile::shared("SYSTEST.MSG"));
  EXPECT_TRUE(MessageFile::shared("SYSTEST.MSG").loaded());
}

TEST(MessageFile, MissingFileIsAClearResult) {
  for (const char* name : {"NOSUCH.MSG", "", "../lib/Systest.msg", "/etc/passwd"}) {
    auto f = MessageFile::open(name);
    EXPECT_EQ(f.status(), MessageFile::Status::NotFound) << name;
    EXPECT_EQ(f.find(100), nullptr);
    EXPECT_EQ(f.format(100, {"x"}), std::nullopt);
  }
  EXPECT_EQ(MessageFile::openPath("/nonexistent/X.MSG").status(), MessageFile::Status::NotFound);
}
