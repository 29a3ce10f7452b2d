// The progress window: a dialog frame with the description's lines, the time passed and Stop.
#include "toolset/progress.h"

#include "corvel/application.h"
#include "corvel/canvas.h"
#include "corvel/controls.h"
#include "corvel/event.h"
#include "corvel/frame.h"

#include "platform/system/local_time.h"

#include <cstdio>

namespace {
constexpr std::int32_t kDay = 86400;
constexpr unsigned long kStopId = 1;
constexpr unsigned long kElapsedId = 20;
}  // namespace

ProgressDescription::ProgressDescription()
    : startTime(static_cast<std::int32_t>(platform::system::secondsSinceMidnight() % kDay)) {}

std::int32_t ProgressDescription::timeOfDay(int hours, int minutes, int seconds) {
  long t = (static_cast<long>(hours) * 3600 + minutes * 60L + seconds) % kDay;
  return static_cast<std::int32_t>(t < 0 ? t + kDay : t);
}

struct ProgressIndicator::Impl {
  // Stop and the close box go to the indicator's button events.
  class Commands : public corvel::ICommandHandler {
   public:
    explicit Commands(ProgressIndicator* p) : p_(p) {}

   protected:
    bool command(corvel::ICommandEvent& e) override {
      if (e.commandId() != kStopId) return false;
      if (!p_->buttonEvent(stopButton)) p_->dismiss(0);
      return true;
    }
    bool systemCommand(corvel::ICommandEvent& e) override {
      if (e.commandId() != (corvel::ISystemCommand::close & 0xFFFF)) return false;
      if (!p_->buttonEvent(closeBox)) p_->hide();
      return true;
    }

   private:
    ProgressIndicator* p_;
  };

  Impl(ProgressIndicator* self, corvel::IWindow* owner)
      : frame(self->description_.texts[0], 0, owner, corvel::IRectangle(),
              corvel::IFrameWindow::dialogStyle),
        client(0, &frame, &frame),
        elapsed(kElapsedId, &client, &client),
        stop(kStopId, &client, &client),
        commands(self) {
    unsigned long row = 1;
    for (int i = 1; i < 6; ++i) {
      if (self->description_.texts[i].empty()) continue;
      lines[i] = std::make_unique<corvel::IStaticText>(10 + static_cast<unsigned long>(i), &client, &client);
      lines[i]->setText(self->description_.texts[i]);
      client.addToCell(lines[i].get(), 1, row++, 2);
    }
    client.addToCell(&elapsed, 1, row++, 2);
    stop.setText("Stop");
    stop.setDefault();
    client.addToCell(&stop, 1, row);
    frame.setClient(&client);
    commands.handleEventsFor(&frame);
  }

  corvel::IFrameWindow frame;
  corvel::IMultiCellCanvas client;
  std::unique_ptr<corvel::IStaticText> lines[6];
  corvel::IStaticText elapsed;
  corvel::IPushButton stop;
  Commands commands;
  corvel::ITimer timer;
};

ProgressIndicator::ProgressIndicator(const ProgressDescription& description, corvel::IWindow* ownerWindow)
    : description_(description), impl_(std::make_unique<Impl>(this, ownerWindow)) {
  updateTimer();
  // The tick calls the subclass, which exists once this constructor has returned.
  impl_->timer.start([this] { timerTick(); }, 1000);
}

ProgressIndicator::~ProgressIndicator() { impl_->timer.stop(); }

unsigned long ProgressIndicator::showModally() { return impl_->frame.showModally(); }
ProgressIndicator& ProgressIndicator::show() {
  impl_->frame.show();
  return *this;
}
ProgressIndicator& ProgressIndicator::hide() {
  impl_->frame.hide();
  return *this;
}
ProgressIndicator& ProgressIndicator::dismiss(unsigned long result) {
  impl_->frame.dismiss(result);
  return *this;
}
bool ProgressIndicator::isVisible() const { return impl_->frame.isVisible(); }

ProgressIndicator& ProgressIndicator::updateStopbutton(int enable) {
  impl_->stop.enable(enable != 0);
  return *this;
}
bool ProgressIndicator::isStopEnabled() const { return impl_->stop.isEnabled(); }

ProgressIndicator& ProgressIndicator::updateTimer() {
  std::int32_t passed = ((currentTimeOfDay() - description_.startTime) % kDay + kDay) % kDay;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", passed / 3600, passed / 60 % 60, passed % 60);
  impl_->elapsed.setText(text);
  return *this;
}
std::string ProgressIndicator::elapsedText() const { return impl_->elapsed.text(); }

ProgressIndicator& ProgressIndicator::pressStop() {
  if (impl_->stop.isEnabled()) impl_->stop.click();
  return *this;
}

corvel::IFrameWindow& ProgressIndicator::frame() { return impl_->frame; }

ProgressIndicator& ProgressIndicator::setTimerInterval(unsigned long ms) {
  impl_->timer.setInterval(ms);
  return *this;
}

bool ProgressIndicator::buttonEvent(int) { return false; }

std::int32_t ProgressIndicator::currentTimeOfDay() const {
  return static_cast<std::int32_t>(platform::system::secondsSinceMidnight() % kDay);
}
