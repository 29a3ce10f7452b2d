// Closing an editor frame while SUBMIT jobs run: message 478 asks first; No keeps the frame and
// the jobs, Yes ends every job and waits for its thread before the views go, so that no job
// thread outlives the views it works with.
#include "ring_fixture.h"

#include "commands/submit.h"
#include "model/hooks.h"
#include "model/internal.h"
#include "window/view_window.h"

#include <corvel/test_responder.h>

#include "quiledit/binding.h"
#include "window/event_window.h"
#include "vant_testing/home.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

namespace {

std::atomic<int> g_running{0}, g_saved{0};

// A job that runs until it is told to stop (at most ten seconds).
int stoppable(const char*, const char*, DocView*, Element*) {
  int32_t* stop = nullptr;
  EditInitQueryStop(&stop);
  ++g_running;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!*stop && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  --g_running;
  return 0;
}

// A job that saves its document through the window thread (as its extension's command call
// would), then runs until it is told to stop.
int savingThenStoppable(const char* word, const char* parms, DocView* view, Element* element) {
  DocView* on = view;
  Document* document = view ? view->document : nullptr;
  g_saved += uicommandfor(lexeventhandle(), &on, &document, "SAVE", "") == 0;
  return stoppable(word, parms, view, element);
}

class FrameJobsTest : public windowtest::RingWindowTest {
 protected:
  void SetUp() override {
    RingWindowTest::SetUp();
    saved_ = modelhooks.extensionCommand;
    modelhooks.extensionCommand = stoppable;
  }
  void TearDown() override {
    setjobstop(nullptr, "VANT");
    EXPECT_EQ(lexwaitjobs(10000), 0);
    modelhooks.extensionCommand = saved_;
    RingWindowTest::TearDown();
  }
  decltype(modelhooks.extensionCommand) saved_ = nullptr;
};

TEST_F(FrameJobsTest, ClosingTheFrameAsksAboutRunningJobsAndYesEndsThemAll) {
  DocView* v = editortest::newDocument({"a"}, "jobs.txt");
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  EditFrame* f = w->editFrame();
  ASSERT_EQ(qlqli(v, "SUBMIT READ VANT one"), 0);
  ASSERT_EQ(qlqli(v, "SUBMIT READ VANT two"), 0);
  ASSERT_TRUE(editortest::pumpUntil([] { return g_running == 2; }));

  answers->answerMessageBox(QUL_ID_NO);
  f->close();
  corvel::testkit::processEvents(20);
  auto shown = answers->shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().text, msg(478));
  EXPECT_TRUE(ViewWindow::exists(w));
  EXPECT_TRUE(lexviewalive(v));
  EXPECT_EQ(lexjobcount(), 2);
  EXPECT_EQ(g_running, 2);

  answers->answerMessageBox(QUL_ID_YES);
  f->close();
  corvel::testkit::processEvents(20);
  EXPECT_EQ(lexjobcount(), 0);
  EXPECT_EQ(g_running, 0);  // the threads were waited for
  EXPECT_FALSE(lexviewalive(v));
  EXPECT_FALSE(ViewWindow::exists(w));
}

// Jobs that hold their documents' write locks and have saved them, ended with the editor's
// frame: the documents go (their locks were given back), and the directory holds the saved
// files and nothing else: no temporary file of a save and no lock file.
TEST_F(FrameJobsTest, JobsEndedWithTheFrameLeaveNoTemporaryFileAndNoLock) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(vant::testing::homeDir()) / "jobsaves";
  fs::create_directories(dir);
  ASSERT_EQ(lexcreateeventwindow(), 0);  // carries the jobs' commands to the window thread
  struct Closed {
    ~Closed() { closeeventwindow(1); }
  } closed;
  modelhooks.extensionCommand = savingThenStoppable;
  DocView* a = editortest::newDocument({"a"}, (dir / "a.txt").c_str());
  DocView* b = editortest::newDocument({"b"}, (dir / "b.txt").c_str());
  auto [wa, wb] = splitRing(a, b);
  ASSERT_TRUE(wa && wb);
  EditFrame* f = wa->editFrame();
  ASSERT_EQ(qlqli(a, "SUBMIT WRITE VANT one"), 0);
  ASSERT_EQ(qlqli(b, "SUBMIT WRITE VANT two"), 0);
  ASSERT_TRUE(editortest::pumpUntil([] { return g_running == 2; }));
  EXPECT_EQ(g_saved, 2);
  for (DocView* v : {a, b})
    EXPECT_EQ(lexlockdoc(0, v->document), 6) << "the job holds its document for writing";

  answers->answerMessageBox(QUL_ID_YES);
  f->close();
  corvel::testkit::processEvents(20);
  EXPECT_EQ(lexjobcount(), 0);
  EXPECT_EQ(g_running, 0);
  EXPECT_FALSE(lexviewalive(a));
  EXPECT_FALSE(lexviewalive(b));
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) left.insert(entry.path().filename());
  EXPECT_EQ(left, (std::set<std::string>{"a.txt", "b.txt"}));
}

}  // namespace
