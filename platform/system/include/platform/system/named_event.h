#pragma once
// Named events, per user: one process sets, others wait with or without a bound (the
// debugger's "DBGSEM01" and "DBGSEM02"). A manual-reset event stays set, releasing every
// waiter, until reset; an auto-reset event releases one waiter and resets itself. An event
// lives while some process has it open, and goes with the last one even when that one dies.
#include <chrono>
#include <string>
#include <string_view>

namespace platform::system {

enum class WaitResult { Signalled, TimedOut, Failed };

class NamedEvent {
 public:
  NamedEvent() = default;
  NamedEvent(NamedEvent&& other) noexcept;
  NamedEvent& operator=(NamedEvent&& other) noexcept;
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;
  ~NamedEvent();  // closes

  // Creates the event, or opens it when it exists (its reset mode and state then stay).
  static NamedEvent create(std::string_view name, bool manualReset = true,
                           bool initiallySet = false);
  // Opens an existing event; valid() is false when there is none.
  static NamedEvent open(std::string_view name);

  bool valid() const { return block_ != nullptr; }
  bool existed() const { return existed_; }  // create() found the event already there
  const std::string& error() const { return error_; }

  bool set();
  bool reset();
  bool isSet() const;
  // Waits until the event is set (an auto-reset event is then reset by this wait).
  WaitResult wait();
  WaitResult wait(std::chrono::milliseconds bound);
  // Waits, without a bound, until either event is set; *which tells which (0: `first`, 1:
  // `second`; `first` when both are). An auto-reset event is reset by this wait.
  static WaitResult waitEither(NamedEvent& first, NamedEvent& second, int* which);

  void close();

 private:
  WaitResult waitUntil(const std::chrono::steady_clock::time_point* deadline);
  void* block_ = nullptr;
  int fd_ = -1;  // holds a shared file lock on the event while it is open here
  std::string path_;  // its file in the runtime directory
  bool existed_ = false;
  std::string error_;
};

}  // namespace platform::system
