// FIND as a user runs it: text searches, repetition, wrapping, columns, blocks, element and
// history searches, errors, and regular expressions checked against grep.
#include "state_fixture.h"

#include "commands/seams.h"
#include "model/internal.h"
#include "quiledit/textutil.h"
#include "vant_testing/home.h"

#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

extern char** environ;

using editortest::elementAt;
using statetest::StateTest;

namespace {

// A minimal BLOCK for FIND MARK: CLEAR, SET CHAR / SET ELEM at the cursor, MARK to the cursor.
int testBlock(DocView* view, char* parameters) {
  std::string p = parameters;
  if (p == "CLEAR") {
    rp->blockType = 0;
    rp->blockDocument = nullptr;
    rp->blockFirst = rp->blockLast = nullptr;
  } else if (p == "SET CHAR" || p == "SET ELEM") {
    rp->blockType = p == "SET CHAR" ? 3 : 1;
    rp->blockDocument = view->document;
    rp->blockFirst = rp->blockLast = view->currentElement;
    rp->blockFirstColumn = rp->blockLastColumn = p == "SET CHAR" ? view->cursorColumn : 0;
  } else if (p == "MARK") {
    rp->blockLast = view->currentElement;
    rp->blockLastColumn = view->cursorColumn;
  } else {
    return -1;
  }
  return 0;
}

class FindTest : public StateTest {
 protected:
  int element() { return number(d, v->currentElement); }
  // The hits (element, 1-based column) of a plain FIND from the start of the document (the end,
  // UP) and its repetitions until it finds no more, in the order found.
  std::vector<std::pair<int, int>> findAll(const std::string& what, bool asis, bool up) {
    if (up) {
      v->currentElement = d->bottom;
      v->cursorColumn = v->cursorPosition = static_cast<int>(d->bottom->text.length) + 1;
    } else {
      at(0, 1);
    }
    std::vector<std::pair<int, int>> hits;
    int rc = run(v, std::string("FIND NOWRAP QUIET ") + (up ? "UP " : "") +
                        (asis ? "ASIS " : "ANY ") + what);
    for (int guard = 0; rc == 0 && guard < 5000; rc = run(v, up ? "FIND UP" : "FIND"), ++guard)
      hits.push_back({element(), v->cursorColumn});
    EXPECT_EQ(rc, 1);
    return hits;
  }
  void SetUp() override {
    StateTest::SetUp();
    rp->flags &= ~ROOT_ALARMPENDING;
  }
};

TEST_F(FindTest, AnyFindsTheTextInAnyCaseAndRemembersTheFind) {
  doc({"first", "xx abc yy"});
  at(0, 1);
  EXPECT_EQ(run(v, "FIND ANY abc"), 0);
  EXPECT_EQ(element(), 2);
  EXPECT_EQ(v->cursorColumn, 4);
  EXPECT_EQ(v->cursorPosition, 4);
  ASSERT_NE(rp->lastFind, nullptr);
  EXPECT_STREQ(rp->lastFind, "ANY abc");
  at(0, 1);
  EXPECT_EQ(run(v, "FIND ASIS ABC"), 1);
  EXPECT_TRUE(shown(141, {"ABC"}));
  EXPECT_TRUE(rp->flags & ROOT_ALARMPENDING);
}

TEST_F(FindTest, ABareFindRepeatsAndWrapsOrStops) {
  doc({"abc 1", "ABC 2", "abc 3"});
  at(1, 1);
  EXPECT_EQ(run(v, "FIND ANY abc"), 0);
  EXPECT_EQ(element(), 2);
  EXPECT_EQ(run(v, "FIND"), 0);
  EXPECT_EQ(element(), 3);
  logLines();
  EXPECT_EQ(run(v, "FIND"), 3);
  EXPECT_EQ(element(), 1);
  EXPECT_TRUE(shown(139));
  EXPECT_EQ(run(v, "FIND UP"), 3) << "backwards from the first element wraps to the last";
  EXPECT_EQ(element(), 3);
  EXPECT_EQ(run(v, "FIND UP"), 0);
  EXPECT_EQ(element(), 2);
  EXPECT_EQ(run(v, "FIND"), 0) << "a bare FIND goes forward again";
  EXPECT_EQ(element(), 3);

  EXPECT_EQ(run(v, "FIND NOWRAP ANY abc"), 1);
  EXPECT_EQ(element(), 3);
  EXPECT_TRUE(shown(141, {"abc"}));
}

TEST_F(FindTest, TheOnlyOccurrenceAtTheCursorIsFoundAfterWrapping) {
  doc({"xyz abc"});
  at(1, 5);
  logLines();
  EXPECT_EQ(run(v, "FIND ANY abc"), 2);
  EXPECT_EQ(v->cursorColumn, 5);
  EXPECT_TRUE(shown(140));
  EXPECT_TRUE(rp->flags & ROOT_ALARMPENDING);
  EXPECT_EQ(run(v, "FIND NOWRAP ANY abc"), 1);
  EXPECT_TRUE(shown(141, {"abc"}));
  EXPECT_EQ(run(v, "FIND CHECKCURRENT ANY abc"), 0);
  EXPECT_EQ(v->cursorColumn, 5);
}

TEST_F(FindTest, NosaveKeepsTheFindThatABareFindRepeats) {
  doc({"one x", "abc", "x abc"});
  at(0, 1);
  run(v, "FIND ANY abc");
  EXPECT_EQ(run(v, "FIND NOSAVE ANY x"), 0);
  EXPECT_EQ(element(), 3);
  EXPECT_STREQ(rp->lastFind, "ANY abc");
  EXPECT_EQ(run(v, "FIND"), 0);
  EXPECT_EQ(element(), 3);
  EXPECT_EQ(v->cursorColumn, 3);
}

TEST_F(FindTest, BlanksAfterTheTextWordBelongToTheText) {
  doc({"xabc", "x abc"});
  at(0, 1);
  EXPECT_EQ(run(v, "FIND ANY  abc"), 0);
  EXPECT_EQ(element(), 2);
  EXPECT_EQ(v->cursorColumn, 2);
}

TEST_F(FindTest, ColumnsLimitTheSearch) {
  doc({"x          x", "......x", "...x"});
  at(0, 1);
  EXPECT_EQ(run(v, "FIND COLUMNS 10 5 ANY x"), 0);
  EXPECT_EQ(element(), 2);
  EXPECT_EQ(v->cursorColumn, 7);
  EXPECT_EQ(run(v, "FIND"), 2) << "the repetition keeps the columns";
  EXPECT_EQ(element(), 2);
  // The last column counts, and the whole text must lie within the columns.
  DocView* edges = make({"..........xy", ".........xy", "........xy"});
  edges->currentElement = edges->document->top;
  edges->cursorColumn = edges->cursorPosition = 1;
  EXPECT_EQ(run(edges, "FIND COLUMNS 5 10 ANY xy"), 0);
  EXPECT_EQ(number(edges->document, edges->currentElement), 3);
  EXPECT_EQ(edges->cursorColumn, 9);
  EXPECT_EQ(run(edges, "FIND COLUMNS 5 10 NOWRAP ANY x"), 1) << "column 11 is outside";
  edges->currentElement = edges->document->top;
  EXPECT_EQ(run(edges, "FIND COLUMNS 5 10 ANY x"), 0);
  EXPECT_EQ(number(edges->document, edges->currentElement), 2);
  EXPECT_EQ(edges->cursorColumn, 10);
  at(0, 1);
  EXPECT_EQ(run(v, "FIND COLUMNS 10 ANY x"), 0) << "ANY is no number: COLUMNS stays off";
  EXPECT_EQ(element(), 1);
  EXPECT_EQ(v->cursorColumn, 1);
}

TEST_F(FindTest, MarkLeavesACharacterBlockOverTheHit) {
  comtab[keywordlookup(KW_COMMANDS, "BLOCK", kKeywordCounts[KW_COMMANDS])].handler = testBlock;
  doc({"first", "xx abc yy"});
  at(0, 1);
  EXPECT_EQ(run(v, "FIND MARK ANY abc"), 0);
  EXPECT_EQ(rp->blockType, 3);
  EXPECT_EQ(rp->blockDocument, d);
  EXPECT_EQ(rp->blockFirst, elementAt(d, 2));
  EXPECT_EQ(rp->blockLast, elementAt(d, 2));
  EXPECT_EQ(rp->blockFirstColumn, 4);
  EXPECT_EQ(rp->blockLastColumn, 6);
  EXPECT_EQ(v->cursorColumn, 4) << "the cursor goes back to the start of the hit";
  EXPECT_EQ(run(v, "FIND MARK ELEMENT 1"), 0);
  EXPECT_EQ(rp->blockType, 1);
}

// An exit run by a FIND (here the BLOCK command of FIND MARK) may run a FIND of its own, with
// other columns and options, in another document: each search keeps its own state.
DocView* g_innerView = nullptr;
int g_innerResult = -99;
int blockRunningAFind(DocView* view, char* parameters) {
  if (g_innerView) {
    DocView* inner = g_innerView;
    g_innerView = nullptr;  // once
    char line[] = "COLUMNS 4 6 ASIS b";
    g_innerResult = qlfind(inner, line);
  }
  return testBlock(view, parameters);
}

TEST_F(FindTest, AFindRunByAnExitOfAFindKeepsBothSearchesRight) {
  comtab[keywordlookup(KW_COMMANDS, "BLOCK", kKeywordCounts[KW_COMMANDS])].handler =
      blockRunningAFind;
  DocView* other = make({"b  x", "xxxbxx b"});
  other->currentElement = elementAt(other->document, 1);
  other->cursorColumn = other->cursorPosition = 1;
  doc({"first", "a ab abc", "abc"});
  at(1, 1);
  g_innerView = other;
  EXPECT_EQ(run(v, "FIND MARK COLUMNS 2 9 ASIS abc"), 0);
  // The inner search: only columns 4 to 6 of the other document, so the "b" of row 2 column 4.
  EXPECT_EQ(g_innerResult, 0);
  EXPECT_EQ(other->currentElement, elementAt(other->document, 2));
  EXPECT_EQ(other->cursorColumn, 4);
  // The outer search and its block are its own: "abc" at column 6 of the second element.
  EXPECT_EQ(v->currentElement, elementAt(d, 2));
  EXPECT_EQ(v->cursorColumn, 6);
  EXPECT_EQ(rp->blockFirstColumn, 6);
  EXPECT_EQ(rp->blockLastColumn, 8);
  // Each document's history holds its own hit; the editor's last find is the one that ran last.
  ASSERT_NE(d->findHistory, nullptr);
  EXPECT_EQ(d->findHistory->element, elementAt(d, 2));
  EXPECT_EQ(d->findHistory->column, 6);
  EXPECT_EQ(d->findHistory->length, 3);
  ASSERT_NE(other->document->findHistory, nullptr);
  EXPECT_EQ(other->document->findHistory->column, 4);
  EXPECT_EQ(other->document->findHistory->length, 1);
  EXPECT_STREQ(rp->lastFind, "COLUMNS 4 6 ASIS b");
}

TEST_F(FindTest, BlockSearchesOnlyTheBlock) {
  doc({"abc", "x", "abc", "abc"});
  rp->blockType = 1;
  rp->blockDocument = d;
  rp->blockFirst = elementAt(d, 2);
  rp->blockLast = elementAt(d, 3);
  at(1, 1);
  EXPECT_EQ(run(v, "FIND BLOCK ANY abc"), 0);
  EXPECT_EQ(element(), 3);
  EXPECT_EQ(run(v, "FIND BLOCK NOWRAP ANY abc"), 1);
}

TEST_F(FindTest, RegularExpressionAnchoredAtTheStartNeedsTheStart) {
  doc({"abc abc"});
  at(1, 2);
  EXPECT_EQ(run(v, "FIND NOWRAP MATCH ^abc"), 1);
  EXPECT_EQ(run(v, "FIND MATCH ^abc"), 3);
  EXPECT_EQ(v->cursorColumn, 1);
  EXPECT_EQ(run(v, "FIND MATCH ASIS [A-Z]+"), 1) << "ASIS keeps the case";
  EXPECT_EQ(run(v, "FIND MATCH ([a"), 1) << "an expression that does not compile finds nothing";
  // Expressions whose written-out repetitions would exhaust storage in regcomp find nothing.
  EXPECT_EQ(run(v, "FIND MATCH a" + std::string(40, '+')), 1);
  EXPECT_EQ(run(v, "FIND MATCH (a{200}){200}"), 1);
  EXPECT_EQ(run(v, "FIND MATCH (abc ?){2}"), 2) << "small bounds still work";
}

TEST_F(FindTest, EmptyElementsAreFoundByAnExpressionOnceEachWay) {
  doc({"a", "", "b", ""});
  at(0, 1);
  EXPECT_EQ(run(v, "FIND NOWRAP MATCH ^$"), 0);
  EXPECT_EQ(element(), 2);
  EXPECT_EQ(run(v, "FIND"), 0);
  EXPECT_EQ(element(), 4);
  EXPECT_EQ(run(v, "FIND"), 1) << "the cursor's own empty element is not found again";
  EXPECT_EQ(run(v, "FIND UP NOWRAP MATCH ^$"), 0);
  EXPECT_EQ(element(), 2);
  EXPECT_EQ(run(v, "FIND"), 1);
  EXPECT_EQ(run(v, "FIND CHECKCURRENT NOWRAP MATCH ^$"), 0) << "the cursor position may match";
  EXPECT_EQ(element(), 2);
  EXPECT_EQ(run(v, "FIND NOWRAP MATCH ASIS ^b*$"), 0);
  EXPECT_EQ(element(), 3);
}

// FIND LINE counts text lines only: a show element has no line of its own, and the numbers
// follow deletions and insertions.
TEST_F(FindTest, LineNumbersCountTextElementsAfterEdits) {
  struct Case {
    const char* command;
    int element;
  };
  auto check = [&](std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      at(0, 1);
      EXPECT_EQ(run(v, c.command), 0) << c.command;
      EXPECT_EQ(element(), c.element) << c.command;
    }
  };
  doc({"one", "two", "three", "four", "five"});
  check({{"FIND LINE 3", 3}, {"FIND LINE 5", 5}, {"FIND LINE 99", 5}, {"FIND LINE 1", 1}});
  ASSERT_GE(lexscra(v, elementAt(d, 2), 0), 0);
  check({{"FIND LINE 2", 2}, {"FIND LINE 4", 4}, {"FIND LINE 5", 4}});
  ASSERT_EQ(lexinsert("new", v, elementAt(d, 1)), 0);
  check({{"FIND LINE 2", 2}, {"FIND LINE 3", 3}, {"FIND LINE 5", 5}});
  elementAt(d, 2)->flags2 |= ELEM2_SHOWKIND;
  lexshowchanged(d, elementAt(d, 2));
  check({{"FIND LINE 1", 1}, {"FIND LINE 2", 3}, {"FIND LINE 4", 5}, {"FIND LINE 9", 5}});
  elementAt(d, 5)->flags2 |= ELEM2_SHOWKIND;
  lexshowchanged(d, elementAt(d, 5));
  check({{"FIND LINE 3", 4}, {"FIND LINE 9", 4}});
}

TEST_F(FindTest, ElementLineAndHistorySearches) {
  doc({"one", "two", "three", "four"});
  EXPECT_EQ(run(v, "FIND ELEMENT 3"), 0);
  EXPECT_EQ(element(), 3);
  EXPECT_EQ(run(v, "FIND ELEMENT 99"), 0);
  EXPECT_EQ(element(), 4);
  EXPECT_EQ(run(v, "FIND LINE 2"), 0);
  EXPECT_EQ(element(), 2);
  at(0, 1);
  run(v, "FIND ANY three");
  run(v, "FIND ANY one");
  EXPECT_EQ(element(), 1);
  EXPECT_EQ(run(v, "FIND PREVIOUS"), 0);
  EXPECT_EQ(element(), 3);
  EXPECT_EQ(run(v, "FIND PREVIOUS"), 0) << "the element search before it";
  EXPECT_EQ(element(), 2);
  EXPECT_EQ(run(v, "FIND NEXT"), 0);
  EXPECT_EQ(element(), 3);
  EXPECT_EQ(run(v, "FIND NEXT"), 0);
  EXPECT_EQ(element(), 1);
  EXPECT_EQ(run(v, "FIND NEXT"), 1) << "not past the newest entry";
  ASSERT_GE(lexscra(v, elementAt(d, 3), 0), 0);
  EXPECT_EQ(run(v, "FIND PREVIOUS"), 0) << "an entry whose element went is passed over";
  EXPECT_EQ(element(), 2);
}

TEST_F(FindTest, ParameterErrors) {
  doc({"x"});
  struct Case {
    const char* line;
    int rc;
    int message;
    std::vector<std::string> inserts;
  };
  const Case cases[] = {
      {"FIND ELEMENT 0", -1, 186, {"FIND ELEMENT"}},
      {"FIND LINE abc", -1, 186, {"FIND LINE"}},
      {"FIND PREVIOUS more words", -1, 194, {"more words", "FIND"}},
      {"FIND BOGUS x", -1, 194, {"BOGUS", "FIND"}},
      {"FIND", -3, 138, {}},
      {"FIND UP", -3, 138, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    rp->windowFlags &= ~WIN_FAILUREREPORTED;
    logLines();
    EXPECT_EQ(run(v, c.line), c.rc);
    EXPECT_TRUE(shown(c.message, c.inserts));
  }
  // Message 186 serves FIND with one insert and the column limits with two: both must read.
  for (const std::string& text : {msg(186, {"FIND ELEMENT"}), msg(186, {"TAB", "2500"})}) {
    EXPECT_EQ(text.find(" ."), std::string::npos) << text;
    EXPECT_EQ(text.find("columns"), std::string::npos) << text;
  }
  EXPECT_EQ(run(v, "FIND ANY " + std::string(260, 'x')), -1);
  EXPECT_TRUE(shown(137, {"255"}));
  d->findHistorySize = 0;
  EXPECT_EQ(run(v, "FIND NEXT"), -1);
  EXPECT_TRUE(shown(157, {"NEXT"}));
  DocView* empty = make({});
  EXPECT_EQ(run(empty, "FIND ANY x"), -2);
  EXPECT_TRUE(shown(589));
}

TEST_F(FindTest, AlldocsGoesOnIntoOtherDocuments) {
  doc({"nothing here"});
  DocView* other = make({"some", "target"}, "other");
  lexgodoc(v, ("DOCNUM " + std::to_string(d->docNum)).c_str(), 1);
  at(1, 1);
  EXPECT_EQ(run(v, "FIND ALLDOCS ANY target"), 4);
  EXPECT_EQ(other->currentElement, elementAt(other->document, 2));
  EXPECT_EQ(rp->currentDocument, other->document);
}

// ---- regular expressions against grep ---------------------------------------------------------
std::set<int> grepLines(const std::string& file, const std::string& pattern, bool icase) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args = {"grep", icase ? "-nEi" : "-nE", "-e", pattern, file};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, "grep", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; rc == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(out[0]);
  if (rc == 0) waitpid(pid, nullptr, 0);
  std::set<int> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) found.insert(std::atoi(line.c_str()));
  return found;
}

TEST_F(FindTest, MatchFindsTheLinesGrepFinds) {
  const std::vector<std::string> text = {
      "abc",      "ABC def",   "foo bar", "xfoo",       "the bar", "bar none", "12x 3",
      "ababc",    "color",     "colour",  "COLOR",      "xxx",     "x y x",    "#comment",
      "file.txt", "filetxt",   "start here", "the end", "AbCd",    "a+b",      "tab\there",
      "",         "   ",       ""};
  const std::string file = vant::testing::homeDir() + "/match.txt";
  {
    std::ofstream out(file);
    for (const auto& l : text) out << l << "\n";
  }
  v = make({});
  d = v->document;
  for (const auto& l : text) editortest::insertLine(v, l);
  const char* patterns[] = {"abc",       "a.c",          "^foo",        "bar$",     "[0-9]+x",
                            "(ab)+c",    "colou?r",      "x{2,3}",      "a|e",      "[[:upper:]]{2}",
                            "\\.txt$",   "^[^#]",        "end$|^start", "o+",       "b(a|c)",
                            "a\\+b",     "^.{4}$",       "x$",          "[[:space:]]h", "C[a-z]",
                            "^$",        "^ *$",         "^(abc)?$"};
  for (bool asis : {true, false}) {
    for (const char* pattern : patterns) {
      SCOPED_TRACE(std::string(asis ? "ASIS " : "ANY ") + pattern);
      std::set<int> hits;
      at(0, 1);
      std::string line = std::string("FIND NOWRAP QUIET MATCH ") + (asis ? "ASIS " : "") + pattern;
      // Each repetition moves on: a FIND that stood still would repeat its hit for ever.
      std::pair<int, int> previous{0, 0};
      int rc = run(v, line), guard = 0;
      for (; rc == 0 && guard < 200; rc = run(v, "FIND"), ++guard) {
        std::pair<int, int> here{element(), v->cursorColumn};
        EXPECT_LT(previous, here);
        previous = here;
        hits.insert(element());
      }
      EXPECT_EQ(rc, 1);
      EXPECT_EQ(hits, grepLines(file, pattern, !asis));
    }
  }
}

// The hits (element, 1-based column, in document order) that repeated FINDs of a text of
// `length` bytes reach, in the order they reach them: backwards a hit lies wholly before the
// cursor, so of hits that overlap within an element only the later is found.
std::vector<std::pair<int, int>> foundInTurn(const std::vector<std::pair<int, int>>& hits,
                                             size_t length, bool up) {
  if (!up) return hits;
  std::vector<std::pair<int, int>> found;
  for (auto h = hits.rbegin(); h != hits.rend(); ++h)
    if (found.empty() || found.back().first != h->first ||
        h->second + static_cast<int>(length) <= found.back().second)
      found.push_back(*h);
  return found;
}

// Every hit of a plain text, in order and without regard to case through the upper-case table,
// against a plain scan of the same lines: texts of every length about the searcher's sixteen
// places, texts that fill them exactly, hits that overlap, accented letters in code page 1252.
TEST_F(FindTest, PlainTextHitsAreThoseOfAPlainScanBothWays) {
  std::mt19937 rng(1227);
  const std::string alphabet = "aAbB\xE9\xC9x ";
  auto pickText = [&](int length) {
    std::string t;
    for (int i = 0; i < length; ++i) t += alphabet[rng() % alphabet.size()];
    return t;
  };
  std::vector<std::string> texts;
  for (int i = 0; i < 120; ++i) texts.push_back(pickText(static_cast<int>(rng() % 70)));
  v = make({});
  d = v->document;
  for (const auto& t : texts) editortest::insertLine(v, t);

  auto fold = [](std::string t) {
    for (char& c : t) c = static_cast<char>(lexuppertab[static_cast<unsigned char>(c)]);
    return t;
  };
  for (int round = 0; round < 24; ++round) {
    bool asis = round % 2 == 0;
    std::string what = pickText(1 + static_cast<int>(rng() % 5));
    if (what.back() == ' ' || what.front() == ' ') continue;  // the command line would trim it
    std::vector<std::pair<int, int>> expected;  // element, 1-based column
    for (size_t i = 0; i < texts.size(); ++i)
      for (size_t p = 0; p + what.size() <= texts[i].size(); ++p) {
        std::string at = texts[i].substr(p, what.size());
        if (asis ? at == what : fold(at) == fold(what))
          expected.push_back({static_cast<int>(i + 1), static_cast<int>(p + 1)});
      }
    for (bool up : {false, true}) {
      SCOPED_TRACE((asis ? "ASIS " : "ANY ") + what + (up ? " UP" : ""));
      EXPECT_EQ(findAll(what, asis, up), foundInTurn(expected, what.size(), up));
    }
  }
}

// Texts that end where an inaccessible page begins: the plain text searcher reads no byte past a
// text, whatever the text's length, the search string's length (1, 2, the searcher's sixteen
// places and about them, longer than the text) or the direction, and its hits are those of a
// byte-by-byte scan through the upper-case table, the code page's letters above 127 included.
TEST_F(FindTest, PlainTextReadsNothingPastATextAndHitsWhatAByteScanHits) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::vector<int> lengths;
  for (int n = 1; n <= 40; ++n) lengths.push_back(n);
  for (int n : {63, 64, 65, 200}) lengths.push_back(n);
  const size_t pages = 2 * lengths.size();
  void* map = mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  auto* base = static_cast<char*>(map);
  for (size_t i = 0; i < lengths.size(); ++i)
    ASSERT_EQ(mprotect(base + (2 * i + 1) * page, page, PROT_NONE), 0);

  std::mt19937 rng(20261227);
  const std::string alphabet = "aAbB\xE9\xC9\x9A\x8A\xFF\x9F\xF7\xD7\xDF\x80";
  std::vector<std::string> texts;
  for (int n : lengths) {
    std::string t;
    for (int k = 0; k < n; ++k) t += alphabet[rng() % alphabet.size()];
    texts.push_back(t);
  }
  v = make({});
  d = v->document;
  for (const auto& t : texts) editortest::insertLine(v, t);
  // Each element's text moves to the end of its own page; the texts it had come back at the end.
  std::vector<char*> own;
  int i = 0;
  for (Element* e = d->top->next; e; e = e->next, ++i) {
    char* at = base + (2 * i + 1) * page - texts[i].size();
    std::memcpy(at, texts[i].data(), texts[i].size());
    own.push_back(e->text.data);
    e->text.data = at;
  }

  auto fold = [](std::string t) {
    for (char& c : t) c = static_cast<char>(lexuppertab[static_cast<unsigned char>(c)]);
    return t;
  };
  for (int round = 0; round < 40; ++round) {
    const bool asis = round % 2 == 0;
    const std::string& from = texts[rng() % texts.size()];
    static const size_t sizes[] = {1, 2, 3, 15, 16, 17, 41};
    size_t n = std::min(sizes[rng() % std::size(sizes)], from.size());
    std::string what = from.substr(rng() % (from.size() - n + 1), n);
    if (round % 5 == 4) what = texts.back().substr(0, 199) + "a";  // longer than all but one
    if (!asis)  // another case of the same letters
      for (char& c : what)
        if (rng() % 2) c = static_cast<char>(lexlowertab[static_cast<unsigned char>(c)]);
    std::string upper = what;
    UpStrNls(upper.data());
    std::vector<std::pair<int, int>> expected;  // element, 1-based column
    for (size_t t = 0; t < texts.size(); ++t)
      for (size_t p = 0; p + what.size() <= texts[t].size(); ++p) {
        std::string here = texts[t].substr(p, what.size());
        if (asis ? here == what : fold(here) == upper)
          expected.push_back({static_cast<int>(t + 1), static_cast<int>(p + 1)});
      }
    for (bool up : {false, true}) {
      SCOPED_TRACE(std::string(asis ? "ASIS " : "ANY ") + std::to_string(what.size()) +
                   (up ? " UP" : ""));
      EXPECT_EQ(findAll(what, asis, up), foundInTurn(expected, what.size(), up));
    }
  }
  i = 0;
  for (Element* e = d->top->next; e; e = e->next) e->text.data = own[i++];
  munmap(map, pages * page);
}

// On a double-byte system a hit never starts on the second byte of a double-byte character.
TEST_F(FindTest, PlainTextSkipsSecondBytesOfDoubleByteCharacters) {
  useDbcs();
  doc({"\x81" "A\x81" "AxA", "\x82" "a" "a"});
  struct Case {
    const char* find;
    int element, column;
  } cases[] = {{"FIND NOWRAP ASIS A", 1, 6}, {"FIND NOWRAP ANY a", 1, 6}, {"FIND NOWRAP ASIS a", 2, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.find);
    at(0, 1);
    ASSERT_EQ(run(v, c.find), 0);
    EXPECT_EQ(element(), c.element);
    EXPECT_EQ(v->cursorColumn, c.column);
  }
}

}  // namespace
