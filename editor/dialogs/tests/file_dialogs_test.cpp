// The file dialogs: the command lines they issue from what the platform dialog and the editor's
// own controls answer, the remembered options, the document types of the editor path, and
// whether a document holds text.
#include "command_fixture.h"

#include "dialog_files.h"

#include "dialogs/file_dialogs.h"
#include "files/profiles.h"
#include "window/document_text.h"
#include "quiledit/model.h"
#include "window/dispatch.h"

#include <corvel/dialogs.h>
#include <corvel/frame.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {
namespace fs = std::filesystem;

class FileDialogs : public WithDialogFiles<commandtest::CommandTest> {
 protected:
  void SetUp() override {
    WithDialogFiles::SetUp();
    rememberedfiledialogoptions() = FileDialogOptions{};
    rp->fileDialogPath[0] = 0;
    record("QL");
    record("SAVE");
    record("GET");
  }
  void TearDown() override {
    rp->flags2 &= static_cast<uint8_t>(~ROOT2_RING);
    hwndQuilObject = nullptr;
    WithDialogFiles::TearDown();
  }
  // A document read from a file with CR LF line ends, as the dialogs' own examples have it.
  DocView* dosDocument() {
    DocView* v = make({"x"});
    v->document->lineBreakMode = 1;
    return v;
  }
  void touch(const fs::path& p) { std::ofstream(p) << "/* a profile that does nothing */\n"; }
  std::vector<std::string> issued() {
    std::vector<std::string> out;
    for (const auto& c : calls()) out.push_back(c.command + " " + c.parameters);
    return out;
  }
};

TEST_F(FileDialogs, OpenSaveAsAndGetIssueTheirCommandLines) {
  fs::create_directories(dir_ / "types");
  touch(dir_ / "types" / "c.qll");
  lexstrset(&rp->libraryPath, (dir_ / "types").c_str());
  DocView* v = dosDocument();
  const std::string a = (dir_ / "a.c").string(), b = (dir_ / "b.txt").string();

  // The system box cleared and the type c chosen.
  answers->answerFileDialog({a}, {{1713, "0"}, {1715, "c"}});
  EXPECT_EQ(showFileDialog(v, FDM_OPEN), 0);
  // The set-name box is checked by default; SAVE always replaces.
  answers->answerFileDialog({b});
  EXPECT_EQ(showFileDialog(v, FDM_SAVEAS), 0);
  answers->answerFileDialog({b});
  EXPECT_EQ(showFileDialog(v, FDM_GET), 0);
  // Both save boxes checked: as shown wins over the set-name switch.
  answers->answerFileDialog({b}, {{1713, "1"}, {1714, "1"}});
  EXPECT_EQ(showFileDialog(v, FDM_SAVEAS), 0);
  // The type box cleared sends "/AS" whatever type is chosen; the first entry sends no type.
  answers->answerFileDialog({a}, {{1717, "0"}, {1715, "c"}});
  EXPECT_EQ(showFileDialog(v, FDM_OPEN), 0);
  answers->answerFileDialog({a});
  EXPECT_EQ(showFileDialog(v, FDM_OPEN), 0);
  EXPECT_EQ(issued(), (std::vector<std::string>{
                          "QL \"" + a + "\" /NS /DT c /LB DOS",
                          "SAVE \"" + b + "\" /SN /O /LB DOS",
                          "GET \"" + b + "\" /LB DOS",
                          "SAVE \"" + b + "\" /AS /O /LB DOS",
                          // Open takes the profile boxes from the document each time.
                          "QL \"" + a + "\" /AS /LB DOS",
                          "QL \"" + a + "\" /LB DOS",
                      }));
  EXPECT_EQ(std::string(rp->fileDialogPath), a);
  EXPECT_EQ(answers->unanswered(), 0);
}

TEST_F(FileDialogs, CancelIssuesNothingAndAnOtherModeShowsNoDialog) {
  DocView* v = make({"x"});
  answers->answerFileDialog({});
  EXPECT_EQ(showFileDialog(v, FDM_OPEN), 1);
  EXPECT_EQ(showFileDialog(v, 2), 0);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(answers->shown().size(), 1u);
}

TEST_F(FileDialogs, SaveAsAsksBeforeItNamesAnExistingFile) {
  DocView* v = dosDocument();
  const fs::path target = dir_ / "kept.txt";
  touch(target);
  answers->answerFileDialog({target.string()}).answerMessageBox(corvel::IMessageBox::no);
  EXPECT_EQ(showFileDialog(v, FDM_SAVEAS), 1);
  EXPECT_TRUE(calls().empty());
  answers->answerFileDialog({target.string()}).answerMessageBox(corvel::IMessageBox::yes);
  EXPECT_EQ(showFileDialog(v, FDM_SAVEAS), 0);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].parameters, "\"" + target.string() + "\" /SN /O /LB DOS");
  // A new name asks nothing.
  answers->answerFileDialog({(dir_ / "new.txt").string()});
  EXPECT_EQ(showFileDialog(v, FDM_SAVEAS), 0);
  EXPECT_EQ(calls().size(), 2u);
  EXPECT_EQ(answers->unanswered(), 0);
}

TEST_F(FileDialogs, SeveralFilesWithRingOnShowOnlyTheLastAndANameLosesItsFinalDot) {
  DocView* v = make({"x"});
  rp->flags2 |= ROOT2_RING;
  std::vector<int> hidden;
  // The recorder sees whether the load was to stay unshown.
  static std::vector<int>* seen;
  seen = &hidden;
  comtab[keywordlookup(KW_COMMANDS, "QL", kKeywordCounts[KW_COMMANDS])].handler =
      [](DocView*, char*) {
        seen->push_back(loadHidden);
        return 0;
      };
  answers->answerFileDialog({"/w/one", "/w/two", "/w/MAKEFILE."});
  EXPECT_EQ(showFileDialog(v, FDM_OPEN), 0);
  EXPECT_EQ(hidden, (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(loadHidden, 0);
  EXPECT_EQ(std::string(rp->fileDialogPath), "/w/one");
  // The next dialog starts in that directory with that name offered: nothing else to see here
  // but that a bare name stays whole.
  comtab[keywordlookup(KW_COMMANDS, "QL", kKeywordCounts[KW_COMMANDS])].handler =
      [](DocView*, char* p) {
        seen->push_back(std::string(p).find("MAKEFILE\" ") != std::string::npos ? 2 : 3);
        return 0;
      };
  hidden.clear();
  rp->flags2 &= static_cast<uint8_t>(~ROOT2_RING);
  answers->answerFileDialog({"/w/MAKEFILE."});
  EXPECT_EQ(showFileDialog(v, FDM_OPEN), 0);
  EXPECT_EQ(hidden, (std::vector<int>{2}));
}

TEST_F(FileDialogs, TheLineEndComesFromTheDocumentAndIsRememberedAfterOk) {
  DocView* v = make({"x"});
  v->document->lineBreakMode = 3;
  FileDialogOptions o;
  initFileDialogOptions(o, v, FDM_SAVEAS);
  EXPECT_STREQ(o.lineEnd, "UNIX");
  answers->answerFileDialog({"/w/x"}, {{1716, "LF"}});
  EXPECT_EQ(showFileDialog(v, FDM_GET), 0);
  initFileDialogOptions(o, nullptr, FDM_GET);
  EXPECT_STREQ(o.lineEnd, "LF");
  EXPECT_EQ(calls().back().parameters, "\"/w/x\" /LB LF");
}

TEST_F(FileDialogs, DocumentTypesAlongTheEditorPath) {
  fs::create_directories(dir_ / "one");
  fs::create_directories(dir_ / "two");
  fs::create_directories(dir_ / "one" / "dir.qll");
  touch(dir_ / "one" / "RPGLE.QLU");
  touch(dir_ / "one" / "C.QLL");
  touch(dir_ / "two" / "c.qlu");
  touch(dir_ / "two" / "X.QLS");
  touch(dir_ / "two" / ".hidden.qll");
  std::string path = (dir_ / "one").string() + "/;" + (dir_ / "two").string();
  EXPECT_EQ(documenttypes(path.c_str()).size(), 2u);
  auto types = documenttypes(path.c_str());
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<std::string>{"c", "rpgle"}));
  // A path list of this system's own form.
  path = (dir_ / "one").string() + ":" + (dir_ / "two").string();
  EXPECT_EQ(documenttypes(path.c_str()).size(), 2u);
}

TEST_F(FileDialogs, NewAndChangeProfilesNeedAnOwnerAndRunAsChosen) {
  touch(dir_ / "c.qll");
  lexstrset(&rp->libraryPath, dir_.c_str());
  DocView* v = dosDocument();
  // No owner window: message 554 and nothing else.
  answers->answerMessageBox(corvel::IMessageBox::ok);
  EXPECT_EQ(showNewDialog(v), 0);
  EXPECT_TRUE(calls().empty());

  corvel::IFrameWindow owner("owner", 4242, nullptr);
  hwndQuilObject = reinterpret_cast<void*>(static_cast<uintptr_t>(owner.handle()));
  answers->answerDialog(2);
  EXPECT_EQ(showNewDialog(v), 1);
  // The document's own type is proposed.
  lexstrset(&v->document->docType, "c");
  answers->answerDialog(1, {{1713, "0"}, {1714, "0"}});
  EXPECT_EQ(showNewDialog(v), 0);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].parameters, "\"\" /NS /NP /DT c /LB DOS");

  // Change-profiles shows no line end and issues no command; the type box cleared leaves the
  // type name alone and the type profiles off.
  answers->answerDialog(1, {{1717, "0"}, {1715, "c"}});
  EXPECT_EQ(showChangeProfileDialog(v), 0);
  EXPECT_EQ(calls().size(), 1u);
  EXPECT_EQ(v->document->profileStages & 0x01u, 0u);
  EXPECT_TRUE(!v->document->profileName || std::string(v->document->profileName) != "c");
  // With the box checked the chosen type names the type profiles to run.
  answers->answerDialog(1, {{1717, "1"}, {1715, "c"}});
  EXPECT_EQ(showChangeProfileDialog(v), 0);
  EXPECT_EQ(v->document->profileStages & 0x01u, 0x01u);
  EXPECT_STREQ(v->document->profileName, "c");
  EXPECT_EQ(showChangeProfileDialog(nullptr), 0);
}

TEST_F(FileDialogs, WhetherADocumentIsEmpty) {
  DocView* none = make({});
  DocView* empty = make({""});
  DocView* text = make({"x"});
  DocView* two = make({"", ""});
  EXPECT_EQ(qulIsDocEmpty(none->document), 1);
  EXPECT_EQ(qulIsDocEmpty(empty->document), 1);
  EXPECT_EQ(qulIsDocEmpty(text->document), 0);
  EXPECT_EQ(qulIsDocEmpty(two->document), 0);
}

TEST_F(FileDialogs, TheDispatcherReachesTheDialogsByNumber) {
  DocView* v = make({"x"});
  answers->answerFileDialog({"/w/by-number"});
  EXPECT_EQ(showDialogById(v, 4002), 0);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].command, "QL");
}

}  // namespace
