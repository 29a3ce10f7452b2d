// SAVESET: settings written into the profile the chain would run.
#include "command_fixture.h"

#include "vant_testing/home.h"
#include "vant_testing/unprivileged.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace commandtest {
namespace {

class Saveset : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    dir = vant::testing::homeDir() + "/profiles";
    std::filesystem::remove_all(dir);
    mkdir(dir.c_str(), 0700);
    work = vant::testing::homeDir() + "/work";
    mkdir(work.c_str(), 0700);
    char cwd[4096];
    oldCwd = getcwd(cwd, sizeof cwd) ? cwd : "/";
    ASSERT_EQ(chdir(work.c_str()), 0);
    // Profiles of earlier tests of the process go.
    std::remove((work + "/PROFILE.QL").c_str());
    lexstrset(&root->libraryPath, dir.c_str());
  }
  void TearDown() override {
    chdir(oldCwd.c_str());
    CommandTest::TearDown();
  }
  void write(const std::string& name, const std::string& content) {
    std::ofstream(dir + "/" + name, std::ios::binary) << content;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The names in the profile directory other than the profile itself.
  std::vector<std::string> othersInDir(const std::string& keep) const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename() != keep) out.push_back(e.path().filename().string());
    return out;
  }
  std::string dir, work, oldCwd;
};

TEST_F(Saveset, ReplacesTheSettingAndKeepsTheTriggerLast) {
  DocView* v = make();
  write("PROFILE.QL", "/* mine */\n'TRIGGER FULLPARSE'\n'SET TABS 1 5'\n'SET TABSX 3'\n");
  EXPECT_EQ(qlqli(v, "SAVESET TABS 1 9"), 0);
  EXPECT_EQ(read(dir + "/PROFILE.QL"), "/* mine */\n'SET TABS 1 9'\n'SET TABSX 3'\n'TRIGGER FULLPARSE'\n");
  EXPECT_EQ(qlqli(v, "SAVESET tabs"), 0);  // no value: the line goes; items compare in any case
  EXPECT_EQ(read(dir + "/PROFILE.QL"), "/* mine */\n'SET TABSX 3'\n'TRIGGER FULLPARSE'\n");
  EXPECT_EQ(qlqli(v, "SAVESET MARGINS 1 72"), 0);  // a new setting is appended
  EXPECT_EQ(read(dir + "/PROFILE.QL"),
            "/* mine */\n'SET TABSX 3'\n'SET MARGINS 1 72'\n'TRIGGER FULLPARSE'\n");
  EXPECT_EQ(othersInDir("PROFILE.QL"), std::vector<std::string>{});  // no work file is left
}

// The work file has a name of its own each time: one planted at the old fixed name, or left by
// another editor, is neither written through nor taken over.
TEST_F(Saveset, AFileAtTheOldWorkFileNameIsLeftAlone) {
  DocView* v = make();
  write("PROFILE.QL", "'SET A 1'\n");
  write("victim", "mine\n");
  ASSERT_EQ(symlink((dir + "/victim").c_str(), (dir + "/PROFILE.TMP").c_str()), 0);
  EXPECT_EQ(qlqli(v, "SAVESET B 2"), 0);
  EXPECT_EQ(read(dir + "/PROFILE.QL"), "'SET A 1'\n'SET B 2'\n");
  EXPECT_EQ(read(dir + "/victim"), "mine\n");
  struct stat st;
  ASSERT_EQ(lstat((dir + "/PROFILE.TMP").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(Saveset, TheProfileKeepsItsModeLinksAndOtherNames) {
  DocView* v = make();
  // Its mode bits.
  write("PROFILE.QL", "'SET A 1'\n");
  ASSERT_EQ(chmod((dir + "/PROFILE.QL").c_str(), 0640), 0);
  EXPECT_EQ(qlqli(v, "SAVESET B 2"), 0);
  struct stat st;
  ASSERT_EQ(lstat((dir + "/PROFILE.QL").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // A symbolic link is followed to the profile it names and stays a link.
  std::string shared = vant::testing::homeDir() + "/shared.QL";
  std::ofstream(shared) << "'SET C 3'\n";
  chmod(shared.c_str(), 0600);
  std::remove((dir + "/PROFILE.QL").c_str());
  ASSERT_EQ(symlink(shared.c_str(), (dir + "/PROFILE.QL").c_str()), 0);
  EXPECT_EQ(qlqli(v, "SAVESET D 4"), 0);
  ASSERT_EQ(lstat((dir + "/PROFILE.QL").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read(shared), "'SET C 3'\n'SET D 4'\n");
  ASSERT_EQ(stat(shared.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // A profile with a second name is changed under both.
  std::remove((dir + "/PROFILE.QL").c_str());
  write("PROFILE.QL", "'SET E 5'\n");
  std::string other = vant::testing::homeDir() + "/second-name.QL";
  std::remove(other.c_str());
  ASSERT_EQ(link((dir + "/PROFILE.QL").c_str(), other.c_str()), 0);
  EXPECT_EQ(qlqli(v, "SAVESET F 6"), 0);
  EXPECT_EQ(read(other), "'SET E 5'\n'SET F 6'\n");
  EXPECT_EQ(read(dir + "/PROFILE.QL"), read(other));
  EXPECT_EQ(othersInDir("PROFILE.QL"), std::vector<std::string>{});
}

// A profile that is no regular file (a FIFO or device someone put under its name) is never
// opened for reading: a FIFO without a writer would hold SAVESET for good. SAVESET fails and
// the name stays as it was.
TEST_F(Saveset, AProfileThatIsNoRegularFileIsRefusedUnread) {
  DocView* v = make();
  const std::string fifo = dir + "/PROFILE.QL";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Should it be opened after all, a late writer lets the test end.
  std::atomic<bool> done{false};
  std::thread rescue([&] {
    for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done) return;
    int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (w >= 0) ::close(w);
  });
  EXPECT_EQ(qlqli(v, "SAVESET B 2"), -1);
  done = true;
  rescue.join();
  struct stat st;
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(othersInDir("PROFILE.QL"), std::vector<std::string>{});
  std::remove(fifo.c_str());
  ASSERT_EQ(symlink("/dev/null", fifo.c_str()), 0);
  EXPECT_EQ(qlqli(v, "SAVESET B 2"), -1);
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A read-only profile is kept read-only and unchanged (the test may run as root, who could
// write it anyway: the mode bits decide).
TEST_F(Saveset, AReadOnlyProfileIsNotReplaced) {
  DocView* v = make();
  write("PROFILE.QL", "'SET TABS 1 5'\n");
  ASSERT_EQ(chmod((dir + "/PROFILE.QL").c_str(), 0444), 0);
  EXPECT_EQ(qlqli(v, "SAVESET TABS 1 9"), -1);
  EXPECT_EQ(read(dir + "/PROFILE.QL"), "'SET TABS 1 5'\n");
  struct stat st;
  ASSERT_EQ(stat((dir + "/PROFILE.QL").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(othersInDir("PROFILE.QL"), std::vector<std::string>{});
}

// An editor killed at any moment of a SAVESET leaves the whole old or the whole new profile.
TEST_F(Saveset, AnEditorKilledWhileSavingLeavesAWholeProfile) {
  make();
  std::string filler;
  for (int i = 0; i < 3000; ++i)
    filler += "/* line " + std::to_string(i) + " of a long profile */\n";
  write("PROFILE.QL", filler + "'SET GEN 0'\n");
  const std::string path = dir + "/PROFILE.QL";
  auto whole = [&](const std::string& text) {
    if (text.compare(0, filler.size(), filler) != 0) return false;
    std::string last = text.substr(filler.size());
    return last.rfind("'SET GEN ", 0) == 0 && last.size() > 11 &&
           last.find('\n') == last.size() - 1 && last[last.size() - 2] == '\'';
  };
  std::mt19937 rng(19);
  for (int round = 0; round < 30; ++round) {
    const std::string before = read(path);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int n = 1;; ++n) {
        std::string command = "SAVESET GEN " + std::to_string(round) + "." + std::to_string(n);
        if (qlqli(rp->currentDocument->views, command.c_str()) != 0) _exit(3);
      }
    }
    // Until it has saved once, then a random moment within a few saves.
    using namespace std::chrono_literals;
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (read(path) == before && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself: " << status;
    std::string text = read(path);
    ASSERT_TRUE(whole(text)) << "round " << round << ": " << text.size() << " bytes";
    EXPECT_LE(othersInDir("PROFILE.QL").size(), 1u) << "round " << round;
  }
  // The next SAVESET clears the work file a killed editor left.
  EXPECT_EQ(qlqli(rp->currentDocument->views, "SAVESET GEN done"), 0);
  EXPECT_EQ(read(path), filler + "'SET GEN done'\n");
  EXPECT_EQ(othersInDir("PROFILE.QL"), std::vector<std::string>{});
}

TEST_F(Saveset, ATypeNameHoldingAPathSeparatorIsRefused) {
  DocView* v = make();
  const std::string outside = vant::testing::homeDir() + "/X.QLU";
  std::ofstream(outside) << "'SET A 1'\n";
  struct Case {
    const char* field;
    const char* value;
  } cases[] = {{"DOCTYPE", "../X"}, {"PROFILE", "..\\X"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    lexstrset(&v->document->docType, " ");
    lexstrset(&v->document->profileName, "");
    lexstrset(std::string(c.field) == "DOCTYPE" ? &v->document->docType : &v->document->profileName,
              c.value);
    logLines();
    EXPECT_EQ(qlqli(v, "SAVESET TABS 1 9"), -1);
    std::vector<std::string> log = logLines();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], msg(175, {c.value, c.field, msg(510)}));
  }
  EXPECT_EQ(read(outside), "'SET A 1'\n");
  struct stat st;
  EXPECT_NE(stat((work + "/PROFILE.QL").c_str(), &st), 0);  // nor is PROFILE.QL used instead
}

TEST_F(Saveset, AppendsAfterALastLineWithoutLineEnd) {
  DocView* v = make();
  write("PROFILE.QL", "'SET A 1'");
  EXPECT_EQ(qlqli(v, "SAVESET B 2"), 0);
  EXPECT_EQ(read(dir + "/PROFILE.QL"), "'SET A 1'\n'SET B 2'\n");
}

TEST_F(Saveset, PrefixModeWritesTheValueAsAWholeLine) {
  DocView* v = make();
  write("PROFILE.QL", "'SET KEY.F1 X'\r\n'SET OTHER 1'\r\n");
  EXPECT_EQ(qlqli(v, "SAVESET KEY.* 'SET KEY.F2 Y'"), 0);
  EXPECT_EQ(read(dir + "/PROFILE.QL"), "'SET KEY.F2 Y'\n'SET OTHER 1'\r\n");
}

TEST_F(Saveset, UsesTheTypeProfileOfTheDocument) {
  DocView* v = make();
  lexstrset(&v->document->docType, "C");
  write("C.QLL", "/* C */\n");
  EXPECT_EQ(qlqli(v, "SAVESET TABS 1 3"), 0);
  EXPECT_EQ(read(dir + "/C.QLL"), "/* C */\n'SET TABS 1 3'\n");
  write("C.QLU", "");
  EXPECT_EQ(qlqli(v, "SAVESET TABS 1 4"), 0);
  EXPECT_EQ(read(dir + "/C.QLU"), "'SET TABS 1 4'\n");
  // GLOBAL uses no document; GLOBALX is an item.
  write("PROFILE.QL", "");
  EXPECT_EQ(qlqli(v, "SAVESET global TABS 1 5"), 0);
  EXPECT_EQ(qlqli(v, "SAVESET GLOBALX 1"), 0);
  EXPECT_EQ(read(dir + "/C.QLU"), "'SET TABS 1 4'\n'SET GLOBALX 1'\n");
  EXPECT_EQ(read(dir + "/PROFILE.QL"), "'SET TABS 1 5'\n");
}

TEST_F(Saveset, ANewProfileIsMadeInTheCurrentDirectory) {
  DocView* v = make();
  EXPECT_EQ(qlqli(v, "SAVESET TABS 1 9"), 0);
  EXPECT_EQ(read(work + "/PROFILE.QL"), "/* QUIL profile */\n'SET TABS 1 9'\n");
  EXPECT_EQ(qlqli(v, "SAVESET"), -1);
}

// The profile made in the current directory is not on the editor path; a second setting
// is added to it instead of making it afresh, which would lose the first.
TEST_F(Saveset, TheProfileMadeInTheCurrentDirectoryKeepsEarlierSettings) {
  DocView* v = make();
  EXPECT_EQ(qlqli(v, "SAVESET TABS 1 9"), 0);
  EXPECT_EQ(qlqli(v, "SAVESET MARGINS 1 72"), 0);
  EXPECT_EQ(qlqli(v, "SAVESET TABS 1 5"), 0);
  EXPECT_EQ(read(work + "/PROFILE.QL"), "/* QUIL profile */\n'SET TABS 1 5'\n'SET MARGINS 1 72'\n");
}

TEST_F(Saveset, AProfileThatCannotBeReplacedStaysAsItWas) {
  DocView* v = make();
  write("PROFILE.QL", "'SET TABS 1 5'\n");
  chmod(dir.c_str(), 0500);  // no work file can be made beside it
  vant::testing::runUnprivileged([&] {
    EXPECT_EQ(qlqli(v, "SAVESET TABS 1 9"), -1);
    EXPECT_EQ(read(dir + "/PROFILE.QL"), "'SET TABS 1 5'\n");
  });
  chmod(dir.c_str(), 0700);
  EXPECT_EQ(read(dir + "/PROFILE.QL"), "'SET TABS 1 5'\n");
  EXPECT_EQ(othersInDir("PROFILE.QL"), std::vector<std::string>{});
}

}  // namespace
}  // namespace commandtest
