// VANT with library parts, and the short subcommands: the path list, the diagnostics, the logo,
// the server list, the MISC dialogs and the letters without an entry.
#include "vant_fixture.h"

#include "host/library_parts.h"
#include "host/programs.h"
#include "host/store.h"
#include "platform/system/profile_store.h"
#include "toolset/cmdline.h"

#include "vant_testing/home.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

// hostreq's switch that keeps attributes in a file beside each file (its tests' hook).
namespace toolset::detail {
void forceSidecar(bool on);
}

namespace fs = std::filesystem;
namespace host = platform::host;
using vanttest::VantTest;

namespace {

// The tests read the extension's own record through this layout by a cast, so the order, types and
// array sizes must match the extension's; a field added there shifts all that follow. It covers
// just the leading part, so use it through a pointer and never to create or copy a record.
struct Record {  // the leading fields of the extension's member record
  int32_t recordLength;
  uint8_t flags;
  uint32_t transferFlags;
  int32_t transferResult;
  char timeStamp[16];
  char localFile[4096];
  char server[9];
  char hostName[34];
  char partName[132];
  char sourceType[11];
};
// Gives null for a null document and for one without a record, so check the result before using
// it.
Record* recordOf(Document* d) { return d ? static_cast<Record*>(d->fileData) : nullptr; }

// The blank is deliberate: in a command the name has to be quoted to stay one word.
const std::string kPart = "PAY ROLL.RPG";

// The library part requests the host heard since the log was cleared, "name arguments".
std::vector<std::string> partRequests() {
  std::vector<std::string> out;
  // The log holds other kinds of calls too; these are dropped and the rest keep their order, so a
  // test can compare the whole sequence.
  for (const auto& e : host::callLog("SYS1"))
    if (e.kind == "REQ") out.push_back(e.name + " " + e.descriptor);
  return out;
}

std::string tmpDir() { return vant::testing::homeDir() + "/state/vant/tmp"; }

// Working copies and their marks left in the temporary directory.
std::vector<std::string> leftInTmp() {
  std::vector<std::string> out;
  // With the error code a directory that does not exist yet counts as empty instead of throwing.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(tmpDir(), ec)) out.push_back(e.path().filename());
  return out;
}

// Sets up a part whose type, RPGLE, differs from that of the member behind it, RPG, so a test can
// tell which of the two the editor took. The call log is cleared last, so partRequests() starts
// with what the test itself causes.
class VantPart : public VantTest {
 protected:
  void SetUp() override {
    VantTest::SetUp();
    makeMember("PAYPART", {"     C                   MOVE      OLD           X", "     C                   RETURN"},
               "RPG");
    ASSERT_TRUE(host::saveLibraryPart("SYS1", {kPart, "RPGLE", "LIB/QRPGSRC(PAYPART)", "Payroll part"}));
    host::clearCallLog("SYS1");
  }
};

TEST_F(VantPart, OpensAPartCheckedOutAndItsSaveUpdatesThePart) {
  ASSERT_EQ(vant("L \"<SYS1/KVD>" + kPart + "\""), 2);
  Document* d = current();
  ASSERT_NE(d, start->document);
  EXPECT_EQ(std::string(d->name), "<SYS1/KVD>" + kPart);
  Record* r = recordOf(d);
  ASSERT_TRUE(r);
  // Both low bits must be set; comparing the masked value with 0x03 fails if only one of them is.
  EXPECT_EQ(r->flags & 0x03, 0x03) << "a host member that is a library part";
  EXPECT_EQ(std::string(r->partName), kPart);
  EXPECT_EQ(std::string(r->hostName), "LIB/QRPGSRC(PAYPART)");
  EXPECT_EQ(std::string(r->sourceType), "RPGLE") << "the part's type, not its member's";
  // The editor runs inside the test process, so the lock's holder is the test's own process id.
  EXPECT_EQ(lockPid("PAYPART"), ::getpid());
  EXPECT_EQ(partRequests(), (std::vector<std::string>{
                                "AdeLibPartInfo 265,4228005888,0,KVD," + kPart,
                                "AdeLibGetPart 2147483648,KVD," + kPart}));

  // Clearing here leaves only the save's requests to compare: one update of the part, with no
  // second fetch.
  host::clearCallLog("SYS1");
  showAll(d);
  ASSERT_EQ(run("CHANGE /OLD/NEW/"), 0);
  // Drops what the open and the change wrote, so the text searched after the save comes from the
  // save.
  takeLog();
  ASSERT_EQ(vant("S"), 0);
  EXPECT_NE(takeLog().find(kPart + " was saved."), std::string::npos) << "message 1324 names the part";
  EXPECT_NE(records("PAYPART")[0].find("MOVE      NEW"), std::string::npos);
  // The length is given because the stamp fills all 16 bytes of its field and may have no
  // terminating null.
  std::string stamp(r->timeStamp, 16);
  EXPECT_EQ(partRequests(), (std::vector<std::string>{"AdeLibChgPartInfo KVD," + kPart +
                                                      ",LIB/QRPGSRC(PAYPART)," + stamp}));
  // The stamp must agree in three places: the editor's record, the request that was sent and the
  // change the host stored for the part.
  auto change = host::libraryPartChange("SYS1", kPart);
  ASSERT_TRUE(change);
  EXPECT_EQ(change->stamp, stamp);
}

TEST_F(VantPart, ABrowseOpenOrAPartCheckedOutElsewhereReadsWithoutALock) {
  ASSERT_EQ(vant("L \"<SYS1/KVD>" + kPart + "\" -V"), 2);
  EXPECT_EQ(query(current(), "READONLY"), "ON");
  EXPECT_EQ(lockPid("PAYPART"), 0);
  // A browse open fetches the part with 1073741824 where the checkout above used 2147483648; this
  // number and the missing lock tell the two kinds apart.
  EXPECT_EQ(partRequests().back(), "AdeLibGetPart 1073741824,KVD," + kPart);
  ASSERT_EQ(lexqquit(current()), 0);

  // 657: the part is checked out by another developer; the open becomes a BROWSE open.
  ASSERT_TRUE(host::setFault("SYS1", "PART", 657));
  host::clearCallLog("SYS1");
  // This time there is no -V: the fault alone turns the open into a browse, so the last request
  // must carry the browse number.
  ASSERT_EQ(vant("L \"<SYS1/KVD>" + kPart + "\""), 2);
  EXPECT_EQ(query(current(), "READONLY"), "ON");
  EXPECT_TRUE(recordOf(current())->flags & 0x08) << "a browse copy";
  EXPECT_EQ(lockPid("PAYPART"), 0);
  EXPECT_EQ(partRequests().back(), "AdeLibGetPart 1073741824,KVD," + kPart);
  ASSERT_EQ(lexqquit(current()), 0);

  // 658: this job has it checked out already; the open goes on as a checkout.
  ASSERT_TRUE(host::clearFaults("SYS1"));
  ASSERT_TRUE(host::setFault("SYS1", "PART", 658));
  ASSERT_EQ(vant("L \"<SYS1/KVD>" + kPart + "\""), 2);
  EXPECT_EQ(lockPid("PAYPART"), ::getpid());
  EXPECT_TRUE(shown.empty()) << shown[0].text;
}

TEST_F(VantPart, AnyOtherResultShowsItsMessageAndOpensNothing) {
  // The first name is a part the host does not know, the second has nothing after the bracket;
  // both must end in the same message.
  for (const char* name : {"<SYS1/KVD>NO SUCH.RPG", "<SYS1/KVD>"}) {
    // Each round starts with no boxes recorded, so the size check counts that round's own.
    shown.clear();
    Document* before = current();
    EXPECT_EQ(vant(std::string("L \"") + name + "\""), -6) << name;
    EXPECT_EQ(current(), before) << name;
    ASSERT_EQ(shown.size(), 1u) << name;
    EXPECT_EQ(shown[0].id, "ZRN0650E") << name;
  }
  shown.clear();
  ASSERT_TRUE(host::setFault("SYS1", "PART", 296));
  EXPECT_EQ(vant("L \"<SYS1/KVD>" + kPart + "\""), -6);
  ASSERT_EQ(shown.size(), 1u);
  // The host's result number appears in the message id, padded to four digits: 296 gives ZRN0296E.
  EXPECT_EQ(shown[0].id, "ZRN0296E");
  EXPECT_NE(shown[0].text.find(kPart), std::string::npos) << "the part names the message";
  EXPECT_TRUE(leftInTmp().empty()) << "no working copy is left behind";
  EXPECT_EQ(lockPid("PAYPART"), 0);
}

TEST_F(VantPart, InsertFetchesAPartUnlessAnotherJobHasItCheckedOut) {
  // The insert ends in the editor's GET, which answers for a part as for a local file.
  const std::string local = vant::testing::homeDir() + "/insert.rpg";
  std::ofstream(local) << "x\n";
  // The answer for a local file is kept as the yardstick, so the test does not depend on which
  // value GET returns.
  const int get = vant("I " + local);
  shown.clear();
  EXPECT_EQ(vant("I \"<SYS1/KVD>" + kPart + "\""), get);
  EXPECT_TRUE(shown.empty());
  auto requests = partRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1], "AdeLibGetPart 2147483648,KVD," + kPart);
  EXPECT_EQ(lockPid("PAYPART"), 0) << "an insert locks nothing";
  EXPECT_TRUE(leftInTmp().empty()) << "its copy is deleted at once";

  ASSERT_TRUE(host::setFault("SYS1", "PART", 657));
  // Unlike an open, an insert does not fall back to browsing on 657: it answers 1 and shows a
  // warning.
  EXPECT_EQ(vant("I \"<SYS1/KVD>" + kPart + "\""), 1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].id, "ZRN0657W");
}

TEST_F(VantPart, NamesAndValuesWithBlanksAndQuotesPassOnAsOneWord) {
  const std::string quoted = "PAY \"Q\" 1.RPG";
  ASSERT_TRUE(host::saveLibraryPart("SYS1", {quoted, "RPGLE", "LIB/QRPGSRC(PAYPART)", ""}));
  // CmdLine::quote makes one word of a value that holds blanks and quotes itself; CmdLine::split,
  // used on the recent-file command below, must give the same value back.
  ASSERT_EQ(vant("L " + CmdLine::quote("<SYS1/KVD>" + quoted) + " -ST " + CmdLine::quote("A \"B")), 2);
  Document* d = current();
  EXPECT_EQ(std::string(recordOf(d)->partName), quoted);
  // The recent-file command opens the same part again, with the same source type.
  std::string recent = query(d, "RECENTFILECMD");
  ASSERT_EQ(recent.rfind("VANT L ", 0), 0u) << recent;
  // "VANT L " is seven characters long; what follows it are the words of the open itself.
  auto words = CmdLine::split(recent.substr(7));
  ASSERT_GE(words.size(), 3u) << recent;
  EXPECT_EQ(words[0], "<SYS1/KVD>" + quoted) << recent;
  EXPECT_EQ(words[1], "-ST");
  EXPECT_EQ(words[2], "A \"B") << recent;
  // The part is closed before the pattern is opened, because the walk below collects each document
  // after the start one and would list it too.
  ASSERT_EQ(lexqquit(d), 0);

  // Each file a pattern matches opens under its own name.
  const std::string dir = vant::testing::homeDir() + "/odd names";
  fs::create_directories(dir);
  for (const char* n : {"say \"hi\".txt", "two words.txt"}) std::ofstream(dir + "/" + n) << "x\n";
  // A pattern answers 0 where the open of a single host member or part answers 2.
  ASSERT_EQ(vant("L " + CmdLine::quote(dir + "/*.txt") + " -ST " + CmdLine::quote("X Y")), 0);
  std::vector<std::string> opened;
  // Follows the document chain from the start document and ends either at null or on coming back
  // round to it.
  for (Document* o = start->document->next; o && o != start->document; o = o->next) {
    opened.push_back(o->name);
    EXPECT_STREQ(recordOf(o)->sourceType, "X Y") << o->name;
  }
  EXPECT_EQ(opened, (std::vector<std::string>{dir + "/say \"hi\".txt", dir + "/two words.txt"}));
}

TEST_F(VantTest, QuittingLeavesNothingOfTheCopyWhereAttributesLiveBesideIt) {
  // Switched on before the open, so that the working copy gets its attributes file; the count of
  // three below depends on it.
  toolset::detail::forceSidecar(true);
  makeMember("PAY01", {"one"});
  ASSERT_EQ(vant("L <SYS1>LIB/QRPGSRC(PAY01)"), 2);
  EXPECT_EQ(leftInTmp().size(), 3u) << "the copy, its attributes and its mark";
  ASSERT_EQ(lexqquit(current()), 0);
  toolset::detail::forceSidecar(false);
  EXPECT_EQ(leftInTmp(), std::vector<std::string>{});
}

TEST_F(VantTest, StarStoresThePathListUnderBothApplications) {
  // The store is opened anew at each call, so the value seen is what was stored. "(none)" stands
  // for a missing entry, which an empty one would not give.
  auto value = [](const char* app) {
    return platform::system::ProfileStore::open("ZVX").getText(app, "VANTLPATH2").value_or("(none)");
  };
  EXPECT_EQ(vant("*    "), 0);
  EXPECT_EQ(value("Editor"), "(none)") << "only blanks write nothing";
  EXPECT_EQ(vant("*  /home/u/macros:/opt/vant/macros  "), 0);
  // The blanks around the list are cut off before it is stored.
  EXPECT_EQ(value("Editor"), "/home/u/macros:/opt/vant/macros");
  EXPECT_EQ(value("NROX Client Server for Karn\\Environment"), "/home/u/macros:/opt/vant/macros");

  // The diagnostics show it second, after VANTINIDIR, each line through MSG.
  ::setenv("VANTINIDIR", "/opt/vant ini", 1);
  takeLog();
  EXPECT_EQ(vant("?"), 0);
  ::unsetenv("VANTINIDIR");
  std::istringstream log(takeLog());
  std::vector<std::string> lines;
  for (std::string l; std::getline(log, l);)
    if (!l.empty()) lines.push_back(l);
  ASSERT_EQ(lines.size(), 8u) << log.str();
  EXPECT_NE(lines[0].find("VANTINIDIR = \"/opt/vant ini\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("LPATH = \"/home/u/macros:/opt/vant/macros\""), std::string::npos) << lines[1];
  const char* dlls[] = {"quiledit", "hostopen", "findlib", "qxlist", "qxmisc", "qxvant"};
  for (int i = 0; i < 6; ++i) EXPECT_NE(lines[2 + i].find(std::string("lib") + dlls[i] + ".so"), std::string::npos) << lines[2 + i];
  EXPECT_NE(lines[7].find(".so = "), std::string::npos) << "qxvant is there: " << lines[7];
  EXPECT_NE(lines[7].find(" (Service Pack 4)"), std::string::npos);
  EXPECT_NE(lines[3].find(".so = "), std::string::npos) << "the toolset's host file dialogs: " << lines[3];
  EXPECT_NE(lines[6].find("Not found"), std::string::npos) << "qxmisc is an outside library: " << lines[6];
}

// The order matters: the first call uses up the first-use flag, so the second gets the plain box.
// Small and capital letter reach the same subcommand.
TEST_F(VantTest, TheLogoIsTheFirstUsesBoxOnceAndThePlainOneAfterwards) {
  EXPECT_EQ(vant("f"), 0);
  EXPECT_EQ(vant("F"), 0);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].id, "ADE0001I") << "flag 0 while the first-use flag is set";
  EXPECT_EQ(shown[1].id, "ADE0002I");
  EXPECT_NE(shown[1].text.find("V3R1M0"), std::string::npos);
}

TEST_F(VantTest, LettersWithoutAnEntryAnswerZeroAndDoNothing) {
  Document* before = current();
  takeLog();
  // Between "*" and "Z" without an entry, and outside that range.
  for (const char* parms : {"+", "6", ",x", "-", ".", "/", ":", ";", "<", "=", ">", "@", "[", "!", "~", "~z",
                            " L x"}) {
    EXPECT_EQ(vant(parms), 0) << parms;
    EXPECT_EQ(current(), before) << parms;
  }
  EXPECT_EQ(takeLog(), "");
  EXPECT_TRUE(shown.empty());
}

TEST_F(VantTest, YAndNineHandTheViewsWindowToTheMiscExtension) {
  // No MISC extension is bound here: the editor answers the command as it answers any unbound
  // one, and VANT passes that answer on.
  takeLog();
  int y = vant("Y");
  std::string log = takeLog();
  EXPECT_NE(y, 0);
  EXPECT_NE(log.find("MISC"), std::string::npos) << log;
  // The exact value is left open; it only has to be the same failing answer that "Y" got.
  EXPECT_EQ(vant("9"), y);
}

TEST_F(VantTest, JStartsTheServerListWithoutWaiting) {
  // The tool is found along PATH; its list goes to the standard output it inherits.
  std::string out = vant::testing::homeDir() + "/servers.out";
  const char* oldPath = std::getenv("PATH");
  std::string path = std::string(VANT_BIN_DIR) + ":" + (oldPath ? oldPath : "");
  std::string saved = oldPath ? oldPath : "";
  ::setenv("PATH", path.c_str(), 1);
  // Text still buffered must go out before descriptor 1 is redirected, or it would end up in the
  // file that is searched for the server list.
  std::fflush(stdout);
  int keep = ::dup(1);
  int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ::dup2(fd, 1);
  ::close(fd);
  // The started tool inherits descriptor 1 as it is at this moment, so the test can take its own
  // output back right after the call while the tool goes on writing to the file.
  int rc = vant("J");
  ::dup2(keep, 1);
  ::close(keep);
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(rc, 0);
  std::string text;
  // Since J does not wait, the file may still be empty or missing; it is read again every 25 ms,
  // at most 200 times, which is about five seconds.
  for (int i = 0; i < 200 && text.find("SYS1") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
  }
  EXPECT_NE(text.find("SYS1 (default)"), std::string::npos) << text;
}

TEST_F(VantTest, AFifoOrDeviceNamedDirectlyIsRefusedAtOnce) {
  std::string fifo = vant::testing::homeDir() + "/pipe.rpg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Should the open wait for a writer, one comes after a while, so that the test fails
  // rather than hangs.
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  // Waits up to ten seconds for `done`. Only if that runs out does it open the pipe for writing,
  // which releases a reader stuck in its open; O_NONBLOCK makes this open fail rather than wait
  // when nobody reads.
  std::thread writer([&] {
    std::unique_lock lock(m);
    if (cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) return;
    int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (w >= 0) ::close(w);
  });
  auto began = std::chrono::steady_clock::now();
  int pipeRc = vant("L " + fifo);
  int deviceRc = vant("L /dev/null");
  // Taken before the join, so the writer's own time does not count.
  auto took = std::chrono::steady_clock::now() - began;
  {
    // The flag changes under the mutex, so the writer cannot miss it between testing the condition
    // and going to sleep; without the notice the join would last the full ten seconds.
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_all();
  writer.join();
  EXPECT_EQ(pipeRc, -6);
  EXPECT_EQ(deviceRc, -6);
  EXPECT_LT(took, std::chrono::seconds(10)) << "the open waited for a writer";
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].id, "ZRN0385E");
}

}  // namespace
