// The RPG compile prompter's dialogs, driven offscreen through the test responder: fields set,
// buttons pressed, the record and template compared byte for byte.
#include <gtest/gtest.h>

#include "corvel/controls.h"
#include "corvel/resources.h"
#include "corvel/test_responder.h"
#include "dialog_support.h"
#include "prompters/hostopen.h"
#include "prompters/rpg/dialogs.h"
#include "support.h"

namespace prompters {
namespace {

using corvel::IFrameWindow;
using corvel::testkit::TestResponder;
using testing::bytesOf;
using testing::control;
using testing::diff;
using testing::Messages;
using testing::RawRecord;

rpg::RpgRecord defaults() {
  rpg::RpgRecord r{};
  rpg::setDefaults(&r);
  return r;
}

std::string rpgPreview(IFrameWindow& f) { return control<corvel::IMultiLineEdit>(f, 1233).text(); }

class RpgDialogs : public testing::PromptDialogTest<rpg::RpgRecord> {
 protected:
  void call(uint32_t flagWord = 0) {
    const Prompter<rpg::RpgRecord> p{rpg::values,   rpg::setDefaults, rpg::buildCommand,
                         rpg::titleFor, rpg::context(),  &rpg::dialogUi()};
    objectInfo = "SYSA";
    run(p, flagWord);
  }
};

TEST_F(RpgDialogs, DefaultsPreviewAndTypedSpecialValues) {
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(f.id(), 1200u);
    EXPECT_EQ(f.title(), "Create RPG Program (CRTRPGPGM)");
    EXPECT_EQ(rpgPreview(f),
              "CRTRPGPGM  PGM(&L/&M)  SRCFILE(&L/&F) SRCMBR(&M) OPTION(*SRCDBG )  CVTOPT(*NONE) ");
    EXPECT_FALSE(f.windowWithId(1206)->isEnabled()) << "no generation level given";
  });
  answers.answerDialogAsUser(1234, {{1202, "*srcmbr"}, {1209, ""}});
  call();
  rpg::RpgRecord want = defaults();
  want.pgmNameSelector = 2;
  want.textSelector = 2;
  EXPECT_EQ(diff(record, bytesOf(want)), "");
  EXPECT_NE(commandTemplate.find("TEXT(*BLANK)"), std::string::npos) << commandTemplate;
}

TEST_F(RpgDialogs, ProgramChecksAndTypedNames) {
  answers.answerDialogAsUser(1234, {{1202, ""}, {1204, "MYLIB"}});
  answers.answerDialogAsUser(1234, {{1202, "payroll"}, {1209, "Pay run"}});
  call();
  ASSERT_EQ(messages.ids(), std::vector<std::string>{"RPG0163E"});
  EXPECT_EQ(messages.shown[0].helpId, 11607u);
  rpg::RpgRecord want = defaults();
  want.pgmNameSelector = -1;
  std::memcpy(want.pgmName, "PAYROLL", 7);
  want.pgmLibrarySelector = -1;
  std::memcpy(want.pgmLibrary, "MYLIB", 5);
  want.textSelector = -1;
  std::memcpy(want.text, "Pay run", 7);
  EXPECT_EQ(diff(record, bytesOf(want)), "");
}

TEST_F(RpgDialogs, GenerationLevelFollowsItsRadioButtonsAndSpinButton) {
  answers.actOnDialog([&](IFrameWindow& f) {
    control<corvel::IRadioButton>(f, 1231).click();
    EXPECT_TRUE(f.windowWithId(1206)->isEnabled());
    corvel::testkit::enterField(f, 1206, "7");
    EXPECT_NE(rpgPreview(f).find("GENLVL(7)"), std::string::npos) << rpgPreview(f);
  });
  answers.answerDialog(1234);
  call();
  RawRecord got(record);
  EXPECT_EQ(got.getI16(84), 1);
  EXPECT_EQ(got.getU32(88), 7u);
}

TEST_F(RpgDialogs, ResetKeepsTheDebugChoice) {
  answers.answerDialogAsUser(1220, {{1212, "1"}, {1214, "1"}});
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_TRUE(control<corvel::IRadioButton>(f, 1212).isSelected());
    EXPECT_EQ(control<corvel::I3StateCheckBox>(f, 1214).state(), corvel::I3StateCheckBox::indeterminate)
        << "REPLACE back to the saved record";
  });
  answers.answerDialog(1234);
  call();
  RawRecord got(record);
  EXPECT_EQ(got.getI16(94), 0);
  EXPECT_EQ(got.getI16(98), 1);
}

TEST_F(RpgDialogs, GenerationOptionsOkSurvivesAMainCancelAndXrefIsAnOption) {
  answers.answerDialog(1224);
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(f.id(), 1559u);
    auto& dialog = dynamic_cast<PromptDialog&>(f);
    corvel::testkit::hover(*f.windowWithId(1461));
    EXPECT_EQ(dialog.infoArea().shownText(), "GENOPT(*OPTIMIZE)");
  });
  answers.answerDialogAsUser(1473, {{1461, "1"}, {1463, "1"}});
  answers.answerDialog(1216);
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(f.id(), 1300u);
    EXPECT_EQ(corvel::IResourceLibrary::userResourceLibrary(), "ZRNR4COR")
        << "a closed option dialog leaves the prompter's resource library";
    EXPECT_EQ(control<corvel::I3StateCheckBox>(f, 1303).state(), corvel::I3StateCheckBox::checked);
  });
  answers.answerDialog(1320);
  answers.answerDialog(1235);
  record = bytesOf(defaults());
  const std::string in = record;
  call();
  EXPECT_EQ(answers.unanswered(), 0);
  EXPECT_EQ(diff(record, in), "") << "main Cancel leaves the record";
  const std::size_t genopt = commandTemplate.find("GENOPT(");
  ASSERT_NE(genopt, std::string::npos) << commandTemplate;
  EXPECT_NE(commandTemplate.find("*OPTIMIZE", genopt), std::string::npos) << commandTemplate;
  const std::size_t option = commandTemplate.find("OPTION(");
  ASSERT_NE(option, std::string::npos);
  EXPECT_LT(commandTemplate.find("*XREF", option), commandTemplate.find(")", option)) << commandTemplate;
}

TEST_F(RpgDialogs, IndentChecks) {
  struct Case {
    const char* typed;
    bool accepted;
  } cases[] = {{"ABC", false}, {"'A'''", true}, {"'A''B'", false}, {"'A'B'", false}, {"", true}};
  for (const Case& c : cases) {
    messages.shown.clear();
    answers.clear();
    answers.answerDialog(1216);
    answers.answerDialogAsUser(1318, {{1313, c.typed}});
    if (!c.accepted) answers.answerDialog(1320);
    answers.answerDialog(1234);
    record.clear();
    call();
    EXPECT_EQ(answers.unanswered(), 0) << c.typed;
    RawRecord got(record);
    if (!c.accepted) {
      ASSERT_EQ(messages.ids(), std::vector<std::string>{"RPG0129E"}) << c.typed;
      EXPECT_EQ(messages.shown[0].helpId, 17569u);
    } else if (*c.typed) {
      EXPECT_EQ(got.getI16(112), -1);
      EXPECT_EQ(record.substr(114, 6), std::string("'A'''") + '\0');
    } else {
      EXPECT_EQ(got.getI16(112), 1);
      EXPECT_NE(commandTemplate.find("INDENT(*NONE)"), std::string::npos) << commandTemplate;
    }
  }
}

TEST_F(RpgDialogs, FurtherOptionsCheckReleaseAndSortSequence) {
  answers.answerDialog(1217);
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(f.id(), 1400u);
    auto& languages = control<corvel::IComboBox>(f, 1442);
    EXPECT_EQ(languages.count(), 52) << "no item for the last language id";
    EXPECT_EQ(languages.itemText(51), "English (United Kingdom) (ENG)");
  });
  answers.answerDialogAsUser(1431, {{1410, "V3R1"}});
  answers.answerDialogAsUser(1431, {{1410, "V3R1M0"}, {1438, "*HEX"}, {1440, "MYLIB"}});
  answers.answerDialogAsUser(1431, {{1438, "mytbl"}, {1440, "*LIBL"},
                                    {1442, "English (United Kingdom) (ENG)"}});
  answers.answerDialog(1234);
  call();
  EXPECT_EQ(answers.unanswered(), 0);
  ASSERT_EQ(messages.ids(), (std::vector<std::string>{"RPG0171E", "RPG0143E"}));
  EXPECT_EQ(messages.shown[0].helpId, 11613u);
  EXPECT_EQ(messages.shown[1].helpId, 17586u);
  RawRecord got(record);
  EXPECT_EQ(got.getI16(220), 51);
  EXPECT_EQ(got.getI16(164), -1);
  EXPECT_EQ(record.substr(166, 7), std::string("V3R1M0") + '\0');
  EXPECT_NE(commandTemplate.find(" SRTSEQ(*LIBL/MYTBL) "), std::string::npos) << commandTemplate;
}

TEST_F(RpgDialogs, StoredLanguageWithoutAnItemSurvivesTheFurtherOptionsOk) {
  // ENU is a valid stored language the list does not offer: an OK that did not touch the list
  // keeps it instead of falling back to the command's default.
  rpg::RpgRecord stored = defaults();
  stored.langidSelector = 52;
  record = bytesOf(stored);
  answers.answerDialog(1217);
  answers.answerDialog(1431);
  answers.answerDialog(1234);
  call();
  EXPECT_EQ(answers.unanswered(), 0);
  EXPECT_EQ(RawRecord(record).getI16(220), 52);
  EXPECT_NE(commandTemplate.find(" LANGID(ENU) "), std::string::npos) << commandTemplate;
}

TEST_F(RpgDialogs, ConversionBoxesFollowTheirGroupBox) {
  answers.answerDialog(1217);
  answers.actOnDialog([&](IFrameWindow& f) {
    auto& group = control<corvel::I3StateCheckBox>(f, 1413);
    auto& dateTime = control<corvel::ICheckBox>(f, 1414);
    EXPECT_FALSE(dateTime.isEnabled()) << "CVTOPT(*NONE) in the defaults";
    group.click();  // checked: the values
    EXPECT_TRUE(dateTime.isEnabled());
    dateTime.click();
    EXPECT_EQ(control<corvel::IStaticText>(f, 1417).text(), "*DATETIME");
    group.click();  // indeterminate: keyword left out
    EXPECT_FALSE(dateTime.isEnabled());
    EXPECT_EQ(control<corvel::IStaticText>(f, 1417).text(), " ");
    group.click();
    group.click();
    EXPECT_TRUE(dateTime.isSelected()) << "the value boxes keep their states";
    EXPECT_EQ(control<corvel::IStaticText>(f, 1417).text(), "*DATETIME");
  });
  answers.answerDialog(1431);
  answers.answerDialog(1234);
  call();
  RawRecord got(record);
  EXPECT_EQ(got.getI16(228), 1);
  EXPECT_EQ(got.getI16(230), 1);
  EXPECT_NE(commandTemplate.find("CVTOPT(*DATETIME"), std::string::npos) << commandTemplate;
}

TEST_F(RpgDialogs, PickedProgramFillsBothBoxesOnlyFromTheCallsSystem) {
  setHostObjectSource([](const std::vector<std::string>& types) {
    EXPECT_EQ(types, std::vector<std::string>{"*PGM"});
    return std::vector<HostObject>{{"OTHER", "XLIB", "XPGM", "*PGM"}, {"sysa", "MYLIB", "PAYROLL", "*PGM"}};
  });
  answers.answerDialog(1232);
  answers.answerDialog(1, {{IFileQMWDialog::listId, "OTHER>XLIB/XPGM"}});
  answers.answerDialog(1, {{IFileQMWDialog::listId, "sysa>MYLIB/PAYROLL"}});
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(control<corvel::IComboBox>(f, 1202).text(), "PAYROLL");
    EXPECT_EQ(control<corvel::IComboBox>(f, 1204).text(), "MYLIB");
    EXPECT_NE(rpgPreview(f).find(" PGM(MYLIB/PAYROLL) "), std::string::npos) << rpgPreview(f);
  });
  answers.answerDialog(1234);
  call();
  EXPECT_EQ(answers.unanswered(), 0);
  ASSERT_EQ(messages.ids(), std::vector<std::string>{"RPG0126I"}) << "the other system's program";
  EXPECT_EQ(messages.shown[0].helpId, 17566u);
  rpg::RpgRecord want = defaults();
  want.pgmNameSelector = -1;
  std::memcpy(want.pgmName, "PAYROLL", 7);
  want.pgmLibrarySelector = -1;
  std::memcpy(want.pgmLibrary, "MYLIB", 5);
  EXPECT_EQ(diff(record, bytesOf(want)), "");
}

TEST_F(RpgDialogs, PickedProgramThatIsNoHostNameFillsNothing) {
  // What the host list hands back goes into the command only as a valid host name: not cut to
  // ten characters into another name, and never with a parenthesis that would end the value.
  setHostObjectSource([](const std::vector<std::string>&) {
    return std::vector<HostObject>{{"SYSA", "MYLIB", "A)B", "*PGM"},
                                   {"SYSA", "MYLIB", "PAYROLLPGM1", "*PGM"},
                                   {"SYSA", "MY)LIB", "PAYROLL", "*PGM"}};
  });
  for (const char* pick : {"SYSA>MYLIB/A)B", "SYSA>MYLIB/PAYROLLPGM1", "SYSA>MY)LIB/PAYROLL"}) {
    answers.answerDialog(1232);
    answers.answerDialog(1, {{IFileQMWDialog::listId, pick}});
  }
  answers.actOnDialog([&](IFrameWindow& f) {
    EXPECT_EQ(control<corvel::IComboBox>(f, 1202).text(), "*SRCMBR");
    EXPECT_EQ(control<corvel::IComboBox>(f, 1204).text(), "*SRCLIB");
  });
  // An option dialog's OK commits the working record, which a main Cancel then returns to.
  answers.answerDialog(1224);
  answers.answerDialog(1473);
  answers.answerDialog(1235);
  call();
  EXPECT_EQ(answers.unanswered(), 0);
  EXPECT_EQ(messages.ids(), (std::vector<std::string>{"RPG0123E", "RPG0123E", "RPG0124E"}));
  EXPECT_EQ(commandTemplate,
            "&C  PGM(&L/&M)  SRCFILE(&L/&F) SRCMBR(&M) OPTION(*SRCDBG )  CVTOPT(*NONE) ");
}

TEST(RpgPrompterLibrary, TheExportShowsTheMainDialog) {
  corvel::testkit::ensureApplication();
  testing::PrompterLibrary lib("rpgprompt");
  ASSERT_TRUE(lib.loaded());
  TestResponder answers;
  answers.answerDialog(1235);
  std::string record;
  std::string commandTemplate = "(previous)";
  lib.call(0, record, commandTemplate);
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_EQ(answers.shown()[0].id, 1200u);
  EXPECT_EQ(record, "");
  EXPECT_EQ(commandTemplate,
            "&C  PGM(&L/&M)  SRCFILE(&L/&F) SRCMBR(&M) OPTION(*SRCDBG )  CVTOPT(*NONE) ");
}

}  // namespace
}  // namespace prompters
