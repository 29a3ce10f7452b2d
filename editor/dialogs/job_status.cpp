// The job status window and its place in the command hooks, for SUBMIT's jobs.
#include "dialogs/job_status.h"

#include "commands/hooks.h"
#include "dialogs/dialog_owner.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "window/system.h"
#include "window/view_window.h"

#include <corvel/frame.h>

#include <algorithm>
#include <ctime>

namespace {
// Shows a running job in a small window and lets the job code open, close and poll it through
// command hooks without knowing the window class. The hooks are filled in during static
// initialisation and carry their work to the window thread. Once open, the window drives itself:
// its timer calls refresh(), which pulls the texts through the callback and works out the elapsed
// time. In the other direction only the stop flag is written, and the job has to look at it.
constexpr unsigned long kLabelIds[3] = {1701, 1702, 1703};
constexpr unsigned long kValueIds[3] = {1711, 1712, 1713};

std::vector<JobStatusWindow*>& windows() {
  static std::vector<JobStatusWindow*> w;
  return w;
}
}  // namespace

long jobsecondofday() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t.tm_hour * 3600L + t.tm_min * 60L + t.tm_sec;
}

std::string jobelapsed(long startSecond, long nowSecond) {
  // The second modulo lifts a negative difference, so a job that runs past midnight still counts
  // up: start 86390 and now 10 give -86380, then 20 seconds. A job of a full day or longer starts
  // again from zero.
  long s = ((nowSecond - startSecond) % 86400 + 86400) % 86400;
  std::tm t{};
  t.tm_hour = static_cast<int>(s / 3600);
  t.tm_min = static_cast<int>(s / 60 % 60);
  t.tm_sec = static_cast<int>(s % 60);
  char text[64];
  std::strftime(text, sizeof text, "%X", &t);
  return text;
}

JobStatusWindow::JobStatusWindow(corvel::IWindow* owner,
                                 std::function<void(std::string*, std::string*)> texts,
                                 std::atomic<int32_t>* stop, bool stopEnabled, long startSecond)
    : EditorDialog(1700, 1700, owner), texts_(std::move(texts)), stop_(stop), start_(startSecond) {
  corvel::IMultiCellCanvas* page = clientCanvas();
  for (int i = 0; i < 3; ++i) {
    labels_[i] = std::make_unique<corvel::IStaticText>(kLabelIds[i], page, page);
    labels_[i]->setText(quilrestext(kLabelIds[i]));
    values_[i] = std::make_unique<corvel::IStaticText>(kValueIds[i], page, page);
    page->addToCell(labels_[i].get(), 1, static_cast<unsigned long>(i + 1));
    page->addToCell(values_[i].get(), 2, static_cast<unsigned long>(i + 1));
  }
  // This text stands until the job reports a status, because refresh() leaves the field alone
  // while the status is empty.
  values_[1]->setText(quilrestext(1705));
  stopButton_ = std::make_unique<corvel::IPushButton>(kStop, page, page);
  stopButton_->setText(quilrestext(1704));
  stopButton_->enable(stopEnabled);
  page->addToCell(stopButton_.get(), 1, 4, 2);
  // Fills the fields before the window is shown; the timer brings its first update only a second
  // later.
  refresh();
  finishLoad(nullptr);
  windows().push_back(this);
  timer_.start(
      [this] {
        refresh();
        if (first_) {
          first_ = false;
          // Only the first tick comes after one second; from here on the interval is five.
          timer_.setInterval(5000);
        }
      },
      1000);
  show();
}

JobStatusWindow::~JobStatusWindow() {
  // The timer's callback uses this object, so it is stopped before anything else is torn down.
  timer_.stop();
  auto& w = windows();
  w.erase(std::remove(w.begin(), w.end(), this), w.end());
}

bool JobStatusWindow::command(corvel::ICommandEvent& event) {
  if (event.commandId() == kStop) {
    pressStop();
    return true;
  }
  return EditorDialog::command(event);
}

bool JobStatusWindow::cancel() { return true; }

void JobStatusWindow::pressStop() {
  // The flag belongs to the job and must outlive the window. A disabled button also blocks calls
  // that reach pressStop() directly.
  if (stop_ && stopButton_->isEnabled()) stop_->store(1);
}

void JobStatusWindow::refresh() {
  std::string component, status;
  if (texts_) texts_(&component, &status);
  values_[0]->setText(component);
  if (!status.empty()) values_[1]->setText(status);
  values_[2]->setText(jobelapsed(start_, jobsecondofday()));
}

std::string JobStatusWindow::component() const { return values_[0]->text(); }
std::string JobStatusWindow::status() const { return values_[1]->text(); }
std::string JobStatusWindow::elapsed() const { return values_[2]->text(); }
bool JobStatusWindow::stopEnabled() const { return stopButton_->isEnabled(); }
const std::vector<JobStatusWindow*>& JobStatusWindow::all() { return windows(); }

// SUBMIT's jobs show their windows here. The windows are the window thread's: a call from
// another thread (an editor without its event window ends a job on the job's thread) is carried
// there.
namespace {
template <class F>
void onWindowThread(F work) {
  // Without an initialised application the work is dropped, so openJobWindow then answers null.
  if (!corvel::IApplication::isInitialized()) return;
  if (corvel::IApplication::isWindowThread())
    work();
  else
    corvel::IApplication::runOnWindowThread(work);
}

const bool g_hooked = [] {
  commandhooks.openJobWindow = [](DocView* view, void* job,
                                  void (*texts)(void*, std::string*, std::string*),
                                  std::atomic<int32_t>* stop, int stopEnabled,
                                  long startSecond) -> void* {
    JobStatusWindow* made = nullptr;
    // The work captures locals by reference and its result is returned right after, so this relies
    // on the work being finished when onWindowThread() comes back.
    onWindowThread([&] {
      try {
        made = new JobStatusWindow(
            dialogowner(view).window,
            [job, texts](std::string* c, std::string* s) { texts(job, c, s); }, stop,
            stopEnabled != 0, startSecond);
      } catch (const std::exception&) {
        made = nullptr;  // the job runs all the same
      }
    });
    return made;
  };
  commandhooks.closeJobWindow = [](void* w) {
    // The pointer is the one openJobWindow returned, and this delete ends its life. A null from a
    // failed opening does no harm here.
    onWindowThread([w] { delete static_cast<JobStatusWindow*>(w); });
  };
  commandhooks.enableViewFrame = [](DocView* view, int on) {
    onWindowThread([view, on] {
      // The view is checked inside the work, on the window thread, since it may have closed
      // between the call and this moment.
      if (view && lexviewalive(view) && view->window)
        if (corvel::IWindow* frame = view->window->frame()) frame->enable(on != 0);
    });
  };
  return true;
}();
}  // namespace
