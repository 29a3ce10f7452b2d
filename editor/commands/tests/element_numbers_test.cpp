// Element numbers after edits of every kind: random inserts, deletes, splits, joins, deleted
// ranges, show lines set and cleared, UNDO and redo, each checked against a plain count of the
// list; text numbers (which show lines do not count) the same way; the visible count and visible
// numbers of views with and without filters against a plain count of what each view shows.
#include "state_fixture.h"

#include <functional>
#include <random>

using statetest::StateTest;

namespace {

bool isShow(const Element* e) { return (e->flags2 & ELEM2_SHOWKIND) != 0; }

class ElementNumbersTest : public StateTest {
 protected:
  std::mt19937 rng{20261227};
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
  Element* randomElement() { return el(pick(1, d->elementCount)); }

  // Every element's number and every number's element, against a count of the list.
  void checkAll(const char* step) {
    std::vector<Element*> list;
    for (Element* e = d->top->next; e; e = e->next) list.push_back(e);
    ASSERT_EQ(d->elementCount, static_cast<int>(list.size())) << step;
    int texts = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      ASSERT_EQ(lexelementnumber(d, list[i]), static_cast<int>(i + 1)) << step;
      ASSERT_EQ(lexGetElement(d, static_cast<int>(i + 1)), list[i]) << step;
      ASSERT_EQ(CheckElement(v, list[i]), 1) << step;
      if (!isShow(list[i])) {
        ++texts;
        ASSERT_EQ(lextextelement(d, texts), list[i]) << step;
      }
      ASSERT_EQ(lextextnumber(d, list[i]), texts) << step;
    }
    if (texts) {
      EXPECT_EQ(lextextnumber(d, lextextelement(d, texts + 5)), texts) << step;
    }
    EXPECT_EQ(lextextelement(d, 0), nullptr) << step;
    checkEnds(step);
  }
  // A few elements at random, and the ends of the list.
  void checkSome(const char* step) {
    for (int k = 0; k < 8 && d->elementCount; ++k) {
      int n = pick(1, d->elementCount);
      Element* e = lexGetElement(d, n);
      ASSERT_EQ(number(d, e), n) << step;
      ASSERT_EQ(lexelementnumber(d, e), n) << step;
      int texts = 0;
      for (Element* p = d->top->next; p; p = p->next) {
        if (!isShow(p)) ++texts;
        if (p == e) break;
      }
      ASSERT_EQ(lextextnumber(d, e), texts) << step;
    }
    checkEnds(step);
  }
  void checkEnds(const char* step) {
    EXPECT_EQ(lexGetElement(d, 0), d->top) << step;
    EXPECT_EQ(lexelementnumber(d, d->top), 0) << step;
    Element* last = d->top;
    while (last->next) last = last->next;
    EXPECT_EQ(lexGetElement(d, d->elementCount), last) << step;
    EXPECT_EQ(lexGetElement(d, d->elementCount + 7), last) << step;
  }
};

TEST_F(ElementNumbersTest, NumbersMatchAPlainCountAfterRandomEditsAndUndo) {
  doc({});
  Element* after = d->top;
  for (int i = 0; i < 1500; ++i) {  // several runs of elements
    ASSERT_EQ(lexinsert(("line " + std::to_string(i)).c_str(), v, after), 0);
    after = after->next;
  }
  ASSERT_EQ(run(v, "CHECK"), 0);
  checkAll("built");

  enum Op { Insert, Delete, Split, Join, DeleteRange, InsertRange, Undo, Redo, ShowOn, ShowOff,
             Ops };
  const char* names[] = {"insert", "delete", "split", "join", "delete range", "insert range",
                         "undo", "redo", "show on", "show off"};
  for (int step = 0; step < 400; ++step) {
    Op op = static_cast<Op>(pick(0, Ops - 1));
    switch (op) {
      case Insert:
        ASSERT_EQ(lexinsert("new", v, pick(0, 9) ? randomElement() : d->top), 0);
        break;
      case Delete:
        if (d->elementCount > 1) { ASSERT_GE(lexscra(v, randomElement(), 0), 0); }
        break;
      case Split: {  // the tail of an element's text becomes the element after it
        Element* e = randomElement();
        std::string t = text(e);
        size_t at = t.size() / 2;
        ASSERT_GE(lexputtextn(t.data(), at, v, e, 0, 0), 0);
        ASSERT_EQ(lexinsert(t.substr(at).c_str(), v, e), 0);
        break;
      }
      case Join: {  // the next element's text is appended and the next element goes
        Element* e = randomElement();
        if (!e->next) break;
        std::string t = text(e) + text(e->next);
        ASSERT_GE(lexputtextn(t.data(), t.size(), v, e, 0, 0), 0);
        ASSERT_GE(lexscra(v, e->next, 0), 0);
        break;
      }
      case DeleteRange: {  // enough to empty a run, so that runs join
        Element* e = randomElement();
        for (int k = 0; k < 300 && e && d->elementCount > 1; ++k) {
          Element* next = e->next;
          ASSERT_GE(lexscra(v, e, 0), 0);
          e = next;
        }
        break;
      }
      case InsertRange: {  // enough to split a run
        Element* e = randomElement();
        for (int k = 0; k < 600; ++k) ASSERT_EQ(lexinsert("more", v, e), 0);
        break;
      }
      case Undo:
        run(v, "UNDO");
        break;
      case Redo:
        run(v, "UNDO -1");
        break;
      case ShowOn:
      case ShowOff:
        for (int k = 0; k < 20; ++k) {
          v->currentElement = randomElement();
          ASSERT_EQ(run(v, op == ShowOn ? "SET SHOW ON" : "SET SHOW OFF"), 0);
        }
        break;
      case Ops:
        break;
    }
    if (op != Undo && op != Redo && pick(0, 2) == 0) { ASSERT_EQ(run(v, "CHECK"), 0); }
    if (step % 40 == 0)
      checkAll(names[op]);
    else
      checkSome(names[op]);
  }
  checkAll("end");
  // The document's own numbering agrees.
  number_elements(d);
  int n = 0;
  for (Element* e = d->top->next; e; e = e->next) ASSERT_EQ(e->number, ++n);
}

TEST_F(ElementNumbersTest, DeletingEveryElementAndInsertingAgainKeepsTheNumbers) {
  doc({"a", "b", "c"});
  while (d->elementCount > 0) ASSERT_GE(lexscra(v, el(1), 0), 0);
  EXPECT_EQ(lexGetElement(d, 1), d->top);
  ASSERT_EQ(lexinsert("x", v, d->top), 0);
  ASSERT_EQ(lexinsert("w", v, d->top), 0);
  checkAll("again");
  EXPECT_EQ(text(lexGetElement(d, 1)), "w");
  EXPECT_EQ(text(lexGetElement(d, 2)), "x");
}

// An insertion the text limit refuses takes its element out again: before the first element,
// after the last, in a run about to be cut in two, and into a document with no elements.
TEST_F(ElementNumbersTest, ARefusedInsertionLeavesTheNumbers) {
  doc({});
  Element* after = d->top;
  for (int i = 0; i < 512; ++i) {  // one run, full
    ASSERT_EQ(lexinsert(("line " + std::to_string(i)).c_str(), v, after), 0);
    after = after->next;
  }
  checkAll("built");
  d->textLimit = 8;
  d->limitError = 0;
  const std::string tooLong(20, 'x');
  for (Element* at : {d->top, el(1), el(256), el(511), el(512)}) {
    ASSERT_EQ(lexinsert(tooLong.c_str(), v, at), -6);
    checkAll("refused");
  }
  ASSERT_EQ(lexinsert("short", v, el(100)), 0);  // the run is cut in two
  checkAll("cut");
  while (d->elementCount > 0) ASSERT_GE(lexscra(v, el(1), 0), 0);
  ASSERT_EQ(lexinsert(tooLong.c_str(), v, d->top), -6);
  EXPECT_EQ(d->elementCount, 0);
  EXPECT_EQ(lexGetElement(d, 1), d->top);
  ASSERT_EQ(lexinsert("a", v, d->top), 0);
  checkAll("again");
}

// An element that is not in the document's list (another document's, or one the undo store
// keeps) gets the number the numbering left it, without reading another document's runs.
TEST_F(ElementNumbersTest, AnElementOutsideTheDocumentKeepsItsLastNumber) {
  DocView* other = make({});
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(lexinsert("o", other, other->document->bottom), 0);
  Element* far = editortest::elementAt(other->document, 1900);
  ASSERT_EQ(lexelementnumber(other->document, far), 1900);
  doc({"a", "b"});
  EXPECT_EQ(lexelementnumber(d, far), 1900);
  ASSERT_EQ(run(v, "CHECK"), 0);
  Element* gone = el(2);
  ASSERT_GE(lexscra(v, gone, 0), 0);  // kept by the undo store
  EXPECT_EQ(lexelementnumber(d, gone), 2);
  checkAll("after");
}

}  // namespace

// A view's visible count and visible numbers, kept across edits, against a plain count of the
// elements it shows; for views that show everything, for filtered views, for a second view of
// the document (filtered, or showing everything as a second ring window does: counting one view
// keeps the other's count), for a view that shows the current element whatever its class and
// for one that shows what a mark holds.
TEST_F(ElementNumbersTest, VisibleCountsMatchAPlainCountAfterEveryEdit) {
  constexpr uint32_t kOther = 0x40000000u;  // a class the filtered views hide
  auto check = [](DocView* view, const std::string& step) {
    number_visible_elements(view);
    int n = 0;
    for (Element* e = view->document->top->next; e; e = e->next)
      if (isvisible(view, e)) {
        ++n;
        ASSERT_EQ(e->visibleNumber, n) << step;
      }
    ASSERT_EQ(view->visibleCount, n) << step;
  };
  struct Setup {
    const char* name;
    uint32_t include, exclude;
    uint16_t flags;                  // SHOWS, SHOWCURRENT, MARKS
    uint32_t second;                 // a second view with this include mask counts too
    bool kept;                       // a single insertion keeps the count
  };
  const Setup setups[] = {
      {"everything shown", 0xFFFFFFFFu, 0, 0, 0, true},
      {"everything shown, shows too", 0xFFFFFFFFu, 0, VIEW_SHOWS, 0, true},
      {"filtered by include", 0x80000000u, 0, 0, 0, false},
      {"filtered by exclude", 0xFFFFFFFFu, kOther, 0, 0, false},
      {"second view filtered", 0xFFFFFFFFu, 0, 0, 0x80000000u, true},
      {"second view shows everything", 0xFFFFFFFFu, 0, 0, 0xFFFFFFFFu, true},
      {"both views filtered", 0x80000000u, 0, 0, 0x80000000u, false},
      {"current element shown", 0x80000000u, 0, VIEW_SHOWCURRENT, 0, false},
      {"a mark decides", 0xFFFFFFFFu, 0, VIEW_MARKS, 0, false},
  };
  for (const Setup& s : setups) {
    SCOPED_TRACE(s.name);
    std::vector<std::string> start;
    for (int i = 1; i <= 12; ++i) start.push_back("line " + std::to_string(i));
    doc(start);
    ASSERT_EQ(run(v, "SET CLASSES TEXT OTHER"), 0);
    v->includeMask = s.include;
    v->excludeMask = s.exclude;
    v->viewFlags = static_cast<uint16_t>((v->viewFlags & ~(VIEW_SHOWS | VIEW_SHOWCURRENT | VIEW_MARKS)) | s.flags);
    DocView* w = nullptr;
    if (s.second) {
      ASSERT_EQ(initview(d, v, "second", 0, nullptr, 0), 1);
      w = d->views == v ? v->next : d->views;
      w->includeMask = s.second;
      w->excludeMask = 0;
    }
    el(3)->classMask = kOther;
    ASSERT_EQ(run(v, "MARK SET SHOWN 2 1 8 1"), 0);
    ASSERT_EQ(run(v, "MARK INCLUDE SHOWN"), 0);  // what the view shows with marks deciding
    ASSERT_EQ(run(v, "CHECK"), 0);
    check(v, "start");

    // A line inserted, given its class or show kind only after the insertion (as a parser or
    // the message code does).
    auto insert = [&](int after, uint32_t cls, uint8_t show) {
      ASSERT_EQ(lexinsert("new", v, el(after)), 0);
      Element* e = el(after + 1);
      e->classMask = cls;
      e->flags2 = static_cast<uint8_t>(e->flags2 | show);
    };
    const struct {
      const char* name;
      std::function<void()> edit;
    } steps[] = {
        {"insert shown", [&] { insert(4, 0x80000000u, 0); }},
        {"insert of another class", [&] { insert(1, kOther, 0); }},
        {"insert of a message line", [&] { insert(6, 0x80000000u, ELEM2_SHOWMSG); }},
        {"insert at the front", [&] { ASSERT_EQ(lexinsert("front", v, d->top), 0); }},
        {"insert at the end", [&] { ASSERT_EQ(lexinsert("end", v, d->bottom), 0); }},
        {"delete shown", [&] { ASSERT_GE(lexscra(v, el(2), 0), 0); }},
        {"delete of another class", [&] {
           for (int i = 1; i <= d->elementCount; ++i)
             if (el(i)->classMask == kOther) { ASSERT_GE(lexscra(v, el(i), 0), 0); break; }
         }},
        {"delete the current element", [&] {
           v->currentElement = el(5);
           ASSERT_GE(lexscra(v, el(5), 0), 0);
         }},
        {"insert then delete before a count", [&] {
           insert(3, kOther, 0);
           insert(3, 0x80000000u, 0);
           ASSERT_GE(lexscra(v, el(4), 0), 0);
           ASSERT_GE(lexscra(v, el(7), 0), 0);
         }},
        {"many inserts", [&] {
           for (int k = 0; k < 100; ++k) insert(2, k % 7 ? 0x80000000u : kOther, 0);
         }},
        {"block copy", [&] {
           mark("ELEMENT", 2, 1, 5, 1);
           at(8, 1);
           ASSERT_EQ(run(v, "BLOCK COPY"), 0);
         }},
        {"block delete", [&] {
           mark("ELEMENT", 3, 1, 9, 1);
           ASSERT_EQ(run(v, "BLOCK DELETE"), 0);
         }},
        {"undo", [&] {
           ASSERT_EQ(run(v, "CHECK"), 0);
           insert(2, kOther, 0);
           ASSERT_GE(lexscra(v, el(6), 0), 0);
           ASSERT_EQ(run(v, "CHECK"), 0);
           ASSERT_EQ(run(v, "UNDO"), 0);
         }},
        {"undo a block delete", [&] { ASSERT_EQ(run(v, "UNDO 3"), 0); }},
        {"redo", [&] { ASSERT_EQ(run(v, "UNDO -2"), 0); }},
        {"class changed to a hidden one", [&] {
           at(4, 1);
           ASSERT_EQ(run(v, "SET CLASS OTHER"), 0);
         }},
        {"class changed back", [&] {
           at(4, 1);
           ASSERT_EQ(run(v, "SET CLASS TEXT"), 0);
         }},
        {"class changed with another element current", [&] {
           at(6, 1);
           ASSERT_EQ(run(v, "SET CLASS OTHER"), 0);
           at(2, 1);
           ASSERT_EQ(run(v, "SET CLASS TEXT OTHER"), 0);
         }},
        {"show set on", [&] {
           at(5, 1);
           ASSERT_EQ(run(v, "SET SHOW ON"), 0);
         }},
        {"show set off", [&] {
           at(5, 1);
           ASSERT_EQ(run(v, "SET SHOW OFF"), 0);
         }},
        {"mark moved", [&] { ASSERT_GE(run(v, "MARK SET SHOWN 5 1 11 1"), 0); }},
        {"filter changed", [&] {
           v->includeMask = v->includeMask == 0xFFFFFFFFu ? 0x80000000u : 0xFFFFFFFFu;
         }},
        {"insert after the filter change", [&] { insert(2, kOther, 0); }},
        {"shows switched", [&] { v->viewFlags ^= VIEW_SHOWS; }},
        {"current element moved", [&] { v->currentElement = el(1); }},
    };
    for (const auto& step : steps) {
      step.edit();
      if (::testing::Test::HasFatalFailure()) return;
      check(v, step.name);
      if (w) {
        check(w, std::string(step.name) + ", second view");
        // Counting the second view left the first view's count standing.
        EXPECT_TRUE(v->displayFlags & 0x04) << step.name;
        check(v, std::string(step.name) + ", first view again");
        EXPECT_TRUE(w->displayFlags & 0x04) << step.name;
      }
    }
    if (s.kept) {
      // One insertion in a view that shows everything leaves the count to be followed.
      v->includeMask = 0xFFFFFFFFu;
      v->excludeMask = 0;
      v->viewFlags = static_cast<uint16_t>((v->viewFlags & ~VIEW_SHOWCURRENT) | VIEW_SHOWS);
      check(v, "before one more");
      ASSERT_EQ(lexinsert("kept", v, el(1)), 0);
      EXPECT_TRUE(v->displayFlags & 0x04);
      check(v, "one more");
    }
  }
}
