// The window system's side of the application: the application object, Qt's queue and loops,
// Qt timers, the desktop and the pointer.
#include "internal.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScreen>
#include <QStyleHints>
#include <QThread>
#include <QTimer>

namespace corvel {
using namespace detail;

namespace {

// QApplication keeps referring to argc and the argv array for as long as it lives, so both are
// held here beside it. own marks an application this layer created; only such a one is deleted in
// stopWindowSystem().
struct Made {
  int argc = 0;
  std::vector<char*> argv;
  QApplication* app = nullptr;
  bool own = false;
};
Made& made() {
  static Made* m = new Made;
  return *m;
}

QEvent::Type itemEventType() {
  static const QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType());
  return t;
}

// An entry of the window thread's queue on its way through Qt's.
struct ItemEvent : QEvent {
  explicit ItemEvent(QueuedItem* i) : QEvent(itemEventType()), item(i) {}
  // An event Qt discards undelivered still holds its item. Dropping it here releases a sender that
  // waits for the answer.
  ~ItemEvent() override {
    if (item) dropItem(item);
  }
  QueuedItem* item;
};

class ItemReceiver : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != itemEventType()) return QObject::event(e);
    QueuedItem* item = static_cast<ItemEvent*>(e)->item;
    // handleItem() takes over the item and deletes it. Without this reset the event's destructor
    // would drop the same item again.
    static_cast<ItemEvent*>(e)->item = nullptr;
    handleItem(item);
    return true;
  }
};
ItemReceiver* g_receiver = nullptr;

struct QtTimer {
  QTimer timer;
};

}  // namespace

namespace detail {

// argv points into the strings of args, so the caller must leave them unchanged while the
// application lives. If the process already has a Qt application, that one is used and only the
// receiver is added.
void startWindowSystem(std::vector<std::string>& args) {
  Made& m = made();
  if (!QCoreApplication::instance()) {
    m.argv.clear();
    for (auto& a : args) m.argv.push_back(a.data());
    m.argv.push_back(nullptr);
    m.argc = static_cast<int>(args.size());
    m.app = new QApplication(m.argc, m.argv.data());
    m.own = true;
    QApplication::setQuitOnLastWindowClosed(false);
  }
  if (!g_receiver) {
    g_receiver = new ItemReceiver;
    // Qt delivers posted events on the receiver's thread. With an application that existed before,
    // that thread need not be the calling one.
    g_receiver->moveToThread(QCoreApplication::instance()->thread());
  }
}

void stopWindowSystem() {
  Made& m = made();
  // Deleting the receiver makes Qt delete the events still posted to it, and their destructors
  // drop the items.
  delete g_receiver;
  g_receiver = nullptr;
  if (!m.own) return;
  delete m.app;
  m.app = nullptr;
  m.own = false;
}

int runWindowSystem() { return QApplication::exec(); }

void postToWindowSystem(QueuedItem* item) { QCoreApplication::postEvent(g_receiver, new ItemEvent(item)); }

void qtRunLoop(void** loop) {
  // The loop lives on this stack frame, so the caller's pointer is set only while exec() runs and
  // is null again afterwards.
  QEventLoop l;
  *loop = &l;
  l.exec();
  *loop = nullptr;
}
void qtExitLoop(void* loop) { static_cast<QEventLoop*>(loop)->exit(); }
void qtExit(int code) { QCoreApplication::exit(code); }

void qtProcessEvents(int maxMs) {
  QCoreApplication::sendPostedEvents();
  if (maxMs <= 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  QElapsedTimer t;
  t.start();
  // One pass may return early, so each further pass gets the time left: after 30 of 100 ms, the
  // next gets 70.
  while (t.elapsed() < maxMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                    static_cast<int>(maxMs - t.elapsed()));
  }
}

// firstMs may be shorter than the interval: a 1000 ms timer with 300 ms left starts with 300, and
// its first timeout sets 1000. The connection holds t itself, so qtFreeTimer() must run before t
// goes.
void qtStartTimer(TimerState* t, unsigned long firstMs) {
  auto* q = static_cast<QtTimer*>(t->qt);
  if (!q) {
    q = new QtTimer;
    t->qt = q;
    QObject::connect(&q->timer, &QTimer::timeout, [t, q] {
      // The first time may have been what was left of a time started before Qt's timers.
      if (q->timer.interval() != static_cast<int>(t->interval)) q->timer.setInterval(static_cast<int>(t->interval));
      timerFired(t);
    });
  }
  q->timer.start(static_cast<int>(firstMs));
}
void qtStopTimer(TimerState* t) { static_cast<QtTimer*>(t->qt)->timer.stop(); }
void qtFreeTimer(TimerState* t) {
  delete static_cast<QtTimer*>(t->qt);
  t->qt = nullptr;
}

void qtSetWaitPointer(bool on) {
  // One wait pointer at most over the windows' own pointers: the override stack stays flat.
  static bool shown = false;
  if (on == shown) return;
  shown = on;
  if (on)
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QGuiApplication::restoreOverrideCursor();
}
bool qtIsWaitPointerShown() {
  // This asks Qt, not the flag in qtSetWaitPointer(), so another override cursor on top makes the
  // answer false.
  const QCursor* c = QGuiApplication::overrideCursor();
  return c && c->shape() == Qt::WaitCursor;
}

}  // namespace detail

int IApplication::desktopWidth() {
  ensureWindowSystem();
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().width() : 0;
}
int IApplication::desktopHeight() {
  ensureWindowSystem();
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 0;
}
IRectangle IApplication::availableDesktop() {
  ensureWindowSystem();
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? fromQRect(s->availableGeometry()) : IRectangle();
}
int IApplication::cursorFlashTime() {
  ensureWindowSystem();
  int t = QGuiApplication::styleHints() ? QGuiApplication::styleHints()->cursorFlashTime() : 1000;
  // A cursor that does not blink gives no positive time; callers get 1000 instead.
  return t > 0 ? t : 1000;
}
void IApplication::beep() {
  ensureWindowSystem();
  QApplication::beep();
}

}  // namespace corvel
