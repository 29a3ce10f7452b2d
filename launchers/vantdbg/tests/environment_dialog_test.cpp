// The environment dialog, shown offscreen and answered by the test responder.
#include "environment_dialog.h"

#include "corvel/color.h"
#include "corvel/resources.h"
#include "corvel/test_responder.h"
#include "toolset/vantprofile.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace corvel;

namespace {
const IColor kRed(255, 0, 0);

std::string read(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream o;
  o << in.rdbuf();
  return o.str();
}

// Finds a control by id and requires its type. A missing id and a wrong type both give a null
// cast, which becomes an exception naming the id instead of a null dereference.
template <class W>
W& control(IFrameWindow& d, unsigned long id) {
  auto* w = dynamic_cast<W*>(d.windowWithId(id));
  if (!w) throw std::runtime_error("no control " + std::to_string(id));
  return *w;
}

// Gives each test the resource library, an empty "Environment" section and a stub help viewer, so
// that a dialog starts from its defaults unless the test stores settings first.
class Dialog : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::ensureApplication();
    ASSERT_TRUE(IResourceLibrary::setUserResourceLibrary("KPBDRC"));
    VANTProfile().deleteElementWithApplication("Environment");
    // A viewer on PATH that logs the help it is asked for.
    bin = vant::testing::homeDir() + "/dialog-bin";
    fs::create_directories(bin);
    // The stub appends one line for each call, with "|" after each argument, so a call for the tab
    // topic logs "zrndbgu.inf|VQDRNTAB|".
    std::ofstream(bin + "/vistel") << "#!/bin/sh\nprintf '%s|' \"$@\" >> '" << bin
                                   << "/help.log'\necho >> '" << bin << "/help.log'\n";
    fs::permissions(bin + "/vistel", fs::perms::owner_all);
    // The stub only appends, so a log left by an earlier test would add its lines to this one's.
    fs::remove(bin + "/help.log");
    // toolsetProgram looks beside the running program first, so the stub is reached only when no
    // vistel lies next to the test binary.
    const char* path = std::getenv("PATH");
    ::setenv("PATH", (bin + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
  }
  void TearDown() override { IResourceLibrary::setUserResourceLibrary(""); }
  std::vector<std::string> stored() { return VANTProfile().keys("Environment"); }
  std::string bin;
};
}  // namespace

TEST_F(Dialog, ShowsTheDefaultsAndCancelStoresNothing) {
  testkit::TestResponder answers;
  // The responder is set up before show(), which does not return until the dialog is dismissed.
  // The values checked are the fallbacks of loadSettings, since SetUp removed the stored ones.
  answers.actOnDialog([](IFrameWindow& d) {
    EXPECT_EQ(d.title(), "Debugger environment");
    EXPECT_EQ(d.id(), 4096u);
    EXPECT_FALSE(control<ICheckBox>(d, 4080).isSelected());
    EXPECT_EQ(control<IEntryField>(d, 4060).text(), "");
    EXPECT_EQ(control<IEntryField>(d, 4090).text(), "");
    EXPECT_EQ(control<IEntryField>(d, 4100).text(), "3001");
    EXPECT_EQ(control<ISpinButton>(d, 4070).value(), 8);
    EXPECT_EQ(control<IStaticText>(d, 4050).text(), "Debug port:");
    EXPECT_EQ(control<IPushButton>(d, 1).text(), "OK");
  });
  // Port 0 would fail the check under OK. Cancel runs neither checkValues nor
  // saveEnvironmentSettings, so the dialog closes and nothing is stored.
  answers.answerDialog(2, {{4100, "0"}, {4060, "h"}});
  vantdbg::EnvironmentDialog dialog(IWindow::desktopWindow());
  EXPECT_EQ(dialog.show(), 2u);
  EXPECT_TRUE(stored().empty());
}

TEST_F(Dialog, APortOutOfRangeIsMarkedUntilTheFieldHasTheFocusAgain) {
  testkit::TestResponder answers;
  answers.actOnDialog([&](IFrameWindow& d) {
    auto& port = control<IEntryField>(d, 4100);
    const IColor normal = port.backgroundColor();
    // One below the lowest port, one above the highest, and two texts without leading digits,
    // which read as 0.
    for (const char* bad : {"0", "64768", "x1", ""}) {
      SCOPED_TRACE(bad);
      ASSERT_TRUE(testkit::enterField(d, 4100, bad));
      control<IPushButton>(d, 1).click();
      EXPECT_TRUE(d.isModal()) << "stays open";
      EXPECT_EQ(port.backgroundColor(), kRed);
      EXPECT_TRUE(stored().empty());
      // The focus goes elsewhere first, so that giving it back to the port is a real change that
      // raises gotFocus, where the mark is removed.
      control<IPushButton>(d, 2).setFocus();
      port.setFocus();
      // The focus event may arrive later, so the colour is polled before it is checked.
      testkit::waitFor([&] { return port.backgroundColor() == normal; });
      EXPECT_EQ(port.backgroundColor(), normal);
    }
    // Leaves the port red on purpose: the answer that follows must succeed from a marked field.
    ASSERT_TRUE(testkit::enterField(d, 4100, "0"));
    control<IPushButton>(d, 1).click();
    EXPECT_EQ(port.backgroundColor(), kRed) << "marked again";
  });
  // 64767 is the highest port accepted. Three blanks in the host field must be stored as the empty
  // text, and "1" ticks the check box.
  answers.answerDialogAsUser(1, {{4100, "64767"}, {4060, "   "}, {4090, "/src"}, {4080, "1"}});
  vantdbg::EnvironmentDialog dialog(IWindow::desktopWindow());
  EXPECT_EQ(dialog.show(), 1u);
  // The keys come back in the order in which saveEnvironmentSettings writes them.
  EXPECT_EQ(stored(), (std::vector<std::string>{"VQDRNUPRD", "VQDRNDEBUGHOST", "VQDRNDEBUGPATH",
                                                "VQDRNDBGPORT", "VQDRNTAB"}));
  VANTProfile p;
  EXPECT_EQ(p.elementWithKey("VQDRNUPRD", "Environment"), "Y");
  EXPECT_EQ(p.elementWithKey("VQDRNDEBUGHOST", "Environment"), "") << "blanks store the empty text";
  EXPECT_EQ(p.elementWithKey("VQDRNDEBUGPATH", "Environment"), "/src");
  EXPECT_EQ(p.elementWithKey("VQDRNDBGPORT", "Environment"), "64767");
  EXPECT_EQ(p.elementWithKey("VQDRNTAB", "Environment"), "8");
}

TEST_F(Dialog, ShowsTheStoredSettings) {
  {
    // The inner block ends this profile object before the dialog is built and reads the settings.
    VANTProfile p;
    for (auto [k, v] : {std::pair{"VQDRNUPRD", "Y"}, {"VQDRNDEBUGHOST", "h1"},
                        {"VQDRNDEBUGPATH", "/p"}, {"VQDRNDBGPORT", "4100"}, {"VQDRNTAB", "4"}})
      p.addOrReplaceElementWithKey(k, v, "Environment");
  }
  testkit::TestResponder answers;
  answers.actOnDialog([](IFrameWindow& d) {
    EXPECT_TRUE(control<ICheckBox>(d, 4080).isSelected());
    EXPECT_EQ(control<IEntryField>(d, 4060).text(), "h1");
    EXPECT_EQ(control<IEntryField>(d, 4090).text(), "/p");
    EXPECT_EQ(control<IEntryField>(d, 4100).text(), "4100");
    EXPECT_EQ(control<ISpinButton>(d, 4070).value(), 4);
  });
  answers.answerDialog(2);
  vantdbg::EnvironmentDialog dialog(IWindow::desktopWindow());
  EXPECT_EQ(dialog.show(), 2u);
}

// Presses Help four times, each after a different kind of action: none, a focus change, a click on
// the check box and an arrow key. The log must name the matching topic each time.
TEST_F(Dialog, HelpFollowsWhatTheUserWorksWith) {
  testkit::TestResponder answers;
  answers.actOnDialog([&](IFrameWindow& d) {
    auto& help = control<IPushButton>(d, 3);
    help.click();
    control<IEntryField>(d, 4100).setFocus();
    // Lets a pending focus event reach gotFocus before Help reads the topic.
    testkit::processEvents(50);
    help.click();
    control<ICheckBox>(d, 4080).click();
    help.click();
    // The spin button takes the focus and loses it to the host field, so the last focus topic is
    // the host's. The arrow key below must then change it to the tab's through arrowUp.
    control<ISpinButton>(d, 4060 + 10).setFocus();
    testkit::processEvents(50);
    control<IEntryField>(d, 4060).setFocus();
    testkit::processEvents(50);
    testkit::keyClick(control<ISpinButton>(d, 4070), IKeyboardEvent::up);
    help.click();
    // The default 8 plus one step: arrowUp returns false, and the spin button still makes its own
    // move.
    EXPECT_EQ(control<ISpinButton>(d, 4070).value(), 9);
    EXPECT_TRUE(d.isModal());
  });
  answers.answerDialog(2);
  vantdbg::EnvironmentDialog dialog(IWindow::desktopWindow());
  EXPECT_EQ(dialog.show(), 2u);
  // showHelp waits for each viewer to end, so all four lines are complete and in order by now.
  EXPECT_EQ(read(bin + "/help.log"),
            "zrndbgu.inf|Setting|Environment|\n"
            "zrndbgu.inf|VQDRNDBGPORT|\n"
            "zrndbgu.inf|VQDRNUPRD|\n"
            "zrndbgu.inf|VQDRNTAB|\n");
}
