// The search options of LIST, the host find commands, the local and host search runs and the
// list window's dialogs.
#include "list_fixture.h"

#include "dialogs.h"
#include "search.h"

#include "corvel/text.h"
#include "host/convert.h"
#include "host/programs.h"
#include "host/store.h"
#include "host/testing.h"
#include "search/findstring.h"
#include "vant_testing/home.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

namespace listtest {
namespace {
namespace host = platform::host;
using qxlist::SearchFlags;
using qxlist::SearchOutcome;
using qxlist::SearchState;
using corvel::testkit::TestResponder;

// Gives each test a search window and a small source directory with known hit counts. For "needle"
// without regard to case, *.c has 4 hits on 3 lines in 2 files, and c.h adds a fifth hit in a
// third file.
class SearchTest : public ListTest {
 protected:
  void SetUp() override {
    // Comes first, as the paths below are built from the base fixture's work directory.
    ListTest::SetUp();
    // A window that is still there is kept, so tests that depend on the options start by resetting
    // its search state.
    if (!qxlist::listwindow::searchWindow)
      qxlist::listwindow::searchWindow = new qxlist::listwindow(corvel::IWindow::desktopWindow(), nullptr, 1);
    src = work + "/src";
    ::mkdir(src.c_str(), 0700);
    write(src + "/a.c", "int needle;\nNEEDLE again\nnothing\n");
    write(src + "/b.c", "needle needle\n");
    write(src + "/c.h", "needle\n");
    // An events file from an earlier test could pass for this test's result, or make the run
    // refuse to overwrite it.
    std::remove((work + "/found.evt").c_str());
  }
  // Looks the window up at each call, so it follows a replaced window but must not be used once
  // searchWindow is null.
  qxlist::listwindow& w() { return *qxlist::listwindow::searchWindow; }
  // A fresh state for a search of src without regard to case; the tests vary the file
  // specifications and change single fields in their own copy.
  SearchState local(const std::string& files) {
    SearchState s;
    s.searchServer = "LOCAL";
    s.searchString = "needle";
    s.searchDirectory = src;
    s.searchFiles = files;
    s.searchEventsFile = work + "/found.evt";
    return s;
  }
  std::string src;
};

TEST_F(SearchTest, ListOptionsBecomeTheSearchState) {
  struct Case {
    std::string options, string;
    // Mode 1 searches whole lines, mode 2 the columns from start to end, and mode 3 from one
    // column to the end of the line. The unused fields keep their defaults of 1, -1 and 1.
    int mode, start, end, from;
    // One number after -COL gives mode 3, two give mode 2, and the next free word is the search
    // string: "-COL 5 text a" yields from 5, string "text", files "a ". A word that is no number,
    // as in "-COL abc", is used up and does not become the string. Each specification is stored
    // with a blank after it, quotes included, and -F turns its name into "@name".
    std::string files;
  } cases[] = {
      {"w -COL 5 10 a b", "w", 2, 5, 10, 1, "a b "},
      {"-COL 5 text a", "text", 3, 1, -1, 5, "a "},
      {"-COL 5 10 text a", "text", 2, 5, 10, 1, "a "},
      {"-COL abc", "", 1, 1, -1, 1, "*"},
      {"w -LINENUM -GREP", "w", 1, 1, -1, 1, "*"},
      {"w \"my file.c\"", "w", 1, 1, -1, 1, "\"my file.c\" "},
      {"w -F list.txt", "w", 1, 1, -1, 1, "@list.txt "},
  };
  for (const auto& c : cases) {
    // Options that are not given can keep their earlier values, as the file specifications do, so
    // each case starts from the defaults.
    w().search = SearchState();
    // The answer 2 means the options were taken in and the search is still to come; -? answers 0
    // and -O answers 1.
    EXPECT_EQ(qxlist::parseSearchOptions(w(), c.options), 2) << c.options;
    const SearchState& s = w().search;
    EXPECT_EQ(s.searchString, c.string) << c.options;
    EXPECT_EQ(s.columnMode, c.mode) << c.options;
    EXPECT_EQ(s.columnStart, c.start) << c.options;
    EXPECT_EQ(s.columnEnd, c.end) << c.options;
    EXPECT_EQ(s.columnFrom, c.from) << c.options;
    EXPECT_EQ(s.searchFiles, c.files) << c.options;
  }
}

TEST_F(SearchTest, FilterSplitsPathAndPatternAndOtherOptionsAreStored) {
  EXPECT_EQ(qxlist::parseSearchOptions(w(), "needle -FILTER /w/src/*.c -SRV SYS1 -A -S -EF x.evt"), 2);
  EXPECT_EQ(w().search.searchDirectory, "/w/src/");
  EXPECT_EQ(w().search.searchFiles, "*.c ");
  EXPECT_EQ(w().search.searchServer, "SYS1");
  EXPECT_EQ(w().search.caseSensitive, 1);
  EXPECT_EQ(w().search.searchSubdirectories, 1);
  EXPECT_EQ(w().search.searchEventsFile, "x.evt");
  // No file option keeps the specifications; a filter without a path empties the directory.
  EXPECT_EQ(qxlist::parseSearchOptions(w(), "other"), 2);
  EXPECT_EQ(w().search.searchFiles, "*.c ");
  // Unlike the file specifications, the case option does not carry over: it falls back to 0 when
  // -S is not given again.
  EXPECT_EQ(w().search.caseSensitive, 0);
  EXPECT_EQ(qxlist::parseSearchOptions(w(), "x -FILTER x"), 2);
  EXPECT_EQ(w().search.searchDirectory, "");
  // The dialog's Search then waits for a directory.
  bool checked = false;
  // Queued before the command, because the dialog runs inside runCommand and the handler has to
  // close it for the command to return.
  boxes->actOnDialog([&](corvel::IFrameWindow& frame) {
    auto& d = dynamic_cast<qxlist::SearchDialog&>(frame);
    checked = true;
    EXPECT_FALSE(d.button(1)->isEnabled());
    ASSERT_TRUE(corvel::testkit::enterField(frame, 1032, "/"));
    EXPECT_TRUE(d.button(1)->isEnabled());
    d.cancel();
  });
  w().runCommand(1003);
  EXPECT_TRUE(checked);
}

TEST_F(SearchTest, HelpStartsTheBookViewerAndChangesNothing) {
  // A stand-in viewer along PATH writes down what it was started with.
  const std::string bin = work + "/bin", got = work + "/vistel.args";
  ::mkdir(bin.c_str(), 0700);
  // The arguments go to a .part file that is then renamed, so the test, which waits for the final
  // name, cannot read a half-written file. Each argument ends in "|", which shows that the title
  // with its blank arrived as one argument.
  write(bin + "/vistel", "#!/bin/sh\nprintf '%s|' \"$@\" > " + got + ".part && mv " + got + ".part " + got + "\n");
  ::chmod((bin + "/vistel").c_str(), 0700);
  // Kept so that the search path can be put back right after the viewer starts; later tests share
  // this process.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin + ":" + path).c_str(), 1);
  w().search = SearchState();
  // The string and the -COL option stand before -? and must still not reach the state, so the
  // parser may store its results only once it has seen all the words.
  EXPECT_EQ(qxlist::parseSearchOptions(w(), "needle -COL 5 -?"), 0);
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(w().search.searchString, "");
  EXPECT_EQ(w().search.columnMode, 1);
  // The viewer is a process of its own and may write after the parse has returned.
  corvel::testkit::waitFor([&] { return ::access(got.c_str(), F_OK) == 0; }, 5000);
  EXPECT_EQ(read(got), "ZRNGSQMW.INF|Multi-File Search|");
}

TEST_F(SearchTest, OpenLoadsTheEventsFileAndAnswersOne) {
  std::string ev = events("old.evt", {"FILEID  0 1 0 6 /x/a.c", "ERROR   0 1 1 1 1 1 1 3 VANTFIND I 0 3 hit", "FILEEND 0 1 000000"});
  // With -O the named file is loaded at once and no dialog opens, although a search string was
  // given too.
  EXPECT_EQ(qxlist::parseSearchOptions(w(), "w -O " + ev), 1);
  EXPECT_EQ(w().container().eventsFileName, ev);
  EXPECT_FALSE(w().hasOpenDialog());
}

TEST_F(SearchTest, HostCommandsAreComposedFromTheFields) {
  SearchState s;
  // The quote must come out doubled, since the host command puts the string between quotes.
  s.searchString = "it's";
  s.hostFile = "QRPGSRC";
  s.columnMode = 2;
  s.columnStart = 5;
  s.columnEnd = 40;
  s.caseSensitive = 1;
  EXPECT_EQ(qxlist::buildHostFileSearch(s),
            "FNDSTRZEK STRING('it''s') FILE(*LIBL/QRPGSRC) MBR(*ALL) OPTION(*NONE) COL(5 40) "
            "CASE(*MATCH) PRTRCDS(*ALL *CHAR) PARM(*EVENTF)");
  // Mode 3 has no end column, so the command names the record length instead. With caseSensitive
  // at 0 the CASE keyword is left out altogether.
  s.columnMode = 3;
  s.columnFrom = 5;
  s.caseSensitive = 0;
  EXPECT_EQ(qxlist::buildHostFileSearch(s),
            "FNDSTRZEK STRING('it''s') FILE(*LIBL/QRPGSRC) MBR(*ALL) OPTION(*NONE) COL(5 *RCDLEN) "
            "PRTRCDS(*ALL *CHAR) PARM(*EVENTF)");
  s.columnMode = 1;
  s.partProject = "PRJ";
  s.partGroup = "GRP";
  struct Case {
    std::string names, types, part;
  } cases[] = {
      {"A B", "T1", "PART( ('A' 'T1') ('B' *ALL) ) "},
      {"A", "T1 T2", "PART( ('A' 'T1') ) "},
      {"*ALL", "*ALL", "PART( ('*ALL' '*ALL') ) "},
  };
  for (const auto& c : cases) {
    s.partNames = c.names;
    s.partTypes = c.types;
    EXPECT_EQ(qxlist::buildPartSearch(s), "FNDSTRPART STRING('it''s') PRJ(PRJ) GRP(GRP) " + c.part +
                                              "OPTION(*NONE) PRTRCDS(*ALL *CHAR) PARM(*EVENTF)");
  }
}

TEST_F(SearchTest, NamesThatWouldAddKeywordsAreRefused) {
  SearchState s;
  s.searchString = "x";
  s.hostFile = "QRPGSRC";
  // The first name would close FILE( early and bring in a MBR keyword of its own. The others break
  // the rules for a name: a quote, no characters, 12 characters, a digit in front.
  for (const char* bad : {"QRPGSRC) MBR(X", "A'B", "", "TOOLONGNAME1", "1ABC"}) {
    s.hostFile = bad;
    std::string which;
    // An empty command means refused, and the second argument receives the name that was at fault.
    EXPECT_EQ(qxlist::buildHostFileSearch(s, &which), "") << bad;
    EXPECT_EQ(which, bad);
  }
  s.hostFile = "QRPGSRC";
  // A generic name with a closing asterisk is allowed for the member; the same name with a
  // parenthesis after it is not.
  s.hostMember = "PAY*";
  EXPECT_NE(qxlist::buildHostFileSearch(s), "");
  s.hostMember = "PAY*)";
  EXPECT_EQ(qxlist::buildHostFileSearch(s), "");
  s.partProject = "P";
  s.partGroup = "G";
  // Part names are split at blanks, so this arrives as two names, each with characters that do not
  // belong in one.
  s.partNames = "A') (B";
  EXPECT_EQ(qxlist::buildPartSearch(s), "");

  // Names in lower case are host names all the same (the host takes them in upper case): they
  // go as typed.
  s.hostLibrary = "*libl";
  s.hostFile = "qrpgsrc";
  s.hostMember = "pay*";
  EXPECT_EQ(qxlist::buildHostFileSearch(s),
            "FNDSTRZEK STRING('x') FILE(*libl/qrpgsrc) MBR(pay*) OPTION(*NONE) PRTRCDS(*ALL *CHAR) PARM(*EVENTF)");
  s.partProject = "prj";
  s.partNames = "a b";
  s.partTypes = "rpg";
  EXPECT_EQ(qxlist::buildPartSearch(s), "FNDSTRPART STRING('x') PRJ(prj) GRP(G) PART( ('a' 'rpg') ('b' *ALL) ) "
                                        "OPTION(*NONE) PRTRCDS(*ALL *CHAR) PARM(*EVENTF)");
}

TEST_F(SearchTest, LocalRunSumsTheSpecificationsAndReadsListFiles) {
  SearchFlags f;
  // Hits and files are summed over both specifications: 4 hits in 2 files for *.c and 1 in 1 for
  // c.h, so 5 in 3.
  SearchOutcome o = qxlist::searchLocalFiles(local("*.c c.h"), f);
  ASSERT_EQ(o.kind, SearchOutcome::local);
  EXPECT_EQ(o.total, 5);
  EXPECT_EQ(o.fileHits, 3);
  EXPECT_EQ(o.eventsFile, work + "/found.evt");
  EXPECT_EQ(f.stopNotPossible.load(), 1);

  // A closing "/" on the directory searches the same files.
  SearchState s = local("*.c c.h");
  s.searchDirectory += "/";
  // Each run gets flags of its own, because a finished run leaves its flags set.
  SearchFlags f2;
  EXPECT_EQ(qxlist::searchLocalFiles(s, f2).total, 5);

  // A quoted specification with a blank is one word.
  write(src + "/my file.c", "needle\n");
  SearchFlags fq;
  SearchOutcome q = qxlist::searchLocalFiles(local("\"my file.c\" "), fq);
  EXPECT_EQ(q.total, 1);
  EXPECT_EQ(q.files, 1);
  ::unlink((src + "/my file.c").c_str());

  // "@l": l in the search directory, each line a specification as written.
  write(src + "/l", src + "/b.c\n" + src + "/c.h\n");
  SearchFlags f3;
  SearchOutcome l = qxlist::searchLocalFiles(local("@l"), f3);
  EXPECT_EQ(l.total, 3);
  EXPECT_EQ(l.fileHits, 2);
}

TEST_F(SearchTest, AStoppedRunLoadsNothingAndShowsNoMessage) {
  SearchFlags f;
  // Stop is set before the run begins, the earliest moment it can come.
  f.searchStopped = 1;
  SearchOutcome o = qxlist::runSearch(local("*.c"), f);
  EXPECT_EQ(o.kind, SearchOutcome::stopped);
  // A stopped run must report that it is done as well, since the progress window closes only after
  // that.
  EXPECT_EQ(f.searchDone.load(), 1);
  qxlist::finishSearch(w(), local("*.c"), o);
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(w().container().eventsFileName.empty());
}

TEST_F(SearchTest, StopBetweenTwoSpecificationsLoadsNothing) {
  // The second specification is a list file that is a FIFO: the run waits at its first line
  // until the first specification's hits are in the events file and Stop has been pressed.
  const std::string fifo = src + "/l";
  ::unlink(fifo.c_str());  // a list file another test of this process left
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened for reading and writing so that the open does not wait for the other end. While this
  // descriptor is held, the run can open the list and then waits for a line instead of meeting the
  // end of the file.
  const int hold = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(hold, 0);
  SearchFlags f;
  SearchOutcome o;
  // Preset to another kind, so that "stopped" can only come from the run.
  o.kind = SearchOutcome::local;
  // The thread writes o, so o must not be read before the join.
  std::thread run([&] { o = qxlist::runSearch(local("a.c @l"), f); });
  // The FILEEND record shows that the first specification's hits are written; from there the run
  // can only go on to the list file.
  const bool first = corvel::testkit::waitFor(
      [&] { return read(work + "/found.evt").find("FILEEND") != std::string::npos; }, 5000);
  // Must be set before the line is written, otherwise the run could read the line and search b.c
  // before it sees the stop.
  f.searchStopped = 1;
  const std::string line = src + "/b.c\n";
  EXPECT_EQ(::write(hold, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  ::close(hold);
  run.join();
  ::unlink(fifo.c_str());
  // Checked only after the join and not asserted above: leaving the test with the thread still
  // running would end the whole program.
  EXPECT_TRUE(first) << "the first specification was searched";
  const std::string evt = read(work + "/found.evt");
  // The first and the last FILEID are at the same place, so there is no second one, which b.c
  // would have added.
  EXPECT_EQ(evt.find("FILEID"), evt.rfind("FILEID")) << "the list's line was not searched:\n" << evt;
  EXPECT_EQ(o.kind, SearchOutcome::stopped);
  EXPECT_EQ(f.searchDone.load(), 1);
  qxlist::finishSearch(w(), local("a.c @l"), o);
  EXPECT_TRUE(shown.empty()) << "no 1209";
  EXPECT_TRUE(w().container().eventsFileName.empty());
}

TEST_F(SearchTest, AFileThatIsNoEventsFileIsNotOverwritten) {
  // Its first line must be a TIMESTAMP record, not merely begin with the word's letters.
  for (const char* precious : {"precious data\n", "TIMESTAMPED notes\n", "TIMESTAMP\n"}) {
    write(work + "/found.evt", precious);
    SearchFlags f;
    SearchOutcome o = qxlist::searchLocalFiles(local("*.c"), f);
    EXPECT_EQ(o.kind, SearchOutcome::refused) << precious;
    EXPECT_EQ(read(work + "/found.evt"), precious);
  }
  // A relative events file goes into the temporary directory.
  SearchState s = local("*.c");
  s.searchEventsFile = "rel.evt";
  SearchFlags f2;
  EXPECT_EQ(qxlist::searchLocalFiles(s, f2).eventsFile, qxlist::temporaryDirectory() + "rel.evt");
}

TEST_F(SearchTest, FinishedLocalRunLoadsTitlesAndReports1209) {
  SearchFlags f;
  // runSearch does the work and hands back an outcome; finishSearch then loads and reports it in
  // the window. The dialog can thus run the first part on its own and leave the window alone until
  // the end.
  SearchOutcome o = qxlist::runSearch(local("*.c"), f);
  qxlist::finishSearch(w(), local("*.c"), o);
  EXPECT_EQ(w().viewText(), "needle");
  EXPECT_EQ(w().container().eventsFileName, work + "/found.evt");
  ASSERT_EQ(shown.size(), 1u);
  // Two hits in a.c and two in b.c; c.h is not in the specification.
  EXPECT_NE(shown[0].text.find("4 hits of \"needle\" in 2"), std::string::npos) << shown[0].text;
  // No hits: still loaded, titled with the string.
  SearchState none = local("*.c");
  none.searchString = "absent";
  SearchFlags f2;
  qxlist::finishSearch(w(), none, qxlist::runSearch(none, f2));
  EXPECT_EQ(w().viewText(), "absent");
  EXPECT_EQ(w().container().eventsFileName, work + "/found.evt");
}

TEST_F(SearchTest, HostRunSendsTheCommandAndAFailureLeavesAnEmptyList) {
  ASSERT_TRUE(host::testing::freshServer("SYS1"));
  SearchState s;
  s.searchServer = "SYS1";
  s.searchString = "it's";
  s.hostFile = "QRPGSRC";
  s.columnMode = 2;
  s.columnStart = 5;
  s.columnEnd = 40;
  s.caseSensitive = 1;
  SearchFlags f;
  SearchOutcome o = qxlist::runSearch(s, f);
  std::vector<std::string> commands;
  // The log also records calls of other kinds, and the test is about the commands alone.
  for (const auto& e : host::callLog("SYS1"))
    if (e.kind == "CMD") commands.push_back(e.name);
  EXPECT_EQ(commands, std::vector<std::string>{
                          "FNDSTRZEK STRING('it''s') FILE(*LIBL/QRPGSRC) MBR(*ALL) OPTION(*NONE) COL(5 40) "
                          "CASE(*MATCH) PRTRCDS(*ALL *CHAR) PARM(*EVENTF)"});
  // The test makes no library or source file on the server, so the command has nothing to search
  // and fails.
  ASSERT_EQ(o.kind, SearchOutcome::hostEmpty);
  qxlist::finishSearch(w(), s, o);
  EXPECT_TRUE(tree(&w()).empty());
  EXPECT_EQ(w().viewText(), "it's");
  // The host's reason is shown, not a silent "no hits".
  EXPECT_NE(w().status().find("The host search failed"), std::string::npos) << w().status();

  // An unreachable server: 1160, nothing run.
  host::clearCallLog("SYS1");
  ASSERT_TRUE(host::setFault("SYS1", "TYPE", 32751));
  SearchFlags f2;
  SearchOutcome u = qxlist::runSearch(s, f2);
  EXPECT_EQ(u.kind, SearchOutcome::hostUnreachable);
  EXPECT_EQ(host::callCount("SYS1", "CMD"), 0u);
  qxlist::finishSearch(w(), s, u);
  EXPECT_EQ(boxIds(), std::vector<std::string>{"ZRN1160E"});
}

TEST_F(SearchTest, HostRunListsTheMembersWithHits) {
  ASSERT_TRUE(host::testing::freshServer("SYS1"));
  // LIB goes into the library list because the search names no library and so looks through *LIBL.
  // The current library QGPL is where the events member is expected below.
  auto config = host::loadServer("SYS1");
  config->initialLibraryList.current = "QGPL";
  config->initialLibraryList.user.push_back("LIB");
  ASSERT_TRUE(host::saveServer(*config));
  // The library list saved above is the one a job starts with, so the jobs are reset after the
  // save and before the search.
  host::resetJobs();
  ASSERT_TRUE(host::createLibrary("SYS1", "LIB"));
  ASSERT_TRUE(host::createFile("SYS1", "LIB", "QRPGSRC", host::FileDescription{}));
  // Only PAY01 holds the string, in lower case, while the search uses "IT'S"; PAY02 must not be
  // listed.
  for (const auto& [m, text] : std::vector<std::pair<std::string, std::string>>{
           {"PAY01", "     C   EVAL X = 1\n     C   it's payday\n"}, {"PAY02", "nothing\n"}}) {
    auto records = host::textToRecords(text, 92, 37, false, "261227");
    ASSERT_TRUE(records);
    ASSERT_TRUE(host::writeMember("SYS1", "LIB", "QRPGSRC", m, *records));
  }
  SearchState s;
  s.searchServer = "SYS1";
  s.searchString = "IT'S";
  s.hostFile = "qrpgsrc";  // as a user may type it
  SearchFlags f;
  SearchOutcome o = qxlist::runSearch(s, f);
  ASSERT_EQ(o.kind, SearchOutcome::hostLoaded) << o.statusInsert;
  EXPECT_EQ(o.eventsFile, "<SYS1>QGPL/ZRNEVENT(ZRNEVENT)");
  EXPECT_EQ(f.stopNotPossible.load(), 1);
  qxlist::finishSearch(w(), s, o);
  const std::vector<std::string> t = tree(&w());
  // One entry for the member and one for its single hit.
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0], "<SYS1>LIB/QRPGSRC(PAY01)");
  EXPECT_NE(t[1].find("C   it's payday"), std::string::npos) << t[1];
  EXPECT_EQ(w().viewText(), "IT'S");

  // A parts search: the parts that hold the string, as library parts of the server.
  ASSERT_TRUE(host::saveLibraryPart("SYS1", {"PRJ/GRP/RPG/PAY01", "RPG", "LIB/QRPGSRC(PAY01)", ""}));
  ASSERT_TRUE(host::saveLibraryPart("SYS1", {"PRJ/GRP/RPG/PAY02", "RPG", "LIB/QRPGSRC(PAY02)", ""}));
  // The suffix on the server name turns the search into one for parts, even though hostFile is
  // still set from the run before.
  s.searchServer = "SYS1/KVD";
  s.partProject = "PRJ";
  s.partGroup = "GRP";
  SearchFlags fp;
  SearchOutcome p = qxlist::runSearch(s, fp);
  ASSERT_EQ(p.kind, SearchOutcome::hostLoaded);
  qxlist::finishSearch(w(), s, p);
  const std::vector<std::string> parts = tree(&w());
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0], "<SYS1/KVD>PRJ/GRP/RPG/PAY01");
}

TEST_F(SearchTest, AnOldEventsMemberGoesBeforeTheCommandRuns) {
  ASSERT_TRUE(host::testing::freshServer("SYS1"));
  auto config = host::loadServer("SYS1");
  ASSERT_TRUE(config);
  config->initialLibraryList.current = "QGPL";
  ASSERT_TRUE(host::saveServer(*config));
  host::resetJobs();
  ASSERT_TRUE(host::createFile("SYS1", "QGPL", "ZRNEVENT", host::FileDescription{}));
  // Stands for the result of an earlier search. If it stayed, a command that fails would seem to
  // have produced it.
  auto records = host::textToRecords("TIMESTAMP 0 20260101\nPROCESSOR 0 0 1\n", 92, 37, false, "260101");
  ASSERT_TRUE(records);
  ASSERT_TRUE(host::writeMember("SYS1", "QGPL", "ZRNEVENT", "ZRNEVENT", *records));
  // Makes the command itself fail, so that the missing member below can only be due to the removal
  // before it.
  ASSERT_TRUE(host::setFault("SYS1", "EXECUTE", 1));
  SearchState s;
  s.searchServer = "SYS1";
  s.searchString = "x";
  s.hostFile = "QRPGSRC";
  SearchFlags f;
  SearchOutcome o = qxlist::runSearch(s, f);
  EXPECT_FALSE(host::memberExists("SYS1", "QGPL", "ZRNEVENT", "ZRNEVENT"));
  EXPECT_EQ(o.kind, SearchOutcome::hostEmpty);
  // Still 0, where the successful host run above ended with 1: this run did not get as far as
  // loading a result.
  EXPECT_EQ(f.stopNotPossible.load(), 0);
  events("e.evt", {"FILEID  0 1 0 6 /x/a.c", "ERROR   0 1 1 1 1 1 1 3 VANTFIND I 0 3 old", "FILEEND 0 1 000000"});
  // Puts an old listing into the window, so that the empty tree below shows that finishSearch
  // cleared it.
  qxlist::loadEventsFile(w(), work + "/e.evt");
  qxlist::finishSearch(w(), s, o);
  EXPECT_TRUE(tree(&w()).empty()) << "no stale results";
  EXPECT_NE(w().status().find(qxlist::listText(1285)), std::string::npos) << w().status();
}

TEST_F(SearchTest, ABadHostNameSendsNothing) {
  ASSERT_TRUE(host::testing::freshServer("SYS1"));
  SearchState s;
  s.searchServer = "SYS1";
  s.searchString = "x";
  // The name would close FILE( and add an OPTION keyword, so the run must refuse it before
  // anything reaches the host.
  s.hostFile = "QRPGSRC) OPTION(*X";
  SearchFlags f;
  SearchOutcome o = qxlist::runSearch(s, f);
  EXPECT_EQ(o.kind, SearchOutcome::refused);
  EXPECT_EQ(host::callCount("SYS1", "CMD"), 0u);
  qxlist::finishSearch(w(), s, o);
  EXPECT_NE(w().status().find("not a valid host name"), std::string::npos);
}

// ---- dialogs ------------------------------------------------------------------------------------

TEST_F(SearchTest, SearchDialogRunsTheSearchAndShowsItsHits) {
  // The dialog takes its directory from the state, as the queued answer fills in only the string,
  // the files and the events file.
  w().search.searchDirectory = src;
  boxes->answerDialogAsUser(1, {{1024, "needle"}, {1034, "*.c"}, {1059, work + "/found.evt"}});
  // The progress window closes itself at the tick after the run.
  bool stopEnabled = false;
  // Handlers are used in the order they are queued: the first answers the search dialog, this one
  // gets the progress window that its Search button opens.
  boxes->actOnDialog([&](corvel::IFrameWindow& frame) {
    stopEnabled = frame.windowWithId(1)->isEnabled();
    // Waiting here lets the timer ticks come in, and it is at a tick that the window sees the
    // finished run and closes.
    corvel::testkit::waitFor([&] { return !frame.isVisible(); }, 5000);
  });
  w().runCommand(1003);
  EXPECT_TRUE(stopEnabled) << "a local search can be stopped";
  EXPECT_FALSE(w().hasOpenDialog());
  EXPECT_EQ(w().search.searchString, "needle");
  EXPECT_EQ(w().search.searchHistory, "needle");
  EXPECT_EQ(w().viewText(), "needle");
  EXPECT_EQ(tree(&w()).size(), 5u);  // two files, three hit lines
  EXPECT_EQ(boxIds(), std::vector<std::string>{"ZRN1209I"});
}

TEST_F(SearchTest, StopIsGreyedForAHostSearchFromTheDialog) {
  ASSERT_TRUE(host::testing::freshServer("SYS1"));
  w().search.searchServer = "SYS1";
  w().search.searchString = "x";
  w().search.hostFile = "QRPGSRC";
  // Presses Search without filling in any field, as the state above already holds what a host
  // search needs.
  boxes->answerDialog(1);
  // Starts as true, so the check below fails if the handler never ran.
  bool stopEnabled = true;
  boxes->actOnDialog([&](corvel::IFrameWindow& frame) {
    stopEnabled = frame.windowWithId(1)->isEnabled();
    corvel::testkit::waitFor([&] { return !frame.isVisible(); }, 5000);
  });
  w().runCommand(1003);
  EXPECT_FALSE(stopEnabled);
  EXPECT_EQ(host::callCount("SYS1", "CMD"), 1u);
  EXPECT_EQ(w().viewText(), "x");
}

TEST_F(SearchTest, SearchDialogFillsFromTheStateAndChecksItsFields) {
  std::string history;
  // Builds h0 to h99 with a null character between them. The separator is made with a count of
  // one, because a plain "\0" literal would be taken as an empty string.
  for (int i = 0; i < 100; ++i) history += (i ? std::string(1, '\0') : std::string()) + "h" + std::to_string(i);
  w().search.searchHistory = history;
  // A server that does not exist must make the dialog fall back to the local entry.
  w().search.searchServer = "NOSUCH";
  bool checked = false;
  boxes->actOnDialog([&](corvel::IFrameWindow& frame) {
    auto& d = dynamic_cast<qxlist::SearchDialog&>(frame);
    checked = true;
    EXPECT_EQ(d.serverEntry(), "<LOCAL>");
    // The first opening shows the editor's directory.
    EXPECT_NE(d.fields().searchDirectory, " ");
    EXPECT_FALSE(d.fields().searchDirectory.empty());
    // A second opening only focuses this one.
    w().runCommand(1003);
    EXPECT_EQ(w().searchDialog, &d);
    // An empty required field disables Search; one character enables it.
    EXPECT_FALSE(d.button(1)->isEnabled());  // no search string yet
    ASSERT_TRUE(corvel::testkit::enterField(frame, 1024, "s"));
    EXPECT_TRUE(d.button(1)->isEnabled());
    ASSERT_TRUE(corvel::testkit::enterField(frame, 1034, ""));
    EXPECT_FALSE(d.button(1)->isEnabled());
    ASSERT_TRUE(corvel::testkit::enterField(frame, 1034, "x"));
    EXPECT_TRUE(d.button(1)->isEnabled());
    // The history keeps the new text and the 99 newest others; the head is not repeated.
    ASSERT_TRUE(corvel::testkit::enterField(frame, 1024, "new"));
    // The limit is 100 names with the new one in front: "new", then h0 to h98, while h99 drops
    // out.
    std::vector<std::string> h = qxlist::splitNames(d.fields().searchHistory);
    ASSERT_EQ(h.size(), 100u);
    EXPECT_EQ(h[0], "new");
    EXPECT_EQ(h[1], "h0");
    EXPECT_EQ(h[99], "h98");
    ASSERT_TRUE(corvel::testkit::enterField(frame, 1024, "h0"));
    h = qxlist::splitNames(d.fields().searchHistory);
    // "h0" is already the head, so it stays there once and h1 follows. "new" is gone, since the
    // history is worked out from the stored one, which typing does not change.
    EXPECT_EQ(h[0], "h0");
    EXPECT_EQ(h[1], "h1");
    // The dialog must be closed here, or runCommand would not return.
    d.cancel();
  });
  w().runCommand(1003);
  EXPECT_TRUE(checked);
  EXPECT_FALSE(w().hasOpenDialog());
}

TEST_F(SearchTest, StopIsGreyedForHostSearchesAndStopsALocalOne) {
  SearchFlags f;
  qxlist::SearchDialog d(&w());
  ProgressDescription pd;
  pd.owner = &d;
  qxlist::SearchProgress p(pd);
  // The run set stopNotPossible: the next tick greys Stop.
  d.flags.stopNotPossible = 1;
  p.updateStopbutton(1);
  // Opens up the timer's method so that the test can make a tick happen itself and need not wait
  // for one.
  struct Tick : qxlist::SearchProgress {
    using SearchProgress::SearchProgress;
    void tick() { timerTick(); }
  } t(pd);
  t.tick();
  EXPECT_FALSE(t.isStopEnabled());
  t.pressStop();
  EXPECT_EQ(d.flags.searchStopped.load(), 0);  // greyed: nothing happens
  // Enables the button by hand, with no tick in between that would grey it again.
  t.updateStopbutton(1);
  t.pressStop();
  EXPECT_EQ(d.flags.searchStopped.load(), 1);
  // Stop also raises the flag of the string search itself, which the dialog's own flags do not
  // reach.
  EXPECT_EQ(FindStringGlobal_stopSearch.load(), 1);
  // The flag belongs to the whole process, so left at 1 it would stop the local searches of later
  // tests.
  FindStringGlobal_stopSearch = 0;
}

TEST_F(SearchTest, FindDialogOkFollowsItsField) {
  events("e.evt", {"FILEID  0 1 0 6 /x/a.c", "ERROR   0 1 1 1 1 1 1 3 VANTFIND I 0 3 alpha",
                   "ERROR   0 1 1 2 2 1 2 3 VANTFIND I 0 4 betax", "FILEEND 0 1 000000"});
  qxlist::loadEventsFile(w(), work + "/e.evt");
  boxes->actOnDialog([&](corvel::IFrameWindow& frame) {
    auto& d = dynamic_cast<qxlist::FindInListDialog&>(frame);
    // The desktop's default font, as a new frame has it, on the dialog and its canvas.
    const corvel::IFont gui = corvel::IFrameWindow("plain").font();
    EXPECT_EQ(d.font().name(), gui.name());
    EXPECT_EQ(d.font().pointSize(), gui.pointSize());
    EXPECT_EQ(d.canvas().font().name(), gui.name());
    // OK follows the field; Cancel is a tab stop only while OK is greyed.
    ASSERT_TRUE(corvel::testkit::enterField(frame, 1018, ""));
    EXPECT_FALSE(d.button(1)->isEnabled());
    EXPECT_TRUE(d.button(2)->isTabStop());
    ASSERT_TRUE(corvel::testkit::enterField(frame, 1018, "b"));
    EXPECT_TRUE(d.button(1)->isEnabled());
    EXPECT_FALSE(d.button(2)->isTabStop());
    // The text matches only the second hit, so the cursor has to have moved to it after OK.
    ASSERT_TRUE(corvel::testkit::enterField(frame, 1018, "betax"));
    d.ok();
  });
  w().runCommand(1012);
  EXPECT_EQ(w().findText, "betax");
  EXPECT_NE(corvel::utf8ToCp1252(w().container().textOf(w().container().cursored())).find("betax"),
            std::string::npos);
}

TEST_F(SearchTest, EventsFilesDialogStoresAtMost99NamesAndCancelKeepsEdits) {
  std::vector<std::string> names;
  // More names than the dialog keeps: of the 120, 99 are stored, and the file loaded by OK goes in
  // front to make 100.
  for (int i = 0; i < 120; ++i) names.push_back(work + "/n" + std::to_string(i) + ".evt");
  // Makes the error list only if there is none yet, as it is used directly below.
  errorList() ? void() : void(run("LIST SHOWERR"));
  qxlist::listwindow& e = *errorList();
  e.openedFiles = qxlist::joinNames(names);
  std::string ev = events("ok.evt", {});
  bool inner = false;
  boxes->actOnDialog([&](corvel::IFrameWindow& frame) {
    // 1004 while it is open only focuses it.
    e.runCommand(1004);
    // Checked after the nested command returned: the recorded dialog must still be this frame.
    inner = e.eventsDialog == &frame;
    ASSERT_TRUE(corvel::testkit::enterField(frame, 1004, ev));
    dynamic_cast<qxlist::ListDialog&>(frame).ok();
  });
  e.runCommand(1004);
  EXPECT_TRUE(inner);
  EXPECT_EQ(qxlist::splitNames(e.openedFiles).size(), 100u);  // 99 kept, then the one loaded
  EXPECT_EQ(qxlist::splitNames(e.openedFiles)[0], ev);

  e.openedFiles = qxlist::joinNames({"a", "b", "a"});
  boxes->actOnDialog([&](corvel::IFrameWindow& frame) {
    auto& d = dynamic_cast<qxlist::EventsFilesDialog&>(frame);
    EXPECT_FALSE(d.button(2)->isTabStop());  // an entry: OK can be pressed
    ASSERT_TRUE(corvel::testkit::enterField(frame, 1004, "  "));
    EXPECT_FALSE(d.button(1)->isEnabled());
    EXPECT_TRUE(d.button(2)->isTabStop());
    d.names().select(0);
    // The removal goes by name and not by position, so selecting the first entry takes out the
    // third as well. Cancel below does not bring them back, as "b" alone remains.
    d.button1005();  // removes both "a"
    d.cancel();
  });
  e.runCommand(1004);
  EXPECT_EQ(qxlist::splitNames(e.openedFiles), std::vector<std::string>{"b"});
}

TEST_F(SearchTest, AWindowThatGoesTakesItsOpenDialogWithIt) {
  // LIST CLOSE leaves a window whose dialog is open, and closes the other.
  run("LIST SHOWERR");
  bool refused = false;
  boxes->actOnDialog([&](corvel::IFrameWindow& frame) {
    // The search window has the dialog open, so it must survive and CLOSE must answer -1, while
    // the error list has none and is closed by the same command.
    refused = list("CLOSE") == -1 && qxlist::listwindow::searchWindow == &w() && !errorList();
    dynamic_cast<qxlist::ListDialog&>(frame).cancel();
  });
  w().runCommand(1012);
  EXPECT_TRUE(refused);

  // Destroyed all the same (the editor's last document ends), the window dismisses its dialog.
  run("LIST SHOWERR");
  qxlist::listwindow& e = *errorList();
  bool closed = false;
  boxes->actOnDialog([&](corvel::IFrameWindow& frame) {
    // Destroys the window from inside its own dialog, while runCommand below is still at work on
    // it. After this the reference e is no longer valid, so the checks use only the static
    // pointer.
    delete qxlist::listwindow::errorList;
    closed = !frame.isVisible() && !errorList();
  });
  e.runCommand(1004);
  EXPECT_TRUE(closed);
  EXPECT_EQ(qxlist::listwindow::errorList, nullptr);

  // A search under way: its window goes while the progress window shows; nothing is loaded.
  qxlist::listwindow::searchWindow = new qxlist::listwindow(corvel::IWindow::desktopWindow(), nullptr, 1);
  w().search.searchDirectory = src;
  boxes->answerDialogAsUser(1, {{1024, "needle"}, {1034, "*.c"}, {1059, work + "/found.evt"}});
  bool stopped = false;
  boxes->actOnDialog([&](corvel::IFrameWindow& progress) {
    // Fetched before the window is deleted, since w() has nothing to give afterwards. The dialog
    // itself outlives the window here, as its search is still under way, and its flags can be
    // read.
    auto* dialog = dynamic_cast<qxlist::SearchDialog*>(w().searchDialog);
    ASSERT_NE(dialog, nullptr);
    delete qxlist::listwindow::searchWindow;
    // The window's end must press Stop for the running search, or the run would go on for a window
    // that no longer exists.
    stopped = dialog->flags.searchStopped.load() == 1;
    corvel::testkit::waitFor([&] { return !progress.isVisible(); }, 5000);
  });
  qxlist::listwindow::searchWindow->runCommand(1003);
  // Stopping raised the flag shared by the whole process; it is reset for the tests that follow.
  FindStringGlobal_stopSearch = 0;
  EXPECT_TRUE(stopped);
  EXPECT_EQ(qxlist::listwindow::searchWindow, nullptr);
  EXPECT_TRUE(boxIds().empty()) << "no 1209 for a window that went";
}

TEST_F(SearchTest, CancelWritesTheCallersWordsBack) {
  run("LIST SHOWERR");
  // The dialog notes these two words when it is made. They are changed afterwards, so that finding
  // 7 and 9 again shows that cancel wrote them back.
  uint32_t value[2] = {7, 9};
  qxlist::EventsFilesDialog d(errorList(), value);
  value[0] = 1;
  value[1] = 2;
  d.cancel();
  EXPECT_EQ(value[0], 7u);
  EXPECT_EQ(value[1], 9u);
  // The result is 2, the number of the Cancel button.
  EXPECT_EQ(d.dialogResult(), 2);
}

}  // namespace
}  // namespace listtest
