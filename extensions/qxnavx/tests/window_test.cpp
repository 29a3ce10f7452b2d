// The NAVX entry and the navigator window: subcommand words, registration, the life of a
// navigator, the call graph and its clicks and menus, zoom, overview, layout and printing.
#include "navx_fixture.h"
#include "dialogs.h"

#include "vant_testing/home.h"

#include <corvel/graphics.h>

#include <filesystem>
#include <fstream>
#include <iterator>

// Drive the navigator from outside and check what its window shows. A test builds a document from
// lines with classes and fonts, opens a navigator on it, acts through NAVX subcommands, simulated
// mouse clicks or the window's command ids, and then compares nodes, links, menus or the editor's
// cursor. Navigators and documents are registered in the process-wide qxnavx::state(), so many
// checks count its entries as well. The two exit entries are declared here so that tests can call
// them directly.
extern "C" int QuilDocExit(unsigned int);
extern "C" int QuilExit(char*);

namespace navxtest {
namespace {
using qxnavx::navigatorOf;
using Strings = std::vector<std::string>;

// main calls B three times and itself; B calls C; C is called by B only.
std::vector<Line> calling() {
  // The fonts have one letter per column, with F over a procedure's name: in "  B(); main();" the
  // F of column 3 marks B and those of columns 8 to 11 mark main. Tests rely on the element
  // numbers: headers at 1, 5 and 7, calls of B at 2, 3 and 4, main's call of itself at 4, the call
  // of C at 6.
  return {
      {"int main (void)", "FUNCTION", "KKKKFFFFKP"},
      {"  B();", "DATA", "KKFPP"},
      {"  B();", "DATA", "KKFPP"},
      {"  B(); main();", "DATA", "KKFPPKKFFFFPP"},
      {"int B (void)", "FUNCTION", "KKKKFKP"},
      {"  C();", "DATA", "KKFPP"},
      {"int C (void)", "FUNCTION", "KKKKFKP"},
  };
}

// The helpers hand out plain pointers. The navigator belongs to the list in qxnavx::state(), so a
// pointer to it or to its nodes must not be used once the navigator has left that list.
class Window : public NavxTest {
 protected:
  // Leaves the new document current, which is why the navigator can be looked up by NAME. A
  // function with a return value can't use ASSERT, so a failed open is only recorded here and
  // callers test the pointer before they go on.
  qxnavx::NNavigator* openOn(const std::string& file, const std::vector<Line>& lines) {
    source(file, "CPARTEST", lines);
    EXPECT_EQ(navx("OPEN"), 0);
    qxnavx::NNavigator* nav = navigatorOf(query("NAME"));
    EXPECT_TRUE(nav && nav->window && nav->window->graph());
    return nav;
  }
  // Gives the first node of that name, or null. Callers dereference the result unchecked, so they
  // must ask for a label that the graph has.
  navwidget::IGraphNode* node(qxnavx::NNavigator* nav, const std::string& label) {
    for (auto& n : nav->window->nodes())
      if (n.name == label) return n.node;
    return nullptr;
  }
  // Each link as "source>target:colour".
  Strings links(qxnavx::NNavigator* nav) {
    Strings out;
    // The strings keep the graph's own link order, so the comparisons in the tests check that
    // order too.
    for (auto& l : nav->window->graph()->links())
      out.push_back(l->sourceNode().internalLabel() + ">" + l->targetNode().internalLabel() + ":" +
                    std::to_string(l->color()));
    return out;
  }
  // The centre of the node's rectangle in the graph window, where a simulated click is sure to hit
  // it. It holds for the current layout and zoom step only, so take it just before the click.
  corvel::IPoint middle(qxnavx::NNavigator* nav, const std::string& label) {
    corvel::IRectangle r = nav->window->graph()->windowArea(*node(nav, label));
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

TEST_F(Window, SubcommandWordsAreMatchedByTheirStartWithoutRegardToCase) {
  source("m.c", "CPARTEST", calling());
  EXPECT_EQ(navx("open"), 0);
  qxnavx::NNavigator* first = navigatorOf(query("NAME"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(navx("OPENED"), 0);  // the open navigator is brought forward
  EXPECT_EQ(navigatorOf(query("NAME")), first);
  EXPECT_EQ(qxnavx::state().navigators.size(), 1u);
  // Taking the log also empties it, so the next search sees only what the following command wrote.
  takeLog();
  // An unknown word still answers 0; only the logged message tells it from a known one.
  EXPECT_EQ(navx("BOGUS"), 0);
  EXPECT_NE(takeLog().find(qxnavx::text(3050)), std::string::npos);
  for (const char* word : {"SETUP", "refresh", "POPUP"}) EXPECT_EQ(navx(word), 0) << word;
  EXPECT_TRUE(takeLog().find(qxnavx::text(3050)) == std::string::npos);
}

TEST_F(Window, ADocumentWithoutAFamilyIsNotNavigable) {
  source("t.gml", "GML", {{"text"}});
  takeLog();
  EXPECT_EQ(navx("OPEN"), 0);
  EXPECT_NE(takeLog().find(qxnavx::text(3051)), std::string::npos);
  EXPECT_TRUE(qxnavx::state().navigators.empty());
  // A refused document must not stay registered either.
  EXPECT_EQ(qxnavx::state().docs.findByName(query("NAME")), nullptr);
}

TEST_F(Window, WithoutItsResourceLibraryOpenAndGroupAnswerMinusOne) {
  source("m.c", "CPARTEST", calling());
  // Unloads first, so that the next OPEN has to load the library by the name set below.
  QuilExit(nullptr);
  qxnavx::resourceLibrary = "NOSUCHLIB";
  EXPECT_EQ(navx("OPEN"), -1);
  EXPECT_EQ(navx("GROUP"), -1);
  EXPECT_EQ(navx("TONAVIG main"), 0);
  EXPECT_TRUE(qxnavx::state().navigators.empty());
  QuilExit(nullptr);
  // The name is a global that outlives the test. The checks above are EXPECT, not ASSERT, so a
  // failure among them still gets here and restores it.
  qxnavx::resourceLibrary = "NAVIG";
  EXPECT_EQ(navx("OPEN"), 0);  // loaded again after the unload
  EXPECT_EQ(qxnavx::state().navigators.size(), 1u);
}

TEST_F(Window, ToNavigTakesTheWordAfterSevenCharactersAndHighlightsIt) {
  qxnavx::NNavigator* nav = openOn("w.c", {
      {"int ATE (void)", "FUNCTION", "KKKKFFFKP"},
      {"int X (void)", "FUNCTION", "KKKKFKP"},
  });
  ASSERT_NE(nav, nullptr);
  // The word starts right after the seven letters of TONAVIG, without a blank being needed: here
  // that gives "ATE", and the X is ignored.
  EXPECT_EQ(navx("TONAVIGATE X"), 0);
  EXPECT_TRUE(node(nav, "ATE")->isHighlighted());
  EXPECT_FALSE(node(nav, "X")->isHighlighted());
  EXPECT_EQ(navx("TONAVIG NOSUCH"), 0);  // nothing to highlight
  EXPECT_FALSE(node(nav, "ATE")->isHighlighted());
}

TEST_F(Window, AfterTheUserClosedTheWindowOpenBuildsANewNavigator) {
  qxnavx::NNavigator* nav = openOn("m.c", calling());
  ASSERT_NE(nav, nullptr);
  nav->window->frame()->close();
  // The closed navigator stays in the list, only marked, until the next OPEN replaces it; nav is
  // not read after that.
  EXPECT_EQ(nav->closed, 1);
  EXPECT_EQ(navx("TONAVIG main"), 0);  // does nothing for a closed navigator
  EXPECT_EQ(navx("OPEN"), 0);
  qxnavx::NNavigator* again = navigatorOf(query("NAME"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->closed, 0);
  EXPECT_TRUE(again->window->isShown());
  EXPECT_EQ(qxnavx::state().navigators.size(), 1u);
  EXPECT_EQ(procedures(*again), (Strings{"main", "B", "C"}));
}

TEST_F(Window, ADocumentsEndRemovesItsNavigatorButNotGroupNavigatorsListingIt) {
  qxnavx::NNavigator* nav = openOn("m.c", calling());
  ASSERT_NE(nav, nullptr);
  std::string name = query("NAME");
  qxnavx::NDocEntry* e = qxnavx::state().docs.findByName(name);
  ASSERT_NE(e, nullptr);
  // A group whose only member is the open document, so both navigators show the same procedures
  // and only their lifetimes differ.
  qxnavx::NGroup g;
  g.name = "G";
  g.members.add(e->name, e->docNum, e->family);
  qxnavx::NNavigator* group = qxnavx::openGroupNavigator(nullptr, g);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(procedures(*group), (Strings{"main", "B", "C"}));
  // A number that belongs to no document answers -1 and leaves both navigators alone.
  EXPECT_EQ(QuilDocExit(54321), -1);
  ASSERT_EQ(run("QQUIT"), 0);
  EXPECT_EQ(navigatorOf(name), nullptr);
  ASSERT_EQ(qxnavx::state().navigators.size(), 1u);
  EXPECT_EQ(qxnavx::state().navigators.front().get(), group);
  EXPECT_EQ(qxnavx::state().docs.findByName(name), nullptr);
}

TEST_F(Window, OneLinkPerCalleeAndClickColouringFollowsTheClickedNode) {
  qxnavx::NNavigator* nav = openOn("m.c", calling());
  ASSERT_NE(nav, nullptr);
  // The navigator keeps all four calls, while the graph folds the three calls of B into one link.
  EXPECT_EQ(calls(*nav, "main"), (Strings{"B@2", "B@3", "B@4", "main@4"}));
  EXPECT_EQ(links(nav), (Strings{"main>B:7", "main>main:7", "B>C:7"}));
  corvel::testkit::mouseClick(*nav->window->graph(), 1, middle(nav, "main"));
  // Links leaving the clicked node turn 1, links entering it turn 4, and a link that does both
  // turns 5. The rest are 7, so the click on C below also resets main's links.
  EXPECT_EQ(links(nav), (Strings{"main>B:1", "main>main:5", "B>C:7"}));
  EXPECT_TRUE(node(nav, "main")->isHighlighted());
  corvel::testkit::mouseClick(*nav->window->graph(), 1, middle(nav, "C"));
  EXPECT_EQ(links(nav), (Strings{"main>B:7", "main>main:7", "B>C:4"}));
  // Colouring off: every link back to 7, clicks leave them.
  EXPECT_TRUE(nav->window->command(qxnavx::kLinkColoring));
  EXPECT_FALSE(nav->window->frame()->menuBar()->isItemChecked(qxnavx::kLinkColoring));
  corvel::testkit::mouseClick(*nav->window->graph(), 1, middle(nav, "B"));
  EXPECT_EQ(links(nav), (Strings{"main>B:7", "main>main:7", "B>C:7"}));
}

TEST_F(Window, SameNamedProceduresLinkAndSelectTheFirstNode) {
  qxnavx::NNavigator* nav = openOn("d.c", {
      {"int main (void)", "FUNCTION", "KKKKFFFFKP"},
      {"  dup();", "DATA", "KKFFFPP"},
      {"int dup (void)", "FUNCTION", "KKKKFFFKP"},
      {"int dup (int)", "FUNCTION", "KKKKFFFKP"},
  });
  ASSERT_NE(nav, nullptr);
  auto& nodes = nav->window->nodes();
  ASSERT_EQ(nodes.size(), 3u);
  ASSERT_EQ(nav->window->graph()->links().size(), 1u);
  // nodes[1] is the dup of element 3, nodes[2] that of element 4. A call carries only a name, so
  // it is linked to the earlier one, and TONAVIG picks the same node.
  EXPECT_EQ(&nav->window->graph()->links()[0]->targetNode(), nodes[1].node);
  EXPECT_EQ(navx("TONAVIG dup"), 0);
  EXPECT_TRUE(nodes[1].node->isHighlighted());
  EXPECT_FALSE(nodes[2].node->isHighlighted());
}

TEST_F(Window, NodeMenuNumbersCallsAndCallersAndCutsLongNames) {
  std::string longName(70, 'q');
  std::string fonts70(70, 'F');
  qxnavx::NNavigator* nav = openOn("l.c", {
      {"int main (void)", "FUNCTION", "KKKKFFFFKP"},
      {"  B(); " + longName + "();", "DATA", "KKFPPK" + std::string("K") + fonts70 + "PP"},
      {"int B (void)", "FUNCTION", "KKKKFKP"},
      {"  main();", "DATA", "KKFFFFPP"},
      {"int " + longName + " (void)", "FUNCTION", "KKKK" + fonts70 + "KP"},
  });
  ASSERT_NE(nav, nullptr);
  auto& w = *nav->window;
  // Opens the menu for main directly, without a mouse click; nodes() gives read-only access, hence
  // the cast.
  w.showNodeMenu(const_cast<qxnavx::NGraphNode&>(w.nodes()[0]), {5, 5});
  ASSERT_NE(w.popupMenu(), nullptr);
  auto callsItems = w.popupMenu()->items(qxnavx::kCallsMenu);
  ASSERT_EQ(callsItems.size(), 2u);
  // Item ids count up from 5003 for calls and from 7001 for callers. The number after the colon is
  // the element of the call. Only the menu text is cut, from 70 letters to 64.
  EXPECT_EQ(callsItems[0].id(), 5003u);
  EXPECT_EQ(callsItems[0].text(), "B : 2");
  EXPECT_EQ(callsItems[1].id(), 5004u);
  EXPECT_EQ(callsItems[1].text(), std::string(64, 'q') + " : 2");
  auto callers = w.popupMenu()->items(qxnavx::kCallersMenu);
  ASSERT_EQ(callers.size(), 1u);
  EXPECT_EQ(callers[0].id(), 7001u);
  EXPECT_EQ(callers[0].text(), "B : 4");
  // One list serves both submenus: the two calls come first, then the one caller.
  ASSERT_EQ(w.popupEntries().size(), 3u);
  EXPECT_EQ(w.popupEntries()[1].name, longName);  // the entry keeps the whole name
  // A call's item jumps to the calling line.
  cursorTo(current(), 5, 1);
  EXPECT_TRUE(w.command(5004));
  EXPECT_EQ(query("ELEMENT"), "2");
}

TEST_F(Window, ADoubleClickPutsTheCursorOnTheHeader) {
  qxnavx::NNavigator* nav = openOn("m.c", calling());
  ASSERT_NE(nav, nullptr);
  // Starts away from the target, so that element 7 can only come from the double click.
  cursorTo(current(), 1, 1);
  corvel::testkit::mouseDoubleClick(*nav->window->graph(), 1, middle(nav, "C"));
  EXPECT_EQ(query("ELEMENT"), "7");
}

TEST_F(Window, ZoomStepsOverviewAndLayouts) {
  qxnavx::NNavigator* nav = openOn("m.c", calling());
  ASSERT_NE(nav, nullptr);
  auto& w = *nav->window;
  auto* g = w.graph();
  ASSERT_EQ(g->numberOfZoomSteps(), 20);
  // A zoom command moves three steps and stops at the ends, 0 and 20: from 18 up would be 21 and
  // gives 20, from 2 down would be -1 and gives 0, while 5 goes to 8.
  struct Case {
    int from;
    unsigned long id;
    int to;
  } cases[] = {{18, qxnavx::kZoomUp, 20}, {20, qxnavx::kZoomUp, 20}, {5, qxnavx::kZoomUp, 8},
               {2, qxnavx::kZoomDown, 0}, {0, qxnavx::kZoomDown, 0}, {9, qxnavx::kZoomDown, 6},
               {4, qxnavx::kZoomHighest, 20}, {13, qxnavx::kZoomLowest, 0}};
  for (const Case& c : cases) {
    g->setZoomStep(c.from);
    EXPECT_TRUE(w.command(c.id));
    EXPECT_EQ(g->zoomStep(), c.to) << c.from << " " << c.id;
  }
  // False means the window doesn't handle the id. A handled command answers true even when it
  // changes nothing, such as zooming up at step 20.
  EXPECT_FALSE(w.command(3205));

  EXPECT_TRUE(w.command(qxnavx::kOverview));
  ASSERT_TRUE(g->isOverviewUp());
  EXPECT_EQ(g->overviewWindow()->title(), qxnavx::text(2524));
  EXPECT_TRUE(w.command(qxnavx::kOverview));
  EXPECT_FALSE(g->isOverviewUp());

  // Opening may already have laid out the graph, so the count is compared with its value here.
  int before = g->layoutCount();
  corvel::IMenuBar* bar = w.frame()->menuBar();
  EXPECT_TRUE(bar->isItemChecked(qxnavx::kLayout1));
  EXPECT_TRUE(w.command(qxnavx::kLayout0));
  EXPECT_EQ(g->layoutCount(), before + 1);
  EXPECT_EQ(g->layoutSetting().type, 0);
  EXPECT_TRUE(bar->isItemChecked(qxnavx::kLayout0));
  EXPECT_FALSE(bar->isItemChecked(qxnavx::kLayout1));
  EXPECT_TRUE(w.command(qxnavx::kLayout1));
  EXPECT_EQ(g->layoutCount(), before + 2);
  EXPECT_EQ(w.layoutFlag, 1);
  EXPECT_TRUE(bar->isItemChecked(qxnavx::kLayout1));
  EXPECT_FALSE(bar->isItemChecked(qxnavx::kLayout0));
}

TEST_F(Window, ColourMenusSetTheBackgroundAndEveryNode) {
  qxnavx::NNavigator* nav = openOn("m.c", calling());
  ASSERT_NE(nav, nullptr);
  auto& w = *nav->window;
  // Each colour menu has eight consecutive ids in the order of kMenuColors: k = 3 gives 3324 for
  // the background and 2905 for the nodes.
  for (unsigned long k = 0; k < 8; ++k) {
    EXPECT_TRUE(w.command(3321 + k));
    EXPECT_EQ(w.graph()->graphBackgroundColor(), qxnavx::kMenuColors[k]);
    EXPECT_TRUE(w.command(2902 + k));
    for (auto& n : w.nodes()) EXPECT_EQ(n.node->color(), qxnavx::kMenuColors[k]);
  }
}

TEST_F(Window, PrintingWithoutPrinterSaysSoAndWithTheMultiPageBoxGivesPages) {
  qxnavx::NNavigator* nav = openOn("m.c", calling());
  ASSERT_NE(nav, nullptr);
  corvel::IPrinter::setTestPrinters({});
  EXPECT_TRUE(nav->window->command(qxnavx::kPrint));
  ASSERT_FALSE(answers->shown().empty());
  EXPECT_EQ(answers->shown().back().text, qxnavx::text(3052));

  std::string pdf = vant::testing::homeDir() + "/graph.pdf";
  corvel::IPrinter::setTestPrinters({{"Proof", "PDF", pdf, {}}});
  // The answer must be in place before the command, which shows the dialog and prints before it
  // returns.
  answers->answerDialog(1, {{qxnavx::NPrintDialog::kMultiPage, "1"}});
  EXPECT_TRUE(nav->window->command(qxnavx::kPrint));
  // Comes before the ASSERT, which could leave the test and keep the test printer for later ones.
  corvel::IPrinter::clearTestPrinters();
  ASSERT_TRUE(std::filesystem::exists(pdf));
  // The pages of the PDF: its page objects.
  std::ifstream in(pdf, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), {});
  int pages = 0;
  // "/Type /Page" is also the start of "/Type /Pages", the page tree's node, so the twelfth
  // character decides. Stepping one past each match keeps the search from finding it again.
  for (size_t at = 0; (at = data.find("/Type /Page", at)) != std::string::npos; ++at)
    if (data.compare(at, 12, "/Type /Pages") != 0) ++pages;
  EXPECT_GT(pages, 1);
}

}  // namespace
}  // namespace navxtest
