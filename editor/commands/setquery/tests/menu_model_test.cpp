// The document's menu list through SET and QUERY: paths, ids, removal, states, help and
// conditions. (Built-in names need the window's action table; its tests cover them.)
#include <string>
#include <vector>

#include "commands/hooks.h"
#include "commands/menu_model.h"
#include "sq_fixture.h"

namespace {
using setquerytest::SetQueryTest;

struct PathCase {
  const char* path;
  std::vector<std::string> levels;
  const char* key;
};

void expectLevels(const std::vector<PathCase>& cases) {
  for (const PathCase& c : cases) {
    std::vector<std::string> levels;
    std::string key;
    ASSERT_TRUE(menupathlevels(c.path, levels, &key)) << c.path;
    EXPECT_EQ(levels, c.levels) << c.path;
    EXPECT_EQ(key, c.key) << c.path;
  }
}

TEST(MenuPath, LevelsFromPathText) {
  expectLevels({
      {"~Tools.~Sort_lines", {"&Tools", "&Sort lines"}, ""},
      {"~File.Save_as...", {"&File", "Save as..."}, ""},
      {"One.Two", {"One", "Two"}, ""},
      {"~Run\\tC-R", {"&Run"}, "C-R"},
      {"A\\.B\\~c", {"A.B~c"}, ""},
      {"QK_FILE.~Print_all", {"QK_FILE", "&Print all"}, ""},
      {"Word rest_after_blank", {"Word"}, ""},
  });
  std::vector<std::string> levels;
  EXPECT_FALSE(menupathlevels(std::string(256, 'a'), levels, nullptr));
}

// A trailing byte that looks like "~", "_" or a backslash belongs to its character.
TEST_F(SetQueryTest, DoubleByteCharactersInPathsStayWhole) {
  useDbcs();
  expectLevels({
      {"\x83\x7E_A", {"\x83\x7E A"}, ""},
      {"\x83\x5F.B", {"\x83\x5F", "B"}, ""},
      {"\x83\x5C~x", {"\x83\x5C&x"}, ""},
      {"\x83\x5Ctab", {"\x83\x5Ctab"}, ""},
      {"~A\\tC-R", {"&A"}, "C-R"},
  });
}

TEST_F(SetQueryTest, ANewViewTakesTheStatesOfTheViewItIsMadeFrom) {
  DocView* v = make({"a"});
  ASSERT_EQ(set(v, "ACTIONBAR.~Tools.~Check MSG c"), 0);
  ASSERT_EQ(set(v, "MENUCHECK.6001 ON"), 0);
  ASSERT_EQ(set(v, "MENUACTIVE.6001 OFF"), 0);
  ASSERT_EQ(set(v, "MENUCHECK.-1 ON"), 0);
  Document* d = v->document;
  ASSERT_EQ(initview(d, v, "second", 0, nullptr, 0), 1);
  DocView* w = d->views;
  ASSERT_NE(w, v);
  EXPECT_EQ(value(w, "MENUCHECK.6001"), "ON");
  EXPECT_EQ(value(w, "MENUACTIVE.6001"), "OFF");
  EXPECT_EQ(value(w, "MENUCHECK.-1"), "ON");
  // From then on each view keeps its own.
  ASSERT_EQ(set(w, "MENUCHECK.6001 OFF"), 0);
  EXPECT_EQ(value(v, "MENUCHECK.6001"), "ON");
}

TEST_F(SetQueryTest, DefiningQueryingAndRedefining) {
  DocView* v = make({"a"});
  ASSERT_EQ(set(v, "ACTIONBAR.~Tools.~Sort_lines SORT"), 0);
  EXPECT_EQ(value(v, "ACTIONBARID.~Tools"), "6000");
  EXPECT_EQ(value(v, "ACTIONBARID.~Tools.~Sort_lines"), "6001");
  EXPECT_EQ(value(v, "ACTIONBAR.~Tools"), "&Sort lines ");
  EXPECT_EQ(value(v, "ACTIONBAR.~Tools.~Sort_lines"), "SORT");
  EXPECT_EQ(value(v, "ACTIONBARLIST"), "&Tools ");
  EXPECT_EQ(value(v, "POPUPMENULIST"), "");
  EXPECT_EQ(value(v, "ACTIONBARID.~tools"), "");  // texts match with their case
  // A second definition replaces only the command.
  ASSERT_EQ(set(v, "ACTIONBAR.~Tools.~Sort_lines 3 SORT DESCENDING"), 0);
  EXPECT_EQ(value(v, "ACTIONBAR.~Tools.~Sort_lines"), "SORT DESCENDING");
  MenuItem* item = v->document->menuList->findItem(6001);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->position, MENU_APPEND);
  EXPECT_FALSE(item->submenu);
  EXPECT_TRUE(v->document->menuList->findItem(6000)->submenu);
  // The pop-up menu is a tree of its own.
  ASSERT_EQ(set(v, "POPUPMENU.~Tools 2 MSG pop"), 0);
  EXPECT_EQ(value(v, "POPUPMENUID.~Tools"), "6002");
  EXPECT_EQ(v->document->menuList->findItem(6002)->position, 2);
  EXPECT_EQ(value(v, "POPUPMENULIST"), "&Tools ");
  // Separators are made anew each time.
  ASSERT_EQ(set(v, "ACTIONBAR.~Tools.SEPARATOR x"), 0);
  ASSERT_EQ(set(v, "ACTIONBAR.~Tools.SEPARATOR x"), 0);
  EXPECT_EQ(value(v, "ACTIONBAR.~Tools"), "&Sort lines SEPARATOR SEPARATOR ");
}

TEST_F(SetQueryTest, RemovingItemsAndIds) {
  DocView* v = make({"a"});
  ASSERT_EQ(set(v, "ACTIONBAR.~Tools.~One MSG 1"), 0);   // 6000, 6001
  ASSERT_EQ(set(v, "ACTIONBAR.~Tools.~Two MSG 2"), 0);   // 6002
  ASSERT_EQ(set(v, "ACTIONBAR.~Other MSG o"), 0);        // 6003
  MenuList* l = v->document->menuList;
  v->viewFlags0 &= static_cast<uint8_t>(~VIEW0_MENUS);
  // Removing a submenu takes its descendants; the menu bar changes.
  ASSERT_EQ(set(v, "ACTIONBAR.~Tools"), 0);
  EXPECT_NE(v->viewFlags0 & VIEW0_MENUS, 0);
  EXPECT_EQ(l->count, 1);
  EXPECT_EQ(value(v, "ACTIONBARLIST"), "&Other ");
  // The gap is filled first, then ids go on after the largest.
  ASSERT_EQ(set(v, "ACTIONBAR.~New MSG n"), 0);
  EXPECT_EQ(value(v, "ACTIONBARID.~New"), "6000");
  ASSERT_EQ(set(v, "ACTIONBAR.~Next MSG n"), 0);
  EXPECT_EQ(value(v, "ACTIONBARID.~Next"), "6001");
  // Deleting the item below next id: next id follows the largest remaining.
  ASSERT_EQ(set(v, "ACTIONBAR.~Other"), 0);
  EXPECT_EQ(l->nextId, 6002u);
  // A blank value for a path that does not exist is refused and changes nothing.
  log.clear();
  EXPECT_EQ(set(v, "ACTIONBAR.~Nothing"), -2);
  EXPECT_EQ(l->count, 2);
  // A path blank after the rewrite.
  EXPECT_EQ(set(v, "ACTIONBAR.. MSG x"), -2);
  EXPECT_EQ(set(v, "ACTIONBAR." + std::string(260, 'a') + " MSG x"), -2);
  EXPECT_EQ(l->count, 2);
}

TEST_F(SetQueryTest, StatesArePerView) {
  DocView* v = make({"a"});
  ASSERT_EQ(set(v, "ACTIONBAR.~Tools.~Check MSG c"), 0);
  MenuList* l = v->document->menuList;
  DocView other{};  // a second view of the document, as the list sees it
  other.document = v->document;
  DocView* w = &other;
  l->copyView(w, v);
  ASSERT_EQ(set(v, "MENUCHECK. ON"), 0);  // the item defined last
  EXPECT_EQ(value(v, "MENUCHECK.6001"), "ON");
  EXPECT_EQ(windowmenuitemchecked(l, 6001, w), 0);
  ASSERT_EQ(l->setChecked(6001, w, 1), 0);
  ASSERT_EQ(set(v, "MENUCHECK.6001 INVERSE"), 0);
  EXPECT_EQ(value(v, "MENUCHECK.6001"), "OFF");
  EXPECT_EQ(windowmenuitemchecked(l, 6001, w), 1);
  ASSERT_EQ(set(v, "MENUACTIVE.6001 OFF"), 0);
  EXPECT_EQ(value(v, "MENUACTIVE.6001"), "OFF");
  EXPECT_EQ(windowmenuitemenabled(l, 6001, w), 1);
  EXPECT_EQ(set(v, "MENUACTIVE.6001 MAYBE"), -2);
  EXPECT_EQ(value(v, "MENUACTIVE.6001"), "OFF");
  // A copied view starts with the states of the view it copies.
  DocView copy{};
  copy.document = v->document;
  l->copyView(&copy, v);
  EXPECT_EQ(windowmenuitemenabled(l, 6001, &copy), 0);
  // The id of its own.
  ASSERT_EQ(set(v, "MENUCHECK.-1 ON"), 0);
  EXPECT_EQ(value(v, "MENUCHECK.-1"), "ON");
  // A view that goes takes its records along.
  l->removeView(w);
  l->removeView(&copy);
  EXPECT_EQ(l->findItem(6001)->states.count(w), 0u);
}

TEST_F(SetQueryTest, HelpAndConditions) {
  DocView* v = make({"a"});
  ASSERT_EQ(set(v, "ACTIONBAR.~Tools.~Sort SORT"), 0);
  MenuItem* item = v->document->menuList->findItem(6001);
  ASSERT_EQ(set(v, "HELP.6001 Sorting the lines"), 0);
  EXPECT_EQ(item->helpText, "Sorting the lines");
  ASSERT_EQ(set(v, "HELP. 812"), 0);  // the item defined last, a panel number
  EXPECT_EQ(item->helpText, "");
  EXPECT_EQ(item->helpPanel, 812u);
  EXPECT_EQ(set(v, "HELP.6001"), -2);  // no value
  ASSERT_EQ(set(v, "GROUP.6001 block writeable"), 0);
  EXPECT_EQ(item->conditions, COND_BLOCK | COND_WRITEABLE);
  ASSERT_EQ(set(v, "GROUP.6001 REMOTE"), 0);  // each GROUP. sets all the words again
  EXPECT_EQ(item->conditions, COND_REMOTE);
}

}  // namespace
