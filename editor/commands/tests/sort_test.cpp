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

// `count` texts, each one of `beginnings` then up to `tail` - 1 letters of both cases, digits and
// blanks, from a fixed sequence seeded with `seed`.
std::vector<std::string> textsFrom(int count, unsigned seed,
                                   const std::vector<std::string>& beginnings, unsigned tail) {
  std::vector<std::string> texts;
  unsigned x = seed;
  const char alphabet[] = "aAbB 019z";
  for (int i = 0; i < count; ++i) {
    x = x * 1103515245u + 12345u;
    std::string t = beginnings[(x >> 16) % beginnings.size()];
    x = x * 1103515245u + 12345u;
    for (unsigned n = (x >> 16) % tail; n > 0; --n) {
      x = x * 1103515245u + 12345u;
      t += alphabet[(x >> 16) % 9];
    }
    texts.push_back(t);
  }
  return texts;
}

// Texts of up to 20 characters: one of a few long common beginnings, then a few letters of
// both cases, digits and blanks, with many equal keys, so that ties, padding and short texts
// all occur beyond the first bytes.
std::vector<std::string> mixedTexts(int count) {
  return textsFrom(count, 7, {"", "abcdefgh", "abcdefg", "ABCDEFGH", "12345678 ", "abcdefgh  "}, 11);
}

class SortOrderTest : public StateTest {
 protected:
  struct Case {
    const char* order;
    std::vector<ReferenceKey> keys;
  };
  void expectPlainOrder(const std::vector<std::string>& texts, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      std::string command = std::string("SORT * ") + c.order;
      std::vector<ReferenceKey> keys = c.keys;
      for (const ReferenceKey& k : keys)
        command += " " + std::to_string(k.first) + " " + std::to_string(k.last);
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
};

TEST_F(SortOrderTest, OrdersAsAPlainSortOfTheSameKeys) {
  expectPlainOrder(mixedTexts(400),
                   {{"A", {}},  {"D", {}},  {"AI", {}},  {"DI", {}}, {"A", {{3, 5}}}, {"D", {{2, 4}, {1, 1}}},
                    {"AI", {{1, 300}, {301, 400}}},  {"D", {{2, 200}, {1, 2}}},  {"AN", {{1, 4}}},
                    {"DN", {{2, 5}, {6, 13}}},  {"AN", {{9, 12}, {1, 20}}},  {"A", {{12, 2499}}},
                    {"DI", {{1, 2}, {3, 2499}}}});
}

// Enough texts that the sort shares its work out among threads where the machine has the cores.
TEST_F(SortOrderTest, ALargeRangeOrdersAsAPlainSortToo) {
  expectPlainOrder(mixedTexts(40000), {{"A", {}}, {"D", {{2, 200}, {1, 2}}}});
}

// Texts of up to 70 characters that share beginnings longer than the bytes a sort keeps of
// each key up front, some of them just one column short of one another or ending in blanks, so
// that order beyond those bytes, padding there and ties all occur on the threaded path.
std::vector<std::string> longTexts(int count) {
  const std::string common = "MOVE WS-COUNTER TO RESULT-FIELD OF";
  return textsFrom(count, 11,
                   {"", common, common.substr(0, 31), common.substr(0, 32), common + "  ",
                    "MOVE WS-COUNTER TO RESULT-FIELD-X"},
                   37);
}

TEST_F(SortOrderTest, LongTextsOrderAsAPlainSortBeyondTheirFirstBytes) {
  expectPlainOrder(longTexts(40000), {{"A", {}}, {"A", {{3, 40}}}, {"D", {{20, 2499}, {1, 19}}}});
}

}  // namespace

class SortUndoTest : public StateTest {
 protected:
  // What a user can see of the document after each command: per element its text, classes,
  // prefix data and marks, then the cursor, the change count, whether undo and redo can go, and
  // what the command showed.
  std::vector<std::string> snapshotsAfter(const std::vector<std::string>& commands) {
    std::vector<std::string> states;
    for (const std::string& c : commands) {
      const int rc = run(v, c);
      std::string s = c + " -> " + std::to_string(rc) + "\n";
      int n = 0;
      for (const Element* e = d->top; e; e = e->next, ++n) {
        s += std::to_string(n) + " [" + text(e) + "] class " + std::to_string(e->classMask) +
             " prefix " + (e->prefixText ? e->prefixText : "-") + " font " + e->defaultFont +
             " flags " + std::to_string(e->flags & ~ELEM_UNDO_OPEN);
        for (const MarkNode* m = e->markList; m; m = m->next)
          s += " mark " + std::string(m->mark->name ? m->mark->name : "") + " " +
               std::to_string(m->mark->firstColumn) + "-" + std::to_string(m->mark->lastColumn);
        s += "\n";
      }
      s += "cursor " + std::to_string(number(d, v->currentElement)) + "," +
           std::to_string(v->cursorColumn) + " changes " + std::to_string(d->changeCount) +
           " undo " + std::to_string(undocanundo(d->undoStore)) + " redo " +
           std::to_string(undocanredo(d->undoStore)) + "\n";
      for (const std::string& line : logLines()) s += "shown " + line + "\n";
      states.push_back(s);
    }
    return states;
  }
  void TearDown() override {
    lexundomanychanges(true);
    StateTest::TearDown();
  }
};

TEST_F(SortUndoTest, UndoAndRedoOfASortAreThoseOfOneEntryPerText) {
  struct Case {
    const char* name;
    std::vector<std::string> commands;
  } cases[] = {
      {"undo, redo, undo", {"SORT", "CHECK", "UNDO", "UNDO -1", "UNDO"}},
      {"descending part", {"SORT +4 D", "CHECK", "UNDO", "UNDO -1"}},
      {"an insert in the same step", {"INSERT q", "SORT", "CHECK", "UNDO", "UNDO -1"}},
      {"two sorts in one step", {"SORT", "SORT * D", "CHECK", "UNDO", "UNDO -1", "UNDO -1"}},
      {"a sort after an undo", {"SORT", "CHECK", "UNDO", "SORT * D 2 3", "CHECK", "UNDO", "UNDO -1"}},
      {"undone twice over", {"SORT", "CHECK", "SORT D", "CHECK", "UNDO 2", "UNDO -2", "UNDO"}},
      {"deleted after the sort", {"SORT", "DELETE", "CHECK", "UNDO", "UNDO -1"}},
  };
  const std::vector<std::string> texts = {"e3", "b1", "d", "a22", "c", "b1", "f"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> seen[2];
    for (int many = 0; many < 2; ++many) {
      lexundomanychanges(many == 1);
      doc(texts);
      el(2)->classMask = 0x80000005u;
      el(4)->classMask = 0x80000002u;
      std::free(el(3)->prefixText);
      el(3)->prefixText = lexstrdup("pre");
      at(2, 2);
      ASSERT_EQ(run(v, "MARK SET A"), 0);
      at(6, 1);
      ASSERT_EQ(run(v, "MARK SET B"), 0);
      at(1, 1);
      run(v, "CHECK");
      logLines();
      seen[many] = snapshotsAfter(c.commands);
    }
    EXPECT_EQ(seen[1], seen[0]);
  }
}
