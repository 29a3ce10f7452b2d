// The frame's tool bar as each view defines it (SET TOOLBAR.<name>), the commands of the menus,
// the editor-wide minimise, the title bar's width and the frame's help and menu services.
#include "ring_fixture.h"

#include "commands/interpreter.h"
#include "commands/record.h"
#include "commands/rings.h"
#include "commands/setquery/setquery.h"
#include "model/internal.h"
#include "screen/screen.h"
#include "window/actions.h"
#include "window/dispatch.h"
#include "window/frame_services.h"
#include "window/standins.h"
#include "window/toolbar.h"
#include "window/view_window.h"
#include "window/view_window_commands.h"

#include <corvel/application.h>
#include <corvel/menu.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class FrameTest : public windowtest::RingWindowTest {
 protected:
  static std::string queryValue(DocView* v, const std::string& name) {
    std::string a = setquery::query(v, name.c_str());
    size_t blank = a.find(' ');
    return blank == std::string::npos ? "" : a.substr(blank + 1);
  }
  static std::vector<unsigned long> ids(corvel::IToolBar* bar) {
    std::vector<unsigned long> out;
    for (corvel::IWindow* b : bar->buttons()) out.push_back(b->id());
    return out;
  }
  static corvel::IWindow* button(corvel::IToolBar* bar, unsigned long id) {
    for (corvel::IWindow* b : bar->buttons())
      if (b->id() == id) return b;
    return nullptr;
  }
};

TEST_F(FrameTest, ToolBarDefinitionsAnswerAsSetAndQueryDo) {
  DocView* v = make({"a"});
  struct Case {
    const char* text;
    int rc;
  } cases[] = {
      {"My_Tool BITMAP _5 HELP \"Say hi\" 2 FIND x", 0},
      {"QK_SAVE", 0},
      {"QK_SAVE", -2},           // hidden already
      {"QK_SAVE MSG x", -1},     // a built-in button takes no definition
      {"QK_SAVEAS MSG as", 0},   // SAVEAS may not stand on the tool bar by name: a user button
      {"Number 3", 0},           // a first word of digits is the position
      {"Plain MSG shown BITMAP", 0},  // nothing follows BITMAP: no bitmap, the whole command
      {"B1 BITMAP 123 MSG", -1}, // no "_"
      {"B2 BITMAP _x MSG", -1},
      {"B3 BITMAP _99999 MSG", -1},       // no such bitmap
      {"B4 BITMAP ../up_5 MSG", -1},      // a library name cannot reach a directory
      {"B5 HELP no quotes", -1},
      {"B6 HELP \"open", -1},
      {"Never", -2},             // nothing to remove
      {"   ", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(setquery::set(v, (std::string("TOOLBAR.") + c.text).c_str()), c.rc) << c.text;
  EXPECT_EQ(queryValue(v, "TOOLBAR.My_Tool"), "BITMAP_5 HELP\"Say hi\" 2 FIND x");
  EXPECT_EQ(queryValue(v, "TOOLBAR.Number"), "3 ");
  EXPECT_EQ(queryValue(v, "TOOLBAR.Plain"), "MSG shown BITMAP");
  ASSERT_EQ(setquery::set(v, "TOOLBAR.Plain"), 0);
  EXPECT_EQ(queryValue(v, "TOOLBAR.my_tool"), "");  // names are compared exactly
  EXPECT_EQ(queryValue(v, "TOOLBAR.QK_SAVE"), "");
  EXPECT_EQ(queryValue(v, "TOOLBARLIST"), "My_Tool QK_SAVEAS Number ");

  // The answer defines the same button again; an empty definition removes it.
  const std::string answer = queryValue(v, "TOOLBAR.My_Tool");
  EXPECT_EQ(setquery::set(v, ("TOOLBAR.My_Tool " + answer).c_str()), 0);
  EXPECT_EQ(queryValue(v, "TOOLBAR.My_Tool"), answer);
  EXPECT_EQ(queryValue(v, "TOOLBARLIST"), "QK_SAVEAS Number My_Tool ");
  EXPECT_EQ(setquery::set(v, "TOOLBAR.Number"), 0);
  EXPECT_EQ(setquery::set(v, "TOOLBAR.Number"), -2);
  // A failing definition leaves the list as it was, but for the same-named one it replaced.
  EXPECT_EQ(setquery::set(v, "TOOLBAR.QK_SAVEAS BITMAP 1 MSG"), -1);
  EXPECT_EQ(queryValue(v, "TOOLBARLIST"), "My_Tool ");

  // Definitions are the view's own.
  DocView* other = make({"b"});
  EXPECT_EQ(queryValue(other, "TOOLBARLIST"), "");
  EXPECT_EQ(setquery::set(other, "TOOLBAR.QK_SAVE"), 0);
}

TEST_F(FrameTest, TheToolBarFollowsTheViewItServes) {
  rp->windowFlags |= WIN_TOOLSHOW;
  DocView* a = make({"a"});
  DocView* b = make({"b"});
  ViewWindow* w = ring(a);
  ASSERT_NE(w, nullptr);
  corvel::IToolBar* bar = w->editFrame()->toolBar;
  ASSERT_NE(bar, nullptr);
  const std::vector<unsigned long> builtIn = ids(bar);
  ASSERT_EQ(builtIn.size(), 26u);

  ASSERT_EQ(qlqli(a, "set toolbar.QK_SAVE"), 0);
  ASSERT_EQ(qlqli(a, "set toolbar.My_Tool 1 set viewname pressed"), 0);
  ASSERT_EQ(qlqli(a, "set toolbar.Last msg last"), 0);
  refresh(a);
  std::vector<unsigned long> now = ids(bar);
  ASSERT_EQ(now.size(), 27u);
  EXPECT_EQ(now[0], 4001u);
  EXPECT_EQ(now[1], kFirstUserButton);
  EXPECT_EQ(now[2], 4002u);
  EXPECT_EQ(now[3], 4011u);  // Save (4006) is off
  EXPECT_EQ(now.back(), kFirstUserButton + 1);
  auto* mine = dynamic_cast<corvel::IToolBarButton*>(button(bar, kFirstUserButton));
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->text(), "My Tool");

  // Pressing the user button issues its command for the view.
  mine->click();
  corvel::testkit::processEvents(20);
  EXPECT_EQ(queryValue(a, "VIEWNAME"), "pressed");

  // Another view in the window: the built-in button is back at its place, the user buttons go.
  w->setView(b);
  refresh(b);
  EXPECT_EQ(ids(bar), builtIn);
  w->setView(a);
  refresh(a);
  EXPECT_EQ(ids(bar).size(), 27u);
  EXPECT_EQ(button(bar, 4006), nullptr);

  // A tool bar that no view uses after a refresh gives the hidden buttons back, so that the
  // next view it serves has them.
  w->detachView(nullptr);
  qlsshow(nullptr, nullptr);
  EXPECT_EQ(ids(bar), builtIn);
  w->setView(b);
  refresh(b);
  EXPECT_EQ(ids(bar), builtIn);
}

TEST_F(FrameTest, ButtonsThatFollowTheViewAreEnabledByItsState) {
  rp->windowFlags |= WIN_TOOLSHOW;
  DocView* v = make({"a"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  corvel::IToolBar* bar = w->editFrame()->toolBar;
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(button(bar, 4260)->isEnabled());  // no other view in the ring
  EXPECT_FALSE(button(bar, 4262)->isEnabled());  // no other ring
  KeyRecorder* r = lexkeyrecorder();
  ASSERT_NE(r, nullptr);
  r->start();
  settoolbarsstale();
  refresh(v);
  EXPECT_FALSE(button(bar, 4171)->isEnabled());  // recording
  EXPECT_TRUE(button(bar, 4172)->isEnabled());
  EXPECT_FALSE(button(bar, 4173)->isEnabled());
  r->stop();
  settoolbarsstale();
  refresh(v);
  EXPECT_TRUE(button(bar, 4171)->isEnabled());
  EXPECT_FALSE(button(bar, 4172)->isEnabled());
  EXPECT_TRUE(button(bar, 4173)->isEnabled());  // something recorded

  // For one refresh the window shows no view, so what served its tool bar goes; the tool bar
  // served anew shows the state of the view it then serves.
  w->detachView(nullptr);
  qlsshow(nullptr, nullptr);
  r->start();
  w->setView(v);
  refresh(v);
  EXPECT_TRUE(button(bar, 4172)->isEnabled());
  EXPECT_FALSE(button(bar, 4171)->isEnabled());
  r->stop();
}

TEST_F(FrameTest, MenuCommandsRunKeyActionsAndClearAnOldMessage) {
  DocView* a = make({"a"});
  DocView* b = make({"b"});
  auto [wa, wb] = splitRing(a, b);
  ASSERT_TRUE(wa && wb);
  corvel::testkit::mouseClick(*wa->text(), 1, {5, 5});
  ASSERT_TRUE(editortest::pumpUntil([&] { return wa->menuBarTaken; }, 3000));

  ASSERT_EQ(qlqli(a, "set action.f11 set viewname eleven"), 0);
  std::strcpy(a->messageText, "before");
  a->viewFlags0 &= ~VIEW0_MESSAGE;
  // The window without the menu bar leaves the frame's command to the one that holds it.
  EXPECT_FALSE(viewcommand(wb, 5207, true));
  EXPECT_STREQ(a->messageText, "before");
  EXPECT_TRUE(viewcommand(wa, 5207, true));
  EXPECT_EQ(queryValue(a, "VIEWNAME"), "eleven");
  EXPECT_STREQ(a->messageText, "");

  // A message the command issues stays.
  ASSERT_EQ(qlqli(a, "set action.f11 msg again"), 0);
  std::strcpy(a->messageText, "before");
  a->viewFlags0 &= ~VIEW0_MESSAGE;
  EXPECT_TRUE(viewcommand(wa, 5207, false));
  EXPECT_STREQ(a->messageText, "again");

  // A number with no action, item or entry is not handled.
  EXPECT_FALSE(viewcommand(wa, 4100, false));
}

int g_selectionSearches = 0;

TEST_F(FrameTest, SelectionSearchesRunWhatTheDialogsPutInPlace) {
  DocView* v = make({"a"});
  setdialogfunction(4029, [](DocView*, void*) { return ++g_selectionSearches; });
  EXPECT_EQ(runaction(v, 4029), 1);
  EXPECT_EQ(g_selectionSearches, 1);
  setdialogfunction(4029, nullptr);
  EXPECT_EQ(runaction(v, 4029), 1);  // says it is not available
  EXPECT_EQ(g_selectionSearches, 1);
}

TEST_F(FrameTest, CollapseMinimisesTheEditorUntilTheNextRefresh) {
  DocView* a = make({"a"});
  DocView* b = make({"b"});
  DocView* c = make({"c"});
  auto [wa, wb] = splitRing(a, b);
  ViewWindow* wc = ring(c);
  ASSERT_TRUE(wa && wb && wc);
  ASSERT_NE(wa->editFrame(), wc->editFrame());
  EXPECT_EQ(runaction(a, 4246), 1);
  EXPECT_EQ(editorminimised(), 0);
  qlsshow(a, nullptr);
  corvel::testkit::processEvents(20);
  EXPECT_EQ(editorminimised(), 1);
  EXPECT_EQ(minimizedframe(), wa->editFrame());
  EXPECT_TRUE(wa->editFrame()->isMinimized());
  EXPECT_EQ(wa->editFrame()->titleBar->objectText(), "Editor");
  EXPECT_EQ(wa->editFrame()->titleBar->viewText(), "");
  EXPECT_FALSE(wc->editFrame()->isVisible());

  qlsshow(a, nullptr);
  corvel::testkit::processEvents(20);
  EXPECT_EQ(editorminimised(), 0);
  EXPECT_FALSE(wa->editFrame()->isMinimized());
  EXPECT_TRUE(wa->editFrame()->isVisible());
  EXPECT_TRUE(wc->editFrame()->isVisible());
  EXPECT_NE(wa->editFrame()->titleBar->viewText(), "");

  // The frame that stands for the editor going ends the minimised state.
  EXPECT_EQ(runaction(c, 4246), 1);
  qlsshow(c, nullptr);
  ASSERT_EQ(minimizedframe(), wc->editFrame());
  EditFrame* gone = wc->editFrame();
  delete wc;
  delete gone;
  EXPECT_EQ(editorminimised(), 0);
  EXPECT_TRUE(wa->editFrame()->isVisible());
}

TEST_F(FrameTest, TheCloseBoxQuitsTheRingsOfTheFrameUntilOneRefuses) {
  DocView* a = make({"a"});
  DocView* b = make({"b"});
  DocView* c = make({"c"});
  auto [wa, wb] = splitRing(a, b);
  ASSERT_TRUE(wa && wb);
  ASSERT_NE(ring(c), nullptr);
  EditFrame* f = wa->editFrame();
  // The second ring's document is changed and its quit is refused: it stays, and so does
  // the frame.
  b->document->changeCount = 1;
  qlsshow(b, nullptr);
  answers->answerMessageBox(QUL_ID_CANCEL);
  std::vector<Document*> quitting{a->document};
  f->close();
  corvel::testkit::processEvents(20);
  for (Document* d : quitting) made.erase(std::remove(made.begin(), made.end(), d), made.end());
  EXPECT_FALSE(lexviewalive(a));
  ASSERT_TRUE(lexviewalive(b));
  EXPECT_EQ(b->window->editFrame(), f);
  EXPECT_TRUE(lexviewalive(c));  // another frame's ring stays
  b->document->changeCount = 0;
}

TEST_F(FrameTest, HelpOnTheTextWindowRunsTheActionOfF1) {
  DocView* v = make({"a"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->frameTaken);
  EXPECT_FALSE(viewhelp(w, w->text()));  // F1 has no action of its own
  ASSERT_EQ(qlqli(v, "set action.f1 set viewname helped"), 0);
  EXPECT_FALSE(viewhelp(w, w->frame()));
  EXPECT_TRUE(viewhelp(w, w->text()));
  EXPECT_EQ(queryValue(v, "VIEWNAME"), "helped");
}

TEST_F(FrameTest, AWiderTitleBarFitsTheTitleAgain) {
  DocView* v = make({"a"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->titleTaken);
  v->viewFlags1 &= ~VIEW1_TITLE;
  // Wider than it is: the frame's bars may hold it above any smaller width.
  const int wider = w->editFrame()->size().width + 200;
  w->editFrame()->moveSizeToClient(corvel::IRectangle(0, 0, wider, 400));
  ASSERT_TRUE(editortest::pumpUntil([&] { return (v->viewFlags1 & VIEW1_TITLE) != 0; }, 3000));
}

TEST_F(FrameTest, TheToolsetsMenuItemsGoOutsideTheToolset) {
  auto* frame = new corvel::IFrameWindow("menu");
  auto* bar = new corvel::IMenuBar(frame);
  for (unsigned long id : {4006ul, 4010ul, 4099ul, 4279ul, 4247ul, 325ul}) bar->addText(id, "x");
  const int32_t saved = fVant;
  fVant = 1;
  quldeleteVANTmenu(bar);
  EXPECT_EQ(bar->numberOfItems(), 6);
  fVant = 0;
  quldeleteVANTmenu(bar);
  ASSERT_EQ(bar->numberOfItems(), 1);
  EXPECT_TRUE(bar->hasItem(4006));
  quldeleteVANTmenu(nullptr);
  fVant = saved;
  delete bar;
  delete frame;
}

TEST_F(FrameTest, HelpLibrariesAreLookedForAlongHelp) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(std::getenv("HOME")) / "help";
  fs::create_directories(dir);
  std::ofstream(dir / "ZRNWLH21.HLP") << "x";
  const char* savedHelp = std::getenv("HELP");
  const std::string saved = savedHelp ? savedHelp : "";
  setenv("HELP", dir.c_str(), 1);
  EXPECT_EQ(helplibsfound("ZRNWLH21.HLP"), 1);
  EXPECT_EQ(helplibsfound(""), 1);
  EXPECT_EQ(helplibsfound("ZRNWLH21.HLP ZRNEEQMW.HLP"), 0);
  // HELP naming a directory without the library: not found, though the toolset has one.
  setenv("HELP", (dir / "none").c_str(), 1);
  EXPECT_EQ(helplibsfound("ZRNWLH21.HLP"), 0);
  // Unset, HELP stands for the toolset's own help directory, which ships the library.
  unsetenv("HELP");
  EXPECT_EQ(helplibsfound("ZRNWLH21.HLP"), 1);
  EXPECT_EQ(helplibsfound("NOSUCH.HLP"), 0);
  if (savedHelp) setenv("HELP", saved.c_str(), 1);
}

}  // namespace
