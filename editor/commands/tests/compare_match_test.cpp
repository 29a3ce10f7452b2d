// The matching under COMPARE: line hashes under the options and the lines it pairs.
#include "commands/compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

uint32_t hashOf(const std::string& s, gfc::Options o) { return gfc::lineHash(s.data(), s.size(), o); }

gfc::Options opts(bool leading, bool trailing, bool all, bool ignoreCase) {
  gfc::Options o;
  o.leading = leading;
  o.trailing = trailing;
  o.all = all;
  o.ignoreCase = ignoreCase;
  return o;
}

TEST(CompareHash, TheOptionsDecideWhichLinesHashAlike) {
  struct Case {
    const char* x;
    const char* y;
    gfc::Options o;
    bool same;
  } cases[] = {
      {"  A", "A", opts(true, false, false, false), true},
      {"  A", "A", opts(false, false, false, false), false},
      {"\tA", "A", opts(true, false, false, false), true},
      {"   ", "", opts(false, true, false, false), true},
      {"A  ", "A", opts(false, true, false, false), true},
      {"A  ", "A", opts(false, false, false, false), false},
      {"A B", "AB", opts(false, false, true, false), true},
      {"A B", "AB", opts(true, true, false, false), false},
      {"abc", "ABC", opts(false, false, false, true), true},
      {"abc", "ABC", opts(true, true, true, false), false},
      {"AB", "BA", opts(false, false, false, false), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hashOf(c.x, c.o) == hashOf(c.y, c.o), c.same) << '"' << c.x << "\" \"" << c.y << '"';
  EXPECT_EQ(hashOf("", opts(false, false, false, false)), 0u);
  // Only the first 2500 characters taken count.
  std::string a(2500, 'x'), b = a;
  a += 'a';
  b += 'b';
  EXPECT_EQ(hashOf(a, gfc::Options{}), hashOf(b, gfc::Options{}));
}

// The unmatched lines (1..N) of two documents of one-letter lines.
std::vector<int> unmatched(const std::string& first, const std::string& second,
                           gfc::Matching* out = nullptr) {
  std::vector<uint32_t> h{0};
  for (char c : first + second) h.push_back(static_cast<uint32_t>(c) * 7919u);
  gfc::Matching m;
  gfc::match(h, static_cast<int>(first.size()), m);
  std::vector<int> lines;
  for (size_t i = 1; i < h.size(); ++i)
    if (!m.link[i]) lines.push_back(static_cast<int>(i));
  if (out) *out = m;
  return lines;
}

TEST(CompareMatch, OnlyLinesWithoutCounterpartStayUnmatched) {
  struct Case {
    const char* first;
    const char* second;
    std::vector<int> unmatched;
  } cases[] = {
      {"xaby", "xacy", {3, 7}},
      {"abcd", "abcd", {}},
      {"", "", {}},
      {"abc", "", {1, 2, 3}},
      {"", "ab", {1, 2}},
      // A line found once in each document anchors a match amid differences.
      {"pqUr", "stUw", {1, 2, 4, 5, 6, 8}},
      // Repeated lines match from the documents' ends inwards.
      {"aaa", "aaaa", {7}},
      {"abxcd", "abcd", {3}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(unmatched(c.first, c.second), c.unmatched) << c.first << " / " << c.second;
}

TEST(CompareMatch, LinksPairTheDocumentsBothWaysAndStatesFollow) {
  gfc::Matching m;
  unmatched("xaby", "xacy", &m);
  EXPECT_EQ(m.a, 4);
  EXPECT_EQ(m.b, 4);
  const std::vector<int32_t> links{0, 5, 6, 0, 8, 1, 2, 0, 4};
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(m.link[i], links[i]) << i;
  EXPECT_EQ(m.state[1], gfc::kMatched);
  EXPECT_EQ(m.state[3], gfc::kFirst);
  EXPECT_EQ(m.state[7], gfc::kSecond);
  // The two sides of one difference share its block number; the next block takes another.
  unmatched("xaybz", "xcyzd", &m);
  EXPECT_EQ(m.block[2], m.block[7]);
  EXPECT_NE(m.block[4], m.block[2]);
  EXPECT_GE(m.block[2], 1);
  EXPECT_LE(m.block[4], 3);
}

TEST(CompareColours, CodesMapThroughTheTableAndTheLastPairCatchesTheRest) {
  EXPECT_EQ(gfc::colourValue(7), 1);
  EXPECT_EQ(gfc::colourValue(6), 15);
  EXPECT_EQ(gfc::colourValue(13), 4);
  EXPECT_EQ(gfc::colourValue(0), 16);
  EXPECT_EQ(gfc::colourValue(99), 16);
}

}  // namespace
