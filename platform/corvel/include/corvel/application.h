// The application, its message loop and timers.
//
// The thread that calls `IApplication::init` is the window thread: every window, timer and dialog
// lives there. Other threads reach it through `IWindow::postEvent`/`IWindow::sendEvent` with a
// window handle, or through `IApplication::runOnWindowThread`. A message box or modal dialog shown
// from another thread is run on the window thread while the caller waits (see dialogs.h).
#pragma once

#include "corvel/geometry.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace corvel {

// Errors of the layer.
class IException : public std::runtime_error {
 public:
  explicit IException(const std::string& text, const char* name = "IException")
      : std::runtime_error(text), name_(name) {}
  const char* name() const { return name_; }

 private:
  const char* name_;
};
// A request that the window's state does not allow (the window is gone, no such item).
class IInvalidRequest : public IException {
 public:
  explicit IInvalidRequest(const std::string& t) : IException(t, "IInvalidRequest") {}
};
// A bad argument (no item of that id, an index out of range).
class IInvalidParameter : public IException {
 public:
  explicit IInvalidParameter(const std::string& t) : IException(t, "IInvalidParameter") {}
};
// A window or resource that could not be made.
class IOutOfWindowResource : public IException {
 public:
  explicit IOutOfWindowResource(const std::string& t) : IException(t, "IOutOfWindowResource") {}
};

class IApplication {
 public:
  // Makes the application on the calling thread once; later calls do nothing. argv is copied.
  static void init(int argc = 0, char** argv = nullptr);
  static bool isInitialized();
  // Ends the application: closes what is left and frees the window system. Optional at exit.
  static void shutdown();
  // The application's name as given by argv[0], or "vant".
  static std::string name();

  // True on the window thread (false before init).
  static bool isWindowThread();
  // Runs fn on the window thread and returns when it has run. On the window thread it runs at
  // once. When no application exists yet, a window thread of the layer's own is started first
  // (for libraries loaded by programs that have no message loop). An exception thrown by fn is
  // passed on to the caller.
  static void runOnWindowThread(const std::function<void()>& fn);

  // The main message loop: runs until `exit` (answers its code).
  static int run();
  static void exit(int code = 0);
  // A nested loop that runs until `exitLoop(token)`. Ending an outer token while an inner loop
  // runs ends the outer loop as soon as the inner one has returned.
  static void runLoop(const void* token);
  static void exitLoop(const void* token);
  static bool isLoopRunning(const void* token);
  // Handles waiting events for at most maxMs milliseconds (0: what is waiting now).
  static void processEvents(int maxMs = 0);

  // Size of the desktop (the primary screen).
  static int desktopWidth();
  static int desktopHeight();
  // The part of the primary screen that windows may take (without panels and docks).
  static IRectangle availableDesktop();
  // True when no display is reached (the offscreen or minimal platform): then message boxes
  // and modal dialogs that no test responder answers are answered at once, and each such
  // answer is written to standard error.
  static bool isHeadless();
  // The platform's caret blink interval in milliseconds.
  static int cursorFlashTime();
  // Sounds the alarm.
  static void beep();
  // Shows the system's wait pointer over every window of the application, or takes it away
  // again (window thread only).
  static void setWaitPointer(bool on);
  static bool isWaitPointerShown();
};

// A repeating timer on the window thread.
class ITimer {
 public:
  ITimer();
  ITimer(std::function<void()> fn, unsigned long intervalMs);  // starts at once
  ~ITimer();
  ITimer(const ITimer&) = delete;
  ITimer& operator=(const ITimer&) = delete;

  ITimer& start(std::function<void()> fn, unsigned long intervalMs);
  ITimer& start();  // again, with the last function and interval
  ITimer& stop();
  bool isStarted() const;
  ITimer& setInterval(unsigned long ms);
  unsigned long interval() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvel
