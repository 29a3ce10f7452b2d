// GORING over a ring layer of test ring windows: moving among rings and splits, a view into a
// new ring, a ring by its number, and the words it refuses.
#include "command_fixture.h"
#include "commands/rings.h"

#include <memory>
#include <string>
#include <vector>

namespace {
using commandtest::CommandTest;

struct TestWindow {
  int number;
  int frame;
  DocView* view;
  bool removed = false;
};

class RingsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    record("GOVIEW");
    calls().clear();
    rings::activateNext() = nullptr;
    rings::RingLayer l;
    // Ring windows in the order made; removed ones are passed over.
    auto live = [this](ViewWindow* from, int step, bool ringsOnly) -> ViewWindow* {
      int n = static_cast<int>(windows.size());
      int at = indexOf(from);
      for (int i = 1; i <= n; ++i) {
        TestWindow* w = windows[((at + step * i) % n + n) % n].get();
        if (!w->removed && (!ringsOnly || w->view)) return as(w);
      }
      return nullptr;
    };
    l.nextRing = [live](ViewWindow* w) { return live(w, 1, true); };
    l.previousRing = [live](ViewWindow* w) { return live(w, -1, true); };
    l.next = [live](ViewWindow* w) { return live(w, 1, false); };
    l.previous = [live](ViewWindow* w) { return live(w, -1, false); };
    l.findRing = [this](int n) -> ViewWindow* {
      for (auto& w : windows)
        if (!w->removed && w->number == n) return as(w.get());
      return nullptr;
    };
    l.viewOf = [](ViewWindow* w) { return w ? of(w)->view : nullptr; };
    l.frameOf = [](ViewWindow* w) -> void* {
      return reinterpret_cast<void*>(static_cast<uintptr_t>(of(w)->frame));
    };
    l.show = [](ViewWindow* w, DocView* v) { of(w)->view = v; };
    l.create = [this](DocView* v, ViewWindow* split) {
      int frame = split ? of(split)->frame : ++frames;
      windows.push_back(std::make_unique<TestWindow>(TestWindow{++numbers, frame, v}));
      return as(windows.back().get());
    };
    l.remove = [](ViewWindow* w) { of(w)->removed = true; };
    rings::setRingLayer(l);
  }
  void TearDown() override {
    rings::setRingLayer({});
    CommandTest::TearDown();
  }
  static ViewWindow* as(TestWindow* w) { return reinterpret_cast<ViewWindow*>(w); }
  static TestWindow* of(ViewWindow* w) { return reinterpret_cast<TestWindow*>(w); }
  int indexOf(ViewWindow* w) {
    for (size_t i = 0; i < windows.size(); ++i)
      if (as(windows[i].get()) == w) return static_cast<int>(i);
    return 0;
  }
  // A view in a ring of its own.
  DocView* ringed(const char* name) {
    DocView* v = make({"x"}, name);
    EXPECT_EQ(ringwindow(v, nullptr), 0);
    return v;
  }
  int goring(DocView* v, const char* parameters) {
    std::string p = parameters;
    return qlgoring(v, p.data());
  }
  std::vector<std::unique_ptr<TestWindow>> windows;
  int frames = 0, numbers = 0;
};

TEST_F(RingsTest, WithOneRingGoringStaysAndAnswers3) {
  DocView* v = ringed("a");
  EXPECT_EQ(goring(v, ""), 3);
  EXPECT_EQ(goring(v, "next"), 3);
  EXPECT_EQ(goring(v, "PREV"), 3);
  EXPECT_EQ(rings::activateNext(), v);
  EXPECT_EQ(countringframes(v, 0), 1);
}

TEST_F(RingsTest, NextAndPrevGoToTheOtherRings) {
  DocView* a = ringed("a");
  DocView* b = ringed("b");
  DocView* c = ringed("c");
  EXPECT_EQ(goring(a, "NEXT"), 0);
  EXPECT_EQ(rings::activateNext(), b);
  EXPECT_EQ(goring(a, "PREV"), 0);
  EXPECT_EQ(rings::activateNext(), c);
  EXPECT_EQ(countringframes(a, 0), 3);
  EXPECT_EQ(countringframes(a, 2), 2);
}

TEST_F(RingsTest, RingNumbers) {
  DocView* a = ringed("a");
  DocView* b = ringed("b");
  logLines();
  struct Case {
    const char* parameters;
    int rc;
    DocView* activated;
  } cases[] = {
      {"RINGNUM 2", 0, b},
      {"ringnum 1", 3, a},
      {"RINGNUM 77", 1, nullptr},
  };
  for (const Case& c : cases) {
    rings::activateNext() = nullptr;
    EXPECT_EQ(goring(a, c.parameters), c.rc) << c.parameters;
    EXPECT_EQ(rings::activateNext(), c.activated) << c.parameters;
  }
  // The view is reached by the typed command "goview viewnum n".
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(calls()[0].parameters, "viewnum " + std::to_string(b->viewNum));
  EXPECT_EQ(calls()[0].view, b);
  for (auto [bad, given] : {std::pair{"RINGNUM 0", "0"}, {"RINGNUM 10000", "10000"},
                            {"RINGNUM", ""}, {"RINGNUM x", "x"}, {"RINGNUM 2 3", "2 3"}}) {
    logLines();
    EXPECT_EQ(goring(a, bad), -2) << bad;
    EXPECT_EQ(logLines(), std::vector<std::string>{msg(79, {given})}) << bad;
  }
}

TEST_F(RingsTest, BadWordsAreRefusedWithMessage194) {
  DocView* a = ringed("a");
  for (auto [parameters, word] : {std::pair{"SIDEWAYS", "SIDEWAYS"}, {"NEXT FOO", "FOO"}}) {
    logLines();
    EXPECT_EQ(goring(a, parameters), -1) << parameters;
    EXPECT_EQ(logLines(), std::vector<std::string>{msg(194, {word, "GORING"})}) << parameters;
  }
}

TEST_F(RingsTest, NewAndSplitMoveAViewThatSharesItsRingWindow) {
  DocView* a = ringed("a");
  // Alone in its ring window: it cannot be moved out of it.
  EXPECT_EQ(goring(a, "NEW"), 4);
  EXPECT_EQ(goring(a, "SPLIT"), 4);
  // A second view sharing a's ring window.
  DocView* b = make({"y"}, "b");
  b->hostWindow = a->hostWindow;
  a->hostWindowNext = b;
  b->hostWindowNext = a;
  EXPECT_EQ(countringviews(a, 0), 2);
  ViewWindow* shared = a->hostWindow;
  EXPECT_EQ(goring(b, "NEW"), 0);
  EXPECT_NE(b->hostWindow, shared);
  EXPECT_EQ(countringviews(a, 0), 1);
  EXPECT_EQ(countringviews(b, 0), 1);
  EXPECT_EQ(of(shared)->view, a);
  EXPECT_NE(of(b->hostWindow)->frame, of(shared)->frame);
  EXPECT_EQ(countringframes(a, 0), 2);
  EXPECT_EQ(rings::activateNext(), b);
  // SPLIT puts the view beside its ring window in the same frame; NEXT SPLIT goes there.
  DocView* c = make({"z"}, "c");
  c->hostWindow = b->hostWindow;
  b->hostWindowNext = c;
  c->hostWindowNext = b;
  EXPECT_EQ(goring(c, "SPLIT"), 0);
  EXPECT_EQ(of(c->hostWindow)->frame, of(b->hostWindow)->frame);
  EXPECT_TRUE(c->viewFlags1 & rings::kSplitLayout);
  EXPECT_EQ(goring(b, "NEXT SPLIT"), 0);
  EXPECT_EQ(rings::activateNext(), c);
  EXPECT_EQ(goring(a, "NEXT SPLIT"), 5);
}

TEST_F(RingsTest, AViewWithoutARingWindow) {
  DocView* v = make({"x"}, "free");
  EXPECT_EQ(goring(v, ""), 0);
  EXPECT_EQ(goring(v, "SPLIT"), 0);
  EXPECT_EQ(goring(v, "NEW"), 4);
  EXPECT_EQ(goring(v, "RINGNUM 1"), 1);
  EXPECT_EQ(countringframes(v, 0), -1);
  EXPECT_EQ(countringviews(nullptr, 0), -1);
}

}  // namespace
