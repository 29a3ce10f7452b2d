// SUBMIT with the editor's event window: a synchronous job's thread is started through it and
// every finished job is handed back to it for deletion, while the submitter's window thread goes
// on serving events.
#include "editor_fixture.h"
#include "probe.h"

#include "commands/interpreter.h"
#include "commands/submit.h"
#include "quiledit/binding.h"

#include <corvel/application.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using editortest::EditorTest;

namespace {

std::atomic<bool> ranElsewhere{false};
std::thread::id windowThread;

void recordThread() {
  ranElsewhere = std::this_thread::get_id() != windowThread;
  // The job's query reaches the window thread, which its submitter keeps serving.
  EditSetStatus("checked");
}

class SubmitEvents : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    root->flags &= ~ROOT_MSGON;
    corvel::testkit::ensureApplication();
    ASSERT_EQ(lexcreateeventwindow(), 0);
    windowThread = std::this_thread::get_id();
    ranElsewhere = false;
    probeSetHook(recordThread);
  }
  void TearDown() override {
    probeSetHook(nullptr);
    EXPECT_EQ(lexwaitjobs(5000), 0);
    closeeventwindow(1);
    EditorTest::TearDown();
  }
};

TEST_F(SubmitEvents, JobsStartAndEndThroughTheEventWindow) {
  DocView* v = make({"a"});
  // Synchronous: the job has run on its own thread and is gone when SUBMIT returns.
  EXPECT_EQ(qlqli(v, "SUBMIT READ SYNCH THOOK"), 0);
  EXPECT_TRUE(ranElsewhere);
  EXPECT_EQ(lexjobcount(), 0);
  EXPECT_EQ(root->dialogUpCount, 0);

  // Asynchronous: it ends once the window thread has handled its close event.
  ranElsewhere = false;
  EXPECT_EQ(qlqli(v, "SUBMIT NONE THOOK"), 0);
  EXPECT_EQ(lexwaitjobs(5000), 0);
  EXPECT_TRUE(ranElsewhere);
  EXPECT_EQ(lexjobcount(), 0);
}

// A close event that comes after its job was ended another way names no job any more.
TEST_F(SubmitEvents, AStaleJobEventChangesNothing) {
  DocView* v = make({"a"});
  EXPECT_EQ(qlqli(v, "SUBMIT NONE THOOK"), 0);
  EXPECT_EQ(lexwaitjobs(5000), 0);
  int notAJob = 0;
  lexjobevent(4109, &notAJob, 1);
  lexjobevent(4110, &notAJob, 1);
  EXPECT_EQ(lexjobcount(), 0);
}

}  // namespace
