// The indented RPG view inside the editor, with the host member extension making the copy.
#include "quiledit/binding.h"
#include "quiledit/extension.h"
#include "quiledit/model.h"
#include "toolset/util32.h"
#include "vant_testing/home.h"

#include <corvel/dialogs.h>
#include <corvel/test_responder.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern "C" int qlqli(DocView* view, const char* line);

namespace {
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

std::string home() { return vant::testing::homeDir(); }

// A calculation line with the operation at column k.
std::string calc(const std::string& op, std::size_t k = 26) {
  // The C lands in column 6, where the extension looks for it. With k = 26 the padding runs to 25
  // characters, so op begins at index 25.
  std::string s = "00100C";
  s.resize(k - 1, ' ');
  return s + op;
}

// Each test begins with one document, "start", in an editor that is initialised once per process
// and shared by the tests after it.
class Indent : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!rp) {
      corvel::testkit::ensureApplication();
      ASSERT_EQ(lexinit("Editor", (home() + "/state/MACRO.LOG").c_str(), 1), 0);
    }
    if (!lexeventhandle()) {
      ASSERT_EQ(lexcreateeventwindow(), 0);
    }
    boxes = std::make_unique<corvel::testkit::TestResponder>();
    // With this flag off messages go to the macro log, so tests search the log for them and expect
    // the box list to hold real questions only.
    rp->flags &= ~ROOT_MSGON;
    ASSERT_EQ(lexnewdoc("start", 0, nullptr, 0), 1);
    startDoc = rp->currentDocument;
    fs::create_directories(home() + "/work");
  }
  void TearDown() override {
    // A refused quit would leave the same document current, so the loop stops there instead of
    // running forever.
    while (rp && rp->currentDocument)
      if (lexqquit(rp->currentDocument) != 0) break;
    boxes.reset();
  }

  int run(const std::string& line) { return qlqli(rp->currentDocument->views, line.c_str()); }
  std::string query(const std::string& name, Document* d = nullptr) {
    EditHandle* h = EditGetContext(d ? d : rp->currentDocument);
    char buffer[QUIL_QUERY_ANSWER] = "";
    const char* v = EditQueryParameter(h, nullptr, name.c_str(), buffer);
    return v ? v : "";
  }
  Lines lines(Document* d = nullptr, bool fonts = false) {
    if (!d) d = rp->currentDocument;
    EditHandle* h = EditGetContext(d);
    Lines out;
    for (Element* e = d->top ? d->top->next : nullptr; e; e = e->next) {
      // Show lines are skipped, as the indenting pass skips them, so an index here matches the
      // index in the source.
      if (EditIsShowLine(e)) continue;
      if (fonts) {
        // Room for the extension's limit of 2500 characters and a terminator.
        char buffer[2501] = "";
        uint16_t length = 0;
        EditQueryStyle(h, e, &length, buffer);
        out.emplace_back(buffer, length);
      } else {
        uint16_t length = 0;
        const char* text = nullptr;
        EditQueryText(h, e, &length, &text);
        out.emplace_back(text ? text : "", length);
      }
    }
    return out;
  }
  std::string takeLog() {
    std::string path = home() + "/state/MACRO.LOG";
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    std::remove(path.c_str());
    return s.str();
  }
  // The open documents' names, from the current one on.
  Lines names() {
    Lines out;
    Document* d = rp->currentDocument;
    for (int i = 0; d && i < 20; ++i, d = d->next) {
      // The walk ends at a null link or on coming round to the first document again; the bound of
      // 20 covers a list that does neither.
      if (i && d == rp->currentDocument) break;
      out.push_back(d->name ? d->name : "");
    }
    return out;
  }
  int count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search resumes one character on, so overlapping matches count too: "aa" is found twice
    // in "aaa".
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // The base document: a local file loaded with that profile.
  Document* base(const Lines& source, const std::string& profile = "RPGLEQMW") {
    // The counter is shared by all tests in the process, so each base gets a new name and
    // RPGINDENT cannot find a copy made for an earlier one.
    static int n = 0;
    std::string path = home() + "/work/pay" + std::to_string(++n) + ".rpg";
    std::ofstream out(path);
    for (const auto& l : source) out << l << "\n";
    out.close();
    run("VANT L " + path + " -DT " + profile);
    run("SET PROFILE " + profile);
    // Messages from loading are dropped, so a test that counts messages sees only those of its own
    // commands.
    takeLog();
    return rp->currentDocument;
  }

  // Ends every document but the first.
  void quitOthers() {
    // The bound turns a quit that keeps being refused into a failed assertion below, not a hang.
    for (int i = 0; i < 20 && rp->currentDocument && rp->currentDocument != startDoc; ++i)
      lexqquit(rp->currentDocument);
    ASSERT_EQ(rp->currentDocument, startDoc);
  }

  std::unique_ptr<corvel::testkit::TestResponder> boxes;
  Document* startDoc = nullptr;
};

TEST_F(Indent, GroupsIndentTheLinesInsideThemOneUnitALevel) {
  // IFEQ, DOW and SELECT raise the depth from 0 to 3, each shown at the depth before it, so MOVE
  // gets three units. An end lowers the depth first and so lines up with its opener. WHEN, OTHER
  // and ELSE change nothing and stay at the inner depth. The last three lines are passed over: a
  // star in column 7, no C in column 6, and a line too short to reach column 26.
  Lines source = {calc("IFEQ"),   calc("EVAL A=1"), calc("DOW X"),  calc("SELECT"),
                  calc("WHEN B"), calc("MOVE"),     calc("OTHER"),  calc("ENDSL"),
                  calc("ENDDO"),  calc("ELSE"),     calc("ENDIF"),  "     C* comment",
                  "     H SPEC", "00100C"};
  Document* b = base(source);
  const std::string baseName = query("NAME");
  EXPECT_EQ(run("RPGINDENT"), 0);
  Document* copy = rp->currentDocument;
  ASSERT_NE(copy, b);
  EXPECT_EQ(query("NAME"), baseName + " : INDENTED");
  const std::string u = "|  ";
  EXPECT_EQ(lines(copy), (Lines{calc("IFEQ"), calc(u + "EVAL A=1"), calc(u + "DOW X"),
                                calc(u + u + "SELECT"), calc(u + u + u + "WHEN B"),
                                calc(u + u + u + "MOVE"), calc(u + u + u + "OTHER"),
                                calc(u + u + "ENDSL"), calc(u + "ENDDO"), calc(u + "ELSE"),
                                calc("ENDIF"), "     C* comment", "     H SPEC", "00100C"}));
  Lines fonts = lines(copy, true);
  ASSERT_EQ(fonts.size(), source.size());
  // Column 26 is index 25. EVAL sits one group deep and gets three marks; SELECT sits two deep and
  // gets six.
  EXPECT_EQ(fonts[1].substr(25, 3), "___");
  EXPECT_EQ(fonts[3].substr(25, 6), "______");
  EXPECT_EQ(query("READONLY"), "ON");
  EXPECT_EQ(query("BROWSE"), "ON");
  EXPECT_EQ(query("CHANGES"), "0");
  EXPECT_EQ(lines(b), source) << "the base is not changed";
  EXPECT_EQ(query("CHANGES", b), "0");
  EXPECT_EQ(takeLog().find("closes no open group"), std::string::npos);
  // Nothing is left in the temporary directory.
  char dir[PATH_MAX] = "";
  ASSERT_EQ(UtilGetTmpDir(dir, sizeof dir), 0);
  // The extension asks the same function for its directory, so this scan covers the place where
  // its .IND files are made.
  for (const auto& f : fs::directory_iterator(dir))
    EXPECT_NE(f.path().extension(), ".IND") << f.path();
  // The copy ends without asking.
  takeLog();
  EXPECT_EQ(qlqli(copy->views, "QUIT"), 0);
  Lines open = names();
  // names() starts from whichever document is current after the quit, so sorting makes the
  // comparison independent of that.
  std::sort(open.begin(), open.end());
  EXPECT_EQ(open, (Lines{baseName, "start"})) << takeLog();
  EXPECT_TRUE(boxes->shown().empty());
}

TEST_F(Indent, TheMarkAndWidthComeFromTheGlobalSettings) {
  // Widths outside 1 to 10 and values that are not digits fall back to 3, while 10 gives the mark
  // and nine blanks. Only the first character of ">>" is used. Order matters: the ">>" row gets
  // its width of 3 from the "0" set before it.
  struct Case {
    std::string mark, space, unit;
  } cases[] = {{"", "", "|  "},           {"", "12", "|  "}, {"", "ABC", "|  "},
               {"", "10", "|         "}, {"", "0", "|  "},  {">>", "", ">  "},
               {"*", "1", "*"}};  // a setting, once made, stays: each case keeps the last
  for (const auto& c : cases) {
    base({calc("IF A"), calc("Z-ADD"), calc("END")});
    if (!c.mark.empty()) run("SET GLOBAL.INDENT_CHAR " + c.mark);
    if (!c.space.empty()) run("SET GLOBAL.INDENT_SPACE " + c.space);
    EXPECT_EQ(run("RPGINDENT"), 0);
    EXPECT_EQ(lines()[1], calc(c.unit + "Z-ADD")) << c.mark << "/" << c.space;
    quitOthers();
  }
}

TEST_F(Indent, UnbalancedGroupsAreReportedAndCasGroupsCloseQuietly) {
  // CASEQ adds no depth but lets one END pass quietly. The second END and the ENDIF then find no
  // group, which makes two reports, and IF X leaves depth 1 at the end, which makes the third.
  base({calc("CASEQ"), calc("END"), calc("END"), calc("ENDIF"), calc("IF X")});
  EXPECT_EQ(run("RPGINDENT"), 0);
  std::string log = takeLog();
  EXPECT_EQ(count(log, "closes no open group"), 2);
  EXPECT_EQ(count(log, "is not closed at the end"), 1);
  EXPECT_EQ(lines()[1], calc("END"));
}

TEST_F(Indent, TheOperationColumnFollowsTheProfile) {
  // Only RPGQMW moves the column to 28. Read from column 26, its operations would begin with two
  // blanks, match no group word and stay unindented.
  for (const auto& [profile, k] : {std::pair{"RPGQMW", 28}, {"DURNQMW", 26}, {"RPGLEQMW", 26}}) {
    base({calc("IF A", k), calc("MOVE", k), calc("ENDIF", k)}, profile);
    EXPECT_EQ(run("RPGINDENT"), 0);
    EXPECT_EQ(lines()[1], calc("|  MOVE", k)) << profile;
    quitOthers();
  }
}

// A temporary directory whose path holds a blank (a home such as "/home/Ann Lee"): the copy is
// still made through the temporary file, and no file named by the path's first word is written
// or shown, for a base with a member record (VANT S) and one without (SAVE).
TEST_F(Indent, ATemporaryDirectoryWithABlankOrAStarIsOneName) {
  // The directory's path up to its blank is exactly the decoy's path, so a name split there would
  // hit the decoy.
  const std::string dir = home() + "/tmp dir", decoy = home() + "/tmp";
  fs::create_directories(dir);
  ::setenv("VANTTMPDIR", dir.c_str(), 1);
  const Lines source = {calc("IF A"), calc("MOVE"), calc("ENDIF")};
  for (bool record : {true, false}) {
    std::ofstream(decoy) << "decoy\n";
    Document* b = nullptr;
    if (record) {
      b = base(source);
    } else {
      const std::string path = home() + "/work/plain.rpg";
      std::ofstream out(path);
      for (const auto& l : source) out << l << "\n";
      out.close();
      ASSERT_EQ(run("QLQUIL QL " + path), 2);
      run("SET PROFILE RPGLEQMW");
      b = rp->currentDocument;
      void* data = nullptr;
      // Either a failing query or a null record sends the extension to SAVE instead of VANT S, so
      // this confirms that the second round takes the other path.
      ASSERT_TRUE(EditQueryFileDataPtr(EditGetContext(b), &data) != 0 || !data) << "no record";
    }
    EXPECT_EQ(run("RPGINDENT"), 0);
    EXPECT_NE(rp->currentDocument, b);
    EXPECT_EQ(lines(), (Lines{calc("IF A"), calc("|  MOVE"), calc("ENDIF")})) << record;
    std::ifstream in(decoy);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "decoy\n") << record;
    // The temporary file is unlinked once the copy is loaded, so nothing may remain.
    EXPECT_TRUE(fs::is_empty(dir)) << record;
    quitOthers();
  }
  // A star or a question mark in its name is the directory's own too.
  const std::string starred = home() + "/t?p*";
  fs::create_directories(starred);
  ::setenv("VANTTMPDIR", starred.c_str(), 1);
  Document* b = base(source);
  EXPECT_EQ(run("RPGINDENT"), 0);
  EXPECT_NE(rp->currentDocument, b);
  EXPECT_EQ(lines(), (Lines{calc("IF A"), calc("|  MOVE"), calc("ENDIF")}));
  EXPECT_EQ(lines(b), source);
  ::unsetenv("VANTTMPDIR");
}

// The base's source goes to the temporary file through a save, which takes the base for saved:
// a base with edits not yet saved still asks before it ends, with a member record and without.
TEST_F(Indent, TheBaseKeepsItsUnsavedEdits) {
  for (bool record : {true, false}) {
    Document* b = nullptr;
    if (record) {
      b = base({calc("IF A"), calc("MOVE"), calc("ENDIF")});
    } else {
      const std::string path = home() + "/work/unsaved.rpg";
      std::ofstream(path) << calc("IF A") << "\n" << calc("ENDIF") << "\n";
      ASSERT_EQ(run("QLQUIL QL " + path), 2);
      b = rp->currentDocument;
    }
    // The insert leaves an edit that the extension's own save would otherwise hide.
    ASSERT_EQ(run("INSERT " + calc("ADD")), 0);
    ASSERT_EQ(query("DIRTY"), "ON");
    EXPECT_EQ(run("RPGINDENT"), 0);
    // Either sign will do, because the extension sets CHANGES to 1 when it found 0 with DIRTY ON.
    EXPECT_TRUE(query("DIRTY", b) == "ON" || query("CHANGES", b) != "0") << record;
    // The answer has to be queued first, since the box opens and closes while QUIT runs.
    boxes->answerMessageBox(corvel::IMessageBox::cancel);
    EXPECT_NE(qlqli(b->views, "QUIT"), 0) << record;
    auto asked = boxes->shown();
    ASSERT_EQ(asked.size(), 1u) << record;
    EXPECT_NE(asked[0].text.find("has been changed"), std::string::npos) << asked[0].text;
    // A new responder starts with an empty list, so the next round can again expect exactly one
    // box. The old one is destroyed before its successor is built.
    boxes.reset();
    boxes = std::make_unique<corvel::testkit::TestResponder>();
    EXPECT_EQ(lexqquit(b), 0);
    for (int i = 0; i < 20 && rp->currentDocument && rp->currentDocument != startDoc; ++i)
      lexqquit(rp->currentDocument);
    takeLog();
  }
}

TEST_F(Indent, RunInTheCopyRebuildsItAndWithoutItsBaseChangesNothing) {
  Document* b = base({calc("IF A"), calc("MOVE"), calc("ENDIF")});
  EXPECT_EQ(run("RPGINDENT"), 0);
  Document* first = rp->currentDocument;
  // The base changes; the copy made again in the copy shows the change.
  EditHandle* h = EditGetContext(b);
  // The first next leads from top to the IF line, the second to the MOVE line that is about to
  // change.
  Element* e = b->top->next->next;
  std::string changed = calc("ADD");
  EditSetText(h, e, static_cast<uint16_t>(changed.size()), changed.c_str());
  // The copy is current here, so the extension strips the suffix to find the base, quits the old
  // copy and builds a new one from the base as it now stands.
  EXPECT_EQ(run("RPGINDENT"), 0);
  Document* copy = rp->currentDocument;
  EXPECT_NE(copy, b);
  EXPECT_EQ(lines(copy)[1], calc("|  ADD"));
  EXPECT_EQ(std::string(copy->name), std::string(b->name) + " : INDENTED");
  // The three are start, the base and the new copy; a surviving first copy would make four.
  EXPECT_EQ(names().size(), 3u) << "the first copy went";
  (void)first;
  // Without the base: message 4357, and the copy stays as it is.
  ASSERT_EQ(lexqquit(b), 0);
  // The next run must start in the copy, or it would not take the path that looks for a missing
  // base.
  ASSERT_EQ(rp->currentDocument, copy);
  takeLog();
  // The command returns 0 in this case too, so only the log shows that it gave up.
  EXPECT_EQ(run("RPGINDENT"), 0);
  EXPECT_NE(takeLog().find("base document of this indented view is no longer open"), std::string::npos);
  EXPECT_EQ(rp->currentDocument, copy);
  EXPECT_EQ(lines(copy)[1], calc("|  ADD"));
}

}  // namespace
