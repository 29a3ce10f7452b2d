// The layer's private side that needs no window system: the window core, the event queue of
// the window thread, and the calls into the Qt side. Nothing here may include a Qt header: the
// files built from it run before (and without) the window system.
#pragma once

#include "corvel/corvel.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QObject;
class QWidget;

namespace corvel::detail {

class Bridge;
struct WindowNative;  // the Qt side of a window (its widget), made by the Qt half

// Sent-event bookkeeping: released when the event is handled or dropped.
struct SendState {
  std::mutex m;
  std::condition_variable cv;
  bool done = false, delivered = false;
  IEventResult result = 0;
  void finish(bool d, IEventResult r) {
    std::lock_guard<std::mutex> l(m);
    if (done) return;
    done = true;
    delivered = d;
    result = r;
    cv.notify_all();
  }
  // Until the event is handled or dropped.
  void wait() {
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [&] { return done; });
  }
};

// One entry of the window thread's queue: a user event for a window, or a call to run there.
// The queue is the layer's own until the window system is up; from then on entries go through
// Qt's queue, still in the order they were posted.
struct QueuedItem {
  // A user event for the window with `handle`.
  IWindow::Handle handle = 0;
  unsigned long id = 0;
  IEventParameter p1 = 0, p2 = 0;
  // A call (when set).
  const std::function<void()>* fn = nullptr;
  std::exception_ptr* error = nullptr;
  std::shared_ptr<SendState> send;  // released when handled or dropped; null for a post
};

// A timer of the window thread.
struct TimerState {
  std::function<void()> fn;
  unsigned long interval = 0;
  bool started = false;
  // While the window system is down: when it comes due next, and the start order for ties.
  long long dueNs = 0;
  unsigned long long order = 0;
  void* qt = nullptr;  // its Qt timer once the window system is up
};

// ---- the Qt-free side (defined by the front files)

// Code page 1252, bytes 0x80-0x9F; 0 where the code page leaves a byte undefined.
extern const char16_t kCp1252High[32];

// Dispatches to the window's handlers, newest first. Answers true when one consumed it.
bool dispatch(IWindow* w, IEvent& e);
// Control notices: the control, then its owner chain up to the first frame.
bool dispatchUp(IWindow* control, IEvent& e);
bool isAlive(IWindow* w, IWindow::Handle h);
// The window a queued event is for, null when it went. Its sender, if one waits, is from now on
// released by the handling alone: the handler may destroy the window and still answers.
IWindow* receiverOf(const QueuedItem& item);

// Gives the window its handle and enters it in the registry.
void registerWindow(IWindow::Impl* impl);
// Takes it out (its native side went, or it is destroyed): posts no longer reach it and its
// waiting senders are released with false.
void unregisterWindow(IWindow::Impl* impl);

// Queues an entry for the window thread (into Qt's queue once the window system is up).
void postItem(QueuedItem* item);
// Handles one queued entry on the window thread and frees it.
void handleItem(QueuedItem* item);
// Frees an entry that will never be handled, releasing its sender.
void dropItem(QueuedItem* item);

// True once the window system is up (the application object exists).
// With `on`, IApplication::init brings the window system up even when headless, as a program
// that drives Qt itself expects (the test kit sets it when it is loaded).
void setWindowSystemAtInit(bool on);
bool windowSystemIsUp();
// Brings it up, on the window thread, if it is not: what the layer's queue holds moves into
// Qt's, started timers go on as Qt timers and a running loop goes on as a Qt loop.
void ensureWindowSystem();
// No display is to be reached: the environment or the arguments name the offscreen or the
// minimal platform, or name no platform and no display.
bool headlessArguments(const std::vector<std::string>& args);

// A started timer has come due (called by the Qt timer once the window system is up).
void timerFired(TimerState* timer);

// ---- the Qt side, called by the front (defined by the Qt files)

// Makes the application object on the calling thread (the window thread); it keeps pointers
// into `args`, which must outlive it.
void startWindowSystem(std::vector<std::string>& args);
// Deletes it again (IApplication::shutdown of an application of the layer's own).
void stopWindowSystem();
// Runs the application's main loop.
int runWindowSystem();
// Posts an entry into Qt's queue of the window thread.
void postToWindowSystem(QueuedItem* item);
// A nested Qt loop: runs until qtExitLoop(*loop) or an exit; *loop is set while it runs.
void qtRunLoop(void** loop);
void qtExitLoop(void* loop);
void qtExit(int code);
void qtProcessEvents(int maxMs);
// The Qt timer of a started timer: fires first after `firstMs`, then every interval.
void qtStartTimer(TimerState* timer, unsigned long firstMs);
void qtStopTimer(TimerState* timer);
void qtFreeTimer(TimerState* timer);
void qtSetWaitPointer(bool on);
bool qtIsWaitPointerShown();
// The window's native side goes with it (the window is destroyed).
void destroyNative(IWindow::Impl* impl);
// The widget side of the destructors of the window system's classes.
void scrollBarGone(IScrollBar* bar);
void toolBarGone(IToolBar* bar);
void menuBarGone(IMenuBar* bar);
void popUpMenuGone(IPopUpMenu* menu);
// Its widget, null when there is none (any more).
QWidget* nativeWidget(const IWindow::Impl* impl);

}  // namespace corvel::detail


struct corvel::IWindow::Impl {
  IWindow* self = nullptr;
  detail::WindowNative* native = nullptr;  // null for a window without a widget
  bool gone = false;
  bool isDesktop = false;
  detail::Bridge* bridge = nullptr;
  unsigned long id = 0;
  IWindow* parent = nullptr;
  IWindow* owner = nullptr;
  std::vector<IHandler*> handlers;
  bool autoDelete = false;
  bool deleting = false;
  IWindow::Handle handle = 0;
  // Senders waiting on other threads, released with false when the window goes (under the
  // registry's lock).
  std::vector<std::weak_ptr<detail::SendState>> waitingSenders;
  ISize minimum;
  bool hasMinimum = false;
  bool hasFont = false;
  // Where child widgets go (a frame's hidden holder, a canvas itself).
  std::function<QWidget*()> childContainer;
  // Called after a child window was made inside this one.
  std::function<void(IWindow*)> childCreated;
  // Frame and dialog state.
  bool modal = false;
  unsigned modalRun = 0;  // counts modal runs, so that a bound set for one never ends a later one
  unsigned long result = 0;
  IMenuBar* menuBar = nullptr;
  IWindow* client = nullptr;

  // Inner widgets whose input counts as this window's (a combination box's entry field).
  // mouseToo: the inner widget takes all the mouse input (an item view's viewport).
  void alsoFrom(QObject* inner, bool mouseToo = false);
  bool innerMouse = false;

  QWidget* w() const;
  void widgetGone();
};
