// hostreq's host operations and hostcomm over a host that hostctl sets up.
#include "toolset/hostcommw.h"
#include "toolset/hostreq.h"

#include "host/convert.h"
#include "host/programs.h"
#include "host/store.h"
#include "platform/system/codepage.h"
#include "platform/system/processes.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
void hostctl(const std::vector<std::string>& args) {
  auto st = platform::system::runProgram(std::string(VANT_BIN_DIR) + "/hostctl", args,
                                         std::chrono::seconds(30));
  ASSERT_TRUE(st.exited() && st.code == 0) << args[0];
}

std::string home(const std::string& name) { return vant::testing::homeDir() + "/" + name; }

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream o;
  o << in.rdbuf();
  return o.str();
}

std::string attribute(const std::string& file, const char* name) {
  char buf[64];
  unsigned long len = sizeof buf;
  if (TarvosGetEA(file.c_str(), name, 1, buf, &len) != 0) return "<none>";
  return std::string(buf, len).c_str();
}

class HostReqHost : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(platform::host::storeRoot());
    std::ofstream(home("pay01.rpg")) << "     H\n     C                   SETON                        LR\n";
    hostctl({"server", "SYS1"});
    hostctl({"library", "SYS1", "LIB"});
    hostctl({"file", "SYS1", "LIB", "QRPGSRC"});
    hostctl({"member", "SYS1", "LIB/QRPGSRC(PAY01)", home("pay01.rpg"), "-type", "RPG", "-text",
             "Payroll"});
    platform::host::resetJobs();
  }
};

// Holds a lock from another process until told to end.
struct OtherProcess {
  pid_t pid = -1;
  int release[2] = {-1, -1};
  explicit OtherProcess(const char* member) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(release), 0);
    pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      char stamp[16] = {};
      char rc = static_cast<char>(AdeLock("SYS1", member, ADE_XFER_LOCK, stamp));
      [[maybe_unused]] auto w = ::write(ready[1], &rc, 1);
      char c;
      [[maybe_unused]] auto r = ::read(release[0], &c, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char rc = 1;
    EXPECT_EQ(::read(ready[0], &rc, 1), 1);
    EXPECT_EQ(rc, 0);
    ::close(ready[0]);
  }
  ~OtherProcess() {
    ::close(release[1]);
    int st;
    ::waitpid(pid, &st, 0);
  }
};
}  // namespace

TEST_F(HostReqHost, GetLockPutAndUnlock) {
  std::string copy = home("Q0000001.QMW");
  char stamp[16] = {};
  ASSERT_EQ(AdeGetFile("SYS1", "LIB/QRPGSRC(PAY01)", copy.c_str(), 1 | ADE_XFER_LOCK, stamp), 0);
  std::string text = slurp(copy);
  ASSERT_GT(text.size(), 40u);
  EXPECT_EQ(text.substr(0, 6), "000100");
  EXPECT_EQ(text.substr(12, 7), "     H\n");
  EXPECT_EQ(text.substr(19, 6), "000200");
  EXPECT_EQ(text.substr(31, 25), "     C                   ");
  EXPECT_EQ(attribute(copy, ".WHEREFROM"), "LIB/QRPGSRC(PAY01)");
  EXPECT_EQ(attribute(copy, ".SEQNUM"), "QMW");
  EXPECT_EQ(attribute(copy, ".LRECL"), "92");
  EXPECT_EQ(attribute(copy, ".WHENFROM"), std::string(stamp, 16));
  EXPECT_NE(std::string(stamp, 16), std::string(16, '\0'));
  auto holder = platform::host::lockHolder("SYS1", "LIB", "QRPGSRC", "PAY01");
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->stamp, std::string(stamp, 16));

  // The put takes the stamp back and keeps the lock.
  std::ofstream(copy, std::ios::app) << "000300261226     C* new\n";
  char putStamp[16];
  std::memcpy(putStamp, stamp, 16);
  EXPECT_EQ(AdePutFile("SYS1", copy.c_str(), "LIB/QRPGSRC(PAY01)", 0x8001, putStamp), 0);
  EXPECT_EQ(std::memcmp(putStamp, stamp, 16), 0);
  auto recs = platform::host::readMember("SYS1", "LIB", "QRPGSRC", "PAY01");
  ASSERT_TRUE(recs);
  ASSERT_EQ(recs->size(), 3u);
  EXPECT_EQ((*recs)[2].date, "261226");
  EXPECT_EQ(platform::host::fromHostText((*recs)[2].data.substr(0, 8), 37), "     C* ");

  char wrong[16] = {'1'};
  EXPECT_EQ(AdeLock("SYS1", "LIB/QRPGSRC(PAY01)", 0, wrong), ADE_RC_MEMBER_IN_USE);
  EXPECT_EQ(AdeLock("SYS1", "LIB/QRPGSRC(PAY01)", 0, stamp), 0);
  EXPECT_FALSE(platform::host::lockHolder("SYS1", "LIB", "QRPGSRC", "PAY01"));
}

TEST_F(HostReqHost, NewMembersAndFailures) {
  std::string copy = home("Q0000002.QMW");
  char stamp[16] = {};
  EXPECT_EQ(AdeGetFile("SYS1", "LIB/QRPGSRC(NOPE)", copy.c_str(), ADE_XFER_LOCK | 1, stamp),
            ADE_RC_NO_SUCH_MEMBER);
  EXPECT_EQ(AdeLock("SYS1", "LIB/QRPGSRC(NOPE)", ADE_XFER_LOCK, stamp), ADE_RC_NO_SUCH_MEMBER);
  // A new member's first put hands back zeros; the lock after it gives the stamp.
  std::ofstream(copy) << "     H\n";
  char zero[16] = {};
  EXPECT_EQ(AdePutFile("SYS1", copy.c_str(), "LIB/QRPGSRC(NEW1)", 0x8001 | ADE_XFER_NO_SEQUENCE,
                       zero),
            0);
  EXPECT_EQ(std::string(zero, 16), std::string(16, '\0'));
  EXPECT_EQ(AdeLock("SYS1", "LIB/QRPGSRC(NEW1)", ADE_XFER_LOCK, stamp), 0);
  EXPECT_NE(std::string(stamp, 16), std::string(16, '\0'));
  struct Case {
    const char* server;
    const char* name;
    int rc;
  };
  for (const Case& c : std::vector<Case>{{"SYS1", "NOLIB/QRPGSRC(PAY01)", ADE_RC_LIBRARY_NOT_FOUND},
                                         {"SYS1", "LIB/NOFILE(PAY01)", ADE_RC_FILE_NOT_FOUND},
                                         {"SYS1", "LIB/QRPGSRC", ADE_RC_BAD_HOST_NAME},
                                         {"SYS1", "../x/y(z)", ADE_RC_BAD_HOST_NAME},
                                         {"NOSYS", "LIB/QRPGSRC(PAY01)", ADE_RC_SERVER_UNUSABLE},
                                         {"", "LIB/QRPGSRC(PAY01)", ADE_RC_SERVER_UNUSABLE},
                                         {"sys1", "*libl/qrpgsrc(pay01)", ADE_RC_FILE_NOT_FOUND},
                                         {"SYS1", "*LIBL/QRPGSRC(NOPE)", ADE_RC_FILE_NOT_FOUND}}) {
    EXPECT_EQ(AdeGetFile(c.server, c.name, copy.c_str(), 1, stamp), c.rc) << c.server << c.name;
  }
  // A line too wide for the records is refused, the member kept.
  std::ofstream(copy) << std::string(81, 'x') << "\n";
  EXPECT_EQ(AdePutFile("SYS1", copy.c_str(), "LIB/QRPGSRC(PAY01)", 0x8401, zero),
            ADE_RC_RECORD_TOO_LONG);
  EXPECT_EQ(platform::host::readMember("SYS1", "LIB", "QRPGSRC", "PAY01")->size(), 2u);
  // A copy that cannot be written leaves the member unlocked.
  EXPECT_EQ(AdeGetFile("SYS1", "LIB/QRPGSRC(PAY01)", home("no/such/dir/copy").c_str(),
                       1 | ADE_XFER_LOCK, stamp),
            ADE_RC_WRITE_FAILED);
  EXPECT_FALSE(platform::host::lockHolder("SYS1", "LIB", "QRPGSRC", "PAY01"));
  // Faults reach each operation.
  ASSERT_TRUE(platform::host::setFault("SYS1", "GET", 32752));
  EXPECT_EQ(AdeGetFile("SYS1", "LIB/QRPGSRC(PAY01)", copy.c_str(), 1, stamp), 32752);
}

TEST_F(HostReqHost, AnotherJobsLockRefuses) {
  std::string copy = home("Q0000003.QMW");
  char stamp[16] = {};
  {
    OtherProcess other("LIB/QRPGSRC(PAY01)");
    int rc = AdeGetFile("SYS1", "LIB/QRPGSRC(PAY01)", copy.c_str(), 1 | ADE_XFER_LOCK, stamp);
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc, ADE_RC_NO_SUCH_MEMBER);
    EXPECT_EQ(rc, ADE_RC_MEMBER_IN_USE);
    std::ofstream(copy) << "x\n";
    char zero[16] = {};
    EXPECT_EQ(AdePutFile("SYS1", copy.c_str(), "LIB/QRPGSRC(PAY01)", 0x8401, zero),
              ADE_RC_MEMBER_IN_USE);
    // A browse copy (no lock) still comes.
    EXPECT_EQ(AdeGetFile("SYS1", "LIB/QRPGSRC(PAY01)", copy.c_str(), 1, stamp), 0);
  }
  // Once the other job has ended its lock no longer counts.
  EXPECT_EQ(AdeGetFile("SYS1", "LIB/QRPGSRC(PAY01)", copy.c_str(), 1 | ADE_XFER_LOCK, stamp), 0);
}

TEST_F(HostReqHost, InformationChecksAliasAndCommands) {
  char buf[1024];
  EXPECT_EQ(AdeGetFileInfo("SYS1", "LIB/QRPGSRC(PAY01)", 134217737, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "RPG");
  EXPECT_EQ(AdeGetFileInfo("SYS1", "LIB/QRPGSRC(PAY01)", 33554441, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "Payroll");
  EXPECT_EQ(AdeGetFileInfo("SYS1", "LIB/QRPGSRC(PAY01)", 33554441, buf, 4), ADE_RC_BUFFER_TOO_SMALL);
  EXPECT_EQ(AdeGetFileInfo("SYS1", "LIB/QRPGSRC(NONE)", 33554441, buf, sizeof buf),
            ADE_RC_NO_SUCH_MEMBER);
  EXPECT_EQ(AdeGetFileInfo("LOCAL", home("pay01.rpg").c_str(), 3221225481u, buf, 256), 0);
  EXPECT_EQ(AdeGetFileInfo("LOCAL", home("none").c_str(), 3221225481u, buf, 256), ADE_RC_NOT_FOUND);
  const char info[] = "SQLRPG\0New text";
  EXPECT_EQ(AdeSetFileInfo("SYS1", "LIB/QRPGSRC(PAY01)", info, 167772160), 0);
  EXPECT_EQ(AdeGetFileInfo("SYS1", "LIB/QRPGSRC(PAY01)", 134217737, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "SQLRPG");
  EXPECT_EQ(platform::host::memberInfo("SYS1", "LIB", "QRPGSRC", "PAY01")->text, "New text");

  unsigned char result[ADE_CHECK_RESULT_SIZE];
  std::uint16_t request[4] = {2, 12, 3, 1};
  ASSERT_EQ(AdeCheckObject("SYS1", "*ALLLIBL/QRPGSRC(PAY01)", request, result, 1),
            ADE_RC_FILE_NOT_FOUND);  // LIB is not in the library list
  ASSERT_EQ(AdeCheckObject("SYS1", "LIB/QRPGSRC(PAY01)", request, result, 1), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(result + 4), "LIB");
  EXPECT_STREQ(reinterpret_cast<char*>(result + 15), "QRPGSRC");
  EXPECT_STREQ(reinterpret_cast<char*>(result + 26), "PAY01");
  EXPECT_TRUE(result[3] & 0x40);
  EXPECT_TRUE(result[183] & 0x08);
  EXPECT_FALSE(result[183] & 0x40);

  unsigned long o1, o2, o3;
  char msg[256] = "RESULT";
  EXPECT_EQ(AdeExecute("SYS1", "ADDLIBLE LIB", msg, 0, &o1, &o2, &o3), 0);
  EXPECT_EQ(AdeCheckObject("SYS1", "*ALLLIBL/QRPGSRC(PAY01)", request, result, 1), 0);
  EXPECT_EQ(AdeExecute("SYS1", "ADDLIBLE LIB", msg, 0, &o1, &o2, &o3), ADE_RC_COMMAND_FAILED);
  EXPECT_STREQ(msg, "CPF2103");
  EXPECT_EQ(o1, 805306376u);

  hostctl({"server", "SYS2", "-default"});
  char alias[ADE_ALIAS_BUFFER_SIZE];
  EXPECT_EQ(AdeAlias(0, 0, alias), 3);
  EXPECT_EQ(std::string(alias, 16), std::string("LOCAL\0SYS2\0SYS1\0", 16));
  EXPECT_EQ(alias[16], '\0');
  char type[8];
  EXPECT_EQ(AdeHostType("SYS1", type), 0);
  EXPECT_EQ(AdeDeleteFile("SYS1", "LIB/QRPGSRC(PAY01)", 1, 0), 0);
  EXPECT_FALSE(platform::host::memberExists("SYS1", "LIB", "QRPGSRC", "PAY01"));
  hostctl({"server", "SYS1", "-unreachable"});
  EXPECT_EQ(AdeHostType("SYS1", type), ADE_RC_SERVER_UNREACHABLE);
}

TEST_F(HostReqHost, ServerCcsidAndConversions) {
  std::uint16_t ccsid = 0;
  EXPECT_EQ(HCXC_Get_Server_CCSID("SYS1", &ccsid), 0);
  EXPECT_EQ(ccsid, 37);
  EXPECT_EQ(HCXC_Get_Server_CCSID("", &ccsid), 1);
  EXPECT_EQ(HCXC_Get_Server_CCSID("NOSYS", &ccsid), 1);
  EXPECT_EQ(HCXC_Get_Server_CCSID(nullptr, &ccsid), 1);
  char abc[] = "ABC  ";
  EXPECT_EQ(HCXR_Convert_BPString_To_Ccsid(abc, 5, 37), 0);
  EXPECT_EQ(std::string(abc, 5), "\xC1\xC2\xC3\x40\x40");
  EXPECT_EQ(HCXR_Convert_BPString_From_Ccsid(abc, 5, 37), 0);
  EXPECT_STREQ(abc, "ABC  ");
  EXPECT_EQ(HCXR_Convert_String_To_Ccsid(abc, 5, 4242), 18);
  EXPECT_EQ(HCXR_Swap_U4_Bytes(0x01020304u), 0x04030201u);
  EXPECT_EQ(HCXR_Swap_U2_Bytes(0x0102), 0x0201);
  EXPECT_EQ(HCXR_Get_Workstation_Ccsid(), 1252);
  ASSERT_TRUE(platform::host::setFault("SYS1", "CONVERT", 18));
  ASSERT_TRUE(platform::host::setFault("SYS1", "CCSID", 10));
  EXPECT_EQ(HCXC_Get_Server_CCSID("SYS1", &ccsid), 10);
  EXPECT_EQ(HCXR_Convert_String_To_Ccsid(abc, 5, 37), 18);
  std::vector<std::string> servers;
  HCXR_getPluList(servers);
  EXPECT_EQ(servers, std::vector<std::string>{"SYS1"});
  std::string value = "x";
  HCXR_getEnv(value, "VANT_NO_SUCH_SETTING");
  EXPECT_EQ(value, "");
}

TEST_F(HostReqHost, TextConversionsMakeTheRecordEndALineEnd) {
  // FF becomes 127 on pages 900 and above and 218 below; the byte that gave it takes FF's
  // image, and both directions stay permutations. The BPString forms keep the tables.
  for (int page : {1252, 850}) {
    platform::system::setWorkstationCodePage(page);
    std::string all(256, '\0');
    for (int b = 0; b < 256; ++b) all[static_cast<std::size_t>(b)] = static_cast<char>(b);
    std::string text = all, plain = all;
    ASSERT_EQ(HCXR_Convert_String_From_Ccsid(text.data(), 256, 37), 0);
    ASSERT_EQ(HCXR_Convert_BPString_From_Ccsid(plain.data(), 256, 37), 0);
    unsigned char end = page >= 900 ? 127 : 218;
    EXPECT_EQ(static_cast<unsigned char>(text[0xFF]), end) << page;
    EXPECT_EQ(static_cast<unsigned char>(plain[0xFF]), platform::host::conversionTables(37)->fromHost[0xFF]);
    for (int b = 0; b < 256; ++b) {
      auto i = static_cast<std::size_t>(b);
      if (static_cast<unsigned char>(plain[i]) == end) {
        EXPECT_EQ(text[i], plain[0xFF]) << page;
      } else if (b != 0xFF) {
        EXPECT_EQ(text[i], plain[i]) << page << " " << b;
      }
    }
    ASSERT_EQ(HCXR_Convert_String_To_Ccsid(text.data(), 256, 37), 0);
    EXPECT_EQ(text, all) << page;
    std::string c(1, static_cast<char>(end));
    ASSERT_EQ(HCXR_Convert_String_To_Ccsid(c.data(), 1, 37), 0);
    EXPECT_EQ(c, "\xFF");
  }
  platform::system::setWorkstationCodePage(0);
  // The server's CCSID queries are logged when they reach it.
  platform::host::clearCallLog("SYS1");
  std::uint16_t ccsid = 0;
  EXPECT_EQ(HCXC_Get_Server_CCSID("SYS1", &ccsid), 0);
  EXPECT_EQ(platform::host::callCount("SYS1", "CCSID"), 1u);
  ASSERT_TRUE(platform::host::setFault("SYS1", "CCSID", 10));
  EXPECT_EQ(HCXC_Get_Server_CCSID("SYS1", &ccsid), 10);
  EXPECT_EQ(platform::host::callCount("SYS1", "CCSID"), 2u);
  EXPECT_EQ(platform::host::callLog("SYS1").back().code, 10);
}

TEST_F(HostReqHost, RunServerProgramDescriptorsAndReturnBlock) {
  hostctl({"library", "SYS1", "TESTLIB"});
  for (const char* p : {"ECHO", "FAIL", "WARN"}) hostctl({"program", "SYS1", "TESTLIB", p, p});
  platform::host::resetJobs();
  struct Block {
    std::uint16_t words[4 + 3 * 25] = {};
  } d;
  auto set = [&](std::uint16_t total, std::vector<std::array<std::uint16_t, 3>> ps) {
    d = {};
    d.words[0] = total;
    d.words[1] = static_cast<std::uint16_t>(ps.size());
    for (std::size_t i = 0; i < ps.size(); ++i)
      for (int k = 0; k < 3; ++k) d.words[2 + 3 * i + k] = ps[i][k];
  };
  unsigned char data[8] = {0xC1, 0xC2, 0, 0, 0, 0, 0, 0};
  std::uint16_t ret[70] = {139, 0, 0};
  set(6, {{0, 2, 3}, {2, 4, 2}});
  EXPECT_EQ(HCXC_Run_Server_Pgm("*LIBL/ECHO", "SYS1", &d, data, ret), 805306375);
  EXPECT_EQ(HCXC_Run_Host_Cmd("SYS1", "ADDLIBLE TESTLIB", ret), 0);
  EXPECT_EQ(HCXC_Run_Server_Pgm("*LIBL/ECHO", "SYS1", &d, data, ret), 0);
  EXPECT_EQ(std::memcmp(data, "\xC1\xC2\xC1\xC2\0\0", 6), 0);
  EXPECT_EQ(HCXC_Run_Host_Cmd("SYS1", "ADDLIBLE TESTLIB", ret), 805306376);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ret) + 12, 7), "CPF2103");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ret) + 19, 7), "TESTLIB");

  // Refused descriptors: nothing runs.
  for (auto [total, ps] : std::vector<std::pair<std::uint16_t, std::vector<std::array<std::uint16_t, 3>>>>{
           {6, {{0, 2, 3}, {2, 5, 2}}},  // past the total
           {6, {{0, 2, 4}}},             // unknown type
           {6, {{0, 2, 1}}}}) {
    set(total, ps);
    EXPECT_EQ(HCXC_Run_Server_Pgm("TESTLIB/ECHO", "SYS1", &d, data, ret), 8);
  }
  set(6, {});
  d.words[1] = 26;
  EXPECT_EQ(HCXC_Run_Server_Pgm("TESTLIB/ECHO", "SYS1", &d, data, ret), 8);
  // Only the first "count" triples are read: rubbish after them does not matter.
  set(6, {{0, 2, 3}});
  d.words[5] = 9;
  d.words[6] = 9999;
  EXPECT_EQ(HCXC_Run_Server_Pgm("TESTLIB/ECHO", "SYS1", &d, data, ret), 0);
  EXPECT_EQ(HCXC_Run_Server_Pgm("TESTLIB/ECHO", "", &d, data, ret), 1);
  EXPECT_EQ(HCXC_Run_Server_Pgm("ECHO", "SYS1", &d, data, ret), 805306377);
  EXPECT_EQ(HCXC_Run_Server_Pgm("NOLIB/ECHO", "SYS1", &d, data, ret), 805306626);
  EXPECT_EQ(HCXC_Run_Server_Pgm("TESTLIB/WARN", "SYS1", &d, data, ret), 19);

  // An escape message: id at 12, data at 19, nothing at or past the block's size.
  for (std::uint16_t size : {139, 100, 15}) {
    unsigned char block[160];
    std::memset(block, 0xEE, sizeof block);
    std::memcpy(block, &size, 2);
    std::memset(block + 2, 0, 4);
    unsigned char text[10];
    std::memcpy(text, "\xC2\xC1\xC4\x40\xD7\xC1\xE8", 7);  // "BAD PAY" in CCSID 37
    set(7, {{0, 7, 3}});
    EXPECT_EQ(HCXC_Run_Server_Pgm("TESTLIB/FAIL", "SYS1", &d, text, block), 805306376);
    std::string expectId = std::string("CPF9898").substr(0, size > 12 ? size - 12 : 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block) + 12, expectId.size()), expectId);
    if (size > 19) {
      std::size_t n = std::min<std::size_t>(100, size - 19u);
      std::string expect = "BAD PAY" + std::string(93, ' ');
      expect.resize(n);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(block) + 19, n), expect);
    }
    for (std::size_t i = std::min<std::size_t>(size, 119); i < sizeof block; ++i)
      ASSERT_EQ(block[i], 0xEE) << size << " " << i;
  }
  auto log = platform::host::callLog("SYS1");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().name, "TESTLIB/FAIL");
  EXPECT_EQ(log.back().descriptor, "7,1;0*7*3");
  EXPECT_EQ(log.back().input, "C2C1C440D7C1E8");
}

namespace {
// The information record of a part, and the result of asking for it.
struct PartInfo {
  int rc = -1;
  std::string record;
};
PartInfo partInfo(const char* part, std::int32_t kind = ADE_PART_INFO_REQUEST,
                  const char* library = "KVD") {
  AdeLibPartRequest request{kind, static_cast<std::uint32_t>(ADE_PART_ALL_FIELDS), 0, library, part};
  char info[ADE_PART_INFO_SIZE];
  std::memset(info, '#', sizeof info);
  std::uint32_t length = sizeof info;
  AdeLibPartResult result{0, info, &length, 0};
  PartInfo out;
  out.rc = AdeLibPartInfo("SYS1", &request, &result, 1);
  out.record.assign(info, length == ADE_PART_INFO_SIZE ? ADE_PART_INFO_SIZE : 0);
  return out;
}
}  // namespace

TEST_F(HostReqHost, LibraryPartsAnswerTheirRecordMemberAndUpdate) {
  hostctl({"part", "SYS1", "PAY ROLL.RPG", "LIB/QRPGSRC(PAYPART)", home("pay01.rpg"), "-type",
           "RPGLE", "-text", "Pay roll"});
  PartInfo free = partInfo("PAY ROLL.RPG");
  ASSERT_EQ(free.rc, 0);
  EXPECT_EQ(free.record.substr(0, 21), std::string("LIB/QRPGSRC(PAYPART)") + '\0');
  EXPECT_EQ(free.record.substr(34, 8), "Pay roll");
  EXPECT_EQ(free.record.substr(ADE_PART_INFO_SOURCE_TYPE, 10), "RPGLE     ");
  EXPECT_EQ(free.record[124], ' ');

  char hostName[64] = "x";
  ASSERT_EQ(AdeLibGetPart("SYS1", ADE_PART_CHECKOUT, "KVD", "PAY ROLL.RPG", hostName), 0);
  EXPECT_STREQ(hostName, "LIB/QRPGSRC(PAYPART)");

  // The part's member held by this job, then by another one.
  char stamp[16] = {};
  ASSERT_EQ(AdeLock("SYS1", hostName, ADE_XFER_LOCK, stamp), 0);
  EXPECT_EQ(partInfo("PAY ROLL.RPG").rc, ADE_RC_PART_OURS);
  ASSERT_EQ(AdeLock("SYS1", hostName, 0, stamp), 0);
  {
    OtherProcess other("LIB/QRPGSRC(PAYPART)");
    PartInfo held = partInfo("PAY ROLL.RPG");
    EXPECT_EQ(held.rc, ADE_RC_PART_CHECKED_OUT);
    EXPECT_EQ(held.record[124], 'O');
    EXPECT_EQ(held.record.substr(ADE_PART_INFO_SOURCE_TYPE, 10), "RPGLE     ") << "still given";
    EXPECT_EQ(AdeLibGetPart("SYS1", ADE_PART_CHECKOUT, "KVD", "PAY ROLL.RPG", hostName), ADE_RC_MEMBER_IN_USE);
    EXPECT_EQ(AdeLibGetPart("SYS1", ADE_PART_BROWSE, "KVD", "PAY ROLL.RPG", hostName), 0);
  }

  const char newStamp[17] = "2026122713300001";
  ASSERT_EQ(AdeLibChgPartInfo("SYS1", "KVD", "PAY ROLL.RPG", "LIB/QRPGSRC(PAYPART)", newStamp), 0);
  EXPECT_EQ(partInfo("PAY ROLL.RPG").record.substr(98, 16), newStamp);
  EXPECT_EQ(AdeLibChgPartInfo("SYS1", "KVD", "PAY ROLL.RPG", "LIB/QRPGSRC(PAY01)", newStamp),
            ADE_RC_PART_REQUEST)
      << "an update naming another member is not this part's";

  // Every request reached the host's log with its arguments.
  std::vector<std::string> requests;
  for (const auto& e : platform::host::callLog("SYS1"))
    if (e.kind == "REQ") requests.push_back(e.name + " " + e.descriptor);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front(), "AdeLibPartInfo 265,4228005888,0,KVD,PAY ROLL.RPG");
}

TEST_F(HostReqHost, LibraryPartRequestsThatAreRefused) {
  hostctl({"part", "SYS1", "PAY.RPG", "LIB/QRPGSRC(PAYPART)", home("pay01.rpg")});
  struct Case {
    const char* part;
    std::int32_t kind;
    const char* library;
    int rc;
  };
  for (const Case& c : {Case{"NONE.RPG", ADE_PART_INFO_REQUEST, "KVD", ADE_RC_NO_SUCH_PART},
                        Case{"PAY.RPG", ADE_PART_INFO_REQUEST, "QGPL", ADE_RC_NOT_A_PART_LIBRARY},
                        Case{"PAY.RPG", 264, "KVD", ADE_RC_PART_REQUEST},
                        Case{"", ADE_PART_INFO_REQUEST, "KVD", ADE_RC_NO_SUCH_PART}}) {
    EXPECT_EQ(partInfo(c.part, c.kind, c.library).rc, c.rc) << c.part << " " << c.kind << " " << c.library;
  }
  char hostName[64];
  EXPECT_EQ(AdeLibGetPart("SYS1", 1, "KVD", "PAY.RPG", hostName), ADE_RC_PART_REQUEST);
  EXPECT_EQ(AdeLibGetPart("NOSUCH", ADE_PART_BROWSE, "KVD", "PAY.RPG", hostName), ADE_RC_SERVER_UNUSABLE);
  // A fault rule stands in for the host's answers; 657 still gives the record.
  hostctl({"fault", "SYS1", "PART", "657"});
  PartInfo faulted = partInfo("PAY.RPG");
  EXPECT_EQ(faulted.rc, ADE_RC_PART_CHECKED_OUT);
  EXPECT_EQ(faulted.record.size(), static_cast<std::size_t>(ADE_PART_INFO_SIZE));
}
