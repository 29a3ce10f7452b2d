// The graph control: layouts, hit tests, clicks and menus through handlers, zoom, the overview
// and printing into PDF pages.
#include "navwidget/graph.h"

#include <corvel/frame.h>
#include <corvel/test_responder.h>

#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {
using corvel::IPoint;
using corvel::IRectangle;

// Drives a real control inside a frame through the window layer's test kit and checks results by
// node rectangles, handler events and the pages of printed PDF files. Each test gets a fresh
// control with a client area of 600 by 400, which it fills with its own nodes and links.
// Expectations compare positions with each other rather than with fixed pixels, since node sizes
// come from the font.
class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvel::testkit::ensureApplication();
    frame = std::make_unique<corvel::IFrameWindow>("graph");
    graph = std::make_unique<navwidget::IGraphControl>(2521, frame.get(), frame.get());
    frame->setClient(graph.get());
    frame->moveSizeToClient(IRectangle(50, 50, 650, 450));
    frame->show();
  }
  void TearDown() override {
    // The control was created with the frame as parent and owner, so it goes first.
    graph.reset();
    frame.reset();
  }
  std::unique_ptr<corvel::IFrameWindow> frame;
  std::unique_ptr<navwidget::IGraphControl> graph;
};

TEST_F(GraphTest, LayoutByDepthPutsCalleesBelowCallersAndGridSquares) {
  auto* a = graph->addNode("main");
  auto* b = graph->addNode("foo");
  auto* c = graph->addNode("bar");
  auto* d = graph->addNode("loner");
  graph->addLink(a, b);
  graph->addLink(b, c);
  graph->addLink(c, b);  // a cycle below the root
  graph->addLink(a, a);  // a self link does not make a node its own caller
  // Expected levels: main and loner 0, foo 1 through main, bar 2 through foo. The link back from
  // bar finds foo already placed and does not move it.
  graph->layout();
  EXPECT_EQ(a->area().top, d->area().top);  // both roots
  EXPECT_LT(a->area().top, b->area().top);
  EXPECT_LT(b->area().top, c->area().top);
  EXPECT_FALSE(a->area().intersects(d->area()));

  graph->setLayoutSetting(navwidget::ILayoutSetting(), 0, 0);
  graph->layout();
  EXPECT_EQ(graph->layoutCount(), 2);
  EXPECT_EQ(a->area().top, b->area().top);  // two columns for four nodes
  EXPECT_EQ(c->area().top, d->area().top);
  EXPECT_LT(a->area().top, c->area().top);
}

TEST_F(GraphTest, ClicksAndMenusReachHandlersWithTheObjectHit) {
  auto* a = graph->addNode("main");
  auto* b = graph->addNode("foo");
  graph->addLink(a, b);
  graph->layout();
  struct Seen : navwidget::IGraphHandler {
    std::vector<std::string> events;
    bool consume = false;
    bool nodeClicked(navwidget::IGraphNode& n, int button, int action) override {
      events.push_back(n.internalLabel() + " " + std::to_string(button) + " " + std::to_string(action));
      return consume;
    }
    bool menuRequested(navwidget::IGraphObject* o, IPoint) override {
      events.push_back(o ? (o->isRectangleNode() ? "menu node" : "menu link") : "menu none");
      return true;
    }
  } seen;
  graph->addHandler(&seen);
  IRectangle r = graph->windowArea(*b);
  // The link from main ends at this very point, so the hit also shows that nodes win over links.
  IPoint mid((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_EQ(graph->objectAt(mid), b);
  corvel::testkit::mouseClick(*graph, 1, mid);
  EXPECT_TRUE(b->isHighlighted());  // not consumed: the control selects the node
  seen.consume = true;
  corvel::testkit::mouseDoubleClick(*graph, 1, mid);
  corvel::testkit::mouseClick(*graph, 2, mid);
  corvel::testkit::mouseClick(*graph, 2, IPoint(590, 10));
  // Only a lower bound, because the control passes on each left-button event on a node other than
  // a release, and one simulated click may bring several. The check also guards the indexing from
  // the end below.
  ASSERT_GE(seen.events.size(), 4u);
  EXPECT_EQ(seen.events.front(), "foo 1 0");
  EXPECT_NE(std::find(seen.events.begin(), seen.events.end(), "foo 1 1"), seen.events.end());
  EXPECT_EQ(seen.events[seen.events.size() - 2], "menu node");
  EXPECT_EQ(seen.events.back(), "menu none");
  // The control keeps a plain pointer and outlives this local handler, so it has to be taken out
  // here.
  graph->removeHandler(&seen);
}

TEST_F(GraphTest, ZoomStepsScaleAndStayInRangeOverviewComesAndGoes) {
  auto* a = graph->addNode("main");
  graph->layout();
  int w = graph->windowArea(*a).width();
  // Step 15 doubles the scale of the starting step 10; 99 and -3 below are cut to 20 and 0.
  graph->setZoomStep(15);
  EXPECT_GT(graph->windowArea(*a).width(), w);
  graph->setZoomStep(99);
  EXPECT_EQ(graph->zoomStep(), graph->numberOfZoomSteps());
  graph->setZoomStep(-3);
  EXPECT_EQ(graph->zoomStep(), 0);

  EXPECT_FALSE(graph->isOverviewUp());
  graph->activateOverview();
  ASSERT_TRUE(graph->isOverviewUp());
  // Called while the overview exists, so the refresh of both windows really runs.
  navwidget::AsynchDone(graph->handle());
  graph->overviewWindow()->setTitle("Overview");
  graph->deactivateOverview();
  EXPECT_FALSE(graph->isOverviewUp());
  EXPECT_EQ(graph->overviewWindow(), nullptr);
}

std::string slurp(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
// The page tree's "/Type /Pages" begins with the same text as a page's entry, so matches are
// compared over 12 characters and the tree is left out. Only entries stored as plain text with
// this spacing are counted.
int pdfPages(const std::string& f) {
  std::string s = slurp(f);
  int n = 0;
  for (size_t p = 0; (p = s.find("/Type /Page", p)) != std::string::npos; ++p)
    if (s.compare(p, 12, "/Type /Pages") != 0) ++n;
  return n;
}

TEST_F(GraphTest, PrintsOnePageOrOverlappingPagesOfTheRegion) {
  for (int i = 0; i < 30; ++i) graph->addNode("procedure" + std::to_string(i));
  // One caller with 29 callees makes a second row far wider than the first, a region that has to
  // be scaled down to fit a sheet.
  for (int i = 1; i < 30; ++i) graph->addLink(graph->nodes()[0].get(), graph->nodes()[i].get());
  graph->layout();
  std::string dir = vant::testing::homeDir() + "/print";
  std::filesystem::create_directories(dir);
  corvel::IPrinter::setTestPrinters({{"Proof", "PDF", dir + "/one.pdf", {}},
                                     {"Wide", "PDF", dir + "/many.pdf", {}}});
  navwidget::IGraphPrintJob one(*graph, "Proof", IRectangle(), IRectangle(50, 50, 750, 1000),
                                navwidget::lowEnglish, corvel::IFont("Times New Roman", 14));
  ASSERT_TRUE(one.print());
  EXPECT_EQ(pdfPages(dir + "/one.pdf"), 1);

  navwidget::IGraphPrintJob many(*graph, "Wide", IRectangle(), IRectangle(50, 50, 750, 1000),
                                 navwidget::lowEnglish, corvel::IFont("Times New Roman", 14));
  many.setMultiPage(true);
  IRectangle region = many.printFromRegion();
  // Half pages with an overlap of 5 do not fit twice: in a width of 1000, pieces start at 0, 495
  // and 990, as the second ends at 995. Three columns and three rows make nine sheets.
  many.setPrintFromPageSize({region.width() / 2, region.height() / 2});
  many.setPageOverlapSize({5, 5});
  ASSERT_TRUE(many.print());
  EXPECT_GT(many.pagesPrinted(), 1);
  EXPECT_EQ(pdfPages(dir + "/many.pdf"), many.pagesPrinted());

  // This name is not among the test printers, so opening it fails and print() returns false before
  // any drawing.
  navwidget::IGraphPrintJob none(*graph, "Missing", IRectangle(), IRectangle(50, 50, 750, 1000),
                                 navwidget::lowEnglish, corvel::IFont());
  EXPECT_FALSE(none.print());
  corvel::IPrinter::clearTestPrinters();
}

}  // namespace
