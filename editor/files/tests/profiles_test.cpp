// The profile chain and the save macro: which profiles a loaded document runs, in which order,
// which ones it skips from then on, and what SAVE runs before it writes.
#include "command_fixture.h"
#include "files/profiles.h"
#include "files/save.h"

#include "commands/setquery.h"
#include "vant_testing/home.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace commandtest {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Profiles live in a directory of the editor path of their own; each one that runs leaves a
// line at the end of the document, so the document's lines tell which ran and in which order.
class Profiles : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    dir = vant::testing::homeDir() + "/profiles-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir + "/path");
    savedPath = root->libraryPath ? root->libraryPath : "";
    std::free(root->libraryPath);
    root->libraryPath = lexstrdup((dir + "/path").c_str());
  }
  void TearDown() override {
    std::free(root->libraryPath);
    root->libraryPath = lexstrdup(savedPath.c_str());
    CommandTest::TearDown();
    fs::remove_all(dir);
  }
  // A profile that adds `tag` as the last line, then runs `more` (command strings).
  void profile(const std::string& name, const std::string& tag, const std::string& more = "") {
    std::ofstream(dir + "/path/" + name) << "'BOTTOM'; 'INSERT " << tag << "'" << more << "\n";
  }
  DocView* load(const std::string& file, const std::string& bytes = "code\n") {
    std::string path = dir + "/" + file;
    std::ofstream(path, std::ios::binary) << bytes;
    DocView* v = make({}, path.c_str());
    EXPECT_EQ(qlqli(v, ("LOAD " + path).c_str()), 0);
    return v;
  }
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir, savedPath;
};

TEST_F(Profiles, ADocumentRunsItsProfilesInOrderEachOnlyWhenFound) {
  struct Case {
    Lines present;  // profile files on the editor path
    const char* file;
    Lines ran;
  } cases[] = {
      {{"PROFSYS.QLU", "cbl.QLL", "cbl.QLU", "PROFILE.QL"}, "x.cbl",
       {"PROFSYS.QLU", "cbl.QLL", "cbl.QLU", "PROFILE.QL"}},
      {{"PROFILE.QL", "cbl.QLU"}, "y.cbl", {"cbl.QLU", "PROFILE.QL"}},
      {{"cbl.QLL", "rpg.QLU"}, "z.cbl", {"cbl.QLL"}},
      {{}, "w.cbl", {}},
      // Without an extension the type is QUIL.
      {{"QUIL.QLL", "QUIL.QLU", "cbl.QLL"}, "noext", {"QUIL.QLL", "QUIL.QLU"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    for (const auto& entry : fs::directory_iterator(dir + "/path")) fs::remove(entry.path());
    for (const std::string& name : c.present) profile(name, name);
    DocView* v = load(c.file);
    Lines expected{"code"};
    expected.insert(expected.end(), c.ran.begin(), c.ran.end());
    EXPECT_EQ(editortest::lines(v->document), expected);
  }
  DocView* v = load("t.cbl");
  char answer[2536] = "";
  lexquer(v, "DOCTYPE", answer);
  EXPECT_EQ(std::string(answer), "DOCTYPE cbl");
}

TEST_F(Profiles, ALanguageProfileMayChooseTheUserProfile) {
  profile("cbl.QLL", "language", "; 'SET PROFILE COB'");
  profile("cbl.QLU", "cbl user");
  profile("COB.QLU", "cob user");
  DocView* v = load("x.cbl");
  EXPECT_EQ(editortest::lines(v->document), (Lines{"code", "language", "cob user"}));
  EXPECT_EQ(std::string(v->document->profileName), "COB");
}

TEST_F(Profiles, AProfileThatAsksIsNotRunAgainForTheDocument) {
  // QUITVIEW of a document's only view answers -4, which a macro passes on as its own.
  profile("PROFSYS.QLU", "system", "; 'QUITVIEW'; exit rc");
  profile("cbl.QLL", "language", "; 'QUITVIEW'; exit rc");
  profile("cbl.QLU", "user");
  profile("PROFILE.QL", "general");
  DocView* v = load("x.cbl");
  EXPECT_EQ(editortest::lines(v->document), (Lines{"code", "system", "language", "user", "general"}));
  // The stages after a skipped one still run; the skipped ones, and the type stage they
  // belong to, do not come again.
  EXPECT_EQ(qulprofiles(v), 0);
  EXPECT_EQ(editortest::lines(v->document),
            (Lines{"code", "system", "language", "user", "general", "general"}));
}

TEST_F(Profiles, AProfileThatFailsEndsTheChainWithItsResult) {
  profile("cbl.QLL", "language", "; 'NOSUCHCOMMAND'; exit rc");
  profile("PROFILE.QL", "general");
  std::string path = dir + "/x.cbl";
  std::ofstream(path) << "code\n";
  DocView* v = make({}, path.c_str());
  EXPECT_LT(qlqli(v, ("LOAD " + path).c_str()), 0);
  EXPECT_EQ(editortest::lines(v->document), (Lines{"code", "language"}));
}

TEST_F(Profiles, EachDocumentGetsItsOwnAutosaveNameAndAnOldFileIsReported) {
  ASSERT_NE(root->macroLogDirectory, nullptr);
  std::string path = dir + "/a.cbl";
  std::ofstream(path) << "code\n";
  DocView* v = make({}, path.c_str());
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", v->document->docNum);
  const std::string autosave = std::string(root->macroLogDirectory) + "/" + hex + ".CBL";
  std::ofstream(autosave) << "left over\n";
  EXPECT_EQ(qlqli(v, ("LOAD " + path).c_str()), 0);  // the old file stops nothing
  ASSERT_NE(v->document->autoName, nullptr);
  EXPECT_EQ(std::string(v->document->autoName), autosave);
  ASSERT_EQ(answers->shown().size(), 1u);
  EXPECT_EQ(answers->shown()[0].text, msg(211, {autosave}));
  EXPECT_EQ(v->document->autosaveMinutes, 15);
  fs::remove(autosave);

  DocView* w = load("b.cbl");
  ASSERT_NE(w->document->autoName, nullptr);
  EXPECT_NE(std::string(w->document->autoName), autosave);
  EXPECT_EQ(answers->shown().size(), 1u);
}

TEST_F(Profiles, OnlyAMarkupDocumentKeepsAFormWidthAfterItsProfiles) {
  // Any other document is laid out to its window (a width of 0), whatever LOAD read or a
  // profile set; a markup document is at least 160 wide, or as wide as its longest line.
  profile("c.QLL", "language", "; 'SET FORMWIDTH 90'");
  struct Case {
    const char* file;
    const char* parser;
    size_t longest;
    int width;
  } cases[] = {
      {"wide.c", "", 300, 0},
      {"narrow.txt", "", 10, 0},
      {"page.gml", "prgml", 10, 160},
      {"wide.gml", "PRGML", 300, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = dir + "/" + c.file;
    std::ofstream(path, std::ios::binary) << std::string(c.longest, 'w') << "\n";
    DocView* v = make({}, path.c_str());
    lexstrset(&v->document->parserName, c.parser);
    ASSERT_EQ(qlqli(v, ("LOAD " + path).c_str()), 0);
    EXPECT_EQ(v->formWidth, c.width);
  }
}

TEST_F(Profiles, SaveRunsTheSaveMacroOnTheDocumentAsSaved) {
  profile("cbl.QLS", "saved by macro");
  DocView* v = load("x.cbl");
  ASSERT_EQ(qlqli(v, "SAVE"), 0);
  EXPECT_EQ(read(dir + "/x.cbl"), "code\nsaved by macro\n");

  // A macro that takes SAVE's kept settings away stops the save.
  profile("cbl.QLS", "again", "; 'RESTORE'");
  logLines();
  EXPECT_EQ(qlqli(v, "SAVE"), -4);
  EXPECT_EQ(logLines().front(), msg(34, {"cbl.QLS"}));
  EXPECT_EQ(read(dir + "/x.cbl"), "code\nsaved by macro\n");

  // With the save stage off, no macro runs.
  ASSERT_EQ(qlqli(v, "SET PROFILES SYSTEM LOAD USER"), 0);
  EXPECT_EQ(qlqli(v, "SAVE"), 0);
  EXPECT_EQ(read(dir + "/x.cbl"), "code\nsaved by macro\nagain\n");
}

TEST_F(Profiles, SaveAllGoesOnAfterASaveMacroEndsDocuments) {
  // The macro ends its own document, and then, in the view that is current after it, the next.
  struct Case {
    const char* macro;
    bool secondEnded;
  } cases[] = {{"'QQUIT'\n", false}, {"'QQUIT'; 'QQUIT'\n", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.macro);
    std::ofstream(dir + "/path/cbl.QLS") << c.macro;
    const std::string a = dir + "/a.cbl", b = dir + "/b.txt";
    fs::remove(b);
    DocView* vb = make({"b"}, b.c_str());
    DocView* va = make({"a"}, a.c_str());
    ASSERT_EQ(rp->currentDocument, va->document);
    Document* db = vb->document;
    va->document->changeCount = db->changeCount = 1;
    Document* da = va->document;
    qlqli(va, "SAVEALL INSERT after");
    auto open = [](Document* d) {
      Document* first = rp->currentDocument;
      for (Document* x = first; x; x = x->next == first ? nullptr : x->next)
        if (x == d) return true;
      return false;
    };
    EXPECT_FALSE(open(da));
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(open(db), !c.secondEnded);
    if (c.secondEnded) {
      EXPECT_FALSE(fs::exists(b));
    } else {
      EXPECT_EQ(read(b), "b\n");
      // The command after the saves runs in the view that is current then.
      EXPECT_EQ(editortest::lines(db), (Lines{"b", "after"}));
    }
    // The ended documents are gone; the one left is dropped here.
    made.clear();
    if (open(db)) editortest::dropDocument(db);
  }
}

TEST_F(Profiles, SaveWritesEveryElementWhateverTheViewShowsAndPutsTheViewBack) {
  DocView* v = load("f.c", "a\n\tb\nc\n");
  ASSERT_EQ(qlqli(v, "SET EXPANDTABS ON"), 0);
  ASSERT_EQ(qlqli(v, "SET FORMWIDTH 40"), 0);
  ASSERT_EQ(qlqli(v, "ALL /c/"), 0);
  uint32_t include = v->includeMask;
  ASSERT_EQ(qlqli(v, "SAVE"), 0);
  EXPECT_EQ(read(dir + "/f.c"), "a\n\tb\nc\n");
  EXPECT_EQ(v->includeMask, include);
  EXPECT_EQ(v->formWidth, 40);
  EXPECT_TRUE(v->viewFlags & VIEW_EXPANDTABS);
  EXPECT_FALSE(v->viewFlags & VIEW_READONLY);
  EXPECT_EQ(v->preservedState, nullptr);
}

// A file opened with QL comes into a document of its own, whose view no setting has touched yet;
// whatever profiles run, SAVE writes back every line the document holds.
TEST_F(Profiles, AFileOpenedWithQlIsSavedWholeWhateverProfilesRan) {
  struct Case {
    Lines present;        // profile files on the editor path
    const char* options;  // QL options after the file name
    const char* edit;     // a command run before SAVE, or none
    std::string saved;
  } cases[] = {
      {{}, "", nullptr, "a1\na2\nb3\n"},
      {{}, "", "CHANGE /a/b/*", "b1\nb2\nb3\n"},
      {{"PROFSYS.QLU", "txt.QLL", "txt.QLU", "PROFILE.QL"}, "", nullptr,
       "a1\na2\nb3\nPROFSYS.QLU\ntxt.QLL\ntxt.QLU\nPROFILE.QL\n"},
      {{"PROFILE.QL"}, "", "MULT ;TOP;CHANGE /a/b/*", "b1\nb2\nb3\nPROFILE.QL\n"},
      {{"PROFILE.QL"}, " -NOPRO", nullptr, "a1\na2\nb3\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    for (const auto& entry : fs::directory_iterator(dir + "/path")) fs::remove(entry.path());
    for (const std::string& name : c.present) profile(name, name);
    const std::string file = dir + "/notes" + std::to_string(n++) + ".txt";
    std::ofstream(file, std::ios::binary) << "a1\na2\nb3\n";
    DocView* from = make({"x"}, "");
    ASSERT_EQ(qlqli(from, ("QL " + file + c.options).c_str()), 2);
    DocView* v = root->currentDocument->views;
    ASSERT_EQ(std::string(v->document->name), file);
    if (c.edit) { ASSERT_EQ(qlqli(v, c.edit), 0); }
    ASSERT_EQ(qlqli(v, "SAVE"), 0);
    EXPECT_EQ(read(file), c.saved);
    EXPECT_EQ(v->document->changeCount, 0);
    EXPECT_EQ(qlqli(v, "QQUIT"), 0);  // the fixture ends only the documents it made
  }
}

}  // namespace
}  // namespace commandtest
