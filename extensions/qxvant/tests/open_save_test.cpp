// VANT as the user drives it: opening members into working copies, saving them back, renaming,
// quitting, the autosave recovery and the settings the extension keeps.
#include "vant_fixture.h"

#include "host/store.h"
#include "toolset/vantprofile.h"

#include "vant_testing/home.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using vanttest::VantTest;

namespace {

// Runs VANT's subcommands as command lines and checks their effect on the document, its working
// copy, the member's records and lock, the stored settings and the messages. The struct is laid
// over a document's fileData, so its fields must keep the order and sizes the extension stores
// there. A test makes its members and settings first and sets answer before a call that may ask a
// question. Messages gather in shown and in the log, so several tests empty these just before the
// call they check.
struct Record {
  int32_t recordLength;
  uint8_t flags;
  uint32_t transferFlags;
  int32_t transferResult;
  // All zero while a member that was missing at open has not been saved; its first save fills it.
  // Compared as sixteen bytes, not as a C string.
  char timeStamp[16];
  // A C string: the working copy of a host member, or the full path of a local file once it is
  // saved.
  char localFile[4096];
  char server[9];
  char hostName[34];
  char partName[132];
  char sourceType[11];
};

// The working copy of a document the extension opened.
std::string workingCopy(Document* d) {
  return d && d->fileData ? static_cast<Record*>(d->fileData)->localFile : "";
}

bool zeroStamp(Document* d) {
  auto* r = static_cast<Record*>(d->fileData);
  // Looks at all sixteen bytes, as a zero byte does not end the stamp. The document must have a
  // record; unlike workingCopy, this does not check for one.
  for (char c : r->timeStamp)
    if (c) return false;
  return true;
}

std::string settings(const std::string& section, const std::string& key) {
  // A new profile object is made on each call, so the value is looked up afresh. Mind the order of
  // the arguments: settings takes the section first, while the profile's own calls take the key
  // first.
  VANTProfile p("Application settings", "ZRNCVANT.INI");
  return p.containsKeyName(key, section) ? p.elementWithKey(key, section) : "(none)";
}

TEST_F(VantTest, OpensAMemberIntoALockedWorkingCopyWithItsAttributes) {
  makeMember("PAY01", {"     H DATEDIT(*YMD)", "     C                   RETURN"});
  ASSERT_EQ(vant("L <SYS1>LIB/QRPGSRC(PAY01)"), 2);
  Document* d = current();
  ASSERT_NE(d, start->document);
  EXPECT_STREQ(d->name, "<SYS1>LIB/QRPGSRC(PAY01)");
  // The record length of 92, checked further down, less the 12 digits of number and date leaves 80
  // columns for the text.
  EXPECT_EQ(query(d, "TEXTLIMIT"), "80");
  EXPECT_EQ(query(d, "PREFIXDISPLAYFORMAT"), "999999 XX/XX/XX");
  EXPECT_EQ(lines(d), (std::vector<std::string>{"     H DATEDIT(*YMD)", "     C                   RETURN"}))
      << "sequence numbers and dates go to the prefix";

  std::string copy = workingCopy(d);
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(attribute(copy, ".WHEREFROM"), "LIB/QRPGSRC(PAY01)");
  EXPECT_EQ(attribute(copy, ".SEQNUM"), "QMW");
  EXPECT_EQ(attribute(copy, ".LRECL"), "92");
  struct stat st {};
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
  // the owner, nothing for group and others.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the working copy is the user's own";
  EXPECT_EQ(fs::path(copy).filename().string().substr(0, 1), "Q");
  EXPECT_EQ(fs::path(copy).extension(), ".QMW");
  EXPECT_EQ(lockPid("PAY01"), ::getpid());
  EXPECT_EQ(vant("W"), 1);

  // The open member is found again rather than fetched twice.
  int again = vant("L <SYS1>LIB/QRPGSRC(PAY01)");
  EXPECT_TRUE(again == 0 || again == 3) << again;
  EXPECT_EQ(current(), d);
}

TEST_F(VantTest, NamesThatCannotBeOpenedEndWithTheirMessageAndNoDocument) {
  makeMember("PAY01", {"x"});
  struct Case {
    const char* name;
    const char* id;      // the message shown
    const char* insert;  // a text its message holds
  } cases[] = {
      {"<NOSUCH>A/B(C)", "ZRN32751E", "NOSUCH"},
      {"<SYS1>NOLIB/QRPGSRC(PAY01)", "ZRN0288E", "NOLIB"},
      {"<SYS1>LIB/NOFILE(PAY01)", "ZRN0292E", "NOFILE"},
      // A member name from the command line never reaches a path of its own.
      {"<SYS1>LIB/QRPGSRC(../../X)", "ZRN0257E", "LIB/QRPGSRC(../../X)"},
      {"<SYS1>../QRPGSRC(PAY01)", "ZRN0257E", "../QRPGSRC(PAY01)"},
      {"<SYS1>LIB/QRPGSRC(A/B)", "ZRN0257E", "LIB/QRPGSRC(A/B)"},
      {"<SYS1>PAY01", "ZRN0257E", "PAY01"},
  };
  std::string tmp = vant::testing::homeDir() + "/state/vant/tmp";
  for (const Case& c : cases) {
    shown.clear();
    Document* before = current();
    EXPECT_EQ(vant(std::string("L ") + c.name), -6) << c.name;
    EXPECT_EQ(current(), before) << c.name << ": no document is made";
    ASSERT_EQ(shown.size(), 1u) << c.name;
    EXPECT_EQ(shown[0].id, c.id) << c.name;
    EXPECT_NE(shown[0].text.find(c.insert), std::string::npos) << c.name << ": " << shown[0].text;
  }
  std::error_code ec;
  // The right side runs only if the directory exists, and the overload with ec reports an error
  // through it rather than throwing.
  EXPECT_TRUE(!fs::exists(tmp) || fs::is_empty(tmp, ec)) << "no working copy is left behind";
}

TEST_F(VantTest, AMissingMemberOpensEmptyAndItsFirstSavePutsAndLocksIt) {
  ASSERT_EQ(vant("L <SYS1>LIB/QRPGSRC(NEW01)"), 2);
  Document* d = current();
  showAll(d);
  EXPECT_TRUE(zeroStamp(d)) << "a new member has no time stamp";
  EXPECT_EQ(lockPid("NEW01"), 0);
  EXPECT_EQ(lines(d), (std::vector<std::string>{""}));
  // SET CONTENT writes over the one empty line the document opens with, so the save gives two
  // records and no blank one before them.
  int replaced = run("SET CONTENT first line");
  ASSERT_EQ(replaced, 0) << query(d, "LINENUMBER");
  ASSERT_EQ(run("INSERT second line"), 0);

  takeLog();
  EXPECT_EQ(vant("S"), 0);
  EXPECT_NE(takeLog().find("LIB/QRPGSRC(NEW01) was saved."), std::string::npos) << "message 1324";
  auto saved = records("NEW01");
  ASSERT_EQ(saved.size(), 2u);
  std::string today = platform::host::todayDate();
  for (size_t i = 0; i < saved.size(); ++i) {
    ASSERT_GE(saved[i].size(), 12u);
    EXPECT_EQ(saved[i].find_first_not_of("0123456789"), 12u) << saved[i];
  }
  EXPECT_EQ(saved[0].substr(12), "first line");
  EXPECT_EQ(saved[1].substr(12), "second line");
  // Both numbers are six digits long, so comparing them as strings gives their numeric order.
  EXPECT_LT(saved[0].substr(0, 6), saved[1].substr(0, 6)) << "ascending sequence numbers";
  EXPECT_EQ(lockPid("NEW01"), ::getpid()) << "locked after the first put";
  EXPECT_FALSE(zeroStamp(d));
  std::string stamp(static_cast<Record*>(d->fileData)->timeStamp, 16);

  ASSERT_EQ(run("INSERT third line"), 0);
  EXPECT_EQ(vant("S"), 0);
  EXPECT_EQ(records("NEW01").size(), 3u);
  EXPECT_EQ(std::string(static_cast<Record*>(d->fileData)->timeStamp, 16), stamp)
      << "the second save only puts";
}

TEST_F(VantTest, SaveTellsHostNamesFromLocalPaths) {
  makeMember("PAY01", {"data"});
  ASSERT_EQ(vant("L <SYS1>LIB/QRPGSRC(PAY01)"), 2);
  showAll(current());
  // These two have no leading slash and are taken for host names, in bracket form and in slash
  // form, so the save returns -6. The path further down starts with a slash and is written as a
  // file.
  EXPECT_EQ(vant("S LIB/F(M)"), -6);
  EXPECT_EQ(vant("S SYS1/LIB/F/M"), -6);
  std::string dir = vant::testing::homeDir() + "/a/b";
  fs::create_directories(dir);
  std::string target = dir + "/c.txt";
  EXPECT_EQ(vant("S " + target), 0) << "a name that begins with / is local";
  std::ifstream in(target);
  std::string first;
  std::getline(in, first);
  // substr(12) throws on a shorter string, so a short or empty first line has to end the test
  // here.
  ASSERT_GE(first.size(), 12u) << first;
  EXPECT_EQ(first.substr(12), "data");
  EXPECT_EQ(attribute(target, ".WHEREFROM"), "LIB/QRPGSRC(PAY01)");
  EXPECT_EQ(attribute(target, ".SEQNUM"), "QMW");
}

TEST_F(VantTest, RenameAsksBeforeTakingAnExistingMemberAndNoChangesNothing) {
  makeMember("PAY01", {"one"});
  makeMember("PAY02", {"two"});
  ASSERT_EQ(vant("L <SYS1>LIB/QRPGSRC(PAY01)"), 2);
  Document* d = current();
  std::string copy = workingCopy(d);
  answer = MsgInfo::No;
  shown.clear();
  EXPECT_EQ(vant("R <SYS1>LIB/QRPGSRC(PAY02)"), -2);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].id, "ZRN1080W");
  EXPECT_NE(shown[0].text.find("SYS1"), std::string::npos) << shown[0].text;
  EXPECT_NE(shown[0].text.find("LIB/QRPGSRC(PAY02)"), std::string::npos) << shown[0].text;
  EXPECT_STREQ(d->name, "<SYS1>LIB/QRPGSRC(PAY01)");
  EXPECT_EQ(workingCopy(d), copy);
  EXPECT_EQ(lockPid("PAY01"), ::getpid());
  EXPECT_EQ(lockPid("PAY02"), 0);

  // Yes moves the lock to the new member.
  answer = MsgInfo::Yes;
  EXPECT_EQ(vant("R <SYS1>LIB/QRPGSRC(PAY02)"), 0);
  EXPECT_STREQ(d->name, "<SYS1>LIB/QRPGSRC(PAY02)");
  EXPECT_EQ(lockPid("PAY01"), 0);
  EXPECT_EQ(lockPid("PAY02"), ::getpid());

  // A library part's name is refused.
  EXPECT_EQ(vant("R <SYS1/KVD>PART"), -2);
}

TEST_F(VantTest, RenameToAMemberNotYetThereAsksNothingAndTheNextSaveMakesAndLocksIt) {
  makeMember("PAY01", {"one"});
  ASSERT_EQ(vant("L <SYS1>LIB/QRPGSRC(PAY01)"), 2);
  Document* d = current();
  showAll(d);
  shown.clear();
  // The name is given in lower case and folded to upper. PAY09 does not exist, so there is nothing
  // to ask; its lock waits for the save, while the one on PAY01 is released by the rename itself.
  EXPECT_EQ(vant("R <SYS1>lib/qrpgsrc(pay09)"), 0);
  // shown[0] is evaluated only when the check fails, and then shown is not empty.
  EXPECT_TRUE(shown.empty()) << shown[0].id;
  EXPECT_STREQ(d->name, "<SYS1>LIB/QRPGSRC(PAY09)");
  EXPECT_EQ(lockPid("PAY01"), 0) << "the old member is given back";
  EXPECT_EQ(vant("S"), 0);
  EXPECT_EQ(records("PAY09").size(), 1u);
  EXPECT_EQ(lockPid("PAY09"), ::getpid());
  EXPECT_EQ(records("PAY01").size(), 1u) << "the old member is as it was";
}

TEST_F(VantTest, ARenameThatCannotNameItsWorkingCopyLeavesNoLockAndKeepsTheName) {
  makeMember("PAY02", {"two"});
  std::string local = vant::testing::homeDir() + "/pay.rpg";
  std::ofstream(local) << "one\n";
  // Starts from a local file, so it is the rename to a member that needs a new name in the
  // temporary directory.
  ASSERT_GE(vant("L " + local), 0);
  Document* d = current();
  ASSERT_STREQ(d->name, local.c_str());
  // No temporary directory can be made: the new working copy has no name.
  std::string tmp = vant::testing::homeDir() + "/state/vant/tmp";
  // A plain file in the directory's place stops the directory from being made. The old one has to
  // go first, and the parent must exist for the stream to create the file.
  fs::remove_all(tmp);
  fs::create_directories(fs::path(tmp).parent_path());
  std::ofstream(tmp) << "not a directory";
  ASSERT_TRUE(fs::is_regular_file(tmp));
  // PAY02 exists, so the rename asks before taking it; Yes carries it past the question to the
  // step that fails.
  answer = MsgInfo::Yes;
  EXPECT_NE(vant("R <SYS1>LIB/QRPGSRC(PAY02)"), 0);
  EXPECT_EQ(lockPid("PAY02"), 0) << "the new member is not left locked";
  EXPECT_STREQ(d->name, local.c_str());
  EXPECT_EQ(vant("W"), 0) << "still the local file";
  fs::remove(tmp);
}

TEST_F(VantTest, RenameToALocalFileUnlocksAndDropsTheWorkingCopy) {
  makeMember("PAY01", {"one"});
  ASSERT_EQ(vant("L <SYS1>LIB/QRPGSRC(PAY01)"), 2);
  Document* d = current();
  std::string copy = workingCopy(d);
  std::string local = vant::testing::homeDir() + "/pay01.rpg";
  EXPECT_EQ(vant("R " + local), 0);
  EXPECT_STREQ(d->name, local.c_str());
  EXPECT_EQ(lockPid("PAY01"), 0);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(vant("W"), 0) << "a local file is no host member";
}

TEST_F(VantTest, ALocalFileRenamedByARelativeNameTakesItsFullPathWhenSaved) {
  makeMember("PAY01", {"one"});
  ASSERT_EQ(vant("L <SYS1>LIB/QRPGSRC(PAY01)"), 2);
  Document* d = current();
  std::string home = vant::testing::homeDir();
  fs::path before = fs::current_path();
  // The current directory belongs to the whole process, so it is put back below. The checks in
  // between are EXPECTs: a failed ASSERT would return at once and leave later tests in this
  // directory.
  fs::current_path(home);
  EXPECT_EQ(vant("R pay2.rpg"), 0);
  EXPECT_EQ(vant("S"), 0);
  fs::current_path(before);
  std::string full = (fs::path(home) / "pay2.rpg").lexically_normal().string();
  EXPECT_TRUE(fs::exists(full));
  EXPECT_EQ(workingCopy(d), full) << "the key an open of the file looks up";
  EXPECT_STREQ(d->name, full.c_str());
}

TEST_F(VantTest, QuittingUnlocksDeletesTheCopyAndForgetsTheAutosaveKey) {
  makeMember("PAY01", {"one"});
  ASSERT_EQ(vant("L <SYS1>LIB/QRPGSRC(PAY01)"), 2);
  Document* d = current();
  // Copied out before the quit, as d must not be used once lexqquit has closed the document.
  std::string copy = workingCopy(d);
  ASSERT_NE(settings("AUTONAME", "<SYS1>LIB/QRPGSRC(PAY01)"), "(none)");
  ASSERT_EQ(lexqquit(d), 0);
  EXPECT_EQ(lockPid("PAY01"), 0);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(settings("AUTONAME", "<SYS1>LIB/QRPGSRC(PAY01)"), "(none)");
}

TEST_F(VantTest, AnAutosaveFileLeftAtOpenReplacesTheTextAndIsDeleted) {
  makeMember("PAY01", {"as on the host"});
  std::string autosave = vant::testing::homeDir() + "/left.QMW";
  {
    std::ofstream out(autosave);
    // Each line carries number and date in front, as a member's records do: 000200, 260101, then
    // the text. The recovered document shows the text alone.
    out << "000100260101changed before the crash\n000200260101and a new line\n";
  }
  {
    VANTProfile p("Application settings", "ZRNCVANT.INI");
    p.addOrReplaceElementWithKey("<SYS1>LIB/QRPGSRC(PAY01)", autosave, "AUTONAME");
  }
  ASSERT_EQ(vant("L <SYS1>LIB/QRPGSRC(PAY01)"), 2);
  Document* d = current();
  EXPECT_EQ(lines(d), (std::vector<std::string>{"changed before the crash", "and a new line"}));
  EXPECT_NE(takeLog().find("The text of <SYS1>LIB/QRPGSRC(PAY01) was recovered"), std::string::npos)
      << "message 1323";
  EXPECT_FALSE(fs::exists(autosave));
  EXPECT_EQ(settings("AUTONAME", "<SYS1>LIB/QRPGSRC(PAY01)"), query(d, "AUTONAME"))
      << "the key now names this document's own autosave file";
}

TEST_F(VantTest, AnAutosaveEntryWhoseFileIsGoneIsDroppedQuietly) {
  makeMember("PAY01", {"as on the host"});
  {
    VANTProfile p("Application settings", "ZRNCVANT.INI");
    p.addOrReplaceElementWithKey("<SYS1>LIB/QRPGSRC(PAY01)",
                                 vant::testing::homeDir() + "/gone.QMW", "AUTONAME");
  }
  ASSERT_EQ(vant("L <SYS1>LIB/QRPGSRC(PAY01)"), 2);
  EXPECT_EQ(lines(current()), (std::vector<std::string>{"as on the host"}));
  EXPECT_EQ(takeLog().find("recovered"), std::string::npos);
}

TEST_F(VantTest, DetachedAndHostMemberSubcommands) {
  struct Case {
    const char* parms;
    const char* stored;
  } cases[] = {{"M0", "1"}, {"M1", "0"}, {"M0", "1"}, {"M", "0"}, {"m0", "1"}};
  // Each call is to change the value that the one before it stored, so a call that does nothing
  // shows up. M0 stores 1, M1 and a bare M store 0, and the letter may be in lower case.
  for (const Case& c : cases) {
    EXPECT_EQ(vant(c.parms), 0) << c.parms;
    EXPECT_EQ(settings("VANTEDIT", "Detached"), c.stored) << c.parms;
  }
  EXPECT_EQ(vant("W"), 0) << "a document without a record";
  EXPECT_EQ(vant(""), 0);
  EXPECT_EQ(vant("+"), 0);
  EXPECT_EQ(vant("6"), 0);
}

TEST_F(VantTest, BrowseOfAnOpenMemberAddsAReadOnlyUnlockedOriginal) {
  makeMember("PAY01", {"one"});
  ASSERT_EQ(vant("L <SYS1>LIB/QRPGSRC(PAY01)"), 2);
  Document* edited = current();
  // With -V, a member already open for editing is not just brought forward: a second document is
  // made, whose name ends in ": Original". It holds no lock, so its quit must not release the
  // edited one's.
  ASSERT_GE(vant("L <SYS1>LIB/QRPGSRC(PAY01) -V"), 0);
  Document* original = current();
  ASSERT_NE(original, edited);
  EXPECT_STREQ(original->name, "<SYS1>LIB/QRPGSRC(PAY01): Original");
  EXPECT_EQ(query(original, "READONLY"), "ON");
  EXPECT_EQ(lines(original), (std::vector<std::string>{"one"}));
  // Quitting the original leaves the edited member locked.
  ASSERT_EQ(lexqquit(original), 0);
  EXPECT_EQ(lockPid("PAY01"), ::getpid());
}

TEST_F(VantTest, TheFirstCallSetsStoredGlobalsAndQWritesThemBack) {
  {
    VANTProfile p("Application settings", "ZRNCVANT.INI");
    p.addOrReplaceElementWithKey("GLOBAL.RESEQOPT_AUTO", "1", "VANTEDIT");
  }
  EXPECT_EQ(vant("W"), 0);
  EXPECT_EQ(query(current(), "GLOBAL.RESEQOPT_AUTO"), "1");
  // This value is changed through the editor, not the profile. After Q both it and the one loaded
  // at the first call are stored.
  ASSERT_EQ(run("SET GLOBAL.RESEQOPT_INCR 10"), 0);
  vant("Q");
  EXPECT_EQ(settings("VANTEDIT", "GLOBAL.RESEQOPT_INCR"), "10");
  EXPECT_EQ(settings("VANTEDIT", "GLOBAL.RESEQOPT_AUTO"), "1");
}

TEST_F(VantTest, TheFirstCallABrowseOpenSetsStoredGlobalsAndLocksNothing) {
  {
    VANTProfile p("Application settings", "ZRNCVANT.INI");
    p.addOrReplaceElementWithKey("GLOBAL.RESEQOPT_AUTO", "1", "VANTEDIT");
  }
  makeMember("PAY01", {"one"});
  ASSERT_GE(vant("L <SYS1>LIB/QRPGSRC(PAY01) -V"), 0);
  Document* d = current();
  ASSERT_NE(d, start->document);
  EXPECT_EQ(query(d, "GLOBAL.RESEQOPT_AUTO"), "1");
  EXPECT_EQ(query(d, "READONLY"), "ON");
  EXPECT_EQ(lockPid("PAY01"), 0);
}

TEST_F(VantTest, ALocalPatternOpensEachMatchingFileWithTheGivenOptions) {
  const std::string dir = vant::testing::homeDir() + "/pattern";
  // A directory whose name fits *.txt, and on the next line a file with a leading dot and one with
  // another ending; none of the three is to be opened.
  fs::create_directories(dir + "/sub.txt");
  for (const char* n : {"a.txt", "b.txt", ".hidden.txt", "c.cbl"}) std::ofstream(dir + "/" + n) << "x\n";
  // The remembered options are put in a form of their own, not copied as typed: the type in upper
  // case, -N Y kept, -N N left out and -V moved to the end.
  struct Case {
    const char* options;
    const char* prefixFormat;
    const char* remembered;  // the recent-file command's end
    const char* readOnly;
  } cases[] = {
      {" -ST rpgle -N Y", "999999 XX/XX/XX", " -ST RPGLE -N Y", "OFF"},
      {" -ST rpgle -N N", "99999", " -ST RPGLE", "OFF"},
      {" -V -ST rpgle", "99999", " -ST RPGLE -V", "ON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    ASSERT_EQ(vant("L " + dir + "/*.txt" + c.options), 0);
    std::vector<Document*> documents;
    // Gathers the documents before the first is quit, since lexqquit takes a document out of the
    // ring that this loop follows.
    for (Document* d = start->document->next; d && d != start->document; d = d->next)
      documents.push_back(d);
    std::vector<std::string> opened;
    for (Document* d : documents) {
      opened.push_back(d->name);
      EXPECT_EQ(query(d, "PREFIXDISPLAYFORMAT"), c.prefixFormat) << d->name;
      EXPECT_EQ(query(d, "READONLY"), c.readOnly) << d->name;
      std::string recent = query(d, "RECENTFILECMD");
      EXPECT_NE(recent.find(c.remembered), std::string::npos) << recent;
      auto* r = static_cast<Record*>(d->fileData);
      ASSERT_NE(r, nullptr);
      EXPECT_STREQ(r->sourceType, "RPGLE");
      ASSERT_EQ(lexqquit(d), 0);
    }
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{dir + "/a.txt", dir + "/b.txt"}));
  }
  EXPECT_EQ(vant("L " + dir + "/*.none"), -6);
  EXPECT_EQ(current(), start->document);
}

TEST_F(VantTest, ALocalPatternPassesOverPipesAndFilesWhoseNamesArePatternsThemselves) {
  // Such a name, opened on its own, would be taken as a pattern again and match itself; a pipe
  // would hold the open until some writer came.
  const std::string dir = vant::testing::homeDir() + "/selfmatch";
  fs::create_directories(dir);
  for (const char* n : {"a.txt", "b*.txt", "c?.txt"}) std::ofstream(dir + "/" + n) << "x\n";
  // No writer ever comes to this pipe, so an open that waited for one would hang the test instead
  // of failing it.
  ASSERT_EQ(::mkfifo((dir + "/pipe.txt").c_str(), 0600), 0);
  ASSERT_EQ(vant("L " + dir + "/*.txt"), 0);
  std::vector<std::string> opened;
  std::vector<Document*> documents;
  for (Document* d = start->document->next; d && d != start->document; d = d->next)
    documents.push_back(d);
  for (Document* d : documents) {
    opened.push_back(d->name);
    ASSERT_EQ(lexqquit(d), 0);
  }
  EXPECT_EQ(opened, std::vector<std::string>{dir + "/a.txt"});
}

// Only a name's last part is a pattern: "*" and "?" in a directory's name (a temporary
// directory set so, say) are that directory's, and a match opened on its own is no pattern again.
TEST_F(VantTest, StarsAndQuestionMarksInADirectorysNameAreNoPattern) {
  const std::string dir = vant::testing::homeDir() + "/d?r*";
  fs::create_directories(dir);
  std::ofstream(dir + "/a.txt") << "x\n";
  // The plain name and the pattern must both lead to the same file. The quit at the end of each
  // round makes the second name a fresh open.
  for (const std::string& name : {dir + "/a.txt", dir + "/*.txt"}) {
    EXPECT_GE(vant("L " + name), 0) << name;
    Document* d = current();
    ASSERT_NE(d, start->document) << name;
    EXPECT_EQ(std::string(d->name), dir + "/a.txt");
    EXPECT_EQ(lines(d), std::vector<std::string>{"x"});
    ASSERT_EQ(lexqquit(d), 0);
  }
}

TEST_F(VantTest, AHostFileSystemNameOpensItsMemberWithoutAutosaveRecovery) {
  makeMember("PAY01", {"one"});
  // With the escapes undone this is \\SYS1\LIB.LIB\QRPGSRC.FILE\PAY01.MBR. The document's name has
  // the same four parts without their endings: <SYS1>LIB/QRPGSRC(PAY01).
  const std::string path = "\\\\SYS1\\LIB.LIB\\QRPGSRC.FILE\\PAY01.MBR";
  ASSERT_EQ(vant("L " + path), 2);
  Document* d = current();
  ASSERT_NE(d, start->document);
  EXPECT_STREQ(d->name, "<SYS1>LIB/QRPGSRC(PAY01)");
  EXPECT_EQ(lines(d), std::vector<std::string>{"one"});
  EXPECT_EQ(lockPid("PAY01"), ::getpid());
  EXPECT_EQ(settings("AUTONAME", "<SYS1>LIB/QRPGSRC(PAY01)"), "(none)") << "no autosave step";
  ASSERT_EQ(lexqquit(d), 0);
  // An unknown server, a missing part, or the Detached flag leave a local name: a new local
  // file of that name, no member.
  struct Case {
    std::string name;
    const char* detached;
  } cases[] = {{"\\\\NOSUCH\\LIB.LIB\\QRPGSRC.FILE\\PAY01.MBR", "M1"},
               {"\\\\SYS1\\LIB.LIB\\PAY01.MBR", "M1"},
               {path, "M0"}};
  // The last case uses the very path that opened the member above, so there the Detached flag
  // alone makes the name a local one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(vant(c.detached), 0);
    EXPECT_EQ(vant("L " + c.name), 1);
    Document* local = current();
    ASSERT_NE(local, start->document);
    // A host member's name starts with its server in angle brackets, so another first character
    // marks a local name.
    EXPECT_NE(local->name[0], '<') << local->name;
    EXPECT_EQ(vant("W"), 0);
    ASSERT_EQ(lexqquit(local), 0);
  }
  // Detached is kept in the profile, so it is switched off again and does not stay set after the
  // last case.
  ASSERT_EQ(vant("M1"), 0);
}

}  // namespace
