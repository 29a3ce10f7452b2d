// Marking compiler messages in a compile output: the severity filter, the output of one
// command, the messages of one file, and marking by hand.
#include "emsg_fixture.h"

#include <cstring>

namespace emsgtest {
namespace {

class Mark : public EmsgTest {
 protected:
  // The lines that carry MESSAGE, by element number.
  std::vector<int> marked(Document* d) {
    std::vector<int> out;
    int n = 0;
    for (const std::string& s : shown(d)) {
      ++n;
      if (s.find("MESSAGE") != std::string::npos) out.push_back(n);
    }
    return out;
  }
  int fSelect() { return *static_cast<int*>(symbol("fSelect")); }
};

// The extension's severity records, as SevIds lays them out.
struct Record {
  int docnum;
  char ids[6][11];
  Record* next;
};

TEST_F(Mark, TheSeverityFilterChoosesWhatAllMarks) {
  const std::vector<std::string> output = {
      "x.c(1) : informational XYZ0001: i",  // 1
      "x.c(2) : warning XYZ0002: w",        // 2
      "x.c(3) : error XYZ0003: e",          // 3
      "x.c(4) : severe XYZ0004: s",         // 4
      "x.c(5) : fatal XYZ0005: f",          // 5
      "x.c(7) : note about it",             // 6: no severity named
      "x.c:8: went wrong.",                 // 7
      "ZVX1234I X 9.1 odd letter",          // 8
      "ZVX1234I W 9.1 warned",              // 9
      "ZVX1234I S 9.1 severe",              // 10
      "plain text",                         // 11
  };
  struct Case {
    const char* options;
    std::vector<int> marked;
  } cases[] = {
      {"10110", {1, 3, 4, 6, 7, 10}},
      {"11111", {1, 2, 3, 4, 5, 6, 7, 9, 10}},
      {"00000", {6, 7}},
      {"", {6, 7}},  // characters past the end count as blanks
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    Document* d = open("all" + std::to_string(n++) + ".lst", output);
    EXPECT_EQ(run(std::string("SET GLOBAL.MFO_SEV_OPTIONS ") + c.options), 0);
    run("FIND ELEMENT 5");
    EXPECT_EQ(emsg("A"), 0);
    EXPECT_EQ(marked(d), c.marked);
    EXPECT_EQ(element(), 5) << "the cursor goes back";
    EXPECT_EQ(fSelect(), 1);
  }
}

TEST_F(Mark, AllMarksOnlyTheOutputOfTheCommandUnderTheCursor) {
  run("SET GLOBAL.MFO_SEV_OPTIONS 11111");
  const std::vector<std::pair<std::string, std::string>> shell = {
      {"make one", "COMMAND"},              // 1
      {"x.c(1) : error A0001: a", ""},      // 2
      {"x.c(2) : error A0002: b", ""},      // 3
      {"make two", "COMMAND"},              // 4
      {"y.c(1) : error A0003: c", ""},      // 5
  };
  struct Case {
    int from;
    std::vector<int> marked;
  } cases[] = {{1, {}}, {4, {}}, {3, {2, 3}}, {2, {2, 3}}, {5, {5}}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    Document* d = openWithClasses("shell" + std::to_string(n++) + ".out", shell);
    run("FIND ELEMENT " + std::to_string(c.from));
    EXPECT_EQ(emsg("A"), 0);
    EXPECT_EQ(marked(d), c.marked);
  }
}

TEST_F(Mark, FileMarksTheMessagesOfTheFileUnderTheCursor) {
  run("SET GLOBAL.MFO_SEV_OPTIONS 11111");
  const std::vector<std::string> output = {
      "x.c(12:3) : error XYZ0001: a",  // 1
      "y.c(2) : error XYZ0002: b",     // 2
      "x.c(4) : warning XYZ0003: c",   // 3
      "x.cpp(5) : error XYZ0004: d",   // 4: begins with x.c too
      "no parenthesis here",           // 5
      "x.c(no colon)",                 // 6
  };
  Document* d = open("f.lst", output);
  EXPECT_EQ(emsg("F"), 0);
  EXPECT_EQ(marked(d), (std::vector<int>{1, 3, 4}));
  for (int line : {5, 6}) {
    SCOPED_TRACE(line);
    d = open("f" + std::to_string(line) + ".lst", output);
    run("FIND ELEMENT " + std::to_string(line));
    EXPECT_EQ(emsg("F"), 0);
    EXPECT_EQ(marked(d), std::vector<int>{});
  }
}

TEST_F(Mark, AClickTogglesAndADragCarriesTheModeOverTheLinesPassed) {
  run("SET GLOBAL.MFO_SEV_OPTIONS 11111");
  std::vector<std::string> output;
  for (int i = 1; i <= 7; ++i) output.push_back("x.c(" + std::to_string(i) + ") : error X: m");
  output[3] = "not a message";  // element 4
  Document* d = open("s.lst", output);
  ASSERT_EQ(emsg("A"), 0);
  ASSERT_EQ(marked(d), (std::vector<int>{1, 2, 3, 5, 6, 7}));

  // A click on a marked line unmarks it; the drag over five more lines unmarks them too.
  run("FIND ELEMENT 2");
  EXPECT_EQ(emsg("S"), 0);
  EXPECT_EQ(fSelect(), 0);
  EXPECT_EQ(marked(d), (std::vector<int>{1, 3, 5, 6, 7}));
  run("FIND ELEMENT 7");
  EXPECT_EQ(emsg("E"), 0);
  EXPECT_EQ(marked(d), (std::vector<int>{1}));

  // Marking by hand: the click marks, the drag back up marks message lines only.
  run("FIND ELEMENT 6");
  EXPECT_EQ(emsg("S"), 0);
  EXPECT_EQ(fSelect(), 1);
  EXPECT_EQ(marked(d), (std::vector<int>{1, 6}));
  run("FIND ELEMENT 3");
  EXPECT_EQ(emsg("E"), 0);
  EXPECT_EQ(marked(d), (std::vector<int>{1, 3, 5, 6}));
  // A drag to the next line only.
  run("FIND ELEMENT 2");
  EXPECT_EQ(emsg("E"), 0);
  EXPECT_EQ(marked(d), (std::vector<int>{1, 2, 3, 5, 6}));

  // A click on a line that is no message leaves it unmarked, in marking mode.
  run("FIND ELEMENT 4");
  EXPECT_EQ(emsg("S"), 0);
  EXPECT_EQ(fSelect(), 1);
  EXPECT_EQ(marked(d), (std::vector<int>{1, 2, 3, 5, 6}));

  // Clearing takes every mark, the cursor stays.
  EXPECT_EQ(emsg("C"), 0);
  EXPECT_EQ(marked(d), std::vector<int>{});
  EXPECT_EQ(element(), 4);
  EXPECT_EQ(fSelect(), 0);
}

TEST_F(Mark, SeverityMenuIdsAreTakenOncePerDocument) {
  open("i.lst", {"x.c(1) : error X: m"});
  // Headless views have no menu: every SET MENUCHECK fails, and I answers the first failure.
  const int fails = run("SET MENUCHECK.NOSUCH ON");
  ASSERT_NE(fails, 0);
  EXPECT_EQ(emsg("O W"), -2) << "no record yet";
  EXPECT_EQ(emsg("I w1 w2 abcdefghijklm w4"), fails);
  auto top = static_cast<Record**>(symbol("_ZN6SevIds4pTopE"));
  ASSERT_NE(top, nullptr);
  ASSERT_NE(*top, nullptr);
  Record* r = *top;
  EXPECT_STREQ(r->ids[0], "w1");
  EXPECT_STREQ(r->ids[2], "abcdefghij");  // cut after ten, the rest is the next word
  EXPECT_STREQ(r->ids[3], "klm");
  EXPECT_STREQ(r->ids[4], "w4");
  EXPECT_STREQ(r->ids[5], "");
  // A second I ignores its words.
  EXPECT_EQ(emsg("I v1 v2 v3 v4 v5"), fails);
  EXPECT_EQ(*top, r);
  EXPECT_STREQ(r->ids[0], "w1");

  // O names the slot's id; other letters answer -2.
  takeLog();
  EXPECT_EQ(emsg("O w"), fails);
  EXPECT_NE(takeLog().find("MENUCHECK.W2"), std::string::npos);
  EXPECT_EQ(emsg("O X"), -2);
  EXPECT_EQ(emsg("O"), -2);

  // Another document without words: six empty ids.
  open("j.lst", {"x"});
  EXPECT_EQ(emsg("I"), fails);
  ASSERT_NE(*top, r);
  for (auto& id : (*top)->ids) EXPECT_STREQ(id, "");
  EXPECT_EQ((*top)->next, r);
  // The end of a document takes its record.
  run("QQUIT");
  EXPECT_EQ(*top, r);
}

}  // namespace
}  // namespace emsgtest
