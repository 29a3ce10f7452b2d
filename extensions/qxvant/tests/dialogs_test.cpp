// The member and settings dialogs, answered as the user answers them, and the subcommands that
// their choices lead to.
#include "vant_fixture.h"

#include "toolset/vantprofile.h"
#include "vant_testing/home.h"

#include <corvel/controls.h>
#include <corvel/frame.h>
#include <hostopen/hostopen.h>
#include <hostopen/testing.h>

#include <fstream>
#include <map>

using vanttest::VantTest;
using hostopen::IFileQMWDialog;

namespace {

// Drives the dialogs behind VANT's letter subcommands and checks what each choice leaves in
// documents, records, locks and saved members. A test queues its answers on boxes, often with a
// callback that looks at the dialog before the answer is filled in; the vant call that follows
// uses them up, so the queue must be ready before it. Button 1 is OK and 2 is Cancel. The class
// adds helpers that count documents, read controls by id and read the current record back through
// the properties dialog.
class Dialogs : public VantTest {
 protected:
  // Follows the ring from the current document until it comes round or meets a null link. The body
  // runs before the test, so the start itself is counted; the current document must not be null.
  int documents() {
    int n = 0;
    Document* first = rp->currentDocument;
    Document* d = first;
    do {
      ++n;
      d = d->next;
    } while (d && d != first);
    return n;
  }
  // The texts of the dialog's entry fields and static texts, and the boxes' states, by id.
  static std::map<unsigned long, std::string> fields(corvel::IFrameWindow& f, std::initializer_list<unsigned long> ids) {
    std::map<unsigned long, std::string> out;
    for (unsigned long id : ids) {
      // dynamic_cast gives null for a null pointer, so an id with no window ends in "(none)" just
      // as a control of another kind does.
      corvel::IWindow* w = f.windowWithId(id);
      if (auto* e = dynamic_cast<corvel::IEntryField*>(w))
        out[id] = e->text();
      else if (auto* t = dynamic_cast<corvel::IStaticText*>(w))
        out[id] = t->text();
      else if (auto* c = dynamic_cast<corvel::ICheckBox*>(w))
        out[id] = c->isSelected() ? "1" : "0";
      else
        out[id] = "(none)";
    }
    return out;
  }
  // What the properties dialog shows of the current document's record.
  std::map<unsigned long, std::string> properties() {
    std::map<unsigned long, std::string> seen;
    // The callback fills seen by reference while vant("P") below is running. If no dialog comes
    // up, the map stays empty.
    boxes->actOnDialog([&seen](corvel::IFrameWindow& f) {
      using P = hostopen::IPropertiesDialog;
      seen = fields(f, {P::sourceTypeId, P::descriptionId, P::recordLengthId, P::serverId, P::nameId});
    });
    // Cancel, so that reading the record does not change it and a test can call this between two
    // changes.
    boxes->answerDialog(2);
    EXPECT_EQ(vant("P"), 0);
    return seen;
  }
};

TEST_F(Dialogs, OKInTheOpenDialogOpensTheChoiceOnce) {
  makeMember("PAY01", {"     C                   RETURN"}, "RPG");
  const int before = documents();
  boxes->answerDialog(1, {{IFileQMWDialog::nameId, "<SYS1>LIB/QRPGSRC(PAY01)"},
                          {IFileQMWDialog::sourceTypeId, "RPGLE"},
                          {IFileQMWDialog::descriptionId, "d"},
                          {IFileQMWDialog::sequenceId, "1"}});
  EXPECT_EQ(vant("O"), 2);
  EXPECT_EQ(documents(), before + 1);
  Document* d = current();
  EXPECT_STREQ(d->name, "<SYS1>LIB/QRPGSRC(PAY01)");
  EXPECT_EQ(query(d, "READONLY"), "OFF");
  using P = hostopen::IPropertiesDialog;
  auto seen = properties();
  EXPECT_EQ(seen[P::sourceTypeId], "RPGLE");
  EXPECT_EQ(seen[P::descriptionId], "d");
  EXPECT_EQ(seen[P::serverId], "SYS1");
  EXPECT_EQ(seen[P::nameId], "LIB/QRPGSRC(PAY01)");
  EXPECT_EQ(query(d, "PREFIXDISPLAYFORMAT"), "999999 XX/XX/XX") << "sequence numbers";

  // B on the member open for editing: one browse copy, though the handler and the end of the
  // dialog both see the OK.
  boxes->actOnDialog([](corvel::IFrameWindow& f) {
    auto seen = fields(f, {IFileQMWDialog::nameId, IFileQMWDialog::browseId});
    EXPECT_EQ(seen[IFileQMWDialog::nameId], "<SYS1>LIB/QRPGSRC(PAY01)") << "the document's own name";
    EXPECT_EQ(seen[IFileQMWDialog::browseId], "1");
  });
  // OK with no fields given takes the dialog as it stands, with the proposed name and the browse
  // box on. The total of before + 2 is the edited member and its browse copy.
  boxes->answerDialog(1);
  vant("B");
  EXPECT_EQ(documents(), before + 2);
  EXPECT_EQ(query(current(), "READONLY"), "ON");
  EXPECT_EQ(boxes->unanswered(), 0);
}

// A description is free text: one that begins with a dash is the description still, and
// no option of the open or of the editor's load.
TEST_F(Dialogs, ADescriptionThatBeginsWithADashIsTheDescription) {
  makeMember("PAY01", {"     C                   RETURN"});
  boxes->answerDialog(1, {{IFileQMWDialog::nameId, "<SYS1>LIB/QRPGSRC(PAY01)"},
                          {IFileQMWDialog::descriptionId, "-- old -NP"}});
  takeLog();
  EXPECT_EQ(vant("O"), 2);
  EXPECT_EQ(properties()[hostopen::IPropertiesDialog::descriptionId], "-- old -NP");
  EXPECT_EQ(takeLog(), "");
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(boxes->unanswered(), 0);
}

TEST_F(Dialogs, BWhileTheOpenDialogIsUpBringsItForwardAndOAfterBOpensForEditing) {
  makeMember("PAY01", {"     C                   RETURN"});
  int again = -1;
  // These calls are made from inside the outer vant("B"), while its dialog is up. Each returns 1
  // and takes no answer from the queue, so the single Cancel is left for the outer call.
  boxes->actOnDialog([&](corvel::IFrameWindow&) {
    again = vant("B");
    EXPECT_EQ(vant("O"), 1);
    EXPECT_EQ(vant("G"), 1);
  });
  boxes->answerDialog(2);
  EXPECT_EQ(vant("B"), 0) << "Cancel";
  EXPECT_EQ(again, 1);
  // The kept dialog shows the browse choice of the last call.
  boxes->actOnDialog([](corvel::IFrameWindow& f) {
    EXPECT_EQ(fields(f, {IFileQMWDialog::browseId})[IFileQMWDialog::browseId], "0");
  });
  boxes->answerDialog(1, {{IFileQMWDialog::nameId, "<SYS1>LIB/QRPGSRC(PAY01)"}});
  EXPECT_EQ(vant("O"), 2);
  EXPECT_EQ(query(current(), "READONLY"), "OFF");
  EXPECT_EQ(lockPid("PAY01"), ::getpid());
  // An empty name opens nothing.
  Document* d = current();
  boxes->answerDialog(1, {{IFileQMWDialog::nameId, ""}});
  EXPECT_EQ(vant("O"), 0);
  EXPECT_EQ(current(), d);
  EXPECT_EQ(boxes->unanswered(), 0);
}

TEST_F(Dialogs, AnOpenDialogThatFailsToShowIsMadeOnceMore) {
  makeMember("PAY01", {"     C                   RETURN"});
  // The first show fails and the second try uses the queued answer, so the open still ends in 2.
  // With two failures the second try is lost as well and the call returns 1.
  hostopen::testing::failShows(1);
  boxes->answerDialog(1, {{IFileQMWDialog::nameId, "<SYS1>LIB/QRPGSRC(PAY01)"}});
  EXPECT_EQ(vant("O"), 2);
  hostopen::testing::failShows(2);
  EXPECT_EQ(vant("O"), 1) << "a second failure ends it";
  // B returns 1 here, so no dialog was kept after the failed shows; a kept one would be shown
  // without being made, as TheOpenDialogLivesUntilQ checks.
  hostopen::testing::failCreations(1);
  EXPECT_EQ(vant("B"), 1);
  hostopen::testing::failCreations(0);
  hostopen::testing::failShows(0);
}

TEST_F(Dialogs, TheOpenDialogLivesUntilQ) {
  boxes->answerDialog(2);
  EXPECT_EQ(vant("O"), 0);
  // The failure stays pending through the first B, because the kept dialog needs no creation. Q
  // drops that dialog, so the next B has to make one and meets the failure.
  hostopen::testing::failCreations(1);
  boxes->answerDialog(2);
  EXPECT_EQ(vant("B"), 0) << "the kept dialog is shown again";
  EXPECT_EQ(vant("Q"), 0);
  EXPECT_EQ(vant("B"), 1) << "after Q a new one is made";
  hostopen::testing::failCreations(0);
  EXPECT_EQ(boxes->unanswered(), 0);
}

TEST_F(Dialogs, ADialogThatCannotBeMadeAnswersOne) {
  makeMember("PAY01", {"     C                   RETURN"});
  // P shows no dialog for a document without a record, so a member must be open for its failure to
  // be reached.
  ASSERT_EQ(vant("L <SYS1>LIB/QRPGSRC(PAY01)"), 2);
  for (const char* letter : {"A", "T", "G", "K", "N", "P"}) {
    hostopen::testing::failCreations(1);
    EXPECT_EQ(vant(letter), 1) << letter;
  }
  hostopen::testing::failCreations(0);
  boxes->answerDialog(1);
  boxes->answerDialog(2);
  EXPECT_EQ(vant("A"), 0);
  EXPECT_EQ(vant("T"), 0);
  EXPECT_EQ(boxes->unanswered(), 0);
}

TEST_F(Dialogs, GInsertsTheChosenMemberWithItsSequenceNumbersInTheTextOrThePrefix) {
  makeMember("PAY01", {"one"});
  makeMember("PAY02", {"two"});
  ASSERT_EQ(vant("L <SYS1>LIB/QRPGSRC(PAY01)"), 2);
  boxes->answerDialog(1, {{IFileQMWDialog::nameId, "<SYS1>LIB/QRPGSRC(PAY02)"}});
  EXPECT_EQ(vant("G"), 0);
  // The stored record is the number 000100, the date 260101 and the text. In this first insert the
  // twelve digits stay in the line; with the sequence box on, in the next one, the line is just
  // "two".
  EXPECT_EQ(lines(current()), (std::vector<std::string>{"one", "000100260101two"}));
  boxes->answerDialog(1, {{IFileQMWDialog::nameId, "<SYS1>LIB/QRPGSRC(PAY02)"}, {IFileQMWDialog::sequenceId, "1"}});
  EXPECT_EQ(vant("G"), 0);
  EXPECT_EQ(lines(current()), (std::vector<std::string>{"one", "000100260101two", "two"}));
  EXPECT_EQ(lockPid("PAY02"), 0);
}

TEST_F(Dialogs, SaveAsProposesThePatternOfTheSourceTypeRenamesAndSaves) {
  {
    // The proposal for an RPGLE member passes over *rpgle for want of a dot and *.rpg for its
    // type. Both *.rpgle and *.sqlrpgle fit, and the first is expected.
    VANTProfile p("Application settings", "ZRNCVANT.INI");
    p.addOrReplaceElementWithKey("*rpgle", "RPGLE", "LOCAL_PATTERN_ASSOC");
    p.addOrReplaceElementWithKey("*.rpg", "RPG", "LOCAL_PATTERN_ASSOC");
    p.addOrReplaceElementWithKey("*.rpgle", "RPGLE", "LOCAL_PATTERN_ASSOC");
    p.addOrReplaceElementWithKey("*.sqlrpgle", "RPGLE", "LOCAL_PATTERN_ASSOC");
  }
  makeMember("PAY01", {"one"});
  ASSERT_EQ(vant("L <SYS1>LIB/QRPGSRC(PAY01)"), 2);
  Document* d = current();
  std::map<unsigned long, std::string> seen;
  boxes->actOnDialog([&](corvel::IFrameWindow& f) {
    seen = fields(f, {IFileQMWDialog::nameId, IFileQMWDialog::patternId, IFileQMWDialog::descriptionId});
  });
  boxes->answerDialog(1, {{IFileQMWDialog::nameId, "<SYS1>LIB/QRPGSRC(PAY02)"},
                          {IFileQMWDialog::descriptionId, "New pay"}});
  EXPECT_EQ(vant("K"), 0);
  EXPECT_EQ(seen[IFileQMWDialog::nameId], "<SYS1>LIB/QRPGSRC(PAY01)");
  EXPECT_EQ(seen[IFileQMWDialog::patternId], "*.rpgle") << "the first with a dot";
  EXPECT_EQ(seen[IFileQMWDialog::descriptionId], "Payroll");
  EXPECT_STREQ(d->name, "<SYS1>LIB/QRPGSRC(PAY02)");
  EXPECT_EQ(records("PAY02").size(), 1u) << "saved";
  EXPECT_EQ(properties()[hostopen::IPropertiesDialog::descriptionId], "New pay");

  // A source type without a pattern proposes "*".
  makeMember("PAY03", {"x"}, "CLLE");
  ASSERT_EQ(vant("L <SYS1>LIB/QRPGSRC(PAY03)"), 2);
  boxes->actOnDialog([&](corvel::IFrameWindow& f) { seen = fields(f, {IFileQMWDialog::patternId}); });
  boxes->answerDialog(2);
  EXPECT_EQ(vant("K"), 0);
  EXPECT_EQ(seen[IFileQMWDialog::patternId], "*");
}

// The name chosen in the save-as dialog is the new name as it stands, blanks and all.
TEST_F(Dialogs, SaveAsToALocalFileWithABlankInItsName) {
  makeMember("PAY01", {"one"});
  ASSERT_EQ(vant("L <SYS1>LIB/QRPGSRC(PAY01)"), 2);
  Document* d = current();
  const std::string file = vant::testing::homeDir() + "/my pay.rpg";
  boxes->answerDialog(1, {{IFileQMWDialog::nameId, file}});
  EXPECT_EQ(vant("K"), 0);
  EXPECT_STREQ(d->name, file.c_str());
  std::ifstream in(file);
  std::string line;
  EXPECT_TRUE(std::getline(in, line)) << "saved there";
  // The editor keeps number and date out of the line, but the saved file has them in front of the
  // text again: 000100, 260101, then "one".
  EXPECT_EQ(line, "000100260101one") << "with the member's sequence numbers";
  EXPECT_EQ(boxes->unanswered(), 0);
}

TEST_F(Dialogs, SaveAsWhoseRenameIsAnsweredNoDoesNotSave) {
  makeMember("PAY01", {"one"});
  makeMember("PAY02", {"two"});
  ASSERT_EQ(vant("L <SYS1>LIB/QRPGSRC(PAY01)"), 2);
  // The added line makes the text two lines long, so a save to either member would leave two
  // records; one in each shows that neither was written.
  ASSERT_EQ(run("INSERT changed"), 0);
  answer = MsgInfo::No;
  boxes->answerDialog(1, {{IFileQMWDialog::nameId, "<SYS1>LIB/QRPGSRC(PAY02)"}});
  // K returns 0 even when the rename is refused, so its result cannot tell a saved text from an
  // unsaved one.
  EXPECT_EQ(vant("K"), 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].id, "ZRN1080W");
  EXPECT_STREQ(current()->name, "<SYS1>LIB/QRPGSRC(PAY01)");
  EXPECT_EQ(records("PAY02").size(), 1u);
  EXPECT_EQ(records("PAY01").size(), 1u) << "nothing saved";
}

TEST_F(Dialogs, NewOpensAnUntitledDocumentOfTheChosenType) {
  const int before = documents();
  std::map<unsigned long, std::string> seen;
  using N = hostopen::BsurNewDialog;
  boxes->actOnDialog([&](corvel::IFrameWindow& f) { seen = fields(f, {N::sourceTypeId, N::sequenceId}); });
  boxes->answerDialog(1, {{N::sourceTypeId, "rpgle"}});
  vant("N");
  EXPECT_EQ(seen[N::sourceTypeId], "") << "no record";
  EXPECT_EQ(seen[N::sequenceId], "1") << "on without a record";
  EXPECT_EQ(documents(), before + 1);
  EXPECT_EQ(properties()[hostopen::IPropertiesDialog::sourceTypeId], "RPGLE");
}

TEST_F(Dialogs, PropertiesSetTheRecordAndTheTextLimit) {
  makeMember("PAY01", {"one"});
  ASSERT_EQ(vant("L <SYS1>LIB/QRPGSRC(PAY01)"), 2);
  Document* d = current();
  using P = hostopen::IPropertiesDialog;
  auto seen = properties();
  // 80 columns of text and 12 digits of number and date make 92; in the same way a length of 132
  // gives a text limit of 120.
  EXPECT_EQ(seen[P::recordLengthId], "92");
  EXPECT_EQ(seen[P::descriptionId], "Payroll");
  boxes->answerDialog(1, {{P::recordLengthId, "132"}, {P::descriptionId, " Pay  "}});
  EXPECT_EQ(vant("P"), 0);
  EXPECT_EQ(query(d, "TEXTLIMIT"), "120") << "132 less the sequence numbers";
  seen = properties();
  EXPECT_EQ(seen[P::descriptionId], "Pay");
  EXPECT_EQ(seen[P::recordLengthId], "132");
  // A length of 2500 is not taken over, yet P still returns 0; record length and text limit keep
  // their last values.
  boxes->answerDialog(1, {{P::recordLengthId, "2500"}});
  EXPECT_EQ(vant("P"), 0);
  EXPECT_EQ(properties()[P::recordLengthId], "132") << "2500 is left";
  EXPECT_EQ(query(d, "TEXTLIMIT"), "120");
  // Without a record nothing is shown.
  qlqli(start, "GODOC FIND start");
  // No answer is queued, since P returns 0 for the start document without a dialog.
  EXPECT_EQ(vant("P"), 0);
  EXPECT_EQ(boxes->unanswered(), 0);
}

}  // namespace
