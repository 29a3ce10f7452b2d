#pragma once
// The status window of a job (a SUBMIT job or a print job): a small modeless frame owned by the
// view's editor frame that shows the job's component, its status and the time since it began,
// with a Stop button that sets the job's stop flag. It reads the job's texts on the window
// thread only, first after a second and then every five.
#include "dialogs/dialog_base.h"
#include "quiledit/records.h"

#include <corvel/application.h>
#include <corvel/controls.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class JobStatusWindow : public EditorDialog {
 public:
  enum : unsigned long { kStop = 100 };
  // `texts` gives the component and status (on the window thread); the Stop button is enabled
  // with `stopEnabled`; `startSecond` is the second of the day the job began.
  JobStatusWindow(corvel::IWindow* owner, std::function<void(std::string*, std::string*)> texts,
                  std::atomic<int32_t>* stop, bool stopEnabled, long startSecond);
  ~JobStatusWindow() override;
  bool command(corvel::ICommandEvent& event) override;
  bool cancel() override;  // the close box: the window stays while its job runs
  // Reads the job's texts and the time again.
  void refresh();
  void pressStop();

  std::string component() const;
  std::string status() const;
  std::string elapsed() const;
  bool stopEnabled() const;
  // The status windows open now, oldest first.
  static const std::vector<JobStatusWindow*>& all();

 private:
  std::function<void(std::string*, std::string*)> texts_;
  std::atomic<int32_t>* stop_;
  long start_;
  std::unique_ptr<corvel::IStaticText> labels_[3], values_[3];
  std::unique_ptr<corvel::IPushButton> stopButton_;
  corvel::ITimer timer_;
  bool first_ = true;
};

// The elapsed time shown for a job begun at `startSecond` at `nowSecond` (seconds of the day),
// as "%X" of the difference modulo a day.
std::string jobelapsed(long startSecond, long nowSecond);
long jobsecondofday();
