#include <gtest/gtest.h>

#include <string>

#include "model/simple_name.h"

namespace {

TEST(SimpleName, FromTextTable) {
    const std::pair<std::string, std::string> cases[] = {
        {"mylib", "MYLIB     "},
        {"ABCDEFGHIJKL", "ABCDEFGHIJ"},
        {"", "          "},
        {"\"MyLib\"", "\"MyLib\"   "},
        {"  \"ab\"", "  \"ab\"    "},        // leading blanks, then quoted: case kept
        {"\"abc", "\"ABC      "},            // no closing quote: upper-cased
        {"\"", "\"         "},               // a lone quote counts as quoted
        {"\"ab\"  ", "\"ab\"      "},        // trailing blanks after the closing quote
        {"*text", "*TEXT     "},
        {"\"quoted name is long\"", "\"QUOTED NA"},  // cut first, then tested: not quoted
        {"caf\xe9", "CAF\xe9      "},        // bytes above 0x7F are not letters here
        {"a\tb", "A\tB       "},
    };
    for (const auto& [in, out] : cases) {
        SimpleName n(in);
        EXPECT_EQ(n.str(), out) << in;
        EXPECT_EQ(n.len(), 10u);
    }
}

TEST(SimpleName, CutComesBeforeTheQuotedTest) {
    // Eleven characters with quotes at both ends: the closing quote is cut away.
    EXPECT_EQ(SimpleName("\"abcdefghi\"").str(), "\"ABCDEFGHI");
    // Exactly ten: the quotes stay and so does the case.
    EXPECT_EQ(SimpleName("\"abcdefgh\"").str(), "\"abcdefgh\"");
}

TEST(SimpleName, FromTenByteFieldKeepsNuls) {
    const char field[] = {'a', 'b', '\0', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'X', 'Y'};
    SimpleName n = SimpleName::fromField(field);
    ASSERT_EQ(n.len(), 10u);
    EXPECT_EQ(n.str(), std::string("AB\0CDEFGHI", 10));
    // Only the characters before the NUL count for the quoted test.
    const char quoted[] = {'"', 'x', '"', '\0', 'y', 'z', ' ', ' ', ' ', ' '};
    EXPECT_EQ(SimpleName::fromField(quoted).str(), std::string("\"x\"\0yz    ", 10));
}

TEST(SimpleName, TextPointersAreReadAsTextNotAsFields) {
    const char* shortText = "pgm1";  // five bytes with its NUL: never read beyond them
    EXPECT_EQ(SimpleName(shortText).str(), "PGM1      ");
    EXPECT_EQ(SimpleName(static_cast<const char*>(nullptr)).str(), "          ");
}

TEST(SimpleName, FlagsDefaultAndComparison) {
    EXPECT_EQ(SimpleName::fromFlag(true).str(), "*YES      ");
    EXPECT_EQ(SimpleName::fromFlag(false).str(), "*NO       ");
    SimpleName empty;
    EXPECT_EQ(empty.len(), 0u);
    EXPECT_EQ(SimpleName("lib"), SimpleName("LIB"));
    EXPECT_NE(SimpleName("\"lib\""), SimpleName("\"LIB\""));
    SimpleName copy = SimpleName("x");
    EXPECT_STREQ(copy.text(), "X         ");
}

}  // namespace
