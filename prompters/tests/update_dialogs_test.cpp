// The update prompter's dialogs, driven offscreen through the test responder: fields set,
// buttons pressed, the record and template compared byte for byte.
#include <gtest/gtest.h>

#include "corvel/controls.h"
#include "corvel/resources.h"
#include "corvel/test_responder.h"
#include "dialog_support.h"
#include "prompters/hostopen.h"
#include "prompters/update/dialogs.h"
#include "support.h"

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

update::UpdateRecord defaults() {
  update::UpdateRecord r{};
  update::setDefaults(&r);
  return r;
}

class UpdateDialogs : public testing::PromptDialogTest<update::UpdateRecord> {
 protected:
  void call(uint32_t flagWord) {
    const Prompter<update::UpdateRecord> p{update::values,   update::setDefaults, update::buildCommand,
                         update::titleFor, update::context(),  &update::dialogUi()};
    run(p, flagWord);
  }
};

TEST_F(UpdateDialogs, ServiceProgramShowsExportAndTheUpdsrvpgmPreview) {
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(f.id(), 1200u);
    EXPECT_EQ(f.title(), "Update Service Program (UPDSRVPGM)");
    EXPECT_NE(f.windowWithId(1203), nullptr);
    EXPECT_EQ(preview(f).rfind("UPDSRVPGM  SRVPGM(&L/&F) MODULE(&M) ", 0), 0u) << preview(f);
    EXPECT_EQ(corvel::IResourceLibrary::userResourceLibrary(), "ZRNRIUPR");
  });
  answers.answerDialogAsUser(1, {{1203, "*ALL"}});
  call(0);
  update::UpdateRecord want = defaults();
  want.exportSelector = 3;
  EXPECT_EQ(diff(record, bytesOf(want)), "");
  EXPECT_EQ(record.size(), update::kRecordLength);
}

TEST_F(UpdateDialogs, ProgramHasNoExport) {
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(f.id(), 1100u);
    EXPECT_EQ(f.windowWithId(1203), nullptr);
    EXPECT_EQ(preview(f).rfind("UPDPGM  PGM(&L/&F)", 0), 0u) << preview(f);
  });
  answers.answerDialog(2);
  call(0x80);
  EXPECT_EQ(record, "");
}

TEST_F(UpdateDialogs, ServiceProgramListEntryReachesTheRecordAndTheTemplate) {
  answers.answerDialog(1118);
  answers.answerDialogAsUser(1608, {{1603, "1"}, {1605, "*SRCLIB/SRV1"}});
  answers.answerDialog(1);
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_NE(preview(f).find(" BNDSRVPGM(&L/SRV1 )"), std::string::npos) << preview(f);
  });
  answers.answerDialog(1);
  call(0x80);
  EXPECT_EQ(answers.unanswered(), 0);
  RawRecord want(bytesOf(defaults()));
  want.i16(8848, 2).i16(7740, 1).i32(7744, 13).text(7748, "*SRCLIB/SRV1");
  EXPECT_EQ(diff(record, want.bytes()), "");
  EXPECT_NE(commandTemplate.find(" BNDSRVPGM(&L/SRV1 )"), std::string::npos) << commandTemplate;
}

TEST_F(UpdateDialogs, BadBindingDirectoryNamesShowTheUpdateHelpPanels) {
  answers.answerDialog(1120);
  answers.actOnDialog([&](IFrameWindow& f) {
    control<corvel::IRadioButton>(f, 1503).click();
    for (const char* entry : {"LIB/1BAD", "1BAD/X"}) {
      corvel::testkit::enterField(f, 1505, entry);
      control<corvel::IPushButton>(f, 1508).click();
    }
  });
  answers.answerDialog(2);
  answers.answerDialog(2);
  call(0x80);
  ASSERT_EQ(messages.ids(), (std::vector<std::string>{"UPD0131E", "UPD0132E"}));
  EXPECT_EQ(messages.shown[0].helpId, 14138u);
  EXPECT_EQ(messages.shown[1].helpId, 14139u);
  EXPECT_EQ(messages.shown[0].helpFile, "updprompt.HLP");
}

TEST_F(UpdateDialogs, BrowsedModulesWaitInTheListBoxUntilTheNextAdd) {
  setHostObjectSource([](const std::vector<std::string>&) {
    return std::vector<HostObject>{{"SYS", "LIB", "M1", "*MODULE"}};
  });
  answers.answerDialogAsUser(1107, {{1103, "1"}});
  answers.answerDialog(1, {{IFileQMWDialog::listId, "SYS>LIB/M1"}});
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(control<corvel::IListBox>(f, 1106).count(), 1);
    EXPECT_EQ(update::context().state->working.module.count, 0) << "the record has not taken the browsed name yet";
    EXPECT_EQ(preview(f).find("LIB/M1"), std::string::npos) << preview(f);
    corvel::testkit::enterField(f, 1105, "LIB/M2");
    control<corvel::IPushButton>(f, 1108).click();
    EXPECT_NE(preview(f).find(" MODULE(LIB/M1 LIB/M2 )"), std::string::npos) << preview(f);
  });
  answers.answerDialog(2);
  call(0x80);
}

TEST_F(UpdateDialogs, BrowseKeepsTheModuleListWithinWhatTheRecordHolds) {
  std::vector<std::string> stored;
  for (int i = 1; i <= 300; ++i) stored.push_back("L/M" + std::to_string(i));
  update::UpdateRecord in = defaults();
  in.moduleSelector = 2;
  packList(in.module, stored);
  record = bytesOf(in);
  setHostObjectSource([](const std::vector<std::string>&) {
    return std::vector<HostObject>{{"SYS", "L", "NEW", "*MODULE"}};
  });
  answers.answerDialog(1107);
  answers.answerDialog(1, {{IFileQMWDialog::listId, "SYS>L/NEW"}});
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(control<corvel::IListBox>(f, 1106).count(), 300) << "a full list takes no browsed name";
  });
  answers.answerDialog(1);
  call(0x80);
  EXPECT_EQ(answers.unanswered(), 0);
  EXPECT_EQ(diff(record, bytesOf(in)), "");
}

TEST_F(UpdateDialogs, RpllibIsCheckedAndAnEmptyBoxStoresAnEmptyTypedText) {
  answers.answerDialogAsUser(1, {{1115, "1BAD"}});
  answers.actOnDialog([&](IFrameWindow& f) { EXPECT_TRUE(f.isModal()); });
  answers.answerDialogAsUser(1, {{1115, ""}});
  call(0x80);
  ASSERT_EQ(messages.ids(), std::vector<std::string>{"UPD0144E"});
  EXPECT_EQ(messages.shown[0].helpId, 14146u);
  update::UpdateRecord want = defaults();
  want.rpllibSelector = -1;
  EXPECT_EQ(diff(record, bytesOf(want)), "");
  EXPECT_NE(commandTemplate.find(" RPLLIB() "), std::string::npos) << commandTemplate;
}

TEST_F(UpdateDialogs, NowarnConflictsOnlyWithAnUncheckedDuplicateBox) {
  struct Case {
    const char *procedure, *variable;
    bool refused;
  } cases[] = {{"2", "2", false}, {"1", "0", true}, {"0", "1", true}};
  for (const Case& c : cases) {
    answers.clear();
    answers.answerDialog(1119);
    answers.answerDialogAsUser(1, {{1302, "1"}, {1304, c.procedure}, {1306, c.variable}, {1308, "0"}});
    if (c.refused) {
      answers.actOnDialog([&](IFrameWindow& f) {
        EXPECT_TRUE(f.isModal());
        EXPECT_EQ(update::context().state->working.option[0], 1) << "creation already stored";
      });
      answers.answerDialog(2);
    }
    answers.answerDialog(1);
    record.clear();
    call(0x80);
    EXPECT_EQ(answers.unanswered(), 0);
    int boxes = 0;
    for (const auto& s : answers.shown())
      if (s.kind == TestResponder::Kind::messageBox) {
        ++boxes;
        EXPECT_EQ(s.title, "UPD0145W");
      }
    EXPECT_EQ(boxes, c.refused ? 1 : 0) << c.procedure << c.variable;
    RawRecord got(record);
    if (!c.refused) {
      EXPECT_EQ(got.getI16(8850), 1);
      EXPECT_EQ(got.getI16(8856), 0);
    }
  }
  EXPECT_EQ(errorLog().find("UPD0145W"), std::string::npos);
}

TEST_F(UpdateDialogs, OptionsStoreTrimDetailAndTheExportSource) {
  answers.answerDialog(1119);
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(f.id(), 1400u);
    auto& trim = control<corvel::I3StateCheckBox>(f, 1312);
    auto& value = control<corvel::IStaticText>(f, 1313);
    trim.click();
    EXPECT_EQ(value.text(), "*NOTRIM");
    trim.click();
    EXPECT_EQ(value.text(), "*TRIM");
  });
  answers.answerDialogAsUser(1, {{1405, "*LIBL"}, {1403, ""}});
  answers.answerDialogAsUser(1, {{1405, ""}, {1403, "mysrc"}, {1310, "1"}, {1321, "*BASIC"}});
  answers.answerDialog(1);
  call(0);
  EXPECT_EQ(messages.ids(), std::vector<std::string>{"UPD0139E"});
  EXPECT_EQ(messages.shown.at(0).helpId, 14143u);
  update::UpdateRecord want = defaults();
  want.option[5] = 1;  // trim
  want.option[4] = 1;  // reference resolution
  want.detail = 2;
  want.srcfileSelector = -1;
  std::memcpy(want.srcfile, "MYSRC", 5);
  EXPECT_EQ(diff(record, bytesOf(want)), "");
  EXPECT_NE(commandTemplate.find(" SRCFILE(MYSRC) "), std::string::npos) << commandTemplate;
}

TEST_F(UpdateDialogs, MemberModuleKeepsTheListInTheRecordButLeavesItOut) {
  answers.answerDialogAsUser(1108, {{1103, "1"}, {1105, "LIB/M1"}});
  answers.actOnDialog([&](IFrameWindow& f) {
    control<corvel::IRadioButton>(f, 1101).click();
    EXPECT_FALSE(f.windowWithId(1106)->isEnabled());
    EXPECT_EQ(control<corvel::IListBox>(f, 1106).count(), 1) << "the list stays in the box";
  });
  answers.answerDialog(1);
  call(0x80);
  RawRecord got(record);
  EXPECT_EQ(got.getI16(0), 0);
  EXPECT_EQ(got.getI16(4), 1) << "and in the record";
  EXPECT_EQ(commandTemplate.find("LIB/M1"), std::string::npos) << commandTemplate;
  EXPECT_NE(commandTemplate.find(" MODULE(&M) "), std::string::npos) << commandTemplate;
}

TEST_F(UpdateDialogs, ResetKeepsWhatAnOptionsOkCommittedDefaultsDoesNot) {
  answers.answerDialog(1119);
  answers.answerDialogAsUser(1, {{1312, "1"}});
  answers.answerDialog(1124);
  answers.actOnDialog([&](IFrameWindow&) {
    EXPECT_EQ(update::context().state->working.option[5], 1) << "Reset keeps the options";
  });
  answers.answerDialog(1125);
  answers.actOnDialog([&](IFrameWindow&) {
    EXPECT_EQ(update::context().state->working.option[5], 2) << "Defaults resets them";
  });
  answers.answerDialog(1);
  call(0x80);
  EXPECT_EQ(answers.unanswered(), 0);
  EXPECT_EQ(diff(record, bytesOf(defaults())), "");
}

TEST(UpdatePrompterLibrary, TheExportShowsTheMainDialog) {
  corvel::testkit::ensureApplication();
  testing::PrompterLibrary lib("updprompt");
  ASSERT_TRUE(lib.loaded());
  TestResponder answers;
  answers.answerDialog(2);
  std::string record;
  std::string commandTemplate = "(previous)";
  lib.call(0x80, record, commandTemplate);
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_EQ(answers.shown()[0].id, 1100u);
  EXPECT_EQ(record, "");
  EXPECT_EQ(commandTemplate, "&C  PGM(&L/&F) MODULE(&M) ");
}

}  // namespace
}  // namespace prompters
