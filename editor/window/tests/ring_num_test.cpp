// SET RINGNUM moves a view into another ring window; QUERY RINGNUM, RINGS and RINGLIST answer
// from the ring windows.
#include "ring_fixture.h"

#include "commands/setquery/setquery.h"

#include <string>
#include <vector>

namespace {

// Drives ring windows through typed commands and checks the result twice: by the query answers and
// by the views' own links. Each test gives its views ring windows of their own, sends SET RINGNUM
// through qlqli and compares. The windows still left at the end are deleted by the base fixture.
class RingNumTest : public windowtest::RingWindowTest {
 protected:
  // The reply is the name, a blank and the value. Only the first blank cuts, so a RINGLIST value
  // keeps its inner and trailing blanks.
  static std::string answer(DocView* v, const char* name) {
    std::string a = setquery::query(v, name);
    size_t blank = a.find(' ');
    return blank == std::string::npos ? "" : a.substr(blank + 1);
  }
  // Follows hostWindowNext until it is null or back at v, so a view alone in its ring counts as 1
  // either way.
  static std::vector<DocView*> chain(DocView* v) {
    std::vector<DocView*> out{v};
    for (DocView* o = v->hostWindowNext; o && o != v; o = o->hostWindowNext) out.push_back(o);
    return out;
  }
};

TEST_F(RingNumTest, TheViewJoinsTheRingAndItsOldRingGoesWhenItWasAlone) {
  DocView* a = make({"a"}, "a.c");
  DocView* b = make({"b"}, "b.c");
  ViewWindow* wa = ring(a);
  ViewWindow* wb = ring(b);
  ASSERT_NE(wa->ringNumber(), wb->ringNumber());
  EXPECT_EQ(answer(b, "RINGS"), "2");
  EXPECT_EQ(answer(a, "RINGLIST"),
            std::to_string(wa->ringNumber()) + " " + std::to_string(wb->ringNumber()) + " ");

  const std::string target = std::to_string(wa->ringNumber());
  ASSERT_EQ(qlqli(b, ("set ringnum " + target).c_str()), 0);
  corvel::testkit::processEvents(20);
  EXPECT_EQ(b->hostWindow, wa);
  EXPECT_EQ(wa->shownView(), b);
  // Walking from both views shows that each one reaches the other.
  EXPECT_EQ(chain(a).size(), 2u);
  EXPECT_EQ(chain(b).size(), 2u);
  // b was the only view of wb, so the window goes with the move; from here wb is only looked up,
  // not dereferenced.
  EXPECT_FALSE(ViewWindow::exists(wb));
  EXPECT_EQ(answer(b, "RINGNUM"), target);
  EXPECT_EQ(answer(a, "RINGNUM"), target);
  EXPECT_EQ(answer(a, "RINGS"), "1");

  // Already there: nothing changes.
  ASSERT_EQ(qlqli(a, ("set ringnum " + target).c_str()), 0);
  EXPECT_EQ(chain(a).size(), 2u);

  // Out again with GORING NEW: the view left in the ring is shown by it.
  ASSERT_EQ(qlqli(b, "goring new"), 0);
  EXPECT_EQ(wa->shownView(), a);
  EXPECT_EQ(chain(a).size(), 1u);
  EXPECT_NE(answer(b, "RINGNUM"), target);
}

TEST_F(RingNumTest, ABadOrUnknownRingNumberIsRefusedWithAMessage) {
  DocView* a = make({"a"}, "a.c");
  ViewWindow* wa = ring(a);
  const std::string own = std::to_string(wa->ringNumber());
  struct Case {
    const char* value;
    int message;
    std::vector<std::string> inserts;
  };
  // 9999 passes the number check and fails only because no ring has it, while 0 and 10000 fail the
  // check itself.
  const Case cases[] = {
      {"0", 79, {"0"}}, {"10000", 79, {"10000"}}, {"x", 79, {"x"}},
      {"", 79, {""}},   {"9999", 580, {"9999"}},
  };
  for (const Case& c : cases) {
    logLines();
    EXPECT_EQ(qlqli(a, (std::string("set ringnum ") + c.value).c_str()), -2) << c.value;
    const std::vector<std::string> lines = logLines();
    ASSERT_FALSE(lines.empty()) << c.value;
    EXPECT_EQ(lines.front(), msg(c.message, c.inserts)) << c.value;
    EXPECT_EQ(a->hostWindow, wa) << c.value;
  }
  EXPECT_EQ(answer(a, "RINGNUM"), own);
}

}  // namespace
