// The pop-up entries for the word under the pointer (the tests have no text window, so the
// pointer is where the cursor is).
#include "navx_fixture.h"

#include <iterator>
#include <map>

namespace navxtest {
namespace {
using Strings = std::vector<std::string>;

std::vector<Line> program() {
  return {
      {"int foo (void)", "FUNCTION", "KKKKFffKP"},
      {"  bar();", "DATA", "KKFffPP"},
      {"  bar();", "DATA", "KKFffPP"},
      {"  bar();  ", "DATA", "KKFffPP"},
      {"int bar (void)", "FUNCTION", "KKKKFffKP"},
      {"  zed();", "DATA", "KKFffPP"},
  };
}

// The pop-up items as the navigator defined them: path and command.
std::map<std::string, std::string> items;
void watch(const std::string& text, int rc) {
  EXPECT_EQ(rc, 0) << text;
  std::string rest = text.substr(std::string("POPUPMENU.").size());
  auto blank = rest.find(' ');
  std::string path = rest.substr(0, blank);
  if (blank == std::string::npos) {
    // A submenu goes with its items.
    for (auto it = items.begin(); it != items.end();)
      it = it->first == path || it->first.rfind(path + ".", 0) == 0 ? items.erase(it) : std::next(it);
  } else {
    items[path] = rest.substr(blank + 1);
  }
}

class Popup : public NavxTest {
 protected:
  void SetUp() override {
    NavxTest::SetUp();
    items.clear();
    qxnavx::popupWatcher = watch;
  }
  void TearDown() override {
    qxnavx::popupWatcher = nullptr;
    NavxTest::TearDown();
  }
  std::string item(const std::string& path) {
    if (path == qxnavx::text(5002) || path == qxnavx::text(7000)) {  // the submenu's labels
      std::string out;
      for (auto& [p, c] : items)
        if (p.rfind(path + ".", 0) == 0) out += p.substr(path.size() + 1) + " ";
      return out;
    }
    auto it = items.find(path);
    return it == items.end() ? "" : it->second;
  }
  std::string show() { return qxnavx::text(5000); }
  std::string def() { return qxnavx::text(5001); }
};

TEST_F(Popup, TheWordIsTheWholeNameFromItsSecondLetterAndItemsLeadToItsLines) {
  Document* d = source("m.c", "CPARTEST", program());
  ASSERT_EQ(navx("OPEN"), 0);
  std::string name = query("NAME");
  run("SET FOCUS.TOP 2");
  run("SET FOCUS.BOTTOM 3");
  std::string top = query("FOCUS.TOP"), bottom = query("FOCUS.BOTTOM");
  cursorTo(d, 5, 6);  // the "a" of bar in its header
  ASSERT_EQ(navx("POPUP"), 0);
  EXPECT_EQ(item(show()), "NAVX TONAVIG bar");
  EXPECT_EQ(item(def()), "MULT ;QL \"" + name + "\";FIND ELEMENT 5;FIND ANY bar");
  EXPECT_EQ(item(qxnavx::text(7000) + ".foo:2"), "MULT ;QL \"" + name + "\";FIND ELEMENT 2;FIND ANY bar");
  EXPECT_NE(item(qxnavx::text(7000) + ".foo:4"), "");
  EXPECT_EQ(item(qxnavx::text(5002) + ".zed:6"), "");  // zed names no procedure
  // FOCUS and the cursor are as they were.
  EXPECT_EQ(query("FOCUS.TOP"), top);
  EXPECT_EQ(query("FOCUS.BOTTOM"), bottom);
  Element* e = nullptr;
  uint16_t column = 0;
  EditQueryCursor(EditGetContext(d), &e, &column);
  EXPECT_EQ(e, element(d, 5));
  EXPECT_EQ(column, 6);
  // The definition item goes to the header.
  cursorTo(d, 1, 1);
  ASSERT_GE(run(item(def())), 0);  // QL answers that the document was there already
  EXPECT_EQ(current(), d);
  EXPECT_EQ(query("ELEMENT"), "5");
}

TEST_F(Popup, ThreeCallsOfOneCalleeGiveThreeItemsAndABlankRemovesThem) {
  Document* d = source("m.c", "CPARTEST", program());
  ASSERT_EQ(navx("OPEN"), 0);
  cursorTo(d, 1, 5);  // the first letter of foo
  ASSERT_EQ(navx("POPUP"), 0);
  EXPECT_EQ(item(qxnavx::text(5002)), "bar:2 bar:3 bar:4 ");
  cursorTo(d, 4, 9);  // a blank with a blank to its right: no word
  ASSERT_EQ(navx("POPUP"), 0);
  EXPECT_EQ(item(def()), "");
  EXPECT_EQ(item(qxnavx::text(5002)), "");
  EXPECT_EQ(item(show()), "");
}

TEST_F(Popup, AWordNamingNoProcedureDefinesOnlyTheShowItemWhileTheWindowIsOpen) {
  Document* d = source("m.c", "CPARTEST", program());
  ASSERT_EQ(navx("OPEN"), 0);
  cursorTo(d, 6, 4);
  ASSERT_EQ(navx("POPUP"), 0);
  EXPECT_EQ(item(show()), "NAVX TONAVIG");
  EXPECT_EQ(item(def()), "");
  qxnavx::navigatorOf(query("NAME"))->window->frame()->close();
  run("SET POPUPMENU." + show());
  items.erase(show());
  cursorTo(d, 5, 6);
  ASSERT_EQ(navx("POPUP"), 0);
  EXPECT_EQ(item(show()), "");  // the window is closed
  EXPECT_NE(item(def()), "");
}

TEST_F(Popup, ADocumentNameThatCouldAddCommandsGetsNoJumpItems) {
  Document* d = source("semi;QUIT.c", "CPARTEST", program());
  ASSERT_EQ(navx("OPEN"), 0);
  cursorTo(d, 5, 6);
  ASSERT_EQ(navx("POPUP"), 0);
  EXPECT_EQ(item(show()), "NAVX TONAVIG bar");
  EXPECT_EQ(item(def()), "");
  EXPECT_EQ(item(qxnavx::text(7000)), "");
}

TEST_F(Popup, GroupNavigatorsTakeTheWordAsItStands) {
  Document* d = source("p.prc", "PPRS", {
      {"sub1: proc;", "PROC"},
      {"  call sub1;", "DATA", "KKKKKKKAaaaK"},
  });
  ASSERT_EQ(navx("SETUP"), 0);
  qxnavx::NDocEntry* e = qxnavx::state().docs.findByName(query("NAME"));
  ASSERT_NE(e, nullptr);
  qxnavx::NGroup g;
  g.name = "P";
  g.members.add(e->name, e->docNum, e->family);
  ASSERT_NE(qxnavx::openGroupNavigator(nullptr, g), nullptr);
  cursorTo(d, 2, 9);
  ASSERT_EQ(navx("POPUP"), 0);
  EXPECT_EQ(item(show()), "NAVX TONAVIG");  // "sub1" is not "SUB1"
  EXPECT_EQ(item(def()), "");
  // A document navigator of the same family upper-cases the word.
  ASSERT_EQ(navx("OPEN"), 0);
  ASSERT_EQ(navx("POPUP"), 0);
  EXPECT_EQ(item(show()), "NAVX TONAVIG SUB1");
}

}  // namespace
}  // namespace navxtest
