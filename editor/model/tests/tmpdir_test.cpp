// The editor's temporary directory and the macro log made in it.
#include "editor_fixture.h"
#include "model/internal.h"

#include "platform/system/paths.h"
#include "vant_testing/home.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

using namespace editortest;
namespace fs = std::filesystem;

namespace {
// Checks which temporary directory the editor picks from EDITORTMPDIR, TMPDIR and XDG_STATE_HOME,
// and how the macro log is made in it. The fixture gives each test an empty directory of its own
// and puts the three variables back afterwards, because they belong to the whole process. Tests
// that need a newly built editor root fork a child for it, and the child reports through its exit
// code while the parent's root stays as it was.
class TmpDirTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    home = vant::testing::homeDir() + "/tmpdir";
    // Directories and links left by an earlier test must go first: create_symlink throws when the
    // name already exists.
    fs::remove_all(home);
    fs::create_directories(home);
    // Only variables that are set enter the map, so in TearDown a missing entry means the variable
    // has to be unset again.
    for (const char* n : {"EDITORTMPDIR", "TMPDIR", "XDG_STATE_HOME"})
      if (const char* v = std::getenv(n)) saved[n] = v;
  }
  void TearDown() override {
    for (const char* n : {"EDITORTMPDIR", "TMPDIR", "XDG_STATE_HOME"}) {
      auto it = saved.find(n);
      if (it == saved.end())
        ::unsetenv(n);
      else
        ::setenv(n, it->second.c_str(), 1);
    }
    EditorTest::TearDown();
  }
  // No value and an empty value are different cases here: the first removes the variable, the
  // second sets it to "".
  static void setOrUnset(const char* name, const std::optional<std::string>& value) {
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  static std::string tmpdir() {
    char buffer[4096];
    return qultmpdir(buffer, sizeof buffer);
  }
  // A file that cannot be opened reads as an empty string, so a missing log fails the comparison
  // instead of stopping the test.
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string home;
  std::map<std::string, std::string> saved;
};

TEST_F(TmpDirTest, TheDirectoryIsAlwaysPrivateToTheUser) {
  const std::string uid = std::to_string(::geteuid());
  // The modes are set by chmod after creation, since the umask would take bits away from a mode
  // given at creation.
  fs::create_directories(home + "/shared");
  ::chmod((home + "/shared").c_str(), 01777);  // as /tmp is
  fs::create_directories(home + "/open");
  ::chmod((home + "/open").c_str(), 0777);  // open to all and not sticky
  std::ofstream(home + "/afile") << "x";
  // Taken before the loop changes the variables; an empty result would turn into "/" and is ruled
  // out by the next line.
  const std::string own = platform::system::temporaryDirectory() + "/";
  ASSERT_NE(own, "/");
  struct Case {
    std::optional<std::string> instanceVariable, tmpdir;
    std::string expected;
  } cases[] = {
      {home + "/mine/new", std::nullopt, home + "/mine/new/"},  // made, mode 0700
      {home + "/mine/new/", home + "/shared", home + "/mine/new/"},
      {home + "/shared", std::nullopt, home + "/shared/vant-" + uid + "/"},
      {std::nullopt, home + "/shared", home + "/shared/vant-" + uid + "/"},
      {"", home + "/shared", home + "/shared/vant-" + uid + "/"},
      {home + "/open", std::nullopt, own},
      {home + "/afile", std::nullopt, own},
      {"relative", std::nullopt, own},
      {std::nullopt, std::nullopt, own},
  };
  // The order counts: the first case makes mine/new, and the second finds it there and must not
  // double its trailing slash.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instanceVariable.value_or("(unset)") + " " + c.tmpdir.value_or("(unset)"));
    setOrUnset("EDITORTMPDIR", c.instanceVariable);
    setOrUnset("TMPDIR", c.tmpdir);
    EXPECT_EQ(tmpdir(), c.expected);
    struct stat st;
    ASSERT_EQ(::lstat(c.expected.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    // Only write permission for group and others is ruled out: 0700 & 022 is 0, while 0777 & 022
    // leaves 022.
    EXPECT_EQ(st.st_mode & 022, 0u);
  }
}

TEST_F(TmpDirTest, NoPrivateDirectoryGivesNoDirectoryAndNoMacroLog) {
  // The toolset's own temporary directory is a link someone planted: it is refused.
  fs::create_directories(home + "/state/vant");
  fs::create_directories(home + "/elsewhere");
  fs::create_symlink(home + "/elsewhere", home + "/state/vant/tmp");
  ::unsetenv("EDITORTMPDIR");
  ::unsetenv("TMPDIR");
  ::setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
  EXPECT_EQ(tmpdir(), "");
  // A fresh editor then has no macro log, rather than one in "/".
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // With rp cleared, lexrootinit has to build a new root; this happens in the child's copy of
    // the memory only.
    rp = nullptr;
    if (lexrootinit("Editor", nullptr) != 0) ::_exit(2);
    if (!rp->macroLogName || *rp->macroLogName) ::_exit(3);
    qullogmsg("logged nowhere");
    ::_exit(0);
  }
  int status = 0;
  // The status is the raw wait status, so on Linux a child that left with 3 is printed as 768.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(fs::is_empty(home + "/elsewhere"));
}

TEST_F(TmpDirTest, TheMacroLogIsMadeInThePrivateDirectoryAndNeverWrittenThroughALink) {
  fs::create_directories(home + "/shared");
  ::chmod((home + "/shared").c_str(), 01777);
  ::unsetenv("EDITORTMPDIR");
  ::setenv("TMPDIR", (home + "/shared").c_str(), 1);
  const std::string dir = home + "/shared/vant-" + std::to_string(::geteuid());
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    rp = nullptr;
    if (lexrootinit("Editor", nullptr) != 0) ::_exit(2);
    if (std::string(rp->macroLogName) != dir + "/MACRO.LOG") ::_exit(3);
    qullogmsg("one");
    qullogmsg("two");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(read(dir + "/MACRO.LOG"), "one\ntwo\n");
  struct stat st;
  // lstat looks at the entry itself, so a link in place of the log would not pass with its
  // target's mode.
  ASSERT_EQ(::lstat((dir + "/MACRO.LOG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A link in place of the log is not written through.
  std::ofstream(home + "/victim") << "mine\n";
  fs::create_symlink(home + "/victim", home + "/planted.log");
  // The old name is kept aside, not freed, because the root gets it back after the check.
  char* old = root->macroLogName;
  root->macroLogName = lexstrdup((home + "/planted.log").c_str());
  qullogmsg("planted");
  std::free(root->macroLogName);
  root->macroLogName = old;
  EXPECT_EQ(read(home + "/victim"), "mine\n");
}
}  // namespace
