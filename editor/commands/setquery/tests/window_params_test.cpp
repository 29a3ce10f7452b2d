// Second look at the window, font and key parameters: values as typed, refusals and answers.
#include <string>

#include "commands/setquery/setquery.h"
#include "sq_fixture.h"


namespace {
using setquerytest::SetQueryTest;

// An accelerator names its key as typed: "a" is the key that types a, not the one that types A.
TEST_F(SetQueryTest, AcceleratorKeyKeepsItsCase) {
  DocView* v = make({"a"});
  ASSERT_EQ(set(v, "ACTIONBAR.~Tools TOOLS"), 0);
  ASSERT_EQ(set(v, "ACCELERATOR.6000 a"), 0);
  EXPECT_EQ(value(v, "ACCELERATOR.6000"), "a");
  EXPECT_EQ(value(v, "ACTION.a"), "TOOLS");
  EXPECT_EQ(value(v, "ACTION.A"), " ");
}
}  // namespace

namespace {
using setquerytest::SetQueryTest;

// A window that keeps the frame settings it is given and answers them back.
class FrameWindow : public SetQueryWindow {
 public:
  int setWindowState(DocView*, int) override { return 0; }
  std::string windowState(DocView*) override { return "VISIBLE"; }
  int setWindowPos(DocView*, int, int, int, int) override { return 0; }
  bool windowPos(DocView*, int&, int&, int&, int&) override { return false; }
  std::string screenMetrics(DocView*) override { return "0 0 0 0 0 0"; }
  void applyDisplaySize(DocView*) override {}
  void setFontSize(DocView*, int, const char*) override {}
  void setFrameSetting(DocView*, int which, int value) override {
    frame[which] = value;
    ++told[which];
  }
  int frameSetting(DocView*, int which) override { return frame[which]; }
  void windowPartsChanged(DocView*) override {}
  void setRulerText(DocView*, const char*) override {}
  void paletteChanged() override {}
  unsigned long windowId(DocView*) override { return 1; }
  int frame[5] = {2, 2, 0, 0, 0};  // tool bar and hover help follow the editor-wide default
  int told[5] = {};
};

struct Link {
  explicit Link(SetQueryWindow* w) { setquerywindow(w); }
  ~Link() { setquerywindow(nullptr); }
};

// A new editor-wide tool bar, hover help or tool view reaches the frames that follow the
// default, and leaves a frame with its own setting as it is.
TEST_F(SetQueryTest, DefaultFrameSettingsReachTheFramesThatFollowThem) {
  DocView* v = make({"a"});
  const std::string toolShow = value(v, "DEFAULT.TOOLSHOW");
  const std::string hoverHelp = value(v, "DEFAULT.HOVERHELP");
  const std::string toolView = value(v, "DEFAULT.TOOLVIEW");
  FrameWindow window;
  Link link(&window);
  const struct {
    const char* set;
    int which, own, told;
  } cases[] = {
      {"DEFAULT.TOOLSHOW OFF", SQ_TOOLSHOW, 2, 1},  {"DEFAULT.TOOLSHOW ON", SQ_TOOLSHOW, 0, 0},
      {"DEFAULT.HOVERHELP OFF", SQ_HOVERHELP, 2, 1}, {"DEFAULT.HOVERHELP ON", SQ_HOVERHELP, 1, 0},
      {"DEFAULT.TOOLVIEW TEXT", SQ_TOOLVIEW, 0, 1},  {"DEFAULT.TOOLVIEW BOTH", SQ_TOOLVIEW, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    window.frame[c.which] = c.own;
    window.told[c.which] = 0;
    EXPECT_EQ(set(v, c.set), 0);
    EXPECT_EQ(window.told[c.which], c.told);
    EXPECT_EQ(window.frame[c.which], c.own);
  }
  EXPECT_EQ(set(v, "DEFAULT.TOOLSHOW " + toolShow), 0);
  EXPECT_EQ(set(v, "DEFAULT.HOVERHELP " + hoverHelp), 0);
  EXPECT_EQ(set(v, "DEFAULT.TOOLVIEW " + toolView), 0);
}

// INVERSE flips what the frame shows: with no own setting that is the editor-wide default.
TEST_F(SetQueryTest, InverseOfAFrameFollowingTheDefaultFlipsTheDefault) {
  DocView* v = make({"a"});
  const std::string toolShow = value(v, "DEFAULT.TOOLSHOW");
  const std::string hoverHelp = value(v, "DEFAULT.HOVERHELP");
  FrameWindow window;
  Link link(&window);
  struct Case {
    const char* name;
    int which;
  } cases[] = {{"TOOLSHOW", SQ_TOOLSHOW}, {"HOVERHELP", SQ_HOVERHELP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* def : {"OFF", "ON"}) {
      ASSERT_EQ(set(v, std::string("DEFAULT.") + c.name + " " + def), 0);
      window.frame[c.which] = 2;
      EXPECT_EQ(value(v, c.name), "DEFAULT");
      EXPECT_EQ(set(v, std::string(c.name) + " INVERSE"), 0);
      EXPECT_EQ(window.frame[c.which], std::string(def) == "OFF" ? 1 : 0);
    }
  }
  EXPECT_EQ(set(v, "DEFAULT.TOOLSHOW " + toolShow), 0);
  EXPECT_EQ(set(v, "DEFAULT.HOVERHELP " + hoverHelp), 0);
}
}  // namespace

namespace {
using setquerytest::SetQueryTest;

// LSTYPE. reads its four words once each; a missing or unknown word is refused with -8.
TEST_F(SetQueryTest, ExtensionDeclarationsReadEachWordOnce) {
  DocView* v = make({"a"});
  const struct {
    const char* set;
    int rc;
  } cases[] = {
      {"LSTYPE.QXONE RENT UI SSYNC 1", 0},   {"LSTYPE.qxtwo reus noui async 2", 0},
      {"LSTYPE.QXONE REUS NOUI LSYNC 3", 0}, {"LSTYPE.QXTHREE RENT UI", -8},
      {"LSTYPE.QXFOUR RENT UI XSYNC 1", -8}, {"LSTYPE.QXFIVE RENT RENT UI SSYNC 1", -8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(set(v, c.set), c.rc);
    EXPECT_EQ(answer(v, "LSTYPE.QXONE"), "");
  }
}
}  // namespace

namespace {
using setquerytest::SetQueryTest;

// A symbol's character: one character, three decimal digits, or "X" and two hexadecimal digits.
TEST_F(SetQueryTest, SymbolCharacterForms) {
  DocView* v = make({"a"});
  const struct {
    const char* name;
    const char* character;
    int rc;
    const char* value;
  } cases[] = {
      {"s1", "X0A", 0, " 010    "}, {"s2", "x41 b c", 0, " A b c"}, {"s3", "065", 0, " A    "},
      {"s4", "XA", -2, ""},         {"s5", "X4", -2, ""},           {"s6", "X1FF", -2, ""},
      {"s7", "256", -2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.character);
    const std::string name = std::string("SYMBOL.") + c.name;
    log.clear();
    EXPECT_EQ(set(v, name + " " + c.character), c.rc);
    if (c.rc) { EXPECT_TRUE(logged(msg(173, {c.name}))); }
    EXPECT_EQ(value(v, name), c.value);
  }
}
}  // namespace

namespace {
using setquerytest::SetQueryTest;

// A key runs one menu item: the item that had it before loses its accelerator, and moving that
// item to another key later leaves the key's new item alone.
TEST_F(SetQueryTest, AKeyTakenByAnotherItemStaysWithIt) {
  DocView* v = make({"a"});
  ASSERT_EQ(set(v, "ACTIONBAR.~One MSG one"), 0);
  ASSERT_EQ(set(v, "ACTIONBAR.~Two MSG two"), 0);
  ASSERT_EQ(set(v, "ACCELERATOR.6000 F5"), 0);
  ASSERT_EQ(set(v, "ACCELERATOR.6001 F5"), 0);
  EXPECT_EQ(value(v, "ACCELERATOR.6000"), "");
  EXPECT_EQ(value(v, "ACCELERATOR.6001"), "F5");
  EXPECT_EQ(value(v, "ACTION.F5"), "MSG two");
  ASSERT_EQ(set(v, "ACCELERATOR.6000 F7"), 0);
  EXPECT_EQ(value(v, "ACTION.F5"), "MSG two");
  EXPECT_EQ(value(v, "ACTION.F7"), "MSG one");
  EXPECT_EQ(value(v, "ACCELERATOR.6001"), "F5");
}}  // namespace

namespace {
using setquerytest::SetQueryTest;

// SUBMENUINIT. keeps its commands in order; DROP takes out the one named and nothing else.
TEST_F(SetQueryTest, SubmenuInitCommandsAndDrop) {
  DocView* v = make({"a"});
  ASSERT_EQ(set(v, "ACTIONBAR.~Tools.~Sort SORT"), 0);
  ASSERT_EQ(set(v, "SUBMENUINIT.6000 MSG opening"), 0);
  ASSERT_EQ(set(v, "SUBMENUINIT.6000 MSG again"), 0);
  EXPECT_EQ(value(v, "SUBMENUINIT.6000"), "MSG opening MSG again");
  EXPECT_EQ(set(v, "SUBMENUINIT.6000 DROP MSG never"), 0);
  EXPECT_EQ(value(v, "SUBMENUINIT.6000"), "MSG opening MSG again");
  EXPECT_EQ(set(v, "SUBMENUINIT.6000 drop  MSG opening "), 0);
  EXPECT_EQ(value(v, "SUBMENUINIT.6000"), "MSG again");
  EXPECT_EQ(set(v, "SUBMENUINIT.6005 MSG x"), -2);  // no such user item
  EXPECT_EQ(value(v, "SUBMENUINIT.-1"), "");
  ASSERT_EQ(set(v, "SUBMENUINIT.-1 MSG own"), 0);
  EXPECT_EQ(value(v, "SUBMENUINIT.-1"), "MSG own");
}}  // namespace

namespace {
using setquerytest::SetQueryTest;

// Ids that no item has are refused by the state, help, condition and submenu parameters;
// ACTIONBARLIST names the texts of the defined top-level items.
TEST_F(SetQueryTest, UnknownUserIdsAreRefused) {
  DocView* v = make({"a"});
  ASSERT_EQ(set(v, "ACTIONBAR.~Tools TOOLS"), 0);
  EXPECT_EQ(set(v, "MENUCHECK.6005 ON"), -2);
  EXPECT_EQ(set(v, "MENUACTIVE.6006 OFF"), -2);
  EXPECT_EQ(set(v, "HELP.6007 Some help"), -3);
  EXPECT_EQ(set(v, "GROUP.6008 MARK"), -3);
  EXPECT_EQ(set(v, "SUBMENUINIT.6009 MSG x"), -2);
  EXPECT_EQ(value(v, "ACTIONBARLIST"), "&Tools ");
  ASSERT_EQ(set(v, "ACTIONBAR.~Five MSG five"), 0);
  EXPECT_EQ(value(v, "ACTIONBARLIST"), "&Tools &Five ");
}}  // namespace
