// The host file dialogs answered as a user answers them.
#include "hostopen/hostopen.h"
#include "hostopen/testing.h"

#include "toolset/vantprofile.h"

#include <corvel/controls.h>
#include <corvel/frame.h>
#include <corvel/test_responder.h>
#include <gtest/gtest.h>

using namespace hostopen;
using corvel::testkit::TestResponder;

namespace {

// Gives each test a running application, a fresh responder and fresh parameters. The tests queue
// their answers before showModally, because that call returns only when the dialog has ended.
class HostOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    corvel::testkit::ensureApplication();
    parms.set(0, 6144);
  }
  TestResponder answers;
  _OpnDlgParms parms{};
};

// Notes the calls in the order they arrive. processSelection asks the dialog for its values at the
// time of the call, so the note shows whether the form had been read by then. The different return
// values have no effect, as the dialog does not use them.
struct Recorder : IFileQMWDialogHandler {
  bool processSelection(IFileQMWDialog& d) override {
    calls.push_back("selection " + d.fileName(0) + " " + d.sourceType());
    return true;
  }
  bool processOK(IFileQMWDialog&) override {
    calls.push_back("ok");
    return false;
  }
  bool processCancel(IFileQMWDialog&) override {
    calls.push_back("cancel");
    return false;
  }
  std::vector<std::string> calls;
};

TEST_F(HostOpen, OKTellsTheHandlerOnceWithTheChoiceReadAndTheDialogKeepsItsState) {
  Recorder handler;
  IFileQMWDialog::Settings s;
  s.setOpenBrowseDialog("", 0);
  IFileQMWDialog dialog(nullptr, &handler, s, IFileQMWDialog::defaultStyle(), &parms);
  // The browse flag comes from the kind of dialog in the settings, before anything is shown;
  // unticking the box in the answer below turns it to 0.
  EXPECT_EQ(dialog.browse(), 1);
  dialog.setFileName("old");
  answers.answerDialog(1, {{IFileQMWDialog::nameId, "<SYS1>LIB/QRPGSRC(PAY01)"},
                           {IFileQMWDialog::sourceTypeId, "RPGLE"},
                           {IFileQMWDialog::descriptionId, "d"},
                           {IFileQMWDialog::sequenceId, "1"},
                           {IFileQMWDialog::browseId, "0"}});
  dialog.showModally();
  ASSERT_TRUE(dialog.pressedOK());
  // Comparing the whole list checks three things at once: each call came once, selection came
  // before OK, and no cancel was noted.
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"selection <SYS1>LIB/QRPGSRC(PAY01) RPGLE", "ok"}));
  EXPECT_EQ(dialog.descriptionText(), "d");
  EXPECT_EQ(dialog.sequenceNumbers(), 1);
  EXPECT_EQ(dialog.browse(), 0);
  // Shown again: the last choice is what it shows; Cancel tells the handler and changes nothing.
  handler.calls.clear();
  answers.actOnDialog([](corvel::IFrameWindow& f) {
    auto* name = dynamic_cast<corvel::IEntryField*>(f.windowWithId(IFileQMWDialog::nameId));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "<SYS1>LIB/QRPGSRC(PAY01)");
  });
  answers.answerDialog(2, {{IFileQMWDialog::nameId, "other"}});
  dialog.showModally();
  EXPECT_FALSE(dialog.pressedOK());
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"cancel"}));
  // The name typed before Cancel is dropped, because the fields are copied only on OK.
  EXPECT_EQ(dialog.fileName(0), "<SYS1>LIB/QRPGSRC(PAY01)");
  EXPECT_EQ(answers.unanswered(), 0);
}

// Follows two objects all the way: from the source to the list items, from there to the joined
// string, and back to bare names.
TEST_F(HostOpen, TheObjectListFormListsTheSourcesObjects) {
  setHostObjectSource([](const std::vector<std::string>& types) {
    EXPECT_EQ(types, (std::vector<std::string>{"*PGM", "*SRVPGM"}));
    return std::vector<HostObject>{{"S", "L", "A", "*PGM"}, {"S", "L", "B", "*SRVPGM"}};
  });
  IFileQMWDialog::Settings s;
  s.setObjectListDialog("*PGM", "").addObjectType("*SRVPGM", "");
  IFileQMWDialog dialog(nullptr, s, IFileQMWDialog::multiSelection, &parms);
  // The list id is given twice to select two items, which needs the multiSelection style passed
  // above.
  answers.answerDialog(1, {{IFileQMWDialog::listId, "S>L/A"}, {IFileQMWDialog::listId, "S>L/B"}});
  dialog.showModally();
  // The source is shared by the whole process, so it is emptied here to keep later tests from
  // calling this lambda.
  setHostObjectSource({});
  EXPECT_EQ(dialog.fileName(0), "<S>L/A <S>L/B");
  EXPECT_EQ(chosenObjectNames(dialog.fileName(0)), (std::vector<std::string>{"L/A", "L/B"}));
}

// Every case starts from a length of 92. Only "132" replaces it: "0" is below the range, "70000"
// above it, and the other two are not numbers. OK is accepted in each case, and the source type is
// stored in upper case even when the length is refused.
TEST_F(HostOpen, PropertiesKeepTheOldRecordLengthUnlessANumberIsGiven) {
  struct Case {
    std::string typed;
    std::uint16_t kept;
  } cases[] = {{"132", 132}, {"0", 92}, {"abc", 92}, {"70000", 92}, {"", 92}};
  for (const auto& c : cases) {
    IPropertiesDialog d(nullptr, &parms, PropDlgParms("RPGLE", "Pay", "SYS1", "LIB/QRPGSRC(PAY01)", 92));
    answers.answerDialog(1, {{IPropertiesDialog::recordLengthId, c.typed}, {IPropertiesDialog::sourceTypeId, "sqlrpgle"}});
    d.showModally();
    ASSERT_TRUE(d.pressedOK());
    // The typed text is added to the message so that a failure shows which case it was.
    EXPECT_EQ(d.properties().recordLength(), c.kept) << c.typed;
    EXPECT_EQ(d.properties().sourceType(), "SQLRPGLE");
    EXPECT_EQ(d.properties().name(), "LIB/QRPGSRC(PAY01)");
  }
}

TEST_F(HostOpen, TheFilePatternsDialogKeepsTheAssociationsInTheirOrder) {
  {
    // The inner block ends this profile object before the dialog opens the same file.
    VANTProfile p("Application settings", "ZRNCVANT.INI");
    p.addOrReplaceElementWithKey("*.rpg", "RPG", "LOCAL_PATTERN_ASSOC");
    p.addOrReplaceElementWithKey("*.cbl", "CBLLE", "LOCAL_PATTERN_ASSOC");
  }
  BsurFilePatternsDialog d(nullptr, &parms);
  // Three answers serve one run: Add and Remove leave the dialog open, and the final 1 presses OK.
  answers.answerDialog(BsurFilePatternsDialog::addId,
                       {{BsurFilePatternsDialog::patternId, "*.rpgle"}, {BsurFilePatternsDialog::typeId, "rpgle"}});
  answers.answerDialog(BsurFilePatternsDialog::removeId, {{BsurFilePatternsDialog::listId, "*.rpg=RPG"}});
  answers.answerDialog(1);
  d.showModally();
  ASSERT_TRUE(d.pressedOK());
  VANTProfile p("Application settings", "ZRNCVANT.INI");
  // "*.rpg" is gone, "*.cbl" keeps its place and the new pattern follows it, since Add appends to
  // the end of the list.
  EXPECT_EQ(p.keys("LOCAL_PATTERN_ASSOC"), (std::vector<std::string>{"*.cbl", "*.rpgle"}));
  EXPECT_EQ(p.elementWithKey("*.rpgle", "LOCAL_PATTERN_ASSOC"), "RPGLE");
}

TEST_F(HostOpen, TheSourceTypesDialogStoresItsList) {
  // Holds for the built-in list, which starts with this type and is used as long as no section is
  // stored.
  EXPECT_EQ(BsurSourceTypesDialog::sourceTypes().front(), "RPGLE");
  BsurSourceTypesDialog d(nullptr, &parms);
  answers.answerDialog(BsurSourceTypesDialog::addId, {{BsurSourceTypesDialog::entryId, "mytype"}});
  answers.answerDialog(1);
  d.showModally();
  // Reads the types back through the static method, so this checks the stored section and not the
  // dialog's list. "mytype" was put in upper case when it was added.
  EXPECT_EQ(BsurSourceTypesDialog::sourceTypes().back(), "MYTYPE");
}

// Each switch is set to 1, so the first attempt uses it up and the next one succeeds. The same
// dialog object can be shown after the failed run, because the check comes before any of its state
// changes.
TEST_F(HostOpen, TheFailureSwitchesFailTheNextDialogsOnly) {
  hostopen::testing::failCreations(1);
  EXPECT_THROW(BsurNewDialog(nullptr, &parms, "RPGLE", 1), DialogError);
  BsurNewDialog made(nullptr, &parms, "RPGLE", 1);
  hostopen::testing::failShows(1);
  EXPECT_THROW(made.showModally(), DialogError);
  answers.answerDialog(1, {{BsurNewDialog::sequenceId, "0"}});
  made.showModally();
  EXPECT_TRUE(made.pressedOK());
  EXPECT_EQ(made.sourceType(), "RPGLE");
  EXPECT_FALSE(made.sequenceNumbers());
}

}  // namespace
