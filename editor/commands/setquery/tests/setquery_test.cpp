// SET and QUERY through the command table, as typed lines, profiles and extensions reach them.
#include "commands/setquery.h"
#include "commands/setquery/toolbar_list.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "commands/setquery/setquery.h"
#include "commands/setquery/setquery_internal.h"
#include "commands/setquery/settings_store.h"
#include "commands/tables.h"
#include "quiledit/prefix.h"
#include "platform/system/profile_store.h"
#include "platform/system/paths.h"
#include "rows.h"
#include "sq_fixture.h"

namespace {
using setquerytest::SetQueryTest;

// ---- the parameter tables ------------------------------------------------------------------

struct RowName {
  std::string name;
  bool viewless, queryOnly;
};

RowName parse(const char* entry) {
  std::string s = entry;
  RowName r{s, false, false};
  if (size_t q = r.name.find("(Q)"); q != std::string::npos) {
    r.queryOnly = true;
    r.name.erase(q, 3);
  }
  if (size_t star = r.name.find('*'); star != std::string::npos) {
    r.viewless = true;
    r.name.erase(star, 1);
  }
  return r;
}

// Every parameter of both rows is known to SET, QUERY or both exactly as the rows say, and the
// exported view-less tables agree with them.
TEST_F(SetQueryTest, EveryParameterOfTheRowsIsKnown) {
  const std::set<std::string> noSet = {"ACTIONBARID.", "POPUPMENUID."};
  const std::set<std::string> emptyAnswer = {"HELP.", "LSTYPE.", "POPUPLINK.", "GROUP."};
  struct Row {
    int row;
    const char* const* names;
    int count;
    const uint8_t* viewless;
  };
  for (const Row& r :
       {Row{KW_SETONLY, kRow1Spec, 46, sqtab1x}, Row{KW_SETQUERY, kRow2Spec, 186, sqtab2x}}) {
    ASSERT_EQ(kKeywordCounts[r.row], r.count);
    for (int i = 0; i < r.count; ++i) {
      RowName n = parse(r.names[i]);
      SCOPED_TRACE(n.name);
      EXPECT_EQ(keywordtab[r.row][i], n.name);
      // The registry's lookup is a binary search of the row.
      if (i > 0) {
        EXPECT_LT(std::strcmp(keywordtab[r.row][i - 1], keywordtab[r.row][i]), 0);
      }
      const setquery::Param* p = setquery::findParam(r.row, n.name.c_str());
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->set != nullptr, !n.queryOnly && !noSet.count(n.name));
      EXPECT_NE(p->query, nullptr);
      EXPECT_EQ(r.viewless[i], n.viewless ? 1 : 0);
    }
    for (const char* other : {"", "A", "NOSUCH", "ZZZZ", "actionbar"})
      EXPECT_EQ(setquery::findParam(r.row, other), nullptr) << other;
  }
  EXPECT_EQ(setquery::findParam(KW_COMMANDS, "ADD"), nullptr);
  // The query-only parameters of the SET row are refused by SET without a message.
  DocView* v = make({"a"});
  for (const char* entry : kRow2Spec) {
    RowName n = parse(entry);
    if (!n.queryOnly) continue;
    SCOPED_TRACE(n.name);
    EXPECT_EQ(set(v, n.name + (n.name.back() == '.' ? "X 1" : " 1")), -1);
  }
  EXPECT_TRUE(logLines().empty());
}

TEST_F(SetQueryTest, ExportedNameTables) {
  EXPECT_STREQ(qstab[0].name, "Actionbarlist");
  EXPECT_EQ(qstab[0].queryOnly, 1);
  EXPECT_STREQ(qstab[149].name, "Wordchars");
  int queryOnly = 0, editorWide = 0;
  for (const QstabEntry& e : qstab) {
    queryOnly += e.queryOnly;
    editorWide += e.editorWide;
  }
  EXPECT_EQ(queryOnly, 34);
  EXPECT_EQ(editorWide, 50);
  EXPECT_STREQ(equtab[0], "ACTION");
  EXPECT_STREQ(equtab[18], "VIEW");
  EXPECT_EQ(fontval[15], 15);  // UNDEFINED
  EXPECT_EQ(cols.order[0], 7);
}

// ---- the framework -------------------------------------------------------------------------

TEST_F(SetQueryTest, UnknownParameters) {
  DocView* v = make({"a"});
  EXPECT_EQ(set(v, "NOSUCH ON"), -1);
  EXPECT_EQ(set(v, "DOCNUM 5"), -1);
  EXPECT_TRUE(logLines().empty());
  EXPECT_EQ(query(v, "NOSUCH"), -1);
  EXPECT_TRUE(logged(msg(86, {"NOSUCH"})));
  EXPECT_EQ(answer(v, "NOSUCH"), "");
  EXPECT_EQ(set(v, ""), 0);

  // Tried as an implied parameter, an unknown word stays quiet.
  root->flags |= ROOT_IMPLIEDSET;
  EXPECT_EQ(query(v, "NOSUCH"), -1);
  EXPECT_EQ(query(v, "LIST.NOSUCH"), -1);
  root->flags &= ~ROOT_IMPLIEDSET;
  EXPECT_TRUE(logLines().empty());
}

TEST_F(SetQueryTest, OnOffShape) {
  DocView* v = make({"a"});
  EXPECT_EQ(set(v, "NOSAVE on"), 0);
  EXPECT_EQ(answer(v, "nosave"), "NOSAVE ON");
  EXPECT_EQ(set(v, "NOSAVE INVERSE"), 0);
  EXPECT_EQ(value(v, "NOSAVE"), "OFF");
  EXPECT_EQ(set(v, "NOSAVE maybe"), -2);
  EXPECT_TRUE(logged(msg(175, {"MAYBE", "NOSAVE", msg(177)})));
  EXPECT_EQ(set(v, "NOSAVE ON X"), -3);
  EXPECT_TRUE(logged(msg(174, {"X", "NOSAVE"})));
  EXPECT_EQ(value(v, "NOSAVE"), "OFF");
}

TEST_F(SetQueryTest, ViewlessUse) {
  make({"a"});
  EXPECT_EQ(set(nullptr, "NOSAVE ON"), -12);
  EXPECT_TRUE(logged(msg(8, {"SET NOSAVE ON"})));
  EXPECT_EQ(answer(nullptr, "VIEWNUM"), "VIEWNUM ");
  EXPECT_TRUE(logged(msg(8, {"QUERY VIEWNUM"})));
  EXPECT_EQ(set(nullptr, "BEEP ON"), 0);
  EXPECT_EQ(answer(nullptr, "BEEP"), "BEEP ON");
}

TEST_F(SetQueryTest, AnswersKeepTheQualifierCaseOfKeyAndFontNames) {
  DocView* v = make({"a"});
  EXPECT_EQ(set(v, "font.a RED BLACK"), 0);
  EXPECT_EQ(answer(v, "font.a"), "FONT.a 5/1 ");
  EXPECT_EQ(set(v, "FONT.A RED BLACK"), 0);
  EXPECT_EQ(answer(v, "class").substr(0, 6), "CLASS ");
}

TEST_F(SetQueryTest, QueryCommandShowsEachAnswer) {
  DocView* v = make({"a"});
  EXPECT_EQ(query(v, "ALARM BEEP"), 0);
  auto lines = logLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 6), "ALARM ");
  EXPECT_EQ(lines[1].substr(0, 5), "BEEP ");
  // An empty value is shown as message text 87.
  EXPECT_EQ(query(v, "PARSER"), 0);
  EXPECT_TRUE(logged("PARSER " + msg(87)));
}

TEST_F(SetQueryTest, ListExpansion) {
  DocView* v = make({"a"});
  EXPECT_EQ(query(v, "LIST.GROUP"), 0);
  EXPECT_TRUE(logged(msg(193, {"GROUP"})));
  EXPECT_EQ(set(v, "GLOBAL.first 1"), 0);
  EXPECT_EQ(set(v, "GLOBAL.second two"), 0);
  EXPECT_EQ(query(v, "LIST.GLOBAL"), 0);
  EXPECT_TRUE(logged("GLOBAL.SECOND two"));
  EXPECT_TRUE(log.size() >= 2 && std::find(log.begin(), log.end(), "GLOBAL.FIRST 1") != log.end());
  EXPECT_EQ(set(v, "GLOBAL.FIRST"), 0);
  EXPECT_EQ(set(v, "GLOBAL.SECOND"), 0);
}

// ---- documents and files -------------------------------------------------------------------

TEST_F(SetQueryTest, TabStops) {
  DocView* v = make({"a\tb"});
  EXPECT_EQ(set(v, "TABS 10 20 EVERY 4"), 0);
  EXPECT_EQ(answer(v, "TABS"), "TABS 10 20 EVERY 4");
  // A refused SET keeps the stops it found.
  EXPECT_EQ(set(v, "TABS 5 3"), -2);
  EXPECT_TRUE(logged(msg(175, {"3", "TABS", msg(121)})));
  EXPECT_EQ(answer(v, "TABS"), "TABS 10 20 EVERY 4");
  EXPECT_EQ(set(v, "TABS 2500"), -2);
  EXPECT_TRUE(logged(msg(186, {"TAB", "2500"})));
  EXPECT_EQ(set(v, "TABS EVERY 0"), -2);
  EXPECT_EQ(set(v, "TABS 4 EVERY"), -2);
  EXPECT_EQ(set(v, "TABS 4 XX"), -2);
  EXPECT_EQ(answer(v, "TABS"), "TABS 10 20 EVERY 4");
  std::string fifty, fiftyOne;
  for (int i = 1; i <= 51; ++i) (i <= 50 ? fifty : fiftyOne) += std::to_string(i) + " ";
  EXPECT_EQ(set(v, "TABS " + fifty + fiftyOne), -2);
  EXPECT_EQ(set(v, "TABS " + fifty), 0);
  EXPECT_EQ(set(v, "TABS"), 0);
  EXPECT_EQ(answer(v, "TABS"), "TABS EVERY 8");
}

TEST_F(SetQueryTest, TextLimit) {
  DocView* v = make({"12345678901234567890"});
  EXPECT_EQ(set(v, "TEXTLIMIT 10"), 2);
  ASSERT_FALSE(answers->shown().empty());
  EXPECT_EQ(answers->shown().back().text, msg(281));
  EXPECT_EQ(value(v, "TEXTLIMIT"), "10");
  EXPECT_EQ(set(v, "TEXTLIMIT 30"), 0);
  EXPECT_EQ(set(v, "TEXTLIMIT 0"), 0);
  EXPECT_EQ(answer(v, "TEXTLIMIT"), "TEXTLIMIT 2499");
  EXPECT_EQ(set(v, "TEXTLIMIT 2500"), -2);
}

TEST_F(SetQueryTest, DocumentValues) {
  DocView* v = make({"a"});
  struct Case {
    const char* set;
    int rc;
    const char* name;
    const char* answer;
  };
  const Case cases[] = {
      {"PROFILES sys use", 0, "PROFILES", "PROFILES System User"},
      {"PROFILES sy", -2, "PROFILES", "PROFILES System User"},
      {"CHANGES -1", -2, "CHANGES", "CHANGES 0"},
      {"CHANGES 12345678901", -2, "CHANGES", "CHANGES 0"},
      {"CHANGES 5000000000", -2, "CHANGES", "CHANGES 0"},
      {"CHANGES 17", 0, "CHANGES", "CHANGES 17"},
      {"AUTOCHANGES 7", 0, "AUTOCHANGES", "AUTOCHANGES 7"},
      {"DOCTYPE ABCDEFGHI", -2, "DOCTYPE", "DOCTYPE  "},
      {"DOCTYPE cbl", 0, "DOCTYPE", "DOCTYPE CBL"},
      {"LINEBREAK unix", 0, "LINEBREAK", "LINEBREAK UNIX"},
      {"LINEBREAK MAC", -2, "LINEBREAK", "LINEBREAK UNIX"},
      {"LIMITERROR truncate", 0, "LIMITERROR", "LIMITERROR TRUNCATE"},
      {"AUTOTIME 1440", -2, "AUTOTIME", "AUTOTIME 5"},
      {"AUTOTIME 0 X", -3, "AUTOTIME", "AUTOTIME 0"},
      {"AUTONAME", -2, "AUTONAME", "AUTONAME "},
      {"NAME   my   file ", 0, "NAME", "NAME my file"},
      {"NAME work\\sub\\x.txt", 0, "NAME", "NAME work/sub/x.txt"},
      {"VIEWNAME  two  words", 0, "VIEWNAME", "VIEWNAME two words"},
      {"PARSER", 0, "PARSER", "PARSER "},
      {"READONLY ON", 0, "READONLY", "READONLY ON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(set(v, c.set), c.rc);
    EXPECT_EQ(answer(v, c.name), c.answer);
  }
  EXPECT_EQ(set(v, "NAME " + std::string(261, 'x')), -3);
  EXPECT_EQ(answer(v, "AUTONEXT"), "AUTONEXT 0");  // AUTOTIME 0: no deadline
}

TEST_F(SetQueryTest, NamedVariables) {
  DocView* v = make({"a"});
  EXPECT_EQ(set(v, "GLOBAL.x 1"), 0);
  EXPECT_EQ(answer(v, "GLOBAL.X"), "GLOBAL.X 1");
  EXPECT_EQ(set(nullptr, "GLOBAL.x two words"), 0);
  EXPECT_EQ(value(nullptr, "GLOBAL.x"), "two words");
  EXPECT_EQ(set(v, "GLOBAL.X"), 0);
  EXPECT_EQ(set(v, "GLOBAL.X"), -2);
  EXPECT_EQ(answer(v, "GLOBAL.X"), "");
  EXPECT_EQ(set(v, "DOCVAR.mine here"), 0);
  EXPECT_EQ(answer(v, "DOCVARLIST"), "DOCVARLIST MINE ");
  DocView* other = make({"b"});
  EXPECT_EQ(answer(other, "DOCVAR.MINE"), "");
  EXPECT_EQ(value(v, "DOCVAR.MINE"), "here");
}

TEST_F(SetQueryTest, DocumentsAndViewsByNumber) {
  DocView* v = make({"a"}, "first");
  DocView* w = make({"b"}, "second");
  EXPECT_EQ(value(v, "DOC." + std::to_string(w->document->docNum)), "second");
  EXPECT_EQ(value(v, "DOC.9999"), msg(95, {"9999"}));
  EXPECT_EQ(value(v, "DOCNUM"), std::to_string(v->document->docNum));
  std::string list = value(nullptr, "DOCLIST");
  EXPECT_NE(list.find(std::to_string(w->document->docNum) + " "), std::string::npos);
  EXPECT_EQ(value(v, "VIEWLIST"), std::to_string(v->viewNum) + " ");
}

// ---- window and display --------------------------------------------------------------------

TEST_F(SetQueryTest, WindowParts) {
  DocView* v = make({"a"});
  EXPECT_EQ(set(v, "STATUSLINE DEFAULT"), 0);
  EXPECT_EQ(answer(v, "STATUSLINE"), "STATUSLINE DEFAULT");
  bool shown = (root->windowFlags & WIN_STATUSLINE) != 0;
  EXPECT_EQ(set(v, "STATUSLINE INVERSE"), 0);
  EXPECT_EQ(value(v, "STATUSLINE"), shown ? "OFF" : "ON");
  EXPECT_EQ(set(v, "MESSAGELINE DYNAMIC"), 0);
  EXPECT_EQ(answer(v, "MESSAGELINE"), "MESSAGELINE DYNAMIC");
  EXPECT_EQ(set(v, "MESSAGELINE DY"), -2);
  EXPECT_TRUE(logged(msg(175, {"DY", "MESSAGELINE", msg(529)})));
  for (const char* bad : {"DISPWIDTH 19", "DISPDEPTH 97", "HORIZSCROLL 0", "FORMWIDTH 2501"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(set(v, bad), -2);
  }
  EXPECT_EQ(set(v, "WINDOW MAXI"), 0);
  EXPECT_EQ(value(v, "WINDOW"), "MAXIMIZED");
  EXPECT_EQ(set(v, "WINDOW MAX X"), -3);
  EXPECT_EQ(set(v, "WINDOW ACTIVAT"), -2);  // eight letters at least
  EXPECT_EQ(set(v, "WINDOW ACTIVATE"), 0);
  EXPECT_EQ(set(v, "WINDOWPOS 1 2 300 200"), 0);
  EXPECT_EQ(value(v, "WINDOWPOS"), "1 2 300 200");
  EXPECT_EQ(set(v, "WINDOWPOS 1 2 x 200"), -2);
  EXPECT_EQ(set(v, "TOOLVIEW BITMAP"), 0);
  EXPECT_EQ(value(v, "TOOLVIEW"), "GRAPHIC");
  EXPECT_EQ(set(v, "IDLETIME 0"), -2);
  EXPECT_TRUE(logged(msg(175, {"0", "IDLETIME", msg(120)})));
}

TEST_F(SetQueryTest, EditorWideDefaults) {
  DocView* v = make({"a"});
  uint16_t saved = root->windowFlags;
  EXPECT_EQ(set(nullptr, "DEFAULT.PREFIXSHOW NUMBERS ON TEXT OFF"), 0);
  EXPECT_EQ(value(v, "DEFAULT.PREFIXSHOW"), "NUMBERS ON");
  EXPECT_EQ(set(nullptr, "DEFAULT.MESSAGELINE DYNAMIC"), 0);
  EXPECT_EQ(value(nullptr, "DEFAULT.MESSAGELINE"), "DYNAMIC");
  EXPECT_EQ(set(nullptr, "DEFAULT.NOSUCH ON"), -2);
  EXPECT_EQ(set(nullptr, "DEFAULT.STATUS ON"), -2);  // no abbreviations
  root->windowFlags = saved;
}

TEST_F(SetQueryTest, MessagesAreKeptInTheStore) {
  uint8_t savedFlags = root->flags;
  ASSERT_EQ(lexsetupstore(), 0);  // the global set-up opens the store
  ASSERT_EQ(set(nullptr, "MESSAGES IMMEDIATE"), 0);
  EXPECT_EQ(answer(nullptr, "MESSAGES"), "MESSAGES IMMEDIATE");
  // The editor starts again with the same store.
  auto stored = platform::system::ProfileStore::open("ZVX").getBinary(editorsettings::kApplication,
                                                                      "GLOBALFLAGS", 4);
  ASSERT_TRUE(stored.has_value());
  lextermstore();
  root->flags &= ~(ROOT_MSGIMM | ROOT_MSGON);
  ASSERT_EQ(lexsetupstore(), 0);
  EXPECT_EQ(answer(nullptr, "MESSAGES"), "MESSAGES IMMEDIATE");
  EXPECT_EQ(set(nullptr, "MESSAGES ON"), 0);
  EXPECT_EQ(answer(nullptr, "MESSAGES"), "MESSAGES ON");
  EXPECT_EQ(set(nullptr, "MESSAGES ON X"), -3);
  root->flags = savedFlags;
}

TEST_F(SetQueryTest, StoreRestoresOnlyTheSavedBits) {
  ASSERT_EQ(lexsetupstore(), 0);
  uint8_t flags = root->flags, flags2 = root->flags2;
  uint16_t window = root->windowFlags;
  auto store = platform::system::ProfileStore::open("ZVX");
  const uint8_t all[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_TRUE(store.setBinary(editorsettings::kApplication, "GLOBALFLAGS", all, 4));
  std::string colours(48, '\0');
  colours[0] = '\xFF';
  ASSERT_TRUE(store.setBinary(editorsettings::kApplication, "Colors", colours.data(), 48));
  ASSERT_TRUE(store.setText(editorsettings::kApplication, "BLOCKDEFAULTTYPE", "2"));
  lextermstore();
  root->flags = 0;
  root->flags2 = 0;
  root->windowFlags = 0;
  ASSERT_EQ(lexsetupstore(), 0);
  EXPECT_EQ(root->flags, 0x2C);
  EXPECT_EQ(root->flags2, 0xA0);
  EXPECT_EQ(root->windowFlags, 0x3FFF);
  EXPECT_EQ(paletteColours[0].red, 255);
  EXPECT_EQ(paletteColours[0].green, 0);
  EXPECT_EQ(answer(nullptr, "BLOCKDEFAULTTYPE"), "BLOCKDEFAULTTYPE RECTANGLE");
  root->flags = flags;
  root->flags2 = flags2;
  root->windowFlags = window;
  EXPECT_EQ(set(nullptr, "BLOCKDEFAULTTYPE stream"), 0);
  EXPECT_EQ(set(nullptr, "BLOCKDEFAULTTYPE"), -2);
  EXPECT_EQ(platform::system::ProfileStore::open("ZVX").getText(editorsettings::kApplication,
                                                                "BLOCKDEFAULTTYPE"),
            "4");
  EXPECT_EQ(set(nullptr, "COLOR.1 R 1 G 2"), 0);
  EXPECT_EQ(value(nullptr, "COLOR.1"), "R 1 G 2 B 0");
  EXPECT_EQ(set(nullptr, "COLOR.1 R 256"), -2);
  EXPECT_EQ(set(nullptr, "COLOR.17 R 1"), -2);
  auto saved = platform::system::ProfileStore::open("ZVX").getBinary(editorsettings::kApplication,
                                                                     "Colors", 48);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ((*saved)[0], 1);
}

// ---- classes, fonts and symbols ------------------------------------------------------------

TEST_F(SetQueryTest, Fonts) {
  DocView* v = make({"a"});
  EXPECT_EQ(set(v, "FONT.a RED BLACK"), 0);
  EXPECT_EQ(answer(v, "FONT.a"), "FONT.a 5/1 ");
  EXPECT_EQ(set(v, "FONT.b bold bright blue"), 0);
  EXPECT_EQ(value(v, "FONT.B"), "BOLD 10/1 ");
  EXPECT_EQ(set(v, "FONT.COMMENT BLUE"), -2);
  EXPECT_TRUE(logged(msg(175, {"COMMENT", "FONT.COMMENT", msg(40).substr(0, 50)})));
  EXPECT_EQ(answer(v, "FONT.COMMENT"), "");
  EXPECT_EQ(set(v, "FONT.STATUS RED BOLD"), -2);
  EXPECT_TRUE(logged(msg(175, {"BOLD", "FONT.STATUS", msg(104)})));
  EXPECT_EQ(set(v, "FONT.c PURPLE"), -2);
  EXPECT_TRUE(logged(msg(181, {"PURPLE"})));
  EXPECT_EQ(set(v, "FONT.0 RED"), -1);
  EXPECT_EQ(set(v, "FONT.x41 GREEN"), 0);
  EXPECT_EQ(value(v, "FONT.A"), "3/1 ");
  // The two colours as the answer gives them, in one word.
  EXPECT_EQ(set(v, "FONT.A ITALIC 4/16"), 0);
  EXPECT_EQ(value(v, "FONT.A"), "ITALIC 4/16 ");
  EXPECT_EQ(set(v, "FONT.A 17/1"), -2);
}

TEST_F(SetQueryTest, ClassesAndSymbols) {
  DocView* v = make({"a"});
  EXPECT_EQ(set(v, "CLASSES A B C"), 0);
  EXPECT_EQ(set(v, "CLASSES A B"), 0);
  EXPECT_EQ(value(v, "CLASSES"), "A B C ");
  EXPECT_EQ(set(v, "CLASS B C"), 0);
  EXPECT_EQ(value(v, "CLASS"), "B C");
  EXPECT_EQ(set(v, "CLASS Z"), -2);
  EXPECT_EQ(value(v, "CLASS"), "B C");
  EXPECT_EQ(set(v, "SYMBOL.le X3C"), 0);
  EXPECT_EQ(value(v, "SYMBOL.le"), " <    ");
  EXPECT_EQ(set(v, "SYMBOL.le X3C"), 1);
  EXPECT_EQ(set(v, "SYMBOL.le"), 0);
  EXPECT_EQ(set(v, "SYMBOL.le"), -2);
  EXPECT_EQ(set(v, "PAD"), 0);
  EXPECT_EQ(answer(v, "PAD"), "PAD  ");
}

// ---- keys, synonyms, menus -----------------------------------------------------------------

TEST_F(SetQueryTest, Synonyms) {
  DocView* v = make({"a"});
  // The document's defaults hold synonyms of their own (CHANGE among them).
  EXPECT_EQ(set(v, "SYNONYM.CHANGE"), 0);
  EXPECT_EQ(set(v, "SYNONYM.chg 1 CHANGE"), 0);
  EXPECT_EQ(answer(v, "SYNONYM.CH"), "SYNONYM.CH  1 CHANGE");
  EXPECT_EQ(set(v, "SYNONYM.CHG 4 CHANGE"), -2);
  EXPECT_TRUE(logged(msg(172, {"CHG"})));
  EXPECT_EQ(set(v, "SYNONYM.chg 2 CHANGE ALL"), 1);
  EXPECT_EQ(answer(v, "SYNONYM.C"), "");
  EXPECT_EQ(value(v, "SYNONYM.CHG"), " 2 CHANGE ALL");
  EXPECT_EQ(set(v, "SYNONYM.XYZ"), -2);
  EXPECT_EQ(set(v, "SYNONYM.CHG"), 0);
}

TEST_F(SetQueryTest, ResolveOnlyAnswers) {
  DocView* v = make({"a"});
  EXPECT_EQ(value(v, "RESOLVE.QUERY"), "SYNONYM QUERY");  // a default synonym comes first
  EXPECT_EQ(set(v, "SYNONYM.QUERY"), 0);
  EXPECT_EQ(value(v, "RESOLVE.QUERY"), "NATIVE");
  EXPECT_EQ(value(v, "RESOLVE.TABS"), "QUERY");
  EXPECT_EQ(value(v, "RESOLVE.LIST.KEY"), "QUERY");
  EXPECT_EQ(value(v, "RESOLVE.NOTHINGATALL"), "?");
  EXPECT_EQ(set(v, "SYNONYM.zz ALL"), 0);
  EXPECT_EQ(value(v, "RESOLVE.ZZ"), "SYNONYM ALL");
}

TEST_F(SetQueryTest, MenusAndToolBarsAreKept) {
  DocView* v = make({"a"});
  EXPECT_EQ(set(v, "ACTIONBAR.~Tools TOOLS"), 0);
  EXPECT_EQ(value(v, "ACTIONBAR.~Tools"), "TOOLS");
  EXPECT_EQ(value(v, "ACTIONBARLIST"), "&Tools ");
  EXPECT_EQ(set(v, "MENUCHECK.6000 ON"), 0);
  EXPECT_EQ(value(v, "MENUCHECK.6000"), "ON");
  EXPECT_EQ(answer(v, "GROUP.6000"), "");
  EXPECT_EQ(answer(v, "HELP.6000"), "");
  EXPECT_EQ(set(v, "TOOLBAR.3 SAVE save.bmp Save the file"), 0);
  EXPECT_EQ(value(v, "TOOLBARLIST"), "3 ");
  EXPECT_EQ(set(v, "POPUPINIT MSG one"), 0);
  EXPECT_EQ(set(v, "POPUPINIT MSG two"), 0);
  EXPECT_EQ(value(v, "POPUPINIT"), "MSG one MSG two");
  EXPECT_EQ(set(v, "POPUPINIT DROP MSG one"), 0);
  EXPECT_EQ(value(v, "POPUPINIT"), "MSG two");
  // What the window builds its tool bar from.
  auto buttons = setquery::toolBarButtons(v);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].second, "SAVE save.bmp Save the file");
  // Menus are the document's own.
  DocView* other = make({"b"});
  EXPECT_EQ(value(other, "ACTIONBARLIST"), "");
  EXPECT_EQ(set(v, "ACTIONBAR.~Missing"), -2);
}

// A view made from another takes its tool bar definitions; a view whose settings are reset has
// none, and either way the next refresh shows its tool bar anew.
TEST_F(SetQueryTest, AViewMadeFromAnotherTakesItsToolBarAndAResetEmptiesIt) {
  DocView* v = make({"a"});
  ASSERT_EQ(set(v, "TOOLBAR.Mine HELP \"a button\" MSG hi"), 0);
  ASSERT_GE(initview(v->document, v, nullptr, 0, nullptr, 0), 0);
  DocView* copy = nullptr;
  for (DocView* w = v->document->views; w; w = w->next)
    if (w != v) copy = w;
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(value(copy, "TOOLBARLIST"), "Mine ");
  EXPECT_EQ(value(copy, "TOOLBAR.Mine"), value(v, "TOOLBAR.Mine"));
  EXPECT_TRUE(copy->viewFlags1 & VIEW1_TOOLBAR);
  // Each view's list is its own.
  ASSERT_EQ(set(copy, "TOOLBAR.Mine"), 0);
  EXPECT_EQ(value(v, "TOOLBARLIST"), "Mine ");
  v->viewFlags1 = 0;
  lexdocdefaults(v, 0);
  EXPECT_EQ(value(v, "TOOLBARLIST"), "");
  EXPECT_TRUE(v->viewFlags1 & VIEW1_TOOLBAR);
}

// ---- prefix area, editing, elements ----------------------------------------------------------

TEST_F(SetQueryTest, PrefixFormat) {
  DocView* v = make({"000100ABline one", "000200CDline two"});
  EXPECT_EQ(set(v, "PREFIXFORMAT 999999XX"), 0);
  EXPECT_EQ(editortest::lines(v->document), (std::vector<std::string>{"line one", "line two"}));
  EXPECT_EQ(value(v, "PREFIX"), "000100AB");
  EXPECT_EQ(set(v, "PREFIXFORMAT 999X"), -1);
  EXPECT_EQ(value(v, "AUTOPREFIX"), "ON");
  EXPECT_EQ(set(v, "PREFIX 000150ZZ"), -1);  // AUTOPREFIX ON
  EXPECT_EQ(set(v, "AUTOPREFIX OFF"), 0);
  EXPECT_EQ(set(v, "PREFIX 000150ZZ"), 0);
  EXPECT_EQ(value(v, "PREFIX"), "000150ZZ");

  DocView* w = make({"x"});
  // A new document's view runs PREFIXDISPLAYFORMAT 99999 and PREFIXPROTECT ON.
  EXPECT_EQ(value(w, "PREFIXDISPLAYFORMAT"), "99999");
  EXPECT_EQ(value(w, "PREFIXPROTECT"), "ON");
  EXPECT_TRUE(w->viewFlags3 & 0x04);
  EXPECT_EQ(set(w, "PREFIXSHOW TEXT OFF"), 0);
  EXPECT_EQ(set(w, "PREFIXSHOW NUMBERS ON"), 0);
  EXPECT_EQ(value(w, "PREFIXSHOW"), "NUMBERS ON");
  EXPECT_TRUE(w->viewFlags1 & 0x04);
  EXPECT_EQ(set(w, "PREFIXSHOW TEXT SOMETIMES"), -2);
  EXPECT_EQ(value(w, "PREFIX"), "");
  EXPECT_EQ(set(w, "PREFIXFORMAT 9A"), -3);
  EXPECT_EQ(set(w, "PREFIXFORMAT 9999999999"), -3);
  EXPECT_EQ(set(w, "ACTIONPREFIX.D DELETE"), 0);
  EXPECT_EQ(value(w, "ACTIONPREFIX.D"), "DELETE");
}

TEST_F(SetQueryTest, PrefixCommandsSetHereAreTheOnesPrefixProcessRuns) {
  DocView* w = make({"one", "two"});
  // Names whose byte sums share a chain, and one that is only found by its chain.
  ASSERT_EQ(set(w, "ACTIONPREFIX.D9 SET GLOBAL.HIT d9"), 0);
  ASSERT_EQ(set(w, "ACTIONPREFIX.9D SET GLOBAL.HIT other"), 0);
  PrefixCommandChain* entry = *prefixcommandslot(w->document->prefixCommands, "D9");
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->command, "SET GLOBAL.HIT d9");
  w->currentElement = w->document->top->next->next;
  ASSERT_EQ(set(w, "PREFIXENTRY d 12"), 0);
  EXPECT_EQ(lexcall(w, "PREFIXPROCESS", ""), 0);
  EXPECT_EQ(value(w, "GLOBAL.HIT"), "d9");
  ASSERT_EQ(set(w, "ACTIONPREFIX.D9"), 0);
  EXPECT_EQ(*prefixcommandslot(w->document->prefixCommands, "D9"), nullptr);
  EXPECT_EQ(value(w, "ACTIONPREFIX.9D"), "SET GLOBAL.HIT other");
  EXPECT_EQ(answer(w, "ACTIONPREFIX.D9"), "ACTIONPREFIX.D9 ") << "an unknown name: empty value";
  // The name is taken as a prefix entry: its numbers and case do not matter.
  ASSERT_EQ(set(w, "ACTIONPREFIX.d3 SET GLOBAL.HIT again"), 0);
  EXPECT_EQ(value(w, "ACTIONPREFIX.D9"), "SET GLOBAL.HIT again");
  ASSERT_EQ(set(w, "PREFIXENTRY D 400"), 0);
  EXPECT_EQ(lexcall(w, "PREFIXPROCESS", ""), 0);
  EXPECT_EQ(value(w, "GLOBAL.HIT"), "again");
  EXPECT_EQ(answer(w, "ACTIONPREFIXLIST").find("D3"), std::string::npos);
  EXPECT_EQ(answer(make({"y"}), "ACTIONPREFIX.D"), "ACTIONPREFIX.D ") << "also with no table";
}

TEST_F(SetQueryTest, LastFindIsCheckedAsAFindFirst) {
  DocView* v = make({"abc"});
  ASSERT_EQ(set(v, "LASTFIND ANY  abc"), 0);
  EXPECT_EQ(value(v, "LASTFIND"), "ANY  abc");
  logged("");
  EXPECT_EQ(set(v, "LASTFIND BOGUS x"), -2);
  EXPECT_TRUE(logged(msg(194, {"BOGUS", "FIND"})));
  EXPECT_EQ(set(v, "LASTFIND ELEMENT 0"), -2);
  EXPECT_EQ(value(v, "LASTFIND"), "ANY  abc") << "a refused text leaves the old one";
  EXPECT_EQ(set(nullptr, "LASTFIND NEXT"), 0) << "view-less, the history is checked by FIND";
  EXPECT_EQ(value(v, "LASTFIND"), "NEXT");
  EXPECT_EQ(set(v, "LASTFIND"), 0);
  EXPECT_EQ(value(v, "LASTFIND"), "");
}

TEST_F(SetQueryTest, MarkAnswers) {
  DocView* v = make({"one", "two", "three"});
  ASSERT_EQ(lexcall(v, "MARK", "SET a 2 1 2 3"), 0);
  ASSERT_EQ(lexcall(v, "MARK", "SET # 1 2 3 4"), 0);
  EXPECT_EQ(value(v, "MARK.a"), "2 1 2 3");
  EXPECT_EQ(value(v, "MARKRANGE.#2"), "1 2 3 4");
  EXPECT_EQ(value(v, "MARKID.A"), "#1");
  EXPECT_EQ(value(v, "MARKINCLUDE.A"), "OFF");
  ASSERT_GE(lexscra(v, v->document->top->next->next, 0), 0);
  EXPECT_EQ(value(v, "MARK.A"), "0 0 0 0") << "a mark that lost its elements";
  EXPECT_EQ(value(v, "MARKRANGE.A"), "0 0 0 0");
  EXPECT_EQ(value(v, "MARK.NONE"), "");
  EXPECT_EQ(value(v, "MARKLIST"), "A #2 ");
}

TEST_F(SetQueryTest, PrefixFromText) {
  DocView* v = make({"x"});
  ASSERT_EQ(set(v, "PREFIXFORMAT 999X"), 0);
  ASSERT_EQ(set(v, "AUTOPREFIX OFF"), 0);
  EXPECT_EQ(set(v, "PREFIX 12AB"), 0);
  EXPECT_EQ(v->currentElement->prefixNumber, 0u);
  EXPECT_STREQ(v->currentElement->prefixText, "B");
  EXPECT_EQ(set(v, "PREFIX 123A"), 0);
  EXPECT_EQ(v->currentElement->prefixNumber, 123u);
  EXPECT_EQ(value(v, "PREFIX"), "123A");
}

TEST_F(SetQueryTest, EditingValues) {
  DocView* v = make({"a"});
  struct Case {
    const char* set;
    int rc;
    const char* name;
    const char* answer;
  };
  const Case cases[] = {
      {"INSERTING AFTER", 0, "INSERTING", "AFTER"},
      {"INSERTING ON", 0, "INSERTING", "ON"},
      {"WRAP OFF", 0, "WRAP", "OFF"},
      {"SPILL 19", -2, "SPILL", nullptr},
      {"INDENT 6", -2, "INDENT", nullptr},
      {"INDENT 4", 0, "INDENT", "4"},
      {"OVERHANG 501", -2, "OVERHANG", nullptr},
      {"OVERHANG 500", 0, "OVERHANG", "500"},
      {"EDITMODE alt", 0, "EDITMODE", "ALTERNATE"},
      {"EDITMODE INVERSE", 0, "EDITMODE", "SYSTEM"},
      {"SOSI COUNT", -4, "SOSI", "IGNORE"},
      {"BIDI VISUAL", 0, "BIDI", "VISUAL"},
      {"FORMAT ABSOLUTE 5 FLOW", 0, "FORMAT", " ABSOLUTE 5 FLOW"},
      {"FORMAT ABSOLUTE -5", -2, "FORMAT", " ABSOLUTE 5 FLOW"},
      {"FORMAT ABSOLUTE 1 BEFORE 2", -2, "FORMAT", " ABSOLUTE 5 FLOW"},
      {"FORMAT AFTER", -2, "FORMAT", " ABSOLUTE 5 FLOW"},
      {"FORMAT AFTER 3 NOFLOW BREAK", 0, "FORMAT", " AFTER 3 BREAK"},
      {"FOCUS.TOP 351", -2, "FOCUS.TOP", "0"},
      {"FOCUS.TOP -20", 0, "FOCUS.NEXT", "-20"},
      {"DOCCONTENT DOCTRUNCATED", 0, "DOCCONTENT", "DOCTRUNCATED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(set(v, c.set), c.rc);
    if (c.answer) { EXPECT_EQ(value(v, c.name), c.answer); }
  }
  EXPECT_EQ(set(v, "PROTECT DATA"), 0);
  EXPECT_EQ(set(v, "UNPROTECT DATA"), 0);
  EXPECT_EQ(value(v, "PROTECT"), "");
  EXPECT_EQ(value(v, "UNPROTECT"), "DATA");
}

TEST_F(SetQueryTest, ElementsAndBlock) {
  DocView* v = make({"one", "two", "three"});
  EXPECT_EQ(set(v, "CONTENT"), 0);
  EXPECT_EQ(value(v, "CONTENT"), "");
  EXPECT_EQ(value(v, "CURSORPOS"), "1");
  EXPECT_EQ(set(v, "CONTENT first line"), 0);
  EXPECT_EQ(value(v, "LENGTH"), "10");
  v->currentElement = editortest::elementAt(v->document, 2);
  EXPECT_EQ(set(v, "SHOW ON"), 0);
  EXPECT_EQ(value(v, "ELEMENTS"), "3");
  EXPECT_EQ(value(v, "LINES"), "2");
  v->currentElement = editortest::elementAt(v->document, 3);
  EXPECT_EQ(value(v, "ELEMENT"), "3");
  EXPECT_EQ(value(v, "LINENUMBER"), "2");
  EXPECT_EQ(value(nullptr, "BLOCKTYPE"), "UNSET");
  EXPECT_EQ(answer(nullptr, "BLOCKDOC"), "BLOCKDOC ");
  EXPECT_EQ(value(v, "VERSION"), "Editor V2R1M00 (Driver Jul 17 1997)");
}

// ---- the interpreter's implied SET and QUERY -------------------------------------------------

TEST_F(SetQueryTest, ImpliedParameters) {
  DocView* v = make({"a"});
  v->viewFlags |= VIEW_IMPSET;
  EXPECT_EQ(qlqlr(v, "TABS 4 8"), 0);
  EXPECT_EQ(value(v, "TABS"), "4 8 EVERY 8");
  EXPECT_EQ(qlqlr(v, "TABS"), 0);
  EXPECT_TRUE(logged("TABS 4 8 EVERY 8"));
  EXPECT_EQ(root->flags & ROOT_IMPLIEDSET, 0);
}

}  // namespace

namespace {
using setquerytest::SetQueryTest;

// The editor path: the instance's variable, then the store's key of that name, then LPATH2 (the
// variable, then the key), LPATH and PATH; a variable that is set counts even when empty. The
// toolset's own data directory, which holds the shipped keyword file, ends it, once.
TEST_F(SetQueryTest, EditorPathSources) {
  std::string data;
  for (const std::string& dir : platform::system::libraryDirectories())
    if (data.empty() && std::filesystem::is_regular_file(dir + "/QUILCRX.DAT")) data = dir;
  ASSERT_FALSE(data.empty()) << "the build ships QUILCRX.DAT beside its libraries";
  auto store = platform::system::ProfileStore::open("ZVX");
  ::setenv("LPATH", "/from/lpath", 1);
  ::setenv("EDITORLPATH2", "/from/instance", 1);
  ASSERT_TRUE(store.setText("Editor", "LPATH2", "/from/store"));
  ASSERT_EQ(lexsetup(), 0);
  EXPECT_EQ(std::string(root->libraryPath), "/from/instance:" + data);
  ::unsetenv("EDITORLPATH2");
  ASSERT_EQ(lexsetup(), 0);
  EXPECT_EQ(std::string(root->libraryPath), "/from/store:" + data);
  ASSERT_TRUE(store.deleteKey("Editor", "LPATH2"));
  ::setenv("LPATH2", "", 1);
  ASSERT_EQ(lexsetup(), 0);
  EXPECT_EQ(std::string(root->libraryPath), data);
  // A path that already names it, or separates with ";", keeps its form.
  ::setenv("LPATH2", ("/a;" + data + ";/b").c_str(), 1);
  ASSERT_EQ(lexsetup(), 0);
  EXPECT_EQ(std::string(root->libraryPath), "/a;" + data + ";/b");
  ::setenv("LPATH2", "/a;/b", 1);
  ASSERT_EQ(lexsetup(), 0);
  EXPECT_EQ(std::string(root->libraryPath), "/a;/b;" + data);
  ::unsetenv("LPATH2");
  ASSERT_EQ(lexsetup(), 0);
  EXPECT_EQ(std::string(root->libraryPath), "/from/lpath:" + data);
  ::unsetenv("LPATH");
  EXPECT_EQ(set(nullptr, "LPATH /mine"), 0);
  EXPECT_EQ(value(nullptr, "LPATH"), "/mine");
}
}  // namespace

namespace {
using setquerytest::SetQueryTest;

struct ValueCase {
  const char* set;  // none: only the query
  int rc;
  const char* name;
  const char* value;  // none: not checked
};

void runCases(SetQueryTest* t, DocView* v, std::initializer_list<ValueCase> cases,
              int (SetQueryTest::*set)(DocView*, const std::string&),
              std::string (SetQueryTest::*value)(DocView*, const std::string&)) {
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.set ? c.set : c.name);
    if (c.set) { EXPECT_EQ((t->*set)(v, c.set), c.rc); }
    if (c.value) { EXPECT_EQ((t->*value)(v, c.name), c.value); }
  }
}

class EditorWide : public SetQueryTest {
 protected:
  void check(DocView* v, std::initializer_list<ValueCase> cases) {
    runCases(this, v, cases, &EditorWide::set, &EditorWide::value);
  }
};

TEST_F(EditorWide, SoundDiagnosticsRecallAndDialogs) {
  check(nullptr, {
                     {"BEEPTONE 49", -2, "BEEPTONE", "440"},
                     {"BEEPTONE 50", 0, "BEEPTONE", "50"},
                     {"BEEPLENGTH 1001", -2, "BEEPLENGTH", "20"},
                     {"DIAG TRACE ON", 0, "DIAG", "TRACE COMMANDS OFF"},
                     {"DIAG COMMANDS ON", 0, "DIAG", "TRACE COMMANDS ON"},
                     {"DIAG TRACE OFF", 0, "DIAG", "COMMANDS ON"},
                     {"DIAG COMMANDS OFF", 0, "DIAG", "COMMANDS OFF"},
                     {"DIAG LOUD ON", -2, "DIAG", nullptr},
                     {"RECALL 20 c p", 0, "RECALL", "20 COMMANDLINE PULLDOWN"},
                     {"RECALL a", 0, "RECALL", "20 ACTIONKEY"},
                     {"RECALL sideways", -2, "RECALL", "20 ACTIONKEY"},
                     {"RECENTSIZE 11", -2, "RECENTSIZE", "0"},
                     {"RECENTSIZE 4", 0, "RECENTSIZE", "4"},
                     {nullptr, 0, "FINDOPTIONS", "CANCEL FORWARD HISTORY SHIFT WRAP SCOPE=CURRENT"},
                     {"FIND.CASE ANY", -2, "FIND.CASE", "OFF"},
                     {"FIND.COLUMNNUMS 40 10", 0, "FIND.COLUMNNUMS", "10 40"},
                     {"FIND.COLUMNNUMS 1 2500", -3, "FIND.COLUMNNUMS", "10 40"},
                     {"FIND.COLOUR RED", -2, "FIND.COLOUR", nullptr},
                     {"FILTER.MATCH EXACT", -2, "FILTER.MATCH", "0"},
                     {"LINEREAD.TITLE Give a name", 0, "LINEREAD.TITLE", "Give a name"},
                     {"LINEREAD.SIZE 4", -2, "LINEREAD.SIZE", nullptr},
                     {"FILEDIALOG.DIRECTORY d:/src", 0, "FILEDIALOG.DRIVE", "D:\\"},
                     {nullptr, 0, "FILEDIALOG.DIRECTORY", "/src"},
                     {"TIMEOUT 30", 0, "TIMEOUT", "30"},
                     {"TIMEOUT -1", 0, "TIMEOUT", "-1"},
                     {"TIMEOUT -2", -2, "TIMEOUT", "-1"},
                     {"WINDOWSHOW load", 0, "WINDOWSHOW", "LOAD"},
                     {"WINDOWSHOW NEVER", -2, "WINDOWSHOW", "LOAD"},
                     {"EDITMODE SY", -2, "EDITMODE", nullptr},
                     {"PARENT 1234", 0, "PARENT", "1234"},
                     {"PARENT 0", 0, "PARENT", "0"},
                     {"REXX OFF", 0, "REXX", "OFF"},
                     {"REXX ON", 0, "REXX", "ON"},  // the test run has Regina
                     {nullptr, 0, "ENVIRONMENT", nullptr},
                 });
  // Without a bound interpreter REXX stays off.
  const uint8_t flags = root->flags;
  root->flags &= static_cast<uint8_t>(~ROOT_REXXBOUND);
  EXPECT_EQ(set(nullptr, "REXX ON"), -1);
  EXPECT_EQ(value(nullptr, "REXX"), "OFF");
  root->flags = flags;
  EXPECT_NE(value(nullptr, "ENVIRONMENT").find("INSTANCE=Editor PERSONALITY=STANDALONE"),
            std::string::npos);
}

TEST_F(EditorWide, BlockShowAndRingAreSaved) {
  ASSERT_EQ(lexsetupstore(), 0);
  uint8_t flags2 = root->flags2;
  EXPECT_EQ(set(nullptr, "BLOCKSHOW FONT"), 0);
  EXPECT_EQ(value(nullptr, "BLOCKSHOW"), "FONT");
  EXPECT_EQ(set(nullptr, "BLOCKSHOW BOLD"), -2);
  EXPECT_EQ(set(nullptr, "RING OFF"), 0);
  auto saved = platform::system::ProfileStore::open("ZVX").getBinary(editorsettings::kApplication,
                                                                     "GLOBALFLAGS", 4);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(static_cast<uint8_t>((*saved)[1]) & (ROOT2_BLOCKSHOWFONT | ROOT2_RING),
            ROOT2_BLOCKSHOWFONT);
  root->flags2 = flags2;
}

TEST_F(EditorWide, RecentFilesFollowTheDocument) {
  DocView* v = make({"a"}, "/work/one.txt");
  EXPECT_EQ(set(v, "RECENTFILECMD"), 0);  // nothing to forget
  EXPECT_EQ(set(v, "RECENTFILECMD QL /work/one.txt"), 0);
  EXPECT_EQ(value(v, "RECENTFILECMD"), "QL /work/one.txt");
  EXPECT_EQ(set(v, "RECENTMENUSHOW MIDDLE"), -2);
  EXPECT_EQ(set(v, "RECENTMENUSHOW BOTTOM"), 0);
  EXPECT_EQ(value(v, "RECENTMENUSHOW"), "BOTTOM");
  DocView* w = make({"b"}, "/work/two.txt");
  EXPECT_EQ(value(w, "RECENTFILECMD"), "");
  EXPECT_EQ(value(w, "RECENTMENUSHOW"), "BOTTOM");  // one setting for the editor
  EXPECT_EQ(set(v, "RECENTFILECMD"), 0);            // forgets the file
  EXPECT_EQ(value(v, "RECENTFILECMD"), "");
  DocView* unnamed = make({"c"}, "");
  EXPECT_EQ(set(unnamed, "RECENTFILECMD QL x"), -2);
}

TEST_F(EditorWide, ViewValues) {
  DocView* v = make({"a\tb c", "second"});
  check(v, {
               {"EMPHASIS", 0, "EMPHASIS", "1"},
               {"EMPHASIS -7", 0, "EMPHASIS", "-7"},
               {"FIELDS 5 10 20", 0, "FIELDS", "5 10 20 "},
               {"FIELDS 2500", -2, "FIELDS", "5 10 20 "},
               {"FIELDS", 0, "FIELDS", ""},
               {"WORDCHARS abc", 0, "WORDCHARS", "abc"},
               {"SPLIT DIAGONAL", -2, "SPLIT", nullptr},
               {"SPLIT VERTICAL", 0, "SPLIT", "VERTICAL"},
               {"HIGHLIGHT DATA", 0, "HIGHLIGHT", "DATA"},
               {"HIGHLIGHT NOSUCH", -2, "HIGHLIGHT", "DATA"},
               {"DBCS.CHECK ON", 0, "DBCS.CHECK", "ON"},
               {"DBCS.OTHER ON", -2, "DBCS.OTHER", nullptr},
               {"PENDING CHANGE", 0, "PENDING", nullptr},
               {"PENDING SOMETIMES", -2, "PENDING", nullptr},
               {"TRIGPOS 3", 0, "TRIGPOS", "3"},
               {"OLDLINE 42", 0, "OLDLINE", "42"},
               {"RULERTEXT ----+----1", 0, "RULERTEXT", "----+----1"},
               {"VIEWHELP  some   help ", 0, "VIEWHELP", "some help"},
               {"AUTOSTOP ON MSG stop", 0, "AUTOSTOP", "ON MSG stop"},
               {"AUTOSTOP OFF", 0, "AUTOSTOP", "OFF"},
               {"AUTOSTOP WHY", -2, "AUTOSTOP", "OFF"},
               {"INCLUDE", 0, "INCLUDE", "DATA"},
               {"EXCLUDE DATA", 0, "EXCLUDE", "DATA"},
               {"BACKGROUND .", 0, "BACKGROUND", "."},
               {"FILL 065", 0, "FILL", "A"},
               {"SPACE XY", -2, "SPACE", nullptr},
           });
  EXPECT_EQ(set(v, "SHOWS ON"), 0);
  EXPECT_GE(v->refreshLevel, 3);
  EXPECT_EQ(value(v, "HEX"), "61");
}

TEST_F(EditorWide, OverlaysFacesAndFontLists) {
  DocView* v = make({"a"});
  check(v, {
               {"OVERLAY.3 a line over", 0, "OVERLAY.3", "a line over"},
               {"OVERFONT.3 abc", 0, "OVERFONT.3", "ABC"},
               {"OVERFONT.4 abc", -2, "OVERFONT.4", ""},
               {"OVERLAY.40000 x", -2, "OVERLAY.40000", ""},
               {"OVERLAY.3", 0, "OVERLAY.3", ""},
               {"FACE.Mono Courier_New fixed_pitch", 0, "FACE.MONO", "Courier New fixed pitch"},
               {nullptr, 0, "FACELIST", "Mono "},
               {"FONT.c RED FACE.mono", 0, "FONT.c", "5/1 FACE.Mono"},
               {"FONT.d RED FACE.none", -2, "FONT.d", nullptr},
           });
  EXPECT_TRUE(logged(msg(227, {"NONE"})));
  EXPECT_NE(value(v, "FONTLIST").find("C "), std::string::npos);
}

TEST_F(EditorWide, UndefinedFontBecomesTheNewNoFont) {
  DocView* v = make({"a"});
  uint16_t saved = NOFONT;
  for (auto& a : v->classAttributes) a = NOFONT;
  EXPECT_EQ(set(v, "FONT.UNDEFINED GREEN WHITE"), 0);
  EXPECT_EQ(NOFONT, 0xF2);
  EXPECT_EQ(v->classAttributes['q'], 0xF2);
  EXPECT_EQ(value(v, "FONT.q"), "");
  EXPECT_EQ(set(v, "FONT.q GREEN WHITE"), -2);  // the same word as the undefined font
  NOFONT = saved;
}
}  // namespace

#include "commands/keys.h"

namespace {
using setquerytest::SetQueryTest;

// Keys and actions are set and answered by name.
TEST_F(SetQueryTest, KeysAndActions) {
  DocView* v = make({"a"});
  EXPECT_EQ(answer(v, "ACTION.a"), "ACTION.a  ");
  EXPECT_EQ(set(nullptr, "KEY.F5 F6"), 0);
  EXPECT_EQ(value(nullptr, "KEY.F5"), "F6");
  EXPECT_NE((" " + value(nullptr, "KEYLIST")).find(" F5 "), std::string::npos);
  EXPECT_EQ(set(nullptr, "KEY.F5"), 0);
  EXPECT_EQ(value(nullptr, "KEY.F5"), "F5");
  EXPECT_EQ(set(nullptr, "KEY.NOKEY F6"), -2);
  EXPECT_EQ(set(nullptr, "KEY.F5 NOKEY"), -2);
  EXPECT_EQ(set(v, "ACTION.F11 MSG hello"), 0);
  EXPECT_EQ(value(v, "ACTION.F11"), "MSG hello");
  EXPECT_NE(value(v, "ACTIONLIST").find("F11 "), std::string::npos);
}
}  // namespace

#include "commands/hooks.h"
#include "model/internal.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {
using setquerytest::SetQueryTest;

// A second editor start with the same store answers the saved MESSAGES setting.
TEST_F(SetQueryTest, SavedMessagesSettingOutlivesTheEditor) {
  ASSERT_EQ(set(nullptr, "MESSAGES IMMEDIATE"), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    rp = nullptr;
    // The start as lexinit makes it without the built-in defaults, as far as SET reaches.
    if (lexrootinit("Editor", (editortest::macroLogPath() + ".2").c_str()) != 0 ||
        lexcommandsinit(0) != 0)
      ::_exit(2);
    char buffer[2536];
    ::_exit(std::string(lexquer(nullptr, "MESSAGES", buffer)) == "MESSAGES IMMEDIATE" ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(set(nullptr, "MESSAGES ON"), 0);
}
}  // namespace
