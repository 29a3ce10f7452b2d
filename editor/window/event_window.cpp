// The editor's hidden event window on the window thread, and the calls that other threads hand
// to it: a command or query that the caller waits for (editor event 4101) and a posted command
// (editor event 4103). Everything that touches the editor's records runs on the window thread.
#include "quiledit/binding.h"
#include "files/views.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"
#include "commands/interpreter.h"
#include "commands/seams.h"
#include "commands/setquery.h"
#include "model/hooks.h"
#include "model/internal.h"
#include "commands/handlers.h"
#include "commands/keys.h"
#include "commands/submit.h"
#include "screen/screen.h"
#include "window/event_window.h"
#include "window/frame_services.h"
#include "window/help_window.h"
#include "window/standins.h"
#include "window/system.h"

#if __has_include(<corvel/window.h>)
#include <corvel/application.h>
#include <corvel/window.h>
#define QUL_EVENT_WINDOW 1
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
int32_t qulstandalone = 0;
}

namespace {
constexpr unsigned long kEventLog = QUL_EVENT_LOG;
constexpr unsigned long kEventCall = QUL_EVENT_CALL;
constexpr unsigned long kEventPosted = QUL_EVENT_POSTED;

EventWindowHooks hooks{};

// A posted command: the word is kept by address, the parameters are an own copy.
struct PostedCommand {
  DocView* view;
  const char* word;
  char* parms;
};

// The view a cross-thread call was made for, when it still exists.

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
int runCommand(DocView** view, const char* word, const char* parms, uint32_t caller,
               Document** document = nullptr) {
  // A view that went before the command came to run gets nothing run for it.
  if (view && *view && !lexviewalive(*view)) return -12;
  // A call for no view in particular works in the view of the current view window.
  DocView* v = view && *view ? *view : contextview();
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
  // Read here, while the view is sure to live: once the caller runs again, the window thread
  // may free it.
  if (document) *document = view && *view ? (*view)->document : nullptr;
  return rc;
}

char* runQuery(DocView* view, Element* element, const char* name, char* buffer) {
  buffer[0] = 0;
  // A view that went before the query came to run answers nothing, not what another view or
  // the editor as a whole would.
  if (view && !lexviewalive(view)) return buffer;
  DocView* v = view;
  // An element of another document, or one freed meanwhile, is never made current.
  if (element && !CheckElement(v, element)) return buffer;
  if (!v) v = contextview();
  lexmakeviewcurrent(v);
  // QUERY itself upper-cases the name but keeps the case of menu, key and font paths, which
  // are stored as typed.
  std::string word = name;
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

void clockTick();
void idleTick();
void dropRepostedRequest();
void closeEditor();
bool editorEvent(unsigned long id, uintptr_t p1, uintptr_t p2);

// While set, the editor is on its way out: no further close starts and the start-up re-posts no
// edit request.
std::atomic<int> closing{0};

// Objects posted for deletion (4105, 4111) that the window has not yet deleted: the window's
// end deletes those whose event it will no longer see.
std::mutex disposalsLock;
std::vector<QulDisposable*> pendingDisposals;

void keepDisposal(QulDisposable* d) {
  std::lock_guard<std::mutex> guard(disposalsLock);
  pendingDisposals.push_back(d);
}

void dropDisposal(QulDisposable* d) {
  std::lock_guard<std::mutex> guard(disposalsLock);
  auto it = std::find(pendingDisposals.begin(), pendingDisposals.end(), d);
  if (it != pendingDisposals.end()) pendingDisposals.erase(it);
}

void deletePendingDisposals() {
  std::vector<QulDisposable*> left;
  {
    std::lock_guard<std::mutex> guard(disposalsLock);
    left.swap(pendingDisposals);
  }
  for (QulDisposable* d : left) delete d;
}
// The busy watcher's marks, shared with the window thread.
std::atomic<int> heartbeatPending{0};
std::atomic<int> waitPointerShown{0};

class EventWindow : public corvel::IHandler {
 public:
  EventWindow() : window_(std::make_unique<corvel::IObjectWindow>(0)) {
    handleEventsFor(window_.get());
    commands_.handleEventsFor(window_.get());
    handle_ = window_->handle();
    helpsetup();
    clock_.start([] { clockTick(); }, 1000);
    idle_.start([] { idleTick(); }, 60000);
    watcher_ = std::thread([this] { watch(); });
  }
  ~EventWindow() override {
    {
      std::lock_guard<std::mutex> guard(watchLock_);
      stopWatching_ = true;
    }
    watchWake_.notify_all();
    clock_.stop();
    idle_.stop();
    commands_.stopHandlingEventsFor(window_.get());
    stopHandlingEventsFor(window_.get());
    // The window goes before the watcher is joined: a watcher that waits in a send is let go.
    window_.reset();
    if (watcher_.joinable()) watcher_.join();
    deletePendingDisposals();
    if (waitPointerShown.exchange(0)) corvel::IApplication::setWaitPointer(false);
    heartbeatPending = 0;
    if (eventwindowhooks().editorEnds) eventwindowhooks().editorEnds();
    helpend();
  }
  corvel::IWindow::Handle handle() const { return handle_; }
  corvel::ITimer& idleTimer() { return idle_; }

  bool dispatchHandlerEvent(corvel::IEvent& e) override {
    switch (e.eventId()) {
      case kEventCall:
        handOver.load(std::memory_order_acquire);
        (*reinterpret_cast<const std::function<void()>*>(e.parameter1()))();
        e.setResult(1);
        return true;
      case kEventPosted:
        if (Queued q = takeOldest(); q.record) runRecord(q);
        return true;
      case QUL_EVENT_REQUEST:
        // The sender waits for the answer: 1 once its request was taken.
        e.setResult(hooks.editRequest ? hooks.editRequest(e.parameter1(), e.parameter2()) : 0);
        return true;
      case kEventLog:
        // A text sent with the event is logged as it stands; a posted one waits in the queue.
        if (e.parameter1())
          qullogmsg(reinterpret_cast<const char*>(e.parameter1()));
        else if (Queued q = takeOldest(); q.record)
          runRecord(q);
        return true;
      default:
        return editorEvent(e.eventId(), e.parameter1(), e.parameter2());
    }
  }

 private:
  class Commands : public corvel::ICommandHandler {
    bool command(corvel::ICommandEvent& e) override {
      if (e.commandId() != QUL_COMMAND_CLOSE) return false;
      closeEditor();
      return true;
    }
  };

  // The busy watcher: a heartbeat each second; one that is still waiting a second later means
  // the window thread is busy, and the wait pointer is shown until it comes through.
  void watch() {
    std::unique_lock<std::mutex> lock(watchLock_);
    while (!stopWatching_) {
      if (!heartbeatPending.exchange(1)) {
        if (!corvel::IWindow::postEvent(handle_, QUL_EVENT_HEARTBEAT, 0, 0)) heartbeatPending = 0;
      }
      if (watchWake_.wait_for(lock, std::chrono::milliseconds(1000), [this] { return stopWatching_; }))
        break;
      if (heartbeatPending && !waitPointerShown) {
        waitPointerShown = 1;
        lock.unlock();
        corvel::IWindow::sendEvent(handle_, QUL_EVENT_BUSY, 0, 0);
        lock.lock();
      }
    }
  }

  std::unique_ptr<corvel::IObjectWindow> window_;
  Commands commands_;
  corvel::IWindow::Handle handle_ = 0;
  corvel::ITimer clock_;
  corvel::ITimer idle_;
  std::thread watcher_;
  std::mutex watchLock_;
  std::condition_variable watchWake_;
  bool stopWatching_ = false;
};

std::atomic<EventWindow*> eventWindow{nullptr};

corvel::IWindow::Handle handleOf(void* w) {
  return static_cast<corvel::IWindow::Handle>(reinterpret_cast<uintptr_t>(w));
}

// Hands `fn` to the window thread through event 4101 and waits for it: false when the event
// window is gone.
bool sendCall(void* w, const std::function<void()>& fn) {
  handOver.fetch_add(1, std::memory_order_release);
  corvel::IEventResult result = 0;
  return corvel::IWindow::sendEvent(handleOf(w), kEventCall,
                                    reinterpret_cast<corvel::IEventParameter>(&fn), 0, &result) &&
         result == 1;
}

// Runs `fn` on the window thread: at once there, else through event 4101 while the caller
// waits. False when the event window is gone.
bool onWindowThread(void* w, const std::function<void()>& fn) {
  if (lexonwindowthread()) {
    fn();
    return true;
  }
  return sendCall(w, fn);
}

// A command or query of a plug-in's thread: at once on the window thread, else handed over.
// Once the event window has gone it fails and never runs on the caller's own thread, beside
// the window thread's work.
bool callOnWindowThread(void* w, const std::function<void()>& fn) {
  if (std::this_thread::get_id() == windowThread.load()) {
    fn();
    return true;
  }
  return sendCall(w, fn);
}

// ---- the editor's own events --------------------------------------------------------------
// The text of a block another program handed over, up to its first NUL and never past the
// block's end: a sender that left the text unterminated gets it cut, not read beyond.
std::string blockText(const void* data) {
  const size_t size = sharedsize(data);
  const char* text = static_cast<const char*>(data);
  return std::string(text, strnlen(text, size));
}

void commandFromProgram(uintptr_t p1, uintptr_t p2) {
  DocView* context = contextview();
  const unsigned kind = p2 & 0xFFFF;
  if (kind == 0) {
    void* block = shareddup(static_cast<uint32_t>(p1), static_cast<uint32_t>(p2 >> 16));
    if (!block) {
      lexmsgn(context, 268, 0, nullptr);
      return;
    }
    std::string line = blockText(block);
    sharedfree2(block);
    qlqli(context, line.c_str());
  } else if (kind == 1) {
    if (const char* line = reinterpret_cast<const char*>(p1)) qlqli(context, line);
  } else {
    lexmsgn(context, 267, 0, nullptr);
  }
}

void typedCommand(char* text, DocView* view) {
  if (!view || lexviewalive(view)) {
    if (view) lexcheckpt(view);
    qlqlc(view, text ? text : "");
    if (view && lexviewalive(view)) {
      // The message of an earlier command goes once a new command ran.
      if (DocView* c = contextview(); c && c->messageText[0] && !(c->viewFlags0 & 0x02)) {
        c->messageText[0] = 0;
        c->viewFlags0 |= 0x02;
      }
      lexpostcmd(view);
    }
  }
  std::free(text);
}

void quitView(DocView* view) {
  if (!view || !lexviewalive(view)) return;
  qlqli(view, "QUITVIEW");
  lexsshow(nullptr);
}

// A view of any document that a ring numbered `ring` shows.
bool ringHasView(int ring) {
  Document* first = rp ? rp->currentDocument : nullptr;
  Document* d = first;
  if (!d) return false;
  do {
    for (DocView* v = d->views; v; v = v->next)
      if (ringnumberof(v) == ring) return true;
    d = d->next;
  } while (d && d != first);
  return false;
}

// Event 4108: each view goes to the ring of its number; a number no ring has yet gets a new
// ring, which the later views of that number follow.
void assignRings(DocView** views, int32_t* rings) {
  for (size_t i = 0; views && rings && views[i]; ++i) {
    DocView* v = views[i];
    if (!lexviewalive(v)) continue;
    const int n = rings[i];
    if (ringHasView(n)) {
      char parms[32];
      std::snprintf(parms, sizeof parms, "RINGNUM %d", n);
      lexcall(v, "SET", parms);
    } else {
      qlqli(v, "goring new");
      const int made = lexviewalive(v) ? ringnumberof(v) : n;
      for (size_t j = i + 1; views[j]; ++j)
        if (rings[j] == n) rings[j] = made;
    }
  }
  std::free(views);
  std::free(rings);
}

// The loops of flushevents that run, innermost last.
std::vector<const void*> flushLoops;

// The loop of flushevents that the event 4106 ends.
void endLoop(const void* token) {
  if (corvel::IApplication::isLoopRunning(token)) corvel::IApplication::exitLoop(token);
}

corvel::IWindow::Handle eventWindowHandle() {
  EventWindow* w = eventWindow.load();
  return w ? w->handle() : 0;
}

bool editorEvent(unsigned long id, uintptr_t p1, uintptr_t p2) {
  switch (id) {
    case QUL_EVENT_COMMAND:
      commandFromProgram(p1, p2);
      return true;
    case QUL_EVENT_HEARTBEAT:
      if (waitPointerShown.exchange(0)) corvel::IApplication::setWaitPointer(false);
      heartbeatPending = 0;
      return true;
    case QUL_EVENT_BUSY:
      // The wait pointer stays while the window thread works through what waited behind it;
      // the heartbeat posted now, behind that, brings the arrow back.
      corvel::IApplication::setWaitPointer(true);
      waitPointerShown = 1;
      heartbeatPending = 1;
      if (!corvel::IWindow::postEvent(eventWindowHandle(), QUL_EVENT_HEARTBEAT, 0, 0)) {
        corvel::IApplication::setWaitPointer(false);
        waitPointerShown = 0;
        heartbeatPending = 0;
      }
      return true;
    case QUL_EVENT_DELETE:
    case QUL_EVENT_DELETEPRINT:
      dropDisposal(reinterpret_cast<QulDisposable*>(p1));
      delete reinterpret_cast<QulDisposable*>(p1);
      return false;
    case QUL_EVENT_ENDLOOP:
      endLoop(reinterpret_cast<const void*>(p1));
      return false;
    case QUL_EVENT_TYPED:
      typedCommand(reinterpret_cast<char*>(p1), reinterpret_cast<DocView*>(p2));
      return false;
    case QUL_EVENT_RINGS:
      assignRings(reinterpret_cast<DocView**>(p1), reinterpret_cast<int32_t*>(p2));
      return false;
    case QUL_EVENT_CLOSEJOB:
    case QUL_EVENT_STARTJOB:
      // The job's serial (p2) tells it from a later job made at the same address.
      if (id == QUL_EVENT_CLOSEJOB && hooks.closeJobWindow)
        hooks.closeJobWindow(reinterpret_cast<void*>(p1));
      else if (id == QUL_EVENT_STARTJOB && hooks.runJob)
        hooks.runJob(reinterpret_cast<void*>(p1));
      else
        lexjobevent(id, reinterpret_cast<void*>(p1), p2);
      return false;
    case QUL_EVENT_QUITVIEW:
      quitView(reinterpret_cast<DocView*>(p1));
      return false;
    default:
      return false;
  }
}

// ---- the clocks -----------------------------------------------------------------------------
int tickCount = 0;

void clockTick() {
  if (!rp) return;
  if (rp->flags & ROOT_ALARMPENDING) {
    if (modelhooks.soundAlarm && (rp->flags & ROOT_BEEPON))
      modelhooks.soundAlarm(rp->alarmTone, rp->alarmDuration);
    rp->flags &= ~ROOT_ALARMPENDING;
  }
  if (tickCount > 60) {
    ElemNewList::pool().compact();
    tickCount = 0;
  } else {
    ++tickCount;
  }
  EventWindow* w = eventWindow.load();
  if (!rp->currentDocument) {
    // With no time-out the editor ends as soon as the last document has gone.
    if (rp->timeout == 0 && w) w->idleTimer().setInterval(0);
    return;
  }
  if (w && w->idleTimer().interval() != 60000) w->idleTimer().setInterval(60000);
  helplibrariesdue();
  rp->timeoutCount = 0;
  if (lexautosavetick() && !editorminimised()) lexsshow(nullptr);
}

void idleTick() {
  EventWindow* w = eventWindow.load();
  if (!rp) return;
  if (qulstandalone && w && !rp->currentDocument &&
      (rp->timeout == 0 || rp->timeout == rp->timeoutCount))
    qulclosesession();
  if (!rp->currentDocument) ++rp->timeoutCount;
  // Back to once a minute: the clock makes it due at once again while that is still wanted.
  if (w && w->idleTimer().interval() != 60000) w->idleTimer().setInterval(60000);
}

// ---- the end of the editor ---------------------------------------------------------------------
// Quits the documents one by one; false when one of them, or the user, keeps the editor.
bool quitDocuments() {
  int rc = 0;
  while (rp->currentDocument && rc == 0) {
    Document* d = rp->currentDocument;
    DocView* v = d->views;
    rc = qlqli(v, "QUIT");
    if (rc == 0 && rp->currentDocument == d && lexviewalive(v)) {
      // QUIT kept it: it holds changes.
      const char* name[] = {d->name && *d->name ? d->name : "The document"};
      if (QulShowMsg(v, 276, 1, name, QUL_MB_YESNO, nullptr) == QUL_ID_NO) return false;
      rc = qlqli(v, "qln qquit");
      if (rc == 0 && rp->currentDocument == d && d->next && d->next != d) {
        char command[48];
        std::snprintf(command, sizeof command, "DOCNUM %u", d->next->docNum);
        lexgodoc(nullptr, command, 1);
      }
    }
  }
  return rc == 0;
}

void closeEditor() {
  if (closing.exchange(1)) return;
  auto keep = [] { closing = 0; };
  auto closeJobs = [] { return hooks.closeAllJobs ? hooks.closeAllJobs() : closealljobs(); };
  // Running jobs are asked about before any view goes (a job's views cannot end while it
  // runs); their threads are waited for once they are told to end.
  if (lexjobcount() > 0) {
    if (!closeJobs()) return keep();
    lexwaitjobs(kJobEndWait);
  }
  // A view still waiting for its ring window goes as the ring of its own it would have had, in
  // the order the rings would have been made; rings of several views are made to go as rings.
  if (files::deferredringsshared()) files::ensureringwindows();
  for (DocView* v : files::deferredviews())
    while (files::windowdeferred(v))
      if (qlqli(v, "quitview quit") != 0) return keep();
  while (ViewWindow* ring = firstRing()) {
    if (!quitRing(ring)) return keep();
  }
  if (!rp || !quitDocuments()) return keep();
  if (rp->currentDocument || countviewwindows() || countquilinstances()) return keep();
  if (!closeJobs()) return keep();
  if (fVant && lexhookextension("VANT", "Q", nullptr, nullptr) != 0) return keep();
  // No later start hands its request to an instance that is ending.
  if (hooks.unpublish) hooks.unpublish();
  closeeventwindow(1);
}
#else
bool onWindowThread(void*, const std::function<void()>& fn) {
  fn();
  return true;
}
bool callOnWindowThread(void*, const std::function<void()>& fn) {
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
  // The alarm and the end of the session are the window's to give.
  if (!modelhooks.soundAlarm) modelhooks.soundAlarm = dobeep;
  if (!modelhooks.closeSession) modelhooks.closeSession = [] { qulclosesession(); };
  closing = 0;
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
  // Under the editor's own program the window stays until the editor ends (the idle time-out,
  // EXIT); inside a host program it goes with the host's last document, view and window.
  if (!force && (qulstandalone || (rp && rp->currentDocument) || countviewwindows() ||
                 countquilinstances()))
    return;
  std::atomic_ref<void*>(hwndQuilObject).store(nullptr);
  if (hooks.unpublish) hooks.unpublish();
  // The find and change dialog and the ring manager do not outlive the editor on the screen.
  hideminimisewindows();
  delete eventWindow.exchange(nullptr);
  freeQueued();
  dropRepostedRequest();
  // The 4106 events that the running flushes wait for went with the window: they end now.
  for (const void* token : flushLoops) endLoop(token);
  if (qulstandalone) corvel::IApplication::exit(0);
#else
  (void)force;
#endif
}

int uicommandfor(void* w, DocView** view, Document** document, const char* word,
                 const char* parms) {
  if (!w) return -8;
  int rc = -8;
  const uint32_t caller = lexthreadid();
  if (!callOnWindowThread(w, [&] { rc = runCommand(view, word, parms, caller, document); }))
    return -8;
  return rc;
}

extern "C" int uicommand(void* w, DocView** view, const char* word, const char* parms) {
  return uicommandfor(w, view, nullptr, word, parms);
}

extern "C" char* uiquery(void* w, DocView* view, Element* element, const char* name, char* buffer) {
  if (!w || !name || !buffer) return nullptr;
  char* out = nullptr;
  if (!callOnWindowThread(w, [&] { out = runQuery(view, element, name, buffer); })) return nullptr;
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

// ---- edit requests, one at a time ---------------------------------------------------------------
namespace {
bool requestBusy = false;
std::deque<void*> waitingRequests;  // oldest first
// The oldest waiting request, posted again and not come back yet: the next to run. A request
// that comes before it (its event was queued earlier) waits behind the others.
void* nextRequest = nullptr;

#ifdef QUL_EVENT_WINDOW
// The request posted again went with the window's queue: its block is unmapped here, and the
// requests still waiting are no longer held behind it.
void dropRepostedRequest() {
  if (void* r = std::exchange(nextRequest, nullptr)) sharedfree2(r);
  // Those that waited behind it go too, unless a running request ends later and drops them.
  while (!requestBusy && !waitingRequests.empty()) {
    sharedfree2(waitingRequests.front());
    waitingRequests.pop_front();
  }
}
#endif
}  // namespace

int editrequestbegin(void* request) {
  if (!request) return 0;
  if (request == nextRequest) {
    nextRequest = nullptr;
  } else if (requestBusy || nextRequest) {
    waitingRequests.push_back(request);
    return 0;
  }
  requestBusy = true;
  return 1;
}

void* editrequestend() {
  requestBusy = false;
  // One at a time: the oldest waiting request is posted again; when it runs, it posts the next.
  while (!waitingRequests.empty() && !nextRequest) {
    void* next = waitingRequests.front();
    waitingRequests.pop_front();
    if (!eventwindowclosing() && lexeventhandle() &&
        posteditorevent(QUL_EVENT_REQUEST, reinterpret_cast<uintptr_t>(next), 0) == 0) {
      nextRequest = next;
      continue;
    }
    if (!eventwindowclosing() && !lexeventhandle()) {
      // Nowhere to post it: the caller performs it now, and the rest wait behind it.
      requestBusy = true;
      return next;
    }
    // The editor is ending: the waiting requests are dropped and their blocks unmapped.
    sharedfree2(next);
    while (!waitingRequests.empty()) {
      sharedfree2(waitingRequests.front());
      waitingRequests.pop_front();
    }
  }
  return nullptr;
}

// ---- the editor's events as the rest of the editor posts them -------------------------------------
void seteventwindowhooks(const EventWindowHooks& h) { hooks = h; }
EventWindowHooks& eventwindowhooks() { return hooks; }

DocView* contextview() {
  if (!rp || !rp->currentDocument) return nullptr;
  DocView* v = rp->currentDocument->views;
  return v && (v->window || v->hostWindow || files::windowdeferred(v)) ? v : nullptr;
}

namespace {
// Hands an event to the event window: posted, or sent and waited for.
int toEventWindow(bool send, unsigned long id, uintptr_t p1, uintptr_t p2) {
#ifdef QUL_EVENT_WINDOW
  void* w = lexeventhandle();
  if (!w) return -8;
  const bool ok = send ? corvel::IWindow::sendEvent(handleOf(w), id, p1, p2)
                       : corvel::IWindow::postEvent(handleOf(w), id, p1, p2);
  return ok ? 0 : -8;
#else
  (void)send, (void)id, (void)p1, (void)p2;
  return -8;
#endif
}
}  // namespace

int posteditorevent(unsigned long id, uintptr_t p1, uintptr_t p2) {
  const bool disposal = (id == QUL_EVENT_DELETE || id == QUL_EVENT_DELETEPRINT) && p1;
  if (disposal) keepDisposal(reinterpret_cast<QulDisposable*>(p1));
  const int rc = toEventWindow(false, id, p1, p2);
  // Not posted: the caller deletes it.
  if (rc != 0 && disposal) dropDisposal(reinterpret_cast<QulDisposable*>(p1));
  return rc;
}

int sendeditorevent(unsigned long id, uintptr_t p1, uintptr_t p2) {
  return toEventWindow(true, id, p1, p2);
}

extern "C" int qulclosesession() {
#ifdef QUL_EVENT_WINDOW
  return posteditorevent(corvel::IEvent::command, QUL_COMMAND_CLOSE, 0);
#else
  return -8;
#endif
}

extern "C" void flushevents(void* w) {
#ifdef QUL_EVENT_WINDOW
  if (!w || !lexonwindowthread()) return;
  // Each call's own token, so that a nested call's 4106 ends its own loop.
  const char token = 0;
  if (corvel::IWindow::postEvent(handleOf(w), QUL_EVENT_ENDLOOP,
                                 reinterpret_cast<uintptr_t>(&token), 0)) {
    flushLoops.push_back(&token);
    corvel::IApplication::runLoop(&token);
    flushLoops.erase(std::find(flushLoops.begin(), flushLoops.end(), &token));
  }
#else
  (void)w;
#endif
}

extern "C" void qulendbatch() {
#ifdef QUL_EVENT_WINDOW
  if (!lexeventhandle() || !lexonwindowthread()) return;
  // What the command left queued (an EXIT among it) runs first.
  flushevents(lexeventhandle());
  if (!lexeventhandle() || !rp) return;
  // Nothing is saved that the command did not save: every document goes as QQUIT ends it.
  for (int left = 100000; rp->currentDocument && left > 0; --left) {
    Document* d = rp->currentDocument;
    DocView* v = d->views;
    if (!v || qlqli(v, "qln qquit") != 0) break;
  }
  closeEditor();
  // Whatever kept the editor (a plug-in, a job), a batch run ends.
  if (lexeventhandle()) closeeventwindow(1);
#endif
}

unsigned long eventwindowidleinterval() {
#ifdef QUL_EVENT_WINDOW
  EventWindow* w = eventWindow.load();
  return w ? w->idleTimer().interval() : 0;
#else
  return 0;
#endif
}

int eventwindowclosing() {
#ifdef QUL_EVENT_WINDOW
  return closing.load();
#else
  return 0;
#endif
}
