// The editor's help: the help window over the shipped help libraries, every panel the editor
// asks for, the help actions, F1 and the command line's help in a ring window, the task help of
// the toolset's instance, and an editor whose HELP names a directory without the libraries.
#include "ring_fixture.h"

#include "model/internal.h"
#include "quiledit/model.h"
#include "window/actions.h"
#include "window/frame_services.h"
#include "window/help_window.h"
#include "window/menu_build.h"
#include "window/view_window.h"
#include "window/view_window_commands.h"
#include "files/typed.h"
#include "commands/interpreter.h"
#include "commands/setquery.h"

#include <corvel/help.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>

namespace {

class Help : public windowtest::RingWindowTest {
 protected:
  void SetUp() override {
    RingWindowTest::SetUp();
    const char* old = std::getenv("HELP");
    hadHelp = old != nullptr;
    if (old) savedHelp = old;
    ::unsetenv("HELP");  // the shipped libraries beside the build's libraries
    savedVant = fVant;
  }
  void TearDown() override {
    helpend();
    fVant = savedVant;
    if (hadHelp) ::setenv("HELP", savedHelp.c_str(), 1); else ::unsetenv("HELP");
    RingWindowTest::TearDown();
  }
  bool hadHelp = false;
  std::string savedHelp;
  int32_t savedVant = 0;
};

TEST_F(Help, EveryPanelTheEditorAsksForHasATitle) {
  fVant = 1;  // the toolset's instance reads all three libraries
  helpsetup();
  corvel::IHelpWindow* help = helpWindow();
  ASSERT_NE(help, nullptr);
  std::vector<int> wanted = {16150, 16151, 16087, 16143, 16145, 16410, 16000, 32530, 16200, 16300};
  for (unsigned long item = 4000; item <= 4280; ++item)
    if (int p = menuitemhelppanel(item)) wanted.push_back(p);
  for (unsigned long dialog : {1970ul, 1920ul, 1300ul, 2650ul, 250ul, 9061ul, 9500ul, 2200ul, 2000ul,
                               3300ul, 2400ul, 2600ul, 1710ul, 1718ul, 8020ul, 1700ul})
    (void)dialog;  // the dialogs' panels are menu items' panels (see the dialogs' tests)
  for (int panel : wanted) {
    EXPECT_EQ(showhelppanel(panel), 1);
    EXPECT_EQ(help->currentPanel(), panel) << panel;
    EXPECT_FALSE(help->currentTitle().empty()) << panel;
  }
  // The panels the build makes from the tables: the commands and the default keys.
  ASSERT_EQ(showhelppanel(16136), 1);
  EXPECT_NE(help->currentText().find("  SAVE\n"), std::string::npos);
  ASSERT_EQ(showhelppanel(16151), 1);
  EXPECT_NE(help->currentText().find("F2              OPENCLOSE"), std::string::npos);
  EXPECT_EQ(menuitemhelppanel(4007), 0);
  EXPECT_EQ(menuitemhelppanel(4181), 16091);
}

TEST_F(Help, TheHelpActionsAndTheTaskHelp) {
  DocView* v = make({"one"});
  fVant = 1;
  helpsetup();
  corvel::IHelpWindow* help = helpWindow();
  ASSERT_NE(help, nullptr);
  struct Case {
    int action, panel;
  } cases[] = {{4276, 16151}, {4272, 16000}, {4275, 32530}, {4274, 16150}};
  for (const Case& c : cases) {
    EXPECT_EQ(runaction(v, c.action), 1);
    EXPECT_EQ(help->currentPanel(), c.panel) << c.action;
    EXPECT_TRUE(help->isShown());
  }
  EXPECT_EQ(runaction(v, 4271), 1);  // the index: a list, no panel
  EXPECT_EQ(help->currentPanel(), 0);
  EXPECT_GT(help->listed().size(), 50u);
  EXPECT_EQ(runaction(v, 4273), 1);
  EXPECT_NE(help->currentText().find("search field"), std::string::npos);

  ASSERT_TRUE(hastaskhelp());
  EXPECT_EQ(taskHelpWindow(), nullptr);  // made when first shown
  EXPECT_EQ(runaction(v, 4279), 1);
  ASSERT_NE(taskHelpWindow(), nullptr);
  EXPECT_EQ(taskHelpWindow()->currentPanel(), 16143);
  EXPECT_TRUE(taskHelpWindow()->isShown());
  hidetaskhelp();
  EXPECT_FALSE(taskHelpWindow()->isShown());
}

TEST_F(Help, OutsideTheToolsetThereIsNoTaskHelp) {
  fVant = 0;
  helpsetup();
  ASSERT_NE(helpWindow(), nullptr);
  EXPECT_FALSE(hastaskhelp());
  DocView* v = make({"one"});
  EXPECT_EQ(runaction(v, 4279), 1);  // nothing happens
  EXPECT_EQ(taskHelpWindow(), nullptr);
  // The editor's own library alone: the toolset's panels are not there.
  EXPECT_FALSE(helpWindow()->hasPanel(16200) || (showhelppanel(16150), helpWindow()->hasPanel(16200)));
}

TEST_F(Help, F1AndTheCommandLineInARingWindow) {
  helpsetup();
  corvel::IHelpWindow* help = helpWindow();
  ASSERT_NE(help, nullptr);
  DocView* v = make({"one"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  // F1 on the text window, which has no action of its own by default: the general help.
  EXPECT_TRUE(viewhelp(w, w->text()));
  EXPECT_EQ(help->currentPanel(), 16150);
  if (w->commandLine) {
    EXPECT_TRUE(viewhelp(w, w->commandLine));
    EXPECT_EQ(help->currentPanel(), 16087);
  }
}

TEST_F(Help, MenuItemHelpOnTheFramesMenuBar) {
  helpsetup();
  corvel::IHelpWindow* help = helpWindow();
  ASSERT_NE(help, nullptr);
  DocView* v = make({"one"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  char none[1] = "";
  qlsshow(v, none);
  corvel::IMenuBar* bar = w->editFrame()->menuBar;
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(w->frameTaken);
  // A user item with a panel, one with a help command, one without help.
  ASSERT_EQ(qlqli(v, "SET ACTIONBAR.~Tools.~Panel MSG p"), 0);
  ASSERT_EQ(qlqli(v, "SET HELP. 16087"), 0);
  ASSERT_EQ(qlqli(v, "SET ACTIONBAR.~Tools.~Started MSG s"), 0);
  ASSERT_EQ(qlqli(v, "SET HELP. MSG started help"), 0);
  ASSERT_EQ(qlqli(v, "SET ACTIONBAR.~Tools.~Bare MSG b"), 0);
  qlsshow(v, none);
  auto plain = [](std::string t) {
    std::erase_if(t, [](char c) { return c == '~' || c == '&'; });
    return t;
  };
  unsigned long tools = 0, panel = 0, started = 0, bare = 0;
  for (const corvel::IMenuItem& top : bar->items())
    if (plain(top.text()) == "Tools") tools = top.id();
  ASSERT_NE(tools, 0u);
  menuopening(w->editFrame(), bar, tools);  // a submenu is filled when it opens
  for (const corvel::IMenuItem& i : bar->items(tools)) {
    if (plain(i.text()) == "Panel") panel = i.id();
    if (plain(i.text()) == "Started") started = i.id();
    if (plain(i.text()) == "Bare") bare = i.id();
  }
  ASSERT_TRUE(panel && started && bare);
  // A built-in item: its panel of the help window.
  EXPECT_TRUE(bar->requestItemHelp(4000));
  EXPECT_EQ(help->currentPanel(), 16010);
  EXPECT_TRUE(bar->requestItemHelp(panel));
  EXPECT_EQ(help->currentPanel(), 16087);
  record("START");
  calls().clear();
  EXPECT_TRUE(bar->requestItemHelp(started));
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].parameters, "MSG started help");
  EXPECT_TRUE(bar->requestItemHelp(bare));  // a user item reports its help shown
  // An entry of the list of views.
  bar->addText(4401, "one", tools);
  EXPECT_TRUE(bar->requestItemHelp(4401));
  EXPECT_EQ(help->currentPanel(), 16410);
  // A project item without a project library to answer: not the editor's help.
  bar->addText(4601, "build", tools);
  EXPECT_FALSE(bar->requestItemHelp(4601));
  EXPECT_EQ(help->currentPanel(), 16410);
  // A window that does not hold the frame answers nothing.
  w->frameTaken = false;
  EXPECT_FALSE(bar->requestItemHelp(4000));
  w->frameTaken = true;
}

TEST_F(Help, WithoutTheLibrariesHelpDoesNothingAndNothingBreaks) {
  char d[] = "/tmp/nohelpXXXXXX";
  ASSERT_TRUE(::mkdtemp(d));
  ::setenv("HELP", d, 1);
  fVant = 1;
  EXPECT_EQ(helplibsfound("ZRNWLH21.HLP"), 0);
  EXPECT_EQ(helplibsfound(""), 1);
  helpsetup();
  EXPECT_EQ(helpWindow(), nullptr);
  EXPECT_FALSE(hastaskhelp());
  DocView* v = make({"one"});
  for (int action : {4271, 4272, 4273, 4274, 4275, 4276, 4279}) EXPECT_EQ(runaction(v, action), 1);
  EXPECT_EQ(showhelppanel(16150), 0);
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(viewhelp(w, w->text()));
  ::rmdir(d);
}

TEST_F(Help, TheCurrentDirectoryIsLookedInBeforeHelp) {
  namespace fs = std::filesystem;
  const fs::path home = std::getenv("HOME");
  const fs::path along = home / "along", here = home / "here";
  fs::create_directories(along);
  fs::create_directories(here);
  std::ofstream(along / "ZRNWLH21.HLP") << ".panel 16150 Along help\nFrom HELP.\n";
  std::ofstream(here / "ZRNWLH21.HLP") << ".panel 16150 Current help\nFrom the current directory.\n";
  const fs::path saved = fs::current_path();
  ::setenv("HELP", (home / "none").c_str(), 1);
  fs::current_path(here);
  EXPECT_EQ(helplibsfound("ZRNWLH21.HLP"), 1);
  EXPECT_EQ(helplibsfound("ZRNWLH21.HLP ZRNEEQMW.HLP"), 0);
  // Found in both, the current directory's is the one read.
  ::setenv("HELP", along.c_str(), 1);
  helpsetup();
  ASSERT_NE(helpWindow(), nullptr);
  EXPECT_EQ(showhelppanel(16150), 1);
  EXPECT_EQ(helpWindow()->currentTitle(), "Current help");
  helpend();
  fs::current_path(home);
  EXPECT_EQ(helplibsfound("ZRNWLH21.HLP"), 1);
  helpsetup();
  ASSERT_NE(helpWindow(), nullptr);
  EXPECT_EQ(showhelppanel(16150), 1);
  EXPECT_EQ(helpWindow()->currentTitle(), "Along help");
  fs::current_path(saved);
}

}  // namespace

namespace {

// QUERY VIEW.<n>: the view's name, and the state of its frame when it is minimized or
// maximized (qulwindowstate).
TEST_F(Help, QueryViewGivesTheFramesState) {
  DocView* v = make({"one"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(qlqli(v, "SET VIEWNAME main"), 0);
  auto query = [&] {
    std::vector<char> a(QUIL_QUERY_ANSWER);
    lexquer(v, ("VIEW." + std::to_string(v->viewNum)).c_str(), a.data());
    return std::string(a.data());
  };
  char state[256];
  EXPECT_EQ(qulwindowstate(v, state), 0);
  EXPECT_EQ(query(), "VIEW." + std::to_string(v->viewNum) + " main");
  w->editFrame()->maximize();
  corvel::testkit::processEvents(20);
  ASSERT_TRUE(w->editFrame()->isMaximized());
  {
    EXPECT_GT(qulwindowstate(v, state), 0);
    EXPECT_EQ(std::string(state), msg(446));
    EXPECT_EQ(query(), "VIEW." + std::to_string(v->viewNum) + " main " + msg(446));
  }
  w->editFrame()->minimize();
  corvel::testkit::processEvents(20);
  ASSERT_TRUE(w->editFrame()->isMinimized());
  {
    EXPECT_EQ(std::string(state, static_cast<size_t>(qulwindowstate(v, state))), msg(445));
  }
  w->editFrame()->restore();
}

}  // namespace
