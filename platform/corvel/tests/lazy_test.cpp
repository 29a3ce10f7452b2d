// A headless program without windows: its object windows, posts and sends, calls onto the
// window thread, loops and timers run without the window system, which comes up only when a
// window of its own is made, taking over what waits, what runs and what is started.
#include "corvel/corvel.h"
#include "front.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace corvel;

namespace {

// The test kit, which every test program links, asks for the window system at init: these
// tests are about a program that does not.
const bool g_lazy = [] {
  detail::setWindowSystemAtInit(false);
  return true;
}();

constexpr unsigned long kEnd = 4200;  // ends the loop whose token is the event's first parameter

// Logs the user events of its window; kEnd ends a loop.
struct LogHandler : IHandler {
  std::vector<unsigned long>* log;
  std::function<void(IEvent&)> also;
  explicit LogHandler(std::vector<unsigned long>* l) : log(l) {}
  bool dispatchHandlerEvent(IEvent& e) override {
    if (e.eventId() < IEvent::userBase) return false;
    log->push_back(e.eventId());
    if (also) also(e);
    if (e.eventId() == kEnd) IApplication::exitLoop(reinterpret_cast<const void*>(e.parameter1()));
    e.setResult(e.eventId() + 1);
    return true;
  }
};

// Every test: headless, initialized, the window system down.
class LazyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (detail::windowSystemIsUp()) GTEST_SKIP() << "needs a process of its own (ctest runs it so)";
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    IApplication::init();
    ASSERT_TRUE(IApplication::isInitialized());
    ASSERT_TRUE(IApplication::isHeadless());
    ASSERT_TRUE(IApplication::isWindowThread());
  }
  // Runs a loop with a bound: a loop still running after it fails the test.
  void runBounded(const void* token, unsigned long ms = 10000) {
    bool late = false;
    ITimer bound(
        [&] {
          late = true;
          IApplication::exitLoop(token);
        },
        ms);
    IApplication::runLoop(token);
    EXPECT_FALSE(late) << "the loop did not end by itself";
  }
};

TEST_F(LazyTest, PostsAndSendsFromThreadsReachTheObjectWindowInOrderAndADestroyedWindowReleasesItsSender) {
  std::vector<unsigned long> log;
  IObjectWindow window(7);
  LogHandler h(&log);
  h.handleEventsFor(&window);
  const char token = 0;
  const IWindow::Handle wh = window.handle();

  // On this thread a send runs at once.
  IEventResult r = 0;
  ASSERT_TRUE(IWindow::sendEvent(wh, 4101, 0, 0, &r));
  EXPECT_EQ(r, 4102u);
  for (unsigned long id = 4102; id < 4105; ++id) ASSERT_TRUE(IWindow::postEvent(wh, id, 0, 0));
  std::atomic<bool> sent{false};
  std::atomic<IEventResult> result{0};
  std::thread worker([&] {
    IEventResult res = 0;
    sent = IWindow::sendEvent(wh, 4105, 0, 0, &res);
    result = res;
    IWindow::postEvent(wh, kEnd, reinterpret_cast<IEventParameter>(&token), 0);
  });
  runBounded(&token);
  worker.join();
  EXPECT_EQ(log, (std::vector<unsigned long>{4101, 4102, 4103, 4104, 4105, kEnd}));
  EXPECT_TRUE(sent);
  EXPECT_EQ(result, 4106u);

  // A send waiting for a window that goes is released with false, and the handle answers no more.
  std::vector<unsigned long> doomedLog;
  auto* doomed = new IObjectWindow(8);
  LogHandler d(&doomedLog);
  d.handleEventsFor(doomed);
  const IWindow::Handle dh = doomed->handle();
  std::atomic<bool> done{false}, delivered{true};
  std::thread sender([&] {
    delivered = IWindow::sendEvent(dh, 4300, 0, 0, nullptr);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the event waits in the queue
  delete doomed;                                                // without being handled
  for (int i = 0; i < 5000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(done);
  sender.join();
  EXPECT_FALSE(delivered);
  IApplication::processEvents();
  EXPECT_TRUE(doomedLog.empty());
  EXPECT_EQ(IWindow::windowWithHandle(dh), nullptr);
  EXPECT_FALSE(IWindow::postEvent(dh, 4302, 0, 0));
  EXPECT_FALSE(IWindow::sendEvent(dh, 4302, 0, 0, &r));
  EXPECT_TRUE(window.isValid());
  // A window of the layer's own, never shown.
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(window.isEnabled());
  EXPECT_FALSE(window.hasFocus());
  EXPECT_FALSE(window.hasPointerCaptured());
  EXPECT_FALSE(detail::windowSystemIsUp());
}

TEST_F(LazyTest, ACallFromAThreadRunsOnTheWindowThreadAndItsExceptionReachesTheCaller) {
  IObjectWindow window(7);
  std::vector<unsigned long> log;
  LogHandler h(&log);
  h.handleEventsFor(&window);
  const char token = 0;
  std::string caught;
  std::atomic<bool> ranHere{false};
  int value = 0;
  std::thread worker([&] {
    IApplication::runOnWindowThread([&] {
      ranHere = IApplication::isWindowThread();
      value = 42;
    });
    try {
      IApplication::runOnWindowThread([] { throw std::runtime_error("refused"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    IWindow::postEvent(window.handle(), kEnd, reinterpret_cast<IEventParameter>(&token), 0);
  });
  runBounded(&token);
  worker.join();
  EXPECT_TRUE(ranHere);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(caught, "refused");
  EXPECT_FALSE(detail::windowSystemIsUp());
}

TEST_F(LazyTest, NestedLoopsEndAtTheirOwnTokenAndAnEndedOuterOneEndsWhenTheInnerOneReturns) {
  const char outer = 0, inner = 0;
  std::vector<std::string> log;
  ITimer start;
  ITimer endOuter, endInner;
  start.start(
      [&] {
        start.stop();
        log.push_back("inner starts");
        endOuter.start(
            [&] {
              endOuter.stop();
              IApplication::exitLoop(&outer);
              log.push_back(IApplication::isLoopRunning(&outer) ? "outer runs" : "outer ended");
              log.push_back(IApplication::isLoopRunning(&inner) ? "inner runs" : "inner ended");
              endInner.start(
                  [&] {
                    endInner.stop();
                    IApplication::exitLoop(&inner);
                  },
                  5);
            },
            5);
        IApplication::runLoop(&inner);
        log.push_back("inner returned");
      },
      1);
  runBounded(&outer);
  log.push_back("outer returned");
  EXPECT_EQ(log, (std::vector<std::string>{"inner starts", "outer ended", "inner runs", "inner returned",
                                           "outer returned"}));
  EXPECT_FALSE(IApplication::isLoopRunning(&outer));
  EXPECT_FALSE(detail::windowSystemIsUp());
}

TEST_F(LazyTest, TimersComeDueInTheOrderOfTheirTimesAndRepeatUntilStopped) {
  const char token = 0;
  std::vector<std::string> log;
  ITimer slow, fast, middle, repeating;
  int repeats = 0;
  auto once = [&](ITimer& t, const char* name) {
    t.stop();
    log.push_back(name);
    if (log.size() == 3) IApplication::exitLoop(&token);
  };
  slow.start([&] { once(slow, "slow"); }, 60);
  fast.start([&] { once(fast, "fast"); }, 10);
  middle.start([&] { once(middle, "middle"); }, 30);
  repeating.start([&] { ++repeats; }, 2);
  EXPECT_TRUE(repeating.isStarted());
  runBounded(&token);
  EXPECT_EQ(log, (std::vector<std::string>{"fast", "middle", "slow"}));
  EXPECT_GE(repeats, 3);
  repeating.stop();
  EXPECT_FALSE(repeating.isStarted());
  const int stoppedAt = repeats;
  IApplication::processEvents(20);
  EXPECT_EQ(repeats, stoppedAt);
  EXPECT_FALSE(detail::windowSystemIsUp());
}

// A window of the window system's own, made while a loop of the layer's own runs, a timer is
// started and events wait: the events arrive in order, the timer goes on, and the loop's token
// still ends it.
TEST_F(LazyTest, TheWindowSystemComesUpInTheMiddleAndTakesOverTheQueueTheTimerAndTheLoop) {
  std::vector<unsigned long> log;
  IObjectWindow window(7);
  LogHandler h(&log);
  h.handleEventsFor(&window);
  const char token = 0;
  std::unique_ptr<IFrameWindow> frame;
  bool upBefore = true, upAfter = false;
  std::atomic<int> ticks{0};
  int ticksWhenUp = -1;
  ITimer timer([&] { ++ticks; }, 2);
  std::thread worker;
  h.also = [&](IEvent& e) {
    if (e.eventId() != 4102) return;
    upBefore = detail::windowSystemIsUp();
    frame = std::make_unique<IFrameWindow>("lazy", 9);
    upAfter = detail::windowSystemIsUp();
    ticksWhenUp = ticks;
    // Posted from a thread once the window system is up: behind what waited.
    worker = std::thread([&] {
      IWindow::postEvent(window.handle(), 4105, 0, 0);
      IWindow::postEvent(window.handle(), 4106, 0, 0);
    });
  };
  for (unsigned long id = 4101; id <= 4104; ++id) ASSERT_TRUE(IWindow::postEvent(window.handle(), id, 0, 0));
  // A wait pointer asked for with no window to show it on is shown once there are windows.
  IApplication::setWaitPointer(true);
  EXPECT_TRUE(IApplication::isWaitPointerShown());
  EXPECT_FALSE(detail::windowSystemIsUp());
  // Ends the loop once the timer went on after the window system came up.
  bool ended = false;
  ITimer ender(
      [&] {
        if (ended || log.size() < 6 || ticksWhenUp < 0 || ticks < ticksWhenUp + 3) return;
        ended = true;
        IWindow::postEvent(window.handle(), kEnd, reinterpret_cast<IEventParameter>(&token), 0);
      },
      5);
  runBounded(&token);
  if (worker.joinable()) worker.join();
  EXPECT_FALSE(upBefore);
  EXPECT_TRUE(upAfter);
  EXPECT_TRUE(detail::windowSystemIsUp());
  EXPECT_TRUE(frame && frame->isValid());
  ASSERT_GE(log.size(), 7u);
  EXPECT_EQ(std::vector<unsigned long>(log.begin(), log.begin() + 7),
            (std::vector<unsigned long>{4101, 4102, 4103, 4104, 4105, 4106, kEnd}));
  EXPECT_FALSE(IApplication::isLoopRunning(&token));
  EXPECT_TRUE(IApplication::isWaitPointerShown());  // now the window system's
  IApplication::setWaitPointer(false);
  EXPECT_FALSE(IApplication::isWaitPointerShown());
  // From now on through Qt: a send from a thread and a call still arrive.
  std::atomic<bool> sent{false};
  IEventResult r = 0;
  const char again = 0;
  std::thread sender([&] {
    sent = IWindow::sendEvent(window.handle(), 4110, 0, 0, &r);
    IWindow::postEvent(window.handle(), kEnd, reinterpret_cast<IEventParameter>(&again), 0);
  });
  runBounded(&again);
  sender.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(r, 4111u);
}

// A send from another thread whose handler destroys the window was handled: its sender hears
// so, with the handler's result.
TEST_F(LazyTest, ASendWhoseHandlerDestroysTheWindowIsDelivered) {
  auto* window = new IObjectWindow(7);
  std::vector<unsigned long> log;
  LogHandler h(&log);
  h.also = [&](IEvent& e) {
    if (e.eventId() == 4101) {
      delete window;
      window = nullptr;
    }
  };
  h.handleEventsFor(window);
  const IWindow::Handle wh = window->handle();
  const char token = 0;
  std::atomic<bool> delivered{false};
  std::atomic<IEventResult> result{0};
  std::thread sender([&] {
    IEventResult r = 0;
    delivered = IWindow::sendEvent(wh, 4101, 0, 0, &r);
    result = r;
    IApplication::runOnWindowThread([&] { IApplication::exitLoop(&token); });
  });
  runBounded(&token);
  sender.join();
  EXPECT_EQ(log, (std::vector<unsigned long>{4101}));
  EXPECT_EQ(window, nullptr);
  EXPECT_TRUE(delivered);
  EXPECT_EQ(result, 4102u);
}

// The window system comes up inside the inner of two loops of the layer's own: the inner one
// goes on as a loop of the window system, and so does the outer one once the inner returns;
// each still ends at its own token.
TEST_F(LazyTest, TheWindowSystemComingUpInAnInnerLoopTakesOverBothLoops) {
  std::vector<unsigned long> log;
  IObjectWindow window(7);
  LogHandler h(&log);
  const char outer = 0, inner = 0;
  std::unique_ptr<IFrameWindow> frame;
  std::vector<std::string> steps;
  auto end = [&](const char* token) {
    IWindow::postEvent(window.handle(), kEnd, reinterpret_cast<IEventParameter>(token), 0);
  };
  h.also = [&](IEvent& e) {
    if (e.eventId() == 4101) {
      IWindow::postEvent(window.handle(), 4102, 0, 0);
      IApplication::runLoop(&inner);
      steps.push_back(detail::windowSystemIsUp() ? "inner returned up" : "inner returned down");
      end(&outer);
    } else if (e.eventId() == 4102) {
      frame = std::make_unique<IFrameWindow>("lazy", 9);
      steps.push_back(IApplication::isLoopRunning(&inner) && IApplication::isLoopRunning(&outer) ? "both run"
                                                                                                  : "not both");
      end(&inner);
    }
  };
  h.handleEventsFor(&window);
  ASSERT_TRUE(IWindow::postEvent(window.handle(), 4101, 0, 0));
  runBounded(&outer);
  EXPECT_EQ(steps, (std::vector<std::string>{"both run", "inner returned up"}));
  EXPECT_EQ(log, (std::vector<unsigned long>{4101, 4102, kEnd, kEnd}));
  EXPECT_FALSE(IApplication::isLoopRunning(&outer));
  EXPECT_FALSE(IApplication::isLoopRunning(&inner));
  EXPECT_TRUE(detail::windowSystemIsUp());
}

// A question for the window system asked on another thread brings it up on the window thread,
// while a loop of the layer's own runs there.
TEST_F(LazyTest, AQuestionFromAnotherThreadBringsTheWindowSystemUpOnTheWindowThread) {
  IObjectWindow window(7);
  std::vector<unsigned long> log;
  LogHandler h(&log);
  h.handleEventsFor(&window);
  const char token = 0;
  std::atomic<int> width{0};
  std::atomic<bool> upThere{false};
  std::thread worker([&] {
    width = IApplication::desktopWidth();
    IApplication::runOnWindowThread([&] { upThere = detail::windowSystemIsUp() && IApplication::isWindowThread(); });
    IWindow::postEvent(window.handle(), kEnd, reinterpret_cast<IEventParameter>(&token), 0);
  });
  runBounded(&token);
  worker.join();
  EXPECT_GT(width, 0);
  EXPECT_TRUE(upThere);
  EXPECT_TRUE(IApplication::isWindowThread());
  EXPECT_EQ(log, (std::vector<unsigned long>{kEnd}));
}

// Posts from another thread that go on while the window system comes up arrive all and in the
// order they were posted, and so do the sends among them.
TEST_F(LazyTest, PostsFromAThreadWhileTheWindowSystemComesUpKeepTheirOrder) {
  std::vector<unsigned long> log;
  IObjectWindow window(7);
  LogHandler h(&log);
  std::unique_ptr<IFrameWindow> frame;
  std::atomic<bool> started{false};
  h.also = [&](IEvent& e) {
    if (e.eventId() == 4101) {
      for (int i = 0; i < 5000 && !started; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      frame = std::make_unique<IFrameWindow>("lazy", 9);
    }
  };
  h.handleEventsFor(&window);
  const char token = 0;
  const IWindow::Handle wh = window.handle();
  ASSERT_TRUE(IWindow::postEvent(wh, 4101, 0, 0));
  constexpr unsigned long kLast = 4101 + 3000;
  std::atomic<int> notDelivered{0};
  std::thread worker([&] {
    for (unsigned long id = 4102; id <= kLast; ++id) {
      if (id == 4110) started = true;
      if (id % 100 == 0) {
        if (!IWindow::sendEvent(wh, id, 0, 0, nullptr)) ++notDelivered;
      } else {
        IWindow::postEvent(wh, id, 0, 0);
      }
    }
    IWindow::postEvent(wh, kEnd, reinterpret_cast<IEventParameter>(&token), 0);
  });
  runBounded(&token);
  worker.join();
  EXPECT_TRUE(detail::windowSystemIsUp());
  EXPECT_EQ(notDelivered, 0);
  ASSERT_EQ(log.size(), kLast - 4101 + 2);
  for (std::size_t i = 0; i + 1 < log.size(); ++i) ASSERT_EQ(log[i], 4101 + i) << i;
  EXPECT_EQ(log.back(), kEnd);
}

// processEvents on another thread handles nothing of the window thread's: its events and
// timers stay for the window thread.
TEST_F(LazyTest, ProcessEventsOnAnotherThreadLeavesTheWindowThreadsEventsAlone) {
  IObjectWindow window(7);
  std::vector<unsigned long> log;
  LogHandler h(&log);
  std::vector<std::thread::id> where;
  h.also = [&](IEvent&) { where.push_back(std::this_thread::get_id()); };
  h.handleEventsFor(&window);
  ASSERT_TRUE(IWindow::postEvent(window.handle(), 4101, 0, 0));
  int ticks = 0;
  ITimer timer([&] { ++ticks; }, 0);
  std::thread worker([] {
    IApplication::processEvents();
    IApplication::processEvents(20);
  });
  worker.join();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(ticks, 0);
  IApplication::processEvents();
  EXPECT_EQ(log, (std::vector<unsigned long>{4101}));
  EXPECT_EQ(where, (std::vector<std::thread::id>{std::this_thread::get_id()}));
  EXPECT_GT(ticks, 0);
}

// A queue that never empties (a handler that posts to itself) still lets timers come due, and
// a timer due every time round still lets the queue through: each turn takes what waited and
// then the timers that are due, as the window system's loop does.
TEST_F(LazyTest, ABusyQueueAndATimerWithoutIntervalDoNotStarveEachOther) {
  IObjectWindow window(7);
  const char token = 0;
  constexpr unsigned long kAgain = 4101;
  long events = 0;
  bool fired = false;
  struct Again : IHandler {
    std::function<void()> fn;
    bool dispatchHandlerEvent(IEvent& e) override {
      if (e.eventId() != kAgain) return false;
      fn();
      return true;
    }
  } again;
  again.fn = [&] {
    // A bound by count: a starved timer must not hang the test.
    if (++events < 100000 && !fired) IWindow::postEvent(window.handle(), kAgain, 0, 0);
    else IApplication::exitLoop(&token);
  };
  again.handleEventsFor(&window);
  ITimer soon([&] { fired = true; }, 1);
  long zeroTicks = 0;
  ITimer always([&] { ++zeroTicks; }, 0);
  ASSERT_TRUE(IWindow::postEvent(window.handle(), kAgain, 0, 0));
  runBounded(&token);
  EXPECT_TRUE(fired) << "the timer never came due while the queue was busy (" << events << " events)";
  EXPECT_GT(zeroTicks, 0);
  EXPECT_GT(events, 1);
  EXPECT_FALSE(detail::windowSystemIsUp());
}

// IApplication::exit from another thread ends a loop of the layer's own that waits for work.
TEST_F(LazyTest, AnExitFromAnotherThreadEndsAWaitingLoop) {
  IObjectWindow window(7);
  std::vector<unsigned long> log;
  LogHandler h(&log);
  std::atomic<bool> running{false};
  h.also = [&](IEvent&) { running = true; };
  h.handleEventsFor(&window);
  const char token = 0;
  ASSERT_TRUE(IWindow::postEvent(window.handle(), 4101, 0, 0));
  std::thread worker([&] {
    for (int i = 0; i < 5000 && !running; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the loop waits again
    IApplication::exit(3);
  });
  runBounded(&token, 3000);
  worker.join();
  EXPECT_FALSE(IApplication::isLoopRunning(&token));
  EXPECT_FALSE(detail::windowSystemIsUp());
}

// IApplication::shutdown releases what other threads wait for (a send, a call) instead of
// leaving them waiting for a window thread that has gone; a send after it fails at once.
TEST_F(LazyTest, ShutdownReleasesTheSendersAndCallersThatWait) {
  IObjectWindow window(7);
  std::vector<unsigned long> log;
  LogHandler h(&log);
  h.handleEventsFor(&window);
  const IWindow::Handle wh = window.handle();
  std::atomic<bool> sendDone{false}, delivered{true}, callDone{false};
  std::string callError;
  std::thread sender([&] {
    delivered = IWindow::sendEvent(wh, 4101, 0, 0, nullptr);
    sendDone = true;
  });
  std::thread caller([&] {
    try {
      IApplication::runOnWindowThread([] {});
    } catch (const IInvalidRequest& e) {
      callError = e.what();
    }
    callDone = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // both wait in the queue
  IApplication::shutdown();
  for (int i = 0; i < 3000 && !(sendDone && callDone); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool released = sendDone && callDone;
  if (!released) {
    // Let them go, so that the test ends.
    IApplication::init();
    while (!(sendDone && callDone)) IApplication::processEvents(10);
  }
  sender.join();
  caller.join();
  EXPECT_TRUE(released);
  EXPECT_FALSE(delivered);
  EXPECT_FALSE(callError.empty());
  EXPECT_TRUE(log.empty());
  if (!released) return;
  std::atomic<bool> lateDone{false}, lateDelivered{true};
  std::thread late([&] {
    lateDelivered = IWindow::sendEvent(wh, 4102, 0, 0, nullptr);
    lateDone = true;
  });
  for (int i = 0; i < 3000 && !lateDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!lateDone) {
    IApplication::init();
    while (!lateDone) IApplication::processEvents(10);
  }
  late.join();
  EXPECT_FALSE(lateDelivered);
  EXPECT_FALSE(IApplication::isInitialized());
}

// processEvents that brings the window system up on the way still handles what waited.
TEST_F(LazyTest, ProcessEventsHandlesWhatWaitedWhenTheWindowSystemComesUpOnTheWay) {
  std::vector<unsigned long> log;
  IObjectWindow window(7);
  LogHandler h(&log);
  std::unique_ptr<IFrameWindow> frame;
  h.also = [&](IEvent& e) {
    if (e.eventId() == 4101) frame = std::make_unique<IFrameWindow>("lazy", 9);
  };
  h.handleEventsFor(&window);
  for (unsigned long id = 4101; id <= 4103; ++id) ASSERT_TRUE(IWindow::postEvent(window.handle(), id, 0, 0));
  IApplication::processEvents();
  EXPECT_TRUE(detail::windowSystemIsUp());
  EXPECT_EQ(log, (std::vector<unsigned long>{4101, 4102, 4103}));
}

// What a program queued and started before IApplication::init brought the window system up at
// once goes on in it.
TEST(LazyInit, WhatWaitsBeforeTheWindowSystemComesUpAtInitGoesOnInIt) {
  if (IApplication::isInitialized()) GTEST_SKIP() << "needs a process of its own (ctest runs it so)";
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::vector<unsigned long> log;
  IObjectWindow window(7);
  LogHandler h(&log);
  h.handleEventsFor(&window);
  const char token = 0;
  ASSERT_TRUE(IWindow::postEvent(window.handle(), 4101, 0, 0));
  int ticks = 0;
  ITimer timer(
      [&] {
        if (++ticks == 2) IWindow::postEvent(window.handle(), kEnd, reinterpret_cast<IEventParameter>(&token), 0);
      },
      2);
  detail::setWindowSystemAtInit(true);
  IApplication::init();
  detail::setWindowSystemAtInit(false);
  EXPECT_TRUE(detail::windowSystemIsUp());
  bool late = false;
  ITimer bound(
      [&] {
        late = true;
        IApplication::exitLoop(&token);
      },
      10000);
  IApplication::runLoop(&token);
  EXPECT_FALSE(late);
  EXPECT_EQ(log, (std::vector<unsigned long>{4101, kEnd}));
  EXPECT_GE(ticks, 2);
}

// IApplication::exit before init has nothing to end: the loops of the application made after
// it run as usual.
TEST(LazyInit, AnExitBeforeInitEndsNothing) {
  if (IApplication::isInitialized()) GTEST_SKIP() << "needs a process of its own (ctest runs it so)";
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  IApplication::exit(1);
  detail::setWindowSystemAtInit(true);
  IApplication::init();
  detail::setWindowSystemAtInit(false);
  std::vector<unsigned long> log;
  IObjectWindow window(7);
  LogHandler h(&log);
  h.handleEventsFor(&window);
  const char token = 0;
  ASSERT_TRUE(IWindow::postEvent(window.handle(), kEnd, reinterpret_cast<IEventParameter>(&token), 0));
  bool late = false;
  ITimer bound(
      [&] {
        late = true;
        IApplication::exitLoop(&token);
      },
      10000);
  IApplication::runLoop(&token);
  EXPECT_FALSE(late);
  EXPECT_EQ(log, (std::vector<unsigned long>{kEnd}));
}

// Code page 1252 text needs no window system. UTF-8 that is not well formed gives one
// replacement for each byte of what is wrong, and a byte order mark at the start is dropped.
TEST_F(LazyTest, TextConvertsWithoutTheWindowSystem) {
  const struct {
    const char* utf8;
    const char* cp1252;
  } cases[] = {
      {"a\xC3\xA9\xE2\x82\xAC", "a\xE9\x80"},
      {"\xEF\xBB\xBF" "a", "a"},
      {"a\xEF\xBB\xBF", "a?"},
      {"\xF0\x9F\x98\x80!", "?!"},     // beyond the code page
      {"\xE0\xA0" "a", "??a"},          // cut short
      {"\xC0\xAF", "??"},               // an overlong form
      {"\xED\xA0\x80", "???"},         // a surrogate
      {"\x80\xBF", "??"},               // continuation bytes alone
      {"\xF4\x90\x80\x80", "????"},   // beyond U+10FFFF
  };
  for (const auto& [utf8, cp1252] : cases) EXPECT_EQ(utf8ToCp1252(utf8, '?'), cp1252) << utf8;
  EXPECT_EQ(utf8ToCp1252("\xE0\xA0" "a", 0), "a");
  EXPECT_EQ(cp1252ToUtf8("a\x80\x81\xE9"), "a\xE2\x82\xAC\xEF\xBF\xBD\xC3\xA9");
  EXPECT_FALSE(detail::windowSystemIsUp());
}

// A program that asks a window system question comes up there too, and answers as with windows.
TEST_F(LazyTest, TheFocusGivenToAnObjectWindowIsNoErrorAndNeedsNoWindowSystem) {
  IObjectWindow w(7);
  EXPECT_NO_THROW(w.setFocus());
  EXPECT_FALSE(w.hasFocus());
  EXPECT_TRUE(w.isValid());
  EXPECT_FALSE(detail::windowSystemIsUp());
}

TEST_F(LazyTest, AQuestionForTheWindowSystemBringsItUp) {
  EXPECT_FALSE(detail::windowSystemIsUp());
  EXPECT_GT(IApplication::desktopWidth(), 0);
  EXPECT_TRUE(detail::windowSystemIsUp());
  EXPECT_TRUE(IApplication::isHeadless());
}

// The fonts the system has are the window system's to tell: asking for them brings it up, and
// the answer is the one a program with windows gets.
TEST_F(LazyTest, TheSystemsFontsBringTheWindowSystemUp) {
  const std::vector<std::string> families = IFont::families();
  EXPECT_TRUE(detail::windowSystemIsUp());
  ASSERT_FALSE(families.empty());
  const std::string face = IFont().actualName();
  EXPECT_NE(std::find(families.begin(), families.end(), face), families.end()) << face;
  EXPECT_FALSE(IFont::pointSizes(face).empty());
}
TEST_F(LazyTest, TheSizesOfAFaceBringTheWindowSystemUp) {
  EXPECT_FALSE(IFont::pointSizes("").empty());
  EXPECT_TRUE(detail::windowSystemIsUp());
}

// Nobody can answer a box or a file dialog of a headless program: each answers at once and says
// so on standard error, and needs no window system for it.
TEST_F(LazyTest, BoxesAndFileDialogsAnswerAtOnceWithoutTheWindowSystem) {
  testing::internal::CaptureStderr();
  IMessageBox box(nullptr);
  box.setTitle("T");
  EXPECT_EQ(box.show("a\nb", IMessageBox::yesNoCancelButton), IMessageBox::cancel);
  EXPECT_EQ(box.show("c", IMessageBox::yesNoButton | IMessageBox::defButton2), IMessageBox::no);
  std::vector<std::string> chosen{"x"};
  IFileDialog::Settings s;
  s.title = "Open";
  EXPECT_FALSE(IFileDialog::show(nullptr, s, chosen));
  EXPECT_TRUE(chosen.empty());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("corvel: message box \"T\": a b -> Cancel\n"), std::string::npos) << err;
  EXPECT_NE(err.find("corvel: message box \"T\": c -> No\n"), std::string::npos) << err;
  EXPECT_NE(err.find("corvel: file dialog \"Open\" -> Cancel\n"), std::string::npos) << err;
  EXPECT_FALSE(detail::windowSystemIsUp());
}

// An empty image is the front's own: asking it anything, copying it and drawing on it answer as
// for a null picture, and a made one copies into and out of it.
TEST_F(LazyTest, AnEmptyImageAnswersAsANullPicture) {
  IImage empty;
  EXPECT_TRUE(empty.isNull());
  EXPECT_EQ(empty.size(), ISize(0, 0));
  EXPECT_EQ(empty.pixel(0, 0), IColor());
  EXPECT_EQ(empty.countPixelsNot(IColor::black, IRectangle(0, 0, 4, 4)), 0);
  EXPECT_FALSE(empty.savePng("/nonexistent/x.png"));
  IImage copy(empty), moved(std::move(copy));
  EXPECT_TRUE(moved.isNull());
  EXPECT_TRUE(copy.isNull());
  EXPECT_FALSE(detail::windowSystemIsUp());

  IImage made(ISize(2, 3), IColor::red);
  IImage into;
  into = made;
  EXPECT_EQ(into.size(), ISize(2, 3));
  EXPECT_EQ(into.pixel(1, 2), IColor::red);
  into = empty;
  EXPECT_TRUE(into.isNull());
  made = std::move(into);
  EXPECT_TRUE(made.isNull());
  EXPECT_THROW(IGraphicContext gc(empty), IInvalidRequest);
}

}  // namespace
