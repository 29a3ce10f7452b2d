// The running instance performing a start's request (editor event 4096): one QL per file word
// with the options appended, names made absolute in the sender's directory, the command after
// the files, an empty QL when only options came, and the block given back.
#include "command_fixture.h"
#include "window/tests/ring_fixture.h"
#include "files/views.h"
#include "startup/request.h"
#include "startup/startup.h"

#include "quiledit/binding.h"
#include "window/event_window.h"

#include "platform/system/shared_block.h"
#include "platform/system/processes.h"

#include <corvel/dialogs.h>
#include <corvel/test_responder.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {
using commandtest::CommandTest;
namespace ps = platform::system;

class EditRequestTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    record("QL");
    record("SET");
    calls().clear();
    char own[PATH_MAX];
    ASSERT_NE(::getcwd(own, sizeof own), nullptr);
    cwd = own;
  }
  void TearDown() override {
    EXPECT_EQ(::chdir(cwd.c_str()), 0);
    CommandTest::TearDown();
  }
  // A request block as a start in `directory` with these arguments makes it.
  void* request(std::vector<std::string> words, const std::string& directory) {
    std::vector<const char*> argv = {"edithost"};
    for (const std::string& w : words) argv.push_back(w.c_str());
    startup::Arguments a = startup::readArguments(static_cast<int>(argv.size()), argv.data());
    void* block = ps::createSharedBlock(startup::kRequestSize);
    EXPECT_TRUE(block);
    EXPECT_TRUE(startup::fillRequest(a, "", directory, static_cast<unsigned char*>(block)));
    return block;
  }
  std::vector<std::string> issued() {
    std::vector<std::string> out;
    for (const commandtest::Call& c : calls()) out.push_back(c.command + " " + c.parameters);
    return out;
  }
  std::string cwd;
};

TEST_F(EditRequestTest, EachFileWordIsOpenedWithTheOptionsInTheSendersDirectory) {
  const std::string home = std::getenv("HOME");
  make({"x"});
  calls().clear();
  void* block = request({"b c.txt", "d.txt", "-NOPRO"}, home);
  startup::performRequest(block);
  EXPECT_EQ(issued(), (std::vector<std::string>{"QL \"" + home + "/b c.txt\" -NOPRO",
                                                "QL " + home + "/d.txt -NOPRO"}));
  // The instance's own directory comes back.
  char now[PATH_MAX];
  ASSERT_NE(::getcwd(now, sizeof now), nullptr);
  EXPECT_EQ(std::string(now), cwd);
}

TEST_F(EditRequestTest, WhatARequestIssuesTable) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> issued;
  } cases[] = {
      // Options alone: an empty QL; the options are not used.
      {{"-NOPRO"}, {"QL "}},
      {{}, {"QL "}},
      // The command runs after the files; with a command and no file, only the command.
      {{"/abs/f", "-C", "SET", "X", "1"}, {"QL /abs/f", "SET X 1"}},
      {{"-C", "SET", "Y", "2"}, {"SET Y 2"}},
  };
  for (const Case& c : cases) {
    calls().clear();
    startup::performRequest(request(c.args, "/"));
    EXPECT_EQ(issued(), c.issued) << (c.args.empty() ? "" : c.args[0]);
  }
}

TEST_F(EditRequestTest, ABlockThatCannotBeMappedShowsMessage312AndOpensNothing) {
  answers->answerMessageBox(corvel::IMessageBox::ok);
  const auto pid = static_cast<uintptr_t>(ps::currentProcessId());
  EXPECT_EQ(startup::editrequest(987654, pid), 0);
  EXPECT_TRUE(issued().empty());
  ASSERT_FALSE(answers->shown().empty());
  EXPECT_NE(answers->shown().back().title.find("ZRN9312"), std::string::npos);
}

// The handler of a command, swapped for the test's own while it runs.
struct SwappedHandler {
  SwappedHandler(const char* word, int (*handler)(DocView*, char*)) {
    for (int i = 0; i < kKeywordCounts[KW_COMMANDS]; ++i)
      if (std::string(keywordtab[KW_COMMANDS][i]) == word) at = i;
    EXPECT_GE(at, 0) << word;
    if (at >= 0) saved = std::exchange(comtab[at].handler, handler);
  }
  ~SwappedHandler() {
    if (at >= 0) comtab[at].handler = saved;
  }
  int at = -1;
  int (*saved)(DocView*, char*) = nullptr;
};

void* g_second = nullptr;
std::vector<std::string> g_nested;
int nestedSet(DocView*, char* parameters) {
  g_nested.push_back(std::string("SET ") + parameters);
  // A request that comes while this one runs (from a nested loop) is not performed inside it.
  if (void* second = g_second) {
    g_second = nullptr;
    startup::performRequest(second);
    g_nested.push_back("after");
  }
  return 0;
}

TEST_F(EditRequestTest, ARequestArrivingWhileOneIsPerformedWaitsItsTurn) {
  g_nested.clear();
  g_second = request({"-C", "SET", "SECOND"}, "/");
  {
    SwappedHandler set("SET", nestedSet);
    ASSERT_GE(set.at, 0);
    startup::performRequest(request({"-C", "SET", "FIRST"}, "/"));
  }
  EXPECT_EQ(g_nested, (std::vector<std::string>{"SET FIRST", "after", "SET SECOND"}));
}

std::uint32_t g_lateHandle = 0;
int g_lateAnswer = -1;
// QUIT keeps its document, and meanwhile a second start's request comes in.
int quitWithALateRequest(DocView*, char*) {
  if (g_lateHandle)
    g_lateAnswer = startup::editrequest(g_lateHandle, ps::currentProcessId());
  g_lateHandle = 0;
  return 0;
}

TEST_F(EditRequestTest, ARequestThatComesWhileTheEditorEndsIsDropped) {
  corvel::testkit::ensureApplication();
  ASSERT_EQ(lexcreateeventwindow(), 0);
  struct Closed {
    ~Closed() { closeeventwindow(1); }
  } closed;
  make({"a"}, "kept.txt");
  void* block = request({"/abs/late.txt"}, "/");
  g_lateHandle = ps::sharedBlockHandle(block);
  g_lateAnswer = -1;
  answers->answerMessageBox(QUL_ID_NO);
  {
    SwappedHandler quit("QUIT", quitWithALateRequest);
    calls().clear();
    ASSERT_EQ(qulclosesession(), 0);
    flushevents(lexeventhandle());
  }
  flushevents(lexeventhandle());
  ASSERT_NE(lexeventhandle(), nullptr) << "No kept the editor";
  // The sender is answered and ends; the instance going away opens nothing for it.
  EXPECT_EQ(g_lateAnswer, 1);
  EXPECT_TRUE(issued().empty());
  ps::freeSharedBlock(block);
}

// A batch run makes no window for its own command's views until one is asked for; another
// start's request may ask anything of one, even when no view of the run's own waits yet: the
// files it opens get their windows as they are shown.
class DeferringInstanceTest : public windowtest::RingWindowTest {};

TEST_F(DeferringInstanceTest, AnotherStartsRequestEndsTheDeferralWithNoViewWaiting) {
  const std::string file = std::string(std::getenv("HOME")) + "/handed.txt";
  { std::ofstream(file, std::ios::binary) << "a\nb\n"; }
  files::deferringwindows(true);
  void* own = ps::createSharedBlock(startup::kRequestSize);
  startup::setOwnRequest(own);  // the run's own request, still to be performed
  std::vector<const char*> argv = {"edithost", file.c_str(), "-NOPRO"};
  startup::Arguments a = startup::readArguments(static_cast<int>(argv.size()), argv.data());
  void* other = ps::createSharedBlock(startup::kRequestSize);
  ASSERT_TRUE(startup::fillRequest(a, "", "/", static_cast<unsigned char*>(other)));
  startup::performRequest(other);
  ASSERT_TRUE(rp->currentDocument);
  DocView* v = rp->currentDocument->views;
  EXPECT_FALSE(files::windowdeferred(v));
  EXPECT_NE(v->window, nullptr);
  while (rp->currentDocument && qlqli(rp->currentDocument->views, "qquit") == 0) {
  }
  files::deferringwindows(false);
  startup::setOwnRequest(nullptr);
  ps::freeSharedBlock(other);
  ps::freeSharedBlock(own);
}

// Published while it runs, the instance's window handle goes from its block as soon as the
// editor starts to end; the block itself goes with the instance.
TEST(InstanceBlock, TheEndingEditorClearsTheWindowHandleItPublished) {
  const std::string name = startup::blockNameFor("ending");
  auto words = [&]() -> std::pair<std::uint32_t, std::uint32_t> {
    void* block = ps::openSharedBlock(name);
    if (!block) return {0xffffffff, 0xffffffff};
    std::uint32_t w[2];
    std::memcpy(w, block, sizeof w);
    ps::freeSharedBlock(block);
    return {w[0], w[1]};
  };
  const auto pid = static_cast<std::uint32_t>(ps::currentProcessId());
  ASSERT_TRUE(startup::publishInstance(name.c_str(), 77));
  EXPECT_EQ(words(), std::make_pair(77u, pid));
  ASSERT_NE(eventwindowhooks().unpublish, nullptr);
  eventwindowhooks().unpublish();
  EXPECT_EQ(words(), std::make_pair(0u, pid));
  startup::endPublication();
  EXPECT_EQ(words(), std::make_pair(0xffffffffu, 0xffffffffu));
}

}  // namespace
