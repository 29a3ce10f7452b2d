// The editor's global block: its initial values and the single initialisation.
#include "editor_fixture.h"
#include "vant_testing/home.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace editortest;

namespace {
class RootTest : public EditorTest {};

// Runs lexinit in a child process that starts without a block, so that the one-per-process
// rules can be checked for other arguments and environments; the child's exit code is `check`.
template <typename F>
int inFreshChild(F check) {
  pid_t pid = ::fork();
  if (pid == 0) {
    rp = nullptr;
    ::_exit(check());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}
}  // namespace

TEST_F(RootTest, InitialValuesAreThoseOfTheBlockTable) {
  // The test run has Regina: REXX is bound, macros run through it and "QUIL" is registered.
  EXPECT_EQ(root->flags, ROOT_MSGON | ROOT_BEEPON | ROOT_USEREXX | ROOT_REXXBOUND);
  EXPECT_EQ(root->flags2, ROOT2_ACTIONS | ROOT2_RING | ROOT2_REXXENV);
  EXPECT_EQ(root->windowFlags & 0x3FFF,
            0x0001 | 0x0002 | 0x0004 | 0x0008 | 0x0040 | 0x0200 | 0x0400 | 0x2000 | (1 << 4) |
                (1 << 7));
  EXPECT_FALSE(root->windowFlags & WIN_FAILUREREPORTED);
  EXPECT_EQ(root->textLimit, 2499);
  EXPECT_EQ(root->timeout, 5);
  EXPECT_EQ(root->blockDefaultType, 4);
  EXPECT_EQ(root->alarmTone, 440);
  EXPECT_EQ(root->alarmDuration, 20);
  EXPECT_EQ(root->windowShowMode, 3);  // the default SET lines run WINDOWSHOW PARSE
  EXPECT_EQ(root->recallSize, 12);
  EXPECT_STREQ(root->currentCommandWord, "");
  EXPECT_STREQ(root->lastCommand, "");
  EXPECT_STREQ(root->lastCommandWord, "");
  EXPECT_EQ(root->lastFind, nullptr);
  EXPECT_STREQ(root->instanceName, "Editor");
  EXPECT_EQ(root->parentWindowSlot, &hwndQuilParent);
  EXPECT_STREQ(root->macroLogName, macroLogPath().c_str());
  // The default SET lines make the keypad Enter keys act as the Enter keys.
  for (int i = 0; i < LEX_KEYS; ++i) {
    int m = (i - 256) / 76, k = (i - 256) % 76;
    bool padEnter = i >= 256 && k == 36 + 17 && (m == 0 || m == 1 || m == 2 || m == 4);
    ASSERT_EQ(root->keyMap[i], padEnter ? i - 2 : i) << i;
  }
  EXPECT_EQ(root->blockType, 0);
  EXPECT_EQ(root->dialogUpCount, 0);
  EXPECT_EQ(fVant, 0);
  EXPECT_EQ(root->profinitRun, 0u);  // no PROFINIT.QLU on the test's editor path

  // The recall ring: twelve empty nodes in a circle.
  RecallNode* n = root->recallNext;
  for (int i = 0; i < 12; ++i) {
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->text, nullptr);
    EXPECT_EQ(n->next->prev, n);
    n = n->next;
  }
  EXPECT_EQ(n, root->recallNext);
}

TEST_F(RootTest, SecondInitChangesNothing) {
  EditorRoot* before = rp;
  root->timeout = 77;
  root->lastDocumentNumber += 5;
  uint32_t last = root->lastDocumentNumber;
  EXPECT_EQ(lexinit("VANT", "/elsewhere/MACRO.LOG", 1), 0);
  EXPECT_EQ(rp, before);
  EXPECT_EQ(root->timeout, 77);
  EXPECT_EQ(root->lastDocumentNumber, last);
  EXPECT_STREQ(root->instanceName, "Editor");
  EXPECT_EQ(fVant, 0);
  root->timeout = 5;
}

TEST_F(RootTest, AnOldMacroLogGoesButANameThatIsNoLogFileStays) {
  std::string home = vant::testing::homeDir();
  std::string log = home + "/old.log", fifo = home + "/log.fifo";
  std::ofstream(log) << "earlier run\n";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {log, fifo}) {
    int rc = inFreshChild([&] { return lexinit("Editor", name.c_str(), 1) != 0 ? 50 : 0; });
    EXPECT_EQ(rc, 0) << name;
  }
  struct stat st;
  EXPECT_NE(::lstat(log.c_str(), &st), 0);  // the earlier run's log went
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);  // the pipe is still a pipe
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ::unlink(fifo.c_str());
}

TEST_F(RootTest, OnlyTheExactInstanceNameVantSetsTheToolsetFlags) {
  struct Case {
    const char* name;
    int fvant;
  } cases[] = {{"VANT", 1}, {"vant", 0}, {"Vant", 0}, {"VANT2", 0}, {"Editor", 0}};
  for (const auto& c : cases) {
    int rc = inFreshChild([&] {
      if (lexinit(c.name, nullptr, 0) != 0) return 50;
      return fVant * 10 + toolsetDialogs;
    });
    EXPECT_EQ(rc, c.fvant * 11) << c.name;
  }
}

TEST_F(RootTest, ProfinitIsFoundAlongTheEditorPathAndTheMacroLogDefaultsToTheTempDirectory) {
  std::string dir = vant::testing::homeDir() + "/lpath";
  ::mkdir(dir.c_str(), 0700);
  std::ofstream(dir + "/PROFINIT.QLU") << "'MSG hello'\n";
  int rc = inFreshChild([&] {
    ::setenv("EDITORLPATH2", dir.c_str(), 1);
    ::setenv("EDITORTMPDIR", (vant::testing::homeDir() + "/tmp").c_str(), 1);
    if (lexinit("Editor", nullptr, 1) != 0) return 50;
    // The toolset's data directory follows the user's own.
    if (std::string(rp->libraryPath).rfind(dir + ":", 0) != 0) return 51;
    if (std::string(rp->macroLogName) != vant::testing::homeDir() + "/tmp/MACRO.LOG") return 52;
    return static_cast<int>(rp->profinitRun);
  });
  EXPECT_EQ(rc, 1);
  // Without the run-defaults flag the profile is not looked for.
  rc = inFreshChild([&] {
    ::setenv("EDITORLPATH2", dir.c_str(), 1);
    if (lexinit("Editor", nullptr, 0) != 0) return 50;
    return static_cast<int>(rp->profinitRun);
  });
  EXPECT_EQ(rc, 0);
}
