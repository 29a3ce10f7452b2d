// COMPARE as a user sees it: the views it opens on the two documents, the lines it marks, what
// its subcommands do, and the end of a comparison with one of its views.
#include "command_fixture.h"
#include "commands/menu_model.h"
#include "commands/setquery.h"

#include "vant_testing/home.h"

#include <cstring>
#include <fstream>

namespace commandtest {
namespace {

using Lines = std::vector<std::string>;

class Compare : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    first = make({"x", "a", "b", "y"}, "A.C");
    second = make({"x", "a", "c", "y"}, "B.C");
    // Drops what making the documents logged, so that the tests see only the lines of their own
    // commands.
    logLines();
  }
  // The lines (1-based) of a document whose element has the class MISMATCH.
  static std::vector<int> marked(Document* d) {
    // Stays 0 when the document has no class MISMATCH; then no element matches and the result is
    // empty.
    uint32_t bit = 0;
    // Class i owns the i-th bit from the top: index 0 gives 0x80000000, index 2 gives 0x20000000.
    for (int i = 0; i < d->classCount; ++i)
      if (d->classNames[i] && std::strcmp(d->classNames[i], "MISMATCH") == 0) bit = 0x80000000u >> i;
    std::vector<int> out;
    int n = 0;
    // top is not a line itself, so the count starts with the element after it.
    for (Element* e = d->top->next; e; e = e->next) {
      ++n;
      if (e->classMask & bit) out.push_back(n);
    }
    return out;
  }
  // The answer repeats the name before the value, as in "FONT.HIGHLIGHT 1/4 ", which is why many
  // tests search it instead of comparing the whole. It is empty if lexquer writes nothing.
  static std::string query(DocView* v, const char* name) {
    char answer[2536] = "";
    lexquer(v, name, answer);
    return answer;
  }
  // The compare view of a document: its current view after COMPARE.
  static DocView* viewOf(DocView* v) { return v->document->views; }
  static int line(DocView* v) {
    int n = 0;
    for (Element* e = v->document->top; e && e != v->currentElement; e = e->next) ++n;
    return n;
  }
  DocView* first = nullptr;
  DocView* second = nullptr;
};

TEST_F(Compare, OnlyTheLinesWithoutCounterpartAreMarkedAndHighlighted) {
  ASSERT_EQ(qlqli(first, "COMPARE"), 0) << testing::PrintToString(logLines());
  EXPECT_EQ(marked(first->document), (std::vector<int>{3}));
  EXPECT_EQ(marked(second->document), (std::vector<int>{3}));
  DocView* a = viewOf(first);
  DocView* b = viewOf(second);
  ASSERT_NE(a, first);
  ASSERT_NE(b, second);
  EXPECT_EQ(query(a, "FONT.HIGHLIGHT"), "FONT.HIGHLIGHT 1/4 ");
  EXPECT_EQ(query(b, "FONT.HIGHLIGHT"), "FONT.HIGHLIGHT 15/4 ");
  EXPECT_NE(query(a, "HIGHLIGHT").find("MISMATCH"), std::string::npos);
  EXPECT_NE(query(b, "ACTION.C-S-N").size(), 0u);
  // The original views are untouched.
  EXPECT_EQ(query(first, "HIGHLIGHT").find("MISMATCH"), std::string::npos);
}

TEST_F(Compare, WrongReferencesFailWithTheirMessages) {
  struct Case {
    const char* command;
    int rc;
    int message;
    std::vector<std::string> inserts;
  } cases[] = {
      {"COMPARE DOCNUM 0", -4, 79, {"0"}},
      {"COMPARE DOCNUM 10000", -4, 79, {"10000"}},
      {"COMPARE DOCNUM", -4, 79, {""}},
      {"COMPARE DOCNUM 9999", -6, 407, {"9999"}},
      {"COMPARE :CMD", -2, 523, {}},
      {"COMPARE :CMD R", -3, 406, {}},
  };
  // 0 and 10000 are refused as numbers with message 79, while 9999 gets as far as the search for a
  // document and fails there with 407. :CMD fails with -2 for want of a subcommand, :CMD R with -3
  // because no comparison runs yet.
  for (const Case& c : cases) {
    EXPECT_EQ(qlqli(first, c.command), c.rc) << c.command;
    Lines log = logLines();
    EXPECT_NE(std::find(log.begin(), log.end(), msg(c.message, c.inserts)), log.end())
        << c.command << ": " << testing::PrintToString(log);
  }
  // Three references are one too many, even when the third repeats the first.
  std::string a = std::to_string(first->document->docNum),
              b = std::to_string(second->document->docNum);
  EXPECT_EQ(qlqli(first, ("COMPARE DOCNUM " + a + " DOCNUM " + b + " DOCNUM " + a).c_str()), -2);
  EXPECT_EQ(logLines().front(), msg(523));
  // A document can't be compared with itself, and the refusal must leave no marks behind.
  std::string self = "COMPARE DOCNUM " + std::to_string(first->document->docNum);
  EXPECT_EQ(qlqli(first, self.c_str()), -11);
  EXPECT_TRUE(marked(first->document).empty());
}

TEST_F(Compare, WithThreeDocumentsTheyMustBeNamed) {
  DocView* third = make({"x", "q", "y"}, "C.C");
  logLines();
  // With two candidates for the other side, a bare COMPARE has to refuse instead of picking one.
  EXPECT_EQ(qlqli(first, "COMPARE"), -13);
  Lines log = logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), msg(405)), log.end());
  std::string named = "COMPARE DOCNUM " + std::to_string(third->document->docNum);
  ASSERT_EQ(qlqli(first, named.c_str()), 0);
  EXPECT_EQ(marked(first->document), (std::vector<int>{2, 3}));
  EXPECT_EQ(marked(third->document), (std::vector<int>{2}));
  EXPECT_TRUE(marked(second->document).empty());
}

TEST_F(Compare, AFileNamedIsLoadedQuietlyAndComparedWithTheCurrentDocument) {
  const std::string path = vant::testing::homeDir() + "/compare-other.c";
  // The stream is a temporary, so the file is written and closed before COMPARE reads it.
  std::ofstream(path) << "x\na\nz\ny\n";
  // Taken before the load, to show below that both settings come out of it unchanged.
  const std::string ring = query(first, "RING"), messages = query(first, "MESSAGES");
  ASSERT_EQ(qlqli(first, ("COMPARE " + path).c_str()), 0) << testing::PrintToString(logLines());
  Document* loaded = nullptr;
  // The documents are linked in a ring, so the walk stops when next leads back to the current one.
  for (Document* d = rp->currentDocument; d; d = d->next == rp->currentDocument ? nullptr : d->next)
    if (d->name && path == d->name) loaded = d;
  ASSERT_NE(loaded, nullptr);
  // COMPARE loaded this document, not make, so it has to be added to the fixture's list by hand.
  made.push_back(loaded);
  EXPECT_EQ(marked(first->document), (std::vector<int>{3}));
  EXPECT_EQ(marked(loaded), (std::vector<int>{3}));
  EXPECT_EQ(query(first, "RING"), ring);
  EXPECT_EQ(query(first, "MESSAGES"), messages);
}

TEST_F(Compare, TooManyReferencesLoadNoFile) {
  const std::string dir = vant::testing::homeDir();
  for (const char* name : {"/many-1.c", "/many-2.c", "/many-3.c"}) std::ofstream(dir + name) << "x\n";
  const std::string command = "COMPARE " + dir + "/many-1.c " + dir + "/many-2.c " + dir + "/many-3.c";
  auto count = [] {
    int n = 0;
    for (Document* d = rp->currentDocument; d; d = d->next == rp->currentDocument ? nullptr : d->next) ++n;
    return n;
  };
  // The files exist and could be loaded; an unchanged count shows that the references are refused
  // before the first one is opened.
  const int before = count();
  EXPECT_EQ(qlqli(first, command.c_str()), -2);
  EXPECT_EQ(logLines().front(), msg(523));
  EXPECT_EQ(count(), before);
}

TEST_F(Compare, SubcommandsMoveBetweenDifferencesAndChangeTheOptions) {
  ASSERT_EQ(qlqli(first, "COMPARE"), 0);
  DocView* a = viewOf(first);
  ASSERT_EQ(qlqli(a, "COMPARE :CMD N"), 0);
  EXPECT_EQ(line(a), 3) << testing::PrintToString(logLines());
  // No later difference: the cursor ends on the last line.
  ASSERT_EQ(qlqli(a, "COMPARE :CMD N"), 0);
  EXPECT_EQ(line(a), 4) << testing::PrintToString(logLines());
  ASSERT_EQ(qlqli(a, "COMPARE :CMD U"), 0);
  EXPECT_EQ(line(a), 3) << testing::PrintToString(logLines());

  // The logLines() calls above are evaluated only when their check fails, so the log still holds
  // all lines since SetUp. Empty means that COMPARE and the three moves, even the one past the
  // last difference, logged nothing.
  EXPECT_EQ(logLines(), Lines{});
  EXPECT_EQ(qlqli(a, "COMPARE :CMD Q"), -1);
  EXPECT_EQ(logLines().front(), msg(194, {":CMD Q", "COMPARE"}));

  // Leading blanks count once the option is toggled off.
  DocView* b = viewOf(second);
  ASSERT_TRUE(lexstrassign(second->document->top->next->text, "   x", 4));
  ASSERT_EQ(qlqli(a, "COMPARE :CMD R"), 0);
  EXPECT_EQ(marked(second->document), (std::vector<int>{3}));
  ASSERT_EQ(qlqli(a, "COMPARE :CMD A"), 0);
  EXPECT_EQ(marked(second->document), (std::vector<int>{3}));
  ASSERT_EQ(qlqli(a, "COMPARE :CMD L"), 0);
  EXPECT_EQ(marked(second->document), (std::vector<int>{1, 3}));
  EXPECT_EQ(marked(first->document), (std::vector<int>{1, 3}));
  ASSERT_EQ(qlqli(a, "COMPARE :CMD L"), 0);
  EXPECT_EQ(marked(second->document), (std::vector<int>{3}));
  // L and A are now both on again, as at the start of the test.
  ASSERT_EQ(qlqli(a, "COMPARE :CMD A"), 0);

  // Highlighting toggles in the one view.
  ASSERT_EQ(qlqli(a, "COMPARE :CMD H"), 0);
  EXPECT_EQ(query(a, "HIGHLIGHT").find("MISMATCH"), std::string::npos);
  EXPECT_NE(query(b, "HIGHLIGHT").find("MISMATCH"), std::string::npos);

  // Only the mismatched lines are shown, and then all again.
  ASSERT_EQ(qlqli(a, "COMPARE :CMD M"), 0);
  EXPECT_EQ(query(a, "INCLUDE"), "INCLUDE MISMATCH");
  ASSERT_EQ(qlqli(a, "COMPARE :CMD M"), 0);
  // An unfiltered view includes all class bits and excludes none.
  EXPECT_EQ(a->includeMask, 0xFFFFFFFFu);
  EXPECT_EQ(a->excludeMask, 0u);
}

TEST_F(Compare, TheOtherViewsOfADocumentReachItsComparison) {
  ASSERT_EQ(qlqli(first, "COMPARE"), 0);
  DocView* a = viewOf(first);
  // The first view of the document is no compare view; it finds the one that is.
  EXPECT_EQ(qlqli(first, "COMPARE :CMD N"), 0);
  // The command was issued in first, but the cursor is looked for in the compare view.
  EXPECT_EQ(line(a), 3);
}

TEST_F(Compare, TheEndOfOneViewEndsTheComparisonAndRestoresTheOther) {
  ASSERT_EQ(qlqli(first, "COMPARE"), 0);
  DocView* a = viewOf(first);
  DocView* b = viewOf(second);
  ASSERT_EQ(qlqli(a, "COMPARE :CMD X"), 0);
  EXPECT_EQ(query(b, "HIGHLIGHT").find("MISMATCH"), std::string::npos);
  // b can still take commands, but R answers -3, just as when no comparison was ever started.
  EXPECT_EQ(qlqli(b, "COMPARE :CMD R"), -3);
  // A new comparison can start again.
  ASSERT_EQ(qlqli(b, "COMPARE"), 0);
}

TEST_F(Compare, TheKeysGoFromBothDocumentsWhenTheComparisonEnds) {
  ASSERT_EQ(qlqli(first, "COMPARE"), 0);
  DocView* a = viewOf(first);
  // The keys are the documents': every view of them has them while the comparison runs.
  EXPECT_NE(query(first, "ACTION.C-S-N").find("COMPARE"), std::string::npos);
  ASSERT_EQ(qlqli(a, "COMPARE :CMD X"), 0);
  for (DocView* v : {first, second})
    for (const char* key : {"ACTION.C-S-R", "ACTION.C-S-V", "ACTION.C-S-N", "ACTION.C-S-P"})
      EXPECT_EQ(query(v, key).find("COMPARE"), std::string::npos) << key << " " << v->document->name;
}

TEST_F(Compare, ARepeatedCompareEndsWithTheViewsItTookAgain) {
  ASSERT_EQ(qlqli(first, "COMPARE"), 0);
  DocView* a = viewOf(first);
  DocView* b = viewOf(second);
  // Issued again in a compare view, COMPARE takes the same two views.
  ASSERT_EQ(qlqli(a, "COMPARE"), 0);
  ASSERT_EQ(viewOf(first), a);
  ASSERT_EQ(viewOf(second), b);
  // Had the second COMPARE left the first one registered, ending one would leave the other with a
  // view that is gone.
  ASSERT_EQ(qlqli(a, "COMPARE :CMD X"), 0);
  // No comparison is left holding the view that ended.
  EXPECT_EQ(qlqli(b, "COMPARE :CMD R"), -3);
  EXPECT_EQ(query(b, "HIGHLIGHT").find("MISMATCH"), std::string::npos);
  EXPECT_EQ(query(b, "ACTION.C-S-N").find("COMPARE"), std::string::npos);
}

TEST_F(Compare, EachComparisonTogglesItsOwnOptions) {
  DocView* third = make({"x", "y"}, "C.C");
  DocView* fourth = make({"  x", "y"}, "D.C");
  ASSERT_EQ(qlqli(first, ("COMPARE DOCNUM " + std::to_string(second->document->docNum)).c_str()), 0);
  ASSERT_EQ(qlqli(third, ("COMPARE DOCNUM " + std::to_string(fourth->document->docNum)).c_str()), 0);
  DocView* a = viewOf(first);
  DocView* c = viewOf(third);
  ASSERT_NE(a, first);
  ASSERT_NE(c, third);
  // All blanks count in the first comparison; the second turns its own flag off too.
  ASSERT_EQ(qlqli(a, "COMPARE :CMD A"), 0);
  ASSERT_EQ(qlqli(c, "COMPARE :CMD A"), 0);
  // If the flags were shared, the A sent to c would have turned the option back on, and "  x"
  // would match "x" with no line marked.
  ASSERT_EQ(qlqli(c, "COMPARE :CMD L"), 0);
  EXPECT_EQ(marked(third->document), (std::vector<int>{1}));
  EXPECT_EQ(marked(fourth->document), (std::vector<int>{1}));
  // Back to the defaults for the comparisons to come.
  ASSERT_EQ(qlqli(c, "COMPARE :CMD L"), 0);
  ASSERT_EQ(qlqli(c, "COMPARE :CMD A"), 0);
  // The marks go without a :CMD R, so a toggle compares again by itself.
  EXPECT_TRUE(marked(fourth->document).empty());
}

TEST_F(Compare, EachDocumentGetsTheCompareMenuWithItsKeysAndCheckMarks) {
  ASSERT_EQ(qlqli(first, "COMPARE"), 0);
  DocView* a = viewOf(first);
  DocView* b = viewOf(second);
  // The items under the submenu, in order, with their commands.
  for (DocView* v : {a, b}) {
    MenuList* l = menulist(v->document);
    ASSERT_NE(l, nullptr);
    const MenuItem* sub = l->findByPath("Compare", false);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->helpPanel, 16145u);
    std::vector<std::string> commands;
    // Separators are items of the submenu too, known by their text, and are reduced to "-" so that
    // the order can be checked in one list.
    for (auto& i : l->items)
      if (i->parent == sub) commands.push_back(i->text.rfind("SEPARATOR", 0) == 0 ? "-" : i->command);
    EXPECT_EQ(commands, (Lines{"COMPARE :CMD R", "COMPARE :CMD N", "COMPARE :CMD U", "-",
                               "COMPARE :CMD L", "COMPARE :CMD T", "COMPARE :CMD A",
                               "COMPARE :CMD C", "COMPARE :CMD F", "-", "COMPARE :CMD P",
                               "COMPARE :CMD H", "COMPARE :CMD M", "-", "COMPARE :CMD X"}));
  }
  // Ids are looked up in the menu of the view's own document, since the queries below are keyed by
  // them.
  auto idOf = [&](DocView* v, const char* path) {
    const MenuItem* i = menulist(v->document)->findByPath(path, false);
    return i ? std::to_string(i->id) : std::string("none");
  };
  // Three items carry their keys; the fourth key is an action of its own.
  struct Key { const char* path; const char* key; };
  for (Key k : {Key{"Compare.~Compare_again", "C-S-R"}, Key{"Compare.~Next_difference", "C-S-N"},
                Key{"Compare.~Previous_difference", "C-S-P"}}) {
    std::string id = idOf(a, k.path);
    EXPECT_EQ(query(a, ("ACCELERATOR." + id).c_str()), "ACCELERATOR." + id + " " + k.key);
  }
  // The key and the letter differ here: C-S-P goes to the previous difference through :CMD U,
  // because :CMD P toggles read-only.
  EXPECT_NE(query(a, "ACTION.C-S-P").find("COMPARE :CMD U"), std::string::npos);
  EXPECT_NE(query(b, "ACTION.C-S-V").find("COMPARE :CMD V"), std::string::npos);

  // Takes the last word of the answer, ON or OFF.
  auto check = [&](DocView* v, const char* path) {
    std::string id = idOf(v, path);
    std::string answer = query(v, ("MENUCHECK." + id).c_str());
    return answer.substr(answer.rfind(' ') + 1);
  };
  struct Step { const char* letter; const char* path; const char* before; const char* after; };
  // The steps run on one comparison and are not undone. Each toggles a different item, so the
  // state before a step is still the one COMPARE set up.
  for (Step s : {Step{"L", "Compare.Ignore_~leading_blanks", "ON", "OFF"},
                 Step{"T", "Compare.Ignore_~trailing_blanks", "ON", "OFF"},
                 Step{"A", "Compare.Ignore_~all_blanks", "ON", "OFF"},
                 Step{"C", "Compare.Ignore_~case", "OFF", "ON"},
                 Step{"P", "Compare.~Read-only", "OFF", "ON"},
                 Step{"H", "Compare.~Highlight_differences", "ON", "OFF"},
                 Step{"M", "Compare.~Differences_only", "OFF", "ON"}}) {
    EXPECT_EQ(check(a, s.path), s.before) << s.letter;
    ASSERT_EQ(qlqli(a, (std::string("COMPARE :CMD ") + s.letter).c_str()), 0) << s.letter;
    EXPECT_EQ(check(a, s.path), s.after) << s.letter;
  }
  // The options are the comparison's: the other view's marks follow them too.
  EXPECT_EQ(check(b, "Compare.Ignore_~case"), "ON");
  // Read-only was switched on in a alone, so unlike the case option it must not show in b.
  EXPECT_EQ(check(b, "Compare.~Read-only"), "OFF");

  ASSERT_EQ(qlqli(a, "COMPARE :CMD X"), 0);
  for (DocView* v : {first, second})
    EXPECT_EQ(menulist(v->document)->findByPath("Compare", false), nullptr) << v->document->name;
}

}  // namespace
}  // namespace commandtest
