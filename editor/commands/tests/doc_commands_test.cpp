// PRESERVE, RESTORE, RESET, DELETE, QUITVIEW and START as users give them.
#include "commands/quit_steps.h"
#include "command_fixture.h"

#include "vant_testing/home.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/setquery/setquery.h"
#include "model/internal.h"
#include "quiledit/mark.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <cstdio>
#include <cstdlib>

namespace commandtest {
namespace {

class DocCommands : public CommandTest {
 protected:
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(DocCommands, PreserveAndRestoreAStackOfFormatStates) {
  DocView* v = make({"a"});
  v->formWidth = 40;
  EXPECT_EQ(qlqli(v, "PRESERVE"), 0);
  v->formWidth = 50;
  v->includeMask = 0x1;
  EXPECT_EQ(qlqli(v, "PRESERVE"), 0);
  v->formWidth = 60;
  EXPECT_EQ(qlqli(v, "RESTORE"), 0);
  EXPECT_EQ(v->formWidth, 50);
  EXPECT_EQ(v->includeMask, 0x1u);
  EXPECT_EQ(qlqli(v, "RESTORE"), 0);
  EXPECT_EQ(v->formWidth, 40);
  EXPECT_EQ(v->includeMask, 0xFFFFFFFFu);
  logLines();
  EXPECT_EQ(qlqli(v, "RESTORE"), -2);
  auto log = logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), msg(185)), log.end());
  // A view that ends frees what it kept.
  EXPECT_EQ(qlqli(v, "PRESERVE"), 0);
}

TEST_F(DocCommands, ResetGivesTheDefaultFormat) {
  DocView* v = make({"a"});
  v->formWidth = 10;
  v->excludeMask = 3;
  v->viewFlags = VIEW_IMPMACRO | VIEW_COMPACT;
  EXPECT_EQ(qlqli(v, "RESET"), 0);
  EXPECT_EQ(v->formWidth, 72);
  EXPECT_EQ(v->indent, 2);
  EXPECT_EQ(v->excludeMask, 0u);
  EXPECT_EQ(v->viewFlags & (VIEW_IMPMACRO | VIEW_COMPACT), 0);
  EXPECT_TRUE(v->viewFlags & VIEW_IMPSET);
  EXPECT_TRUE(v->viewFlags & VIEW_EXPANDTABS);
}

TEST_F(DocCommands, DeleteTakesElementsAndLeavesTheLastOneEmpty) {
  struct Case {
    const char* command;
    int rc;
    std::vector<std::string> lines;
  } cases[] = {
      {"DELETE *", 0, {""}},
      {"DELETE", 0, {"2", "3", "4", "5"}},
      {"DELETE 2", 0, {"3", "4", "5"}},
      {"DELETE 0", 0, {"1", "2", "3", "4", "5"}},
      {"DELETE x", -1, {"1", "2", "3", "4", "5"}},
  };
  for (const Case& c : cases) {
    DocView* v = make({"1", "2", "3", "4", "5"});
    EXPECT_EQ(qlqli(v, c.command), c.rc) << c.command;
    EXPECT_EQ(editortest::lines(v->document), c.lines) << c.command;
  }
  DocView* ro = make({"1"});
  ro->viewFlags |= VIEW_READONLY;
  EXPECT_EQ(qlqli(ro, "DELETE"), -5);
}

TEST_F(DocCommands, QuitViewRefusesTheOnlyView) {
  DocView* v = make({"a"});
  logLines();
  EXPECT_EQ(qlqli(v, "QUITVIEW"), -4);
  auto log = logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), msg(90)), log.end());
  EXPECT_EQ(qlqli(v, "QUITVIEW NOW"), -2);
}

// The views of one document, named by their numbers, the last made current.
std::vector<DocView*> viewsOf(DocView* first, std::vector<std::string> names) {
  std::vector<DocView*> out{first};
  lexstrset(&first->viewName, names[0].c_str());
  for (size_t i = 1; i < names.size(); ++i) {
    EXPECT_EQ(initview(first->document, first, names[i].c_str(), 0, nullptr, 0), 1);
    out.push_back(first->document->views);
  }
  return out;
}

TEST_F(DocCommands, QuitViewQuitRenumbersTheViewsAfterTheOneThatEnds) {
  struct Case {
    std::vector<std::string> names;
    size_t quit;  // index of the view that ends
    std::vector<std::pair<uint32_t, std::string>> left;  // the views left, first made first
  } cases[] = {
      {{"1", "2", "3"}, 1, {{1, "1"}, {2, "2"}}},
      {{"1", "2", "work"}, 0, {{1, "1"}, {2, "work"}}},
      {{"1", "2"}, 1, {{1, ""}}},
      {{"1", "2"}, 0, {{1, ""}}},
  };
  for (const Case& c : cases) {
    DocView* v = make({"a"});
    Document* d = v->document;
    std::vector<DocView*> views = viewsOf(v, c.names);
    ASSERT_EQ(qlqli(views[c.quit], "QUITVIEW QUIT"), 0);
    views.erase(views.begin() + static_cast<long>(c.quit));
    std::vector<std::pair<uint32_t, std::string>> left;
    for (DocView* w : views) {
      ASSERT_TRUE(lexviewalive(w));
      left.emplace_back(w->viewNum, w->viewName ? w->viewName : "");
    }
    EXPECT_EQ(left, c.left) << c.quit;
    EXPECT_EQ(d->lastViewNumber, static_cast<int32_t>(c.left.size()));
  }
}

TEST_F(DocCommands, QuitViewOfOneOfSeveralViewsLeavesNoBlockNamingIt) {
  DocView* v = make({"a", "b"});
  std::vector<DocView*> views = viewsOf(v, {"1", "2", "3"});
  DocView* second = views[1];
  EXPECT_EQ(qlqli(second, "BLOCK MARK ELEMENT"), 0);
  EXPECT_EQ(qlqli(second, "PRESERVE"), 0);
  EXPECT_EQ(qlqli(second, "QUITVIEW"), 0);
  EXPECT_FALSE(lexviewalive(second));
  // Plain QUITVIEW renumbers nothing.
  EXPECT_EQ(views[2]->viewNum, 3u);
  ASSERT_EQ(root->blockType, 1);
  EXPECT_EQ(setquery::query(v, "BLOCKVIEW"), "BLOCKVIEW " + std::to_string(v->document->views->viewNum));

  // A stream block goes with the view it was marked in.
  EXPECT_EQ(qlqli(views[2], "BLOCK MARK STREAM"), 0);
  EXPECT_EQ(qlqli(views[2], "QUITVIEW"), 0);
  EXPECT_EQ(root->blockType, 0);
  EXPECT_EQ(v->document->views, v);
}

// A mark shown, hidden or emphasised in a view that ends keeps nothing of that view: clearing
// or moving it later touches only the views that are left.
TEST_F(DocCommands, QuitViewLeavesNoMarkNamingIt) {
  const std::pair<const char*, int> laterCommands[] = {{"MARK CLEAR A", 0},
                                                      {"MARK SET A 2 1 2 3", 2}};  // moved
  for (const auto& [after, rc] : laterCommands) {
    SCOPED_TRACE(after);
    DocView* v = make({"a", "b"});
    std::vector<DocView*> views = viewsOf(v, {"1", "2"});
    DocView* second = views[1];
    ASSERT_EQ(qlqli(second, "MARK SET A"), 0);
    ASSERT_EQ(qlqli(second, "MARK INCLUDE A"), 0);
    ASSERT_EQ(qlqli(second, "MARK SETFONT A X41"), 0);
    ASSERT_EQ(qlqli(second, "QUITVIEW"), 0);
    Mark* m = lexFindMark(v->document, "A");
    ASSERT_NE(m, nullptr);
    for (MarkViewNode* n = m->viewList; n; n = n->next) EXPECT_NE(n->view, second);
    EXPECT_EQ(qlqli(v, after), rc);
  }
}

// An exit profile PROFEXIT.QL of the given lines alone on the editor path, run by the line
// runner; the path and the REXX flags come back at the end of the scope.
class ExitProfile {
 public:
  ExitProfile(EditorRoot* root, const std::string& name, const std::string& lines)
      : root_(root), dir_(vant::testing::homeDir() + "/" + name),
        savedPath_(root->libraryPath ? root->libraryPath : ""), savedFlags_(root->flags) {
    EXPECT_EQ(std::system(("mkdir -p '" + dir_ + "'").c_str()), 0);
    std::ofstream(dir_ + "/PROFEXIT.QL") << lines;
    lexstrset(&root->libraryPath, dir_.c_str());
    root->flags &= static_cast<uint8_t>(~(ROOT_REXXBOUND | ROOT_USEREXX));
  }
  ~ExitProfile() {
    remove();
    root_->flags = savedFlags_;
    lexstrset(&root_->libraryPath, savedPath_.c_str());
  }
  void remove() { std::remove((dir_ + "/PROFEXIT.QL").c_str()); }

 private:
  EditorRoot* root_;
  std::string dir_, savedPath_;
  uint8_t savedFlags_;
};

// An exit profile that quits its document itself ends it once: the QUIT inside it runs no exit
// profile again.
TEST_F(DocCommands, AnExitProfileThatQuitsEndsTheDocumentOnce) {
  ExitProfile exitProfile(root, "quitself", "'MSG exit profile ran'\n'QUIT'\n");
  DocView* keep = make({"kept"});
  DocView* v = editortest::newDocument({"a"});
  logLines();
  EXPECT_EQ(qlqli(v, "QUIT"), 0);
  EXPECT_FALSE(lexviewalive(v));
  auto log = logLines();
  EXPECT_EQ(std::count(log.begin(), log.end(), "exit profile ran"), 1);
  EXPECT_EQ(root->currentDocument, keep->document);
}

// The exit profile on its own: none found is 0; a profile that ends its document is -1; one that
// fails gives its negative result, and the QUIT of a changed document that ran it stops there,
// the document kept, while an unchanged document, with nothing to lose, ends all the same.
TEST_F(DocCommands, TheExitProfileAnswersWhatBecameOfItsView) {
  DocView* keep = make({"kept"});
  DocView* v = editortest::newDocument({"a"}, "exiting.txt");
  EXPECT_EQ(qulprofexit(v), 0);
  {
    ExitProfile quits(root, "profquits", "'QQUIT'\n");
    EXPECT_EQ(qulprofexit(v), -1);
    EXPECT_FALSE(lexviewalive(v));
  }
  {
    ExitProfile fails(root, "proffails", "'NOSUCHCOMMANDANYWHERE'\n'MSG not reached'\n");
    DocView* w = editortest::newDocument({"b"}, "failing.txt");
    w->document->changeCount = 1;
    answers->answerMessageBox(QUL_ID_NO);
    logLines();
    const int rc = qlqli(w, "QUIT");
    EXPECT_LT(rc, 0);
    EXPECT_TRUE(lexviewalive(w));
    auto log = logLines();
    EXPECT_EQ(std::find(log.begin(), log.end(), "not reached"), log.end());
    if (lexviewalive(w)) editortest::dropDocument(w->document);

    DocView* plain = editortest::newDocument({"c"}, "plain.txt");
    EXPECT_EQ(qlqli(plain, "QUIT"), 0);
    EXPECT_FALSE(lexviewalive(plain));
    if (lexviewalive(plain)) editortest::dropDocument(plain->document);
  }
  EXPECT_TRUE(lexviewalive(keep));
}

TEST_F(DocCommands, QuitEndsADocumentAndAsksFirstWhenItIsChanged) {
  // Unchanged: it ends at once, after the exit profile on the editor path.
  ExitProfile exitProfile(root, "quitpath", "'MSG exit profile ran'\n");
  DocView* keep = make({"kept"});
  DocView* plain = editortest::newDocument({"a"});
  logLines();
  EXPECT_EQ(qlqli(plain, "QUIT"), 0);
  EXPECT_FALSE(lexviewalive(plain));
  auto log = logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "exit profile ran"), log.end());
  EXPECT_EQ(root->currentDocument, keep->document);
  exitProfile.remove();

  // Changed: No ends it unsaved; Cancel, a box nobody answers, and a save that fails keep it.
  struct Case {
    int answer;
    int rc;
    bool ended;
  } cases[] = {
      {QUL_ID_NO, 0, true},
      {QUL_ID_CANCEL, 1, false},
      {0, 1, false},
      {QUL_ID_YES, -1, false},  // SAVE is not linked into this program
  };
  for (const Case& c : cases) {
    DocView* v = editortest::newDocument({"a"}, "quit.txt");
    v->document->changeCount = 1;
    if (c.answer) answers->answerMessageBox(c.answer);
    logLines();
    EXPECT_EQ(qlqli(v, "QUIT"), c.rc) << c.answer;
    EXPECT_EQ(lexviewalive(v), !c.ended) << c.answer;
    auto shown = answers->shown();
    EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                           [&](const auto& s) { return s.text == msg(15, {"quit.txt"}); }),
              shown.end());
    if (!c.ended) editortest::dropDocument(v->document);
  }

  // While a dialog is up QUIT refuses with 515.
  root->dialogUpCount = 1;
  logLines();
  EXPECT_EQ(qlqli(keep, "QUIT"), 1);
  root->dialogUpCount = 0;
  log = logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), msg(515)), log.end());
  EXPECT_TRUE(lexviewalive(keep));
  // QUITVIEW QUIT of the only view quits the document.
  DocView* only = editortest::newDocument({"x"});
  EXPECT_EQ(qlqli(only, "QUITVIEW QUIT"), 0);
  EXPECT_FALSE(lexviewalive(only));
}

TEST_F(DocCommands, StartReplacesTheFirstNameAndQuotesItForTheShell) {
  const std::string dir = vant::testing::homeDir();
  const std::string out = dir + "/start.txt", planted = dir + "/planted";
  DocView* v = make({"a"}, "doc;touch planted");
  std::string command = "START cd '" + dir + "' && printf '%s|' %filename% %filename% > '" + out + "'";
  EXPECT_EQ(qlqli(v, command.c_str()), 0);
  EXPECT_EQ(read(out), "doc;touch planted|%filename%|");
  EXPECT_NE(::access(planted.c_str(), F_OK), 0);

  logLines();
  EXPECT_EQ(qlqli(v, "START exit 3"), -1);
  auto log = logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), msg(506, {"exit 3"})), log.end());
  logLines();
  EXPECT_EQ(qlqli(v, "START echo %markedtext%"), -2);
  log = logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), msg(505)), log.end());
}

// An insert is data wherever the user's command puts it: inside double or single quotes, or
// inside another insert (a name holding "%profile%").
TEST_F(DocCommands, StartInsertsStayDataInEveryQuotingContext) {
  const std::string dir = vant::testing::homeDir();
  const std::string out = dir + "/start2.txt", planted = dir + "/planted2";
  struct Case {
    const char* name;
    const char* profile;
    const char* pattern;  // %s is the name's insert
    const char* expected;
  } cases[] = {
      {"a$(touch planted2)`touch planted2`\\\"b", "", "\"%filename%\"",
       "a$(touch planted2)`touch planted2`\\\"b|"},
      {"it's", "", "'<%filename%>'", "<it's>|"},
      {"x%profile%y", "$(touch planted2)';touch planted2;'", "%filename% %profile%",
       "x%profile%y|$(touch planted2)';touch planted2;'|"},
      {"n\nm", "", "%filename%", "n\nm|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    DocView* v = make({"a"}, c.name);
    std::string keep = c.profile;
    char* own = v->document->profileName;
    v->document->profileName = keep.empty() ? nullptr : keep.data();
    std::string command = "START cd '" + dir + "' && printf '%s|' " + c.pattern + " > '" + out + "'";
    EXPECT_EQ(qlqli(v, command.c_str()), 0);
    v->document->profileName = own;
    EXPECT_EQ(read(out), c.expected);
    EXPECT_NE(::access(planted.c_str(), F_OK), 0);
  }
}


// Inside a command substitution ("$(...)" or backquotes) the shell starts unquoted again, even
// within double quotes, and so does a parameter expansion outside them: an insert there is still
// one word, neither split nor globbed nor run.
TEST_F(DocCommands, StartInsertsStayOneWordInsideSubstitutions) {
  const std::string dir = vant::testing::homeDir() + "/subst";
  std::filesystem::create_directories(dir);
  for (const char* f : {"aa", "ab"}) std::ofstream(dir + "/" + f) << "x";
  const std::string out = dir + "/out.txt", planted = dir + "/planted";
  const char* names[] = {"a* b", "$(touch planted)", "`touch planted`", "x'y\"z\\", "*", " lead  tail "};
  const char* patterns[] = {
      "\"$(printf %s %filename%)\"",
      "\"`printf %s %filename%`\"",
      "\"$( (printf %s %filename%) )\"",
      "\"$(printf %s \"$(printf %s %filename%)\")\"",
      "\"$(printf %s '(' >/dev/null; printf %s %filename%)\"",
      "${unset:-%filename%}",
      "\"${unset:-%filename%}\"",
      "\"$(printf %s \"%filename%\")\"",
      "\"$(printf %s '%filename%')\"",
  };
  for (const char* name : names) {
    for (const char* pattern : patterns) {
      SCOPED_TRACE(std::string(name) + " in " + pattern);
      std::remove(out.c_str());
      DocView* v = make({"a"}, name);
      std::string command = "START cd '" + dir + "' && printf '%s|' " + pattern + " > '" + out + "'";
      EXPECT_EQ(qlqli(v, command.c_str()), 0);
      EXPECT_EQ(read(out), std::string(name) + "|");
      EXPECT_NE(::access(planted.c_str(), F_OK), 0);
    }
  }
}

}  // namespace
}  // namespace commandtest

namespace commandtest {
namespace {

TEST_F(DocCommands, DupCopiesTheCurrentElementAndDumpListsElements) {
  DocView* v = make({"one", "two"});
  Element* first = editortest::elementAt(v->document, 1);
  first->classMask = 0x40000000u;
  EXPECT_EQ(qlqli(v, "DUP 2"), 0);
  EXPECT_EQ(editortest::lines(v->document), (std::vector<std::string>{"one", "one", "one", "two"}));
  EXPECT_EQ(v->currentElement, editortest::elementAt(v->document, 3));
  EXPECT_EQ(v->currentElement->classMask, 0x40000000u);
  EXPECT_EQ(qlqli(v, "DUP x"), -1);

  v->currentElement = editortest::elementAt(v->document, 4);
  v->currentElement->flags4 = 0x1 | 0x200;
  logLines();
  EXPECT_EQ(qlqli(v, "DUMP"), 0);
  auto log = logLines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], msg(146));
  EXPECT_EQ(log[1].substr(6), "A--------S   \"two\"");
  EXPECT_EQ(qlqli(v, "DUMP 0"), -2);
}

}  // namespace
}  // namespace commandtest
