// Outlines of the four parser families: header lines give procedures, font letters give calls;
// the listing file; the cursor stays where it was.
#include "navx_fixture.h"

#include "vant_testing/home.h"

#include <fstream>
#include <iterator>

namespace navxtest {
namespace {
using qxnavx::navigatorOf;
using Strings = std::vector<std::string>;

// Opens a navigator on the current document, which is the one source() loaded last, and finds it
// by that document's name. The argument of open() is not used.
class Outline : public NavxTest {
 protected:
  qxnavx::NNavigator* open(Document*) {
    EXPECT_EQ(navx("OPEN"), 0);
    return navigatorOf(query("NAME"));
  }
};

TEST_F(Outline, CFamilyNamesTheWordBeforeTheParenthesisAndStopsAtOneNotInFontP) {
  Document* d = source("m.c", "CPARTEST", {
      {"int main (void)", "FUNCTION", "KKKKFFFFKPKKKKP"},
      {"{", "DATA", "K"},
      {"  foo(); foo();", "DATA", "KKFFFPPPKFFFPPP"},  // two calls on one line
      {"  bar (1);", "DATA", "KKFFFKPKPP"},          // names no procedure
      {"}", "DATA", "K"},
      {"int foo (void)", "FUNCTION", "KKKKFFFKPKKKKP"},
      {"  foo();", "DATA", "KKFFFPPP"},             // calls itself
      {"x = (y)", "FUNCTION", "KKKKPKP"},           // an empty name: "=" is a delimiter
      {"  foo ;", "DATA", "KKFFFKK"},               // no "(" after it: no call
      {"int late (void)", "FUNCTION", "KKKKFFFFKKKKKKK"},  // "(" not in font P: the scan ends
      {"int never (void)", "FUNCTION", "KKKKFFFFFKPKKKKP"},
  });
  // Placed away from the start, so the check at the end would notice a build that moved the
  // cursor.
  cursorTo(d, 4, 3);
  qxnavx::NNavigator* nav = open(d);
  ASSERT_NE(nav, nullptr);
  // The header "x = (y)" counts as a procedure with an empty name. late ends the scan, so never is
  // missing although its own fonts are right.
  EXPECT_EQ(procedures(*nav), (Strings{"main", "foo", ""}));
  EXPECT_EQ(nav->procCount, 3);
  // Elements count from 1, so both calls on the third line read foo@3. Repeats are kept, and bar
  // is dropped because no procedure has that name.
  EXPECT_EQ(calls(*nav, "main"), (Strings{"foo@3", "foo@3"}));
  EXPECT_EQ(calls(*nav, "foo"), (Strings{"foo@7"}));
  EXPECT_EQ(query("POPUPINIT"), "NAVX POPUP");
  // The build leaves the cursor where it was.
  Element* e = nullptr;
  uint16_t column = 0;
  EditQueryCursor(EditGetContext(d), &e, &column);
  // Compares the element itself as well as the column, so a cursor on another line with the same
  // column would fail.
  EXPECT_EQ(e, element(d, 4));
  EXPECT_EQ(column, 3);
}

TEST_F(Outline, CFamilyLookupIsExactAndAParenthesisFirstOnTheLineEndsTheScan) {
  source("n.c", "mycparser", {
      {"void Alpha (void)", "FUNCTION", "KKKKKFFFFFKPKKKKP"},
      {"  alpha();", "DATA", "KKFFFFFPPP"},  // another case: no call
      {"(void) beta", "FUNCTION", "PKKKKPKKKKK"},
      {"int gamma (void)", "FUNCTION", "KKKKFFFFFKPKKKKP"},
  });
  qxnavx::NNavigator* nav = open(current());
  ASSERT_NE(nav, nullptr);
  // gamma has a proper header but comes after the line that begins with a parenthesis, so it is
  // never reached.
  EXPECT_EQ(procedures(*nav), (Strings{"Alpha"}));
  EXPECT_TRUE(calls(*nav, "Alpha").empty());
}

TEST_F(Outline, RpgFamilyReadsSubroutinesProcedureSpecificationsAndAssignedCalls) {
  source("r.rpg", "ZRNERPG4", {
      {"     C     SUBA          BEGSR", "SUBROUTINE"},
      {"     C                   EXSR      subb", "DATA", "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKIIII"},
      {"     C                   ENDSR", "DATA"},
      {"BEGSR", "SUBROUTINE"},  // no name before the operation
      {"     C     SUBB          BEGSR", "SUBROUTINE"},
      {"     C                   EVAL      X = MYPROC(1)", "DATA",
       "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKHKKKKKKKKKKKK"},
      {"     PMYPROC           B", "SUBROUTINE"},
  });
  qxnavx::NNavigator* nav = open(current());
  ASSERT_NE(nav, nullptr);
  // The BEGSR line without a name gives no procedure, even though its class is right.
  EXPECT_EQ(procedures(*nav), (Strings{"SUBA", "SUBB", "MYPROC"}));
  EXPECT_EQ(calls(*nav, "SUBA"), (Strings{"subb@2"}));  // looked up without regard to case
  EXPECT_EQ(calls(*nav, "SUBB"), (Strings{"MYPROC@6"}));
}

TEST_F(Outline, CobolFamilyNeedsAFullStopAndFontUOnTheNamesFirstLetter) {
  source("c.cbl", "CBLPARSE", {
      {"       main-para.", "AREAA", "KKKKKKKUuuuuuuuuK"},
      {"           PERFORM sub-para.", "DATA", "KKKKKKKKKKKKKKKKKKKUuuuuuuuK"},
      {"       SUB-PARA.", "AREAA", "KKKKKKKUuuuuuuuK"},
      {"       OTHER.", "AREAA", "KKKKKKKKKKKKK"},
      {"       NOSTOP", "AREAA", "KKKKKKKUuuuuu"},
      {"short.", "AREAA", "UUUUUK"},
  });
  qxnavx::NNavigator* nav = open(current());
  ASSERT_NE(nav, nullptr);
  // Names come out in upper case. OTHER lacks font U and NOSTOP lacks the full stop. The last line
  // has both, but it is short and starts in the first column, and it gives no procedure either.
  EXPECT_EQ(procedures(*nav), (Strings{"MAIN-PARA", "SUB-PARA"}));
  EXPECT_EQ(calls(*nav, "MAIN-PARA"), (Strings{"SUB-PARA@2"}));
}

TEST_F(Outline, ProcFamilyPassesBlankRunsAndSkipsLinesHoldingEnd) {
  source("p.prc", "PPRSX", {
      {"sub1: proc;", "PROC"},
      {"  CALL SUB1;", "DATA", "AAKKKKKAAAAK"},  // the blanks in font A are passed over
      {"  CALL SUB1; END;", "DATA", "KKKKKKKAAAAKKKKKK"},
      {"  CALL SENDIT;", "DATA", "KKKKKKKAAAAAAK"},  // holds END
      {"SENDIT: PROC;", "PROC"},
      {"  CALL SUB1;", "DATA", "KKKKKKKAAAAK"},
  });
  qxnavx::NNavigator* nav = open(current());
  ASSERT_NE(nav, nullptr);
  // SENDIT holds the letters END, yet its header still counts; the skipping concerns lines that
  // are read for calls.
  EXPECT_EQ(procedures(*nav), (Strings{"SUB1", "SENDIT"}));
  EXPECT_EQ(calls(*nav, "SUB1"), (Strings{"SUB1@2"}));
  EXPECT_EQ(calls(*nav, "SENDIT"), (Strings{"SUB1@6"}));
}

TEST_F(Outline, FamiliesAreChosenBySubstringOfTheUpperCasedParserName) {
  // The names mix case and put the matching part at the start, in the middle or at the end. The
  // last two belong to no family.
  struct Case {
    const char* parser;
    const char* cls;  // the class the family reads, empty: none
  } cases[] = {{"mycparser", "FUNCTION"}, {"ZRNERPG", "SUBROUTINE"}, {"xZRNRILSE", "SUBROUTINE"},
               {"wqteilse", "SUBROUTINE"}, {"CB4PAR", "AREAA"}, {"cblparse", "AREAA"},
               {"PPRS", "PROC"}, {"GML", ""}, {"", ""}};
  for (const Case& c : cases) {
    qxnavx::NParserFamily* f = qxnavx::familyFor(c.parser);
    // A null family is turned into an empty class name, so unknown parsers fit the same table. The
    // parser name in the message tells which row failed.
    EXPECT_EQ(f ? std::string(f->className()) : std::string(), c.cls) << c.parser;
  }
}

TEST_F(Outline, ListingNamesProceduresTheirCallsAndCallersInThePrivateDirectory) {
  source("m.c", "CPARTEST", {
      {"int main (void)", "FUNCTION", "KKKKFFFFKPKKKKP"},
      {"  foo(); foo();", "DATA", "KKFFFPPPKFFFPPP"},
      {"int foo (void)", "FUNCTION", "KKKKFFFKPKKKKP"},
  });
  qxnavx::NNavigator* nav = open(current());
  ASSERT_NE(nav, nullptr);
  std::string path = qxnavx::writeListing(nav);
  ASSERT_FALSE(path.empty());
  // Position 0 means that the path begins with this directory, not merely that it contains it.
  EXPECT_EQ(path.find(vant::testing::homeDir() + "/state/"), 0u) << path;
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  std::string rule(80, '_');
  // The calls section lists foo twice under main, and the callers section lists main twice under
  // foo: unlike the links of the graph, the listing keeps repeats. Procedures without calls or
  // callers still appear, with nothing below them.
  EXPECT_EQ(text, qxnavx::text(3400) + dir + "/m.c\n\n\t" + qxnavx::text(3401) + "2\n" + rule +
                      "\n\n" + qxnavx::text(3402) + "\n\tmain\n\t\tfoo\n\t\tfoo\n\tfoo\n\n" + rule +
                      "\n\n" + qxnavx::text(3403) + "\n\tmain\n\tfoo\n\t\tmain\n\t\tmain\n");
  EXPECT_EQ(query("NAME"), path);  // shown in the editor
}

}  // namespace
}  // namespace navxtest
