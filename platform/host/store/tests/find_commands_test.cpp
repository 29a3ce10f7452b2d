// The host's find commands: what they select and match, the events member they leave, and the
// command texts they refuse.
#include "host/convert.h"
#include "host/programs.h"
#include "host/store.h"
#include "host/testing.h"

#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace platform::host;

namespace {

// Each test gets a fresh SYS1 with QGPL as current library, where the events member is left, and
// an empty source file LIB/QRPGSRC. LIB is not in the library list, so a test that uses *LIBL must
// add it first.
class FindCommands : public ::testing::Test {
 protected:
  // The configuration is saved before the jobs are reset, so that the job of the first command
  // starts with QGPL as its current library; events() reads the member from there.
  void SetUp() override {
    ASSERT_TRUE(platform::host::testing::freshServer("SYS1"));
    auto c = loadServer("SYS1");
    ASSERT_TRUE(c);
    c->initialLibraryList.current = "QGPL";
    ASSERT_TRUE(saveServer(*c));
    resetJobs();
    ASSERT_TRUE(createLibrary("SYS1", "LIB"));
    ASSERT_TRUE(createFile("SYS1", "LIB", "QRPGSRC", FileDescription{}));
  }
  // An ASSERT here ends only this helper, not the test that called it; the failure is still
  // recorded.
  void member(const std::string& lib, const std::string& file, const std::string& name, const std::string& text) {
    // A record length of 92 holds 6 bytes of sequence number, 6 of date and 80 of data. Shorter
    // lines are filled with blanks up to column 80, which matters when a search string is itself
    // blank.
    auto r = textToRecords(text, 92, 37, false, "261227");
    ASSERT_TRUE(r);
    ASSERT_TRUE(writeMember("SYS1", lib, file, name, *r));
  }
  CallResult run(const std::string& command) { return runCommand("SYS1", command); }
  // The events member's lines; empty when there is none.
  std::vector<std::string> events() {
    std::vector<std::string> out;
    auto r = readMember("SYS1", "QGPL", "ZRNEVENT", "ZRNEVENT");
    if (!r) return out;
    std::istringstream in(recordsToText(*r, 37, false));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // The records after the time stamp and the first processor line.
  std::vector<std::string> body() {
    // Checks the two leading records on each call, so that tests compare only the file blocks that
    // follow them.
    auto e = events();
    EXPECT_GE(e.size(), 2u);
    // EXPECT_GE lets the test run on, so this return keeps the indexing and begin() + 2 within the
    // vector.
    if (e.size() < 2) return {};
    EXPECT_EQ(e[0].rfind("TIMESTAMP 0 2", 0), 0u) << e[0];
    EXPECT_EQ(e[1], "PROCESSOR 0 0 1");
    return {e.begin() + 2, e.end()};
  }
};

// PAY02 has no hit and TAX01 has one but does not match PAY*, so only PAY01 may get a file block.
TEST_F(FindCommands, MembersAreSearchedAndTheHitsLeftAsEvents) {
  member("LIB", "QRPGSRC", "PAY01", "     C   EVAL X = 'it''s'\n nothing\n     C   IT'S AGAIN\n");
  member("LIB", "QRPGSRC", "PAY02", "none here\n");
  member("LIB", "QRPGSRC", "TAX01", "it's\n");
  auto config = loadServer("SYS1");
  // Without LIB in the user part of the list, *LIBL/QRPGSRC would end in CPF9812. The list is
  // saved and the jobs reset so that the command's job takes it up.
  config->initialLibraryList.user.push_back("LIB");
  ASSERT_TRUE(saveServer(*config));
  resetJobs();
  CallResult r = run("FNDSTRZEK STRING('it''s') FILE(*LIBL/QRPGSRC) MBR(PAY*) OPTION(*NONE) PRTRCDS(*ALL *CHAR) PARM(*EVENTF)");
  // In the ERROR record, 3 10 3 13 are the line and column where the hit starts and ends: five
  // blanks, C and three blanks fill columns 1 to 9. The 19 is the length of the text after it, as
  // 18 is that of LIB/QRPGSRC(PAY01) in FILEID.
  ASSERT_EQ(r.code, kRcOk) << r.outcome.messageId;
  // Without CASE(*MATCH) the case is ignored; the apostrophe is one character of the string.
  EXPECT_EQ(body(), (std::vector<std::string>{
                        "FILEID  0 1 0 18 LIB/QRPGSRC(PAY01)",
                        "ERROR   0 1 1 3 3 10 3 13 VANTFIND I 0 19      C   IT'S AGAIN",
                        "FILEEND 0 1 000000",
                    }));
  // 'it''s' in the text is it''s, which holds no it's: the first line has no hit of "it's".

  // With columns and case: the hit must lie wholly within the columns.
  struct Case {
    std::string keys;
    std::size_t hits;
  } cases[] = {
      {"COL(1 9) ", 0}, {"COL(10 13) ", 1}, {"COL(10 12) ", 0}, {"COL(11 *RCDLEN) ", 0},
      {"CASE(*MATCH) ", 1}, {"CASE(*IGNORE) ", 1}, {"", 1},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(run("FNDSTRZEK STRING('IT''S') FILE(LIB/QRPGSRC) MBR(PAY01) " + c.keys + "PARM(*EVENTF)").code, kRcOk)
        << c.keys;
    std::size_t errors = 0;
    // Each comparison adds 1 for an ERROR record and 0 for any other, so FILEID and FILEEND do not
    // count.
    for (const auto& l : body()) errors += l.rfind("ERROR", 0) == 0;
    EXPECT_EQ(errors, c.hits) << c.keys;
  }
  ASSERT_EQ(run("FNDSTRZEK STRING('it''s') FILE(LIB/QRPGSRC) MBR(PAY01) CASE(*MATCH) PARM(*EVENTF)").code, kRcOk);
  EXPECT_TRUE(body().empty()) << "no hits: the time stamp and the processor line alone";
  // Without PARM(*EVENTF) the member stays as it was.
  ASSERT_TRUE(deleteMember("SYS1", "QGPL", "ZRNEVENT", "ZRNEVENT"));
  // PAY01 has an X, so this search has a hit, and still no member may appear.
  ASSERT_EQ(run("FNDSTRZEK STRING(x) FILE(LIB/QRPGSRC)").code, kRcOk);
  EXPECT_FALSE(memberExists("SYS1", "QGPL", "ZRNEVENT", "ZRNEVENT"));
}

// A text that breaks the command's syntax gives CPF0006, while a well-formed one that names a
// missing object gives the message for that object: CPF9810 for the library, CPF9812 for the file,
// CPF9815 for the member, KVD1001 for the project. PART(A B) gives CPF0006 although project P does
// not exist either, so the syntax is judged first.
TEST_F(FindCommands, RefusedTextsAndMissingObjects) {
  member("LIB", "QRPGSRC", "PAY01", "x\n");
  struct Case {
    std::string command, id;
  } cases[] = {
      {"FNDSTRZEK STRING('open) FILE(LIB/QRPGSRC)", "CPF0006"},
      {"FNDSTRZEK STRING('') FILE(LIB/QRPGSRC)", "CPF0006"},
      {"FNDSTRZEK STRING(x) FILE(LIB/QRPGSRC) FILE(LIB/QRPGSRC)", "CPF0006"},
      {"FNDSTRZEK STRING(x) FILE(LIB/QRPGSRC) EXTRA(1)", "CPF0006"},
      {"FNDSTRZEK STRING(x) LIB/QRPGSRC", "CPF0006"},
      {"FNDSTRZEK STRING(x) FILE(LIB/QRPGSRC) COL(9 5)", "CPF0006"},
      {"FNDSTRZEK STRING(x) FILE(LIB/QRPGSRC) COL(0 5)", "CPF0006"},
      {"FNDSTRZEK STRING(x) FILE(LIB/QRPGSRC) MBR(A'B')", "CPF0006"},
      {"FNDSTRZEK STRING(x) FILE(LIB/QRPGSRC) MBR(((X)))", "CPF0006"},
      {"FNDSTRZEK STRING(x) FILE(../QRPGSRC)", "CPF0006"},
      {"FNDSTRZEK STRING(x) FILE(LIB/QRPGSRC) OPTION(*EDIT)", "CPF0006"},
      {"FNDSTRZEK STRING('x')FILE(LIB/QRPGSRC)", "CPF0006"},
      {"FNDSTRZEK STRING(x) FILE(NOLIB/QRPGSRC)", "CPF9810"},
      {"FNDSTRZEK STRING(x) FILE(LIB/NOFILE)", "CPF9812"},
      {"FNDSTRZEK STRING(x) FILE(*LIBL/QRPGSRC)", "CPF9812"},  // LIB is not in the list
      {"FNDSTRZEK STRING(x) FILE(LIB/QRPGSRC) MBR(NOMBR)", "CPF9815"},
      {"FNDSTRPART STRING(x) PRJ(NOPRJ) GRP(G)", "KVD1001"},
      {"FNDSTRPART STRING(x) PRJ(P) GRP(G) PART(A B)", "CPF0006"},
  };
  for (const auto& c : cases) {
    CallResult r = run(c.command);
    EXPECT_EQ(r.code, kRcEscape) << c.command;
    EXPECT_EQ(r.outcome.messageId, c.id) << c.command;
  }
  // A quoted string is searched as written, whatever it holds.
  member("LIB", "QRPGSRC", "PAY02", "a ) MBR(*ALL) b\n");
  // The closing parenthesis and the MBR( inside the quotes must not end STRING or begin another
  // keyword.
  ASSERT_EQ(run("FNDSTRZEK STRING(') MBR(*ALL)') FILE(LIB/QRPGSRC) PARM(*EVENTF)").code, kRcOk);
  // FILEID, one ERROR and FILEEND: PAY02 alone has the string, as PAY01 holds just an x.
  EXPECT_EQ(body().size(), 3u);
  // No current library: nowhere to leave the events.
  auto c = loadServer("SYS1");
  // Cleared, saved and then reset, as in SetUp, so that the next command runs in a job without a
  // current library.
  c->initialLibraryList.current.clear();
  ASSERT_TRUE(saveServer(*c));
  resetJobs();
  EXPECT_EQ(run("FNDSTRZEK STRING(x) FILE(LIB/QRPGSRC) PARM(*EVENTF)").outcome.messageId, "CPF9810");
}

TEST_F(FindCommands, ARecordOfBlanksGivesNoErrorRecordWithoutText) {
  // A string of blanks matches the blank records too; a reader takes an ERROR record only with
  // its text, and stops reading at one without.
  member("LIB", "QRPGSRC", "PAY01", "first\n\nA  B\n");
  // An empty record and one with only a tab: neither may give an ERROR record, and so the member
  // gets no FILEID either.
  member("LIB", "QRPGSRC", "PAY02", "\n\t\n");
  ASSERT_EQ(run("FNDSTRZEK STRING('  ') FILE(LIB/QRPGSRC) PARM(*EVENTF)").code, kRcOk);
  // The record "first" is filled with blanks from column 6 on, so its hit is at 6 to 7, beyond the
  // five characters of text reported. One ERROR stands for the record, however many pairs of
  // blanks it has.
  EXPECT_EQ(body(), (std::vector<std::string>{
                        "FILEID  0 1 0 18 LIB/QRPGSRC(PAY01)",
                        "ERROR   0 1 1 1 1 6 1 7 VANTFIND I 0 5 first",
                        "ERROR   0 1 1 3 3 2 3 3 VANTFIND I 0 4 A  B",
                        "FILEEND 0 1 000000",
                    }));
}

TEST_F(FindCommands, EveryNinetyNineFilesBeginANewBlock) {
  // Numbers from 100 to 199 all have three digits, so the order by name is also the order by
  // number.
  for (int i = 0; i < 100; ++i) member("LIB", "QRPGSRC", "M" + std::to_string(100 + i), "needle\n");
  ASSERT_EQ(run("FNDSTRZEK STRING(NEEDLE) FILE(LIB/QRPGSRC) PARM(*EVENTF)").code, kRcOk);
  std::vector<std::string> b = body();
  // Three records for each of the 100 files and one more PROCESSOR record; body() has already
  // taken off the first one.
  ASSERT_EQ(b.size(), 100u * 3 + 1);
  // Index 98 * 3 is the 99th file, M198, the last of its block. After the new PROCESSOR record the
  // file number starts again at 1 for M199.
  EXPECT_EQ(b[98 * 3], "FILEID  0 99 0 17 LIB/QRPGSRC(M198)");
  EXPECT_EQ(b[99 * 3], "PROCESSOR 0 0 1");
  EXPECT_EQ(b[99 * 3 + 1], "FILEID  0 1 0 17 LIB/QRPGSRC(M199)");
}

// PART takes pairs of a name and a type, compared with the last and the third segment of the part
// name: PRJ/GRP/T1/A is the pair 'A' 'T1'. The language given when the part is saved, such as RPG,
// is not what is compared.
TEST_F(FindCommands, PartsOfAGroupBySelectedNamesAndTypes) {
  ASSERT_TRUE(createFile("SYS1", "LIB", "QCBLSRC", FileDescription{}));
  member("LIB", "QRPGSRC", "A", "find me\n");
  member("LIB", "QRPGSRC", "B", "find me\n");
  member("LIB", "QCBLSRC", "C", "find me too\n");
  ASSERT_TRUE(saveLibraryPart("SYS1", {"PRJ/GRP/T1/A", "RPG", "LIB/QRPGSRC(A)", ""}));
  ASSERT_TRUE(saveLibraryPart("SYS1", {"PRJ/GRP/T2/B", "RPG", "LIB/QRPGSRC(B)", ""}));
  ASSERT_TRUE(saveLibraryPart("SYS1", {"PRJ/GRP/T1/C", "CBL", "LIB/QCBLSRC(C)", ""}));
  // The same member as a part of another group: it must not turn up in the results for GRP.
  ASSERT_TRUE(saveLibraryPart("SYS1", {"PRJ/OTHER/T1/A", "RPG", "LIB/QRPGSRC(A)", ""}));
  // Runs the command for one PART list and returns the part names from the FILEID records, each
  // being the text after the record's last blank.
  auto files = [&](const std::string& parts) {
    CallResult r = run("FNDSTRPART STRING('FIND') PRJ(PRJ) GRP(GRP) PART( " + parts + " ) PARM(*EVENTF)");
    EXPECT_EQ(r.code, kRcOk) << parts << " " << r.outcome.messageId;
    std::vector<std::string> names;
    for (const auto& l : body())
      if (l.rfind("FILEID", 0) == 0) names.push_back(l.substr(l.rfind(' ') + 1));
    return names;
  };
  // The parts come in order of their full names, not as they were saved: T1/C stands before T2/B.
  EXPECT_EQ(files("('*ALL' '*ALL')"), (std::vector<std::string>{"PRJ/GRP/T1/A", "PRJ/GRP/T1/C", "PRJ/GRP/T2/B"}));
  EXPECT_EQ(files("('A' 'T1') ('B' *ALL)"), (std::vector<std::string>{"PRJ/GRP/T1/A", "PRJ/GRP/T2/B"}));
  EXPECT_EQ(files("('*ALL' 'T2')"), (std::vector<std::string>{"PRJ/GRP/T2/B"}));
  // Both halves of a pair must fit the same part. B exists only under T2, so nothing is selected,
  // and that is still a successful run.
  EXPECT_EQ(files("('B' 'T1')"), std::vector<std::string>{});
  // The project exists here, so the message is the one for the group, not KVD1001.
  EXPECT_EQ(run("FNDSTRPART STRING(x) PRJ(PRJ) GRP(NOGRP)").outcome.messageId, "KVD1002");
}

}  // namespace
