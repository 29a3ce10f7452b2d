// The status window of a SUBMIT job: its component, status and elapsed time, its Stop button
// that ends the job as EditSetStop does, its end with the job, and a synchronous job's frame
// disabled while the job runs.
#include "window/tests/ring_fixture.h"

#include "commands/submit.h"
#include "dialogs/job_status.h"
#include "model/hooks.h"
#include "model/internal.h"
#include "window/event_window.h"
#include "quiledit/model.h"

#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<int> g_running{0};
std::atomic<int> g_frameEnabled{-1};
DocView* g_view = nullptr;

// Reports a status and runs until its job's stop flag is set (at most ten seconds).
int stoppable(const char*, const char*, DocView*, Element*) {
  EditSetStatus("Saving");
  int32_t* stop = nullptr;
  EditInitQueryStop(&stop);
  ++g_running;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!*stop && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  --g_running;
  return *stop ? 0 : -1;
}

// Looks, on the window thread, whether the view's frame takes input.
int looksAtTheFrame(const char*, const char*, DocView*, Element*) {
  lexhookonwindow(
      [](void*) { g_frameEnabled = g_view->window->frame()->isEnabled() ? 1 : 0; }, nullptr);
  return 7;
}

class JobStatus : public windowtest::RingWindowTest {
 protected:
  void SetUp() override {
    RingWindowTest::SetUp();
    saved = modelhooks.extensionCommand;
    ASSERT_EQ(lexcreateeventwindow(), 0);  // finished jobs come back through it, as in the editor
  }
  void TearDown() override {
    EXPECT_EQ(lexwaitjobs(10000), 0);
    closeeventwindow(1);
    modelhooks.extensionCommand = saved;
    RingWindowTest::TearDown();
  }
  decltype(modelhooks.extensionCommand) saved = nullptr;
};

TEST_F(JobStatus, TheWindowShowsTheJobAndItsStopButtonEndsIt) {
  modelhooks.extensionCommand = stoppable;
  DocView* v = make({"a"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(qlqli(v, "SUBMIT NONE VANT L"), 0);  // no STOP: its button is disabled
  ASSERT_EQ(qlqli(v, "SUBMIT NONE STOP \"Save\" VANT S"), 0);
  ASSERT_EQ(JobStatusWindow::all().size(), 2u);
  ASSERT_TRUE(corvel::testkit::waitFor([] { return g_running == 2; }, 5000));
  JobStatusWindow* plain = JobStatusWindow::all()[0];
  JobStatusWindow* save = JobStatusWindow::all()[1];
  for (JobStatusWindow* s : {plain, save}) s->refresh();
  EXPECT_EQ(plain->component(), "VANT");
  EXPECT_FALSE(plain->stopEnabled());
  EXPECT_EQ(save->component(), "Save");
  EXPECT_EQ(save->status(), "Saving");
  EXPECT_EQ(save->elapsed().size(), 8u);  // HH:MM:SS
  EXPECT_TRUE(save->stopEnabled());
  EXPECT_TRUE(save->isVisible());
  EXPECT_EQ(save->owner(), w->frame());
  // Stop on the window without STOP does nothing; on the other it ends that job alone.
  plain->pressStop();
  save->pressStop();
  ASSERT_TRUE(corvel::testkit::waitFor([] { return JobStatusWindow::all().size() == 1; }, 5000));
  EXPECT_EQ(JobStatusWindow::all()[0], plain);
  EXPECT_EQ(lexjobcount(), 1);
  EditSetStop(nullptr, "VANT");  // no handle: nothing
  EXPECT_EQ(lexjobcount(), 1);
  qlqli(v, "STOP ALL VANT");
  ASSERT_TRUE(corvel::testkit::waitFor([] { return JobStatusWindow::all().empty(); }, 5000));
  EXPECT_EQ(lexjobcount(), 0);
}

TEST_F(JobStatus, ASynchronousJobDisablesItsFrameWhileItRuns) {
  modelhooks.extensionCommand = looksAtTheFrame;
  DocView* v = make({"a"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  g_view = v;
  g_frameEnabled = -1;
  EXPECT_EQ(qlqli(v, "SUBMIT READ SYNCH VANT X"), 7);
  EXPECT_EQ(g_frameEnabled.load(), 0);
  EXPECT_TRUE(w->frame()->isEnabled());
  EXPECT_TRUE(JobStatusWindow::all().empty());
}

TEST_F(JobStatus, ElapsedTimeWrapsAtMidnight) {
  EXPECT_EQ(jobelapsed(10, 10).size(), 8u);
  EXPECT_EQ(jobelapsed(86399, 1), jobelapsed(0, 2));  // two seconds either way
  EXPECT_EQ(jobelapsed(0, 3661).substr(0, 2), "01");
}

}  // namespace
