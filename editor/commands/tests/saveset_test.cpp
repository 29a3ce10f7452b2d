// SAVESET: settings written into the profile the chain would run.
#include "command_fixture.h"

#include "vant_testing/home.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace commandtest {
namespace {

class Saveset : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    dir = vant::testing::homeDir() + "/profiles";
    mkdir(dir.c_str(), 0700);
    work = vant::testing::homeDir() + "/work";
    mkdir(work.c_str(), 0700);
    char cwd[4096];
    oldCwd = getcwd(cwd, sizeof cwd) ? cwd : "/";
    ASSERT_EQ(chdir(work.c_str()), 0);
    // Profiles of earlier tests of the process go.
    std::remove((dir + "/PROFILE.QL").c_str());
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
  struct stat st;
  EXPECT_NE(stat((dir + "/PROFILE.TMP").c_str(), &st), 0);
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
  if (access((dir + "/x").c_str(), F_OK) == 0 || geteuid() == 0) GTEST_SKIP() << "running as root";
  EXPECT_EQ(qlqli(v, "SAVESET TABS 1 9"), -1);
  chmod(dir.c_str(), 0700);
  EXPECT_EQ(read(dir + "/PROFILE.QL"), "'SET TABS 1 5'\n");
}

}  // namespace
}  // namespace commandtest
