#pragma once
// ProgressIndicator: toolutil's progress window. It shows the texts of a progress description,
// the time passed since the description's start time and a Stop button, and ticks once a second
// while it exists. A subclass acts on the run: Stop and the window's other events reach its
// buttonEvent, each tick its timerTick.
//
//   class SearchProgress : public ProgressIndicator {
//     bool buttonEvent(int number) override { ...; dismiss(0); return true; }
//     void timerTick() override { if (done) buttonEvent(2); else updateTimer(); }
//   };
//   SearchProgress p(description);
//   p.showModally();
//
// Uses the window layer (corvel); link toolutilwin.
#include <cstdint>
#include <memory>
#include <string>

namespace corvel {
class IFrameWindow;
class IWindow;
}

struct ProgressDescription {
  std::int32_t kind = 0;   // passed through to the window's user
  void* owner = nullptr;   // the object whose run is shown, for the subclass
  // texts[0] is the window's title, texts[1] to texts[5] its lines (an empty one is left out).
  std::string texts[6];
  std::int32_t startTime = 0;  // seconds since local midnight

  // Texts empty, the start time now.
  ProgressDescription();
  // (hours × 3600 + minutes × 60 + seconds) modulo a day.
  static std::int32_t timeOfDay(int hours, int minutes, int seconds);
};

class ProgressIndicator {
 public:
  // Button events: Stop, the window closed by its close box (the run goes on hidden).
  enum : int { stopButton = 0, closeBox = 1 };
  // The window keeps a copy of the description; `ownerWindow` keeps it above that window.
  explicit ProgressIndicator(const ProgressDescription& description,
                             corvel::IWindow* ownerWindow = nullptr);
  virtual ~ProgressIndicator();
  ProgressIndicator(const ProgressIndicator&) = delete;
  ProgressIndicator& operator=(const ProgressIndicator&) = delete;

  // Shows the window modally until dismiss(); answers dismiss's number.
  unsigned long showModally();
  ProgressIndicator& show();
  ProgressIndicator& hide();
  ProgressIndicator& dismiss(unsigned long result);
  bool isVisible() const;

  // 0 disables the Stop button, any other value enables it.
  ProgressIndicator& updateStopbutton(int enable);
  bool isStopEnabled() const;
  // Shows the time passed since the start time as "hh:mm:ss" (across midnight too).
  ProgressIndicator& updateTimer();
  std::string elapsedText() const;
  // As the user presses Stop.
  ProgressIndicator& pressStop();

  const ProgressDescription& description() const { return description_; }
  corvel::IFrameWindow& frame();
  // The tick's interval (1000 ms unless changed).
  ProgressIndicator& setTimerInterval(unsigned long ms);

 protected:
  // Called once per interval; the window's own tick shows the time passed.
  virtual void timerTick() { updateTimer(); }
  // A button event (stopButton, closeBox); true when handled. Unhandled, Stop dismisses the
  // window with 0 and the close box hides it.
  virtual bool buttonEvent(int number);
  // Seconds since local midnight now; the local clock.
  virtual std::int32_t currentTimeOfDay() const;

 private:
  struct Impl;
  ProgressDescription description_;
  std::unique_ptr<Impl> impl_;
  friend struct Impl;
};
