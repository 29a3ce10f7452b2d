// The application, nested loops, calls onto the window thread, and timers.
#include "internal.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScreen>
#include <QStyleHints>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

namespace corvel {
using namespace detail;

namespace {

struct AppState {
  int argc = 1;
  std::vector<std::string> args{"vant"};
  std::vector<char*> argv;
  QApplication* app = nullptr;
  bool ownApp = false;
  // A window thread of the layer's own, for programs that have none.
  std::thread uiThread;
  bool ownThread = false;
  // Set when the process ends: the window thread then leaves the application object be, since
  // the window system's own clean-up may have run already (its statics go in the order they
  // were made, some after our clean-up was registered), and deleting it would touch them.
  std::atomic<bool> ending{false};
};
AppState& state() {
  static AppState* s = new AppState;
  return *s;
}
std::mutex g_initMutex;

struct LoopRecord {
  const void* token;
  QEventLoop* loop;
  bool exitRequested;
};
std::vector<LoopRecord>& loops() {
  static std::vector<LoopRecord> l;
  return l;
}

// A call to run on the window thread.
//
// Qt's queue of posted events already orders what the caller set up before the call runs, but
// through a lock inside Qt that the thread sanitizer cannot see, so every use of the caller's
// data on the window thread looked unordered to it. The call's fields are therefore written and
// read under this lock too, which makes that same order visible; it is never held for longer.
std::mutex g_callMutex;

struct CallEvent : QEvent {
  CallEvent(const std::function<void()>* f, std::shared_ptr<SendState> s)
      : QEvent(callEventType()), fn(f), send(std::move(s)) {}
  ~CallEvent() override { send->finish(false, 0); }
  const std::function<void()>* fn;
  std::shared_ptr<SendState> send;
  std::exception_ptr* error = nullptr;
};

class CallReceiver : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != callEventType()) return QObject::event(e);
    auto* c = static_cast<CallEvent*>(e);
    const std::function<void()>* fn;
    std::exception_ptr* error;
    {
      std::lock_guard<std::mutex> l(g_callMutex);
      fn = c->fn;
      error = c->error;
    }
    try {
      (*fn)();
    } catch (...) {
      *error = std::current_exception();
    }
    c->send->finish(true, 0);
    return true;
  }
};
CallReceiver* g_receiver = nullptr;

// Set and not empty.
bool hasValue(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// With no display to reach, Qt would end the process; the layer runs on the offscreen platform
// instead, so that a message of a library never kills the program that loaded it.
void headlessFallback(std::vector<std::string>& args) {
  if (hasValue("DISPLAY") || hasValue("WAYLAND_DISPLAY") || hasValue("QT_QPA_PLATFORM")) return;
  for (const std::string& a : args)
    if (a == "-platform" || a == "--platform") return;
  args.insert(args.begin() + (args.empty() ? 0 : 1), {"-platform", "offscreen"});
}

void makeApp() {
  AppState& s = state();
  headlessFallback(s.args);
  s.argv.clear();
  for (auto& a : s.args) s.argv.push_back(a.data());
  s.argv.push_back(nullptr);
  s.argc = static_cast<int>(s.args.size());
  s.app = new QApplication(s.argc, s.argv.data());
  s.ownApp = true;
  QApplication::setQuitOnLastWindowClosed(false);
  g_receiver = new CallReceiver;
}

}  // namespace

void IApplication::init(int argc, char** argv) {
  std::lock_guard<std::mutex> l(g_initMutex);
  AppState& s = state();
  if (s.app || QCoreApplication::instance()) {
    if (!s.app) s.app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!g_receiver) {
      g_receiver = new CallReceiver;
      g_receiver->moveToThread(s.app->thread());
    }
    return;
  }
  if (argc > 0 && argv) {
    s.args.clear();
    for (int i = 0; i < argc && argv[i]; ++i) s.args.emplace_back(argv[i]);
    if (s.args.empty()) s.args.emplace_back("vant");
  }
  makeApp();
}

bool IApplication::isInitialized() { return QCoreApplication::instance() != nullptr; }

void IApplication::shutdown() {
  AppState& s = state();
  if (s.ownThread) {
    runOnWindowThread([] { QCoreApplication::exit(0); });
    if (s.uiThread.joinable()) s.uiThread.join();
    s.ownThread = false;
    return;
  }
  if (!s.ownApp || !s.app) return;
  delete g_receiver;
  g_receiver = nullptr;
  delete s.app;
  s.app = nullptr;
  s.ownApp = false;
}

std::string IApplication::name() { return state().args.empty() ? "vant" : state().args[0]; }

bool IApplication::isWindowThread() {
  QCoreApplication* a = QCoreApplication::instance();
  return a && a->thread() == QThread::currentThread();
}

void IApplication::runOnWindowThread(const std::function<void()>& fn) {
  if (!QCoreApplication::instance()) {
    // No message loop in this process: start a window thread of the layer's own.
    std::lock_guard<std::mutex> l(g_initMutex);
    AppState& s = state();
    if (!QCoreApplication::instance() && !s.ownThread) {
      auto ready = std::make_shared<SendState>();
      s.ownThread = true;
      s.uiThread = std::thread([ready] {
        makeApp();
        ready->finish(true, 0);
        QApplication::exec();
        AppState& st = state();
        if (st.ending) return;
        delete g_receiver;
        g_receiver = nullptr;
        delete st.app;
        st.app = nullptr;
        st.ownApp = false;
      });
      std::unique_lock<std::mutex> w(ready->m);
      ready->cv.wait(w, [&] { return ready->done; });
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
  std::shared_ptr<SendState> st;
  CallEvent* ev;
  {
    std::lock_guard<std::mutex> l(g_callMutex);
    st = std::make_shared<SendState>();
    ev = new CallEvent(&fn, st);
    ev->error = &error;
  }
  QCoreApplication::postEvent(g_receiver, ev);
  {
    std::unique_lock<std::mutex> l(st->m);
    st->cv.wait(l, [&] { return st->done; });
  }
  if (error) std::rethrow_exception(error);
  if (!st->delivered) throw IInvalidRequest("the window thread ended before the call ran");
}

int IApplication::run() {
  if (!QCoreApplication::instance()) init();
  return QApplication::exec();
}

void IApplication::exit(int code) { QCoreApplication::exit(code); }

void IApplication::runLoop(const void* token) {
  QEventLoop loop;
  loops().push_back({token, &loop, false});
  loop.exec();
  auto& ls = loops();
  for (auto it = ls.begin(); it != ls.end(); ++it)
    if (it->loop == &loop) {
      ls.erase(it);
      break;
    }
  // An outer loop whose token was ended meanwhile ends now.
  if (!ls.empty() && ls.back().exitRequested) ls.back().loop->exit();
}

void IApplication::exitLoop(const void* token) {
  auto& ls = loops();
  for (auto it = ls.rbegin(); it != ls.rend(); ++it) {
    if (it->token != token || it->exitRequested) continue;
    it->exitRequested = true;
    if (it == ls.rbegin()) it->loop->exit();
    return;
  }
}

bool IApplication::isLoopRunning(const void* token) {
  for (auto& r : loops())
    if (r.token == token && !r.exitRequested) return true;
  return false;
}

void IApplication::processEvents(int maxMs) {
  if (!QCoreApplication::instance()) return;
  QCoreApplication::sendPostedEvents();
  if (maxMs <= 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < maxMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                    static_cast<int>(maxMs - t.elapsed()));
  }
}

int IApplication::desktopWidth() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().width() : 0;
}
int IApplication::desktopHeight() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 0;
}
IRectangle IApplication::availableDesktop() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? fromQRect(s->availableGeometry()) : IRectangle();
}
bool IApplication::isHeadless() { return isInitialized() && headlessPlatform(); }
int IApplication::cursorFlashTime() {
  int t = QGuiApplication::styleHints() ? QGuiApplication::styleHints()->cursorFlashTime() : 1000;
  return t > 0 ? t : 1000;
}
void IApplication::beep() { QApplication::beep(); }
void IApplication::setWaitPointer(bool on) {
  // One wait pointer at most over the windows' own pointers: the override stack stays flat.
  static bool shown = false;
  if (on == shown) return;
  shown = on;
  if (on)
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QGuiApplication::restoreOverrideCursor();
}
bool IApplication::isWaitPointerShown() {
  const QCursor* c = QGuiApplication::overrideCursor();
  return c && c->shape() == Qt::WaitCursor;
}

// ---- ITimer

struct ITimer::Impl {
  QTimer timer;
  std::function<void()> fn;
  unsigned long interval = 0;
};

ITimer::ITimer() : impl_(std::make_unique<Impl>()) {
  QObject::connect(&impl_->timer, &QTimer::timeout, [this] {
    // A copy runs: the function may start the timer again with another one.
    if (std::function<void()> fn = impl_->fn) fn();
  });
}
ITimer::ITimer(std::function<void()> fn, unsigned long ms) : ITimer() { start(std::move(fn), ms); }
ITimer::~ITimer() { impl_->timer.stop(); }

ITimer& ITimer::start(std::function<void()> fn, unsigned long ms) {
  impl_->fn = std::move(fn);
  impl_->interval = ms;
  return start();
}
ITimer& ITimer::start() {
  impl_->timer.start(static_cast<int>(impl_->interval));
  return *this;
}
ITimer& ITimer::stop() {
  impl_->timer.stop();
  return *this;
}
bool ITimer::isStarted() const { return impl_->timer.isActive(); }
ITimer& ITimer::setInterval(unsigned long ms) {
  impl_->interval = ms;
  impl_->timer.setInterval(static_cast<int>(ms));
  return *this;
}
unsigned long ITimer::interval() const { return impl_->interval; }

}  // namespace corvel
