// The list window's pop-up menu, help and tool bar.
#include "list_fixture.h"

#include "corvel/toolbar.h"

namespace listtest {
namespace {
using Lines = std::vector<std::string>;

class Window : public ListTest {
 protected:
  // Lists one file with one message of severity E. The message id is the parameter because help
  // depends on it.
  qxlist::listwindow& load(const std::string& id = "RNF7031") {
    list("SHOWERRWITHFOCUS " + events("a.evt", {"FILEID 0 1 0 6 /w/a.c",
                                                "ERROR 0 1 1 2 2 1 2 3 " + id + " E 0 1 x"}));
    return *errorList();
  }
  // The midpoint of the entry's rectangle, a point sure to hit the entry: left 10 and right 50
  // give 30.
  corvel::IPoint centre(qxlist::listwindow& w, qxlist::Object o) {
    corvel::IRectangle r = w.container().control().objectRect(o);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

TEST_F(Window, ThePopUpMenuShowsOverAnEntryOnly) {
  auto& w = load();
  auto& tree = w.container().control();
  // Lets the window be laid out before its size is read.
  corvel::testkit::processEvents(50);
  // A point 30 in from the lower right corner lies clear of the two entries at the top.
  EXPECT_FALSE(w.popUpRequest({tree.size().width - 30, tree.size().height - 30}));
  EXPECT_EQ(w.popUp(), nullptr) << "no menu over the empty tree";
  qxlist::Object message = w.container().files()[0]->messages[0]->object;
  EXPECT_TRUE(w.popUpRequest(centre(w, message)));
  ASSERT_NE(w.popUp(), nullptr);
  // The request also moves the cursor to the entry under the point, so the menu's commands act on
  // that entry.
  EXPECT_EQ(w.container().cursored(), message);
  for (unsigned long id : {1091ul, 1092ul, 1093ul, 1094ul}) EXPECT_TRUE(w.popUp()->hasItem(id)) << id;
  w.popUp()->hide();

  qxlist::listwindow::searchWindow = new qxlist::listwindow(nullptr, nullptr, 1);
  auto& s = *qxlist::listwindow::searchWindow;
  ASSERT_EQ(qxlist::readEventsFile(s.container(), events("b.evt", {"FILEID 0 1 0 6 /w/a.c",
                                                                     "ERROR 0 1 1 2 2 1 2 3 VANTFIND I 0 1 x"}),
                                   false),
            1);
  s.showWindow(false);
  corvel::testkit::processEvents(50);
  // Opens the menu for an entry directly, without a point. The search list offers 1093 but neither
  // 1091 nor 1092, which the error list has.
  s.showPopUp(s.container().files()[0]->messages[0]->object);
  ASSERT_NE(s.popUp(), nullptr);
  EXPECT_FALSE(s.popUp()->hasItem(1091));
  EXPECT_FALSE(s.popUp()->hasItem(1092));
  EXPECT_TRUE(s.popUp()->hasItem(1093));
  s.popUp()->hide();
}

TEST_F(Window, HelpShowsTheListsPanelOrTheMessagesBook) {
  auto& w = load("CPF9801");
  // With the cursor on a file entry, 1062 shows the list's own panel, text 17000.
  w.container().setCursor(w.container().files()[0]->object);
  w.runCommand(1062);
  ASSERT_EQ(boxes->shown().size(), 1u);
  EXPECT_EQ(boxes->shown()[0].text, qxlist::listText(17000));
  w.container().setCursor(w.container().files()[0]->messages[0]->object);
  w.runCommand(1091);
  EXPECT_EQ(boxIds(), (Lines{"ZRN4017I"})) << "no book for CPF messages";
}

TEST_F(Window, TheToolBarHasItsNineButtonsAndCommandStates) {
  auto& w = load();
  std::vector<unsigned long> ids;
  for (corvel::IWindow* b : w.toolBar().buttons()) ids.push_back(b->id());
  // The comparison covers the order as well: 1080 stands second, not in numeric place.
  EXPECT_EQ(ids, (std::vector<unsigned long>{1071, 1080, 1072, 1073, 1075, 1076, 1077, 1078, 1079}));
  // 1005 empties the list, and the three buttons checked below have nothing left to act on.
  w.runCommand(1005);
  EXPECT_TRUE(tree().empty());
  for (corvel::IWindow* b : w.toolBar().buttons()) {
    if (b->id() == 1072 || b->id() == 1080 || b->id() == 1073) {
      EXPECT_FALSE(b->isEnabled()) << b->id();
    }
  }
  // 1049 behaves as one of a choice, not as a toggle like 1052: the first command selects the text
  // view, the second leaves it selected.
  w.runCommand(1049);
  EXPECT_EQ(w.toolBar().buttonView(), corvel::IToolBar::textView);
  w.runCommand(1049);
  EXPECT_TRUE(w.isChecked(1049)) << "choosing a checked item changes nothing";
}

}  // namespace
}  // namespace listtest
