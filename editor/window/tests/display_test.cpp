// The editor window as the screen shows it: a first frame inside the screen, the text in one
// fixed-cell font with every character in its own cell, a picture on every built-in tool bar
// button, menus that open. They run offscreen with the other window tests and once more on an
// X server (scripts/test, under xvfb-run), where the pictures are the X server's own pixels.
#include "ring_fixture.h"

#include "commands/interpreter.h"
#include "screen/screen.h"
#include "window/menu_build.h"
#include "window/text_device.h"
#include "window/view_window.h"
#include "window/window_commands.h"

#include <corvel/application.h>
#include <corvel/graphics.h>
#include <corvel/menu.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using editortest::pumpUntil;

namespace {

class DisplayTest : public windowtest::RingWindowTest {};

TEST_F(DisplayTest, AFirstFrameLiesInsideTheScreen) {
  if (corvel::IApplication::isHeadless()) GTEST_SKIP() << "no screen to fit the frame into";
  DocView* v = make({"a"});
  // As a first start makes it: the ring window's own frame, placed by the window layer alone.
  ASSERT_EQ(ringwindow(v, nullptr), 0);
  ASSERT_NE(v->window, nullptr);
  EditFrame* f = v->window->editFrame();
  f->show();
  refresh(v);
  char pos[QUL_WINDOWPOS_SIZE];
  qulwindowpos(v, pos);
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_EQ(std::sscanf(pos, "%d %d %d %d", &x, &y, &width, &height), 4) << pos;
  const corvel::IRectangle screen = corvel::IApplication::availableDesktop();
  SCOPED_TRACE(std::string("WINDOWPOS ") + pos);
  EXPECT_GE(x, screen.left);
  EXPECT_GE(y, screen.top);
  EXPECT_GE(y, 0);
  EXPECT_LE(x + width, screen.right);
  EXPECT_LE(y + height, screen.bottom);
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
}

// "iiiiWWWW" in a proportional face would pack the narrow letters together and push the wide
// ones over their neighbours; in the text window each of the eight has a cell of its own.
TEST_F(DisplayTest, EachCharacterOfARowHasItsOwnEqualCell) {
  DocView* v = make({"x", "iiiiWWWW"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  w->editFrame()->activate();
  refresh(v);
  PlainTextWindow* text = w->text();
  ASSERT_NE(text, nullptr);
  const corvel::IFont& font = static_cast<EditTextDevice*>(text->device())->font();
  EXPECT_TRUE(font.isFixed()) << font.actualName();
  const int cw = text->cellWidth(), ch = text->cellHeight();
  ASSERT_GT(cw, 2);
  int row = -1;
  for (int r = 0; r < lexwindowrows(v) && row < 0; ++r) {
    char shown[64] = "";
    if (Element* e = lexrowelement(v, r); e && lexrawtext(v, e, shown, sizeof shown) >= 0 &&
                                          std::string(shown) == "iiiiWWWW")
      row = r;
  }
  ASSERT_GE(row, 0);

  // The row band as the screen shows it; ink is whatever differs from the text's background,
  // read right of the text.
  corvel::IImage shot;
  ASSERT_TRUE(pumpUntil([&] {
    shot = corvel::testkit::grabScreen(*text);
    return !shot.isNull() && shot.size().width >= 11 * cw;
  }, 3000));
  const int top = row * ch + 1, bottom = top + ch;
  const corvel::IColor background = shot.pixel(10 * cw + cw / 2, top + ch / 2);
  auto inkIn = [&](int left, int right) {
    return shot.countPixelsNot(background, corvel::IRectangle(left, top, right, bottom));
  };
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE("cell " + std::to_string(k + 1));
    EXPECT_GT(inkIn(k * cw, (k + 1) * cw), 0) << "the character is drawn in its cell";
  }
  // An "i" keeps clear of its cell's edges, so no neighbour reaches into it either.
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE("i in cell " + std::to_string(k + 1));
    EXPECT_EQ(inkIn(k * cw, k * cw + 1), 0);
    EXPECT_EQ(inkIn((k + 1) * cw - 1, (k + 1) * cw), 0);
  }
  // Nothing past the eighth cell.
  EXPECT_EQ(inkIn(8 * cw + 1, 10 * cw), 0);
}

TEST_F(DisplayTest, EveryBuiltInToolBarButtonShowsAPicture) {
  DocView* v = make({"a"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(qlqli(v, "set toolshow on"), 0);
  ASSERT_EQ(qlqli(v, "set toolview graphic"), 0);
  refresh(v);
  EditFrame* f = w->editFrame();
  ASSERT_NE(f->toolBar, nullptr);
  const std::vector<corvel::IWindow*> buttons = f->toolBar->buttons();
  ASSERT_EQ(buttons.size(), 26u);
  for (corvel::IWindow* b : buttons) {
    SCOPED_TRACE("button " + std::to_string(b->id()));
    auto* button = dynamic_cast<corvel::IToolBarButton*>(b);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->hasBitmap());
    // Drawn, not only set: the button's middle holds more than one colour.
    corvel::IImage shot = b->grabImage();
    ASSERT_FALSE(shot.isNull());
    const corvel::ISize s = shot.size();
    const corvel::IRectangle middle(s.width / 4, s.height / 4, s.width * 3 / 4, s.height * 3 / 4);
    EXPECT_GT(shot.countPixelsNot(shot.pixel(1, 1), middle), 0);
  }
}

TEST_F(DisplayTest, TheMenusOpen) {
  DocView* v = make({"a"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  EditFrame* f = w->editFrame();
  f->activate();
  ASSERT_TRUE(pumpUntil([&] { return f->isActive(); }, 3000));
  ASSERT_NE(f->menuBar, nullptr);
  const std::vector<corvel::IMenuItem> items = f->menuBar->items();
  ASSERT_FALSE(items.empty());
  int opened = 0;
  for (const corvel::IMenuItem& item : items) {
    if (!item.isSubmenu() || item.isDisabled()) continue;
    SCOPED_TRACE(item.text());
    EXPECT_TRUE(corvel::testkit::openMenuBarItem(*f, item.id()));
    // The editor filled it as it opened: it holds items.
    EXPECT_FALSE(f->menuBar->items(item.id()).empty());
    corvel::testkit::closeMenus();
    ++opened;
  }
  EXPECT_GT(opened, 3);
  // FILE among them.
  EXPECT_TRUE(corvel::testkit::openMenuBarItem(*f, MENU_FILE));
  corvel::testkit::closeMenus();
}

}  // namespace
