// The project library's menus through SET PROJECT, with the test library "prjlink1" (its
// directories are "/other/" and "/proj/src/") and a test menu frame for the views.
#include "command_fixture.h"
#include "startup/request.h"
#include "startup/startup.h"

#include "platform/system/shared_block.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {
using commandtest::CommandTest;

class ProjectTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    log = std::string(std::getenv("HOME")) + "/prjcalls.log";
    std::remove(log.c_str());
    ::setenv("PRJTEST_LOG", log.c_str(), 1);
    startup::resetProjectBinding();
    startup::setFrameLookup([this](DocView* v) -> startup::ProjectFrame* {
      auto it = frames.find(v);
      return it == frames.end() ? nullptr : it->second;
    });
  }
  void TearDown() override {
    startup::setFrameLookup(nullptr);
    ::unsetenv("PRJTEST_LOG");
    CommandTest::TearDown();
  }
  // A view whose window is in a ring with a menu bar and a frame.
  DocView* framed(const char* name) {
    DocView* v = make({"x"}, name);
    owned.push_back(std::make_unique<startup::ProjectFrame>());
    frames[v] = owned.back().get();
    return v;
  }
  std::vector<std::string> calls() {
    std::vector<std::string> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    std::remove(log.c_str());
    return out;
  }
  std::string log;
  std::map<DocView*, startup::ProjectFrame*> frames;
  std::vector<std::unique_ptr<startup::ProjectFrame>> owned;
};

TEST_F(ProjectTest, SetProjectBuildsTheMenuOnceForTheFilesOfTheProjectDirectories) {
  DocView* v = framed("/proj/src/a.cbl");
  EXPECT_EQ(qlqli(v, "SET PROJECT p"), 0);
  EXPECT_EQ(calls(), (std::vector<std::string>{"PrjCreateQUILMenu 4600 [*.cbl] 1 p Editor [*.cbl]",
                                               "PrjShowMenu ~Project 4270"}));
  EXPECT_STREQ(v->document->projectName, "p");
  EXPECT_EQ(qlqli(v, "SET PROJECT p"), 0);
  EXPECT_TRUE(calls().empty());
  // Another name: the old menu goes first; an empty name removes the project and its menu.
  EXPECT_EQ(qlqli(v, "SET PROJECT q"), 0);
  EXPECT_EQ(calls(), (std::vector<std::string>{"PrjDestroyMenu",
                                               "PrjCreateQUILMenu 4600 [*.cbl] 1 q Editor [*.cbl]",
                                               "PrjShowMenu ~Project 4270"}));
  EXPECT_EQ(qlqli(v, "SET PROJECT"), 0);
  EXPECT_EQ(calls(), std::vector<std::string>{"PrjDestroyMenu"});
  EXPECT_EQ(v->document->projectName, nullptr);
}

TEST_F(ProjectTest, ThePatternFollowsTheDocumentsNameAndDirectory) {
  struct Case {
    const char* name;
    const char* pattern;
  } cases[] = {
      {"/proj/src/b.rpgle", "*.rpgle"},
      {"/proj/src/MAKEFILE", "MAKEFILE"},
      {"/other/x.c", "*.c"},
      {"/elsewhere/a.cbl", ""},
      {"/proj/src/sub/a.cbl", ""},
      // Local names keep their case.
      {"/PROJ/SRC/a.cbl", ""},
  };
  for (const Case& c : cases) {
    DocView* v = framed(c.name);
    qlqli(v, "SET PROJECT p");
    std::vector<std::string> got = calls();
    ASSERT_FALSE(got.empty()) << c.name;
    EXPECT_EQ(got[0], std::string("PrjCreateQUILMenu 4600 [") + c.pattern + "] 1 p Editor [" +
                          c.pattern + "]")
        << c.name;
  }
}

TEST_F(ProjectTest, NoMenuWithoutAFrameOrInTheToolsetInstance) {
  DocView* bare = make({"x"}, "/proj/src/a.cbl");
  EXPECT_EQ(qlqli(bare, "SET PROJECT p"), 0);
  EXPECT_STREQ(bare->document->projectName, "p");
  EXPECT_EQ(qulprjmenu(bare), 0);
  DocView* v = framed("/proj/src/b.cbl");
  const int32_t saved = fVant;
  fVant = 1;
  EXPECT_EQ(qlqli(v, "SET PROJECT p"), 0);
  fVant = saved;
  EXPECT_STREQ(v->document->projectName, "p");
  EXPECT_TRUE(calls().empty());
}

TEST_F(ProjectTest, TheSolutionTextIsSentOnceBeforeTheNextCallOnlyWhenOneCame) {
  DocView* v = framed("/proj/src/a.cbl");
  qlqli(v, "SET PROJECT p");
  EXPECT_EQ(calls().size(), 2u);  // no setSolutionSupport
  qulsetsolution("LANG1");
  qulsetsolution("LANG1");
  DocView* w = framed("/proj/src/b.cbl");
  qlqli(w, "SET PROJECT p");
  std::vector<std::string> got = calls();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "setSolutionSupport LANG1");
  DocView* x = framed("/proj/src/c.cbl");
  qlqli(x, "SET PROJECT p");
  EXPECT_EQ(calls().size(), 2u);
}

// Every start hands its solution text over, empty when it has none: a later start without one
// takes back the text an earlier start gave.
TEST_F(ProjectTest, TheSolutionTextFollowsTheLatestStart) {
  auto start = [](const char* solution) {
    const char* argv[] = {"edithost", "-C", "MULT"};
    startup::Arguments a = startup::readArguments(3, argv);
    void* block = platform::system::createSharedBlock(startup::kRequestSize);
    ASSERT_TRUE(block);
    ASSERT_TRUE(startup::fillRequest(a, solution, "/", static_cast<unsigned char*>(block)));
    startup::performRequest(block);
  };
  struct Case {
    const char* solution;
    const char* file;
    const char* sent;
  } cases[] = {
      {"LANG1", "/proj/src/a.cbl", "setSolutionSupport LANG1"},
      {"", "/proj/src/b.cbl", "setSolutionSupport "},
  };
  for (const Case& c : cases) {
    start(c.solution);
    calls();
    DocView* v = framed(c.file);
    qlqli(v, "SET PROJECT p");
    std::vector<std::string> got = calls();
    ASSERT_FALSE(got.empty()) << c.solution;
    EXPECT_EQ(got[0], c.sent);
  }
}

TEST_F(ProjectTest, AViewOfTheSameFrameAndPatternCallsNothingAgain) {
  DocView* v = framed("/proj/src/a.cbl");
  qlqli(v, "SET PROJECT p");
  calls();
  EXPECT_EQ(qulprjmenu(v), 0);
  EXPECT_TRUE(calls().empty());
  // A new pattern for the same project refreshes the actions instead of a new menu.
  std::free(v->document->name);
  v->document->name = lexstrdup("/proj/src/a.cpy");
  EXPECT_EQ(qulprjmenu(v), 1);
  EXPECT_EQ(calls(), std::vector<std::string>{"PrjRefreshActions [*.cpy]"});
}

}  // namespace

TEST_F(ProjectTest, QlFindsABareNameInTheProjectsDirectoriesBeforeTheEditorPath) {
  // The same name in the current directory and in the project's second directory: with the
  // project the project's file is opened, without it the current directory's.
  const std::string home = std::getenv("HOME");
  const std::string here = home + "/qlhere", first = home + "/prjfirst", second = home + "/prjsecond";
  for (const std::string& d : {here, first, second}) ::mkdir(d.c_str(), 0700);
  std::ofstream(here + "/pay.cbl") << "here\n";
  std::ofstream(second + "/pay.cbl") << "project\n";
  ::setenv("PRJTEST_DIRS", (first + "/;" + second + "/").c_str(), 1);
  char own[PATH_MAX];
  ASSERT_NE(::getcwd(own, sizeof own), nullptr);
  ASSERT_EQ(::chdir(here.c_str()), 0);
  struct Case {
    const char* options;
    std::string opened;
  } cases[] = {{" -P p", second + "/pay.cbl"}, {"", here + "/pay.cbl"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    DocView* v = make({"x"}, "start");
    std::string line = std::string("QL pay.cbl") + c.options;
    EXPECT_EQ(qlqli(v, line.c_str()), 2);
    ASSERT_NE(rp->currentDocument, v->document);
    EXPECT_EQ(std::string(rp->currentDocument->name), c.opened);
    qlqli(rp->currentDocument->views, "QQUIT");
  }
  ASSERT_EQ(::chdir(own), 0);
  ::unsetenv("PRJTEST_DIRS");
}
