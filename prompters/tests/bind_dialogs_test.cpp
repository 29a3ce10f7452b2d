// The bind prompter's dialogs, driven offscreen through the window layer's test responder as a
// user would: fields set, buttons pressed, then the returned record, template and rectangle
// compared byte for byte.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <deque>
#include <fstream>
#include <sstream>

#include "corvel/application.h"
#include "corvel/canvas.h"
#include "corvel/controls.h"
#include "corvel/dialog_controls.h"
#include "corvel/frame.h"
#include "corvel/resources.h"
#include "corvel/test_responder.h"
#include "prompters/bind/dialogs.h"
#include "prompters/hostopen.h"
#include "dialog_support.h"
#include "support.h"
#include "toolset/msginfo.h"

namespace prompters {
namespace {

using corvel::IFrameWindow;
using corvel::IWindow;
using corvel::testkit::TestResponder;
using testing::bytesOf;
using testing::control;
using testing::diff;
using testing::errorLog;
using testing::Messages;
using testing::preview;
using testing::RawRecord;

bind::BindRecord defaults() {
  bind::BindRecord r{};
  bind::setDefaults(&r);
  return r;
}

class BindDialogs : public testing::PromptDialogTest<bind::BindRecord> {
 protected:
  void call(uint32_t flagWord) {
    const Prompter<bind::BindRecord> p{bind::values,   bind::setDefaults, bind::buildCommand,
                         bind::titleFor, bind::context(),  &bind::dialogUi()};
    run(p, flagWord);
  }
};

TEST_F(BindDialogs, DefaultsOpenWithModuleLeftOutAndThePreviewOfTheBareCommand) {
  record = bytesOf(defaults());
  const std::string in = record;
  bool looked = false;
  answers.actOnDialog([&](IFrameWindow& f) {
    looked = true;
    EXPECT_EQ(f.id(), 1100u);
    EXPECT_EQ(f.title(), "Create Program (CRTPGM)");
    EXPECT_TRUE(control<corvel::IRadioButton>(f, 1101).isSelected());
    for (unsigned long id : {1105ul, 1106ul, 1107ul, 1108ul, 1109ul})
      EXPECT_FALSE(f.windowWithId(id)->isEnabled()) << id;
    EXPECT_EQ(preview(f), "CRTPGM  PGM(&L/&F)");
    EXPECT_NE(f.windowWithId(1111), nullptr) << "ENTMOD for a program";
    EXPECT_EQ(f.windowWithId(1203), nullptr) << "no EXPORT for a program";
    EXPECT_EQ(corvel::IResourceLibrary::userResourceLibrary(), "ZRNRIBNR");
  });
  answers.answerDialog(2);
  call(0x20);
  EXPECT_TRUE(looked);
  EXPECT_EQ(answers.unanswered(), 0);
  EXPECT_EQ(diff(record, in), "") << "Cancel leaves the record";
  EXPECT_EQ(rectangle[2], -7) << "Cancel leaves the rectangle";
  EXPECT_EQ(rectangle[3], -7);
  EXPECT_EQ(commandTemplate, "&C  PGM(&L/&F)");
  EXPECT_EQ(corvel::IResourceLibrary::userResourceLibrary(), "") << "the caller's library back";
}

TEST_F(BindDialogs, ServiceProgramShowsExportAndItsOwnTitle) {
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(f.id(), 1200u);
    EXPECT_EQ(f.title(), "Create Service Program (CRTSRVPGM)");
    EXPECT_EQ(f.windowWithId(1111), nullptr);
    EXPECT_EQ(preview(f), "CRTSRVPGM  SRVPGM(&L/&F)");
  });
  answers.answerDialogAsUser(1, {{1203, "*ALL"}});
  call(0);
  bind::BindRecord want = defaults();
  want.exportValue = 2;
  EXPECT_EQ(diff(record, bytesOf(want)), "");
  EXPECT_EQ(commandTemplate, "&C  SRVPGM(&L/&F) EXPORT(*ALL) ");
}

TEST_F(BindDialogs, AddedModuleShowsInThePreviewAndOkWritesTheList) {
  answers.answerDialogAsUser(1108, {{1103, "1"}, {1105, "*SRCLIB/MOD1"}});
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_NE(preview(f).find(" MODULE(&L/MOD1 )"), std::string::npos) << preview(f);
    auto& list = control<corvel::IListBox>(f, 1106);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.itemText(0), "*SRCLIB/MOD1");
    EXPECT_FALSE(f.windowWithId(1108)->isEnabled()) << "Add is off again after adding";
    // The same entry typed again, in any case, leaves Add off.
    corvel::testkit::enterField(f, 1105, "*srclib/mod1");
    EXPECT_FALSE(f.windowWithId(1108)->isEnabled());
    corvel::testkit::enterField(f, 1105, "*SRCLIB/MOD2");
    EXPECT_TRUE(f.windowWithId(1108)->isEnabled());
  });
  answers.answerDialog(1);
  call(0x20);
  ASSERT_EQ(record.size(), bind::kRecordLength);
  RawRecord want(bytesOf(defaults()));
  want.i16(0, 2).i16(4, 1).i32(8, 13).text(12, "*SRCLIB/MOD1");
  EXPECT_EQ(diff(record, want.bytes()), "");
  EXPECT_EQ(commandTemplate, "&C  PGM(&L/&F) MODULE(&L/MOD1 )");
}

TEST_F(BindDialogs, AddRefusesBadEntriesWithTheirMessages) {
  struct Case {
    const char* entry;
    const char* id;
    unsigned long help;
  } cases[] = {{"LIB/1BAD", "BND0120E", 14060},
               {"1BAD/MOD", "BND0121E", 14061},
               {"LIB/ MOD", "BND0121E", 14061}};
  for (const Case& c : cases) {
    messages.shown.clear();
    answers.answerDialogAsUser(1108, {{1103, "1"}, {1105, c.entry}});
    answers.actOnDialog([&](IFrameWindow& f) {
      EXPECT_EQ(control<corvel::IListBox>(f, 1106).count(), 0) << c.entry;
    });
    answers.answerDialog(2);
    call(0x20);
    ASSERT_EQ(messages.shown.size(), 1u) << c.entry;
    EXPECT_EQ(messages.shown[0].id, c.id);
    EXPECT_EQ(messages.shown[0].helpId, c.help);
    EXPECT_EQ(messages.shown[0].style, kStyleError);
  }
}

TEST_F(BindDialogs, EntryModuleLibraryQualifiesOnlyATypedName) {
  answers.answerDialogAsUser(1, {{1111, "*FIRST"}, {1113, "MYLIB"}});
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_TRUE(f.isModal()) << "the dialog stays open";
    EXPECT_EQ(messages.ids(), std::vector<std::string>{"BND0126E"});
    EXPECT_EQ(messages.shown.at(0).helpId, 14066u);
    EXPECT_EQ(messages.shown.at(0).owner, &f);
  });
  answers.answerDialogAsUser(1, {{1111, "mymod"}});
  call(0x20);
  EXPECT_EQ(answers.unanswered(), 0);
  RawRecord want(bytesOf(defaults()));
  want.i16(6668, -1).text(6670, "MYMOD").i16(6682, -1).text(6684, "MYLIB");
  EXPECT_EQ(diff(record, want.bytes()), "");
  EXPECT_EQ(commandTemplate, "&C  PGM(&L/&F) ENTMOD(MYLIB/MYMOD) ");
}

TEST_F(BindDialogs, TextAndReplace) {
  // An empty TEXT is *BLANK; typed text keeps its leading blanks; REPLACE follows its box.
  answers.answerDialogAsUser(1, {{1115, ""}, {1116, "1"}});
  call(0x20);
  RawRecord got(record);
  EXPECT_EQ(got.getI16(6612), 2);
  EXPECT_EQ(got.getI16(6666), 1);

  answers.answerDialogAsUser(1, {{1115, "  My program"}, {1116, "0"}});
  call(0x20);
  RawRecord want(bytesOf(defaults()));
  want.i16(6612, -1).text(6614, "  My program").i16(6666, 0);
  EXPECT_EQ(diff(record, want.bytes()), "");
  EXPECT_EQ(commandTemplate, "&C  PGM(&L/&F) REPLACE(*NO)  TEXT('  My program') ");
}

TEST_F(BindDialogs, PointerOnTheReplaceBoxShowsItsDefaultInTheStatusLine) {
  answers.actOnDialog([&](IFrameWindow& f) {
    auto& dialog = dynamic_cast<PromptDialog&>(f);
    corvel::testkit::hover(*f.windowWithId(1116));
    EXPECT_EQ(dialog.infoArea().shownText(), "REPLACE(*YES)");
    corvel::testkit::hover(*f.windowWithId(1115));
    EXPECT_EQ(dialog.infoArea().shownText(), "");
  });
  answers.answerDialog(2);
  call(0x20);
}

TEST_F(BindDialogs, OkRectangleFedBackPlacesTheDialogAtTheSameOrigin) {
  record = bytesOf(defaults());
  answers.answerDialog(1);
  call(0x20);
  const std::vector<int32_t> first(rectangle, rectangle + 4);
  EXPECT_EQ(first[0], 30);
  EXPECT_EQ(first[1], 40);
  EXPECT_GT(first[2], first[0]);
  EXPECT_GT(first[3], first[1]);

  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(f.frameRect().left, first[0]);
    EXPECT_EQ(f.frameRect().top, first[1]);
  });
  answers.answerDialog(1);
  call(0x20);
  EXPECT_EQ(std::vector<int32_t>(rectangle, rectangle + 4), first);
}

TEST_F(BindDialogs, ClosingTheFrameIsCancel) {
  record = bytesOf(defaults());
  const std::string in = record;
  answers.answerDialogAsUser(TestResponder::closeBox, {{1116, "1"}});
  call(0x20);
  EXPECT_EQ(diff(record, in), "");
  EXPECT_EQ(rectangle[2], -7);
  EXPECT_EQ(commandTemplate, "&C  PGM(&L/&F)");
}

TEST_F(BindDialogs, ServiceProgramListInsertsBeforeTheSelectionAndOkCommitsPastMainCancel) {
  RawRecord in(bytesOf(defaults()));
  in.i16(8920, 2).list(7812, {"A/B"});
  record = in.bytes();
  answers.answerDialog(1118);
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(f.id(), 1600u);
    EXPECT_TRUE(control<corvel::IRadioButton>(f, 1603).isSelected());
    EXPECT_TRUE(f.windowWithId(1605)->isEnabled());
    corvel::testkit::enterField(f, 1606, "A/B");
    EXPECT_EQ(control<corvel::IEntryField>(f, 1605).text(), "A/B");
    EXPECT_TRUE(f.windowWithId(1609)->isEnabled()) << "Remove with an item selected";
    corvel::testkit::enterField(f, 1605, "c/d");
    control<corvel::IPushButton>(f, 1608).click();
    auto& list = control<corvel::IListBox>(f, 1606);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.itemText(0), "C/D");
    EXPECT_EQ(list.itemText(1), "A/B");
  });
  answers.answerDialogAsUser(1, {{1602, "1"}});
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(f.id(), 1100u) << "back on the main page";
    EXPECT_NE(preview(f).find(" BNDSRVPGM(*NONE) "), std::string::npos) << preview(f);
  });
  answers.answerDialog(2);
  call(0x20);
  EXPECT_EQ(answers.unanswered(), 0);
  EXPECT_EQ(diff(record, in.bytes()), "") << "the main page's Cancel leaves the record";
  EXPECT_EQ(commandTemplate, "&C  PGM(&L/&F) BNDSRVPGM(*NONE) ")
      << "but the template is built from what the list dialog committed";
}

TEST_F(BindDialogs, ServiceProgramListOkPacksTheItemsWhateverTheChoice) {
  answers.answerDialog(1118);
  answers.answerDialogAsUser(1608, {{1603, "1"}, {1605, "MYLIB/ABC*"}});
  answers.answerDialogAsUser(1608, {{1605, "*LIBL/X"}});
  answers.answerDialogAsUser(1, {{1602, "1"}});
  answers.answerDialog(1);
  call(0x20);
  RawRecord want(bytesOf(defaults()));
  want.i16(8920, 1).list(7812, {"MYLIB/ABC*", "*LIBL/X"});
  EXPECT_EQ(diff(record, want.bytes()), "");
}

TEST_F(BindDialogs, BindingDirectoryNamesMayNotBeGeneric) {
  answers.answerDialog(1120);
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(f.id(), 1500u);
    // The list radio button shares its id with the canvas it sits on; the omit button is 1501.
    control<corvel::IRadioButton>(f, 1503).click();
    corvel::testkit::enterField(f, 1505, "MYLIB/ABC*");
    control<corvel::IPushButton>(f, 1508).click();
    EXPECT_EQ(control<corvel::IListBox>(f, 1506).count(), 0);
  });
  answers.answerDialog(2);
  answers.answerDialog(1);
  call(0x20);
  EXPECT_EQ(messages.ids(), std::vector<std::string>{"BND0131E"});
  EXPECT_EQ(messages.shown.at(0).helpId, 14071u);
  EXPECT_EQ(diff(record, bytesOf(defaults())), "") << "the list dialog's Cancel wrote nothing";
}

TEST_F(BindDialogs, BrowsedObjectsAreCheckedAndANoStopsTheRest) {
  std::vector<std::string> askedTypes;
  setHostObjectSource([&](const std::vector<std::string>& types) {
    askedTypes = types;
    return std::vector<HostObject>{{"SYS", "LIB", "A", "*BNDDIR"},
                                   {"SYS", "LIB", "OLD", "*BNDDIR"},
                                   {"SYS", "1BAD", "X", "*BNDDIR"},
                                   {"SYS", "LIB", "C", "*SRVPGM"}};
  });
  RawRecord in(bytesOf(defaults()));
  in.i16(7808, 2).list(6700, {"LIB/OLD"});
  record = in.bytes();
  messages.answers = {1, MsgInfo::No};
  answers.answerDialog(1120);
  answers.answerDialog(1507);
  answers.answerDialog(1, {{IFileQMWDialog::listId, "SYS>LIB/A"},
                           {IFileQMWDialog::listId, "SYS>LIB/OLD"},
                           {IFileQMWDialog::listId, "SYS>1BAD/X"},
                           {IFileQMWDialog::listId, "SYS>LIB/C"}});
  answers.actOnDialog([&](IFrameWindow& f) {
    auto& list = control<corvel::IListBox>(f, 1506);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.itemText(0), "LIB/OLD");
    EXPECT_EQ(list.itemText(1), "LIB/A");
  });
  answers.answerDialog(1);
  answers.answerDialog(1);
  call(0x20);
  EXPECT_EQ(answers.unanswered(), 0);
  EXPECT_EQ(askedTypes, (std::vector<std::string>{"*BNDDIR", "*SRVPGM"}));
  ASSERT_EQ(messages.ids(), (std::vector<std::string>{"BND0133I", "BND0143W"}));
  EXPECT_NE(messages.shown[0].text.find("LIB/OLD"), std::string::npos);
  EXPECT_EQ(messages.shown[1].style, kStyleQuestion);
  EXPECT_EQ(messages.shown[1].helpId, 14081u);
  RawRecord want(bytesOf(defaults()));
  want.i16(7808, 2).list(6700, {"LIB/OLD", "LIB/A"});
  EXPECT_EQ(diff(record, want.bytes()), "");
}

TEST_F(BindDialogs, OptionsRefuseNowarnWithDuplicatesAndCheckTheTargetRelease) {
  answers.answerDialog(1119);
  answers.answerDialogAsUser(1, {{1302, "1"}, {1304, "2"}, {1306, "1"}, {1308, "0"}});
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(f.id(), 1300u);
    EXPECT_TRUE(f.isModal());
    IWindow* box = f.windowWithId(1308);
    EXPECT_TRUE(corvel::testkit::waitFor([&] { return box->hasFocus(); }, 1000));
    EXPECT_EQ(bind::context().state->working.option[0], 1) << "OPTION 1 stored before the refusal";
    EXPECT_EQ(bind::context().state->saved.option[0], 2);
  });
  answers.answerDialogAsUser(1, {{1308, "2"}, {1325, "V4R1"}});
  answers.answerDialogAsUser(1, {{1325, "V4R1M0"}});
  answers.answerDialog(2);
  record = bytesOf(defaults());
  const std::string in = record;
  call(0x20);
  EXPECT_EQ(answers.unanswered(), 0);

  std::vector<TestResponder::Shown> boxes;
  for (const auto& s : answers.shown())
    if (s.kind == TestResponder::Kind::messageBox) boxes.push_back(s);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "BND0145W");
  EXPECT_EQ(boxes[0].text, "*NOWARN is mutually exclusive with *NODUPPROC and *NODUPVAR.");
  EXPECT_EQ(errorLog().find("BND0145W"), std::string::npos) << "the box is not logged";

  ASSERT_EQ(messages.ids(), std::vector<std::string>{"BND0144E"});
  EXPECT_EQ(messages.shown[0].helpId, 14082u);

  EXPECT_EQ(diff(record, in), "") << "main Cancel";
  EXPECT_EQ(commandTemplate, "&C  PGM(&L/&F) OPTION(*GEN *DUPVAR ) TGTRLS(V4R1M0)");
}

TEST_F(BindDialogs, OptionsStoreEveryKeywordAndCommitTheWholeRecord) {
  answers.answerDialogAsUser(1119, {{1116, "1"}});  // a main page change, committed with it
  answers.answerDialogAsUser(1, {{1310, "1"},
                                 {1312, "0"},
                                 {1314, "1"},
                                 {1319, "*CALLER"},
                                 {1321, "*FULL"},
                                 {1323, "*OWNER"},
                                 {1317, "authl"},
                                 {1325, "*PRV"}});
  answers.answerDialog(1);
  call(0x20);
  bind::BindRecord want = defaults();
  want.replace = 1;
  want.option[4] = 1;
  want.alwupd = 0;
  want.alwrinz = 1;
  want.actgrpSelector = 2;
  want.detail = 4;
  want.usrprf = 2;
  want.autSelector = -1;
  std::memcpy(want.aut, "AUTHL", 5);
  want.tgtrlsSelector = 2;
  std::memcpy(want.tgtrls, "*PRV", 4);
  EXPECT_EQ(diff(record, bytesOf(want)), "");
}

TEST_F(BindDialogs, ExportSourceChecksForAServiceProgram) {
  answers.answerDialog(1119);
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(f.id(), 1400u);
    EXPECT_NE(f.windowWithId(1403), nullptr);
    EXPECT_EQ(dynamic_cast<PromptDialog&>(f).clientCanvas().columnWidth(4), 15)
        << "the fixed column between labels and boxes";
  });
  answers.answerDialogAsUser(1, {{1405, "MYLIB"}, {1403, ""}});
  answers.answerDialogAsUser(1, {{1405, ""}, {1407, "1BAD"}});
  answers.answerDialogAsUser(1, {{1407, "mbr"}});
  answers.answerDialog(1);
  call(0);
  EXPECT_EQ(messages.ids(), (std::vector<std::string>{"BND0139E", "BND0140E"}));
  bind::BindRecord want = defaults();
  want.srcmbrSelector = -1;
  std::memcpy(want.srcmbr, "MBR", 3);
  std::memcpy(want.tgtrls, "*CMDDFT", 7);  // the checked text is stored whatever the choice
  EXPECT_EQ(diff(record, bytesOf(want)), "");
  EXPECT_EQ(commandTemplate, "&C  SRVPGM(&L/&F) SRCMBR(MBR) ");
}

TEST_F(BindDialogs, TypedQuotedNamesAreStoredInTheWorkstationCodePage) {
  // A quoted name may hold any letter; the record keeps it in code page 1252, as it keeps the
  // description, and the next opening shows it as typed.
  answers.answerDialog(1119);
  answers.answerDialogAsUser(1, {{1319, "\"\u00C9T\u00C9\""}, {1407, "\"M\u00C9M\""}});
  answers.answerDialog(1);
  call(0);
  EXPECT_EQ(record.substr(8938, 6), std::string("\"\xC9T\xC9\"\0", 6));
  EXPECT_EQ(record.substr(9012, 6), std::string("\"M\xC9M\"\0", 6));
  answers.answerDialog(1119);
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(control<corvel::IComboBox>(f, 1319).text(), "\"\u00C9T\u00C9\"");
    EXPECT_EQ(control<corvel::IComboBox>(f, 1407).text(), "\"M\u00C9M\"");
  });
  answers.answerDialog(2);
  answers.answerDialog(2);
  call(0);
  EXPECT_EQ(answers.unanswered(), 0);
}

TEST_F(BindDialogs, ListEntriesAreStoredInTheWorkstationCodePage) {
  answers.answerDialog(1118);
  answers.answerDialogAsUser(1608, {{1603, "1"}, {1605, "LIB/\"S\u00C9\""}});
  answers.answerDialog(1);
  answers.answerDialogAsUser(1108, {{1103, "1"}, {1105, "LIB/\"M\u00C9\""}});
  answers.answerDialog(1);
  call(0x20);
  RawRecord want(bytesOf(defaults()));
  want.i16(8920, 2).list(7812, {"LIB/\"S\xC9\""}).i16(0, 2).list(4, {"LIB/\"M\xC9\""});
  EXPECT_EQ(diff(record, want.bytes()), "");
  answers.answerDialog(1118);
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(control<corvel::IListBox>(f, 1606).itemText(0), "LIB/\"S\u00C9\"");
  });
  answers.answerDialog(2);
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(control<corvel::IListBox>(f, 1106).itemText(0), "LIB/\"M\u00C9\"");
  });
  answers.answerDialog(2);
  call(0x20);
  EXPECT_EQ(answers.unanswered(), 0);
}

TEST_F(BindDialogs, ThreeStateBoxesShowTheirWordsAndResetReloadsTheSavedRecord) {
  answers.answerDialog(1119);
  answers.actOnDialog([&](IFrameWindow& f) {
    auto& box = control<corvel::I3StateCheckBox>(f, 1302);
    auto& value = control<corvel::IStaticText>(f, 1303);
    EXPECT_EQ(value.text(), "*CMDDFT");
    box.click();
    EXPECT_EQ(value.text(), "*NOGEN");
    box.click();
    EXPECT_EQ(value.text(), "*GEN");
    box.click();
    EXPECT_EQ(value.text(), "*CMDDFT");
    box.click();
    corvel::testkit::enterField(f, 1317, "*ALL");
    control<corvel::IPushButton>(f, 1327).click();
    EXPECT_EQ(box.state(), corvel::I3StateCheckBox::indeterminate);
    EXPECT_EQ(value.text(), "*CMDDFT");
    EXPECT_EQ(control<corvel::IComboBox>(f, 1317).text(), "*CMDDFT");
    auto& dialog = dynamic_cast<PromptDialog&>(f);
    corvel::testkit::hover(box);
    EXPECT_EQ(dialog.infoArea().shownText(), "OPTION(*GEN)");
  });
  answers.answerDialog(2);
  answers.answerDialog(2);
  call(0x20);
  EXPECT_EQ(answers.unanswered(), 0);
}

TEST_F(BindDialogs, SelectorsOutsideTheirTablesStillOpenTheDialogs) {
  // A record from another writer may hold any value; the dialogs still open, a list without
  // entry field showing its first value.
  RawRecord in(bytesOf(defaults()));
  in.i16(6668, 9).i16(6612, 7).i16(8950, 9).i16(8952, -3).i16(8954, 40);
  record = in.bytes();
  answers.answerDialog(1119);
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(control<corvel::IComboBox>(f, 1321).text(), "*CMDDFT");
  });
  answers.answerDialog(2);
  answers.answerDialog(2);
  call(0x20);
  EXPECT_EQ(answers.unanswered(), 0);
  EXPECT_EQ(diff(record, in.bytes()), "");
}

TEST_F(BindDialogs, DefaultsResetsEveryKeywordResetOnlyTheMainPage) {
  RawRecord in(bytesOf(defaults()));
  in.i16(8950, 4).i16(6666, 1);
  record = in.bytes();
  answers.answerDialogAsUser(1124, {{1116, "0"}});
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(control<corvel::I3StateCheckBox>(f, 1116).state(), corvel::I3StateCheckBox::checked);
  });
  answers.answerDialog(1125);
  answers.answerDialog(1);
  call(0x20);
  EXPECT_EQ(diff(record, bytesOf(defaults())), "");
}

TEST_F(BindDialogs, OkStaysTheDefaultButtonAcrossAModuleBrowse) {
  // The bind page's Browse never takes the default role (the update page's does).
  answers.answerDialogAsUser(1107, {{1103, "1"}});
  answers.answerDialog(2);  // the host list cancelled
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_TRUE(control<corvel::IPushButton>(f, 1).isDefault());
    EXPECT_FALSE(control<corvel::IPushButton>(f, 1107).isDefault());
  });
  answers.answerDialog(2);
  call(0x20);
  EXPECT_EQ(answers.unanswered(), 0);
}

TEST_F(BindDialogs, BrowsedModulesStopAtOneHundred) {
  std::vector<std::string> stored;
  for (int i = 1; i <= 98; ++i) stored.push_back("L/M" + std::to_string(i));
  bind::BindRecord in = defaults();
  in.moduleSelector = 2;
  packList(in.module, stored);
  record = bytesOf(in);
  setHostObjectSource([](const std::vector<std::string>& types) {
    EXPECT_EQ(types, std::vector<std::string>{"*MODULE"});
    std::vector<HostObject> objects;
    for (const char* n : {"N1", "N2", "N3", "N4", "N5"}) objects.push_back({"SYS", "L", n, "*MODULE"});
    return objects;
  });
  answers.answerDialog(1107);
  TestResponder::Fields all;
  for (const char* n : {"N1", "N2", "N3", "N4", "N5"})
    all.emplace_back(IFileQMWDialog::listId, std::string("SYS>L/") + n);
  answers.answerDialog(1, all);
  answers.actOnDialog([&](IFrameWindow& f) {
    // At one hundred Browse opens no list any more.
    control<corvel::IPushButton>(f, 1107).click();
  });
  answers.answerDialog(1);
  call(0x20);
  EXPECT_EQ(answers.unanswered(), 0);
  int hostLists = 0;
  for (const auto& s : answers.shown()) hostLists += s.id == IFileQMWDialog::dialogId;
  EXPECT_EQ(hostLists, 1);
  stored.push_back("L/N1");
  stored.push_back("L/N2");
  bind::BindRecord want = in;
  packList(want.module, stored);
  EXPECT_EQ(diff(record, bytesOf(want)), "");
}

TEST_F(BindDialogs, FullObjectListTakesNoMoreNames) {
  std::vector<std::string> names;
  for (int i = 1; i <= 48; ++i) names.push_back("L/S" + std::to_string(i));
  bind::BindRecord in = defaults();
  in.bndsrvpgmSelector = 2;
  packList(in.bndsrvpgm, names);
  record = bytesOf(in);
  setHostObjectSource([](const std::vector<std::string>&) {
    std::vector<HostObject> objects;
    for (const char* n : {"T1", "T2", "T3", "T4", "T5"}) objects.push_back({"SYS", "L", n, "*SRVPGM"});
    return objects;
  });
  answers.answerDialog(1118);
  answers.answerDialog(1607);
  TestResponder::Fields all;
  for (const char* n : {"T1", "T2", "T3", "T4", "T5"})
    all.emplace_back(IFileQMWDialog::listId, std::string("SYS>L/") + n);
  answers.answerDialog(1, all);
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(control<corvel::IListBox>(f, 1606).count(), 50);
    corvel::testkit::enterField(f, 1605, "L/NEW");
    EXPECT_FALSE(f.windowWithId(1608)->isEnabled()) << "a full list enables no Add";
  });
  answers.answerDialog(1);
  answers.answerDialog(1);
  call(0x20);
  EXPECT_EQ(answers.unanswered(), 0);
  names.push_back("L/T1");
  names.push_back("L/T2");
  bind::BindRecord want = in;
  packList(want.bndsrvpgm, names);
  EXPECT_EQ(diff(record, bytesOf(want)), "");
}

TEST_F(BindDialogs, AddLeftEnabledBeforeABrowseFillsTheListAddsNothing) {
  std::vector<std::string> names;
  for (int i = 1; i <= 45; ++i) names.push_back("LIBRARY001/SRVPGM" + std::to_string(1000 + i));
  bind::BindRecord in = defaults();
  in.bndsrvpgmSelector = 2;
  packList(in.bndsrvpgm, names);
  record = bytesOf(in);
  setHostObjectSource([](const std::vector<std::string>&) {
    std::vector<HostObject> objects;
    for (int i = 1; i <= 5; ++i) objects.push_back({"SYS", "LIBRARY001", "SRVPGM200" + std::to_string(i), "*SRVPGM"});
    return objects;
  });
  TestResponder::Fields all;
  for (int i = 1; i <= 5; ++i)
    all.emplace_back(IFileQMWDialog::listId, "SYS>LIBRARY001/SRVPGM200" + std::to_string(i));
  answers.answerDialog(1118);
  answers.answerDialogAsUser(1607, {{1605, "LIBRARY001/TYPEDNAME1"}});  // Add is on, Browse pressed
  answers.answerDialog(1, all);
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(control<corvel::IListBox>(f, 1606).count(), 50);
    control<corvel::IPushButton>(f, 1608).click();
    EXPECT_EQ(control<corvel::IListBox>(f, 1606).count(), 50) << "a full list takes no typed name";
  });
  answers.answerDialog(1);
  answers.answerDialog(1);
  call(0x20);
  EXPECT_EQ(answers.unanswered(), 0);
  for (int i = 1; i <= 5; ++i) names.push_back("LIBRARY001/SRVPGM200" + std::to_string(i));
  bind::BindRecord want = in;
  packList(want.bndsrvpgm, names);
  EXPECT_EQ(diff(record, bytesOf(want)), "");
}

TEST_F(BindDialogs, RemoveAsksFirstAndResetRestoresTheSavedList) {
  RawRecord in(bytesOf(defaults()));
  in.i16(8920, 2).list(7812, {"A/B", "C/D"});
  record = in.bytes();
  messages.answers = {MsgInfo::No, MsgInfo::Yes};
  answers.answerDialog(1118);
  answers.answerDialogAsUser(1609, {{1606, "A/B"}});
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(control<corvel::IListBox>(f, 1606).count(), 2) << "No keeps the entry";
  });
  answers.answerDialogAsUser(1609, {{1606, "A/B"}});
  answers.actOnDialog([&](IFrameWindow& f) {
    auto& list = control<corvel::IListBox>(f, 1606);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.itemText(0), "C/D");
    EXPECT_EQ(control<corvel::IEntryField>(f, 1605).text(), "");
    control<corvel::IPushButton>(f, 1611).click();
    EXPECT_EQ(list.count(), 2) << "Reset brings back the saved list";
  });
  answers.answerDialog(2);
  answers.answerDialog(1);
  call(0x20);
  ASSERT_EQ(messages.ids(), (std::vector<std::string>{"BND0141W", "BND0141W"}));
  EXPECT_EQ(messages.shown[0].style, kStyleQuestion);
  EXPECT_EQ(diff(record, in.bytes()), "");
}

TEST(BindPrompterLibrary, TheExportShowsTheMainDialog) {
  corvel::testkit::ensureApplication();
  testing::PrompterLibrary lib("bindprompt");
  ASSERT_TRUE(lib.loaded());
  TestResponder answers;
  answers.answerDialog(2);
  std::string record;
  std::string commandTemplate = "(previous)";
  int32_t rect[4] = {1, 2, 3, 4};
  lib.call(0x20, record, commandTemplate, rect);
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_EQ(answers.shown()[0].id, 1100u);
  EXPECT_EQ(record, "");
  EXPECT_EQ(rect[2], 3);
  EXPECT_EQ(commandTemplate, "&C  PGM(&L/&F)");
}

// A program with no window loop of its own that shows a prompter's dialog: the layer's own
// window thread serves it, and the program still ends cleanly when it exits, its window system
// clean-up having run (a child, so that the exit is the program's own).
TEST(BindPrompterLibrary, AProgramWithoutAWindowLoopEndsCleanlyAfterTheDialog) {
  if (corvel::IApplication::isInitialized()) GTEST_SKIP() << "needs a process of its own (ctest runs it so)";
  std::fflush(nullptr);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    testing::PrompterLibrary lib("bindprompt");
    auto* answers = new TestResponder;
    answers->answerDialog(2);
    std::string record, commandTemplate;
    lib.call(0x20, record, commandTemplate);
    const bool shown = answers->shown().size() == 1;
    delete answers;
    std::exit(shown ? 0 : 3);  // as the program's main returns: the clean-up of exit runs
  }
  int status = 0;
  const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  pollfd ended{pidFd, POLLIN, 0};
  if (pidFd >= 0) ::poll(&ended, 1, 60000);
  const pid_t done = ::waitpid(child, &status, pidFd >= 0 ? WNOHANG : 0);
  if (pidFd >= 0) ::close(pidFd);
  if (done == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the program did not end";
  }
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace prompters
