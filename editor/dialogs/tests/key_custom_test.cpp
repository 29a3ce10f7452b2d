// Key customisation: the CUSTOM.QL written from the dialog's choices, where it goes, and the
// key-set line the user profile gets.
#include "command_fixture.h"

#include "dialog_files.h"

#include "commands/setquery/setquery.h"
#include "dialogs/key_custom.h"
#include "quiledit/model.h"

#include <corvel/frame.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {
namespace fs = std::filesystem;

// Checks the text of CUSTOM.QL in two ways: straight from customql, fed with a KeyCustomisation
// built by ownKeys, and as the modal dialog writes it among the test's files. The dialog cases set
// the key set and the files first, then queue the user's answers, and only then call showModally,
// which takes those answers and returns. The results are read back from the files and split into
// lines here, so that the order of the lines can be checked as well.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Gives each row the own behaviour from custkeytab and no accelerator, so a test need only change
// the rows it is about.
KeyCustomisation ownKeys(const std::string& base) {
  KeyCustomisation k;
  k.baseSet = base;
  for (int r = 0; r < kCustomKeys; ++r) k.behaviour[r] = custkeytab[r].own;
  for (int& a : k.accelerator) a = kNoAccelerator;
  return k;
}

TEST(CustomQl, TheLinesInTheirOrder) {
  KeyCustomisation k = ownKeys("QUIL");
  k.behaviour[1] = kUserDefined;  // left as it is
  // Undo on Alt+Backspace as an accelerator: no action line for that key.
  k.accelerator[7] = 6;
  std::vector<std::string> l = linesOf(customql(k));
  EXPECT_EQ(l.front(), "/* Customize key behaviour */");
  EXPECT_EQ(l[1], "/* Base key behaviour: QUIL */");
  // With QUIL as the base no MACRO line is written, so the accelerator follows the two heading
  // comments directly. With SANVO, as in the dialog test below, the MACRO line stands at this
  // place.
  EXPECT_EQ(l[2], "'SET ACCELERATOR.QK_UNDO A-BACKSPACE'");
  EXPECT_EQ(l[3], "'SET ACTION.ENTER SPLITLINE'");
  EXPECT_EQ(std::count(l.begin(), l.end(), "'SET ACTION.C-ENTER OPENLINE'"), 0);
  EXPECT_EQ(std::count(l.begin(), l.end(), "'SET ACTION.A-BACKSPACE QK_UNDO'"), 0);
  EXPECT_EQ(l.back(), "'SET GLOBAL.KEYS CUSTOM'");
  // Two heading comments, one accelerator, eleven actions and the closing GLOBAL.KEYS line make
  // 15. The two keys changed above add no action line.
  EXPECT_EQ(l.size(), 2u + 1 + 11 + 1);
  // An empty base set writes no MACRO line either.
  EXPECT_EQ(linesOf(customql(ownKeys("")))[2], "'SET ACTION.ENTER SPLITLINE'");
}

class KeyCustomize : public WithDialogFiles<commandtest::CommandTest> {
 protected:
  void TearDown() override {
    // The cases switch the global key set; naming the setting without a value unsets it again.
    setquery::set(nullptr, "GLOBAL.KEYS");
    WithDialogFiles::TearDown();
  }
};

TEST_F(KeyCustomize, OkWritesCustomQlBesideTheProfileAndSwitchesToIt) {
  std::ofstream(dir_ / "PROFILE.QL") << "'SET TABS 4'\n";
  DocView* v = make({"x"});
  setquery::set(v, "GLOBAL.KEYS SANVO");
  // Ctrl+Enter splits the line.
  answers->answerDialogAsUser(1, {{9504, "Ctrl+Enter"}, {9503, "Split the line"}});
  {
    KeyCustomizeDialog d(nullptr, v);
    EXPECT_EQ(d.showModally(), 1u);
  }
  std::vector<std::string> l = linesOf(read(dir_ / "CUSTOM.QL"));
  ASSERT_GE(l.size(), 4u);
  EXPECT_EQ(l[0], "/* Customize key behaviour */");
  EXPECT_EQ(l[1], "/* Base key behaviour: SANVO */");
  EXPECT_EQ(l[2], "'MACRO SANVO'");
  EXPECT_EQ(std::count(l.begin(), l.end(), "'SET ACTION.C-ENTER SPLITLINE'"), 1);
  EXPECT_EQ(l.back(), "'SET GLOBAL.KEYS CUSTOM'");
  std::string profile = read(dir_ / "PROFILE.QL");
  // The dialog adds its line to the profile and must keep what was there, here the TABS setting.
  EXPECT_NE(profile.find("'MACRO CUSTOM'"), std::string::npos) << profile;
  EXPECT_NE(profile.find("'SET TABS 4'"), std::string::npos);
}

TEST_F(KeyCustomize, TheBaseSetOfACustomSetComesFromItsFileAndUnsetKeysTakeTheirDefault) {
  std::ofstream(dir_ / "CUSTOM.QL")
      << "/* Customize key behaviour */\n/* Base key behaviour: TOLVIK */\n";
  DocView* v = make({"x"});
  setquery::set(v, "GLOBAL.KEYS CUSTOM");
  // Without a value the action is unset. The dialog then has to offer the default: entry 0 for
  // Enter and entry 22 for Ctrl+Enter.
  setquery::set(v, "ACTION.ENTER");
  setquery::set(v, "ACTION.C-ENTER");
  // Only queued here; it runs while showModally below has the dialog up, so it sees the controls
  // as they were filled from the settings and the file.
  answers->actOnDialog([](corvel::IFrameWindow& d) {
    auto* sets = dynamic_cast<corvel::IComboBox*>(d.windowWithId(9505));
    auto* behaviours = dynamic_cast<corvel::IListBox*>(d.windowWithId(9503));
    auto* accelerator = d.windowWithId(9502);
    ASSERT_TRUE(sets && behaviours && accelerator);
    EXPECT_EQ(sets->text(), "TOLVIK");
    EXPECT_EQ(behaviours->selection(), 0);  // Enter: NEWLINE
    EXPECT_FALSE(accelerator->isEnabled());
    corvel::testkit::enterField(d, 9504, "Ctrl+Enter");
    EXPECT_EQ(behaviours->selection(), 22);  // PRIMITIVE NULL
    corvel::testkit::enterField(d, 9503, "Undo");
    // The accelerator field follows the chosen behaviour: disabled for NEWLINE, enabled once Undo
    // is chosen.
    EXPECT_TRUE(accelerator->isEnabled());
  });
  answers->answerDialog(corvel::ISystemCommand::close);
  KeyCustomizeDialog d(nullptr, v);
  EXPECT_EQ(d.showModally(), 2u);
  // Cancel writes nothing.
  EXPECT_EQ(read(dir_ / "CUSTOM.QL"),
            "/* Customize key behaviour */\n/* Base key behaviour: TOLVIK */\n");
}

}  // namespace
