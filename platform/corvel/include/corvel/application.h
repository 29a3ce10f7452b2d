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
#include <vector>

namespace corvel {

// Errors of the layer.
// Besides its text, an exception carries an error id (0 unless given) and the places it passed
// through (module, function, line), added by each catcher that throws it on; logExceptionData
// appends all of it to the toolset's log of exceptions (logPath()).
class IException : public std::runtime_error {
 public:
  struct Location {
    std::string module;
    std::string function;
    unsigned long line = 0;
  };

  explicit IException(const std::string& text, const char* name = "IException")
      : std::runtime_error(text), name_(name) {}
  IException(const std::string& text, unsigned long id, const char* name = "IException")
      : std::runtime_error(text), name_(name), id_(id) {}
  const char* name() const { return name_; }

  unsigned long errorId() const { return id_; }
  IException& setErrorId(unsigned long id) {
    id_ = id;
    return *this;
  }
  IException& addLocation(const std::string& module, const std::string& function,
                          unsigned long line) {
    locations_.push_back(Location{module, function, line});
    return *this;
  }
  // The places in the order they were added.
  const std::vector<Location>& locations() const { return locations_; }
  // Appends the name, id, text and every location to logPath(); a log that cannot be written
  // is passed over, since logging must never turn into a second failure.
  const IException& logExceptionData() const;
  // $XDG_STATE_HOME/vant/IException.log
  static std::string logPath();

 private:
  const char* name_;
  unsigned long id_ = 0;
  std::vector<Location> locations_;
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
// A resource that could not be reached: a dynamic library not found or an entry point missing.
class IAccessError : public IException {
 public:
  explicit IAccessError(const std::string& t, unsigned long id = 0) : IException(t, id, "IAccessError") {}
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
