// A frame deleted before its view windows, as a host program may do it: the windows let go of
// the frame, the other frames' windows go on as before, and each window can still be deleted.
#include "ring_fixture.h"

#include "window/frame_services.h"
#include "window/view_window.h"

#include <corvel/frame.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

namespace {

enum class Kind { editorFrame, hostFrame };

class FrameOrderTest : public windowtest::RingWindowTest {
 protected:
  // A view shown in a window of a ring frame of the editor's, or of a host program's frame.
  ViewWindow* windowIn(Kind kind, DocView* v, corvel::IWindow*& frame) {
    if (kind == Kind::editorFrame) {
      ViewWindow* w = ring(v);
      frame = w ? w->editFrame() : nullptr;
      return w;
    }
    frame = new corvel::IFrameWindow("Host", 7);
    auto* w = new ViewWindow(1, frame, ViewWindow::Bars{}, corvel::IRectangle(0, 0, 400, 300));
    w->setView(v);
    return w;
  }
  static const char* nameOf(Kind kind) { return kind == Kind::editorFrame ? "editor frame" : "host frame"; }
};

TEST_F(FrameOrderTest, AWindowDeletedAfterItsFrameGoesQuietly) {
  for (Kind kind : {Kind::editorFrame, Kind::hostFrame}) {
    SCOPED_TRACE(nameOf(kind));
    DocView* v = make({"orphan"});
    corvel::IWindow* frame = nullptr;
    ViewWindow* w = windowIn(kind, v, frame);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->frame(), frame);
    delete frame;
    delete w;
    EXPECT_FALSE(ViewWindow::exists(w));
    EXPECT_EQ(v->window, nullptr);
  }
}

// Minimise and restore walk every window's frame; the windows of the other frames keep theirs.
TEST_F(FrameOrderTest, WindowsLetGoOfTheirFrameWhenItGoes) {
  for (Kind kind : {Kind::editorFrame, Kind::hostFrame}) {
    SCOPED_TRACE(nameOf(kind));
    DocView* keep = make({"kept"});
    ViewWindow* kept = ring(keep);
    ASSERT_NE(kept, nullptr);
    EditFrame* keptFrame = kept->editFrame();
    DocView* v = make({"orphan"});
    corvel::IWindow* frame = nullptr;
    ViewWindow* w = windowIn(kind, v, frame);
    ASSERT_NE(w, nullptr);

    delete frame;
    corvel::testkit::processEvents(20);
    EXPECT_EQ(w->frame(), nullptr);
    EXPECT_EQ(w->editFrame(), nullptr);
    qulminimizeall(keep);
    EXPECT_EQ(minimizedframe(), keptFrame);
    qulrestoreall();
    EXPECT_EQ(minimizedframe(), nullptr);
    EXPECT_EQ(kept->frame(), keptFrame);
    EXPECT_EQ(kept->editFrame(), keptFrame);

    delete w;
    delete kept;
    delete keptFrame;
  }
}

}  // namespace
