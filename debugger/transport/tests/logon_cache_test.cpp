// The logon cache: its records, current record, searches and dump, and what never reaches a file.
#include "platform/system/paths.h"
#include "transport/logon/shared_memory.h"

#include "platform/system/shared_block.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct LogonCache : ::testing::Test {
  SharedMemory keeper;  // the block's keeper, as the sign-off program is
  SharedMemory cache;
  void SetUp() override {
    ASSERT_EQ(keeper.SharedMemCreate(), SharedMemory::SHM_DONE);
    ASSERT_EQ(cache.SharedMemOpen(), SharedMemory::SHM_DONE);
  }
  void TearDown() override {
    cache.SharedMemClose();
    keeper.SharedMemClose();
  }
  void fill(int n) {
    for (int i = 1; i <= n; ++i) {
      std::string host = "HOST" + std::to_string(i);
      ASSERT_EQ(cache.SharedMemWrite(host.c_str(), "USER1     ", "PW        "), 0);
    }
  }
  std::string current() {
    char host[64], user[11], password[11];
    return cache.SharedMemCurrentHost(host, user, password) == 0 ? host : "";
  }
};

TEST_F(LogonCache, NinthRecordIsTheLastThatFits) {
  fill(8);
  EXPECT_EQ(cache.SharedMemWrite("HOST9", "U", "P"), SharedMemory::SHM_DONE);
  EXPECT_EQ(current(), "HOST9");
  EXPECT_EQ(cache.SharedMemWrite("HOST10", "U", "P"), SharedMemory::SHM_FULL);
  EXPECT_EQ(current(), "HOST9");
  SharedMemory::HostListEntry hosts[SharedMemory::MaxRecords];
  int count = 0;
  ASSERT_EQ(cache.SharedMemExtractHosts(hosts, count), 0);
  EXPECT_EQ(count, 9);
  EXPECT_STREQ(hosts[0], "HOST1");
  EXPECT_STREQ(hosts[8], "HOST9");
}

TEST_F(LogonCache, SearchesCompareHostsExactlyAndTheFirstRecordDecides) {
  ASSERT_EQ(cache.SharedMemWrite("hosta", "USER1", "PW1"), 0);
  char user[11] = "", password[11] = "";
  EXPECT_EQ(cache.SharedMemHostSearch("HOSTA", user, password, 0), SharedMemory::SHM_HOST_NOT_FOUND);
  ASSERT_EQ(cache.SharedMemWrite("HOSTB", "USER1", "PW1"), 0);
  ASSERT_EQ(cache.SharedMemWrite("HOSTB", "USER2", "PW2"), 0);
  EXPECT_EQ(cache.SharedMemHostSearch("HOSTB", const_cast<char*>("USER2"), const_cast<char*>("PW2"), 1),
            SharedMemory::SHM_USER_DIFFERS);
  EXPECT_EQ(cache.SharedMemHostSearch("HOSTB", const_cast<char*>("USER1"), const_cast<char*>("PWX"), 1),
            SharedMemory::SHM_PASSWORD_DIFFERS);
  EXPECT_EQ(current(), "HOSTB");
  ASSERT_EQ(cache.SharedMemWrite("HOSTC", "U", "P"), 0);
  EXPECT_EQ(cache.SharedMemHostSearch("HOSTB", const_cast<char*>("USER1"), const_cast<char*>("PW1"), 1),
            SharedMemory::SHM_ALL_EQUAL);
  EXPECT_EQ(current(), "HOSTB");  // made current
  EXPECT_EQ(cache.SharedMemHostSearch("hosta", user, password, 0), SharedMemory::SHM_HOST_COPIED);
  EXPECT_STREQ(user, "USER1");
  EXPECT_STREQ(password, "PW1");
  EXPECT_EQ(current(), "hosta");
  // User and password are cut to ten characters; a host no record can hold is not stored.
  ASSERT_EQ(cache.SharedMemWrite("HOSTD", "ABCDEFGHIJKL", "123456789012"), 0);
  EXPECT_EQ(cache.SharedMemHostSearch("HOSTD", user, password, 0), SharedMemory::SHM_HOST_COPIED);
  EXPECT_STREQ(user, "ABCDEFGHIJ");
  EXPECT_STREQ(password, "1234567890");
  std::string longHost(64, 'H');
  EXPECT_EQ(cache.SharedMemWrite(longHost.c_str(), "U", "P"), SharedMemory::SHM_HOST_TOO_LONG);
  EXPECT_EQ(cache.SharedMemWrite(longHost.substr(1).c_str(), "U", "P"), SharedMemory::SHM_DONE);
}

TEST_F(LogonCache, DeletingKeepsTheCurrentNumberAndDeleteAllEmptiesIt) {
  fill(4);
  char user[11], password[11];
  ASSERT_EQ(cache.SharedMemHostSearch("HOST3", user, password, 0), SharedMemory::SHM_HOST_COPIED);
  EXPECT_EQ(cache.SharedMemDeleteHost("HOST1"), 0);
  EXPECT_EQ(current(), "HOST4");  // number 3 now names the record that was fourth
  EXPECT_EQ(cache.SharedMemDeleteHost("HOST4"), 0);
  EXPECT_EQ(current(), "");  // the current one went
  EXPECT_EQ(cache.SharedMemDeleteHost("HOST9"), SharedMemory::SHM_HOST_NOT_FOUND);
  EXPECT_EQ(cache.SharedMemDeleteAll(), 0);
  char host[64];
  EXPECT_EQ(cache.SharedMemCurrentHost(host, user, password), SharedMemory::SHM_NO_CURRENT);
  SharedMemory::HostListEntry hosts[SharedMemory::MaxRecords];
  int count = 0;
  EXPECT_EQ(cache.SharedMemExtractHosts(hosts, count), SharedMemory::SHM_HOST_NOT_FOUND);
  EXPECT_EQ(cache.SharedMemHostSearch("HOST2", user, password, 0), SharedMemory::SHM_HOST_NOT_FOUND);
}

TEST_F(LogonCache, DumpKeepsNoPasswordAndTheBlockIsPrivateMemory) {
  ASSERT_EQ(cache.SharedMemWrite("HOSTA", "USER1     ", "SECRET99  "), 0);
  std::string path = std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/cache.dump";
  EXPECT_EQ(cache.SharedMemDump(path.c_str()), 0);
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::string dump = all.str();
  ASSERT_EQ(dump.size(), 4u + 86u);
  EXPECT_EQ(dump.substr(0, 4), "1\n1\n");
  EXPECT_EQ(dump.substr(4, 5), "HOSTA");
  EXPECT_EQ(dump.find("SECRET"), std::string::npos);
  EXPECT_EQ(dump.substr(4 + 75, 11), std::string(11, '\0'));
  std::remove(path.c_str());
  // The block lives in the user's private runtime directory, readable by this user only.
  const char* ns = std::getenv("VANT_IPC_NAMESPACE");
  std::string shm = platform::system::runtimeDirectory() + "/vant-" + std::to_string(geteuid()) +
                    "-" + (ns ? ns : "") + "-named-KPBDMAN";
  struct stat st;
  ASSERT_EQ(stat(shm.c_str(), &st), 0) << shm;
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(LogonCache, BlockLeftWithAnImpossibleCountIsNeverReadPastItsEnd) {
  fill(2);
  // Another process of the user wrote nonsense into the header.
  void* raw = platform::system::openSharedBlock("KPBDMAN");
  ASSERT_NE(raw, nullptr);
  const int32_t bad[2] = {1000, 500};
  std::memcpy(raw, bad, sizeof bad);
  char user[11], password[11], host[64];
  EXPECT_EQ(cache.SharedMemCurrentHost(host, user, password), SharedMemory::SHM_NO_CURRENT);
  SharedMemory::HostListEntry hosts[SharedMemory::MaxRecords];
  int count = 0;
  EXPECT_EQ(cache.SharedMemExtractHosts(hosts, count), 0);
  EXPECT_EQ(count, 9);  // at most the nine records the block holds
  EXPECT_EQ(cache.SharedMemWrite("MORE", "U", "P"), SharedMemory::SHM_FULL);
  const int32_t negative[2] = {-5, 3};
  std::memcpy(raw, negative, sizeof negative);
  EXPECT_EQ(cache.SharedMemWrite("FIRST", "U", "P"), 0);
  EXPECT_EQ(current(), "FIRST");
  platform::system::freeSharedBlock(raw);
}

TEST(LogonCacheClosed, EveryOperationNeedsAnOpenBlock) {
  SharedMemory cache("NOSUCHCACHE");
  EXPECT_EQ(cache.SharedMemOpen(), SharedMemory::SHM_OPEN_FAILED);
  EXPECT_EQ(cache.SharedMemWrite("H", "U", "P"), SharedMemory::SHM_NO_VIEW);
  char user[11], password[11], host[64];
  EXPECT_EQ(cache.SharedMemHostSearch("H", user, password, 0), SharedMemory::SHM_NO_VIEW);
  EXPECT_EQ(cache.SharedMemCurrentHost(host, user, password), SharedMemory::SHM_NO_VIEW);
  EXPECT_EQ(cache.SharedMemDeleteAll(), SharedMemory::SHM_NO_VIEW);
  EXPECT_EQ(cache.SharedMemClose(), SharedMemory::SHM_NOT_OPEN_CLOSE);
  SharedMemory unnamed("");
  EXPECT_EQ(unnamed.SharedMemOpen(), SharedMemory::SHM_NO_NAME);
}

}  // namespace
