// The chart of a comparison drawn into a picture: bars on the longer document's scale, the
// difference blocks in their colours, connectors over the matched runs, the views' brackets.
#include "window/compare_chart.h"

#include "files/commands.h"
#include "model/hooks.h"
#include "model/internal.h"
#include "ring_fixture.h"
#include "window/view_window.h"

#include <corvel/application.h>
#include <corvel/color.h>
#include <corvel/graphics.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using corvel::IColor;

// The matching of two documents of lines given as letters.
gfc::Matching matchOf(const std::string& first, const std::string& second) {
  std::vector<uint32_t> hashes{0};
  gfc::Options o;
  for (char c : first + second) hashes.push_back(gfc::lineHash(&c, 1, o));
  gfc::Matching m;
  gfc::match(hashes, static_cast<int>(first.size()), m);
  return m;
}

const uint8_t kColours[8] = {1, 11, 12, 13, 7, 6, 2, 0};

TEST(CompareChart, BarsBlocksConnectorsAndBracketsFollowTheMatching) {
  corvel::testkit::ensureApplication();
  // x a b y against x a c y: line 3 of each is the one difference block.
  gfc::Matching m = matchOf("xaby", "xacy");
  ASSERT_EQ(m.block[3], 1);
  ASSERT_EQ(m.block[7], 1);
  // 60 wide: unit 10, bars at 10-19 and 40-49; 80 high from 2: 20 pixels a line.
  corvel::IImage image(corvel::ISize{60, 90});
  {
    corvel::IGraphicContext gc(image);
    ChartBracket brackets[2] = {{0, 2}, {2, 2}};
    paintcomparechart(gc, image.size(), m, kColours, 2, 80, brackets);
  }
  const IColor background = IColor::predefined(0), block1 = IColor::predefined(kColours[0]),
               matched = IColor::predefined(kColours[6]);
  struct Pixel {
    int x, y;
    IColor colour;
    const char* what;
  } pixels[] = {
      {15, 12, matched, "line 1 of the first bar"},   {45, 32, matched, "line 2 of the second bar"},
      {15, 52, block1, "line 3 of the first bar"},    {45, 52, block1, "line 3 of the second bar"},
      {15, 72, matched, "line 4 of the first bar"},   {30, 22, matched, "connector of lines 1-2"},
      {30, 72, matched, "connector of line 4"},       {30, 52, background, "no connector at line 3"},
      {15, 86, background, "below the bars"},         {3, 50, background, "left of the first bar"},
  };
  for (const Pixel& p : pixels) EXPECT_EQ(image.pixel(p.x, p.y), p.colour) << p.what;
  // The first view shows lines 1-2: its bracket stands left of the first bar (x 6, 3 wide),
  // the second's (lines 3-4) right of the second (x 53).
  EXPECT_NE(image.pixel(6, 20), background);
  EXPECT_EQ(image.pixel(6, 60), background);
  EXPECT_NE(image.pixel(53, 60), background);
  EXPECT_EQ(image.pixel(53, 20), background);
}

TEST(CompareChart, TheShorterDocumentsBarEndsEarlier) {
  corvel::testkit::ensureApplication();
  // Two lines against four, all of the first matched: the first bar fills half the height.
  gfc::Matching m = matchOf("xy", "xyzw");
  corvel::IImage image(corvel::ISize{60, 90});
  {
    corvel::IGraphicContext gc(image);
    ChartBracket none[2];
    paintcomparechart(gc, image.size(), m, kColours, 2, 80, none);
  }
  const IColor background = IColor::predefined(0);
  EXPECT_NE(image.pixel(15, 30), background);
  EXPECT_EQ(image.pixel(15, 60), background);
  // The second document's unmatched lines 3-4 are on its bar, in their block's colour.
  EXPECT_EQ(image.pixel(45, 60), IColor::predefined(kColours[m.block[5] - 1]));
}

}  // namespace

namespace {

class CompareChartWindow : public windowtest::RingWindowTest {
 protected:
  void SetUp() override {
    RingWindowTest::SetUp();
    saved = modelhooks;
    lexfillfilehooks(modelhooks);  // GODOC and GOVIEW
  }
  void TearDown() override {
    RingWindowTest::TearDown();
    modelhooks = saved;
  }
  ModelHooks saved;
};

TEST_F(CompareChartWindow, JoinsTheFrameOfTheFirstViewAndKeepsItsRectangle) {
  DocView* a = make({"x", "a", "b", "y"});
  DocView* b = make({"x", "a", "c", "y"});
  gfc::Matching m = matchOf("xaby", "xacy");
  DocView* views[2] = {a, b};
  int32_t rectangle[4] = {0, 0, 0, 0};
  void* slot = nullptr;
  const gfc::ChartHooks& hooks = gfc::charthooks();
  ASSERT_NE(hooks.create, nullptr);
  // A view without a window has no chart.
  EXPECT_EQ(hooks.create(views, &m, kColours, rectangle, &slot), nullptr);
  ViewWindow* w = ring(a);
  ASSERT_NE(w, nullptr);
  slot = hooks.create(views, &m, kColours, rectangle, &slot);
  ASSERT_NE(slot, nullptr);
  // Until a chart has ended, the rectangle is the desktop's.
  corvel::IRectangle desktop = corvel::IWindow::desktopWindow()->rect();
  EXPECT_EQ(rectangle[2] - rectangle[0], desktop.right - desktop.left);
  corvel::IWindow* chart = w->editFrame()->clientCanvas->windowWithId(WID_COMPARECHART, false);
  ASSERT_NE(chart, nullptr);
  refresh(a);
  hooks.repaint(slot);
  corvel::testkit::processEvents(20);
  EXPECT_GT(chart->size().width, 0);
  corvel::IRectangle shown = chart->rect();
  hooks.destroy(slot, rectangle);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(rectangle[0], shown.left);
  EXPECT_EQ(rectangle[2], shown.right);
  EXPECT_EQ(w->editFrame()->clientCanvas->windowWithId(WID_COMPARECHART, false), nullptr);

  // A frame that goes first takes the chart along, and the comparison hears of it.
  slot = hooks.create(views, &m, kColours, rectangle, &slot);
  ASSERT_NE(slot, nullptr);
  EditFrame* f = w->editFrame();
  while (ViewWindow* x = ViewWindow::first()) delete x;
  delete f;
  EXPECT_EQ(slot, nullptr);

}

}  // namespace

namespace {

TEST_F(CompareChartWindow, CompareShowsTheTwoViewsSideBySideWithTheChartBetween) {
  DocView* a = make({"x", "a", "b", "y"});
  DocView* b = make({"x", "a", "c", "y"});
  ring(a);
  ASSERT_EQ(qlqli(a, ("COMPARE DOCNUM " + std::to_string(b->document->docNum)).c_str()), 0);
  // The compare views are the ones now first on their documents.
  DocView* first = a->document->views;
  DocView* second = b->document->views;
  ASSERT_NE(first, a);
  ASSERT_NE(second, b);
  refresh(first);
  refresh(second);
  ASSERT_NE(first->window, nullptr);
  ASSERT_NE(second->window, nullptr);
  EXPECT_NE(first->hostWindow, second->hostWindow);
  EditFrame* f = first->window->editFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(second->window->editFrame(), f);
  EXPECT_EQ(f->clientCanvas->orientation(), corvel::ISplitCanvas::verticalSplit);
  corvel::IWindow* chart = f->clientCanvas->windowWithId(WID_COMPARECHART, false);
  ASSERT_NE(chart, nullptr);
  // Left to right: the first view, the chart, the second view.
  EXPECT_LT(first->window->rect().left, chart->rect().left);
  EXPECT_LT(chart->rect().left, second->window->rect().left);
  EXPECT_GT(chart->size().width, 0);
  // Ending the comparison with one of its views takes the chart along.
  ASSERT_EQ(qlqli(second, "QUITVIEW"), 0);
  corvel::testkit::processEvents(20);
  EXPECT_EQ(f->clientCanvas->windowWithId(WID_COMPARECHART, false), nullptr);
}

}  // namespace
