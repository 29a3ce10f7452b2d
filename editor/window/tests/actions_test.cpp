// The built-in actions: names to numbers, numbers to commands, settings and dialog functions,
// and the key-set switch in the user's profile.
#include "command_fixture.h"

#include "commands/recent_files.h"
#include "commands/setquery.h"
#include "model/internal.h"
#include "quiledit/extension.h"
#include "window/actions.h"
#include "window/dispatch.h"
#include "window/standins.h"
#include "window/view_window.h"
#include "commands/rings.h"

#include <corvel/application.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using commandtest::CommandTest;

namespace {

class Actions : public CommandTest {
 protected:
  // The toggles set editor-wide defaults (TOOLSHOW, the lines, PREFIXSHOW, where and how the
  // recent files show): the next test in this process gets them back as they were.
  void SetUp() override {
    CommandTest::SetUp();
    savedWindowFlags = rp->windowFlags;
    savedRecentMenu = recentmenushow();
    savedRecentPath = recentpathshow();
  }
  void TearDown() override {
    for (int n : registered) setdialogfunction(n, nullptr);
    rp->windowFlags = savedWindowFlags;
    setrecentmenushow(savedRecentMenu);
    setrecentpathshow(savedRecentPath);
    CommandTest::TearDown();
  }
  // Every command of the table records its call instead of running.
  void recordAll() {
    for (int i = 0; i < kKeywordCounts[KW_COMMANDS]; ++i) record(keywordtab[KW_COMMANDS][i]);
  }
  std::string query(DocView* v, const char* name) {
    std::vector<char> a(QUIL_QUERY_ANSWER);
    lexquer(v, name, a.data());
    std::string s = a.data();
    return s.size() > std::strlen(name) ? s.substr(std::strlen(name) + 1) : "";
  }
  void use(int number, DialogFunction f) {
    setdialogfunction(number, f);
    registered.push_back(number);
  }
  std::vector<int> registered;
  uint16_t savedWindowFlags = 0;
  int savedRecentMenu = 0, savedRecentPath = 0;
};

TEST_F(Actions, NamesNeedThePrefixAndTheWantedKinds) {
  struct Case {
    const char* name;
    int wanted, excluded, number;
  } cases[] = {
      {"qk_save", 5, 0, 4006},          {"Qk_SaVe", 1, 2, 4006},
      {"SAVE", 5, 0, 0},                {"QK_FILE", 3, 0, 4000},
      {"QK_FILE", 1, 2, 0},             {"QK_SAVEAS", 4, 0, 0},
      {"QK_SAVE", 4, 0, 4006},          {"QK_SAVEAS", 5, 0, 4008},
      {"QK_SYSMENU", 2, 0, -1},         {"QK_SYSMENU", 5, 0, 0},
      {"QK_TOOLBAR_GRAPHIC", 5, 0, 4114}, {"QK_SAVEEVERYTHINGNOW", 5, 0, 0},
      {"QK_SAVE ", 5, 0, 0},            {"QK_", 5, 0, 0},
      {"QK_NOSUCHACTION", 5, 0, 0},     {"", 5, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(actionid(c.name, c.wanted, c.excluded), c.number) << c.name << " " << c.wanted;
  EXPECT_EQ(actionid(nullptr, 5, 0), 0);
}

// The ids of the resource library's menu bar are the table's: every item and submenu of the
// template is a row of the number it carries.
TEST_F(Actions, TheMenuBarOfTheResourceLibraryUsesTheTablesNumbers) {
  std::set<int> numbers;
  for (const ActionRow* r = menutab; r->name[0]; ++r) {
    EXPECT_LE(std::strlen(r->name), 16u) << r->name;
    EXPECT_TRUE(numbers.insert(r->number).second) << r->name;
    EXPECT_EQ(actionid((std::string("QK_") + r->name).c_str(), 7, 0), r->number) << r->name;
  }
  EXPECT_EQ(menutab[kActionRows].name[0], '\0');
  EXPECT_EQ(numbers.size(), static_cast<size_t>(kActionRows));
}

// Every row: the actions run (1) except the numbers that only the ring manager's menus carry
// and CONTROLS; submenus do not, except ACTIONS, which goes to the dialog dispatch; numbers
// without a row do not, except 4007.
TEST_F(Actions, EveryActionOfTheTableDispatches) {
  DocView* v = make({"a", "b"});
  recordAll();
  // The help viewer is not started from here: no program of that name is found.
  std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", "/nonexistent-vant-path", 1);
  const std::set<int> idle = {4100, 4101, 4102, 4103, 4104, 4127, 4105};
  for (const ActionRow* r = menutab; r->name[0]; ++r) {
    if (r->number == 4014) continue;  // EXIT would end the test's editor
    bool runs = (r->kind & ACTION_RUN) ? !idle.count(r->number) : r->number == 4160;
    DocView* view = lexviewalive(v) ? v : make({"a"});
    EXPECT_EQ(runaction(view, r->number), runs ? 1 : 0) << r->name;
  }
  ::setenv("PATH", savedPath.c_str(), 1);
  for (int n : {4007, 4015, 4019, 3999, 4281, 0, -1})
    EXPECT_EQ(runaction(v, n), n == 4007 ? 1 : 0) << n;
}

TEST_F(Actions, ActionsIssueTheirCommandsAsTyped) {
  struct Case {
    const char* action;
    const char* command;
    const char* parameters;
  } cases[] = {
      {"QK_UNDO", "UNDO", ""},          {"QK_REDO", "UNDO", "-1"},
      {"QK_SELALL", "BLOCK", "MARK ALL"}, {"QK_FINDNEXT", "FIND", "DOWN"},
      {"QK_FINDPREV", "FIND", "UP"},     {"QK_CLIPCUT", "CLIP", "CUT"},
      {"QK_CLIPCOPY", "CLIP", "COPY"},   {"QK_CLIPPASTE", "CLIP", "PASTE"},
      {"QK_MARKLINE", "BLOCK", "MARK ELEMENT"}, {"QK_MARKRECT", "BLOCK", "MARK RECTANGLE"},
      {"QK_UNMARK", "BLOCK", "CLEAR"},   {"QK_OVERLAY", "BLOCK", "OVERLAY"},
      {"QK_LOWER", "BLOCK", "LOWER"},    {"QK_START", "BLOCK", "FIND"},
      {"QK_END", "BLOCK", "FIND END"},   {"QK_JUMP", "PRIMITIVE", "jump"},
      {"QK_QUICKMARK", "MARK", "FIND @QUICK"},
      {"QK_SHOWALL", "MULT", ";SET INCLUDE;SET EXCLUDE;SET VIEWNAME"},
      {"QK_NEXTINRING", "GOVIEW", "next inring"}, {"QK_PREVINRING", "GOVIEW", "inring"},
      {"QK_NEXTRING", "GORING", "next"}, {"QK_PREVRING", "GORING", ""},
      {"QK_RINGNEW", "GORING", "NEW"},   {"QK_RINGSPLIT", "GORING", "SPLIT"},
      {"QK_CLOSEVIEW", "QUITVIEW", "quit"},
  };
  DocView* v = make({"a"});
  recordAll();
  calls().clear();
  for (const Case& c : cases) {
    calls().clear();
    EXPECT_EQ(runaction(v, actionid(c.action, 1, 0)), 1) << c.action;
    ASSERT_FALSE(calls().empty()) << c.action;
    EXPECT_EQ(calls()[0].command, c.command) << c.action;
    EXPECT_EQ(calls()[0].parameters, c.parameters) << c.action;
  }
  // A command word that names an action runs it once and drops the words after it.
  calls().clear();
  EXPECT_EQ(qlqli(v, "QK_UNDO a b"), 0);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].command, "UNDO");
  EXPECT_EQ(calls()[0].parameters, "");
  // An unknown name is no action: the interpreter goes on to its other fallbacks.
  EXPECT_EQ(lexcall(v, "QK_NOSUCH", ""), -10);
  EXPECT_EQ(lexcall(v, "QK_FILE", ""), -10);  // a submenu is not run
}

TEST_F(Actions, SaveGoesToSaveAsForAnUnnamedDocumentAndNowhereWhenRefused) {
  static int saveAsCalls;
  saveAsCalls = 0;
  use(4008, [](DocView*, void*) { return ++saveAsCalls, 1; });
  DocView* named = make({"a"}, "named.txt");
  DocView* unnamed = make({"a"}, "");
  DocView* refused = make({"a"}, "refused.txt");
  refused->document->docOptions |= DOC_NOSAVE;
  recordAll();
  calls().clear();

  runaction(named, 4006);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].command, "SAVE");
  EXPECT_EQ(std::string(root->lastCommand), "save ");
  calls().clear();
  runaction(unnamed, 4006);
  runaction(refused, 4006);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(saveAsCalls, 1);
}

// The toggles act on the editor-wide default and leave the view following it.
TEST_F(Actions, LineTogglesSwitchTheDefaultAndLeaveTheViewFollowingIt) {
  struct Case {
    const char* own;  // the view's own value first, or none
    bool defaultBefore;
    bool defaultAfter;
  } cases[] = {
      {"ON", true, false}, {"ON", false, false}, {"OFF", false, true},
      {"OFF", true, true}, {nullptr, true, false}, {nullptr, false, true},
  };
  DocView* v = make({"a"});
  const uint16_t saved = root->windowFlags;
  for (const Case& c : cases) {
    root->windowFlags = static_cast<uint16_t>(c.defaultBefore ? saved | WIN_COMMANDLINE
                                                              : saved & ~WIN_COMMANDLINE);
    qlqli(v, "SET COMMANDLINE DEFAULT");
    if (c.own) qlqli(v, (std::string("SET COMMANDLINE ") + c.own).c_str());
    EXPECT_EQ(runaction(v, 4096), 1);
    EXPECT_EQ((root->windowFlags & WIN_COMMANDLINE) != 0, c.defaultAfter)
        << (c.own ? c.own : "default") << c.defaultBefore;
    EXPECT_EQ(query(v, "COMMANDLINE"), "DEFAULT");
  }
  // Only the own value ON counts as shown for the message line: DYNAMIC switches it on.
  root->windowFlags = static_cast<uint16_t>(saved & ~WIN_MSGLINEMODE);
  qlqli(v, "SET MESSAGELINE DYNAMIC");
  runaction(v, 4095);
  EXPECT_EQ((root->windowFlags & WIN_MSGLINEMODE) >> 4, 1);
  EXPECT_EQ(query(v, "MESSAGELINE"), "DEFAULT");
  root->windowFlags = saved;
}

TEST_F(Actions, NewViewNamesTheViewAndAsksForTheNextNumber) {
  record("GOVIEW");
  DocView* v = make({"a"});
  std::free(v->viewName);
  v->viewName = nullptr;
  v->document->lastViewNumber = 3;
  runaction(v, 4004);
  runaction(v, 4142);
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(calls()[0].parameters, "NAME 4");
  EXPECT_EQ(calls()[1].parameters, "NEWRING SPLIT NAME 4");
  EXPECT_STREQ(v->viewName, "1");
}

TEST_F(Actions, SettingActionsHandTheirTextsToSet) {
  DocView* v = make({"a"});
  const uint16_t saved = root->windowFlags;
  const int32_t blockType = root->blockDefaultType;
  root->blockDefaultType = 4;
  runaction(v, 4232);
  EXPECT_EQ(query(v, "BLOCKDEFAULTTYPE"), "CHARACTER");
  runaction(v, 4232);
  EXPECT_EQ(query(v, "BLOCKDEFAULTTYPE"), "STREAM");
  runaction(v, 4144);
  EXPECT_NE(root->windowFlags & WIN_SPLITHORIZ, 0);
  runaction(v, 4143);
  EXPECT_EQ(root->windowFlags & WIN_SPLITHORIZ, 0);
  // The prefix numbers: the view switches and the default follows what the view now shows.
  std::string before = query(v, "PREFIXSHOW");
  runaction(v, 4098);
  bool shown = query(v, "PREFIXSHOW") == "ON" || query(v, "PREFIXSHOW") == "NUMBERS ON";
  EXPECT_NE(query(v, "PREFIXSHOW"), before);
  EXPECT_EQ((root->windowFlags & WIN_PREFIXNUMBERS) != 0, shown);
  runaction(v, 4098);
  EXPECT_EQ(query(v, "PREFIXSHOW"), before);
  root->windowFlags = saved;
  root->blockDefaultType = blockType;
}

// The ring actions of a view shown in a ring window: RINGEXPLODE gives every other view of the
// ring a ring of its own, CLOSERING quits the ring's views.
class RingActions : public Actions {
 protected:
  void SetUp() override {
    Actions::SetUp();
    corvel::testkit::ensureApplication();
    installringwindows();
  }
  void TearDown() override {
    while (ViewWindow* w = ViewWindow::first()) delete w;
    while (EditFrame* f = EditFrame::first()) delete f;
    removeringwindows();
    Actions::TearDown();
  }
  // Three views sharing one ring window, the first shown.
  ViewWindow* ringOfThree(DocView* (&v)[3]) {
    for (DocView*& x : v) x = make({"a"});
    EXPECT_EQ(ringwindow(v[0], nullptr), 0);
    ViewWindow* w = v[0]->window;
    for (int i = 1; i < 3; ++i) v[i]->hostWindow = w;
    for (int i = 0; i < 3; ++i) v[i]->hostWindowNext = v[(i + 1) % 3];
    return w;
  }
};

TEST_F(RingActions, ExplodeGivesEveryOtherViewARingOfItsOwn) {
  DocView* v[3];
  ViewWindow* w = ringOfThree(v);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(runaction(v[0], 4123), 1);
  EXPECT_EQ(v[0]->hostWindowNext, v[0]);
  for (DocView* x : {v[1], v[2]}) {
    EXPECT_EQ(x->hostWindowNext, x);
    EXPECT_NE(x->hostWindow, nullptr);
    EXPECT_NE(x->hostWindow, w);
  }
  EXPECT_NE(v[1]->hostWindow, v[2]->hostWindow);
}

TEST_F(RingActions, CloseRingQuitsTheViewsOfTheRing) {
  DocView* v[3];
  ASSERT_NE(ringOfThree(v), nullptr);
  std::vector<Document*> docs{v[0]->document, v[1]->document, v[2]->document};
  EXPECT_EQ(runaction(v[0], 4013), 1);
  for (Document* d : docs) made.erase(std::remove(made.begin(), made.end(), d), made.end());
  for (DocView* x : v) EXPECT_FALSE(lexviewalive(x));
}

// ---- the dispatcher -------------------------------------------------------------------------

TEST_F(Actions, TheDispatcherAnswersByFunction) {
  record("PRINT", 7);
  DocView* v = make({"a"});
  EXPECT_EQ(qlqli(v, "DIALOG COMPARE"), -2);
  EXPECT_EQ(showDialogById(v, 4160), -2);
  EXPECT_EQ(showDialogById(v, 4999), -2);
  EXPECT_EQ(qlqli(v, "DIALOG PRINT"), 7);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].parameters, "PROMPT");
  // Outside the toolset's instance OPENBROWSE and the host member functions do nothing.
  for (int n : {4003, 4010, 4164, 4183, 4189, 4230, 4245}) EXPECT_EQ(showDialogById(v, n), 0) << n;
  // A function that needs a view does nothing without one; DIALOG refuses it before.
  EXPECT_EQ(showDialogById(nullptr, 4062), 0);
  EXPECT_EQ(qlqli(nullptr, "DIALOG TOKENS"), -12);
  EXPECT_EQ(root->dialogUpCount, 0);
}

TEST_F(Actions, ADialogNotBuiltYetSaysSoAndAnswersAsNotShown) {
  DocView* v = make({"a"});
  editortest::takeMacroLog();
  EXPECT_EQ(showDialogById(v, 4184), 0);
  EXPECT_NE(editortest::takeMacroLog().find(msg(990, {"DIALOG OPTIONS"})), std::string::npos);
}

TEST_F(Actions, TheOpenDialogCountBracketsTheCallAlsoAfterAnException) {
  static int countInside;
  use(4062, [](DocView*, void*) -> int {
    countInside = rp->dialogUpCount;
    throw corvel::IException("no window");
  });
  use(4202, [](DocView*, void*) { return countInside = rp->dialogUpCount, 5; });
  DocView* v = make({"a"});
  const int before = root->dialogUpCount;
  editortest::takeMacroLog();
  EXPECT_EQ(showDialogById(v, 4062), 0);
  EXPECT_EQ(countInside, before + 1);
  EXPECT_EQ(root->dialogUpCount, before);
  EXPECT_NE(editortest::takeMacroLog().find(msg(554, {"no window"})), std::string::npos);
  // A function's own result is passed on; a modal dialog's is not.
  EXPECT_EQ(showDialogById(v, 4202), 5);
  use(4187, [](DocView*, void*) { return 9; });
  EXPECT_EQ(showDialogById(v, 4187), 0);
  EXPECT_EQ(root->dialogUpCount, before);
}

}  // namespace
