// The application, nested loops, calls onto the window thread, and timers, without the window
// system: a program that makes no window (a headless batch run) never loads it. It comes up on
// the first thing that needs it; then the queue, the timers and the running loops go over to it.
#include "front.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>

namespace corvel {
using namespace detail;

namespace {

using Clock = std::chrono::steady_clock;
long long nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

struct LoopRecord {
  const void* token;
  bool exitRequested = false;
  void* qtLoop = nullptr;  // the Qt loop it became once the window system came up
};

struct AppState {
  std::vector<std::string> args{"vant"};
  std::atomic<bool> initialized{false};
  std::atomic<bool> up{false};
  std::thread::id windowThread;
  // A window thread of the layer's own, for programs that have none.
  std::thread uiThread;
  bool ownThread = false;
  // Set when the process ends: the window thread then leaves the application object be, since
  // the window system's own clean-up may have run already.
  std::atomic<bool> ending{false};

  // The window thread's queue while the window system is down, and the lock that also orders
  // each entry's fields with its handling (and, once up, with Qt's queue).
  std::mutex queueLock;
  std::condition_variable queued;
  std::deque<QueuedItem*> queue;

  // Window thread only.
  std::vector<std::unique_ptr<LoopRecord>> loops;
  std::vector<TimerState*> timers;  // started, while the window system is down
  unsigned long long timerOrder = 0;
  // The turn handleOne is in (under queueLock): how many of the entries that waited when it
  // began are still to come, or, in its timers' part, when that began and the last start order
  // that counts.
  bool turnStarted = false, timersTurn = false;
  std::size_t turnEntries = 0;
  long long turnNs = 0;
  unsigned long long turnOrder = 0;
  // exit() was called, from any thread: loops end until run() starts again.
  std::atomic<bool> quitNow{false};
  int exitCode = 0;  // under queueLock
  // shutdown() ended the application: what is posted until init is dropped, its senders released.
  bool ended = false;  // under queueLock
  bool waitPointer = false;
};
AppState& state() {
  static AppState* s = new AppState;
  return *s;
}
std::mutex g_initMutex;

// Set and not empty.
const char* valueOf(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

bool headlessName(std::string name) {
  name = name.substr(0, name.find(':'));  // "offscreen:fontengine=..."
  return name == "offscreen" || name == "minimal";
}

// Handles one entry or one timer that has come due; with `block`, waits until there is one
// (or the window system came up meanwhile). Answers whether it handled one.
//
// It goes in turns, as the window system's loop does: the entries that waited when the turn
// began, then each timer that was due by then. So a queue that never empties still lets the
// timers come due, and a timer due every time round still lets the queue through.
bool handleOne(bool block, long long untilNs = 0) {
  AppState& s = state();
  std::unique_lock<std::mutex> l(s.queueLock);
  for (;;) {
    if (s.up) return false;
    if (!s.timersTurn) {
      if (!s.turnStarted) {
        s.turnStarted = true;
        s.turnEntries = s.queue.size();
      }
      if (s.turnEntries > 0 && !s.queue.empty()) {
        --s.turnEntries;
        QueuedItem* item = s.queue.front();
        s.queue.pop_front();
        l.unlock();
        handleItem(item);
        return true;
      }
      s.turnEntries = 0;
      s.timersTurn = true;
      s.turnNs = nowNs();
      s.turnOrder = s.timerOrder;
    }
    // Timers started or fired again during this turn wait for the next one.
    TimerState* next = nullptr;
    for (TimerState* t : s.timers)
      if (t->dueNs <= s.turnNs && t->order <= s.turnOrder &&
          (!next || t->dueNs < next->dueNs || (t->dueNs == next->dueNs && t->order < next->order)))
        next = t;
    if (next) {
      const long long now = nowNs();
      next->dueNs = now + static_cast<long long>(next->interval) * 1000000;
      next->order = ++s.timerOrder;
      l.unlock();
      timerFired(next);
      return true;
    }
    s.timersTurn = false;
    s.turnStarted = false;
    if (!s.queue.empty()) continue;
    // Nothing waits: until an entry comes or a timer comes due.
    TimerState* first = nullptr;
    for (TimerState* t : s.timers)
      if (!first || t->dueNs < first->dueNs) first = t;
    const long long now = nowNs();
    if (first && first->dueNs <= now) continue;
    if (!block) return false;
    // A loop (no bound) ends on exit(), which may come from another thread: it is seen under
    // this lock, and exit() wakes the wait.
    if (!untilNs && s.quitNow) return false;
    long long until = first ? first->dueNs : 0;
    if (untilNs && (!until || untilNs < until)) until = untilNs;
    if (!until) {
      s.queued.wait(l);
    } else {
      if (until <= now) return false;
      s.queued.wait_for(l, std::chrono::nanoseconds(until - now));
    }
    // Woken: with nothing to do the caller looks at its own conditions again.
    if (s.queue.empty()) return false;
  }
}

void startTimer(TimerState* t) {
  AppState& s = state();
  std::lock_guard<std::mutex> l(s.queueLock);
  if (s.up) {
    t->started = true;
    qtStartTimer(t, t->interval);
    return;
  }
  t->started = true;
  t->dueNs = nowNs() + static_cast<long long>(t->interval) * 1000000;
  t->order = ++s.timerOrder;
  if (std::find(s.timers.begin(), s.timers.end(), t) == s.timers.end()) s.timers.push_back(t);
}

void stopTimer(TimerState* t) {
  AppState& s = state();
  std::lock_guard<std::mutex> l(s.queueLock);
  t->started = false;
  s.timers.erase(std::remove(s.timers.begin(), s.timers.end(), t), s.timers.end());
  if (t->qt) qtStopTimer(t);
}

}  // namespace

namespace detail {

void postItem(QueuedItem* item) {
  AppState& s = state();
  std::lock_guard<std::mutex> l(s.queueLock);
  if (s.up) {
    postToWindowSystem(item);
    return;
  }
  if (s.ended) {
    // No window thread will handle it: its sender goes on at once.
    dropItem(item);
    return;
  }
  s.queue.push_back(item);
  s.queued.notify_all();
}

bool headlessArguments(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i + 1 < args.size(); ++i)
    if (args[i] == "-platform" || args[i] == "--platform") return headlessName(args[i + 1]);
  if (const char* p = valueOf("QT_QPA_PLATFORM")) return headlessName(p);
  return !valueOf("DISPLAY") && !valueOf("WAYLAND_DISPLAY");
}

bool windowSystemIsUp() { return state().up; }

namespace {
std::atomic<bool> g_upAtInit{false};
}
void setWindowSystemAtInit(bool on) { g_upAtInit = on; }

// Brings the window system up on the window thread (the caller holds g_initMutex): what waits
// moves over in its order and whatever is posted from then on goes behind it; started timers go
// on as Qt timers with what is left of their time.
namespace {
// With no display to reach, Qt would end the process; the layer runs on the offscreen platform
// instead, so that a message of a library never kills the program that loaded it.
void headlessFallback(std::vector<std::string>& args) {
  if (valueOf("DISPLAY") || valueOf("WAYLAND_DISPLAY") || valueOf("QT_QPA_PLATFORM")) return;
  for (const std::string& a : args)
    if (a == "-platform" || a == "--platform") return;
  args.insert(args.begin() + (args.empty() ? 0 : 1), {"-platform", "offscreen"});
}

void bringUp(AppState& s) {
  headlessFallback(s.args);
  startWindowSystem(s.args);
  std::vector<TimerState*> timers;
  bool quit = false;
  int exitCode = 0;
  {
    std::lock_guard<std::mutex> l(s.queueLock);
    for (QueuedItem* item : s.queue) postToWindowSystem(item);
    s.queue.clear();
    s.up = true;
    timers.swap(s.timers);
    s.turnStarted = s.timersTurn = false;
    s.turnEntries = 0;
    quit = s.quitNow;
    exitCode = s.exitCode;
    s.queued.notify_all();
  }
  const long long now = nowNs();
  for (TimerState* t : timers)
    qtStartTimer(t, t->dueNs > now ? static_cast<unsigned long>((t->dueNs - now + 999999) / 1000000) : 0);
  if (s.waitPointer) qtSetWaitPointer(true);
  if (quit) qtExit(exitCode);
}
}  // namespace

// Ends the application. Posts stop reaching the window system before it goes; what waits in
// either queue is dropped, releasing its senders, and so is whatever is posted until the next
// init. Before init there is nothing to end: what was posted waits for it.
namespace {
void endApplication(AppState& s) {
  if (!s.initialized) return;
  std::deque<QueuedItem*> left;
  bool wasUp;
  {
    std::lock_guard<std::mutex> q(s.queueLock);
    wasUp = s.up;
    s.up = false;
    s.ended = true;
    left.swap(s.queue);
    s.turnStarted = s.timersTurn = false;
    s.turnEntries = 0;
  }
  if (wasUp) stopWindowSystem();  // drops what Qt's queue holds
  for (QueuedItem* item : left) dropItem(item);
  s.initialized = false;
}
}  // namespace

void ensureWindowSystem() {
  AppState& s = state();
  if (s.up) return;
  if (!s.initialized) IApplication::init();
  if (!IApplication::isWindowThread()) {
    IApplication::runOnWindowThread([] { ensureWindowSystem(); });
    return;
  }
  std::lock_guard<std::mutex> l(g_initMutex);
  if (!s.up) bringUp(s);
}

void timerFired(TimerState* t) {
  // A copy runs: the function may start the timer again with another one.
  if (std::function<void()> fn = t->fn) fn();
}

void handleItem(QueuedItem* item) {
  if (item->fn) {
    const std::function<void()>* fn;
    std::exception_ptr* error;
    {
      std::lock_guard<std::mutex> l(state().queueLock);
      fn = item->fn;
      error = item->error;
    }
    try {
      (*fn)();
    } catch (...) {
      *error = std::current_exception();
    }
    item->send->finish(true, 0);
    delete item;
    return;
  }
  IWindow* self = receiverOf(*item);
  IEventResult r = 0;
  if (self) {
    if (item->id == IEvent::command || item->id == IEvent::systemCommand) {
      ICommandEvent ce(self, item->id, item->p1, static_cast<ICommandEvent::Source>(item->p2));
      dispatch(self, ce);
      r = ce.result();
    } else {
      IEvent ev(self, item->id, item->p1, item->p2);
      dispatch(self, ev);
      r = ev.result();
    }
  }
  if (item->send) item->send->finish(self != nullptr, r);
  delete item;
}

void dropItem(QueuedItem* item) {
  if (item->send) item->send->finish(false, 0);
  delete item;
}

}  // namespace detail

void IApplication::init(int argc, char** argv) {
  std::lock_guard<std::mutex> l(g_initMutex);
  AppState& s = state();
  if (s.initialized) return;
  if (argc > 0 && argv) {
    s.args.clear();
    for (int i = 0; i < argc && argv[i]; ++i) s.args.emplace_back(argv[i]);
    if (s.args.empty()) s.args.emplace_back("vant");
  }
  s.windowThread = std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> q(s.queueLock);
    s.ended = false;
  }
  s.initialized = true;
  // With a display the window system comes up at once, as a program with windows expects;
  // headless it waits until something needs it.
  if (g_upAtInit || !headlessArguments(s.args)) bringUp(s);
}

bool IApplication::isInitialized() { return state().initialized; }

void IApplication::shutdown() {
  AppState& s = state();
  if (s.ownThread) {
    runOnWindowThread([] { qtExit(0); });
    if (s.uiThread.joinable()) s.uiThread.join();
    s.ownThread = false;
    return;
  }
  std::lock_guard<std::mutex> l(g_initMutex);
  endApplication(s);
}

std::string IApplication::name() { return state().args.empty() ? "vant" : state().args[0]; }

bool IApplication::isWindowThread() {
  AppState& s = state();
  return s.initialized && s.windowThread == std::this_thread::get_id();
}

void IApplication::runOnWindowThread(const std::function<void()>& fn) {
  if (!state().initialized) {
    // No message loop in this process: start a window thread of the layer's own.
    std::lock_guard<std::mutex> l(g_initMutex);
    AppState& s = state();
    if (!s.initialized && !s.ownThread) {
      auto ready = std::make_shared<SendState>();
      s.ownThread = true;
      s.uiThread = std::thread([ready] {
        AppState& st = state();
        {
          std::lock_guard<std::mutex> q(st.queueLock);
          st.windowThread = std::this_thread::get_id();
          st.ended = false;
        }
        st.initialized = true;
        bringUp(st);
        ready->finish(true, 0);
        runWindowSystem();
        if (st.ending) return;
        endApplication(st);
      });
      ready->wait();
      // End that thread before the process's own clean-up takes the window system away.
      std::atexit([] {
        state().ending = true;
        IApplication::shutdown();
      });
    }
  }
  if (isWindowThread()) {
    fn();
    return;
  }
  std::exception_ptr error;
  auto st = std::make_shared<SendState>();
  auto* item = new QueuedItem;
  {
    std::lock_guard<std::mutex> l(state().queueLock);
    item->fn = &fn;
    item->error = &error;
    item->send = st;
  }
  postItem(item);
  st->wait();
  if (error) std::rethrow_exception(error);
  if (!st->delivered) throw IInvalidRequest("the window thread ended before the call ran");
}

int IApplication::run() {
  // A main loop is for windows: the window system comes up for it.
  ensureWindowSystem();
  state().quitNow = false;
  return runWindowSystem();
}

void IApplication::exit(int code) {
  AppState& s = state();
  if (!s.initialized) return;  // no application, nothing to end
  {
    std::lock_guard<std::mutex> l(s.queueLock);
    if (!s.up) {
      // As the window system's exit does: every loop ends, and a new one ends at once until the
      // main loop runs again. Another thread's exit wakes a loop that waits.
      s.quitNow = true;
      s.exitCode = code;
      s.queued.notify_all();
      return;
    }
  }
  qtExit(code);
}

void IApplication::runLoop(const void* token) {
  AppState& s = state();
  auto& ls = s.loops;
  if (!s.up && s.quitNow) return;
  ls.push_back(std::make_unique<LoopRecord>());
  LoopRecord* rec = ls.back().get();
  rec->token = token;
  while (!s.up && !rec->exitRequested && !s.quitNow) handleOne(true);
  // The window system came up while this loop ran: a Qt loop takes its place.
  if (s.up && !rec->exitRequested) qtRunLoop(&rec->qtLoop);
  ls.erase(std::find_if(ls.begin(), ls.end(), [rec](const auto& r) { return r.get() == rec; }));
  // An outer loop whose token was ended meanwhile ends now (a loop of the layer's own sees it
  // when it gets control back).
  if (!ls.empty() && ls.back()->exitRequested && ls.back()->qtLoop) qtExitLoop(ls.back()->qtLoop);
}

void IApplication::exitLoop(const void* token) {
  auto& ls = state().loops;
  for (auto it = ls.rbegin(); it != ls.rend(); ++it) {
    LoopRecord& r = **it;
    if (r.token != token || r.exitRequested) continue;
    r.exitRequested = true;
    if (it == ls.rbegin() && r.qtLoop) qtExitLoop(r.qtLoop);
    return;
  }
}

bool IApplication::isLoopRunning(const void* token) {
  for (auto& r : state().loops)
    if (r->token == token && !r->exitRequested) return true;
  return false;
}

void IApplication::processEvents(int maxMs) {
  AppState& s = state();
  if (!s.initialized) return;
  if (s.up) {
    qtProcessEvents(maxMs);
    return;
  }
  if (!isWindowThread()) {
    // What waits is the window thread's; this thread has nothing of its own to handle, and
    // the time passes as it would have.
    if (maxMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(maxMs));
    return;
  }
  if (maxMs <= 0) {
    // What waits now and the timers due now, not what handling them posts meanwhile.
    std::size_t n;
    {
      std::lock_guard<std::mutex> l(s.queueLock);
      n = s.queue.size() + s.timers.size();
    }
    while (n-- > 0 && handleOne(false)) {
    }
    // The window system came up on the way: what still waits is in its queue now.
    if (s.up) qtProcessEvents(0);
    return;
  }
  const long long until = nowNs() + static_cast<long long>(maxMs) * 1000000;
  while (!s.up && nowNs() < until) handleOne(true, until);
  if (s.up && nowNs() < until) qtProcessEvents(static_cast<int>((until - nowNs()) / 1000000));
}

bool IApplication::isWaitPointerShown() {
  AppState& s = state();
  return s.up ? qtIsWaitPointerShown() : s.waitPointer;
}

bool IApplication::isHeadless() { return isInitialized() && headlessArguments(state().args); }

void IApplication::setWaitPointer(bool on) {
  AppState& s = state();
  if (s.up) {
    qtSetWaitPointer(on);
    return;
  }
  // No window shows it yet: it is shown once the window system comes up, if still on.
  s.waitPointer = on;
}

// ---- ITimer

struct ITimer::Impl : TimerState {};

ITimer::ITimer() : impl_(std::make_unique<Impl>()) {}
ITimer::ITimer(std::function<void()> fn, unsigned long ms) : ITimer() { start(std::move(fn), ms); }
ITimer::~ITimer() {
  stopTimer(impl_.get());
  if (impl_->qt) qtFreeTimer(impl_.get());
}

ITimer& ITimer::start(std::function<void()> fn, unsigned long ms) {
  impl_->fn = std::move(fn);
  impl_->interval = ms;
  return start();
}
ITimer& ITimer::start() {
  startTimer(impl_.get());
  return *this;
}
ITimer& ITimer::stop() {
  stopTimer(impl_.get());
  return *this;
}
bool ITimer::isStarted() const { return impl_->started; }
ITimer& ITimer::setInterval(unsigned long ms) {
  impl_->interval = ms;
  // A started timer starts again with the new interval, as a Qt timer does.
  if (impl_->started) startTimer(impl_.get());
  return *this;
}
unsigned long ITimer::interval() const { return impl_->interval; }

}  // namespace corvel
