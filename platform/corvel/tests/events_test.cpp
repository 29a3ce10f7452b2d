// User events across threads, nested loops, timers and the order of handlers.
#include "support.h"

#include <QGuiApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace corvel;

namespace {

// Records the editor-style events 4096-4113 it sees, on which thread, and answers p1 * 2.
class Recorder : public IHandler {
 public:
  // Entry i here and entry i of p1s belong to the same event.
  std::vector<unsigned long> ids;
  std::vector<IEventParameter> p1s;
  // Atomic because a worker reads it while the handler sets it on the window thread.
  std::atomic<bool> ran{false};
  std::thread::id thread;
  bool dispatchHandlerEvent(IEvent& e) override {
    // Returning false leaves other events, such as commands, to the remaining handlers on the same
    // window.
    if (e.eventId() < 4096 || e.eventId() > 4113) return false;
    ids.push_back(e.eventId());
    p1s.push_back(e.parameter1());
    thread = std::this_thread::get_id();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a slow handler: the sender must wait
    // Set only after the sleep, so a sender released too early would still read false.
    ran = true;
    e.setResult(e.parameter1() * 2);
    return true;
  }
};

class Commands : public ICommandHandler {
 public:
  std::vector<unsigned long> ids;
  std::vector<ICommandEvent::Source> sources;
  // What command() returns: true ends the dispatch, false lets the next older handler see the
  // command too.
  bool consume = true;

 protected:
  bool command(ICommandEvent& e) override {
    ids.push_back(e.commandId());
    sources.push_back(e.source());
    return consume;
  }
};

}  // namespace

TEST_F(CorvelTest, EventSentFromWorkerReturnsAfterTheWindowThreadRanItsHandler) {
  IObjectWindow events(1);
  Recorder rec;
  rec.handleEventsFor(&events);
  // The handle is fetched before the worker starts; the worker then uses this value and never
  // touches the window object.
  IWindow::Handle h = events.handle();

  std::atomic<bool> done{false}, ranWhenReturned{false}, delivered{false};
  IEventResult result = 0;
  std::thread worker([&] {
    delivered = IWindow::sendEvent(h, 4103, 21, 0, &result);
    ranWhenReturned = rec.ran.load();
    done = true;
  });
  // This is the window thread, so it has to process events while it waits. Joining at once would
  // deadlock: the worker sits in sendEvent() until the handler has run here.
  EXPECT_TRUE(testkit::waitFor([&] { return done.load(); }, 5000));
  worker.join();
  EXPECT_TRUE(delivered);
  EXPECT_TRUE(ranWhenReturned);
  EXPECT_EQ(result, 42u);
  EXPECT_EQ(rec.thread, std::this_thread::get_id());  // handled on the window thread
}

TEST_F(CorvelTest, TenPostedEventsArriveInTheOrderPosted) {
  IObjectWindow events(1);
  Recorder rec;
  rec.handleEventsFor(&events);
  IWindow::Handle h = events.handle();
  std::thread worker([&] {
    // Ids alternate between 4096 and 4107 while parameter 1 counts from 0 to 9, so a swap of any
    // two events shows up below.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(IWindow::postEvent(h, 4096 + (i % 2) * 11, i));
  });
  // Joining without processing events works here because postEvent() only queues and does not wait
  // for the handler.
  worker.join();
  EXPECT_TRUE(rec.ids.empty());  // posting never runs the handler itself
  EXPECT_TRUE(testkit::waitFor([&] { return rec.ids.size() == 10; }));
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(rec.p1s[i], IEventParameter(i));
    EXPECT_EQ(rec.ids[i], 4096u + (i % 2) * 11);
  }
}

TEST_F(CorvelTest, SendOnTheWindowThreadRunsAtOnceAndPostedCommandsReachCommandHandlers) {
  IObjectWindow events(1);
  Recorder rec;
  Commands cmds;
  rec.handleEventsFor(&events);
  cmds.handleEventsFor(&events);
  // No loop has to run for this: the handler is called directly and 8 comes back as 16.
  EXPECT_EQ(events.sendEvent(4110, 8), 16u);
  ASSERT_EQ(rec.ids.size(), 1u);

  // Parameter 1 of a command event arrives as its commandId().
  events.postEvent(IEvent::command, 341);
  EXPECT_TRUE(cmds.ids.empty());
  EXPECT_TRUE(testkit::waitFor([&] { return !cmds.ids.empty(); }));
  EXPECT_EQ(cmds.ids, std::vector<unsigned long>{341});
}

TEST_F(CorvelTest, SenderIsReleasedWhenTheWindowGoesAwayAndStaleHandlesFail) {
  auto* events = new IObjectWindow(1);
  Recorder rec;
  rec.handleEventsFor(events);
  IWindow::Handle h = events->handle();
  // delivered starts as true, so only a false returned by sendEvent() can satisfy the check at the
  // end.
  std::atomic<bool> done{false}, delivered{true};
  std::thread worker([&] {
    delivered = IWindow::sendEvent(h, 4100, 1, 0, nullptr);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the event waits in the queue
  delete events;                                                // without being handled
  EXPECT_TRUE(testkit::waitFor([&] { return done.load(); }, 5000));
  worker.join();
  EXPECT_FALSE(delivered);
  EXPECT_TRUE(rec.ids.empty());
  // A handle may outlive its window; posting, sending and lookup then report failure instead of
  // reaching the deleted object.
  EXPECT_FALSE(IWindow::postEvent(h, 4096));
  EXPECT_FALSE(IWindow::sendEvent(h, 4096, 0, 0));
  EXPECT_EQ(IWindow::windowWithHandle(h), nullptr);
  EXPECT_TRUE(rec.windows().empty());  // the handler forgot the window
}

TEST_F(CorvelTest, NestedLoopsEndAtTheirOwnToken) {
  // Only the addresses matter: each loop is identified by the pointer it was started with.
  int outer = 0, inner = 0;
  std::vector<std::string> log;
  ITimer t;
  t.start(
      [&] {
        // Stopped first, since the inner loop processes timers as well and would otherwise enter
        // this function again.
        t.stop();
        log.push_back("inner starts");
        ITimer t2;
        t2.start(
            [&] {
              t2.stop();
              IApplication::exitLoop(&outer);  // the outer loop must wait for the inner one
              log.push_back(IApplication::isLoopRunning(&inner) ? "inner still runs" : "inner ended early");
              IApplication::exitLoop(&inner);
            },
            1);
        // Blocks inside the timer function until t2 ends the inner loop. The outer loop, already
        // told to exit, can return only after this function does.
        IApplication::runLoop(&inner);
        log.push_back("inner returned");
      },
      1);
  IApplication::runLoop(&outer);
  log.push_back("outer returned");
  EXPECT_EQ(log, (std::vector<std::string>{"inner starts", "inner still runs", "inner returned", "outer returned"}));
  EXPECT_FALSE(IApplication::isLoopRunning(&outer));
}

TEST_F(CorvelTest, TimerRepeatsUntilStopped) {
  int ticks = 0;
  ITimer t([&] { ++ticks; }, 5);
  EXPECT_TRUE(t.isStarted());
  EXPECT_TRUE(testkit::waitFor([&] { return ticks >= 3; }));
  t.stop();
  // The 30 ms that follow would hold about six periods of 5 ms, so a timer still running would
  // raise the count.
  int seen = ticks;
  testkit::processEvents(30);
  EXPECT_EQ(ticks, seen);
}

TEST_F(CorvelTest, NewestHandlerFirstAndAThrowingHandlerGoesToTheExceptionFunction) {
  IObjectWindow w(1);
  Commands older, newer;
  older.handleEventsFor(&w);
  newer.handleEventsFor(&w);
  // Command 7 is passed on and reaches both handlers; command 8 stops at the newer one, so the
  // older count stays at 1.
  newer.consume = false;
  w.sendEvent(IEvent::command, 7);
  EXPECT_EQ(newer.ids.size(), 1u);
  EXPECT_EQ(older.ids.size(), 1u);
  newer.consume = true;
  w.sendEvent(IEvent::command, 8);
  EXPECT_EQ(older.ids.size(), 1u);  // consumed by the newer one

  struct Thrower : IHandler {
    bool dispatchHandlerEvent(IEvent& e) override {
      if (e.eventId() == 4200) throw IInvalidRequest("boom");
      return false;
    }
  } thrower;
  struct Catcher : IWindow::ExceptionFn {
    std::string what;
    // Returning true reports the exception as dealt with, so it does not leave sendEvent().
    bool handleException(const std::exception& x, IEvent&) override {
      what = x.what();
      return true;
    }
  } catcher;
  thrower.handleEventsFor(&w);
  // The function is shared by all windows and catcher is a local, so the old one must be put back
  // before this test returns.
  IWindow::ExceptionFn* old = IWindow::setExceptionFunction(&catcher);
  EXPECT_NO_THROW(w.sendEvent(4200));
  IWindow::setExceptionFunction(old);
  EXPECT_EQ(catcher.what, "boom");
}

TEST_F(CorvelTest, RunOnWindowThreadFromWorkerRunsThereAndPassesExceptionsBack) {
  std::thread::id ranOn;
  bool threw = false;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    IApplication::runOnWindowThread([&] { ranOn = std::this_thread::get_id(); });
    try {
      // The lambda throws on the window thread, yet the exception surfaces in this call, where the
      // worker can catch it by its own type.
      IApplication::runOnWindowThread([] { throw IInvalidParameter("bad"); });
    } catch (const IInvalidParameter&) {
      threw = true;
    }
    done = true;
  });
  // runOnWindowThread() holds the worker until its function has run, so this thread must process
  // events before it joins.
  EXPECT_TRUE(testkit::waitFor([&] { return done.load(); }, 5000));
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(threw);
}

// A library loaded by a program with no message loop of its own: the layer starts a window
// thread, and a message box shown from the library's thread is answered there.
TEST(CorvelNoApplication, MessageBoxFromAThreadOfItsOwnGetsAWindowThread) {
  // Once the layer is initialized, a first call can no longer be the one that starts the window
  // thread.
  if (IApplication::isInitialized()) GTEST_SKIP() << "needs a process of its own (ctest runs it so)";
  testkit::TestResponder answers;
  answers.answerMessageBox(IMessageBox::retry);
  std::thread::id uiThread;
  IApplication::runOnWindowThread([&] { uiThread = std::this_thread::get_id(); });
  EXPECT_NE(uiThread, std::this_thread::get_id());
  EXPECT_TRUE(IApplication::isInitialized());
  IMessageBox::Response r = IMessageBox::unknown;
  std::thread box([&] { r = IMessageBox(nullptr).setTitle("Debugger").show("Retry?", IMessageBox::retryCancelButton); });
  // A plain join is enough here: the window thread is another one and processes events by itself.
  box.join();
  EXPECT_EQ(r, IMessageBox::retry);
  // Windows made through the call live on that thread.
  IWindow::Handle h = 0;
  // Only the handle leaves the lambda. The window stays allocated and is deleted below by a
  // lookup, again on the window thread.
  IApplication::runOnWindowThread([&] { h = (new IObjectWindow(5))->handle(); });
  // Starts at 1 so that the 0 below must have been written by the call; with no handler attached,
  // the event still counts as delivered.
  IEventResult res = 1;
  EXPECT_TRUE(IWindow::sendEvent(h, 4096, 0, 0, &res));
  EXPECT_EQ(res, 0u);
  IApplication::runOnWindowThread([&] { delete IWindow::windowWithHandle(h); });
  IApplication::shutdown();
}

// With no display named anywhere, the layer comes up on the offscreen platform instead of
// letting the window system end the process.
TEST(CorvelNoApplication, NoDisplayFallsBackToTheOffscreenPlatform) {
  if (IApplication::isInitialized()) GTEST_SKIP() << "needs a process of its own (ctest runs it so)";
  // This has to come before init(), because Qt picks its platform when the application object is
  // created.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(name);
  IApplication::init();
  ASSERT_TRUE(IApplication::isInitialized());
  EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
  IObjectWindow window(7);
  IEventResult res = 1;
  EXPECT_TRUE(IWindow::sendEvent(window.handle(), 4096, 0, 0, &res));
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// A timer's function may start the timer again with another function (the autosave timer
// rescheduling itself) and go on using what it captured.
TEST_F(CorvelTest, ATimerFunctionMayReplaceItselfWhileItRuns) {
  std::vector<std::string> log;
  std::string first = "first", second = "second";
  ITimer t;
  bool replaced = false;
  t.start(
      [&t, &log, &first, &second, &replaced] {
        // If the old function were still installed, its next runs would end here and log nothing,
        // so the wait below would fail.
        if (replaced) return;
        replaced = true;
        // start() replaces the function that is running, so the timer must keep the old one alive
        // until it returns; the next line still reads log and first through its captures. The new
        // function stops the timer, which keeps "second" to a single entry.
        t.start([&t, &log, &second] { log.push_back(second); t.stop(); }, 1);
        log.push_back(first);  // after start() replaced this very function
      },
      1);
  EXPECT_TRUE(testkit::waitFor([&] { return log.size() >= 2; }));
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}
