#include "toolset/hostreq.h"

#include "extattr.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
std::string makeTree() {
  std::string root = vant::testing::homeDir() + "/tree";
  fs::remove_all(root);
  fs::create_directories(root + "/sub1/deep");
  fs::create_directories(root + "/sub2");
  fs::create_directories(root + "/.hidden");
  for (const char* f : {"b.txt", "a.txt", "c.cbl", ".dot.txt", "sub1/x.txt"}) {
    std::ofstream(root + "/" + f) << "x\n";
  }
  fs::create_symlink(root, root + "/loop");               // a link back up: never listed
  fs::create_symlink(root + "/a.txt", root + "/link.txt");  // a link to a file: a file
  return root;
}

std::vector<std::string> list(const std::string& wildcard, unsigned long kind, int* rc = nullptr) {
  unsigned long h = 99;
  int r = AdeOpenList("LOCAL", wildcard.c_str(), kind, &h);
  if (rc) *rc = r;
  std::vector<std::string> names;
  char buf[256];
  unsigned long got = 0;
  while (r == 0 && AdeRead(h, buf, sizeof buf, &got) == 0) {
    EXPECT_EQ(got, std::string(buf).size());
    names.emplace_back(buf);
  }
  EXPECT_EQ(AdeClose(h), 0);
  return names;
}

using V = std::vector<std::string>;
}  // namespace

TEST(HostReq, ListsFilesAndSubdirectories) {
  std::string root = makeTree();
  EXPECT_EQ(list(root + "/*", ADE_LIST_FILES), (V{"a.txt", "b.txt", "c.cbl", "link.txt"}));
  EXPECT_EQ(list(root + "/?.txt", ADE_LIST_FILES), (V{"a.txt", "b.txt"}));
  EXPECT_EQ(list(root + "/*.*", ADE_LIST_FILES), (V{"a.txt", "b.txt", "c.cbl", "link.txt"}));
  EXPECT_EQ(list(root + "/*", ADE_LIST_SUBDIRECTORIES), (V{"sub1", "sub2"}));
  EXPECT_EQ(list(root + "/sub1/*", ADE_LIST_SUBDIRECTORIES), V{"deep"});
  EXPECT_EQ(list(root + "/sub2/*", ADE_LIST_FILES), V{});
}

TEST(HostReq, ListFailuresAndHandles) {
  int rc = 0;
  EXPECT_EQ(list(vant::testing::homeDir() + "/nowhere/*", ADE_LIST_FILES, &rc), V{});
  EXPECT_EQ(rc, ADE_RC_PATH_NOT_FOUND);
  unsigned long h = 5;
  EXPECT_EQ(AdeOpenList("HOSTA", "/x/*", ADE_LIST_FILES, &h), ADE_RC_SERVER_UNUSABLE);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(AdeClose(0), 0);
  char buf[256];
  unsigned long got;
  EXPECT_EQ(AdeRead(12345678, buf, sizeof buf, &got), ADE_RC_INVALID_HANDLE);
  // A buffer too small for the next name consumes nothing.
  std::string root = makeTree();
  ASSERT_EQ(AdeOpenList("local", (root + "/*").c_str(), ADE_LIST_FILES, &h), 0);
  char small[4];
  EXPECT_EQ(AdeRead(h, small, sizeof small, &got), ADE_RC_BUFFER_TOO_SMALL);
  EXPECT_EQ(AdeRead(h, buf, sizeof buf, &got), 0);
  EXPECT_STREQ(buf, "a.txt");
  EXPECT_EQ(AdeClose(h), 0);
  EXPECT_EQ(AdeClose(h), ADE_RC_INVALID_HANDLE);
}

namespace {
int setText(const std::string& file, const char* name, const std::string& value) {
  const char* names[] = {name, nullptr};
  const char* values[] = {value.c_str()};
  std::uint16_t lengths[] = {static_cast<std::uint16_t>(value.size())};
  std::int16_t types[] = {ADE_EA_TEXT};
  return TarvosSetEAs(file.c_str(), names, values, lengths, types);
}

std::string getText(const std::string& file, const char* name, int* rc) {
  char buf[34];
  unsigned long len = sizeof buf;
  *rc = TarvosGetEA(file.c_str(), name, 1, buf, &len);
  return *rc == 0 ? std::string(buf, len) : std::string();
}

class ExtendedAttributes : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { toolset::detail::forceSidecar(GetParam()); }
  void TearDown() override { toolset::detail::forceSidecar(false); }
};
}  // namespace

TEST_P(ExtendedAttributes, WriteReadReplaceRemove) {
  std::string file = vant::testing::homeDir() + (GetParam() ? "/side.txt" : "/xattr.txt");
  std::ofstream(file) << "text\n";
  int rc = 0;
  getText(file, ".SEQNUM", &rc);
  EXPECT_EQ(rc, ADE_RC_NOT_FOUND);
  ASSERT_EQ(setText(file, ".SEQNUM", "QMW"), 0);
  ASSERT_EQ(setText(file, ".WHEREFROM", "SRV/LIB/FILE(MBR)"), 0);
  EXPECT_EQ(getText(file, ".SEQNUM", &rc), "QMW");
  EXPECT_EQ(getText(file, ".WHEREFROM", &rc), "SRV/LIB/FILE(MBR)");
  ASSERT_EQ(setText(file, ".SEQNUM", "OFF"), 0);
  EXPECT_EQ(getText(file, ".SEQNUM", &rc), "OFF");
  // A value longer than the buffer: its length is told, nothing copied.
  ASSERT_EQ(setText(file, ".LRECL", std::string(40, '9')), 0);
  getText(file, ".LRECL", &rc);
  EXPECT_EQ(rc, ADE_RC_BUFFER_TOO_SMALL);
  ASSERT_EQ(setText(file, ".SEQNUM", ""), 0);
  getText(file, ".SEQNUM", &rc);
  EXPECT_EQ(rc, ADE_RC_NOT_FOUND);
  EXPECT_EQ(getText(file, ".WHEREFROM", &rc), "SRV/LIB/FILE(MBR)");
  EXPECT_EQ(fs::exists(toolset::detail::sidecarPath(file)), GetParam());
}

TEST_P(ExtendedAttributes, BadRequests) {
  std::string file = vant::testing::homeDir() + "/bad.txt";
  std::ofstream(file) << "x";
  const char* names[] = {".A", nullptr};
  const char* values[] = {"v"};
  std::uint16_t lengths[] = {1};
  std::int16_t binary[] = {-2};
  EXPECT_EQ(TarvosSetEAs(file.c_str(), names, values, lengths, binary), ADE_RC_INVALID_PARAMETER);
  EXPECT_EQ(setText(vant::testing::homeDir() + "/absent.txt", ".A", "v"), ADE_RC_NOT_FOUND);
  EXPECT_EQ(setText(file, "A=B", "v"), ADE_RC_INVALID_PARAMETER);
}

INSTANTIATE_TEST_SUITE_P(UserAttributesAndSidecar, ExtendedAttributes, ::testing::Bool());

TEST(Sidecar, IsReplacedWholeAsReadableAsItsFileThroughALinkAndLeavesNoWorkFile) {
  toolset::detail::forceSidecar(true);
  namespace fs = std::filesystem;
  std::string dir = vant::testing::homeDir() + "/sidecar";
  fs::create_directories(dir);
  std::string file = dir + "/private.txt";
  std::ofstream(file) << "text\n";
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(setText(file, ".SEQNUM", "QMW"), 0);
  std::string side = toolset::detail::sidecarPath(file);
  EXPECT_EQ(fs::status(side).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // A sidecar that is a link to a file elsewhere is written through; the link stays.
  std::string real = dir + "/kept.vantea";
  fs::rename(side, real);
  fs::create_symlink(real, side);
  ASSERT_EQ(setText(file, ".LRECL", "92"), 0);
  EXPECT_TRUE(fs::is_symlink(side));
  int rc = 0;
  EXPECT_EQ(getText(file, ".SEQNUM", &rc), "QMW");
  EXPECT_EQ(getText(file, ".LRECL", &rc), "92");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".private.txt.vantea", "kept.vantea", "private.txt"}));
  toolset::detail::forceSidecar(false);
}


// In a shared sticky directory another user can plant the sidecar's name before ours exists: a
// FIFO there is neither opened (the read would wait for a writer for good) nor written through,
// and a link of theirs is not followed into a file of theirs.
TEST(Sidecar, AFifoOrLinkPlantedByAnotherUserIsNeitherReadNorFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "planting names of another user takes root";
  toolset::detail::forceSidecar(true);
  std::string dir = vant::testing::homeDir() + "/shared";
  fs::remove_all(dir);
  fs::create_directories(dir);
  ::chmod(dir.c_str(), 01777);
  const uid_t other = 65534;
  std::string file = dir + "/doc.txt", side = toolset::detail::sidecarPath(file);
  std::ofstream(file) << "text\n";
  ASSERT_EQ(::mkfifo(side.c_str(), 0666), 0);
  ASSERT_EQ(::lchown(side.c_str(), other, other), 0);
  // Should the FIFO be opened after all, a late writer lets the test end.
  std::atomic<bool> done{false};
  std::thread rescue([&] {
    for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done) return;
    int w = ::open(side.c_str(), O_WRONLY | O_NONBLOCK);
    if (w >= 0) ::close(w);
  });
  int rc = 0;
  getText(file, ".SEQNUM", &rc);
  EXPECT_EQ(rc, ADE_RC_NOT_FOUND);
  done = true;
  rescue.join();
  fs::remove(side);
  std::string victim = dir + "/theirs";
  std::ofstream(victim) << "THEIRS\n";
  ASSERT_EQ(::chown(victim.c_str(), other, other), 0);
  fs::create_symlink(victim, side);
  ASSERT_EQ(::lchown(side.c_str(), other, other), 0);
  EXPECT_EQ(setText(file, ".SEQNUM", "QMW"), ADE_RC_WRITE_FAILED);
  std::ifstream in(victim);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "THEIRS\n");
  EXPECT_TRUE(fs::is_symlink(side));
  toolset::detail::forceSidecar(false);
}

TEST(HostReq, HostOperationsFailWithoutAHost) {
  fs::remove_all(vant::testing::homeDir() + "/data/vant/host");
  char stamp[16] = {};
  EXPECT_EQ(AdeGetFile("HOSTA", "LIB/FILE(MBR)", "/tmp/x", 0, stamp), ADE_RC_SERVER_UNUSABLE);
  EXPECT_EQ(AdeLock("HOSTA", "LIB/FILE(MBR)", 1, stamp), ADE_RC_SERVER_UNUSABLE);
  char type[64];
  EXPECT_EQ(AdeHostType("HOSTA", type), ADE_RC_SERVER_UNUSABLE);
  unsigned long a, b, c;
  EXPECT_NE(AdeExecute("HOSTA", "DSPLIB", nullptr, 0, &a, &b, &c), 0);
  char alias[64];
  EXPECT_EQ(AdeAlias(0, 0, alias), 1);
  EXPECT_STREQ(alias, "LOCAL");
}

TEST(HostReq, PutMessageShowsAndLogsTheResult) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(AdePutMessage(nullptr, "HOSTA", 0, ADE_RC_SERVER_UNUSABLE), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ZRN32751E: The server HOSTA is not known.\n");
}
