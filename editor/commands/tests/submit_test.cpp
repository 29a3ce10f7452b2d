// SUBMIT as users give it: the lock modes against a document another job reads, synchronous and
// asynchronous jobs, and the component name in quotes.
#include "command_fixture.h"
#include "commands/submit.h"

#include <condition_variable>
#include <mutex>
#include <thread>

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

}  // namespace
}  // namespace commandtest
