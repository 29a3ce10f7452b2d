// The menus of editor frames: user items defined with SET, built-in items changed per document,
// the checked and enabled states, the document list and the recent files of FILE.
#include "command_fixture.h"

#include "commands/interpreter.h"
#include "commands/menu_model.h"
#include "commands/recent_files.h"
#include "commands/rings.h"
#include "files/commands.h"
#include "commands/setquery.h"
#include "commands/setquery/setquery.h"
#include "commands/setquery/settings_store.h"
#include "model/hooks.h"
#include "screen/screen.h"
#include "window/menu_build.h"
#include "window/menu_states.h"
#include "window/system.h"
#include "window/view_window.h"
#include "window/view_window_commands.h"

#include <corvel/test_responder.h>
#include <platform/system/profile_store.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using commandtest::CommandTest;

namespace {

class MenuTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    savedHooks = modelhooks;
    lexfillfilehooks(modelhooks);  // GODOC, GOVIEW and commands as typed
    corvel::testkit::ensureApplication();
    installringwindows();
  }
  void TearDown() override {
    while (ViewWindow* w = ViewWindow::first()) delete w;
    while (EditFrame* f = EditFrame::first()) delete f;
    removeringwindows();
    MenuBinding::purge();
    // The documents go without their block: the next test starts without one.
    rp->blockDocument = nullptr;
    rp->blockView = nullptr;
    rp->blockType = 0;
    modelhooks = savedHooks;
    CommandTest::TearDown();
  }
  ModelHooks savedHooks{};
  ViewWindow* ring(DocView* v) {
    EXPECT_EQ(ringwindow(v, nullptr), 0);
    ViewWindow* w = v->window;
    if (!w) return nullptr;
    w->editFrame()->moveSizeToClient(corvel::IRectangle(0, 0, 640, 400));
    w->editFrame()->show();
    refresh(v);
    return w;
  }
  void refresh(DocView* v) {
    corvel::testkit::processEvents(20);
    qlsshow(v, nullptr);
    corvel::testkit::processEvents(20);
  }
  std::string answer(DocView* v, const std::string& name) {
    char buffer[2600] = {};
    lexquer(v, name.c_str(), buffer);
    return buffer;
  }
  // The value of a one-name answer.
  std::string value(DocView* v, const std::string& name) {
    std::string a = answer(v, name);
    return a.size() > name.size() ? a.substr(name.size() + 1) : "";
  }
  static corvel::IMenuBar* bar(ViewWindow* w) { return w->editFrame()->menuBar; }
  static bool has(corvel::IMenu* m, unsigned long id) { return m->hasItem(id); }
  static std::vector<unsigned long> ids(corvel::IMenu* m, unsigned long submenu) {
    std::vector<unsigned long> out;
    for (auto& i : m->items(submenu)) out.push_back(i.id());
    return out;
  }
};

TEST_F(MenuTest, UserItemsReachTheMenuBarAndRunTheirCommand) {
  DocView* v = make({"pear", "apple"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(qlqli(v, "SET ACTIONBAR.~Tools.~Sort_lines SORT"), 0);
  EXPECT_EQ(value(v, "ACTIONBAR.~Tools"), "&Sort lines ");
  EXPECT_EQ(value(v, "ACTIONBARID.~Tools.~Sort_lines"), "6001");
  refresh(v);  // the menu bar's top level follows the list
  ASSERT_TRUE(has(bar(w), 6000));
  EXPECT_EQ(bar(w)->menuItem(6000).text(), "&Tools");
  EXPECT_EQ(bar(w)->submenuOf(6000), corvel::IMenu::topLevel);
  EXPECT_EQ(ids(bar(w), 6000), std::vector<unsigned long>{});
  menuopening(w->editFrame(), bar(w), 6000);  // the submenu opens
  EXPECT_EQ(ids(bar(w), 6000), std::vector<unsigned long>{6001});
  EXPECT_EQ(bar(w)->menuItem(6001).text(), "&Sort lines");
  bar(w)->selectItem(6001);
  corvel::testkit::processEvents(20);
  EXPECT_STREQ(v->document->top->next->text.data, "apple");
  // Chosen as if typed: "=" repeats it.
  ASSERT_NE(rp->lastCommand, nullptr);
  EXPECT_STREQ(rp->lastCommand, "SORT");
  // An item placed into a built-in submenu comes after its items.
  ASSERT_EQ(qlqli(v, "SET ACTIONBAR.QK_FILE.~Print_all MSG all"), 0);
  EXPECT_EQ(value(v, "ACTIONBAR.QK_FILE"), "&Print all ");
  menuopening(w->editFrame(), bar(w), MENU_FILE);
  EXPECT_EQ(ids(bar(w), MENU_FILE).back(), 6002u);
  // Removing the submenu takes it off the menu bar.
  ASSERT_EQ(qlqli(v, "SET ACTIONBAR.~Tools"), 0);
  refresh(v);
  EXPECT_FALSE(has(bar(w), 6000));
  EXPECT_FALSE(has(bar(w), 6001));
}

// DIALOG ? lists the dialogs, each with the text of its menu item where the view has a menu bar.
TEST_F(MenuTest, DialogQuestionMarkGivesEachDialogsMenuItemText) {
  DocView* plain = make({"x"});
  logLines();
  ASSERT_EQ(qlqli(plain, "DIALOG ?"), 0);
  std::vector<std::string> lines = logLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "DIALOG NEW");

  DocView* v = make({"x"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  logLines();
  ASSERT_EQ(qlqli(v, "DIALOG ?"), 0);
  lines = logLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "DIALOG NEW - New");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "DIALOG GETFILE - Get..."), lines.end());
}

TEST_F(MenuTest, ASubmenuNamedAsABuiltInOneAddsToIt) {
  DocView* v = make({"a"});
  ViewWindow* w = ring(v);
  ASSERT_EQ(qlqli(v, "SET ACTIONBAR.~Edit.~Twice MSG twice"), 0);
  refresh(v);
  EXPECT_FALSE(has(bar(w), 6000));  // merged into the built-in Edit
  menuopening(w->editFrame(), bar(w), 4020);
  EXPECT_EQ(bar(w)->submenuOf(6001), 4020u);
}

TEST_F(MenuTest, RemovingABuiltInItemIsTheDocumentsOwn) {
  DocView* v = make({"a"});
  DocView* other = make({"b"});
  ViewWindow* w = ring(v);
  ASSERT_EQ(qlqli(v, "SET POPUPMENU.QK_CLIPCUT"), 0);
  EXPECT_NE(v->document->menuList->findOverride(4023), nullptr);
  EXPECT_TRUE(v->document->menuList->findOverride(4023)->removed);
  const MenuOverride* inOther =
      other->document->menuList ? other->document->menuList->findOverride(4023) : nullptr;
  EXPECT_TRUE(!inOther || !inOther->removed);
  std::vector<unsigned long> before = ids(bar(w), 4020);
  menuopening(w->editFrame(), bar(w), 4020);
  EXPECT_FALSE(has(bar(w), 4023));
  // The document's accelerators show after a tab.
  menuopening(w->editFrame(), bar(w), MENU_FILE);
  EXPECT_EQ(bar(w)->menuItem(4012).text(), "Close &view\tF3");
  ASSERT_EQ(qlqli(v, "SET ACCELERATOR.QK_CLOSEVIEW F7"), 0);
  menuopening(w->editFrame(), bar(w), MENU_FILE);
  EXPECT_EQ(bar(w)->menuItem(4012).text(), "Close &view\tF7");
  EXPECT_EQ(value(v, "ACTION.F7"), "QK_CLOSEVIEW");  // the key runs the item's action
  EXPECT_EQ(value(v, "ACTION.F3"), " ");  // and F3 no longer
  // Bound to a view of another document, the menu shows the item again where it was.
  MenuBinding::find(bar(w), 0, 0, other);
  MenuBinding::find(bar(w), 4020, 0, other);
  EXPECT_EQ(ids(bar(w), 4020), before);
}

// A removed submenu comes back with its submenus whole.
TEST_F(MenuTest, ARemovedSubmenuComesBackWithItsSubmenus) {
  DocView* v = make({"a"});
  DocView* other = make({"b"});
  ViewWindow* w = ring(v);
  const unsigned long parent = bar(w)->submenuOf(4110);
  const std::vector<unsigned long> inParent = ids(bar(w), parent);
  const std::vector<unsigned long> inToolBar = ids(bar(w), 4110);
  const std::vector<unsigned long> inStyle = ids(bar(w), 4113);
  ASSERT_FALSE(inStyle.empty());
  ASSERT_EQ(qlqli(v, "SET ACTIONBAR.QK_TOOLBAR"), 0);
  menuopening(w->editFrame(), bar(w), parent);
  EXPECT_FALSE(has(bar(w), 4110));
  EXPECT_FALSE(has(bar(w), 4114));
  MenuBinding::find(bar(w), 0, 0, other);
  MenuBinding::find(bar(w), parent, 0, other);
  EXPECT_EQ(ids(bar(w), parent), inParent);
  EXPECT_EQ(ids(bar(w), 4110), inToolBar);
  EXPECT_EQ(ids(bar(w), 4113), inStyle);
}

TEST_F(MenuTest, BuiltInStatesFollowTheView) {
  DocView* v = make({"one", "two"});
  EXPECT_EQ(answer(v, "MENUACTIVE.QK_CLIPCOPY"), "MENUACTIVE.QK_CLIPCOPY OFF");
  ASSERT_EQ(qlqli(v, "BLOCK MARK ELEMENT"), 0);
  EXPECT_EQ(answer(v, "MENUACTIVE.QK_CLIPCOPY"), "MENUACTIVE.QK_CLIPCOPY ON");
  EXPECT_EQ(answer(v, "MENUACTIVE.QK_CLIPCUT"), "MENUACTIVE.QK_CLIPCUT ON");
  ASSERT_EQ(qlqli(v, "SET READONLY ON"), 0);
  EXPECT_EQ(answer(v, "MENUACTIVE.QK_CLIPCUT"), "MENUACTIVE.QK_CLIPCUT OFF");
  EXPECT_EQ(answer(v, "MENUACTIVE.QK_CLIPCOPY"), "MENUACTIVE.QK_CLIPCOPY ON");
  ASSERT_EQ(qlqli(v, "SET READONLY OFF"), 0);
  EXPECT_EQ(answer(v, "MENUCHECK.QK_QUILKEYS"), "MENUCHECK.QK_QUILKEYS ON");
  ASSERT_EQ(qlqli(v, "SET GLOBAL.KEYS OMREL"), 0);
  EXPECT_EQ(answer(v, "MENUCHECK.QK_OMRELKEYS"), "MENUCHECK.QK_OMRELKEYS ON");
  EXPECT_EQ(answer(v, "MENUCHECK.QK_QUILKEYS"), "MENUCHECK.QK_QUILKEYS OFF");
  ASSERT_EQ(qlqli(v, "SET GLOBAL.KEYS omrel"), 0);
  for (const char* item : {"QUILKEYS", "SANVOKEYS", "OMRELKEYS", "BRASCKEYS", "QUARNEKEYS",
                           "TOLVIKKEYS", "CUSTOMIZE"})
    EXPECT_EQ(answer(v, std::string("MENUCHECK.QK_") + item),
              std::string("MENUCHECK.QK_") + item + " OFF");
  // A built-in item the rules do not name follows the document's own record.
  EXPECT_EQ(answer(v, "MENUCHECK.QK_NEW"), "MENUCHECK.QK_NEW OFF");
  ASSERT_EQ(qlqli(v, "SET MENUCHECK.QK_NEW ON"), 0);
  EXPECT_EQ(answer(v, "MENUCHECK.QK_NEW"), "MENUCHECK.QK_NEW ON");
}

// The rules read the view as it is: lines, block kinds, marks, prefix formats.
TEST_F(MenuTest, StateRulesReadTheView) {
  DocView* v = make({"one", "two"});
  struct Case {
    const char* command;  // run first, when any
    const char* query;
    const char* answer;
  } cases[] = {
      {"SET STATUSLINE ON", "MENUCHECK.QK_STATUSLINE", "ON"},
      {"SET STATUSLINE OFF", "MENUCHECK.QK_STATUSLINE", "OFF"},
      {"SET MESSAGELINE DYNAMIC", "MENUCHECK.QK_MSGLINE", "OFF"},
      {"SET MESSAGELINE ON", "MENUCHECK.QK_MSGLINE", "ON"},
      {nullptr, "MENUACTIVE.QK_OVERLAY", "OFF"},
      {"BLOCK MARK CHARACTER", "MENUACTIVE.QK_OVERLAY", "OFF"},
      {"BLOCK MARK RECTANGLE", "MENUACTIVE.QK_OVERLAY", "ON"},
      {nullptr, "MENUACTIVE.QK_UNMARK", "ON"},
      {nullptr, "MENUACTIVE.QK_QUICKMARK", "OFF"},
      {"MARK SET #first", "MENUACTIVE.QK_FINDMARK", "OFF"},
      {"MARK SET @QUICK", "MENUACTIVE.QK_QUICKMARK", "ON"},
      {nullptr, "MENUACTIVE.QK_FINDMARK", "ON"},
      {nullptr, "MENUACTIVE.QK_DATE", "OFF"},
      {"SET PREFIXFORMAT 9999XX", "MENUACTIVE.QK_DATE", "ON"},
      {"SET BLOCKDEFAULTTYPE STREAM", "MENUCHECK.QK_STREAM", "ON"},
  };
  for (const Case& c : cases) {
    if (c.command) { ASSERT_GE(qlqli(v, c.command), 0) << c.command; }
    EXPECT_EQ(value(v, c.query), c.answer) << (c.command ? c.command : "") << " / " << c.query;
  }
}

int g_extensionCalls = 0;
int countingExtension(const char*, const char*, DocView*, Element*) {
  ++g_extensionCalls;
  return 1;
}

TEST_F(MenuTest, ConditionsActOnTheNativeItemOnly) {
  DocView* v = make({"a", "b"});
  ViewWindow* w = ring(v);
  ASSERT_EQ(qlqli(v, "SET ACTIONBAR.~Tools.~Block_thing MSG b"), 0);
  ASSERT_EQ(qlqli(v, "SET GROUP.6001 BLOCK"), 0);
  refresh(v);
  menuopening(w->editFrame(), bar(w), 6000);
  EXPECT_TRUE(bar(w)->menuItem(6001).isDisabled());
  EXPECT_EQ(answer(v, "MENUACTIVE.6001"), "MENUACTIVE.6001 ON");
  ASSERT_EQ(qlqli(v, "BLOCK MARK ELEMENT"), 0);
  menuopening(w->editFrame(), bar(w), 6000);
  EXPECT_FALSE(bar(w)->menuItem(6001).isDisabled());
  // MENUACTIVE. OFF gives way to conditions that hold, yet QUERY still answers OFF.
  ASSERT_EQ(qlqli(v, "SET MENUACTIVE.6001 OFF"), 0);
  menuopening(w->editFrame(), bar(w), 6000);
  EXPECT_FALSE(bar(w)->menuItem(6001).isDisabled());
  EXPECT_EQ(answer(v, "MENUACTIVE.6001"), "MENUACTIVE.6001 OFF");
  // REMOTE in a document without host file data: disabled, the extension not asked.
  auto saved = modelhooks.extensionCommand;
  modelhooks.extensionCommand = countingExtension;
  g_extensionCalls = 0;
  ASSERT_EQ(qlqli(v, "SET GROUP.6001 REMOTE"), 0);
  menuopening(w->editFrame(), bar(w), 6000);
  EXPECT_TRUE(bar(w)->menuItem(6001).isDisabled());
  EXPECT_EQ(g_extensionCalls, 0);
  modelhooks.extensionCommand = saved;
}

// The condition words against the document as it is.
TEST_F(MenuTest, ConditionWordsReadTheDocument) {
  DocView* v = make({"a", "b"});
  ASSERT_EQ(qlqli(v, "SET ACTIONBAR.~Tools.~Thing MSG t"), 0);
  const MenuItem* item = v->document->menuList->findItem(6001);
  ASSERT_NE(item, nullptr);
  struct Case {
    const char* command;  // run first, when any
    const char* words;
    bool holds;
  } cases[] = {
      {nullptr, "PARSED", true},
      {nullptr, "PREFIXTEXT", false},
      {"SET PREFIXFORMAT 9999XX", "PREFIXTEXT", true},
      {nullptr, "ERRORLIST", true},  // outside the toolset's instance
      {nullptr, "WRITEABLE PARSED", true},
      {"SET READONLY ON", "WRITEABLE PARSED", false},
  };
  for (const Case& c : cases) {
    if (c.command) { ASSERT_GE(qlqli(v, c.command), 0) << c.command; }
    ASSERT_EQ(qlqli(v, (std::string("SET GROUP.6001 ") + c.words).c_str()), 0) << c.words;
    bool applies = false;
    EXPECT_EQ(menuconditionshold(item, v, applies), c.holds) << c.words;
    EXPECT_TRUE(applies) << c.words;
  }
}

TEST_F(MenuTest, TheDocumentListSkipsItsOwnViewAndStopsAt200) {
  DocView* v = make({"a"}, "/work/first.txt");
  std::vector<DocView*> others;
  for (int i = 0; i < 205; ++i) others.push_back(make({"x"}, ("/work/d" + std::to_string(i)).c_str()));
  ViewWindow* w = ring(v);
  menuopening(w->editFrame(), bar(w), MENU_DOCLIST);
  int entries = 0;
  for (unsigned long id : ids(bar(w), MENU_DOCLIST))
    if (id >= MENU_DOCFIRST) {
      ++entries;
      EXPECT_LE(id, MENU_DOCLAST);
      EXPECT_NE(doclistview(id), v);
    }
  EXPECT_EQ(entries, 200);
  // An entry makes its view current.
  DocView* target = doclistview(MENU_DOCFIRST + 3);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(menucommand(v, MENU_DOCFIRST + 3), 1);
  EXPECT_EQ(rp->currentDocument, target->document);
  EXPECT_EQ(rp->currentDocument->views, target);
}

TEST_F(MenuTest, ProfilesShowTheProfilesThatRan) {
  DocView* v = make({"a"});
  ViewWindow* w = ring(v);
  const uint32_t initRun = rp->profinitRun;
  rp->profinitRun = 0;
  v->document->profileStages = 0;
  menuopening(w->editFrame(), bar(w), MENU_PROFS);
  for (unsigned long id = 4203; id <= 4207; ++id) EXPECT_FALSE(has(bar(w), id)) << id;
  v->document->profileStages = 0x10;  // the user profile ran
  menuopening(w->editFrame(), bar(w), MENU_PROFS);
  EXPECT_EQ(ids(bar(w), MENU_PROFS).back(), 4207u);
  EXPECT_EQ(bar(w)->menuItem(4207).text(), quilrestext(3349));
  EXPECT_FALSE(has(bar(w), 4204));
  rp->profinitRun = initRun;
}

TEST_F(MenuTest, RecentFilesFillFile) {
  ASSERT_EQ(lexsetupstore(), 0);
  DocView* v = make({"a"});
  ViewWindow* w = ring(v);
  ASSERT_EQ(qlqli(v, "SET RECENTSIZE 3"), 0);
  ASSERT_EQ(qlqli(v, "SET RECENTMENUSHOW BOTTOM"), 0);
  RecentFiles* l = createRecentFiles();
  ASSERT_NE(l, nullptr);
  for (int i = 1; i <= 5; ++i)
    l->add("/work/f" + std::to_string(i) + ".txt", "QL /work/f" + std::to_string(i) + ".txt");
  corvel::IMenu* m = bar(w);
  // The FILE submenu opening, as the frame sees it.
  menuopening(w->editFrame(), m, MENU_FILE);
  std::vector<unsigned long> file = ids(m, MENU_FILE);
  ASSERT_GE(file.size(), 4u);
  EXPECT_EQ(std::vector<unsigned long>(file.end() - 4, file.end()),
            (std::vector<unsigned long>{301, 5301, 5302, 5303}));
  EXPECT_EQ(m->menuItem(5301).text(), "&1 f5.txt");
  EXPECT_EQ(m->menuItem(5303).text(), "&3 f3.txt");
  EXPECT_EQ(l->commandForItem(5302), "QL /work/f4.txt");
  menuclosing(w->editFrame(), m, MENU_FILE);
  EXPECT_FALSE(m->hasItem(5301));
  // Three entries are stored.
  endRecentFiles();
  auto* store = editorsettings::store();
  ASSERT_NE(store, nullptr);
  std::string app = std::string("Editor_") + rp->instanceName + "_Recently_Opened_Files_V2R1";
  EXPECT_EQ(store->getText(app, "RECENTNAME1").value_or(""), "/work/f5.txt");
  EXPECT_EQ(store->getText(app, "RECENTCMD3").value_or(""), "QL /work/f3.txt");
  EXPECT_FALSE(store->hasKey(app, "RECENTNAME4"));
  // Loaded again, gaps are skipped and the order kept.
  store->deleteKey(app, "RECENTNAME2");
  RecentFiles* again = createRecentFiles();
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->entries.size(), 2u);
  EXPECT_EQ(again->entries[0].name, "/work/f5.txt");
  EXPECT_EQ(again->entries[1].name, "/work/f3.txt");
}

// The frame's menu bar hands every choice to the view window that holds it: a user item, a recent
// file and an entry of the document list each run once, and a message the choice did not renew
// goes from the message line.
TEST_F(MenuTest, MenuBarChoicesRunThroughTheViewWindow) {
  ASSERT_EQ(lexsetupstore(), 0);
  DocView* v = make({"pear", "apple"}, "/work/first.txt");
  DocView* other = make({"x"}, "/work/second.txt");
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->menuBarTaken);
  corvel::IMenu* m = bar(w);

  // A user item: its command runs, and the message shown before goes.
  ASSERT_EQ(qlqli(v, "SET ACTIONBAR.~Tools.~Sort_lines SORT"), 0);
  refresh(v);
  menuopening(w->editFrame(), m, 6000);
  ASSERT_TRUE(m->hasItem(6001));
  ASSERT_EQ(qlqli(v, "MSG before"), 0);
  refresh(v);  // shown: the next command that issues none takes it away
  ASSERT_STRNE(v->messageText, "");
  m->selectItem(6001);
  corvel::testkit::processEvents(20);
  EXPECT_STREQ(v->document->top->next->text.data, "apple");
  EXPECT_STREQ(v->messageText, "");

  // A recent file: its command runs for the view; the message it issues stays.
  ASSERT_EQ(qlqli(v, "SET RECENTSIZE 3"), 0);
  ASSERT_EQ(qlqli(v, "SET RECENTMENUSHOW BOTTOM"), 0);
  RecentFiles* l = createRecentFiles();
  ASSERT_NE(l, nullptr);
  l->add("/work/again.txt", "MSG again");
  menuopening(w->editFrame(), m, MENU_FILE);
  ASSERT_TRUE(m->hasItem(RECENT_FIRSTID));
  m->selectItem(RECENT_FIRSTID);
  corvel::testkit::processEvents(20);
  EXPECT_STREQ(v->messageText, "again");
  menuclosing(w->editFrame(), m, MENU_FILE);
  // An entry without a command is not handled and leaves the message line as it was.
  EXPECT_FALSE(viewcommand(w, RECENT_LASTID, true));
  EXPECT_STREQ(v->messageText, "again");

  // An entry of the document list makes its view current.
  menuopening(w->editFrame(), m, MENU_DOCLIST);
  unsigned long entry = 0;
  for (unsigned long id : ids(m, MENU_DOCLIST))
    if (id >= MENU_DOCFIRST && id <= MENU_DOCLAST && doclistview(id) == other) entry = id;
  ASSERT_NE(entry, 0u);
  m->selectItem(entry);
  corvel::testkit::processEvents(20);
  EXPECT_EQ(rp->currentDocument, other->document);
  EXPECT_EQ(rp->currentDocument->views, other);
  endRecentFiles();
}

TEST(RecentFileList, AddingMovesAndForgets) {
  RecentFiles l;
  EXPECT_EQ(l.add("C:\\SRC\\A.C", "QL a"), 1);
  EXPECT_EQ(l.add("other", "QL o"), 1);
  EXPECT_EQ(l.add("c:\\src\\a.c", "QL again"), 1);
  ASSERT_EQ(l.entries.size(), 2u);
  EXPECT_EQ(l.entries[0].name, "C:\\SRC\\A.C");  // keeps its recorded spelling
  EXPECT_EQ(l.entries[0].command, "QL again");
  EXPECT_EQ(l.add("unknown", ""), 0);
  EXPECT_EQ(l.add("OTHER", " "), 1);
  EXPECT_EQ(l.entries.size(), 1u);
  EXPECT_EQ(l.add("  ", "QL x"), 0);
}

}  // namespace
