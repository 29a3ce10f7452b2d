// The globals, options and key action dialogs: their lists, the SET commands they issue as
// typed, and how the lists follow.
#include "command_fixture.h"

#include "commands/setquery/setquery.h"
#include "dialogs/settings_dialogs.h"
#include "quiledit/model.h"

#include <corvel/controls.h>
#include <corvel/dialogs.h>
#include <corvel/frame.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

class SettingsDialogs : public commandtest::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    corvel::testkit::ensureApplication();
    clearGlobals();
  }
  void TearDown() override {
    clearGlobals();
    CommandTest::TearDown();
  }
  static void clearGlobals() {
    while (rp->globalVariables) {
      std::string name = std::string("GLOBAL.") + rp->globalVariables->name;
      setquery::set(nullptr, name.c_str());
    }
  }
  static std::vector<std::string> items(corvel::IListBox* l) {
    std::vector<std::string> out;
    for (long i = 0; i < l->count(); ++i) out.push_back(l->itemText(i));
    return out;
  }
  static void press(corvel::IFrameWindow& d, unsigned long id) {
    d.sendEvent(d.handle(), corvel::IEvent::command, id, 0);
  }
};

TEST_F(SettingsDialogs, GlobalsWithoutVariablesListOnePlaceholderThatChangeLeavesAlone) {
  GlobalsDialog d(nullptr, nullptr);
  ASSERT_EQ(d.list()->count(), 1);
  EXPECT_EQ(d.list()->itemText(0), msg(293));
  d.list()->select(0);
  press(d, 1);
  EXPECT_EQ(answers->shown().size(), 0u);  // no entry dialog
  EXPECT_EQ(rp->globalVariables, nullptr);
}

TEST_F(SettingsDialogs, GlobalsAddChangeAndRemove) {
  DocView* v = make({"x"});
  GlobalsDialog d(nullptr, v);
  answers->answerDialog(1, {{2510, "ALPHA one"}});
  press(d, 3312);
  EXPECT_EQ(items(d.list()), (std::vector<std::string>{"ALPHA one"}));
  EXPECT_STREQ(rp->lastCommand, "SET GLOBAL.ALPHA one");  // issued as typed
  // A name already listed leaves one item, the new one.
  answers->answerDialog(1, {{2510, "BETA two"}});
  press(d, 3312);
  answers->answerDialog(1, {{2510, "ALPHA three"}});
  press(d, 3312);
  EXPECT_EQ(items(d.list()), (std::vector<std::string>{"ALPHA three", "BETA two"}));
  // Change offers the value and sets the new one.
  d.list()->select(1);
  answers->actOnDialog([](corvel::IFrameWindow& e) {
    auto* field = dynamic_cast<corvel::IEntryField*>(e.windowWithId(2510));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "two");
    field->setText("  four  ");
    press(e, 1);
  });
  press(d, 1);
  EXPECT_EQ(items(d.list()), (std::vector<std::string>{"ALPHA three", "BETA four"}));
  // An empty value removes the item; the last one gone brings the placeholder back.
  for (long at : {1l, 0l}) {
    d.list()->select(at);
    answers->answerDialog(1, {{2510, ""}});
    press(d, 1);
  }
  EXPECT_EQ(items(d.list()), (std::vector<std::string>{msg(293)}));
  EXPECT_EQ(rp->globalVariables, nullptr);
  // A name longer than 32 characters sets nothing.
  answers->answerDialog(1, {{2510, std::string(33, 'N') + " x"}});
  press(d, 3312);
  EXPECT_EQ(rp->globalVariables, nullptr);
  EXPECT_EQ(answers->unanswered(), 0);
}

TEST_F(SettingsDialogs, OptionsListQueryOnlyRowsAndSwitchOnOffValues) {
  DocView* v = make({"x"});
  OptionsDialog d(nullptr, v);
  char docnum[64];
  std::snprintf(docnum, sizeof docnum, "%-16s%s", "Docnum", msg(263).c_str());
  long at = d.list()->locateText(docnum);
  ASSERT_NE(at, corvel::IListBox::notFound);
  EXPECT_EQ(d.list()->count(), 150);
  ASSERT_TRUE(corvel::testkit::enterField(d, 2411, docnum));
  EXPECT_FALSE(d.changeButton()->isEnabled());
  EXPECT_FALSE(d.ownButton()->isEnabled());
  EXPECT_EQ(d.valueDisplay()->text().rfind("DOCNUM ", 0), 0u) << d.valueDisplay()->text();

  // An answer holding PENDING keeps the switch off, though it holds OFF too.
  ASSERT_TRUE(corvel::testkit::enterField(d, 2411, "Pending"));
  EXPECT_TRUE(d.changeButton()->isEnabled());
  EXPECT_FALSE(d.ownButton()->isEnabled());

  ASSERT_TRUE(corvel::testkit::enterField(d, 2411, "Readonly"));
  std::string before = d.valueDisplay()->text();
  ASSERT_TRUE(d.ownButton()->isEnabled()) << before;
  press(d, 2413);
  EXPECT_STREQ(rp->lastCommand, "SET Readonly INVERSE");
  EXPECT_NE(d.valueDisplay()->text(), before);
}

TEST_F(SettingsDialogs, ActionsListOnlyKeysThatDoOtherThanThemselves) {
  DocView* v = make({"x"});
  setquery::set(v, "ACTION.C-F7 TOP");
  ActionDialog d(nullptr, v);
  std::vector<std::string> listed = items(d.list());
  bool found = false;
  for (const std::string& i : listed) {
    found = found || i == "C-F7 TOP";
    EXPECT_NE(i.rfind("a ", 0), 0u);  // a character key typing itself is not listed
  }
  EXPECT_TRUE(found);
  // Add a key action through the entry dialog; a key name over 32 characters is refused.
  answers->answerDialog(1, {{2510, "C-F8 BOTTOM"}});
  press(d, 2611);
  EXPECT_STREQ(rp->lastCommand, "SET ACTION.C-F8 BOTTOM");
  EXPECT_NE(d.list()->locateText("C-F8 BOTTOM"), corvel::IListBox::notFound);
  answers->answerDialog(1, {{2510, std::string(33, 'K') + " TOP"}});
  answers->answerMessageBox(corvel::IMessageBox::ok);
  press(d, 2611);
  EXPECT_STREQ(rp->lastCommand, "SET ACTION.C-F8 BOTTOM");
}

}  // namespace
