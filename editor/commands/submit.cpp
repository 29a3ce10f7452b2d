// SUBMIT: an extension command on a thread of its own, holding the document lock its mode asks
// for, and the calls through which the job's extension talks back (status, component, stop).
//
// A job's record keeps what its status window shows (component, status, start time, whether its
// stop button is enabled) and the stop flag; the window itself is the dialogs' (through the
// command hooks), made and ended on the window thread. With the event window, a synchronous job's
// thread is started through it (event 4110) and every finished job is handed back to it for
// deletion (event 4109); without it both happen at once.
#include "commands/handlers.h"
#include "commands/hooks.h"
#include "commands/interpreter.h"
#include "commands/submit.h"
#include "model/hooks.h"
#include "model/internal.h"
#include "quiledit/binding.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#if __has_include(<corvel/application.h>)
#include <corvel/application.h>
#include <corvel/window.h>
#define QUL_WINDOW_LOOP 1
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <strings.h>
#include <thread>
#include <vector>

namespace {
constexpr unsigned long kEventCloseJob = 4109, kEventStartJob = 4110;

// The window a job would show, as a record.
struct JobStatusWindow {
  std::string component;
  std::string status;
  std::atomic<int32_t> stop{0};
  bool stopEnabled = false;  // the stop button: only for a command submitted with STOP
  long startSecond = 0;      // second of the day the window was made
  void* shown = nullptr;     // the window on the screen, none without the dialogs
};

long secondOfDay() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t.tm_hour * 3600L + t.tm_min * 60L + t.tm_sec;
}

// Where a synchronous submitter waits for its job: its result, a message to show for it, and
// whether the job ran to its end and is gone.
struct SyncWait {
  int result = 0;
  int message = 0;
  bool done = false;   // the job's thread has its result
  bool ended = false;  // the job has been deleted
};

struct SubmitJob {
  SubmitJob* next = nullptr;
  DocView* view = nullptr;
  // Taken at submission: the job's thread must not read a view that may have ended meanwhile.
  Document* document = nullptr;
  Element* element = nullptr;
  int lockMode = 0;
  std::string command;
  JobStatusWindow window;
  bool synchronous = false;
  SyncWait* waiter = nullptr;  // a synchronous job's submitter, until the job is deleted
  uint32_t thread = 0;
  uint64_t serial = 0;     // tells a job from a later one made at the same address
  bool started = false;    // its thread has been asked for
  bool finished = false;   // its thread has handed it back
  bool abandoned = false;  // taken off the list while its thread runs: the thread frees it
};

std::mutex g_listLock;
std::condition_variable g_ended;
SubmitJob* g_jobs = nullptr;
uint64_t g_serial = 0;
int g_threads = 0;  // job threads that have not ended, abandoned ones too
int32_t g_neverStop = 0;

constexpr int kModeWrite = 0, kModeRead = LOCK_SHARED, kModeNone = LOCK_CHAIN_ONLY;

SubmitJob* findJobLocked(uint32_t thread) {
  for (SubmitJob* j = g_jobs; j; j = j->next)
    if (j->thread == thread) return j;
  return nullptr;
}

bool unlinkLocked(SubmitJob* job) {
  for (SubmitJob** link = &g_jobs; *link; link = &(*link)->next)
    if (*link == job) {
      *link = job->next;
      return true;
    }
  return false;
}

// Whether the job made with this serial is still in the list: a stale event names none.
bool listedLocked(const SubmitJob* job, uint64_t serial) {
  for (SubmitJob* j = g_jobs; j; j = j->next)
    if (j == job && j->serial == serial) return true;
  return false;
}

// Runs on the window thread when there is one.
void onWindow(void (*work)(void*), void* context) {
  if (!modelhooks.onWindowThread || !modelhooks.onWindowThread(work, context)) work(context);
}

struct Message {
  DocView* view;
  int number;
};
void showMessage(void* m) {
  auto* msg = static_cast<Message*>(m);
  DocView* v = msg->view && lexviewalive(msg->view) ? msg->view : nullptr;
  lexmsgn(v, msg->number, 0, nullptr);
}
void showBox(void* m) {
  auto* msg = static_cast<Message*>(m);
  DocView* v = msg->view && lexviewalive(msg->view) ? msg->view : nullptr;
  QulShowMsg(v, msg->number, 0, nullptr, QUL_MB_OK, nullptr);
}

// A message of a job's thread: for a synchronous job the waiting submitter shows it; otherwise
// the window thread does, and without the editor window it only goes to the macro log.
void report(SubmitJob& job, int number, bool box) {
  if (job.synchronous) {
    std::lock_guard<std::mutex> guard(g_listLock);
    if (job.waiter) job.waiter->message = number;
    return;
  }
  Message m{job.view, number};
  if (hwndQuilObject) {
    onWindow(box ? showBox : showMessage, &m);
    return;
  }
  char text[512];
  qulgetm(static_cast<uint16_t>(number), text, 0, nullptr);
  qullogmsg(text);
}

bool viewOf(const Document* d, const DocView* view) {
  for (const DocView* v = d->views; v; v = v->next)
    if (v == view) return true;
  return false;
}

// The command of a job, under the lock its mode asks for.
int runLocked(SubmitJob& job) {
  Document* d = job.document;
  const bool lock = job.lockMode != kModeNone && d;
  if (lock) {
    int rc = lexlockdoc(job.lockMode, d);
    if (rc != 0) {
      report(job, rc == LOCK_BUSY ? 507 : 502, false);
      return rc;
    }
  }
  int rc = 0;
  const char* p = SkipLeadingBlanks(job.command.c_str());
  if (*p) {
    const char* end = SkipToNextBlank(p);
    std::string word(p, static_cast<size_t>(end - p));
    // A view that ended before the job ran gets no command: -12, as for any gone view. Under
    // the lock only the job's own document is looked at: the window thread may end others.
    if (job.view && !(lock ? viewOf(d, job.view) : lexviewalive(job.view))) rc = -12;
    else rc = lexhookextension(word.c_str(), SkipLeadingBlanks(end), job.view, job.element);
  }
  if (lock) lexunlockdoc(job.lockMode, d);
  return rc;
}

// Posts a job event to the event window: false when there is none to take it.
bool postJob(unsigned long id, SubmitJob* job, uint64_t serial) {
#ifdef QUL_WINDOW_LOOP
  void* w = std::atomic_ref<void*>(hwndQuilObject).load();
  if (!w) return false;
  auto handle = static_cast<corvel::IWindow::Handle>(reinterpret_cast<uintptr_t>(w));
  return corvel::IWindow::postEvent(handle, id, reinterpret_cast<corvel::IEventParameter>(job),
                                    static_cast<corvel::IEventParameter>(serial));
#else
  (void)id;
  (void)job;
  (void)serial;
  return false;
#endif
}

void screenCatchesUp(void*) {
  DocView* v = rp && rp->currentDocument ? rp->currentDocument->views : nullptr;
  lexhookcall(v, "SSHOW", "");
}

// What a job's status window shows, read under the list's lock.
void jobTexts(void* job, std::string* component, std::string* status) {
  std::lock_guard<std::mutex> guard(g_listLock);
  auto* j = static_cast<SubmitJob*>(job);
  if (component) *component = j->window.component;
  if (status) *status = j->window.status;
}

void openWindowHere(void* context) {
  auto* job = static_cast<SubmitJob*>(context);
  DocView* v = job->view && lexviewalive(job->view) ? job->view : nullptr;
  job->window.shown = commandhooks.openJobWindow(v, job, jobTexts, &job->window.stop,
                                                 job->window.stopEnabled ? 1 : 0,
                                                 job->window.startSecond);
}

void closeWindowHere(void* context) {
  if (commandhooks.closeJobWindow) commandhooks.closeJobWindow(context);
}

void enableFrameHere(void* context) {
  auto* job = static_cast<SubmitJob*>(context);
  if (commandhooks.enableViewFrame && job->view && lexviewalive(job->view))
    commandhooks.enableViewFrame(job->view, 1);
}

// The job's status window goes on the window thread.
void closeJobWindowOf(SubmitJob* job) {
  void* w;
  {
    std::lock_guard<std::mutex> guard(g_listLock);
    w = job->window.shown;
    job->window.shown = nullptr;
  }
  if (w) onWindow(closeWindowHere, w);
}

// Deletes a finished job that is still in the list; a stale event names none.
void deleteJob(SubmitJob* job, uint64_t serial) {
  {
    std::lock_guard<std::mutex> guard(g_listLock);
    if (!listedLocked(job, serial)) return;
    unlinkLocked(job);
    if (job->waiter) job->waiter->ended = true;
  }
  g_ended.notify_all();
  closeJobWindowOf(job);
  delete job;
}

void jobThread(SubmitJob* job) {
  {
    std::lock_guard<std::mutex> guard(g_listLock);
    job->thread = lexthreadid();
  }
  int rc;
  try {
    rc = runLocked(*job);
  } catch (...) {
    rc = -8;
  }
  bool abandoned;
  {
    std::lock_guard<std::mutex> guard(g_listLock);
    abandoned = job->abandoned;
  }
  // A synchronous job's frame is enabled again when its view still exists.
  if (!abandoned && job->synchronous && commandhooks.enableViewFrame) onWindow(enableFrameHere, job);
  if (!abandoned && !job->synchronous) {
    // Without the editor window there is no screen to catch up.
    if (hwndQuilObject) onWindow(screenCatchesUp, nullptr);
    if (rc < 0) report(*job, 508, true);
  }
  uint64_t serial;
  {
    std::lock_guard<std::mutex> guard(g_listLock);
    if (job->abandoned) {
      abandoned = true;
    } else {
      if (job->waiter) {
        job->waiter->result = rc;
        job->waiter->done = true;
      }
      job->finished = true;
    }
    serial = job->serial;
  }
  g_ended.notify_all();
  if (abandoned) {
    closeJobWindowOf(job);
    delete job;
  } else if (!postJob(kEventCloseJob, job, serial)) {
    // From here on the job is the window thread's, unless there is none.
    deleteJob(job, serial);
  }
  std::lock_guard<std::mutex> guard(g_listLock);
  --g_threads;
  g_ended.notify_all();
}

// Starts the job's thread; a thread that cannot start ends the job at once with -8. A job that
// closealljobs ended before its start gets none.
bool runjob(SubmitJob* job, uint64_t serial) {
  {
    std::lock_guard<std::mutex> guard(g_listLock);
    if (!listedLocked(job, serial)) return false;
    job->started = true;
    ++g_threads;
  }
  try {
    std::thread(jobThread, job).detach();
    return true;
  } catch (const std::system_error&) {
    {
      std::lock_guard<std::mutex> guard(g_listLock);
      --g_threads;
      if (job->waiter) {
        job->waiter->result = -8;
        job->waiter->done = true;
      }
    }
    deleteJob(job, serial);
    return false;
  }
}
}  // namespace

extern "C" void lexjobevent(unsigned long id, void* job, uint64_t serial) {
  auto* j = static_cast<SubmitJob*>(job);
  if (id == kEventCloseJob) {
    deleteJob(j, serial);
  } else if (id == kEventStartJob) {
    runjob(j, serial);
  }
}

extern "C" int SubmitJobRun(int lockMode, int synchronous, int stop, const char* component,
                            const char* command, DocView* view, Element* element) {
  const uint32_t self = lexthreadid();
  {
    std::unique_lock<std::mutex> guard(g_listLock);
    if (SubmitJob* running = findJobLocked(self)) {
      // A job that submits again runs the command on its own thread.
      if (component) running->window.component = component;
      SubmitJob inline_;
      inline_.view = view;
      inline_.document = view ? view->document : nullptr;
      inline_.element = element;
      inline_.lockMode = lockMode;
      inline_.command = command ? command : "";
      guard.unlock();
      return runLocked(inline_);
    }
  }
  auto* job = new (std::nothrow) SubmitJob;
  if (!job) {
    const char* ins[] = {"QLQLR"};
    lexmsgn(view, 321, 1, ins);
    return -8;
  }
  job->view = view;
  job->document = view ? view->document : nullptr;
  job->element = element;
  job->lockMode = lockMode;
  job->command = command ? command : "";
  const char* c = SkipLeadingBlanks(component ? component : job->command.c_str());
  job->window.component = component ? std::string(c) : std::string(c, SkipToNextBlank(c) - c);
  job->window.stopEnabled = stop != 0;
  job->window.startSecond = secondOfDay();
  job->synchronous = synchronous != 0;
  SyncWait wait;
  if (job->synchronous) job->waiter = &wait;
  uint64_t serial;
  // The status window, before the job can end.
  if (commandhooks.openJobWindow) onWindow(openWindowHere, job);
  {
    std::lock_guard<std::mutex> guard(g_listLock);
    job->serial = serial = ++g_serial;
    job->next = g_jobs;
    g_jobs = job;
  }
  if (!job->synchronous) return runjob(job, serial) ? 0 : -8;
  if (commandhooks.enableViewFrame && view && lexviewalive(view)) {
    struct Off {
      static void run(void* v) { commandhooks.enableViewFrame(static_cast<DocView*>(v), 0); }
    };
    onWindow(Off::run, view);
  }
  // The submitter waits as for a modal dialog. On the window thread the window's events go on
  // meanwhile: they start the job, carry its commands and queries over, and end it.
  if (!postJob(kEventStartJob, job, serial)) runjob(job, serial);
  if (rp) rp->dialogUpCount++;
  {
    std::unique_lock<std::mutex> guard(g_listLock);
#ifdef QUL_WINDOW_LOOP
    if (corvel::IApplication::isInitialized() && corvel::IApplication::isWindowThread()) {
      while (!wait.ended) {
        // The event window went with the job's events: the job is ended here.
        if (wait.done && !std::atomic_ref<void*>(hwndQuilObject).load()) {
          guard.unlock();
          deleteJob(job, serial);
          guard.lock();
          continue;
        }
        guard.unlock();
        corvel::IApplication::processEvents(20);
        guard.lock();
        g_ended.wait_for(guard, std::chrono::milliseconds(5), [&] { return wait.ended; });
      }
    }
#endif
    g_ended.wait(guard, [&] { return wait.ended; });
  }
  if (rp) rp->dialogUpCount--;
  if (wait.message) {
    DocView* v = view && lexviewalive(view) ? view : nullptr;
    lexmsgn(v, wait.message, 0, nullptr);
  }
  return wait.result;
}

extern "C" int closealljobs() {
  if (lexjobcount() == 0) return 1;
  if (QulShowMsg(nullptr, 478, 0, nullptr, QUL_MB_YESNO, nullptr) != QUL_ID_YES) return 0;
  std::vector<SubmitJob*> finished;
  std::vector<void*> windows;
  {
    std::lock_guard<std::mutex> guard(g_listLock);
    while (SubmitJob* j = g_jobs) {
      g_jobs = j->next;
      if (j->window.shown) windows.push_back(j->window.shown);
      j->window.shown = nullptr;
      // A job whose thread still runs is told to stop and frees itself when it ends; its
      // submitter waits no longer. One that never started has no thread to free it.
      if (j->finished || !j->started) {
        finished.push_back(j);
      } else {
        j->abandoned = true;
        j->window.stop.store(1);
      }
      if (j->waiter) {
        if (!j->waiter->done) j->waiter->result = -1;
        j->waiter->ended = true;
        j->waiter = nullptr;
      }
    }
  }
  g_ended.notify_all();
  for (void* w : windows) onWindow(closeWindowHere, w);
  for (SubmitJob* j : finished) delete j;
  return 1;
}

std::vector<JobStatusShown> lexjobwindows() {
  std::vector<JobStatusShown> out;
  const long now = secondOfDay();
  std::lock_guard<std::mutex> guard(g_listLock);
  for (SubmitJob* j = g_jobs; j; j = j->next) {
    std::tm t{};
    t.tm_sec = static_cast<int>(((now - j->window.startSecond) % 86400 + 86400) % 86400);
    t.tm_hour = t.tm_sec / 3600;
    t.tm_min = t.tm_sec / 60 % 60;
    t.tm_sec %= 60;
    char elapsed[64];
    std::strftime(elapsed, sizeof elapsed, "%X", &t);
    out.push_back({j->window.component, j->window.status, elapsed, j->window.stopEnabled,
                   j->window.stop.load() != 0});
  }
  return out;
}

extern "C" int qlsubmit(DocView* view, char* parameters) {
  const char* p = SkipLeadingBlanks(parameters ? parameters : "");
  int mode = kModeWrite;
  if (std::strlen(p) > 4) {
    if (strncasecmp(p, "READ ", 5) == 0) {
      mode = kModeRead;
      p += 5;
    } else if (strncasecmp(p, "WRITE ", 6) == 0) {
      mode = kModeWrite;
      p += 6;
    } else if (strncasecmp(p, "NONE ", 5) == 0) {
      mode = kModeNone;
      p += 5;
    }
  }
  p = SkipLeadingBlanks(p);
  bool stop = false, synchronous = false;
  if (std::strlen(p) > 4 && strncasecmp(p, "STOP ", 5) == 0) {
    stop = true;
    p = SkipLeadingBlanks(p + 5);
  }
  if (std::strlen(p) > 5 && strncasecmp(p, "SYNCH ", 6) == 0) {
    synchronous = true;
    p = SkipLeadingBlanks(p + 6);
  }
  std::string component;
  bool named = false;
  if (*p == '"') {
    const char* close = std::strchr(p + 1, '"');
    if (!close) return -2;
    component.assign(p + 1, static_cast<size_t>(close - p - 1));
    named = true;
    p = SkipLeadingBlanks(close + 1);
  }
  Element* element = view ? view->currentElement : nullptr;
  return SubmitJobRun(mode, synchronous, stop, named ? component.c_str() : nullptr, p, view,
                      element);
}

bool lexjobrunsfor(const Document* document) {
  std::lock_guard<std::mutex> guard(g_listLock);
  for (const SubmitJob* j = g_jobs; j; j = j->next)
    if (j->document == document && !j->finished) return true;
  return false;
}

extern "C" void setjobstop(Document* document, const char* component) {
  std::lock_guard<std::mutex> guard(g_listLock);
  for (SubmitJob* j = g_jobs; j; j = j->next)
    if ((!document || (j->view && j->view->document == document)) && component &&
        strcasecmp(j->window.component.c_str(), component) == 0)
      j->window.stop.store(1);
}

extern "C" int lexjobcount() {
  std::lock_guard<std::mutex> guard(g_listLock);
  int n = 0;
  for (SubmitJob* j = g_jobs; j; j = j->next) ++n;
  return n;
}

extern "C" int lexwaitjobs(int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock<std::mutex> guard(g_listLock);
  const auto over = [] { return g_jobs == nullptr && g_threads == 0; };
  while (!over()) {
    if (std::chrono::steady_clock::now() >= deadline) return 1;
    // On the window thread the jobs end through its events, which go on meanwhile.
    guard.unlock();
    const bool served = modelhooks.serveWindow && modelhooks.serveWindow();
    guard.lock();
    if (served)
      g_ended.wait_for(guard, std::chrono::milliseconds(1), over);
    else
      g_ended.wait_until(guard, deadline, over);
  }
  return 0;
}

extern "C" void EditSetStatus(const char* text) {
  std::lock_guard<std::mutex> guard(g_listLock);
  if (SubmitJob* j = findJobLocked(lexthreadid())) j->window.status = text ? text : "";
}

extern "C" void EditSetComponent(const char* text) {
  std::lock_guard<std::mutex> guard(g_listLock);
  if (SubmitJob* j = findJobLocked(lexthreadid())) j->window.component = text ? text : "";
}

extern "C" int32_t EditInitQueryStop(int32_t** address) {
  std::lock_guard<std::mutex> guard(g_listLock);
  SubmitJob* j = findJobLocked(lexthreadid());
  int32_t* flag = j ? reinterpret_cast<int32_t*>(&j->window.stop) : &g_neverStop;
  if (address) *address = flag;
  return *flag;
}

extern "C" void EditSetStop(EditHandle* handle, const char* component) {
  if (handle && handle->document) setjobstop(handle->document, component);
}

extern "C" int qlstop(DocView* view, char* parameters) {
  const char* p = SkipLeadingBlanks(parameters ? parameters : "");
  if (std::strlen(p) > 3 && strncasecmp(p, "ALL ", 4) == 0)
    setjobstop(nullptr, SkipLeadingBlanks(p + 4));
  else if (view)
    setjobstop(view->document, p);
  return 0;
}
