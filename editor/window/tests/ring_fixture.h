#pragma once
// Ring windows in editor frames for the window tests: the ring layer in place, the windows and
// frames a test made gone again at its end, and a view shown and refreshed in a ring window.
#include "command_fixture.h"

#include "commands/handlers.h"
#include "commands/rings.h"
#include "model/internal.h"
#include "window/view_window.h"

#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <utility>

namespace windowtest {

class RingWindowTest : public commandtest::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    corvel::testkit::ensureApplication();
    savedFlags = rp->windowFlags;
    installringwindows();
  }
  void TearDown() override {
    while (ViewWindow* w = ViewWindow::first()) delete w;
    while (EditFrame* f = EditFrame::first()) delete f;
    removeringwindows();
    rp->windowFlags = savedFlags;
    CommandTest::TearDown();
  }
  // The view in a new ring window of its own frame (or split into `split`'s), shown and refreshed.
  ViewWindow* ring(DocView* v, ViewWindow* split = nullptr) {
    EXPECT_EQ(ringwindow(v, split), 0);
    ViewWindow* w = v->window;
    EXPECT_NE(w, nullptr);
    if (!w) return nullptr;
    EditFrame* f = w->editFrame();
    if (!split) f->moveSizeToClient(corvel::IRectangle(0, 0, 640, 400));
    f->show();
    refresh(v);
    return w;
  }
  // Two views in two ring windows of one frame: b's window split from a's.
  std::pair<ViewWindow*, ViewWindow*> splitRing(DocView* a, DocView* b) {
    ViewWindow* wa = ring(a);
    ViewWindow* wb = wa ? ring(b, wa) : nullptr;
    EXPECT_TRUE(wb && wa->editFrame() == wb->editFrame());
    return {wa, wb};
  }
  void refresh(DocView* v) {
    corvel::testkit::processEvents(20);
    qlsshow(v, nullptr);
    corvel::testkit::processEvents(20);
  }
  uint32_t savedFlags = 0;
};

}  // namespace windowtest
