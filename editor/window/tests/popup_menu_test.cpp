// The view window's pop-up menu: the editor's own from its template, the document's POPUPINIT
// commands before it opens, its items following the document's menu list, the pointer put
// aside while it is open, and its items run for the window's view.
#include "ring_fixture.h"

#include "commands/seams.h"
#include "commands/setquery.h"
#include "files/commands.h"
#include "model/hooks.h"
#include "window/menu_build.h"
#include "window/popup_menu.h"

#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class PopUpTest : public windowtest::RingWindowTest {
 protected:
  void SetUp() override {
    RingWindowTest::SetUp();
    savedHooks = modelhooks;
    lexfillfilehooks(modelhooks);  // commands as typed
  }
  void TearDown() override {
    for (ViewWindow* w : ViewWindow::all())
      if (w->bars.popUp && w->bars.popUp->isShowing()) w->bars.popUp->hide();
    while (ViewWindow* w = ViewWindow::first()) delete w;
    MenuBinding::purge();
    modelhooks = savedHooks;
    RingWindowTest::TearDown();
  }
  static std::vector<unsigned long> ids(corvel::IMenu* m, unsigned long submenu = 0) {
    std::vector<unsigned long> out;
    for (auto& i : m->items(submenu)) out.push_back(i.id());
    return out;
  }
  // POPUP for the view: its window's pop-up menu, shown.
  corvel::IPopUpMenu* popUp(DocView* v) {
    EXPECT_EQ(qlqli(v, "POPUP"), 0);
    corvel::IPopUpMenu* m = v->window ? v->window->bars.popUp : nullptr;
    EXPECT_TRUE(m && m->isShowing());
    return m;
  }
  // The id a query of the view answers, 0 for none.
  static unsigned long idOf(DocView* v, const std::string& name) {
    char buffer[300] = {};
    lexquer(v, name.c_str(), buffer);
    const std::string answer = buffer;
    return answer.size() > name.size() + 1 ? std::stoul(answer.substr(name.size() + 1)) : 0;
  }
  static bool boundStale(DocView* v) {
    for (auto& b : MenuBinding::all())
      if (b->view == v && b->kind == 1) return false;
    return true;
  }
  ModelHooks savedHooks{};
};

TEST_F(PopUpTest, ARingWindowHasTheEditorsOwnPopUpMenuFromItsTemplate) {
  DocView* v = make({"a"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->ownPopUp, nullptr);
  EXPECT_EQ(w->bars.popUp, w->ownPopUp);
  EXPECT_EQ(w->popUpOwner, w->text());
  EXPECT_EQ(w->ownPopUp->id(), MENU_POPUP_TEMPLATE);
  EXPECT_TRUE(w->ownPopUp->hasItem(4023));
  EXPECT_EQ(w->ownPopUp->submenuOf(4041), 4040u);
  // A host's pop-up replaces it; none gives the window its own again.
  corvel::IPopUpMenu host(w, 9);
  host.addText(4030, "All");
  w->setPopUp(&host);
  EXPECT_EQ(w->popUpOwner, w);
  corvel::IPopUpMenu* shown = popUp(v);
  EXPECT_EQ(shown, &host);
  host.hide();
  w->setPopUp(nullptr);
  EXPECT_EQ(w->bars.popUp, w->ownPopUp);
  EXPECT_EQ(w->popUpOwner, w->text());
}

TEST_F(PopUpTest, ItemsFollowTheDocumentAndAUserItemRunsAsTyped) {
  DocView* a = make({"pear", "apple"});
  DocView* b = make({"x"});
  ViewWindow* wa = ring(a);
  ViewWindow* wb = ring(b);
  ASSERT_TRUE(wa && wb && wa != wb);
  ASSERT_EQ(qlqli(a, "SET POPUPMENU.QK_CLIPCUT"), 0);
  ASSERT_EQ(qlqli(a, "SET POPUPMENU.~Sort_lines SORT"), 0);
  ASSERT_EQ(qlqli(a, "SET ACTIONBAR.~Tools.~Count MSG count"), 0);
  const unsigned long sortId = idOf(a, "POPUPMENUID.~Sort_lines");
  const unsigned long toolsId = idOf(a, "ACTIONBARID.~Tools");
  ASSERT_TRUE(sortId && toolsId);

  corvel::IPopUpMenu* m = popUp(a);
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->hasItem(4023));  // removed for this document
  EXPECT_TRUE(m->hasItem(4024));
  EXPECT_TRUE(m->hasItem(sortId));
  EXPECT_EQ(m->submenuOf(sortId), corvel::IMenu::topLevel);
  EXPECT_EQ(m->menuItem(sortId).text(), "&Sort lines");
  EXPECT_FALSE(m->hasItem(toolsId));  // menu bar items stay on the menu bar
  // The built-in items of the top level take their states: nothing is marked to copy.
  EXPECT_FALSE(m->isItemEnabled(4024));
  m->selectItem(sortId);
  m->hide();
  corvel::testkit::processEvents(20);
  EXPECT_STREQ(a->document->top->next->text.data, "apple");
  ASSERT_NE(rp->lastCommand, nullptr);
  EXPECT_STREQ(rp->lastCommand, "SORT");

  // The other document's window shows Cut and no item of a's.
  corvel::IPopUpMenu* other = popUp(b);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(other->hasItem(4023));
  EXPECT_FALSE(other->hasItem(sortId));
  other->hide();

  // Shown in a's window, b's document gets the window's pop-up as its own.
  wa->setView(b);
  EXPECT_TRUE(boundStale(a));
  corvel::IPopUpMenu* moved = popUp(b);
  ASSERT_EQ(moved, wa->ownPopUp);
  EXPECT_TRUE(moved->hasItem(4023));
  EXPECT_FALSE(moved->hasItem(sortId));
}

TEST_F(PopUpTest, AFailingPopUpInitCommandStopsTheRestButTheMenuIsShown) {
  DocView* v = make({"a"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  record("MSG", 0);
  record("ALARM", 1);
  ASSERT_EQ(qlqli(v, "SET POPUPINIT MSG one"), 0);
  ASSERT_EQ(qlqli(v, "SET POPUPINIT ALARM"), 0);
  ASSERT_EQ(qlqli(v, "SET POPUPINIT MSG three"), 0);
  calls().clear();
  corvel::IPopUpMenu* m = popUp(v);
  ASSERT_NE(m, nullptr);
  std::vector<std::string> ran;
  for (const auto& c : calls()) ran.push_back(c.command + " " + c.parameters);
  EXPECT_EQ(ran, (std::vector<std::string>{"MSG one", "ALARM "}));
  m->hide();
  // Without a failure every command runs, in order.
  ASSERT_EQ(qlqli(v, "SET POPUPINIT DROP ALARM"), 0);
  calls().clear();
  m = popUp(v);
  ran.clear();
  for (const auto& c : calls()) ran.push_back(c.command + " " + c.parameters);
  EXPECT_EQ(ran, (std::vector<std::string>{"MSG one", "MSG three"}));
}

TEST_F(PopUpTest, APopUpInitCommandThatEndsTheViewLeavesTheMenuClosed) {
  DocView* keep = make({"kept"});
  DocView* v = make({"a"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(qlqli(v, "SET POPUPINIT QUIT"), 0);
  ASSERT_EQ(qlqli(v, "SET POPUPINIT MSG after"), 0);
  record("MSG", 0);
  calls().clear();
  Document* quit = v->document;
  EXPECT_EQ(qulpopupmenu(v), 1);
  EXPECT_TRUE(calls().empty());
  ASSERT_FALSE(lexviewalive(v));
  made.erase(std::remove(made.begin(), made.end(), quit), made.end());  // freed by QUIT
  for (ViewWindow* x : ViewWindow::all()) EXPECT_FALSE(x->bars.popUp && x->bars.popUp->isShowing());
  EXPECT_TRUE(lexviewalive(keep));
}

TEST_F(PopUpTest, TheTextPointerIsPutAsideWhileThePopUpIsOpen) {
  DocView* v = make({"a"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->text()->pointer(), corvel::IWindow::Pointer::text);
  corvel::IPopUpMenu* m = popUp(v);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(w->text()->pointer(), corvel::IWindow::Pointer::arrow);
  m->hide();
  corvel::testkit::processEvents(20);
  EXPECT_EQ(w->text()->pointer(), corvel::IWindow::Pointer::text);
  // A submenu of the pop-up is built as it opens.
  m = popUp(v);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(qlqli(v, "SET POPUPMENU.QK_MARKLINE"), 0);
  popupopening(w, m, 4040);
  EXPECT_FALSE(m->hasItem(4041));
  popupclosing(w, m, 4040);  // a submenu closing keeps the pointer aside
  EXPECT_EQ(w->text()->pointer(), corvel::IWindow::Pointer::arrow);
}

TEST_F(PopUpTest, TheSecondMouseButtonAsksForThePopUp) {
  DocView* v = make({"a"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(qlqli(v, "SET ACTION.BUTTON2UP POPUP"), 0);
  w->text()->setFocus();
  corvel::testkit::processEvents(20);
  corvel::testkit::mouseClick(*w->text(), 2, corvel::IPoint(5, 5));
  corvel::testkit::processEvents(20);
  EXPECT_TRUE(w->bars.popUp->isShowing());
}

TEST_F(PopUpTest, ClosingAMenuOfTheMenuBarGivesBackSelectAllAndDeselectAll) {
  DocView* v = make({"a"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  corvel::IMenuBar* bar = w->editFrame()->menuBar;
  ASSERT_TRUE(bar && bar->hasItem(MENU_DESELALL));
  const unsigned long edit = bar->submenuOf(MENU_DESELALL);
  menuopening(w->editFrame(), bar, edit);
  EXPECT_FALSE(bar->isItemEnabled(MENU_DESELALL));  // nothing is marked
  menuclosing(w->editFrame(), bar, edit);
  EXPECT_TRUE(bar->isItemEnabled(MENU_DESELALL));
  EXPECT_TRUE(bar->isItemEnabled(MENU_SELALL));
}

TEST_F(PopUpTest, AHostPopUpWhoseOwnerWentIsNotShown) {
  DocView* v = make({"a"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  auto* owner = new corvel::ICanvas(11, w, w);
  corvel::IPopUpMenu host(owner, 9);
  host.addText(4030, "All");
  w->setPopUp(&host);
  ASSERT_EQ(w->popUpOwner, owner);
  delete owner;
  EXPECT_EQ(qulpopupmenu(v), 1);
  EXPECT_EQ(w->text()->pointer(), corvel::IWindow::Pointer::text);
  // None from the host again: the window's own shows.
  w->setPopUp(nullptr);
  EXPECT_EQ(w->popUpOwner, w->text());
  corvel::IPopUpMenu* m = popUp(v);
  ASSERT_EQ(m, w->ownPopUp);
  m->hide();
}

// However the round ends, the text window gets its own pointer back.
TEST_F(PopUpTest, TheTextPointerComesBackWhenTheRoundEndsOtherwise) {
  DocView* v = make({"a"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  // Asked for again while open.
  corvel::IPopUpMenu* m = popUp(v);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(w->text()->pointer(), corvel::IWindow::Pointer::arrow);
  EXPECT_EQ(qulpopupmenu(v), 0);
  m->hide();
  corvel::testkit::processEvents(20);
  EXPECT_EQ(w->text()->pointer(), corvel::IWindow::Pointer::text);
  // The host's pop-up replaces the open one.
  m = popUp(v);
  ASSERT_NE(m, nullptr);
  corvel::IPopUpMenu host(w, 9);
  host.addText(4030, "All");
  w->setPopUp(&host);
  m->hide();
  corvel::testkit::processEvents(20);
  EXPECT_EQ(w->text()->pointer(), corvel::IWindow::Pointer::text);
  // The next round puts it aside and gives it back as before.
  corvel::IPopUpMenu* shown = popUp(v);
  ASSERT_EQ(shown, &host);
  EXPECT_EQ(w->text()->pointer(), corvel::IWindow::Pointer::arrow);
  host.hide();
  corvel::testkit::processEvents(20);
  EXPECT_EQ(w->text()->pointer(), corvel::IWindow::Pointer::text);
  w->setPopUp(nullptr);
}

TEST_F(PopUpTest, AChosenItemThatQuitsTheViewEndsItsWindowSafely) {
  DocView* keep = make({"kept"});
  DocView* v = make({"a"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(qlqli(v, "SET POPUPMENU.~Quit QUIT"), 0);
  const unsigned long quitId = idOf(v, "POPUPMENUID.~Quit");
  ASSERT_NE(quitId, 0u);
  Document* quit = v->document;
  corvel::IPopUpMenu* m = popUp(v);
  ASSERT_NE(m, nullptr);
  // As the platform does it: the menu closes, then the item's command arrives.
  m->hide();
  corvel::testkit::processEvents(20);
  m->selectItem(quitId);
  corvel::testkit::processEvents(20);
  ASSERT_FALSE(lexviewalive(v));
  made.erase(std::remove(made.begin(), made.end(), quit), made.end());  // freed by QUIT
  EXPECT_TRUE(lexviewalive(keep));
}

}  // namespace

// A host program's window that no editor frame ever held still runs the document's user items.
TEST_F(PopUpTest, AHostWindowWithoutAnEditorFrameRunsItsUserItems) {
  DocView* v = make({"pear", "apple"});
  ASSERT_EQ(EditFrame::first(), nullptr);
  corvel::IFrameWindow host("Host", 7);
  ViewWindow* w = new ViewWindow(1, &host, ViewWindow::Bars{}, corvel::IRectangle(0, 0, 400, 300));
  w->setView(v);
  ASSERT_EQ(v->window, w);
  ASSERT_EQ(qlqli(v, "SET POPUPMENU.~Sort_lines SORT"), 0);
  const unsigned long sortId = idOf(v, "POPUPMENUID.~Sort_lines");
  ASSERT_NE(sortId, 0u);
  corvel::IPopUpMenu* m = popUp(v);
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(m->hasItem(sortId));
  m->selectItem(sortId);
  m->hide();
  corvel::testkit::processEvents(20);
  EXPECT_STREQ(v->document->top->next->text.data, "apple");
  delete w;
}
