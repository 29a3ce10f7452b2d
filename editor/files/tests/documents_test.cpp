// QL, GODOC and GOVIEW as a user sees them: which documents and views exist afterwards, which one
// is current, what they hold and what the commands answer.
#include "command_fixture.h"
#include "files/profiles.h"
#include "commands/setquery.h"
#include "files/typed.h"
#include "files/views.h"
#include "screen/screen.h"

#include "vant_testing/home.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <set>

#include <sys/stat.h>

namespace commandtest {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Documents made by the commands under test are dropped at its end, as the fixture's own are.
class Opening : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    dir = vant::testing::homeDir() + "/open-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    before = documents();
    savedPath = root->libraryPath ? root->libraryPath : "";
  }
  void TearDown() override {
    for (Document* d : added()) made.push_back(d);
    std::free(root->libraryPath);
    root->libraryPath = lexstrdup(savedPath.c_str());
    toolsetDialogs = 0;
    CommandTest::TearDown();
    fs::remove_all(dir);
  }
  static std::set<Document*> documents() {
    std::set<Document*> all;
    Document* first = rp->currentDocument;
    for (Document* d = first; d; d = d->next == first ? nullptr : d->next) all.insert(d);
    return all;
  }
  // The documents the commands made (not the test's own), in chain order from the current one.
  std::vector<Document*> added() const {
    std::vector<Document*> out;
    Document* first = rp->currentDocument;
    for (Document* d = first; d; d = d->next == first ? nullptr : d->next)
      if (!before.count(d) && std::find(made.begin(), made.end(), d) == made.end())
        out.push_back(d);
    return out;
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  static void write(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }
  static std::string query(DocView* v, const char* name) {
    char answer[2536] = "";
    lexquer(v, name, answer);
    return answer;
  }
  DocView* current() const { return rp->currentDocument ? rp->currentDocument->views : nullptr; }
  std::string dir, savedPath;
  std::set<Document*> before;
};

TEST_F(Opening, QlLoadsAFileOnceAndThenSwitchesToIt) {
  std::string file = path("a.c");
  write(file, "one\ntwo\n");
  DocView* start = make({"x"}, "start");
  EXPECT_EQ(qlqli(start, ("QL " + file + " -NOSYS").c_str()), 2);
  DocView* v = current();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::string(v->document->name), file);
  EXPECT_EQ(editortest::lines(v->document), (Lines{"one", "two"}));
  EXPECT_EQ(query(v, "RECENTFILECMD"), "RECENTFILECMD QL \"" + file + "\" -NOSYS");
  EXPECT_EQ(query(v, "PROFILES"), "PROFILES Load Save User");

  // Open already: no second document, no second read, the recent-file command stays.
  write(file, "changed on disk\n");
  EXPECT_EQ(qlqli(v, ("QL " + file).c_str()), 3);
  // From another document's view, that document is the current one until QL switches.
  EXPECT_EQ(qlqli(start, ("QL " + file + " -NOPRO").c_str()), 0);
  EXPECT_EQ(current(), v);
  EXPECT_EQ(added().size(), 1u);
  EXPECT_EQ(editortest::lines(v->document), (Lines{"one", "two"}));
  EXPECT_EQ(query(v, "RECENTFILECMD"), "RECENTFILECMD QL \"" + file + "\" -NOSYS");
}

TEST_F(Opening, QlOfAMissingFileStartsAnEmptyDocumentNamedForIt) {
  DocView* start = make({"x"}, "start");
  std::string file = path("nosuch.txt");
  EXPECT_EQ(qlqli(start, ("QL " + file).c_str()), 1);
  DocView* v = current();
  ASSERT_EQ(added().size(), 1u);
  EXPECT_EQ(std::string(v->document->name), file);
  EXPECT_EQ(editortest::lines(v->document), Lines{""});
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(Opening, QlOfAPatternOpensEveryMatchingFile) {
  for (const char* n : {"a.txt", "b.txt", "c.txt", "d.log"}) write(path(n), std::string(n) + "\n");
  DocView* start = make({"x"}, "start");
  EXPECT_EQ(qlqli(start, ("QL " + path("*.txt")).c_str()), 2);
  std::set<std::string> names;
  for (Document* d : added()) {
    names.insert(d->name);
    EXPECT_EQ(editortest::lines(d), Lines{fs::path(d->name).filename().string()});
  }
  EXPECT_EQ(names, (std::set<std::string>{path("a.txt"), path("b.txt"), path("c.txt")}));
  EXPECT_EQ(loadHidden, 0);

  // A pattern that matches nothing opens the name as written.
  EXPECT_EQ(qlqli(start, ("QL " + path("*.none")).c_str()), 1);
  EXPECT_EQ(std::string(current()->document->name), path("*.none"));
}

TEST_F(Opening, QlOfAPatternOpensTheMatchingFilesOnly) {
  // A directory or a pipe that the pattern matches is no file to open: the files after it still
  // open. A bracket is a character of the name, not a set of them.
  fs::create_directories(path("b.txt"));
  ASSERT_EQ(::mkfifo(path("f.txt").c_str(), 0600), 0);
  for (const char* n : {"a.txt", "c.txt", "n[1].txt", "n1.txt", ".hidden.txt"})
    write(path(n), std::string(n) + "\n");
  struct Case {
    const char* pattern;
    int result;
    std::set<std::string> opened;
  } cases[] = {
      {"*.txt", 2, {"a.txt", "c.txt", "n[1].txt", "n1.txt"}},
      {"n[1]*", 2, {"n[1].txt"}},
      // A hidden file is opened by a pattern that names its dot.
      {".h*", 2, {".hidden.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    DocView* start = make({"x"}, "start");
    EXPECT_EQ(qlqli(start, ("QL " + path(c.pattern)).c_str()), c.result);
    std::set<std::string> names;
    for (Document* d : added()) {
      names.insert(fs::path(d->name).filename().string());
      editortest::dropDocument(d);
    }
    EXPECT_EQ(names, c.opened);
  }
}

TEST_F(Opening, QlKnowsAnOpenFileByAnyFormOfItsName) {
  std::string file = path("a.txt");
  write(file, "top\n");
  fs::create_directories(path("sub"));
  DocView* start = make({"x"}, "start");
  ASSERT_EQ(qlqli(start, ("QL " + file).c_str()), 2);
  DocView* v = current();
  for (const std::string& form : {dir + "/./a.txt", dir + "//a.txt", dir + "/sub/../a.txt"}) {
    SCOPED_TRACE(form);
    EXPECT_EQ(qlqli(v, ("QL " + form).c_str()), 3);
    EXPECT_EQ(current(), v);
  }
  EXPECT_EQ(added().size(), 1u);

  // Through a link ".." is the parent of where the link points, as the system reads the name.
  fs::create_directories(path("other/inner"));
  write(path("other/a.txt"), "other\n");
  fs::create_directory_symlink(path("other/inner"), path("ln"));
  EXPECT_EQ(qlqli(v, ("QL " + dir + "/ln/../a.txt").c_str()), 2);
  EXPECT_EQ(editortest::lines(current()->document), Lines{"other"});
  EXPECT_EQ(added().size(), 2u);
}

TEST_F(Opening, QlOpensAFileByItsShortNameInADeepDirectory) {
  // The full name is longer than a name given on the command line may be.
  std::string deep = dir;
  while (deep.size() < 400) deep += "/" + std::string(60, 'd');
  fs::create_directories(deep);
  write(deep + "/a.txt", "deep\n");
  std::string before = fs::current_path().string();
  fs::current_path(deep);
  DocView* start = make({"x"}, "start");
  EXPECT_EQ(qlqli(start, "QL a.txt"), 2);
  EXPECT_EQ(std::string(current()->document->name), deep + "/a.txt");
  EXPECT_EQ(qlqli(start, "QL a.txt"), 0);
  EXPECT_EQ(qlqli(start, "QL b.txt"), 1);
  EXPECT_EQ(added().size(), 2u);
  fs::current_path(before);
}

TEST_F(Opening, QlGivesThePrefixTextWithoutAPrefixFormat) {
  std::string file = path("t.c");
  write(file, "x\n");
  DocView* start = make({"x"}, "start");
  EXPECT_EQ(qlqli(start, ("QL " + file + " -PT \"ab c\"").c_str()), 2);
  EXPECT_EQ(query(current(), "PREFIXDEFAULTTEXT"), "PREFIXDEFAULTTEXT ab c");
}

TEST_F(Opening, QlFindsABareNameAlongTheEditorPath) {
  write(path("lib.rexx"), "say\n");
  std::free(root->libraryPath);
  root->libraryPath = lexstrdup(dir.c_str());
  DocView* start = make({"x"}, "start");
  EXPECT_EQ(qlqli(start, "QL lib.rexx"), 2);
  EXPECT_EQ(std::string(current()->document->name), path("lib.rexx"));
}

TEST_F(Opening, QlOptionsAndTheirFaults) {
  std::string file = path("p.c");
  write(file, "x\n");
  DocView* start = make({"x"}, "start");
  logLines();
  // "/" stands for "-"; a word that is no option is reported and left out.
  EXPECT_EQ(qlqli(start, ("QL \"" + file + "\" /NOPRO -BOGUS -LB DOS").c_str()), 2);
  EXPECT_EQ(logLines().front(), msg(6, {"-BOGUS", "QL"}));
  DocView* v = current();
  EXPECT_EQ(query(v, "PROFILES"), "PROFILES System Load Save");
  EXPECT_EQ(query(v, "LINEBREAK"), "LINEBREAK UNIX");  // the file's own line ends

  // A load that fails leaves no document behind.
  size_t count = added().size();
  fs::create_directories(path("sub"));
  EXPECT_EQ(qlqli(start, ("QL " + path("sub")).c_str()), -11);
  EXPECT_EQ(added().size(), count);

  logLines();
  EXPECT_EQ(qlqli(start, ("QL " + std::string(261, 'n')).c_str()), -1);
  EXPECT_EQ(logLines().front(), msg(254));
  EXPECT_EQ(added().size(), count);
}

TEST_F(Opening, InToolsetModeTheFileCommandsGoToTheHostExtension) {
  DocView* start = make({"x"}, "start");
  toolsetDialogs = 1;
  // No "VANT" module can be found here.
  EXPECT_EQ(lexcall(start, "QL", "MYLIB/QRPGSRC(PGM)"), -10);
  DocView* empty = make({}, "empty");
  EXPECT_EQ(lexcall(empty, "LOAD", "MYLIB/QRPGSRC(PGM)"), -10);
  toolsetDialogs = 0;
  EXPECT_TRUE(added().empty());
}

TEST_F(Opening, GodocSwitchesByNameAndNumberAndCreatesByName) {
  DocView* start = make({"x"}, "start");
  EXPECT_EQ(qlqli(start, "GODOC NAME new"), 2);
  DocView* created = current();
  ASSERT_NE(created, start);
  EXPECT_EQ(std::string(created->document->name), "new");
  EXPECT_EQ(editortest::lines(created->document), Lines{});
  EXPECT_EQ(qlqli(created, "GODOC FIND new2"), 1);
  EXPECT_EQ(current(), created);
  EXPECT_EQ(qlqli(created, "GODOC FIND  new "), 3);
  EXPECT_EQ(qlqli(created, "GODOC NOACT NAME start"), 0);
  EXPECT_EQ(current(), start);
  std::string number = std::to_string(created->document->docNum);
  EXPECT_EQ(qlqli(start, ("GODOC DOCNUM " + number).c_str()), 0);
  EXPECT_EQ(current(), created);
  // Without a keyword the document before the current one in the chain becomes current.
  Document* previous = rp->currentDocument;
  while (previous->next != rp->currentDocument) previous = previous->next;
  EXPECT_EQ(qlqli(created, "GODOC"), 0);
  EXPECT_EQ(rp->currentDocument, previous);
  EXPECT_EQ(added().size(), 1u);
}

TEST_F(Opening, GodocAndGoviewRefuseBadWordsNamesAndNumbers) {
  DocView* v = make({"x"}, "start");
  struct Case {
    const char* line;
    int result;
    std::string message;
  } cases[] = {
      {"GODOC DOCNUM 0", -2, msg(79, {"0"})},
      {"GODOC DOCNUM 10000", -2, msg(79, {"10000"})},
      {"GODOC DOCNUM x", -2, msg(79, {"x"})},
      {"GODOC NAME   ", -2, msg(78)},
      {"GODOC SIDEWAYS", -1, msg(194, {"SIDEWAYS", "GODOC"})},
      {"GOVIEW VIEWNUM 0", -2, msg(79, {"0"})},
      {"GOVIEW VIEWNUM 10000", -2, msg(79, {"10000"})},
      {"GOVIEW FIND", -2, msg(78)},
      {"GOVIEW SIDEWAYS", -1, msg(194, {"SIDEWAYS", "GOVIEW"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    logLines();
    EXPECT_EQ(qlqli(v, c.line), c.result);
    Lines l = logLines();
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.front(), c.message);
  }
  EXPECT_EQ(qlqli(v, ("GODOC NAME " + std::string(261, 'n')).c_str()), -2);
  EXPECT_EQ(qlqli(v, ("GODOC FIND /" + std::string(PATH_MAX, 'n')).c_str()), -2);
  EXPECT_TRUE(added().empty());
}

TEST_F(Opening, GoviewCreatesFindsAndCyclesViews) {
  DocView* first = make({"a", "b"}, "doc");
  Document* d = first->document;
  EXPECT_EQ(qlqli(first, "GOVIEW"), 3);  // the only view
  EXPECT_EQ(qlqli(first, "GOVIEW NOACT NAME Second"), 2);
  DocView* second = d->views;
  ASSERT_NE(second, first);
  EXPECT_EQ(std::string(second->viewName), "Second");
  EXPECT_EQ(second->currentElement, first->currentElement);  // it starts where its source was
  EXPECT_EQ(qlqli(second, "GOVIEW NAME third"), 2);
  DocView* third = d->views;
  EXPECT_EQ(qlqli(third, "GOVIEW FIND nothing"), 1);
  EXPECT_EQ(qlqli(third, "GOVIEW VIEWNUM 9"), 1);
  EXPECT_EQ(d->views, third);
  EXPECT_EQ(qlqli(third, "GOVIEW FIND SECOND"), 0);  // names match in any case
  EXPECT_EQ(d->views, second);
  EXPECT_EQ(qlqli(second, "GOVIEW VIEWNUM 2"), 3);

  // Without a keyword the views take their turns, each once.
  std::vector<DocView*> order;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(qlqli(d->views, "GOVIEW"), 0);
    order.push_back(d->views);
  }
  EXPECT_EQ(std::set<DocView*>(order.begin(), order.end()),
            (std::set<DocView*>{first, second, third}));
  EXPECT_EQ(order, (std::vector<DocView*>{third, first, second}));
  // A view without a name is named by its number once its document has others.
  EXPECT_EQ(std::string(first->viewName), "1");
  int views = 0;
  for (DocView* v = d->views; v; v = v->next) ++views;
  EXPECT_EQ(views, 3);
}

TEST_F(Opening, GoviewEndsAKeyEntryHalfMade) {
  // A pending dead key would otherwise keep the next character typed from moving the cursor.
  DocView* v = make({"a"}, "doc");
  ASSERT_EQ(qlqli(v, "GOVIEW NOACT NAME other"), 2);
  DocView* other = v->document->views;
  other->entryFlags |= 0x80;
  other->entryFlags2 |= 0x03;
  EXPECT_EQ(qlqli(other, "GOVIEW FIND other"), 3);
  EXPECT_EQ(other->entryFlags & 0x80, 0);
  EXPECT_EQ(other->entryFlags2 & 0x03, 0);
}

TEST_F(Opening, ASecondViewIsTitledWithItsNumberAndTheChangedMark) {
  const std::string instance = root->instanceName ? root->instanceName : "";
  DocView* first = make({"a"}, "/home/u/prog.cbl");
  Document* d = first->document;
  ASSERT_EQ(initview(d, first, "", 0, nullptr, 0), 1);
  DocView* second = d->views;
  EXPECT_EQ(qlqli(second, "GOVIEW VIEWNUM 2"), 3);
  EXPECT_EQ(std::string(second->windowTitle), instance + " - /home/u/prog.cbl: 2");
  lexsetchanged(second, 1);
  EXPECT_EQ(std::string(second->windowTitle), instance + " - /home/u/prog.cbl: 2   *");
  EXPECT_EQ(std::string(first->windowTitle), instance + " - /home/u/prog.cbl   *");
  // The same mark again rebuilds no title.
  first->viewFlags1 &= ~VIEW1_TITLE;
  lexsetchanged(second, 1);
  EXPECT_FALSE(first->viewFlags1 & VIEW1_TITLE);
  lexsetchanged(second, 0);
  EXPECT_EQ(std::string(second->windowTitle), instance + " - /home/u/prog.cbl: 2");
}

TEST_F(Opening, ANewNameOfTheDocumentOrTheViewRetitlesItsViews) {
  const std::string instance = root->instanceName ? root->instanceName : "";
  DocView* v = make({"a"}, "/home/u/old.txt");
  ASSERT_EQ(qlqli(v, "SET NAME /home/u/new.txt"), 0);
  ASSERT_NE(v->windowTitle, nullptr);
  EXPECT_EQ(std::string(v->windowTitle), instance + " - /home/u/new.txt");
  ASSERT_EQ(qlqli(v, "SET VIEWNAME left"), 0);
  EXPECT_EQ(std::string(v->windowTitle), instance + " - /home/u/new.txt: left");
}

TEST_F(Opening, TheScreenRefreshPutsTheChangedMarkIntoTheTitle) {
  const std::string instance = root->instanceName ? root->instanceName : "";
  DocView* v = make({"a"}, "/home/u/notes.txt");
  for (int changes : {1, 0}) {
    SCOPED_TRACE(changes);
    v->document->changeCount = changes;
    lexsshow(v);
    ASSERT_NE(v->windowTitle, nullptr);
    EXPECT_EQ(std::string(v->windowTitle), instance + " - /home/u/notes.txt" + (changes ? "   *" : ""));
  }
}

}  // namespace
}  // namespace commandtest
