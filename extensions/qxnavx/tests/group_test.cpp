// Document groups: the group dialog, the store in the editor's settings profile, reopening a
// stored group, and group navigators over several documents.
#include "navx_fixture.h"
#include "dialogs.h"

#include "platform/system/profile_store.h"

#include <corvel/controls.h>
#include <corvel/frame.h>

extern "C" int QuilExit(char*);

namespace navxtest {
namespace {
using Strings = std::vector<std::string>;
using platform::system::ProfileStore;
constexpr unsigned long kName = qxnavx::NGroupDialog::kName, kDocs = qxnavx::NGroupDialog::kDocuments;

// Two documents whose procedures call each other, so a link between them can only come from an
// outline that spans both. SETUP runs after each load, while that document is current; a.c is
// loaded last and stays current.
class Group : public NavxTest {
 protected:
  void SetUp() override {
    NavxTest::SetUp();
    b = dir + "/b.c";
    source("b.c", "CPARTEST", {{"int bfun (void)", "FUNCTION", "KKKKFFFFKP"}, {"  afun();", "DATA", "KKFFFFPP"}});
    ASSERT_EQ(navx("SETUP"), 0);
    a = dir + "/a.c";
    source("a.c", "CPARTEST", {{"int afun (void)", "FUNCTION", "KKKKFFFFKP"}, {"  bfun();", "DATA", "KKFFFFPP"}});
    ASSERT_EQ(navx("SETUP"), 0);
  }
  // Opens the store on each call, so a test can look again after a command instead of reading
  // through an object opened earlier.
  ProfileStore profile() { return ProfileStore::open(QuilProfile()); }
  // Closed navigators can still be in the list and are skipped, which lets a test close one group
  // and then find the next.
  qxnavx::NNavigator* groupNavigator() {
    for (auto& n : qxnavx::state().navigators)
      if (n->groupFlag && !n->closed) return n.get();
    return nullptr;
  }
  // Each link is written as "caller>callee", in the order the graph holds them.
  Strings links(qxnavx::NNavigator* nav) {
    Strings out;
    for (auto& l : nav->window->graph()->links())
      out.push_back(l->sourceNode().internalLabel() + ">" + l->targetNode().internalLabel());
    return out;
  }
  std::string a, b;
};

TEST_F(Group, ChosenDocumentsMakeOneOutlineAndAreStoredUnderTheStrippedName) {
  // Answers are queued before the command because the dialog opens and ends within it. The blanks
  // around the name must not reach the store.
  answers->answerDialog(1, {{kName, "  grp  "}, {kDocs, a}, {kDocs, b}});
  ASSERT_EQ(navx("GROUP"), 0);
  qxnavx::NNavigator* nav = groupNavigator();
  ASSERT_NE(nav, nullptr);
  EXPECT_EQ(nav->group->name, "grp");
  // Members in the order of the list; calls between members are links.
  EXPECT_EQ(procedures(*nav), (Strings{"afun", "bfun"}));
  EXPECT_EQ(links(nav), (Strings{"afun>bfun", "bfun>afun"}));
  ProfileStore p = profile();
  // The group's key holds the number of its documents, and the application named after the group
  // holds them under keys counted from 1.
  EXPECT_EQ(p.getText("Navigator_Group", "Group: grp").value_or(""), "2");
  EXPECT_EQ(p.keys("grp"), (Strings{"1", "2"}));
  EXPECT_TRUE(qxnavx::listsDocument(*nav, a));
  // The group's documents answer TONAVIG through the group navigator.
  EXPECT_EQ(navx("TONAVIG bfun"), 0);
  // Index 1 is bfun, as the nodes follow the order of the procedures checked above.
  EXPECT_TRUE(nav->window->nodes()[1].node->isHighlighted());
}

TEST_F(Group, AStoredGroupChosenByNameReopensAndLoadsItsMembers) {
  answers->answerDialog(1, {{kName, "grp"}, {kDocs, a}, {kDocs, b}});
  ASSERT_EQ(navx("GROUP"), 0);
  ASSERT_NE(groupNavigator(), nullptr);
  // A fresh start of the navigator: its document list is empty, the documents stay loaded
  // with their parsers (a file loaded anew would need a profile to set one).
  QuilExit(nullptr);
  ASSERT_GE(run("GODOC NOACT FIND " + a), 0);
  // Only the name is given here, so the two members have to come from the stored group.
  answers->answerDialog(1, {{kName, "grp"}});
  ASSERT_EQ(navx("GROUP"), 0);
  qxnavx::NNavigator* nav = groupNavigator();
  ASSERT_NE(nav, nullptr);
  EXPECT_EQ(nav->group->members.entries.size(), 2u);
  EXPECT_NE(qxnavx::state().docs.findByName(b), nullptr);  // made current with QL, registered
  Strings names = procedures(*nav);
  // Sorted because this test checks which procedures are present, not their order after reopening.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Strings{"afun", "bfun"}));
}

TEST_F(Group, CancelOpensNothingAndANameOfAnotherApplicationIsRefused) {
  answers->answerDialog(2);
  ASSERT_EQ(navx("GROUP"), 0);
  EXPECT_EQ(groupNavigator(), nullptr);

  ASSERT_TRUE(profile().setText("Other", "key", "value"));
  // One name belongs to a foreign application, the other is the application that holds the list of
  // groups; storing a group under either would mix its keys with existing ones.
  for (const char* name : {"Other", "Navigator_Group"}) {
    answers->clear();
    answers->answerDialog(1, {{kName, name}, {kDocs, a}});
    answers->answerDialog(2);  // the dialog stays open after the refusal
    ASSERT_EQ(navx("GROUP"), 0);
    EXPECT_EQ(groupNavigator(), nullptr) << name;
    bool told = false;
    for (auto& s : answers->shown()) told |= s.text == qxnavx::text(3053);
    EXPECT_TRUE(told) << name;
  }
  ProfileStore p = profile();
  // The refusal must leave the foreign entries as they were and add no group key for them.
  EXPECT_EQ(p.entries("Other"), (std::vector<std::pair<std::string, std::string>>{{"key", "value"}}));
  EXPECT_FALSE(p.hasKey("Navigator_Group", "Group: Other"));
}

TEST_F(Group, SavingFewerDocumentsReplacesEveryKeyAndDeleteRemovesTheGroup) {
  answers->answerDialog(1, {{kName, "grp"}, {kDocs, a}, {kDocs, b}});
  ASSERT_EQ(navx("GROUP"), 0);
  // Closed first, so that groupNavigator() below returns the navigator of the second command and
  // not this one.
  groupNavigator()->window->frame()->close();
  answers->answerDialog(1, {{kName, "grp"}, {kDocs, a}});
  ASSERT_EQ(navx("GROUP"), 0);
  ASSERT_NE(groupNavigator(), nullptr);
  EXPECT_EQ(groupNavigator()->group->members.entries.size(), 1u);
  ProfileStore p = profile();
  EXPECT_EQ(p.getText("Navigator_Group", "Group: grp").value_or(""), "1");
  // Comparing the whole application shows that key "2" of the larger group is gone, not just that
  // "1" is right.
  EXPECT_EQ(p.entries("grp"), (std::vector<std::pair<std::string, std::string>>{{"1", a}}));
  groupNavigator()->window->frame()->close();

  // Runs while the dialog is open, as deleting needs the name selected in its list.
  answers->actOnDialog([](corvel::IFrameWindow& d) {
    auto* names = dynamic_cast<corvel::IComboBox*>(d.windowWithId(kName));
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->locateText("grp"), 0);
    names->select(0);
    // The event is posted, not sent, so events must be processed before the list is counted.
    d.postEvent(corvel::IEvent::command, qxnavx::NGroupDialog::kDelete);
    corvel::testkit::processEvents(50);
    EXPECT_EQ(names->count(), 0);
  });
  // Deleting leaves the dialog open; this answer ends it so that the command can return.
  answers->answerDialog(2);
  ASSERT_EQ(navx("GROUP"), 0);
  p = profile();
  EXPECT_FALSE(p.hasKey("Navigator_Group", "Group: grp"));
  EXPECT_FALSE(p.hasApplication("grp"));
}

}  // namespace
}  // namespace navxtest
