// What plug-in threads hand to the window thread: the editor's part of a document lock and of
// its release, posted commands, which run in the order posted and wait in a bounded queue, and
// SUBMIT jobs, which start and end through the event window.
#include "editor_fixture.h"
#include "probe.h"

#include "commands/interpreter.h"
#include "commands/submit.h"
#include "quiledit/binding.h"
#include "model/hooks.h"
#include "model/internal.h"

#include <corvel/application.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using editortest::EditorTest;
using editortest::lines;

namespace {

std::thread::id checkpointThread;
int checkpoints = 0;
void (*realCheckpoint)(DocView*) = nullptr;

class ThreadHandoverTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    root->flags &= ~ROOT_MSGON;
    corvel::testkit::ensureApplication();
    ASSERT_EQ(lexcreateeventwindow(), 0);
    // The CHECK of an unlock tells on which thread it runs.
    realCheckpoint = modelhooks.checkpoint;
    modelhooks.checkpoint = [](DocView* view) {
      checkpointThread = std::this_thread::get_id();
      ++checkpoints;
      realCheckpoint(view);
    };
    checkpoints = 0;
  }
  void TearDown() override {
    modelhooks.checkpoint = realCheckpoint;
    closeeventwindow(1);
    EditorTest::TearDown();
  }
  static EditHandle handleFor(DocView* v) {
    return EditHandle{rp, v, v->document, v->document->workspace, 0, 0, 0};
  }
  // Runs the window thread's events until `done` holds, at most five seconds.
  template <class F>
  static bool pumpUntil(F done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      corvel::IApplication::processEvents(10);
    return done();
  }
};

TEST_F(ThreadHandoverTest, ALockAndItsReleaseFromAnotherThreadDoTheirEditorWorkOnTheWindowThread) {
  DocView* v = make({"a"});
  EditHandle h = handleFor(v);
  std::atomic<int> step{0};
  std::atomic<bool> release{false};
  int locked = -1, unlocked = -1;
  std::thread plugin([&] {
    locked = EditLockEdit(&h, 0);
    step = 1;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    unlocked = EditUnlockEdit(&h, 0);
    step = 2;
  });
  // The lock is not granted before the window thread has made the views read-only.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(step, 0);
  EXPECT_FALSE(v->viewFlags & VIEW_READONLY);
  ASSERT_TRUE(pumpUntil([&] { return step == 1; }));
  EXPECT_EQ(locked, 0);
  EXPECT_TRUE(v->viewFlags & VIEW_READONLY);

  // The release waits for the window thread too, and the checkpoint runs there.
  release = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(step, 1);
  EXPECT_EQ(checkpoints, 0);
  ASSERT_TRUE(pumpUntil([&] { return step == 2; }));
  plugin.join();
  EXPECT_EQ(unlocked, 0);
  EXPECT_EQ(checkpoints, 1);
  EXPECT_EQ(checkpointThread, std::this_thread::get_id());
  EXPECT_FALSE(v->viewFlags & VIEW_READONLY);
  EXPECT_EQ(v->document->lockState, 0);
  EXPECT_EQ(lexlockowner(v->document), 0u);
}

TEST_F(ThreadHandoverTest, TheWriterGetsItsOwnCommandsThroughTheReadOnlyItsLockSet) {
  DocView* v = make({"a"});
  EditHandle h = handleFor(v);
  std::atomic<bool> done{false};
  int locked = -1, own = -1, posted = -1;
  std::thread job([&] {
    locked = EditLockEdit(&h, 0);
    EditHandle call = h;
    own = EditInvokeCommand(&call, "INSERT", "by the writer");
    // A posted command has nobody waiting for it: it runs before the unlock's work, which
    // queues behind it, and meets the read-only view.
    posted = EditPostCommand(&h, "INSERT", "posted");
    EditUnlockEdit(&h, 0);
    done = true;
  });
  ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
  job.join();
  EXPECT_EQ(locked, 0);
  EXPECT_EQ(own, 0);
  EXPECT_EQ(posted, 0);
  EXPECT_EQ(lines(v->document), (std::vector<std::string>{"a", "by the writer"}));
  EXPECT_FALSE(v->viewFlags & VIEW_READONLY);

  // Another thread's command meets the read-only view while the document is held.
  ASSERT_EQ(EditLockEdit(&h, 0), 0);
  int other = -1;
  done = false;
  std::thread stranger([&] {
    EditHandle call = h;
    other = EditInvokeCommand(&call, "INSERT", "stranger");
    done = true;
  });
  ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
  stranger.join();
  EXPECT_EQ(other, -5);
  EXPECT_TRUE(v->viewFlags & VIEW_READONLY);
  EXPECT_EQ(EditUnlockEdit(&h, 0), 0);
}

// The window thread asks to read a document that a plug-in thread holds for writing: while it
// waits it still runs what the writer hands it (the writer's own command, its unlock's work),
// or neither thread could ever go on.
TEST_F(ThreadHandoverTest, TheWindowThreadWaitingForAWritersDocumentStillServesTheWriter) {
  DocView* v = make({"a"});
  EditHandle h = handleFor(v);
  std::atomic<int> step{0};
  int own = -1, unlocked = -1;
  std::thread writer([&] {
    if (EditLockEdit(&h, 0) != 0) {
      step = -1;
      return;
    }
    step = 1;
    // By now the window thread waits for the document.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EditHandle call = h;
    own = EditInvokeCommand(&call, "INSERT", "by the writer");
    unlocked = EditUnlockEdit(&h, 0);
    step = 2;
  });
  const bool locked = pumpUntil([&] { return step != 0; });
  // A window thread that waits without serving never comes back: end the program with a
  // message rather than leave the test standing.
  std::mutex m;
  std::condition_variable cv;
  bool back = false;
  std::thread guard([&] {
    std::unique_lock<std::mutex> l(m);
    if (!cv.wait_for(l, std::chrono::seconds(20), [&] { return back; })) {
      std::fprintf(stderr, "the window thread waits for ever on the writer's document\n");
      std::_Exit(1);
    }
  });
  int shared = locked && step == 1 ? EditLockEdit(&h, LOCK_SHARED) : -1;
  {
    std::lock_guard<std::mutex> l(m);
    back = true;
  }
  cv.notify_all();
  guard.join();
  writer.join();
  ASSERT_TRUE(locked);
  EXPECT_EQ(step, 2);
  EXPECT_EQ(own, 0);
  EXPECT_EQ(unlocked, 0);
  EXPECT_EQ(shared, 0);
  EXPECT_EQ(lines(v->document), (std::vector<std::string>{"a", "by the writer"}));
  EXPECT_TRUE(v->viewFlags & VIEW_READONLY) << "the window thread reads it now";
  EXPECT_EQ(EditUnlockEdit(&h, LOCK_SHARED), 0);
  EXPECT_FALSE(v->viewFlags & VIEW_READONLY);
  EXPECT_EQ(v->document->lockState, 0);
}

// The event window goes while plug-in threads wait for it and posted commands wait in its queue:
// the waiting calls come back with -8, the queued commands are freed without running, and the
// calls made afterwards answer -8 at once.
TEST_F(ThreadHandoverTest, CallersWaitingWhenTheEventWindowGoesComeBackWithMinusEight) {
  DocView* v = make({"a"});
  EditHandle h = handleFor(v);
  ASSERT_EQ(EditPostCommand(&h, "INSERT", "queued"), 0);
  std::atomic<int> back{0};
  int invoked = 0;
  char buffer[QUIL_QUERY_ANSWER];
  char* answer = buffer;
  std::thread invoker([&] {
    EditHandle call = h;
    invoked = EditInvokeCommand(&call, "INSERT", "never");
    ++back;
  });
  std::thread querier([&] {
    answer = EditQueryParameter(&h, nullptr, "DOCNUM", buffer);
    ++back;
  });
  // Both calls are on their way to the window thread, which does not take them.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(back, 0);
  closeeventwindow(1);
  for (int i = 0; i < 500 && back < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(back, 2) << "a caller still waits for a window that is gone";
  if (back < 2) std::_Exit(1);  // the threads cannot be joined
  invoker.join();
  querier.join();
  EXPECT_EQ(invoked, -8);
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(lines(v->document), (std::vector<std::string>{"a"}));
  EXPECT_EQ(EditPostCommand(&h, "INSERT", "late"), -8);
  EditHandle call = h;
  EXPECT_EQ(EditInvokeCommand(&call, "INSERT", "late"), -8);
}

// A call handed over for a view that is gone, or with an element of another document, runs
// nothing: not on the view that happens to be current instead.
TEST_F(ThreadHandoverTest, CallsForAViewThatIsGoneOrAForeignElementRunNothing) {
  DocView* other = make({"x"}, "other");
  DocView* v = make({"a"});
  DocView gone = *v;  // a view record no document holds
  EditHandle stale = handleFor(v);
  stale.view = &gone;
  EditHandle current = handleFor(v);
  Element* foreign = other->document->top->next;
  int invoked = 0, posted = -1;
  std::string staleAnswer = "none", foreignAnswer = "none";
  std::atomic<bool> done{false};
  std::thread plugin([&] {
    EditHandle call = stale;
    invoked = EditInvokeCommand(&call, "INSERT", "invoked");
    posted = EditPostCommand(&stale, "INSERT", "posted");
    char buffer[QUIL_QUERY_ANSWER];
    if (char* a = EditQueryParameter(&stale, nullptr, "DOCNUM", buffer)) staleAnswer = a;
    if (char* a = EditQueryParameter(&current, foreign, "DOCNUM", buffer)) foreignAnswer = a;
    done = true;
  });
  ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
  plugin.join();
  for (int i = 0; i < 10; ++i) corvel::IApplication::processEvents(5);  // the posted one
  EXPECT_EQ(invoked, -12);
  EXPECT_EQ(posted, 0);
  EXPECT_EQ(staleAnswer, "");
  EXPECT_EQ(foreignAnswer, "");
  EXPECT_EQ(lines(v->document), (std::vector<std::string>{"a"}));
  EXPECT_EQ(lines(other->document), (std::vector<std::string>{"x"}));
}

// A command for a view of a document that is not current runs there, and the handle follows
// the view the command left current: the plug-in's next call goes to the same document.
TEST_F(ThreadHandoverTest, ACommandForAnotherDocumentLeavesTheHandleOnIt) {
  DocView* other = make({"x"}, "other");
  DocView* v = make({"a"});
  ASSERT_NE(rp->currentDocument, other->document);
  EditHandle h = handleFor(other);
  int rc = -1;
  std::atomic<bool> done{false};
  std::thread plugin([&] {
    rc = EditInvokeCommand(&h, "INSERT", "into other");
    done = true;
  });
  ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
  plugin.join();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(lines(other->document), (std::vector<std::string>{"x", "into other"}));
  EXPECT_EQ(lines(v->document), (std::vector<std::string>{"a"}));
  EXPECT_EQ(h.document, other->document);
  EXPECT_EQ(h.view, other);
}

TEST_F(ThreadHandoverTest, AnUnlockWithoutALockLeavesTheWritersDocumentAsItIs) {
  DocView* v = make({"a"});
  EditHandle h = handleFor(v);
  ASSERT_EQ(EditLockEdit(&h, 0), 0);
  int stray = -1;
  std::thread other([&] { stray = EditUnlockEdit(&h, LOCK_SHARED); });
  other.join();
  EXPECT_EQ(stray, 0);
  EXPECT_TRUE(v->viewFlags & VIEW_READONLY);
  EXPECT_EQ(checkpoints, 0);
  EXPECT_EQ(lexlockowner(v->document), lexthreadid());
  // A reader's unlock too many keeps the count at 0: the document does not read as deleted.
  EXPECT_EQ(EditUnlockEdit(&h, 0), 0);
  ASSERT_EQ(EditLockEdit(&h, LOCK_SHARED), 0);
  EXPECT_EQ(EditUnlockEdit(&h, LOCK_SHARED), 0);
  EXPECT_EQ(EditUnlockEdit(&h, LOCK_SHARED), 0);
  EXPECT_EQ(v->document->lockState, 0);
  EXPECT_EQ(EditLockEdit(&h, 0), 0);
  EXPECT_EQ(EditUnlockEdit(&h, 0), 0);
}

TEST_F(ThreadHandoverTest, PostedCommandsRunInTheOrderPostedAndTheQueueHasABound) {
  DocView* v = make({"top"});
  EditHandle h = handleFor(v);
  std::vector<int> answers;
  std::thread poster([&] {
    for (size_t i = 1; i <= QUIL_POSTED_LIMIT + 1; ++i)
      answers.push_back(EditPostCommand(&h, "INSERT", std::to_string(i).c_str()));
  });
  poster.join();
  ASSERT_EQ(answers.size(), QUIL_POSTED_LIMIT + 1);
  for (size_t i = 0; i < QUIL_POSTED_LIMIT; ++i) ASSERT_EQ(answers[i], 0) << "post " << i + 1;
  EXPECT_EQ(answers.back(), -8) << "a post past the bound fails as out of storage does";
  EXPECT_EQ(lines(v->document).size(), 1u) << "nothing ran before the window thread took it";

  ASSERT_TRUE(pumpUntil([&] { return lines(v->document).size() == QUIL_POSTED_LIMIT + 1; }));
  std::vector<std::string> want{"top"};
  for (size_t i = 1; i <= QUIL_POSTED_LIMIT; ++i) want.push_back(std::to_string(i));
  EXPECT_EQ(lines(v->document), want);

  // Once taken, the queue has room again.
  int again = -1;
  std::thread later([&] { again = EditPostCommand(&h, "INSERT", "again"); });
  later.join();
  EXPECT_EQ(again, 0);
  ASSERT_TRUE(pumpUntil([&] { return lines(v->document).size() == QUIL_POSTED_LIMIT + 2; }));
  EXPECT_EQ(lines(v->document).back(), "again");
}

// A job's extension records whether it ran off the window thread.
std::atomic<bool> ranElsewhere{false};
std::thread::id windowThread;
void recordJobThread() {
  ranElsewhere = std::this_thread::get_id() != windowThread;
  EditSetStatus("checked");
}

TEST_F(ThreadHandoverTest, SubmitJobsStartAndEndThroughTheEventWindow) {
  DocView* v = make({"a"});
  windowThread = std::this_thread::get_id();
  probeSetHook(recordJobThread);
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
  probeSetHook(nullptr);
  // A job event that comes after its job has gone names no job.
  int notAJob = 0;
  lexjobevent(4109, &notAJob, 1);
  lexjobevent(4110, &notAJob, 1);
  EXPECT_EQ(lexjobcount(), 0);
}

}  // namespace
