// The classes a host program embeds the editor with. They are thin: each operation is a
// command, a query or a view of the editor, run directly on the host's window thread.
#include "quiledit/quil.h"

#include "commands/host_views.h"
#include "commands/interpreter.h"
#include "commands/rings.h"
#include "commands/setquery.h"
#include "model/internal.h"
#include "quiledit/binding.h"
#include "quiledit/model.h"
#include "window/help_window.h"
#include "window/standins.h"
#include "window/palette.h"
#include "window/view_window_commands.h"
#include "window/view_window.h"

#include <corvel/application.h>
#include <corvel/event.h>

#include <cstdio>
#include <memory>
#include <cstring>
#include <string>

extern "C" char* quil_instance;

namespace {
// Room for 32 characters and the terminator. setInstance points quil_instance here, so the name
// outlives the string the caller passed in.
char g_instance[33] = "Editor";

const char* instanceName() { return quil_instance && *quil_instance ? quil_instance : "Editor"; }

// The editor for the current instance name, started when it is not running, with its event
// window on the host's window thread: plug-in threads reach the editor through it, as they do
// under QulMain.
bool ensureEditor() {
  // Success needs both a zero code from lexinit and a block in rp. An editor that already runs is
  // used as it is, whatever instance name has been set since.
  if (!rp && !(lexinit(instanceName(), nullptr, 1) == 0 && rp)) return false;
  // The event window is made only from the host's window thread. A call from elsewhere still
  // succeeds, and a later call on the right thread creates the window.
  if (!lexeventhandle() && corvel::IApplication::isInitialized() &&
      corvel::IApplication::isWindowThread())
    lexcreateeventwindow();
  return true;
}

DocView* currentEditorView() {
  return rp && rp->currentDocument ? rp->currentDocument->views : nullptr;
}

bool alive(DocView* view) { return view && lexviewalive(view); }

// The reply of QUERY item without the echoed name and its blank; false when it holds no more.
bool queryAnswer(DocView* view, const char* item, std::string& answer) {
  char reply[2536] = "";
  lexquer(view, item, reply);
  size_t n = std::strlen(item);
  // The reply repeats the item name before the value. For MESSAGES the name is 8 long, so a reply
  // of "MESSAGES ON" is read from offset 9 and gives "ON", while a bare "MESSAGES" gives false and
  // leaves answer as it was.
  if (std::strlen(reply) <= n) return false;
  answer.assign(reply + n + 1);
  return true;
}

void installEvents() {
  static bool installed = false;
  // Every constructor that may be a host's first contact with the editor calls this, so the
  // handlers are filled in once and later calls return here.
  if (installed) return;
  installed = true;
  HostViewEvents& e = hostviewevents();
  e.ends = IQuilView::viewEnds;
  e.notify = [](DocView* view, const char* what) {
    // Two words are told apart and anything else is reported as a focus change, so a new kind of
    // event needs its own case here.
    const char* id = std::strcmp(what, "dirty") == 0     ? IQuilView::dirtyId
                     : std::strcmp(what, "renamed") == 0 ? IQuilView::renamedId
                                                         : IQuilView::focusId;
    IQuilView::notify(view, id);
  };
  e.created = [] {
    for (IQuilInstance* i = IQuilInstance::pTop; i; i = i->next) i->viewCreated();
  };
  e.activate = [](DocView* view) { view->hostView->activate(); };
  e.quitRefused = [](DocView* view) {
    return view->hostView && view->hostView->isQuitDisabled() ? 1 : 0;
  };
}

// This pointer and the object's view_ are two halves of one link. attach, resetView and viewEnds
// change both, and a change to one half alone would leave the other dangling.
IQuilView* objectOf(DocView* view) { return view->hostView; }
void setObject(DocView* view, IQuilView* object) { view->hostView = object; }
}  // namespace

// ---- IQuilInstance -----------------------------------------------------------------------------
IQuilInstance* IQuilInstance::pTop = nullptr;

// The name is set before ensureEditor because the start reads it through quil_instance. The object
// joins the head of the pTop list even when the start failed, and the created event then reaches
// it through viewCreated.
IQuilInstance::IQuilInstance(const char* name) {
  IQuilView::setInstance(name);
  installEvents();
  ensureEditor();
  next = pTop;
  pTop = this;
  adjustquilinstances(1);
}

IQuilInstance::~IQuilInstance() {
  // Walking the address of each link lets the head and an inner entry be removed by the same
  // assignment, with no special case for pTop.
  for (IQuilInstance** p = &pTop; *p; p = &(*p)->next)
    if (*p == this) {
      *p = next;
      break;
    }
  adjustquilinstances(-1);
  closeeventwindow(0);
}

void IQuilInstance::viewCreated() {}

// Has no effect, and reports nothing, when the editor cannot be started.
void IQuilInstance::setNoWindowCreate(int on) {
  if (ensureEditor()) rp->noWindows = on ? 1 : 0;
}

// ---- IQuilView ---------------------------------------------------------------------------------
const IQuilView::ProfileOpts IQuilView::asis(1), IQuilView::noprofile(2), IQuilView::noprofsys(4),
    IQuilView::classDefaultProfileOpts;
IQuilView::ProfileOpts IQuilView::currentDefaultProfileOpts;

const char* const IQuilView::focusId = "IQuilView::focusId";
const char* const IQuilView::dirtyId = "IQuilView::dirtyId";
const char* const IQuilView::renamedId = "IQuilView::renamedId";
const char* const IQuilView::quitViewId = "IQuilView::quitViewId";

// Turns the arguments into one QL command line, runs it with messages off, then gives the loaded
// document a view for this object. For file a.txt, docType c and noprofile the line is "a.txt" -dt
// c -np -nw, with the quotes included.
IQuilView::IQuilView(const char* file, IQuilWindow* window, const char* docType,
                     const ProfileOpts options, const char* lb, int nfl, const char* pf,
                     const char* pt) {
  installEvents();
  if (!ensureEditor()) {
    lasterror_ = -8;
    return;
  }
  std::string p;
  // A name that already starts with a quote is taken whole, so the caller may pass quoted text of
  // their own. Any other name is wrapped, which keeps blanks in it from splitting the parameter; a
  // null name becomes an empty pair of quotes.
  if (file && file[0] == '"')
    p = file;
  else
    p = std::string("\"") + (file ? file : "") + "\"";
  p += " ";
  if (docType) p += std::string("-dt ") + docType + " ";
  if (options.has(asis)) p += "-as ";
  if (options.has(noprofile)) p += "-np ";
  if (options.has(noprofsys)) p += "-ns ";
  if (lb) p += std::string("-lb ") + lb + " ";
  if (nfl) p += "-nfl ";
  if (pf) p += std::string("-pf ") + pf + " ";
  if (pt) p += std::string("-pt ") + pt + " ";
  p += "-nw";

  DocView* from = currentEditorView();
  std::string messages;
  // The setting must be read before it is turned off, or there would be nothing to put back. An
  // empty answer means no value was learned, and the restore below is skipped.
  queryAnswer(from, "MESSAGES", messages);
  lexcall(from, "SET", "MESSAGES OFF");
  lasterror_ = lexcall(from, "QL", p.c_str());
  if (!messages.empty()) lexcall(currentEditorView(), "SET", ("MESSAGES " + messages).c_str());
  // Only the codes 0 and 3 from QL go on to initview, whose result then replaces lasterror_. The
  // object attaches for any code that is not negative.
  if ((lasterror_ == 0 || lasterror_ == 3) && rp->currentDocument)
    lasterror_ = initview(rp->currentDocument, rp->currentDocument->views, nullptr, 0, nullptr, 0);
  if (lasterror_ >= 0 && currentEditorView()) attach(currentEditorView(), window);
}

// Makes no view of its own: it takes over the editor's current one through setView. If there is
// none, the object stays without a view and the window is left alone.
IQuilView::IQuilView(IQuilWindow* window) {
  installEvents();
  if (!ensureEditor()) {
    lasterror_ = -8;
    return;
  }
  setView();
  if (window && view_) setwindow(window);
}

// Copying gives a second view on the same document, not a second document, so edits through either
// object reach the same text. The view taken is the head of d->views after initview. A source
// whose view has ended gives -5.
IQuilView::IQuilView(const IQuilView& other, IQuilWindow* window) : corvel::IStandardNotifier() {
  installEvents();
  if (!alive(other.view_)) {
    lasterror_ = -5;
    return;
  }
  Document* d = other.view_->document;
  lasterror_ = initview(d, other.view_, nullptr, 0, nullptr, 0);
  if (lasterror_ >= 0) attach(d->views, window);
}

IQuilView& IQuilView::operator=(const IQuilView& other) {
  // Without this test, assigning an object to itself would run resetView and could end the very
  // view that is about to be copied.
  if (this == &other) return *this;
  resetView();
  // Checked after resetView, because that may have run a quit command. The new view is attached
  // without a window; the host places it with setwindow.
  if (!alive(other.view_)) {
    lasterror_ = -5;
    return *this;
  }
  Document* d = other.view_->document;
  lasterror_ = initview(d, other.view_, nullptr, 0, nullptr, 0);
  if (lasterror_ >= 0) attach(d->views, nullptr);
  return *this;
}

IQuilView::~IQuilView() { resetView(); }

void IQuilView::attach(DocView* view, IQuilWindow* window) {
  // A view belongs to one object at a time. The former holder loses its pointer silently, without
  // a quitViewId notice, and its later calls answer -5.
  if (IQuilView* previous = objectOf(view); previous && previous != this) previous->view_ = nullptr;
  view_ = view;
  setObject(view, this);
  if (window) setwindow(window);
}

void IQuilView::activate() {}

IQuilView& IQuilView::doit(const char* line) {
  // The view may have ended since the last call, so the pointer is tested before each use. A stale
  // one is dropped and reported as -5, and lasterror_ otherwise holds the command's own code.
  if (!alive(view_)) {
    view_ = nullptr;
    lasterror_ = -5;
    return *this;
  }
  lasterror_ = qlqlr(view_, line ? line : "");
  return *this;
}

IQuilView& IQuilView::doit(const char* command, const char* parameters) {
  if (!alive(view_)) {
    view_ = nullptr;
    lasterror_ = -5;
    return *this;
  }
  // Here the command word and its parameters go separately to lexcall, where the one-argument form
  // hands a whole line to qlqlr.
  lasterror_ = lexcall(view_, command ? command : "", parameters ? parameters : "");
  return *this;
}

// Needs no object: it starts the editor if necessary and works on the current view, which may be
// null. The answer is -8 when the start fails, otherwise the command's code.
int IQuilView::quilDoit(const char* line) {
  if (!ensureEditor()) return -8;
  int rc = qlqlr(currentEditorView(), line ? line : "");
  closeeventwindow(0);
  return rc;
}

int IQuilView::quilDoit(const char* command, const char* parameters) {
  if (!ensureEditor()) return -8;
  int rc = lexcall(currentEditorView(), command ? command : "", parameters ? parameters : "");
  closeeventwindow(0);
  return rc;
}

// An ended view gives -5 and leaves answer unchanged. With a live view answer is emptied first, so
// -1 always comes with an empty string.
IQuilView& IQuilView::query(const char* item, std::string& answer) {
  if (!alive(view_)) {
    view_ = nullptr;
    lasterror_ = -5;
    return *this;
  }
  answer.clear();
  lasterror_ = queryAnswer(view_, item ? item : "", answer) ? 0 : -1;
  return *this;
}

// No code comes back, so a failed start and an item without a value look the same to the caller:
// an empty answer.
void IQuilView::quilQuery(const char* item, std::string& answer) {
  answer.clear();
  if (!ensureEditor()) return;
  queryAnswer(currentEditorView(), item ? item : "", answer);
  closeeventwindow(0);
}

IQuilView& IQuilView::resetView() {
  DocView* v = view_;
  // The object's half of the link is cleared first and the view's half next, before any quit
  // command runs. If viewEnds is then called for this view, it finds no object and neither
  // notifies nor deletes this one.
  view_ = nullptr;
  if (!alive(v)) return *this;
  if (objectOf(v) == this) setObject(v, nullptr);
  // A view with a hostWindow is only unlinked and stays in the editor; the quitting below is for
  // the others.
  if (!v->hostWindow) {
    // A view the host showed, in no ring of the editor's: it goes with its object, and its
    // document with it when it was the document's only view (changes are not kept).
    if (v->window) v->window->detachView(nullptr);
    // The view is the document's only one when it heads the list and has no successor. Then QQUIT
    // ends the document too; otherwise QUITVIEW removes just this view.
    const bool others = v->document->views != v || v->next;
    qlqlr(v, others ? "QUITVIEW" : "QQUIT");
    closeeventwindow(0);
  }
  return *this;
}

IQuilView& IQuilView::setView() {
  DocView* current = currentEditorView();
  // A different view is given up first, which may quit it. When the editor has no current view,
  // this also leaves the object with none.
  if (view_ && view_ != current) resetView();
  if (current) attach(current, nullptr);
  return *this;
}

IQuilView& IQuilView::setwindow(IQuilWindow* window) {
  if (!alive(view_)) return *this;
  // A view still in one of the editor's own windows is taken out of its ring first, so that it is
  // not shown in two places. A null window then means detaching the view from whatever view window
  // holds it.
  if (view_->hostWindow) qulunringview(view_);
  if (window && window->viewWindow())
    window->viewWindow()->setView(view_);
  else if (view_->window)
    view_->window->detachView(nullptr);
  return *this;
}

// Null has two meanings here: the editor has no current view, or it has one that no object holds.
IQuilView* IQuilView::currentView() {
  DocView* v = currentEditorView();
  return v ? objectOf(v) : nullptr;
}

IQuilWindow* IQuilView::quilWindow() {
  if (!alive(view_) || !view_->window) return nullptr;
  // The view window's parent is an IQuilWindow only when that class created it, so the cast gives
  // null for a view shown in another kind of window.
  return dynamic_cast<IQuilWindow*>(view_->window->parent());
}

IQuilView& IQuilView::setAutoDeleteObject(int) {
  autoDelete_ = 1;
  return *this;
}

IQuilView::ProfileOpts IQuilView::defaultProfileOpts() { return currentDefaultProfileOpts; }

void IQuilView::setDefaultProfileOpts(ProfileOpts options) {
  currentDefaultProfileOpts = ProfileOpts(options.word[0]);
}

void IQuilView::setInstance(const char* name) {
  // Cut to 32 characters, as the editor's start option cuts an instance name.
  std::snprintf(g_instance, sizeof g_instance, "%s", name ? name : "Editor");
  quil_instance = g_instance;
}

void IQuilView::viewEnds(DocView* view) {
  IQuilView* object = objectOf(view);
  if (!object) return;
  // Both halves of the link are cut before observers hear of the end. The delete below then
  // reaches resetView with no view, so the ending view is not quit a second time.
  setObject(view, nullptr);
  object->view_ = nullptr;
  // An observer may delete a non-auto-delete object when it hears of the end: read the flag first.
  const bool autoDelete = object->autoDelete_ != 0;
  object->notifyObservers(quitViewId);
  if (autoDelete) delete object;
}

// Events for a view that no object holds are dropped.
void IQuilView::notify(DocView* view, const char* id) {
  if (IQuilView* object = objectOf(view)) object->notifyObservers(id);
}

// ---- IQuilWindow -------------------------------------------------------------------------------
// Keeps the view window the size of the canvas.
class QuilWindowSizer : public corvel::IResizeHandler {
 public:
  explicit QuilWindowSizer(IQuilWindow& w) : window_(w) {}
  bool windowResize(corvel::IResizeEvent&) override {
    // Passing the border unchanged repeats the size calculation in showBorder against the new
    // canvas size.
    window_.showBorder(window_.border_);
    return false;
  }

 private:
  IQuilWindow& window_;
};

// Order matters here: the bars are collected before the view window that takes them is built, the
// resize handler starts once that window exists, and showBorder comes last to give it its first
// size.
IQuilWindow::IQuilWindow(unsigned long id, corvel::IWindow* parent, corvel::IWindow* owner,
                         corvel::IPopUpMenu* popUp, corvel::IMenuBar* menuBar,
                         corvel::IToolBar* toolBar, corvel::IFlyOverHelpHandler* flyOver,
                         corvel::ITitle* title, int border, corvel::IScrollBar* horizontal,
                         corvel::IScrollBar* vertical, corvel::IStaticText* messageBar,
                         const corvel::IRectangle& rect, const corvel::ICanvas::Style& style)
    : corvel::ICanvas(id, parent, owner, rect, style), popUp_(popUp), border_(border) {
  installEvents();
  ViewWindow::Bars bars;
  bars.menuBar = menuBar;
  bars.toolBar = toolBar;
  bars.flyOverHelp = flyOver;
  bars.titleBar = title;
  bars.horizontalScrollBar = horizontal;
  bars.verticalScrollBar = vertical;
  bars.messageBar = messageBar;
  bars.popUp = popUp;
  viewWindow_ = new ViewWindow(id, this, bars);
  sizer_ = new QuilWindowSizer(*this);
  sizer_->handleEventsFor(this);
  showBorder(border);
}

IQuilWindow::~IQuilWindow() {
  // The handler is detached before it is deleted, so no resize event can reach a freed object or a
  // view window that is being taken down.
  if (sizer_) sizer_->stopHandlingEventsFor(this);
  delete sizer_;
  sizer_ = nullptr;
  // The view stays with the editor (or its object); only its window goes.
  if (viewWindow_ && viewWindow_->shownView()) viewWindow_->detachView(nullptr);
  delete viewWindow_;
  viewWindow_ = nullptr;
  closeeventwindow(0);
}

// Gives the text area inside the view window, not the canvas itself. quilWindowFromClient goes the
// opposite way.
corvel::IWindow* IQuilWindow::clientWindow() {
  return viewWindow_ ? static_cast<corvel::IWindow*>(viewWindow_->text()) : nullptr;
}

IQuilWindow* IQuilWindow::quilWindowFromClient(corvel::IWindow* client) {
  if (!client) return nullptr;
  // The text window holds no link back to the canvas, so all view windows are searched. A match
  // whose parent is not an IQuilWindow still gives null.
  for (ViewWindow* w : ViewWindow::all())
    if (static_cast<corvel::IWindow*>(w->text()) == client)
      return dynamic_cast<IQuilWindow*>(w->parent());
  return nullptr;
}

IQuilWindow& IQuilWindow::setMousePointer(corvel::IWindow::Pointer pointer) {
  pointer_ = pointer;
  if (corvel::IWindow* text = clientWindow()) text->setPointer(pointer);
  return *this;
}

// The bar is kept by pointer and must outlive its use here. viewWindow_ is set in the constructor
// and cleared in the destructor, so this setter and those that follow use it without a test.
IQuilWindow& IQuilWindow::setHorizontalScrollBar(corvel::IScrollBar* bar) {
  viewWindow_->bars.horizontalScrollBar = bar;
  viewWindow_->layoutBars(true);
  return *this;
}

IQuilWindow& IQuilWindow::setVerticalScrollBar(corvel::IScrollBar* bar) {
  viewWindow_->bars.verticalScrollBar = bar;
  viewWindow_->layoutBars(true);
  return *this;
}

IQuilWindow& IQuilWindow::setMessageBar(corvel::IStaticText* bar) {
  viewWindow_->bars.messageBar = bar;
  viewWindow_->layoutBars(true);
  return *this;
}

IQuilWindow& IQuilWindow::setToolBar(corvel::IToolBar* bar, corvel::IFlyOverHelpHandler* help) {
  viewWindow_->setToolBar(bar, help);
  return *this;
}

IQuilWindow& IQuilWindow::setMenuBar(corvel::IMenuBar* bar) {
  viewWindow_->setMenuBar(bar);
  return *this;
}

IQuilWindow& IQuilWindow::setPopUp(corvel::IPopUpMenu* menu) {
  popUp_ = menu;
  // Without one of the host's the view window shows the editor's own.
  viewWindow_->setPopUp(menu);
  return *this;
}

IQuilWindow& IQuilWindow::setTitleBar(corvel::ITitle* title) {
  viewWindow_->setTitleBar(title);
  return *this;
}

IQuilWindow& IQuilWindow::showBorder(int on) {
  border_ = on;
  corvel::ISize s = size();
  // A border takes one pixel on each side: a canvas of 100 by 50 gives the rectangle 1, 1, 99, 49,
  // and without it 0, 0, 100, 50. The max calls keep the far edge from passing the near one when
  // the canvas is tiny, as with width 0, where both become 1.
  const int inset = on ? 1 : 0;
  if (viewWindow_)
    viewWindow_->moveSizeTo(corvel::IRectangle(inset, inset, std::max(inset, s.width - inset),
                                               std::max(inset, s.height - inset)));
  return *this;
}

IQuilWindow& IQuilWindow::setPalette(const std::vector<corvel::IColor>& palette) {
  sethostpalette(palette);
  if (palette.empty()) setpalettedirty();  // the editor's own at the next refresh
  return *this;
}

// Answers 1 when some help was shown and 0 when the request is left to the host. Menu items and
// all other kinds take separate paths, and each asks the view window first.
int IQuilWindow::showQuilHelp(const IQuilHelpRequest& request) {
  if (!viewWindow_) return 0;
  corvel::IWindow* text = viewWindow_->text();
  if (request.kind != IQuilHelpRequest::menuItem) {
    // The view window's own help first.
    if (request.control && viewhelp(viewWindow_, request.control)) return 1;
    // General and keys help are answered only when the request names the text window; for another
    // window the result is 0.
    if ((request.kind == IQuilHelpRequest::general || request.kind == IQuilHelpRequest::keys) &&
        text && request.windowId == text->id()) {
      showhelppanel(16000);
      return 1;
    }
    return 0;
  }
  // The view window's own menu help first: the project's items, the list of views, user items.
  if (viewmenuitemhelp(viewWindow_, request.item, 0, -1)) return 1;
  // A panel number of 0 means the item has no help of the editor's, and the host may supply its
  // own.
  const int panel = menuitemhelppanel(request.item);
  if (!panel) return 0;
  showhelppanel(panel);
  return 1;
}

// ---- IQuil -------------------------------------------------------------------------------------
IQuil::IQuil(unsigned long id, corvel::IWindow* parent, corvel::IWindow* owner, IQuilView& view,
             corvel::IPopUpMenu* popUp, corvel::IMenuBar* menuBar, corvel::IToolBar* toolBar,
             corvel::IFlyOverHelpHandler* flyOver, corvel::ITitle* title, int border,
             corvel::IScrollBar* horizontal, corvel::IScrollBar* vertical,
             corvel::IStaticText* messageBar, const corvel::IRectangle& rect,
             const corvel::ICanvas::Style& style)
    : IQuilWindow(id, parent, owner, popUp, menuBar, toolBar, flyOver, title, border, horizontal,
                  vertical, messageBar, rect, style),
      IQuilView(view, this) {}

// The bases are built in the order window, then view. The view part can therefore attach the
// loaded file straight to this object's own view window, which must already exist by then.
IQuil::IQuil(unsigned long id, corvel::IWindow* parent, corvel::IWindow* owner,
             corvel::IPopUpMenu* popUp, corvel::IMenuBar* menuBar, corvel::IToolBar* toolBar,
             corvel::IFlyOverHelpHandler* flyOver, corvel::ITitle* title, int border,
             corvel::IScrollBar* horizontal, corvel::IScrollBar* vertical,
             corvel::IStaticText* messageBar, const corvel::IRectangle& rect,
             const corvel::ICanvas::Style& style, const char* file, const char* docType,
             const IQuilView::ProfileOpts options, const char* lb, int nfl, const char* pf,
             const char* pt)
    : IQuilWindow(id, parent, owner, popUp, menuBar, toolBar, flyOver, title, border, horizontal,
                  vertical, messageBar, rect, style),
      IQuilView(file, this, docType, options, lb, nfl, pf, pt) {}

// The view part goes first (its view leaves the window), then the window.
IQuil::~IQuil() { resetView(); }
