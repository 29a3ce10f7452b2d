#include "platform/system/profile_store.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

using platform::system::ProfileStore;
namespace fs = std::filesystem;

namespace {
std::string configDir() { return std::string(std::getenv("XDG_CONFIG_HOME")) + "/vant"; }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}
}  // namespace

TEST(ProfileStore, ValuesReadBackByteForByte) {
  const std::string values[] = {"",
                                "plain text",
                                "  leading and trailing  ",
                                "\"quoted\"",
                                "\"",
                                "a=b;c # not a comment",
                                "C:\\WORK\\x\\",
                                std::string("nul\0byte", 8),
                                "line\nbreak\r\n\ttab",
                                "\x80\xff\xe9 high bytes",
                                "[not a section]"};
  {
    auto s = ProfileStore::open("VALUES");
    int i = 0;
    for (const auto& v : values) ASSERT_TRUE(s.setText("App", "k" + std::to_string(i++), v));
  }
  auto s = ProfileStore::open("VALUES");
  int i = 0;
  for (const auto& v : values) EXPECT_EQ(s.getText("App", "k" + std::to_string(i++)), v) << i;
  EXPECT_EQ(s.path(), configDir() + "/VALUES.ini");
}

TEST(ProfileStore, OrderCaseAndWalk) {
  auto s = ProfileStore::open("ZVX");
  ASSERT_TRUE(s.setText("Editor_Settings_V2R1", "POINTSIZE", "10"));
  ASSERT_TRUE(s.setText("Editor", "LPATH2", "/a:/b"));
  ASSERT_TRUE(s.setText("Editor_Settings_V2R1", "FACENAME", "Courier"));
  ASSERT_TRUE(s.setText("editor_settings_v2r1", "pointsize", "12"));  // same key, other case
  EXPECT_EQ(s.applications(), (std::vector<std::string>{"Editor_Settings_V2R1", "Editor"}));
  EXPECT_EQ(s.keys("EDITOR_SETTINGS_V2R1"),
            (std::vector<std::string>{"POINTSIZE", "FACENAME"}));
  EXPECT_EQ(s.getInteger("Editor_Settings_V2R1", "PointSize"), 12);
  EXPECT_TRUE(s.hasApplication("EDITOR"));
  EXPECT_FALSE(s.hasApplication("Edit"));
  EXPECT_TRUE(s.hasKey("Editor", "lpath2"));
  EXPECT_FALSE(s.hasKey("Editor", "LPATH"));
  EXPECT_TRUE(s.keys("Nothing").empty());
  EXPECT_EQ(s.getText("Nothing", "x"), std::nullopt);
}

TEST(ProfileStore, IntegersAndLengthCheckedBinary) {
  auto s = ProfileStore::open("TYPES");
  ASSERT_TRUE(s.setInteger("A", "neg", -2147483648LL));
  EXPECT_EQ(s.getInteger("A", "neg"), -2147483648LL);
  struct { const char* text; std::optional<std::int64_t> value; } cases[] = {
      {"42", 42}, {" +7 ", 7}, {"-0", 0}, {"", std::nullopt}, {"12a", std::nullopt},
      {"0x10", std::nullopt}, {"99999999999999999999", std::nullopt}};
  for (const auto& c : cases) {
    ASSERT_TRUE(s.setText("A", "n", c.text));
    EXPECT_EQ(s.getInteger("A", "n"), c.value) << c.text;
  }
  const std::int32_t rect[4] = {-1, 0, 640, 0x7fffffff};
  ASSERT_TRUE(s.setBinary("A", "RECT", rect, sizeof rect));
  std::int32_t back[4] = {};
  ASSERT_TRUE(s.getBinary("A", "RECT", back, sizeof back));
  EXPECT_EQ(0, std::memcmp(rect, back, sizeof rect));
  std::int32_t small[3] = {9, 9, 9};
  EXPECT_FALSE(s.getBinary("A", "RECT", small, sizeof small));
  EXPECT_EQ(small[0], 9);  // a refused read leaves the buffer alone
  EXPECT_EQ(s.getBinary("A", "RECT", 17), std::nullopt);
  EXPECT_FALSE(s.getBinary("A", "missing", back, sizeof back));
}

TEST(ProfileStore, DeletesAndKeepsHandWrittenLines) {
  std::string path = configDir() + "/ZRNCVANT.INI";
  writeFile(path,
            "; toolset settings\r\n"
            "[Environment]\r\n"
            "# the port\r\n"
            " VQDRNDBGPORT = 3001 \r\n"
            "VQDRNTAB=\"  padded \\\"x\\\" \"\r\n"
            "VQDRNTAB=second is ignored\r\n"
            "[Events]\r\n"
            "File1=/tmp/a.evt\r\n"
            "[environment]\r\n"
            "VQDRNUPRD=1\r\n");
  auto s = ProfileStore::open("zrncvant.ini");  // found without regard to case
  EXPECT_EQ(s.path(), path);
  EXPECT_EQ(s.getText("Environment", "VQDRNDBGPORT"), "3001");
  EXPECT_EQ(s.getText("Environment", "VQDRNTAB"), "  padded \"x\" ");
  EXPECT_EQ(s.getText("Environment", "VQDRNUPRD"), "1");  // a repeated section adds to the first
  ASSERT_TRUE(s.deleteKey("Environment", "VQDRNDBGPORT"));
  ASSERT_TRUE(s.deleteApplication("EVENTS"));
  ASSERT_TRUE(s.deleteKey("Nothing", "x"));
  std::string text = readFile(path);
  // Deleting what is not there writes nothing, and makes no store that did not exist.
  auto before = fs::last_write_time(path);
  ASSERT_TRUE(s.deleteApplication("Nothing"));
  EXPECT_EQ(fs::last_write_time(path), before);
  auto none = ProfileStore::open("NEVER");
  ASSERT_TRUE(none.deleteKey("A", "k"));
  EXPECT_FALSE(fs::exists(none.path()));
  EXPECT_NE(text.find("; toolset settings\n"), std::string::npos) << text;
  EXPECT_NE(text.find("# the port\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("VQDRNDBGPORT"), std::string::npos) << text;
  EXPECT_EQ(text.find("Events"), std::string::npos) << text;
  EXPECT_EQ(s.keys("Environment"), (std::vector<std::string>{"VQDRNTAB", "VQDRNUPRD"}));
}

TEST(ProfileStore, RefusesBadNamesAndLeavesTheFile) {
  auto s = ProfileStore::open("NAMES");
  ASSERT_TRUE(s.setText("A", "k", "v"));
  std::string before = readFile(s.path());
  const std::pair<const char*, const char*> bad[] = {
      {"", "k"}, {"A]", "k"}, {"A\nB", "k"}, {"A", ""}, {"A", "k=v"}, {"A", "[k"},
      {"A", ";k"}, {"A", "#k"}, {"A", " k"}, {"A", "k\r"}};
  for (const auto& [app, key] : bad) EXPECT_FALSE(s.setText(app, key, "x")) << app << "|" << key;
  EXPECT_EQ(readFile(s.path()), before);
  // A batch whose function fails writes nothing.
  EXPECT_FALSE(s.update([](ProfileStore::Batch& b) { return b.setText("A", "k", "new") && false; }));
  EXPECT_EQ(s.getText("A", "k"), "v");
}

TEST(ProfileStore, WritersInSeveralProcessesLoseNothing) {
  constexpr int kChildren = 4, kKeys = 25;
  std::vector<pid_t> pids;
  for (int c = 0; c < kChildren; ++c) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      auto s = ProfileStore::open("SHARED");
      for (int k = 0; k < kKeys; ++k)
        if (!s.setInteger("P" + std::to_string(c), "K" + std::to_string(k), k)) ::_exit(1);
      ::_exit(0);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto s = ProfileStore::open("SHARED");
  EXPECT_EQ(s.applications().size(), static_cast<std::size_t>(kChildren));
  for (int c = 0; c < kChildren; ++c)
    EXPECT_EQ(s.keys("P" + std::to_string(c)).size(), static_cast<std::size_t>(kKeys)) << c;
}

TEST(ProfileStore, WriterKilledMidWriteLeavesLastCompleteState) {
  // The child rewrites a large store over and over, each write setting every key to the same
  // generation number, and tells after each complete write. It is killed at points spread over
  // one write's time; whenever it dies, the store must hold one whole generation.
  constexpr int kKeys = 40, kRounds = 10;
  const std::string big(16 * 1024, 'x');
  for (int round = 0; round < kRounds; ++round) {
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(done[0]);
      auto s = ProfileStore::open("CRASH");
      for (long long gen = 1;; ++gen) {
        bool ok = s.update([&](ProfileStore::Batch& b) {
          for (int k = 0; k < kKeys; ++k)
            if (!b.setText("Data", "K" + std::to_string(k), std::to_string(gen) + ":" + big))
              return false;
          return b.setInteger("Data", "generation", gen);
        });
        if (!ok) ::_exit(3);
        if (::write(done[1], "w", 1) != 1) ::_exit(4);
      }
    }
    ::close(done[1]);
    char c;
    ASSERT_EQ(::read(done[0], &c, 1), 1);
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(::read(done[0], &c, 1), 1);
    auto cycle = std::chrono::steady_clock::now() - t0;
    std::this_thread::sleep_for(cycle * round / kRounds);
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    ::close(done[0]);

    auto s = ProfileStore::open("CRASH");
    auto gen = s.getInteger("Data", "generation");
    ASSERT_TRUE(gen.has_value()) << "round " << round;
    EXPECT_GE(*gen, 2);
    ASSERT_EQ(s.keys("Data").size(), static_cast<std::size_t>(kKeys + 1)) << "round " << round;
    for (int k = 0; k < kKeys; ++k)
      ASSERT_EQ(s.getText("Data", "K" + std::to_string(k)), std::to_string(*gen) + ":" + big)
          << "round " << round;
    // The next writer is not held up by the dead one's lock or its half-written file.
    ASSERT_TRUE(s.setText("Data", "after", "ok"));
    ASSERT_TRUE(s.deleteKey("Data", "after"));
  }
}

TEST(ProfileStore, FilesAreForTheirOwnerOnlyWhateverTheUmask) {
  mode_t old = ::umask(0);
  auto s = ProfileStore::open("PRIVATE");
  bool ok = s.setText("App", "Key", "secret-ish");
  ::umask(old);
  ASSERT_TRUE(ok) << s.lastError();
  struct stat st;
  ASSERT_EQ(::stat(s.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((s.path() + ".lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(configDir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST(ProfileStore, ARewriteKeepsTheFilesModeLinksAndOtherNames) {
  std::string dir = configDir();
  writeFile(dir + "/SHAREDMODE.ini", "[A]\nk=1\n");
  ::chmod((dir + "/SHAREDMODE.ini").c_str(), 0640);
  auto s = ProfileStore::open("SHAREDMODE");
  ASSERT_TRUE(s.setText("A", "k", "2")) << s.lastError();
  struct stat st;
  ASSERT_EQ(::stat(s.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Kept elsewhere and named here by a link: the link stays, the file there changes.
  writeFile(dir + "/elsewhere/real.ini", "[A]\nk=1\n");
  fs::create_symlink(dir + "/elsewhere/real.ini", dir + "/LINKED.ini");
  ASSERT_TRUE(ProfileStore::open("LINKED").setText("A", "k", "3"));
  EXPECT_TRUE(fs::is_symlink(dir + "/LINKED.ini"));
  EXPECT_EQ(ProfileStore::openPath(dir + "/elsewhere/real.ini").getText("A", "k"), "3");
  // A file of two names is written where it lies: both see the change.
  ASSERT_EQ(::link((dir + "/elsewhere/real.ini").c_str(), (dir + "/elsewhere/copy.ini").c_str()), 0);
  ASSERT_TRUE(ProfileStore::open("LINKED").setText("A", "k", "4"));
  EXPECT_EQ(ProfileStore::openPath(dir + "/elsewhere/copy.ini").getText("A", "k"), "4");
  // Nothing is left beside them but the stores' lock files.
  for (const auto& e : fs::directory_iterator(dir + "/elsewhere")) {
    std::string n = e.path().filename().string();
    EXPECT_TRUE(n == "real.ini" || n == "copy.ini" || n == "real.ini.lock") << n;
  }
}
