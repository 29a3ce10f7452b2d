// The prefix area parameters: what PREFIXENTRY answers and how SET PREFIXFORMAT numbers a
// document whose prefixes do not ascend.
#include <vector>

#include "sq_fixture.h"

using setquerytest::SetQueryTest;

namespace {

std::vector<uint32_t> numbers(const Document* d) {
  std::vector<uint32_t> out;
  for (Element* e = d->top->next; e; e = e->next) out.push_back(e->prefixNumber);
  return out;
}

// The pending entry is answered as typed, only the blanks around it dropped: a prefix command
// may rely on the blanks inside it.
TEST_F(SetQueryTest, PrefixEntryAnswerKeepsInnerBlanks) {
  DocView* v = make({"a", "b"});
  ASSERT_EQ(set(v, "PREFIXENTRY   cc  10 x  "), 0);
  EXPECT_EQ(value(v, "PREFIXENTRY"), "cc  10 x");
  ASSERT_EQ(set(v, "PREFIXENTRY    "), 0);
  EXPECT_EQ(answer(v, "PREFIXENTRY"), "PREFIXENTRY ");
}

// Prefixes that do not ascend are renumbered from 100 in steps of 100 as PREFIXRENUMBER does;
// where those numbers do not fit the format, the prefixes stay as they were and AUTOPREFIX
// stays OFF rather than holding numbers the format cannot show.
TEST_F(SetQueryTest, PrefixFormatRenumbersOnlyWhatFits) {
  struct Case {
    const char* format;
    const char* number;  // the digits that begin every line
    std::vector<uint32_t> want;
    const char* autoprefix;
    const char* firstPrefix;
  } cases[] = {
      {"999X", "005", {100, 200, 300}, "ON", "100a"},
      {"99X", "05", {5, 5, 5}, "OFF", "05a"},
  };
  for (const Case& c : cases) {
    std::string n = c.number;
    DocView* v = make({n + "aone", n + "btwo", n + "cthree"});
    EXPECT_EQ(set(v, std::string("PREFIXFORMAT ") + c.format), 5) << c.format;
    EXPECT_EQ(numbers(v->document), c.want) << c.format;
    EXPECT_EQ(value(v, "AUTOPREFIX"), c.autoprefix) << c.format;
    v->currentElement = v->document->top->next;
    EXPECT_EQ(value(v, "PREFIX"), c.firstPrefix) << c.format;
  }
}

// The width of the prefix area follows what PREFIXSHOW shows, whichever of the two is set first.
TEST_F(SetQueryTest, PrefixAreaWidthFollowsPrefixShow) {
  DocView* v = make({"a"});
  ASSERT_EQ(set(v, "PREFIXSHOW OFF"), 0);
  ASSERT_EQ(set(v, "PREFIXDISPLAYFORMAT 9999"), 0);
  EXPECT_EQ(v->prefixDisplayFormat.prefixWidth, 0);
  ASSERT_EQ(set(v, "PREFIXSHOW NUMBERS ON"), 0);
  EXPECT_EQ(v->prefixDisplayFormat.prefixWidth, 4);
  ASSERT_EQ(set(v, "PREFIXSHOW NUMBERS OFF"), 0);
  EXPECT_EQ(v->prefixDisplayFormat.prefixWidth, 0);
  ASSERT_EQ(set(v, "PREFIXSHOW TEXT SOMETIMES"), -2);
  EXPECT_EQ(v->prefixDisplayFormat.prefixWidth, 0) << "a refused switch changes nothing";
}

}  // namespace
