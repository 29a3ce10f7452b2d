#pragma once
// The editor events of the hidden event window (hwndQuilObject) as the rest of the editor posts
// them, and the work that other parts of the editor hand the window to run for them.
#include <cstdint>

struct DocView;
struct Document;

enum : unsigned long {
  QUL_EVENT_REQUEST = 4096,      // an edit request of a second start
  QUL_EVENT_COMMAND = 4098,      // a command line from another program
  QUL_EVENT_LOG = 4099,          // a text for the macro log
  QUL_EVENT_CALL = 4101,         // a call another thread waits for
  QUL_EVENT_HEARTBEAT = 4102,    // the busy watcher's heartbeat
  QUL_EVENT_POSTED = 4103,       // a posted command
  QUL_EVENT_DELETE = 4105,       // an object to delete
  QUL_EVENT_ENDLOOP = 4106,      // ends the nested loop of flushevents
  QUL_EVENT_TYPED = 4107,        // a command line typed into a view's command line
  QUL_EVENT_RINGS = 4108,        // views to gather into rings
  QUL_EVENT_CLOSEJOB = 4109,     // a submitted job ended: close its status window
  QUL_EVENT_STARTJOB = 4110,     // start a submitted job on its own thread
  QUL_EVENT_DELETEPRINT = 4111,  // a print job to delete
  QUL_EVENT_QUITVIEW = 4112,     // quit a view
  QUL_EVENT_BUSY = 4113,         // the window thread is busy: show the wait pointer
  QUL_COMMAND_CLOSE = 341,       // the command that ends the editor
};

// What events 4105 and 4111 delete: objects that are destroyed through this base.
class QulDisposable {
 public:
  virtual ~QulDisposable() = default;
};

// The window's one table of calls upward: the work that other parts of the editor do for events
// of the window and its menus. An entry left empty: 4096 drops its request, 4109 and 4110 go to
// the SUBMIT jobs themselves, the end of the editor asks the jobs to end (closealljobs), and a
// project menu item does nothing.
struct EventWindowHooks {
  // Event 4096 with its two parameters (the start-up's receiver of edit requests); its answer
  // goes back to the sender.
  int (*editRequest)(uintptr_t p1, uintptr_t p2);
  void (*closeJobWindow)(void* job);  // 4109
  void (*runJob)(void* job);          // 4110
  // Before the editor ends: 1 when every job was ended, 0 when the user keeps them.
  int (*closeAllJobs)();
  // Clears the window handle in the instance's published block (the start-up's).
  void (*unpublish)();
  // Runs the project menu item 4600..5199 of the view (the start-up's qulprjlaunchaction):
  // nonzero when it ran one.
  int (*projectAction)(DocView* view, int command);
  // The editor ends: the dialogs that outlive their calls (the find and change dialog) keep
  // what they keep in the settings store.
  void (*editorEnds)();
  // An editor frame goes: the project menus built for it go with it (the start-up's).
  void (*frameGoing)(void* frame);
  // The HELP pull-down (4270) of a ring window's menu bar opens for the view: the project
  // library's part of it (the start-up's qulprjhelpmenu for the view's frame).
  int (*projectHelpMenu)(DocView* view);
  // Help for the project menu item 4600..4899 of the view (the start-up's qulprjcontexthelp):
  // nonzero when the project library showed some.
  int (*projectContextHelp)(DocView* view, int command);
  // The window builds the view's menus: the project's pull-down of the view's frame is built or
  // brought up to date (the start-up's qulprjmenu).
  int (*projectMenu)(DocView* view);
};
void seteventwindowhooks(const EventWindowHooks& hooks);
EventWindowHooks& eventwindowhooks();

// Edit requests run one at a time: a request's commands may open dialogs, whose loops handle
// the requests that arrive meanwhile. The receiver of 4096 starts each mapped request with
// editrequestbegin: 1 when it may run now (it is then the running one), 0 when it was put
// behind the running one. editrequestend ends the running one and posts the oldest waiting
// request again (4096 with p2 = 0), or, while the editor ends, frees every waiting block. The
// request posted again runs next: one that comes before it waits too, so the receiver hands
// every mapped request, the one posted again included, to editrequestbegin. With no event
// window to post to, editrequestend gives the oldest waiting request back as the running one,
// for the caller to perform and end in turn.
int editrequestbegin(void* request);
void* editrequestend();

// Posts an editor event to the event window from any thread: 0, or -8 when there is no event
// window or the post fails.
int posteditorevent(unsigned long id, uintptr_t p1, uintptr_t p2);
// Sends one and waits until the window thread has handled it (at once on the window thread):
// 0, or -8 when there is no event window.
int sendeditorevent(unsigned long id, uintptr_t p1, uintptr_t p2);

// uicommand that also gives the document of the view left current, read on the window thread
// while that view is sure to live.
int uicommandfor(void* eventWindow, DocView** view, Document** document, const char* word,
                 const char* parms);

// The view of the current view window: messages of the window's events go to it and their
// commands run on it. None when no view has a window.
DocView* contextview();

// Posts the command that ends the editor (command 341): 0, or -8 without an event window.
extern "C" int qulclosesession();
// Runs every event posted before the call (a nested loop of the window thread).
extern "C" void flushevents(void* eventWindow);
// Ends a headless editor whose start-up command has run: the events it left queued run, every
// document ends without being saved, then the editor (window thread).
extern "C" void qulendbatch();

// The interval of the idle timer in milliseconds (60000, 0 while it is due at once) and the
// state of the busy watcher, as tests read them.
unsigned long eventwindowidleinterval();
int eventwindowclosing();
