// The editor's hidden event window on the window thread, and the calls that other threads hand
// to it: a command or query that the caller waits for (editor event 4101) and a posted command
// (editor event 4103). Everything that touches the editor's records runs on the window thread.
#include "quiledit/binding.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"
#include "commands/interpreter.h"
#include "commands/seams.h"
#include "commands/setquery.h"
#include "commands/submit.h"
#include "model/internal.h"

#if __has_include(<corvel/window.h>)
#include <corvel/application.h>
#include <corvel/window.h>
#define QUL_EVENT_WINDOW 1
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>

extern "C" {
int32_t qulstandalone = 0;
}

namespace {
constexpr unsigned long kEventLog = 4099;     // a text for the macro log
constexpr unsigned long kEventCall = 4101;    // a call the sender waits for
constexpr unsigned long kEventPosted = 4103;  // a posted command

// A posted command: the word is kept by address, the parameters are an own copy.
struct PostedCommand {
  DocView* view;
  const char* word;
  char* parms;
};

// The view a cross-thread call was made for, when it still exists.
DocView* living(DocView* view) { return view && lexviewalive(view) ? view : nullptr; }

}  // namespace

extern "C" void lexmakeviewcurrent(DocView* view) {
  if (!view || !view->document || !rp) return;
  char command[48];
  if (rp->currentDocument != view->document) {
    std::snprintf(command, sizeof command, "DOCNUM %u", view->document->docNum);
    lexgodoc(nullptr, command, 1);
  }
  if (view->document->views != view) {
    std::snprintf(command, sizeof command, "NOACT VIEWNUM %u", view->viewNum);
    lexgoview(view, command);
  }
}

namespace {
// `caller` is the thread that waits for the command (0 for a posted one): when it holds the
// view's document for writing, the read-only state its lock put on the view is lifted for its
// own command, so that a job holding the document can still change it. A view of a read-only
// file stays read-only.
int runCommand(DocView** view, const char* word, const char* parms, uint32_t caller) {
  // A view that went before the command came to run gets nothing run for it.
  if (view && *view && !lexviewalive(*view)) return -12;
  DocView* v = view ? *view : nullptr;
  // The command runs with its view current, and the handle follows what it leaves current.
  lexmakeviewcurrent(v);
  std::string line;
  try {
    line = std::string(word ? word : "") + " " + (parms ? parms : "");
  } catch (const std::bad_alloc&) {
    return -8;
  }
  const bool lift = v && caller != 0 && lexlockowner(v->document) == caller &&
                    (v->viewFlags & VIEW_READONLY) && !(v->viewFlags & VIEW_READONLYFILE);
  if (lift) v->viewFlags &= ~VIEW_READONLY;
  int rc = qlqlr(v, line.c_str());
  if (lift && lexviewalive(v)) v->viewFlags |= VIEW_READONLY;
  if (view) *view = rp && rp->currentDocument ? rp->currentDocument->views : nullptr;
  return rc;
}

char* runQuery(DocView* view, Element* element, const char* name, char* buffer) {
  buffer[0] = 0;
  DocView* v = living(view);
  // An element of another document, or one freed meanwhile, is never made current.
  if (element && !CheckElement(v, element)) return buffer;
  lexmakeviewcurrent(v);
  std::string word = name;
  UpStrNls(word.data());
  char answer[QUIL_QUERY_ANSWER];
  answer[0] = 0;
  // The element stands current for the moment of the query.
  Element* saved = v ? v->currentElement : nullptr;
  if (v && element) v->currentElement = element;
  lexquer(v, word.c_str(), answer);
  if (v && element && lexviewalive(v)) v->currentElement = saved;
  answer[sizeof answer - 1] = 0;
  std::memcpy(buffer, answer, std::strlen(answer) + 1);
  return buffer;
}

void runPosted(PostedCommand* p) {
  DocView* v = p->view;
  runCommand(&v, p->word, p->parms, 0);
  std::free(p->parms);
  std::free(p);
}

#ifdef QUL_EVENT_WINDOW
// Set on the window thread when the window is made and gone; read by every thread that hands
// work over.
std::atomic<std::thread::id> windowThread;
// What a caller prepared for a call it hands over (the call, its arguments, the place for its
// answer) is visible to the window thread through this word, whatever the event queue below
// guarantees.
std::atomic<unsigned> handOver{0};

// The records posted to the event window (commands and log texts) that it has not taken yet, in
// the order posted: a ring of at most QUIL_POSTED_LIMIT. A post queues its record and its event
// under one lock, so the events come in the order of the records and each one handled takes the
// oldest record: constant time, whatever the number waiting. When the window goes, its queue
// drops the events, and with them the only other reference to the records: they are freed here.
struct Queued {
  unsigned long id;
  void* record;
};
std::mutex queuedLock;
Queued queued[QUIL_POSTED_LIMIT];
size_t queuedFirst = 0;
size_t queuedCount = 0;

void freeRecord(unsigned long id, void* record) {
  if (id == kEventPosted) std::free(static_cast<PostedCommand*>(record)->parms);
  std::free(record);
}

// Posts a record: false when the queue is full or the window is gone; the record stays the
// caller's then.
bool postRecord(corvel::IWindow::Handle window, unsigned long id, void* record) {
  std::lock_guard<std::mutex> guard(queuedLock);
  if (queuedCount == QUIL_POSTED_LIMIT) return false;
  if (!corvel::IWindow::postEvent(window, id, 0, 0)) return false;
  queued[(queuedFirst + queuedCount) % QUIL_POSTED_LIMIT] = Queued{id, record};
  ++queuedCount;
  return true;
}

// The oldest record, taken off the queue; none when the window that queued it went meanwhile.
Queued takeOldest() {
  std::lock_guard<std::mutex> guard(queuedLock);
  if (queuedCount == 0) return Queued{0, nullptr};
  Queued q = queued[queuedFirst];
  queuedFirst = (queuedFirst + 1) % QUIL_POSTED_LIMIT;
  --queuedCount;
  return q;
}

void freeQueued() {
  for (Queued q = takeOldest(); q.record; q = takeOldest()) freeRecord(q.id, q.record);
}

// Runs a record the window thread took (events 4099 and 4103 both take the oldest).
void runRecord(Queued q) {
  if (q.id == kEventPosted) {
    runPosted(static_cast<PostedCommand*>(q.record));
  } else if (q.id == kEventLog) {
    qullogmsg(static_cast<char*>(q.record));
    std::free(q.record);
  }
}

class EventWindow : public corvel::IHandler {
 public:
  EventWindow() : window_(0) { handleEventsFor(&window_); }
  ~EventWindow() override { stopHandlingEventsFor(&window_); }
  corvel::IWindow::Handle handle() const { return window_.handle(); }

  bool dispatchHandlerEvent(corvel::IEvent& e) override {
    switch (e.eventId()) {
      case kEventCall:
        handOver.load(std::memory_order_acquire);
        (*reinterpret_cast<const std::function<void()>*>(e.parameter1()))();
        e.setResult(1);
        return true;
      case kEventPosted:
      case kEventLog:
        if (Queued q = takeOldest(); q.record) runRecord(q);
        return true;
      case 4109:  // a finished SUBMIT job
      case 4110:  // the start of a synchronous SUBMIT job
        lexjobevent(e.eventId(), reinterpret_cast<void*>(e.parameter1()), e.parameter2());
        return true;
      default:
        return false;
    }
  }

 private:
  corvel::IObjectWindow window_;
};

std::atomic<EventWindow*> eventWindow{nullptr};

corvel::IWindow::Handle handleOf(void* w) {
  return static_cast<corvel::IWindow::Handle>(reinterpret_cast<uintptr_t>(w));
}

// Runs `fn` on the window thread: at once there, else through event 4101 while the caller
// waits. False when the event window is gone.
bool onWindowThread(void* w, const std::function<void()>& fn) {
  if (lexonwindowthread()) {
    fn();
    return true;
  }
  handOver.fetch_add(1, std::memory_order_release);
  corvel::IEventResult result = 0;
  return corvel::IWindow::sendEvent(handleOf(w), kEventCall,
                                    reinterpret_cast<corvel::IEventParameter>(&fn), 0, &result) &&
         result == 1;
}
#else
bool onWindowThread(void*, const std::function<void()>& fn) {
  fn();
  return true;
}
#endif
}  // namespace

extern "C" int lexonwindowthread() {
#ifdef QUL_EVENT_WINDOW
  return !eventWindow.load() || std::this_thread::get_id() == windowThread.load();
#else
  return 1;
#endif
}

extern "C" int lexcreateeventwindow() {
#ifdef QUL_EVENT_WINDOW
  if (eventWindow.load()) return 0;
  EventWindow* made = nullptr;
  try {
    if (!corvel::IApplication::isInitialized()) corvel::IApplication::init();
    if (!corvel::IApplication::isWindowThread()) return -1;
    made = new EventWindow;
  } catch (const std::exception&) {
    return -1;
  }
  windowThread.store(std::this_thread::get_id());
  eventWindow.store(made);
  std::atomic_ref<void*>(hwndQuilObject)
      .store(reinterpret_cast<void*>(static_cast<uintptr_t>(made->handle())));
  return 0;
#else
  return -1;
#endif
}

extern "C" void closeeventwindow(int force) {
#ifdef QUL_EVENT_WINDOW
  if (!eventWindow.load() || !lexonwindowthread()) return;
  // While documents are open, or when a host program runs the editor inside it, the window
  // stays: it is the host's message loop that ends.
  if (!force && (!qulstandalone || (rp && rp->currentDocument))) return;
  std::atomic_ref<void*>(hwndQuilObject).store(nullptr);
  delete eventWindow.exchange(nullptr);
  freeQueued();
  if (qulstandalone) corvel::IApplication::exit(0);
#else
  (void)force;
#endif
}

extern "C" int uicommand(void* w, DocView** view, const char* word, const char* parms) {
  if (!w) return -8;
  int rc = -8;
  const uint32_t caller = lexthreadid();
  if (!onWindowThread(w, [&] { rc = runCommand(view, word, parms, caller); })) return -8;
  return rc;
}

extern "C" char* uiquery(void* w, DocView* view, Element* element, const char* name, char* buffer) {
  if (!w || !name || !buffer) return nullptr;
  char* out = nullptr;
  if (!onWindowThread(w, [&] { out = runQuery(view, element, name, buffer); })) return nullptr;
  return out;
}

extern "C" int postcommand(void* w, DocView* view, const char* word, const char* parms) {
  if (!w) return -8;
  auto* p = static_cast<PostedCommand*>(std::malloc(sizeof(PostedCommand)));
  char* copy = p ? lexstrdup(parms ? parms : "") : nullptr;
  if (!copy) {
    std::free(p);
    return -8;
  }
  *p = PostedCommand{view, word, copy};
#ifdef QUL_EVENT_WINDOW
  if (!postRecord(handleOf(w), kEventPosted, p)) {
    freeRecord(kEventPosted, p);
    return -8;
  }
#else
  runPosted(p);
#endif
  return 0;
}

extern "C" void* lexeventhandle() { return std::atomic_ref<void*>(hwndQuilObject).load(); }

extern "C" int lexrunonwindow(void (*work)(void*), void* context) {
  void* w = lexeventhandle();
  if (!w || lexonwindowthread()) {
    work(context);
    return 0;
  }
  return onWindowThread(w, [&] { work(context); }) ? 0 : -8;
}

extern "C" int lexservewindow() {
#ifdef QUL_EVENT_WINDOW
  if (!eventWindow.load() || std::this_thread::get_id() != windowThread.load()) return 0;
  corvel::IApplication::processEvents(5);
  return 1;
#else
  return 0;
#endif
}

extern "C" int lexlogfromthread(const char* text) {
  if (!text) return 0;
  void* w = lexeventhandle();
  if (lexonwindowthread() || !w) {
    qullogmsg(text);
    return 0;
  }
#ifdef QUL_EVENT_WINDOW
  char* copy = lexstrdup(text);
  if (!copy) return -8;
  if (!postRecord(handleOf(w), kEventLog, copy)) {
    std::free(copy);
    return -8;
  }
#endif
  return 0;
}
