// The text window of a ring: its grid and layout, painting only what changed, the text device and
// its fonts, keys and mouse buttons turned into key numbers and run, and KEYREAD's wait.
#include "command_fixture.h"

#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/keys.h"
#include "commands/rings.h"
#include "model/internal.h"
#include "screen/screen.h"
#include "window/standins.h"
#include "window/text_device.h"
#include "window/view_window.h"
#include "window/window_keys.h"

#include <corvel/application.h>
#include <corvel/graphics.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using commandtest::CommandTest;
using editortest::pumpUntil;
namespace tk = corvel::testkit;
using VK = corvel::IKeyboardEvent;

namespace {

std::vector<std::pair<int, int>> g_prims;  // operation and value of each primitive run

class TextWindowTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    tk::ensureApplication();
    savedFlags = rp->windowFlags;
    installringwindows();
    g_prims.clear();
  }
  void TearDown() override {
    commandhooks.primitive = nullptr;
    while (ViewWindow* w = ViewWindow::first()) delete w;
    while (EditFrame* f = EditFrame::first()) delete f;
    removeringwindows();
    rp->windowFlags = savedFlags;
    CommandTest::TearDown();
  }
  // A shown ring window on a document of a few lines, its text window focused.
  PlainTextWindow* ring(DocView*& v) {
    v = editortest::newDocument({"alpha", "beta", "gamma"});
    made.push_back(v->document);
    EXPECT_EQ(ringwindow(v, nullptr), 0);
    ViewWindow* w = v->window;
    if (!w) return nullptr;
    w->editFrame()->moveSizeToClient(corvel::IRectangle(0, 0, 640, 400));
    w->editFrame()->show();
    tk::processEvents(20);
    qlsshow(v, nullptr);
    tk::processEvents(20);
    w->text()->setFocus();
    pumpUntil([&] { return w->text()->hasFocus(); }, 2000);
    return w->text();
  }
  static void recordPrimitives() {
    commandhooks.primitive = [](DocView*, int operation, int value) {
      g_prims.push_back({operation, value});
      return 0;
    };
  }
  static int key(const char* name) { return keynumber(name, 0); }
  uint32_t savedFlags = 0;
};

TEST_F(TextWindowTest, KeysBecomeKeyNumbers) {
  DocView* v = nullptr;
  PlainTextWindow* t = ring(v);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(qlqli(v, "SET ACTION.C-S-A INSERT from the key"), 0);
  tk::keyClick(*t, 'A', tk::ctrl | tk::shift);
  EXPECT_EQ(key("C-S-A"), 636);
  std::vector<std::string> lines = editortest::lines(v->document);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "from the key"), lines.end());

  // Unassigned keys go to the primitives with their key numbers.
  for (const char* name : {"ENTER", "C-HOME", "A-F4", "C-5", "BACKTAB"}) lexseta(v, key(name), "", 0, 0);
  recordPrimitives();
  struct Case {
    const char* what;
    std::function<void()> send;
    int keyNumber;
  } cases[] = {
      {"Shift+A", [&] { tk::keyClick(*t, 'A', tk::shift); }, 65},
      {"Shift+Tab", [&] { tk::keyClick(*t, VK::backTab, tk::shift); }, 306},
      {"Shift+Tab as Tab", [&] { tk::keyClick(*t, VK::tab, tk::shift); }, 306},
      {"Alt+F4", [&] { tk::keyClick(*t, VK::f4, tk::alt); }, 447},
      {"Ctrl+5", [&] { tk::keyClick(*t, '5', tk::ctrl); }, 256 + 76 * 4 + 26 + 5},
      {"Ctrl+Space", [&] { tk::keyClick(*t, VK::space, tk::ctrl); }, 32},
      {"Enter", [&] { tk::keyClick(*t, VK::newLine); }, key("ENTER")},
      {"Ctrl+Home", [&] { tk::keyClick(*t, VK::home, tk::ctrl); }, key("C-HOME")},
  };
  for (const Case& c : cases) {
    g_prims.clear();
    c.send();
    ASSERT_EQ(g_prims.size(), 1u) << c.what;
    EXPECT_EQ(g_prims[0], std::make_pair(0, c.keyNumber)) << c.what;
  }
  // F1 and F10 stay with the window system; Shift alone does nothing.
  g_prims.clear();
  tk::keyClick(*t, VK::f1);
  tk::keyClick(*t, VK::f10);
  tk::keyClick(*t, VK::shift);
  EXPECT_TRUE(g_prims.empty());
}

TEST_F(TextWindowTest, AHeldKeyRaisesTheRepeatCountToFourUntilReleased) {
  DocView* v = nullptr;
  PlainTextWindow* t = ring(v);
  ASSERT_NE(t, nullptr);
  recordPrimitives();
  auto event = [&](bool repeat, bool release) {
    VK::Data d;
    d.virtualKey = VK::down;
    d.keyCode = 0x100 + VK::down;
    d.repeat = repeat;
    d.release = release;
    VK e(t, d);
    t->keys()->key(e);
  };
  event(false, false);
  std::vector<int> steps;
  for (int i = 0; i < 5; ++i) {
    event(true, false);
    steps.push_back(keyRepeatStep);
  }
  EXPECT_EQ(steps, (std::vector<int>{2, 3, 4, 4, 4}));
  event(false, true);
  EXPECT_EQ(keyRepeatStep, 1);
  EXPECT_EQ(g_prims.size(), 6u);  // every press ran the key, the release none
}

TEST_F(TextWindowTest, DoubleByteCharactersWaitForTheirSecondByte) {
  useDbcs();
  DocView* v = nullptr;
  PlainTextWindow* t = ring(v);
  ASSERT_NE(t, nullptr);
  recordPrimitives();
  auto type = [&](const char* utf8) {
    VK::Data d;
    d.text = utf8;
    VK e(t, d);
    t->keys()->key(e);
  };
  type("\u2022");  // byte 0x95 of the code page: a first byte
  EXPECT_TRUE(g_prims.empty());
  EXPECT_TRUE(t->keys()->firstBytePending());
  type("A");
  ASSERT_EQ(g_prims.size(), 1u);
  EXPECT_EQ(g_prims[0], std::make_pair(866, 0x95 | ('A' << 8)));
  EXPECT_FALSE(t->keys()->firstBytePending());

  // Half a pair is not shown alone in the last column.
  const int width = t->gridColumns();
  std::string text(static_cast<size_t>(width), 'x'), fonts(static_cast<size_t>(width), 'A');
  text[static_cast<size_t>(width - 1)] = '\x95';
  text[3] = '\x95';
  ASSERT_EQ(t->beginPaint(), 1);
  t->drawRow(1, 0, width, text.c_str(), fonts.c_str());
  t->endPaint();
  EXPECT_EQ(t->cell(1, width - 1).character, ' ');
  EXPECT_EQ(t->cell(1, 3).character, 0x95);
  EXPECT_EQ(t->cell(1, 3).attributes & (CELL_DBCS | CELL_DBCS2), CELL_DBCS);
  EXPECT_EQ(t->cell(1, 4).attributes & (CELL_DBCS | CELL_DBCS2), CELL_DBCS | CELL_DBCS2);
}

TEST_F(TextWindowTest, KeyreadReturnsTheKeyWithoutRunningIt) {
  DocView* v = nullptr;
  PlainTextWindow* t = ring(v);
  ASSERT_NE(t, nullptr);
  recordPrimitives();
  rp->keyreadKey = 0;
  bool sent = false;
  corvel::ITimer typist(
      [&] {
        if (sent) return;
        sent = true;
        tk::keyClick(*t, VK::f5, tk::ctrl);
      },
      20);
  // Should the key not arrive, the wait still ends.
  corvel::ITimer guard([&] { keyreadended(v); }, 5000);
  EXPECT_EQ(qlqli(v, "KEYREAD"), 0);
  EXPECT_EQ(rp->keyreadKey, key("C-F5"));
  EXPECT_TRUE(g_prims.empty());
  // The next key runs again.
  tk::keyClick(*t, VK::f5, tk::ctrl);
  ASSERT_EQ(g_prims.size(), 1u);
  EXPECT_EQ(g_prims[0].second, key("C-F5"));
}

TEST_F(TextWindowTest, LayoutGivesRowsColumnsAndLeftover) {
  DocView* v = nullptr;
  PlainTextWindow* t = ring(v);
  ASSERT_NE(t, nullptr);
  t->owner()->horizontalBarNeeded = false;  // top margin of one pixel
  t->moveSizeTo(corvel::IRectangle(0, 0, 4000, 2000));
  t->setCellSize(8, 10);
  EXPECT_EQ(v->fitRows, 96);
  EXPECT_EQ(t->gridRows(), 96);
  EXPECT_EQ(t->leftoverHeight(), 2000 - 96 * 10 - 1);
  EXPECT_EQ(v->fitColumns, 350);
  EXPECT_EQ(t->gridColumns(), 350);
  EXPECT_GE(v->refreshLevel, REFRESH_ROWS);

  t->moveSizeTo(corvel::IRectangle(0, 0, 100, 64));
  t->layout();
  EXPECT_EQ(v->fitRows, 6);  // 62 usable pixels
  EXPECT_EQ(t->leftoverHeight(), 2 + 1);
  EXPECT_EQ(v->fitColumns, 12);
}

TEST_F(TextWindowTest, OnlyChangedCellsArePainted) {
  DocView* v = nullptr;
  PlainTextWindow* t = ring(v);
  ASSERT_NE(t, nullptr);
  v->classAttributes['A'] = 0x00F0;                 // black on white
  v->classAttributes['B'] = 0x00F0 | 0x2000;        // italic
  v->classAttributes['C'] = 0x00F4;                 // another foreground
  auto device = static_cast<EditTextDevice*>(t->device());
  const int width = t->gridColumns();
  ASSERT_GT(width, 12);
  std::string text = "hello world";
  std::string fonts(text.size(), 'A');
  text.resize(static_cast<size_t>(width), ' ');
  fonts.resize(static_cast<size_t>(width), 'A');

  ASSERT_EQ(t->beginPaint(), 1);
  t->drawRow(0, 0, width, text.c_str(), fonts.c_str());
  EXPECT_TRUE(t->rowChanged(0));
  t->repaintRows();
  const long first = device->textOutputs();
  EXPECT_EQ(first > 0, true);
  EXPECT_EQ(t->rowText(0), "hello world");

  // The same row again: nothing changed, nothing drawn.
  t->drawRow(0, 0, width, text.c_str(), fonts.c_str());
  EXPECT_FALSE(t->rowChanged(0));
  t->repaintRows();
  EXPECT_EQ(device->textOutputs(), first);

  // One changed character is one text output; a blank takes no foreground of its own, so a new
  // foreground on a blank changes nothing.
  text[1] = 'a';
  t->drawRow(0, 0, width, text.c_str(), fonts.c_str());
  fonts[5] = 'C';
  t->drawRow(0, 0, width, text.c_str(), fonts.c_str());
  t->repaintRows();
  EXPECT_EQ(device->textOutputs(), first + 1);
  EXPECT_EQ(t->rowText(0), "hallo world");

  // An italic cell repaints its italic neighbours and the first plain one on each side.
  fonts[7] = fonts[8] = 'B';
  t->drawRow(0, 0, width, text.c_str(), fonts.c_str());
  t->repaintRows();
  text[7] = 'O';
  t->drawRow(0, 0, width, text.c_str(), fonts.c_str());
  std::vector<int> marked;
  for (int c = 0; c < 12; ++c)
    if (t->cell(0, c).attributes & CELL_CHANGED) marked.push_back(c);
  EXPECT_EQ(marked, (std::vector<int>{6, 7, 8, 9}));
  t->repaintRows();
  t->endPaint();

  // Cells take the colour indexes and attributes of their font letter; emphasis inverts them.
  fonts[0] = static_cast<char>('A' | 0x80);
  ASSERT_EQ(t->beginPaint(), 1);
  t->drawRow(0, 0, width, text.c_str(), fonts.c_str());
  t->endPaint();
  EXPECT_EQ(t->cell(0, 0).colours, 0xF0);      // white on black
  EXPECT_EQ(t->cell(0, 1).colours, 0x0F);      // black on white
  EXPECT_EQ(t->cell(0, 7).attributes & CELL_ITALIC, CELL_ITALIC);

  // A segment for another grid size is not stored.
  v->fitRows += 1;
  t->drawRow(0, 0, width, "zzz", "AAA");
  v->fitRows -= 1;
  EXPECT_EQ(t->rowText(0).substr(0, 3), "hal");
}

TEST_F(TextWindowTest, ARunLedByBlanksTakesTheColourOfItsCharacters) {
  DocView* v = nullptr;
  PlainTextWindow* t = ring(v);
  ASSERT_NE(t, nullptr);
  v->classAttributes['A'] = 0x00F0;  // black on white
  v->classAttributes['R'] = 0x00FC;  // red on white: blanks of either look the same
  const int width = t->gridColumns();
  std::string text = "  xxxx", fonts = "ARRRRR";
  text.resize(static_cast<size_t>(width), ' ');
  fonts.resize(static_cast<size_t>(width), 'A');
  ASSERT_EQ(t->beginPaint(), 1);
  t->drawRow(3, 0, width, text.c_str(), fonts.c_str());
  t->repaintRows();
  t->endPaint();
  const int w = t->cellWidth(), h = t->cellHeight();
  corvel::IImage shot = t->grabImage();
  long red = 0, black = 0;
  for (int y = 3 * h + 1; y < 4 * h + 1; ++y)
    for (int x = 2 * w; x < 6 * w; ++x) {
      const corvel::IColor c = shot.pixel(x, y);
      if (c.redMix() > 160 && c.greenMix() < 90 && c.blueMix() < 90) ++red;
      if (c.redMix() < 60 && c.greenMix() < 60 && c.blueMix() < 60) ++black;
    }
  EXPECT_GT(red, 10);
  EXPECT_EQ(black, 0);
}

TEST_F(TextWindowTest, CursorShapeFollowsTheInsertMode) {
  DocView* v = nullptr;
  PlainTextWindow* t = ring(v);
  ASSERT_NE(t, nullptr);
  const int w = t->cellWidth(), h = t->cellHeight();
  struct Case {
    const char* mode;
    corvel::IRectangle rect;
  } cases[] = {
      {"SET INSERTING ON", corvel::IRectangle(3 * w, 2 * h + 1, 3 * w + 2, 3 * h + 1)},
      {"SET INSERTING OFF", corvel::IRectangle(3 * w, 2 * h + 1, 4 * w, 3 * h + 1)},
      {"SET INSERTING AFTER", corvel::IRectangle(4 * w - 2, 2 * h + 1, 4 * w, 3 * h + 1)},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(qlqli(v, c.mode), 0) << c.mode;
    t->placeCursor(2, 3);
    EXPECT_EQ(t->cursorRectangle(), c.rect) << c.mode;
    EXPECT_TRUE(t->isCursorDrawn()) << c.mode;
  }
  t->showCursor(false);
  EXPECT_FALSE(t->isCursorDrawn());
  EXPECT_TRUE(t->cursorRectangle().isEmpty());
}

TEST_F(TextWindowTest, TheEmphasisBoxFramesItsLengthWhereItWasSet) {
  DocView* v = nullptr;
  PlainTextWindow* t = ring(v);
  ASSERT_NE(t, nullptr);
  const int w = t->cellWidth(), h = t->cellHeight();
  ASSERT_EQ(qlqli(v, "SET EMPHASIS 3"), 0);
  t->placeCursor(2, 3);
  EXPECT_EQ(t->emphasisRectangle(), corvel::IRectangle(3 * w - 1, 2 * h, 6 * w + 1, 3 * h + 2));
  // A repaint of the cells under it leaves the box shown.
  v->refreshLevel = 0;
  ASSERT_EQ(t->beginPaint(), 1);
  t->paint(corvel::IRectangle(0, 0, t->size().width, t->size().height));
  t->endPaint();
  EXPECT_FALSE(t->emphasisRectangle().isEmpty());
  // Away from the position it was set for, the box goes.
  v->cursorColumn += 1;
  t->placeCursor(2, 4);
  EXPECT_TRUE(t->emphasisRectangle().isEmpty());
}

TEST_F(TextWindowTest, MouseButtonsRunTheirKeys) {
  DocView* v = nullptr;
  PlainTextWindow* t = ring(v);
  ASSERT_NE(t, nullptr);
  // The mouse keys unassigned: each reaches the primitives as itself.
  for (const char* name : {"C-BUTTON1DOWN", "C-BUTTON1UP", "BUTTON1DOWN", "BUTTON1UP", "BUTTON2DOWN",
                           "BUTTON2UP", "BUTTON1DRAG"})
    lexseta(v, key(name), "", 0, 0);
  recordPrimitives();
  auto values = [] {
    std::vector<int> out;
    for (auto& p : g_prims) out.push_back(p.second);
    return out;
  };
  // Ctrl+button 1 down.
  tk::mousePress(*t, 1, {5, 5}, tk::ctrl);
  EXPECT_EQ(values(), std::vector<int>{627});
  tk::mouseRelease(*t, 1, {5, 5}, tk::ctrl);
  EXPECT_EQ(values(), (std::vector<int>{627, key("C-BUTTON1UP")}));

  // Button 2 while button 1 is held cancels both and runs nothing.
  g_prims.clear();
  tk::mousePress(*t, 1, {5, 5});
  EXPECT_EQ(values(), std::vector<int>{key("BUTTON1DOWN")});
  tk::mousePress(*t, 2, {5, 5});
  EXPECT_EQ(values(), std::vector<int>{key("BUTTON1DOWN")});
  EXPECT_FALSE(t->buttonHeld(1));
  EXPECT_FALSE(t->buttonHeld(2));
  tk::mouseRelease(*t, 2, {5, 5});
  tk::mouseRelease(*t, 1, {5, 5});

  // A drag outside the window repeats the DRAG key every 50 ms until the button is released.
  g_prims.clear();
  tk::mousePress(*t, 1, {5, 5});
  tk::mouseMove(*t, {t->size().width + 40, 5});
  const int drag = key("BUTTON1DRAG");
  auto drags = [&] { return std::count(g_prims.begin(), g_prims.end(), std::make_pair(0, drag)); };
  EXPECT_TRUE(pumpUntil([&] { return drags() >= 4; }, 3000));
  tk::mouseRelease(*t, 1, {t->size().width + 40, 5});
  const long after = drags();
  tk::processEvents(200);
  EXPECT_EQ(drags(), after);
}

TEST_F(TextWindowTest, FontSizeTakesTheFixedFaceAndWindowsShareItsFonts) {
  DocView* a = nullptr;
  PlainTextWindow* ta = ring(a);
  ASSERT_NE(ta, nullptr);
  DocView* b = editortest::newDocument({"other"});
  made.push_back(b->document);
  ASSERT_EQ(ringwindow(b, nullptr), 0);
  PlainTextWindow* tb = b->window->text();
  for (DocView* v : {a, b}) ASSERT_EQ(qlqli(v, "SET FONTSIZE 14 DejaVu Sans Mono"), 0);
  auto* da = static_cast<EditTextDevice*>(ta->device());
  auto* db = static_cast<EditTextDevice*>(tb->device());
  EXPECT_EQ(da->font().name(), "DejaVu Sans Mono");
  EXPECT_EQ(da->font().pointSize(), 14);
  EXPECT_TRUE(da->font().isFixed());
  ASSERT_NE(da->variant(1), nullptr);
  EXPECT_EQ(da->variant(1), db->variant(1));
  EXPECT_EQ(ta->cellWidth(), corvel::IFont("DejaVu Sans Mono", 14).avgCharWidth());
  EXPECT_EQ(ta->cellHeight(), corvel::IFont("DejaVu Sans Mono", 14).maxCharHeight());
}

// ---- the text device ----------------------------------------------------------------------------
class TextDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { tk::ensureApplication(); }
};

TEST_F(TextDeviceTest, FontsAreFoundSharedAndMadeOnce) {
  // The editor's fixed-pitch face is one of the system's fixed-pitch fonts.
  const std::vector<std::string> fixed = corvel::IFont::families(true);
  ASSERT_NE(std::find(fixed.begin(), fixed.end(), "DejaVu Sans Mono"), fixed.end());
  corvel::IFont font("DejaVu Sans Mono", 13);
  EXPECT_EQ(font.actualName(), "DejaVu Sans Mono");

  corvel::IImage image(corvel::ISize(200, 100));
  corvel::IGraphicContext gc(image);
  const long held = EditTextDevice::fontsHeld();
  {
    EditTextDevice a(true);
    a.setFont(font);
    a.attach(&gc);
    const long made = EditTextDevice::fontsMade();
    for (int i = 0; i < 2; ++i) {
      a.setBold(true);
      a.setBold(false);
    }
    EXPECT_EQ(EditTextDevice::fontsMade() - made, 1);
    ASSERT_NE(a.variant(2), nullptr);
    EXPECT_TRUE(a.variant(2)->isBold());
    EXPECT_FALSE(a.variant(1)->isBold());
    a.setItalic(true);
    ASSERT_NE(a.variant(3), nullptr);
    EXPECT_TRUE(a.variant(3)->isItalic());
    EXPECT_FALSE(a.variant(3)->isBold());

    // Two devices with the same font share its handles; one going leaves the other's.
    auto b = std::make_unique<EditTextDevice>(true);
    b->setFont(font);
    EXPECT_EQ(b->variant(1), a.variant(1));
    b->setBold(true);
    EXPECT_EQ(b->variant(2), a.variant(2));
    const long before = EditTextDevice::fontsMade();
    b.reset();
    EXPECT_EQ(EditTextDevice::fontsMade(), before);
    ASSERT_NE(a.variant(2), nullptr);
    EXPECT_EQ(a.variant(2)->name(), "DejaVu Sans Mono");
    a.release();
  }
  EXPECT_EQ(EditTextDevice::fontsHeld(), held);
}

TEST_F(TextDeviceTest, ColoursReachTheContextOnlyWhenTheyChange) {
  corvel::IImage image(corvel::ISize(200, 100));
  corvel::IGraphicContext gc(image);
  EditTextDevice d(true);
  d.setFont(corvel::IFont("DejaVu Sans Mono", 10));
  d.attach(&gc);
  const long calls = d.colourCalls();
  d.setForeground(corvel::IColor(10, 20, 30));
  d.setForeground(corvel::IColor(10, 20, 30));
  d.setBackground(d.background());
  EXPECT_EQ(d.colourCalls(), calls + 1);
  d.release();
  d.setForeground(corvel::IColor(1, 2, 3));  // released: stored, no call
  EXPECT_EQ(d.colourCalls(), calls + 1);
  d.drawString(0, 0, "ignored");
  EXPECT_EQ(d.textOutputs(), 0);
}

TEST_F(TextDeviceTest, FixedCellsAdvanceEvenlyPastTheFirstWidths) {
  corvel::IImage image(corvel::ISize(4000, 40), corvel::IColor::white);
  corvel::IGraphicContext gc(image);
  EditTextDevice d(true);
  d.setFont(corvel::IFont("DejaVu Sans Mono", 10));
  d.attach(&gc);
  d.setBold(true);
  const int w = d.charWidth();
  ASSERT_GT(w, 0);
  EXPECT_EQ(d.advanceCount(), 250u);
  const std::string text(300, 'W');
  d.drawString(0, 0, text);
  EXPECT_EQ(d.advanceCount(), 300u);
  d.release();
  // The last character sits in its cell: ink inside the 300th cell, none past it.
  EXPECT_GT(image.countPixelsNot(corvel::IColor::white, corvel::IRectangle(299 * w, 0, 300 * w, 40)), 0);
  EXPECT_EQ(image.countPixelsNot(corvel::IColor::white, corvel::IRectangle(300 * w + 1, 0, 4000, 40)), 0);
  // Text without right-to-left characters needs no reordering.
  int order[4] = {9, 9, 9, 9};
  EXPECT_EQ(d.needsReorder("abc", 3, order), 0);
  EXPECT_EQ(order[3], 3);
  EXPECT_EQ(d.needsReorder("", 0, order), 0);
  EXPECT_EQ(order[0], 0);
}

}  // namespace
