// SORT as a user runs it: targets, orders, key columns, show elements and refusals.
#include "state_fixture.h"

#include "model/internal.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

using editortest::lines;
using statetest::Edit;
using statetest::Lines;
using statetest::StateTest;

namespace {

class SortTest : public StateTest {};

TEST_F(SortTest, TargetsOrdersAndKeys) {
  const Edit cases[] = {
      {{"c", "a", "b"}, 2, 1, "SORT", 0, {"a", "b", "c"}},
      {{"z", "xx  b", "yy  d", "ww  c"}, 2, 1, "SORT * D 5 8", 0, {"z", "yy  d", "ww  c", "xx  b"}},
      {{"d", "c", "b", "a"}, 2, 1, "SORT 3", 0, {"d", "b", "c", "a"}},
      {{"d", "c", "b", "a"}, 1, 1, "SORT +2", 0, {"b", "c", "d", "a"}},
      {{"10", "9", "100"}, 1, 1, "SORT * AN 1 5", 0, {"9", "10", "100"}},
      {{"10", "9", "100"}, 1, 1, "SORT * A 1 5", 0, {"10", "100", "9"}},
      {{"123456789012345678901234567890", "5"}, 1, 1, "SORT * AN 1 40", 0,
       {"5", "123456789012345678901234567890"}},
      {{"b", "A", "c"}, 1, 1, "SORT * AI", 0, {"A", "b", "c"}},
      {{"abc", "a", "ab"}, 1, 1, "SORT * A 2 3", 0, {"a", "ab", "abc"}},
      {{"x", "c", "a", "b"}, 1, 1, "SORT \"a\"", 0, {"a", "c", "x", "b"}},
      {{"c", "b", "a"}, 1, 1, "SORT * D 5 3", -2, {"c", "b", "a"}},
      {{"c", "b", "a"}, 1, 1, "SORT * D 5", -2, {"c", "b", "a"}},
      {{"c", "b", "a"}, 1, 1, "SORT * X", -2, {"c", "b", "a"}},
      {{"c", "b", "a"}, 1, 1, "SORT 9", -2, {"c", "b", "a"}},
      {{"c", "b", "a"}, 1, 1, "SORT \"zz\"", 1, {"c", "b", "a"}},
      {{"c", "b", "a"}, 1, 1, "SORT Mnone", 1, {"c", "b", "a"}},
  };
  for (const Edit& c : cases) expectEdit(c);
}

TEST_F(SortTest, MessagesOfTheRefusals) {
  doc({"c", "b", "a"});
  struct Case {
    const char* command;
    int message;
  } cases[] = {{"SORT * D 5 3", 568}, {"SORT * A 1", 563}, {"SORT * Q", 570}, {"SORT 7", 564},
               {"SORT B", 567}};
  for (const Case& c : cases) {
    logLines();
    run(v, c.command);
    EXPECT_TRUE(shown(c.message, {"SORT"})) << c.command;
  }
  v->viewFlags |= VIEW_READONLY;
  EXPECT_EQ(run(v, "SORT"), -5);
  EXPECT_TRUE(shown(147, {"SORT"}));
  v->viewFlags &= ~VIEW_READONLY;
}

TEST_F(SortTest, ShowElementsKeepTheirPlaces) {
  doc({"c", "note", "a", "b"});
  el(2)->flags2 |= ELEM2_SHOWMSG;
  lexnumberstale(d);
  at(1, 1);
  EXPECT_EQ(run(v, "SORT *"), 0);
  EXPECT_EQ(lines(d), (Lines{"a", "note", "b", "c"}));
}

TEST_F(SortTest, ARectangleBlockSortsOnItsColumns) {
  doc({"1b", "2a", "3c"});
  at(1, 2);
  run(v, "BLOCK MARK RECTANGLE");
  at(3, 2);
  run(v, "BLOCK MARK");
  EXPECT_EQ(run(v, "SORT B"), 0);
  EXPECT_EQ(lines(d), (Lines{"2a", "1b", "3c"}));
  logLines();
  EXPECT_EQ(run(v, "SORT B A 1 2"), -2);
  EXPECT_TRUE(shown(568, {"SORT"}));
}

// The ordering written out plainly, column by column, to check the sort against: texts
// padded with blanks, a text short of a key first, exact up to a zero byte, numbers by their
// leading digits, equal keys in their old order.
struct ReferenceKey {
  int first, last;
};
int referenceCompare(const std::string& a, const std::string& b,
                     const std::vector<ReferenceKey>& keys, char mode) {
  for (const ReferenceKey& k : keys) {
    int l1 = static_cast<int>(a.size()), l2 = static_cast<int>(b.size()), f = k.first, l = k.last;
    int r = 0;
    if (l1 < f && l2 < f) continue;
    if (l1 < f) return -1;
    if (l2 < f) return 1;
    if (l1 < l && l2 < l) l = std::max(l1, l2);
    auto col = [](const std::string& t, int c) {
      return static_cast<unsigned char>(c <= static_cast<int>(t.size()) ? t[c - 1] : ' ');
    };
    if (mode == 'N') {
      std::string x, y;
      for (int c = f; c <= l; ++c) {
        x += static_cast<char>(col(a, c));
        y += static_cast<char>(col(b, c));
      }
      long m = std::strtol(x.c_str(), nullptr, 10), n = std::strtol(y.c_str(), nullptr, 10);
      r = m < n ? -1 : m > n;
    } else {
      for (int c = f; c <= l && !r; ++c) {
        int x = col(a, c), y = col(b, c);
        if (mode == 'I') {
          x = std::toupper(x);
          y = std::toupper(y);
        }
        r = x < y ? -1 : x > y;
      }
    }
    if (r) return r;
  }
  return 0;
}

TEST_F(SortTest, OrdersAsAPlainSortOfTheSameKeys) {
  // Texts of up to 20 characters: one of a few long common beginnings, then a few letters of
  // both cases, digits and blanks, with many equal keys, so that ties, padding and short texts
  // all occur beyond the first bytes.
  std::vector<std::string> texts;
  unsigned x = 7;
  const char alphabet[] = "aAbB 019z";
  const char* beginnings[] = {"", "abcdefgh", "abcdefg", "ABCDEFGH", "12345678 ", "abcdefgh  "};
  for (int i = 0; i < 400; ++i) {
    x = x * 1103515245u + 12345u;
    std::string t = beginnings[(x >> 16) % 6];
    x = x * 1103515245u + 12345u;
    for (unsigned n = (x >> 16) % 11; n > 0; --n) {
      x = x * 1103515245u + 12345u;
      t += alphabet[(x >> 16) % 9];
    }
    texts.push_back(t);
  }
  struct Case {
    const char* order;
    std::vector<ReferenceKey> keys;
  } cases[] = {
      {"A", {}},  {"D", {}},  {"AI", {}},  {"DI", {}}, {"A", {{3, 5}}}, {"D", {{2, 4}, {1, 1}}},
      {"AI", {{1, 300}, {301, 400}}},  {"D", {{2, 200}, {1, 2}}},  {"AN", {{1, 4}}},
      {"DN", {{2, 5}, {6, 13}}},  {"AN", {{9, 12}, {1, 20}}},  {"A", {{12, 2499}}},  {"DI", {{1, 2}, {3, 2499}}},
  };
  for (const Case& c : cases) {
    std::string command = std::string("SORT * ") + c.order;
    std::vector<ReferenceKey> keys = c.keys;
    for (const ReferenceKey& k : keys) command += " " + std::to_string(k.first) + " " + std::to_string(k.last);
    if (keys.empty()) keys.push_back({1, 2499});
    SCOPED_TRACE(command);
    doc(texts);
    at(1, 1);
    ASSERT_EQ(run(v, command), 0);
    const char mode = c.order[1];
    const bool descending = c.order[0] == 'D';
    std::vector<std::string> expected = texts;
    std::stable_sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
      int r = referenceCompare(a, b, keys, mode);
      return descending ? r > 0 : r < 0;
    });
    EXPECT_EQ(lines(d), expected);
  }
}

}  // namespace
