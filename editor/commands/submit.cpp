// SUBMIT: an extension command on a thread of its own, holding the document lock its mode asks
// for, and the calls through which the job's extension talks back (status, component, stop).
//
// The job's status window belongs to the editor's dialogs, which do not exist yet: a job keeps
// its component and status texts and its stop flag, and shows no window.
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/submit.h"
#include "model/hooks.h"
#include "model/internal.h"
#include "quiledit/binding.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#if __has_include(<corvel/application.h>)
#include <corvel/application.h>
#define QUL_WINDOW_LOOP 1
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <thread>

namespace {
struct SubmitJob {
  SubmitJob* next = nullptr;
  DocView* view = nullptr;
  // Taken at submission: the job's thread must not read a view that may have ended meanwhile.
  Document* document = nullptr;
  Element* element = nullptr;
  int lockMode = 0;
  std::string command;
  std::string component;
  std::string status;
  std::atomic<int32_t> stop{0};
  bool stopAllowed = false;
  bool synchronous = false;
  uint32_t thread = 0;
  // A synchronous submitter waits for these.
  bool done = false;
  int result = 0;
  int message = 0;  // a message the submitter shows for the job once it has ended
};

std::mutex g_listLock;
std::condition_variable g_ended;
SubmitJob* g_jobs = nullptr;
int32_t g_neverStop = 0;

constexpr int kModeWrite = 0, kModeRead = LOCK_SHARED, kModeNone = LOCK_CHAIN_ONLY;

SubmitJob* findJobLocked(uint32_t thread) {
  for (SubmitJob* j = g_jobs; j; j = j->next)
    if (j->thread == thread) return j;
  return nullptr;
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
    job.message = number;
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
    // A view that ended before the job ran gets no command: -12, as for any gone view.
    if (job.view && !lexviewalive(job.view)) rc = -12;
    else rc = lexhookextension(word.c_str(), SkipLeadingBlanks(end), job.view, job.element);
  }
  if (lock) lexunlockdoc(job.lockMode, d);
  return rc;
}

void unlinkJob(SubmitJob* job) {
  std::lock_guard<std::mutex> guard(g_listLock);
  for (SubmitJob** link = &g_jobs; *link; link = &(*link)->next)
    if (*link == job) {
      *link = job->next;
      break;
    }
}

void screenCatchesUp(void*) {
  DocView* v = rp && rp->currentDocument ? rp->currentDocument->views : nullptr;
  lexhookcall(v, "SSHOW", "");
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
  if (job->synchronous) {
    std::lock_guard<std::mutex> guard(g_listLock);
    job->result = rc;
    job->done = true;
    g_ended.notify_all();
    return;  // the submitter ends the job
  }
  // Without the editor window there is no screen to catch up.
  if (hwndQuilObject) onWindow(screenCatchesUp, nullptr);
  if (rc < 0) report(*job, 508, true);
  unlinkJob(job);
  delete job;
  g_ended.notify_all();
}
}  // namespace

extern "C" int SubmitJobRun(int lockMode, int synchronous, int stop, const char* component,
                            const char* command, DocView* view, Element* element) {
  const uint32_t self = lexthreadid();
  {
    std::unique_lock<std::mutex> guard(g_listLock);
    if (SubmitJob* running = findJobLocked(self)) {
      // A job that submits again runs the command on its own thread.
      if (component) running->component = component;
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
  job->component = component ? std::string(c) : std::string(c, SkipToNextBlank(c) - c);
  job->stopAllowed = stop != 0;
  job->synchronous = synchronous != 0;
  {
    std::lock_guard<std::mutex> guard(g_listLock);
    job->next = g_jobs;
    g_jobs = job;
  }
  try {
    std::thread(jobThread, job).detach();
  } catch (const std::system_error&) {
    unlinkJob(job);
    delete job;
    return -8;
  }
  if (!job->synchronous) return 0;
  // The submitter waits as for a modal dialog. On the window thread the window's events go on
  // meanwhile, since the job's own commands and queries are handed over to it.
  if (rp) rp->dialogUpCount++;
  int rc;
  {
    std::unique_lock<std::mutex> guard(g_listLock);
#ifdef QUL_WINDOW_LOOP
    if (hwndQuilObject && corvel::IApplication::isInitialized() &&
        corvel::IApplication::isWindowThread()) {
      while (!job->done) {
        guard.unlock();
        corvel::IApplication::processEvents(20);
        guard.lock();
        g_ended.wait_for(guard, std::chrono::milliseconds(5), [job] { return job->done; });
      }
    }
#endif
    g_ended.wait(guard, [job] { return job->done; });
    rc = job->result;
  }
  if (rp) rp->dialogUpCount--;
  if (job->message) {
    DocView* v = view && lexviewalive(view) ? view : nullptr;
    lexmsgn(v, job->message, 0, nullptr);
  }
  unlinkJob(job);
  delete job;
  return rc;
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

extern "C" void setjobstop(Document* document, const char* component) {
  std::lock_guard<std::mutex> guard(g_listLock);
  for (SubmitJob* j = g_jobs; j; j = j->next)
    if ((!document || (j->view && j->view->document == document)) && component &&
        strcasecmp(j->component.c_str(), component) == 0)
      j->stop.store(1);
}

extern "C" int lexjobcount() {
  std::lock_guard<std::mutex> guard(g_listLock);
  int n = 0;
  for (SubmitJob* j = g_jobs; j; j = j->next) ++n;
  return n;
}

extern "C" int lexwaitjobs(int milliseconds) {
  std::unique_lock<std::mutex> guard(g_listLock);
  return g_ended.wait_for(guard, std::chrono::milliseconds(milliseconds),
                          [] { return g_jobs == nullptr; })
             ? 0
             : 1;
}

extern "C" void EditSetStatus(const char* text) {
  std::lock_guard<std::mutex> guard(g_listLock);
  if (SubmitJob* j = findJobLocked(lexthreadid())) j->status = text ? text : "";
}

extern "C" void EditSetComponent(const char* text) {
  std::lock_guard<std::mutex> guard(g_listLock);
  if (SubmitJob* j = findJobLocked(lexthreadid())) j->component = text ? text : "";
}

extern "C" int32_t EditInitQueryStop(int32_t** address) {
  std::lock_guard<std::mutex> guard(g_listLock);
  SubmitJob* j = findJobLocked(lexthreadid());
  int32_t* flag = j ? reinterpret_cast<int32_t*>(&j->stop) : &g_neverStop;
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
