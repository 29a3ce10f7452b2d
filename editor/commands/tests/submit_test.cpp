// SUBMIT as users give it: the lock modes against a document another job reads, synchronous and
// asynchronous jobs, the component name in quotes, the jobs' status windows and the closing of
// all jobs.
#include "command_fixture.h"
#include "commands/submit.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "model/hooks.h"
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

}  // namespace
}  // namespace commandtest
