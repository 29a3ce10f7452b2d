// A frame deleted before its view windows, as a host program may do it: the windows let go of
// the frame, the other frames' windows go on as before, and each window can still be deleted.
#include "ring_fixture.h"

#include "commands/interpreter.h"
#include "window/frame_services.h"
#include "window/view_window.h"

#include <corvel/application.h>
#include <corvel/frame.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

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

// What a user or host still does with a view whose frame went first: the view is refreshed after
// a command of its own. The frame's menu bar, title bar and tool bar went with it, so the windows
// that held them find none, and the windows of other frames keep theirs.
struct AfterTheFrame {
  const char* name;
  void (*act)(ViewWindow* w, DocView* v);
};

void PrintTo(const AfterTheFrame& c, std::ostream* os) { *os << c.name; }

// A refresh paints every view window. The own lines of the windows whose frame went first went
// with the frame's native windows: the platform refuses them with its error, which ends the
// refresh there and is no fault of the bars.
void refreshed(DocView* v) {
  corvel::testkit::processEvents(20);
  try {
    qlsshow(v, nullptr);
  } catch (const corvel::IInvalidRequest&) {
  }
  corvel::testkit::processEvents(20);
}
// What the refresh still had to show is shown first, so that it shows what the next command asks.
void nothingPending(DocView* v) {
  v->viewFlags1 &= ~(VIEW1_TITLE | VIEW1_TOOLBAR);
  v->viewFlags0 &= ~VIEW0_MENUS;
}

const AfterTheFrame afterTheFrame[] = {
    {"NewTitle", [](ViewWindow*, DocView* v) {
       ASSERT_EQ(qlqli(v, "set viewname renamed"), 0);
       refreshed(v);
     }},
    {"ToolBarButton", [](ViewWindow*, DocView* v) {
       nothingPending(v);
       ASSERT_EQ(qlqli(v, "set toolbar.My_Tool msg mine"), 0);
       refreshed(v);
     }},
    {"ToolBarShown", [](ViewWindow*, DocView* v) {
       nothingPending(v);
       ASSERT_EQ(qlqli(v, "set toolshow on"), 0);
       v->viewFlags1 |= VIEW1_TOOLBAR;
       refreshed(v);
     }},
    {"MenuItem", [](ViewWindow*, DocView* v) {
       nothingPending(v);
       ASSERT_EQ(qlqli(v, "set actionbar.~Tools.~Sort_lines SORT"), 0);
       refreshed(v);
     }},
    {"TextWindowFocused", [](ViewWindow* w, DocView* v) {
       try {  // its lines take the title colours
         w->textWindowFocused();
       } catch (const corvel::IInvalidRequest&) {
       }
       refreshed(v);
     }},
};

class AfterTheFrameTest : public FrameOrderTest, public ::testing::WithParamInterface<AfterTheFrame> {};

TEST_P(AfterTheFrameTest, TheFramesBarsAreNotReachedOnceItHasGone) {
  rp->windowFlags |= WIN_TOOLSHOW;
  DocView* keep = make({"kept"});
  ViewWindow* kept = ring(keep);
  ASSERT_NE(kept, nullptr);
  EditFrame* keptFrame = kept->editFrame();
  ASSERT_NE(keptFrame->toolBar, nullptr);
  DocView* a = make({"orphan"});
  DocView* b = make({"split"});
  auto [wa, wb] = splitRing(a, b);
  ASSERT_TRUE(wa && wb);
  EditFrame* frame = wa->editFrame();
  wa->textWindowFocused();
  ASSERT_TRUE(wa->menuBarTaken && wa->titleTaken && wa->toolBarTaken);
  ASSERT_EQ(wa->bars.toolBar, frame->toolBar);

  delete frame;
  corvel::testkit::processEvents(20);
  GetParam().act(wa, a);
  for (ViewWindow* w : {wa, wb}) {
    EXPECT_EQ(w->bars.menuBar, nullptr);
    EXPECT_EQ(w->bars.titleBar, nullptr);
    EXPECT_EQ(w->bars.toolBar, nullptr);
    EXPECT_EQ(w->bars.flyOverHelp, nullptr);
    EXPECT_FALSE(w->menuBarTaken);
    EXPECT_FALSE(w->titleTaken);
    EXPECT_FALSE(w->frameTaken);
  }
  EXPECT_EQ(kept->bars.menuBar, keptFrame->menuBar);
  EXPECT_EQ(kept->bars.titleBar, keptFrame->titleBar);
  EXPECT_EQ(kept->bars.toolBar, keptFrame->toolBar);
  EXPECT_EQ(kept->bars.flyOverHelp, keptFrame->flyOverHelp);

  // The kept view still takes its frame's bars as before.
  kept->textWindowFocused();
  refreshed(keep);
  EXPECT_TRUE(kept->menuBarTaken && kept->titleTaken && kept->toolBarTaken);
}

INSTANTIATE_TEST_SUITE_P(Paths, AfterTheFrameTest, ::testing::ValuesIn(afterTheFrame),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
