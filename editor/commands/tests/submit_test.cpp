// SUBMIT as users give it: the lock modes against a document another job reads, synchronous and
// asynchronous jobs, the component name in quotes, the jobs' status windows and the closing of
// all jobs.
#include "command_fixture.h"
#include "commands/submit.h"

#include <corvel/application.h>
#include <corvel/event.h>
#include <corvel/test_responder.h>
#include <corvel/window.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "model/hooks.h"
#include "model/internal.h"
#include "quiledit/binding.h"
#include "quiledit/model.h"

namespace commandtest {
namespace {

class Submit : public CommandTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(lexwaitjobs(5000), 0);
    CommandTest::TearDown();
  }
};

// Another thread reads the document for as long as the scope lasts.
class Reader {
 public:
  explicit Reader(Document* d) : thread_([this, d] {
      int rc = lexlockdoc(LOCK_SHARED, d);
      std::unique_lock<std::mutex> l(m_);
      locked_ = rc == 0;
      held_ = true;
      cv_.notify_all();
      cv_.wait_for(l, std::chrono::seconds(10), [this] { return release_; });
      l.unlock();
      if (rc == 0) lexunlockdoc(LOCK_SHARED, d);
    }) {
    std::unique_lock<std::mutex> l(m_);
    cv_.wait_for(l, std::chrono::seconds(10), [this] { return held_; });
  }
  ~Reader() {
    {
      std::lock_guard<std::mutex> l(m_);
      release_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  bool locked() const { return locked_; }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool held_ = false, release_ = false, locked_ = false;
  std::thread thread_;
};

TEST_F(Submit, AWriteJobOnADocumentAnotherJobReadsIsBusy) {
  DocView* v = make({"a"});
  Reader reader(v->document);
  ASSERT_TRUE(reader.locked());
  logLines();
  EXPECT_EQ(qlqli(v, "SUBMIT WRITE SYNCH XYZZY"), 6);
  auto log = logLines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], msg(507));
  // Readers share the document; an empty command line does nothing.
  EXPECT_EQ(qlqli(v, "SUBMIT READ SYNCH \"Check\" "), 0);
  EXPECT_EQ(root->dialogUpCount, 0);
}

TEST_F(Submit, SyntaxAndAsynchronousJobs) {
  DocView* v = make({"a"});
  EXPECT_EQ(qlqli(v, "SUBMIT \"Save VANT S"), -2);
  EXPECT_EQ(qlqli(v, "SUBMIT NONE \"Save\""), 0);  // at once
  EXPECT_EQ(lexwaitjobs(5000), 0);
  EXPECT_EQ(lexjobcount(), 0);
  // The job's calls from a thread that is no job change nothing.
  int32_t* flag = nullptr;
  EXPECT_EQ(EditInitQueryStop(&flag), 0);
  ASSERT_NE(flag, nullptr);
  EditSetStatus("ignored");
  EXPECT_EQ(qlqli(v, "STOP ALL Save"), 0);
  EXPECT_EQ(*flag, 0);
}

// An extension command that a job runs: it reports a status and runs until its job's stop flag
// is set (at most ten seconds).
std::atomic<int> g_running{0};
int stoppableCommand(const char*, const char*, DocView*, Element*) {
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

template <class F>
bool within(int milliseconds, F done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return done();
}

class SubmitWindows : public Submit {
 protected:
  void SetUp() override {
    Submit::SetUp();
    saved_ = modelhooks.extensionCommand;
    modelhooks.extensionCommand = stoppableCommand;
  }
  void TearDown() override {
    EXPECT_TRUE(within(10000, [] { return g_running == 0; }));
    Submit::TearDown();
    modelhooks.extensionCommand = saved_;
  }
  decltype(modelhooks.extensionCommand) saved_ = nullptr;
};

TEST_F(SubmitWindows, AJobsWindowShowsItsComponentAndStatusUntilItIsStopped) {
  DocView* v = make({"a"});
  EXPECT_EQ(qlqli(v, "SUBMIT NONE STOP \"Save\" VANT S"), 0);
  EXPECT_EQ(qlqli(v, "SUBMIT NONE VANT L"), 0);
  ASSERT_TRUE(within(5000, [] {
    auto w = lexjobwindows();
    return w.size() == 2 && w[0].status == "Saving" && w[1].status == "Saving";
  }));
  auto windows = lexjobwindows();
  EXPECT_EQ(windows[0].component, "VANT");  // the first word of the command
  EXPECT_FALSE(windows[0].stopEnabled);
  EXPECT_EQ(windows[1].component, "Save");
  EXPECT_TRUE(windows[1].stopEnabled);
  EXPECT_EQ(windows[1].elapsed.size(), 8u);  // HH:MM:SS
  // STOP names the component, in any case; the other job runs on.
  EXPECT_EQ(qlqli(v, "STOP save"), 0);
  EXPECT_TRUE(within(5000, [] { return lexjobcount() == 1; }));
  EXPECT_EQ(lexjobwindows()[0].component, "VANT");
  EXPECT_EQ(qlqli(v, "STOP ALL VANT"), 0);
  EXPECT_EQ(lexwaitjobs(5000), 0);
}

// Closing the frame with jobs running asks first; ending them stops them, and each one that
// still runs frees its own record when it ends.
TEST_F(SubmitWindows, ClosingAllJobsAsksAndEndsThem) {
  EXPECT_EQ(closealljobs(), 1);
  DocView* v = make({"a"});
  EXPECT_EQ(qlqli(v, "SUBMIT READ \"Check\" VERIFY"), 0);
  ASSERT_TRUE(within(5000, [] { return g_running == 1; }));
  answers->answerMessageBox(QUL_ID_NO);
  EXPECT_EQ(closealljobs(), 0);
  EXPECT_EQ(lexjobcount(), 1);
  answers->answerMessageBox(QUL_ID_YES);
  EXPECT_EQ(closealljobs(), 1);
  EXPECT_EQ(lexjobcount(), 0);
  EXPECT_EQ(lexwaitjobs(5000), 0);
  EXPECT_EQ(g_running, 0);
  auto shown = answers->shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, msg(478));
}

// The job's thread works with the views of its document until it is done: none of them ends
// meanwhile, by either form of QUITVIEW; once the job has finished they end as usual.
TEST_F(SubmitWindows, NoViewOfAJobsDocumentEndsWhileTheJobRuns) {
  for (const char* quit : {"QUITVIEW", "QUITVIEW QUIT"}) {
    SCOPED_TRACE(quit);
    DocView* v = make({"a"});
    ASSERT_EQ(initview(v->document, v, "2", 0, nullptr, 0), 1);
    DocView* second = v->document->views;
    ASSERT_NE(second, v);
    EXPECT_EQ(qlqli(second, "SUBMIT READ \"Check\" VERIFY"), 0);
    ASSERT_TRUE(within(5000, [] { return g_running == 1; }));
    logLines();
    EXPECT_EQ(qlqli(second, quit), -3);
    EXPECT_TRUE(lexviewalive(second));
    EXPECT_EQ(qlqli(v, quit), -3);
    auto log = logLines();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], msg(507));
    EXPECT_EQ(qlqli(v, "STOP Check"), 0);
    ASSERT_EQ(lexwaitjobs(5000), 0);
    EXPECT_EQ(qlqli(second, quit), 0);
    EXPECT_FALSE(lexviewalive(second));
  }
}

// Holds the start events that SUBMIT posts to the event window, without starting the jobs.
class HeldStarts : public corvel::IHandler {
 public:
  HeldStarts() : window_(0) {
    handleEventsFor(&window_);
    hwndQuilObject = reinterpret_cast<void*>(static_cast<uintptr_t>(window_.handle()));
  }
  ~HeldStarts() override {
    hwndQuilObject = nullptr;
    stopHandlingEventsFor(&window_);
  }
  bool dispatchHandlerEvent(corvel::IEvent& e) override {
    if (e.eventId() != 4110) return false;
    held.emplace_back(reinterpret_cast<void*>(e.parameter1()), e.parameter2());
    return true;
  }
  std::vector<std::pair<void*, uint64_t>> held;

 private:
  corvel::IObjectWindow window_;
};

// A synchronous job whose start still waits in the event window when all jobs are ended never
// runs, and nothing of it is left: its submitter is told at once, and the late start finds no job.
TEST_F(SubmitWindows, AJobEndedBeforeItsStartNeverRuns) {
  corvel::testkit::ensureApplication();
  HeldStarts starts;
  int rc = 0;
  std::thread submitter([&] { rc = SubmitJobRun(0x20, 1, 0, nullptr, "VERIFY", nullptr, nullptr); });
  ASSERT_TRUE(within(5000, [] { return lexjobcount() == 1; }));
  answers->answerMessageBox(QUL_ID_YES);
  EXPECT_EQ(closealljobs(), 1);
  submitter.join();
  EXPECT_EQ(rc, -1);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (starts.held.empty() && std::chrono::steady_clock::now() < deadline)
    corvel::IApplication::processEvents(10);
  ASSERT_EQ(starts.held.size(), 1u);
  lexjobevent(4110, starts.held[0].first, starts.held[0].second);
  EXPECT_EQ(lexwaitjobs(5000), 0);
  EXPECT_EQ(g_running, 0);
}

}  // namespace
}  // namespace commandtest
