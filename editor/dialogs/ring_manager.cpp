// The ring manager frame: its two containers, the entries that mirror the ring windows and the
// saved rings, its menu commands, and the opening, saving, renaming and deleting of entries.
#include "dialogs/ring_manager.h"

#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/rings.h"
#include "commands/setquery/settings_store.h"
#include "dialogs/dialog_base.h"
#include "dialogs/entry_dialogs.h"
#include "dialogs/ring_drag.h"
#include "dialogs/ring_manager_store.h"
#include "window/frame_services.h"
#include "files/commands.h"
#include "files/typed.h"
#include "model/internal.h"
#include "platform/system/profile_store.h"
#include "quiledit/model.h"
#include "window/actions.h"
#include "window/dispatch.h"
#include "window/event_window.h"
#include "window/menu_build.h"
#include "window/system.h"
#include "window/view_window.h"

#include <corvel/canvas.h>
#include <corvel/event.h>
#include <corvel/menu.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

namespace {
// The one manager, or null. The constructor sets it and the destructor clears it; the ring
// callbacks go through it, so they do nothing once it is gone.
RingManager* g_manager = nullptr;

using Object = RingManager::Object;

std::string instance() { return rp && rp->instanceName ? rp->instanceName : ""; }
std::string untitled() { return quilrestext(3370); }

// The manager whose deletion is waiting in the event queue. The destructor clears it, which is how
// a waiting ManagerDisposal learns that its manager has been deleted already.
RingManager* g_disposing = nullptr;

// Deleted after the event in which it was given up, never inside its own handlers.
struct ManagerDisposal : QulDisposable {
  explicit ManagerDisposal(RingManager* m) : manager(m) {}
  // A manager deleted meanwhile (at editor end) is not deleted again.
  ~ManagerDisposal() override {
    if (g_disposing == manager) delete manager;
  }
  RingManager* manager;
};
// Asked for once: a close while its deletion is pending (CLOSE twice, or the last ring going
// after it) must not delete it twice.
void disposeLater(RingManager* m) {
  if (m == g_disposing) return;
  g_disposing = m;
  // Hidden at once, so that for the user it is closed while the deletion still waits.
  m->hide();
  auto* d = new ManagerDisposal(m);
  if (posteditorevent(QUL_EVENT_DELETE, reinterpret_cast<uintptr_t>(static_cast<QulDisposable*>(d)),
                      0) != 0)
    delete d;
}

// The fallback serves both for a missing store and for a key that was never written.
int readNumber(platform::system::ProfileStore* s, const char* key, int fallback) {
  auto v = s ? s->getInteger(editorsettings::kApplication, key) : std::nullopt;
  return v ? static_cast<int>(*v) : fallback;
}

class Handler : public corvel::ICommandHandler {
 public:
  explicit Handler(RingManager* m) : manager(m) {}
  // run() answers false for a command it does not know, which leaves the event unhandled here.
  bool command(corvel::ICommandEvent& e) override { return manager->run(e.commandId()); }
  bool systemCommand(corvel::ICommandEvent& e) override {
    // Closing from the system menu takes the same way as the Close command, so the deletion is put
    // off there too. Other system commands are left alone.
    if (e.commandId() != corvel::ISystemCommand::close) return false;
    manager->run(RingManager::kClose);
    return true;
  }
  RingManager* manager;
};

// A message number without a text gives an empty string, since a std::string must not be built
// from null.
std::string text(int number) {
  const char* t = lexgetm(number);
  return t ? t : "";
}

class MenuHandler : public corvel::IMenuHandler {
 public:
  explicit MenuHandler(RingManager* m) : manager(m) {}
  // The menus are brought up to date only when they are about to show, so no other code has to
  // keep them in step with the selection. The pop-up menu counts as a top level; of the menu bar
  // only submenus 1759 and 4090 depend on the state.
  bool menuShowing(corvel::IMenuEvent& e) override {
    if (!e.menu()) return false;
    if (e.menu() == &manager->popUpMenu())
      manager->adjustMenu(*e.menu(), corvel::IMenu::topLevel);
    else if (e.submenuId() == 1759 || e.submenuId() == 4090)
      manager->adjustMenu(*e.menu(), e.submenuId());
    return false;
  }
  RingManager* manager;
};

// The container that was selected last is the one the commands work on; a double click or
// Enter opens the entry.
class SelectHandler : public corvel::ISelectHandler {
 public:
  explicit SelectHandler(RingManager* m) : manager(m) {}
  bool selected(corvel::IControlEvent& e) override {
    // Any control other than the active container counts as the saved one, so this handler may be
    // attached to these two only.
    manager->setCurrent(e.controlWindow() == &manager->active());
    return false;
  }
  bool enter(corvel::IControlEvent& e) override {
    const bool onActive = e.controlWindow() == &manager->active();
    manager->setCurrent(onActive);
    corvel::IContainerControl& c = onActive ? manager->active() : manager->saved();
    // Object 0 means that no entry has the cursor; the event still counts as handled.
    if (Object o = c.cursoredObject()) manager->open(onActive, o);
    return true;
  }
  RingManager* manager;
};

// The pop-up menu opens where the right button went up over a container.
class PopUpHandler : public corvel::IMouseHandler {
 public:
  explicit PopUpHandler(RingManager* m) : manager(m) {}
  bool mouseClicked(corvel::IMouseClickEvent& e) override {
    if (e.mouseButton() != 2 || e.mouseAction() != corvel::IMouseClickEvent::up) return false;
    const bool onActive = e.window() == &manager->active();
    // Must come before the menu is shown: adjustMenu fits the items to the current container.
    manager->setCurrent(onActive);
    // The mouse position counts from the container's corner, so the corner is added. With the
    // container at 324, 28 a click at 10, 20 opens the menu at 334, 48.
    corvel::IRectangle r = (onActive ? manager->active() : manager->saved()).rect();
    manager->popUpMenu().show(corvel::IPoint{r.left + e.mousePosition().x,
                                             r.top + e.mousePosition().y});
    return true;
  }
  RingManager* manager;
};

// A command line run for the view as typed before the caller goes on (event 4107 sent to the
// event window; without one, issued at once).
void typedFor(DocView* view, const char* word, const char* parameters) {
  std::string line = std::string(word) + " " + parameters;
  char* copy = strdup(line.c_str());
  if (!copy) return;
  // A result of 0 means the event was taken, and the copied line goes with it. Otherwise the copy
  // is still ours: it is freed, and the command is issued directly from the word and its
  // parameters.
  if (sendeditorevent(QUL_EVENT_TYPED, reinterpret_cast<uintptr_t>(copy),
                      reinterpret_cast<uintptr_t>(view)) != 0) {
    std::free(copy);
    qulissuecmd(view, word, parameters);
  }
}

// An empty insert is passed as no insert at all, so a message without a variable part needs only
// its number.
void showMessage(int number, const std::string& insert = "") {
  const char* ins[] = {insert.c_str()};
  QulShowMsg(contextview(), number, insert.empty() ? 0 : 1, ins, QUL_MB_OK, nullptr);
}

// A write the settings store refused: its file is left as it was.
void showStoreRefused(const platform::system::ProfileStore& store) {
  showMessage(546, store.path());
}
}  // namespace

RingManager* ringManager() { return g_manager; }

RingManager::RingManager()
    : corvel::IFrameWindow(instance() + quilrestext(1744), kFrameId) {
  // Set before the controls are made. If something below throws, no destructor runs for this
  // object, and showRingManager clears the pointer instead.
  g_manager = this;
  setminimisewindow(0, this);  // it goes and comes back with the minimised editor
  client_ = std::make_unique<corvel::ICanvas>(kDialogClientId, this, this,
                                              corvel::IRectangle(0, 0, 640, 400));
  activeHeading_ = std::make_unique<corvel::IStaticText>(1755, client_.get(), client_.get(),
                                                         corvel::IRectangle(4, 4, 316, 24));
  activeHeading_->setText(quilrestext(1755));
  savedHeading_ = std::make_unique<corvel::IStaticText>(1756, client_.get(), client_.get(),
                                                        corvel::IRectangle(324, 4, 636, 24));
  savedHeading_->setText(quilrestext(1756));
  active_ = std::make_unique<corvel::IContainerControl>(kActiveId, client_.get(), client_.get(),
                                                        corvel::IRectangle(4, 28, 316, 396));
  saved_ = std::make_unique<corvel::IContainerControl>(kSavedId, client_.get(), client_.get(),
                                                       corvel::IRectangle(324, 28, 636, 396));
  setClient(client_.get());

  menu_ = std::make_unique<corvel::IMenuBar>(this);
  loadmenutemplate(*menu_, 1753);
  popup_ = std::make_unique<corvel::IPopUpMenu>(this, 1754);
  loadmenutemplate(*popup_, 1754);
  // The full item lists are copied while the menus are still as loaded. adjustMenu deletes items
  // that do not suit an entry and needs these copies to put them back later.
  selectedItems_ = menu_->items(1759);
  popupItems_ = popup_->items();

  if (auto* s = editorsettings::store()) {
    viewMode_ = readNumber(s, "RINGMGR_ACTIVEVIEW", 1);
    savedViewMode_ = readNumber(s, "RINGMGR_SAVEDVIEW", 1);
    pathShow_ = readNumber(s, "RINGMGR_PATHSHOW", 1);
    savedPathShow_ = readNumber(s, "RINGMGR_SAVEDPATHSHOW", 1);
    int32_t c[4];
    // The stored rectangle is left, top, right, bottom. One without width or height is ignored, so
    // the frame keeps the place it was created with.
    if (s->getBinary(editorsettings::kApplication, "RINGMGR_RECT", c, sizeof c) && c[2] > c[0] &&
        c[3] > c[1])
      moveSizeTo(corvel::IRectangle(c[0], c[1], c[2], c[3]));
  }
  // Mode 1 is the icon view and any other stored number the tree view; run() itself keeps only 1
  // and 0.
  active_->setView(viewMode_ == 1 ? corvel::IContainerControl::iconView
                                  : corvel::IContainerControl::treeView);
  saved_->setView(savedViewMode_ == 1 ? corvel::IContainerControl::iconView
                                      : corvel::IContainerControl::treeView);
  for (corvel::IContainerControl* c : {active_.get(), saved_.get()}) {
    const bool onActive = c == active_.get();
    c->setDragDrop(
        [this, onActive](corvel::IContainerControl& from, const std::vector<Object>& items,
                         Object target) {
          // Another container's entries are numbered as ours: they are no entries of ours.
          if (&from != active_.get() && &from != saved_.get()) return false;
          // Objects are only known by number within their own container, so the source side is
          // passed along to look the items up in the right map.
          return dropAllowed(onActive, target, items, &from == active_.get());
        },
        [this, onActive](corvel::IContainerControl& from, const std::vector<Object>& items,
                         Object target) {
          return drop(onActive, target, items, &from == active_.get());
        });
  }
  handler_ = std::make_unique<Handler>(this);
  handler_->handleEventsFor(this);
  menuHandler_ = std::make_unique<MenuHandler>(this);
  menuHandler_->handleEventsFor(this);
  selectHandler_ = std::make_unique<SelectHandler>(this);
  selectHandler_->handleEventsFor(active_.get());
  selectHandler_->handleEventsFor(saved_.get());
  popUpHandler_ = std::make_unique<PopUpHandler>(this);
  popUpHandler_->handleEventsFor(active_.get());
  popUpHandler_->handleEventsFor(saved_.get());

  // The callbacks capture no manager but ask for g_manager at each call, so one that outlives the
  // manager finds null and returns.
  rings::RingWatcher w;
  w.ringAdded = [](ViewWindow* r) { if (g_manager) g_manager->addRing(r); };
  w.viewAdded = [](DocView* v) { if (g_manager) g_manager->addView(v); };
  w.viewLeft = [](DocView* v) { if (g_manager) g_manager->removeView(v); };
  w.ringRemoved = [](ViewWindow* r) {
    if (!g_manager) return;
    g_manager->removeWindow(r);
    // Only when both lists are empty: a saved ring still listed keeps the manager open after the
    // last window has gone. The deletion is put off because this runs in the middle of a ring's
    // removal.
    if (rings::ringManagerAutoClose && g_manager->isEmpty()) disposeLater(g_manager);
  };
  // The editor deletes it when it ends, so its settings are written while the store is open.
  w.editorEnds = [] {
    // Deleted directly, since an event posted now might never be delivered. With no manager this
    // deletes null, which does nothing.
    if (rings::ringManagerAutoClose) delete g_manager;
  };
  // Set before the lists are filled. addRing and addView pass over what is listed already, so a
  // ring reported in between cannot appear twice.
  rings::setRingWatcher(std::move(w));
  fillActive();
  fillSaved();
}

// The order matters. The watcher goes first, so no ring callback reaches a half-destroyed manager;
// the settings are written while the frame can still tell its place; the handlers are detached
// while the containers they listen to still exist, as the members are destroyed only after this
// body.
RingManager::~RingManager() {
  setminimisewindow(0, nullptr);
  rings::setRingWatcher({});
  writeSettings();
  if (g_manager == this) g_manager = nullptr;
  // Tells a disposal still in the queue that there is nothing left to delete.
  if (g_disposing == this) g_disposing = nullptr;
  handler_->stopHandlingEventsFor(this);
  menuHandler_->stopHandlingEventsFor(this);
  selectHandler_->stopHandlingEventsFor(active_.get());
  selectHandler_->stopHandlingEventsFor(saved_.get());
  popUpHandler_->stopHandlingEventsFor(active_.get());
  popUpHandler_->stopHandlingEventsFor(saved_.get());
}

void RingManager::writeSettings() {
  if (!editorsettings::store()) return;
  editorsettings::writeText("RINGMGR_ACTIVEVIEW", std::to_string(viewMode_));
  editorsettings::writeText("RINGMGR_SAVEDVIEW", std::to_string(savedViewMode_));
  editorsettings::writeText("RINGMGR_PATHSHOW", std::to_string(pathShow_));
  editorsettings::writeText("RINGMGR_SAVEDPATHSHOW", std::to_string(savedPathShow_));
  // A minimised or maximised frame stores the rectangle it would be restored to, so the next
  // opening does not start at icon or full-screen size.
  corvel::IRectangle r = (isMinimized() || isMaximized()) ? restoreRect() : rect();
  int32_t c[4] = {r.left, r.top, r.right, r.bottom};
  editorsettings::writeBinary("RINGMGR_RECT", c, sizeof c);
}

// ---- entries ------------------------------------------------------------------------------------
const RingManager::Entry* RingManager::entry(bool activeSide, Object o) const {
  // Each container has a map of its own, because the same object number can stand for an entry in
  // both. The result points into the map: it must not be used after that entry is erased or the
  // side is filled again. Null means that no entry has this number.
  const auto& m = activeSide ? activeEntries_ : savedEntries_;
  auto it = m.find(o);
  return it == m.end() ? nullptr : &it->second;
}

// A search through all active entries; 0 means not listed. Both ring kinds are tried, since a ring
// in a comparison is entered under another kind.
Object RingManager::ringEntry(ViewWindow* ring) const {
  for (const auto& [o, e] : activeEntries_)
    if ((e.kind == ringdrag::kActiveRing || e.kind == ringdrag::kCompareRing) && e.ring == ring)
      return o;
  return 0;
}

// The counterpart of ringEntry for views, again with 0 for a view that is not listed.
Object RingManager::viewEntry(DocView* view) const {
  for (const auto& [o, e] : activeEntries_)
    if ((e.kind == ringdrag::kView || e.kind == ringdrag::kCompareView) && e.view == view) return o;
  return 0;
}

std::string RingManager::viewText(DocView* view) const {
  std::string title = view->windowTitle ? view->windowTitle : "";
  const std::string inst = instance();
  // Takes the instance name and the three characters after it off the title. With the instance
  // "ED" the title "ED - a.txt" loses 2 + 3 characters and gives "a.txt"; a title with nothing
  // beyond them becomes empty and falls through to the document's name.
  if (!title.empty() && title.compare(0, inst.size(), inst) == 0)
    title = title.size() > inst.size() + 3 ? title.substr(inst.size() + 3) : "";
  if (title.empty() && view->document && view->document->name)
    title = view->document->name;
  return title;
}

// Ring headings are built from the ring's number and, when a view is given, that view's text. The
// entry must be a ring's, as its window is used unchecked.
std::string RingManager::ringText(const Entry& ring, DocView* current) const {
  std::string t = quilrestext(1766) + std::to_string(ring.ring->ringNumber());
  if (current) t += " - " + viewText(current);
  return t;
}

void RingManager::showText(corvel::IContainerControl& c, Object o, const Entry& e) {
  // Each side has its own path setting; the container passed in decides which one counts.
  const bool full = (&c == active_.get() ? pathShow_ : savedPathShow_) == 1;
  c.setObjectText(o, full ? e.full : e.shortText);
}

void RingManager::addRing(ViewWindow* ring) {
  // Windows that are gone, that have no positive ring number or that are listed already are passed
  // over, so this may be called again for the same ring.
  if (!ViewWindow::exists(ring) || ring->ringNumber() <= 0 || ringEntry(ring)) return;
  Entry e;
  DocView* shown = ring->shownView();
  // The kind is settled here, from the view shown at this moment, and is not changed afterwards; a
  // ring that enters or leaves a comparison gets its new kind when the list is filled again.
  e.kind = shown && (shown->viewFlags3 & 0x08) ? ringdrag::kCompareRing : ringdrag::kActiveRing;
  e.ring = ring;
  // Only the number for now; addView completes the heading once the ring has a view listed.
  Object o = active_->addObject(quilrestext(1766) + std::to_string(ring->ringNumber()));
  activeEntries_[o] = e;
}

// Hangs the view under its ring, so the ring must have been added first: a view whose window has
// no entry is ignored, as is one that is already listed.
void RingManager::addView(DocView* view) {
  if (!view || !view->hostWindow) return;
  Object r = ringEntry(view->hostWindow);
  if (!r || viewEntry(view)) return;
  Entry e;
  e.kind = (view->viewFlags3 & 0x08) ? ringdrag::kCompareView : ringdrag::kView;
  e.view = view;
  e.full = ringmanager::fullText(viewText(view));
  e.shortText = ringmanager::shortText(e.full, untitled());
  Object o = active_->addObject(e.full, r);
  activeEntries_[o] = e;
  showText(*active_, o, e);
  Entry& ring = activeEntries_[r];
  // The heading names the view the ring shows, and a new view may have changed which one that is.
  active_->setObjectText(r, ringText(ring, view->hostWindow->shownView()));
}

// Takes away the view's entry only. The ring's own entry stays, even with no view left under it,
// until removeWindow is called for its window.
void RingManager::removeView(DocView* view) {
  if (Object o = viewEntry(view)) {
    active_->removeObject(o);
    activeEntries_.erase(o);
  }
}

void RingManager::removeWindow(ViewWindow* ring) {
  Object o = ringEntry(ring);
  if (!o) return;
  // The children's entries are erased first: once the ring's object is removed, the container can
  // no longer say which objects were under it.
  for (Object c : active_->children(o)) activeEntries_.erase(c);
  active_->removeObject(o);
  activeEntries_.erase(o);
}

bool RingManager::isEmpty() const {
  return active_->objectCount() == 0 && saved_->objectCount() == 0;
}

void RingManager::updateView(DocView* view) {
  Object o = viewEntry(view);
  if (!o) return;
  Entry& e = activeEntries_[o];
  // Both texts are worked out again, not just the one on show, because the path setting can switch
  // between them later without asking the view.
  e.full = ringmanager::fullText(viewText(view));
  e.shortText = ringmanager::shortText(e.full, untitled());
  showText(*active_, o, e);
  if (Object r = active_->parentObject(o)) active_->setObjectText(r, ringText(activeEntries_[r], view));
}

void RingManager::fillActive() {
  active_->removeAll();
  activeEntries_.clear();
  const rings::RingLayer& l = rings::ringLayer();
  ViewWindow* first = l.firstRing ? l.firstRing() : nullptr;
  // The windows form a circle, so the walk ends on reaching the first one again; a null link ends
  // it too.
  for (ViewWindow* w = first; w;) {
    // The ring goes in before its views, because addView looks for the ring's entry and drops the
    // view when there is none.
    addRing(w);
    if (DocView* v = w->shownView()) {
      DocView* u = v;
      // The views of a window are linked in a circle as well. The walk starts at the shown view
      // and tests at the end, so a ring with a single view is still entered once.
      do {
        addView(u);
        u = u->hostWindowNext;
      } while (u && u != v);
    }
    w = l.nextRing(w);
    if (w == first) break;
  }
}

void RingManager::fillSaved() {
  saved_->removeAll();
  // The map is emptied together with the container, so no entry can outlive its object. Without a
  // store the saved side just stays empty.
  savedEntries_.clear();
  auto* s = editorsettings::store();
  if (!s) return;
  ringmanager::SavedRings rings(*s, instance());
  for (const std::string& name : rings.names()) {
    Entry r;
    r.kind = ringdrag::kSavedRing;
    r.name = name;
    Object o = saved_->addObject(name);
    savedEntries_[o] = r;
    for (const std::string& f : rings.files(name)) {
      Entry e;
      e.kind = ringdrag::kSavedFile;
      e.full = ringmanager::fullText(f);
      e.shortText = ringmanager::shortText(e.full, untitled());
      Object c = saved_->addObject(e.full, o);
      savedEntries_[c] = e;
      // The object was added under its full name; this puts the short one in its place when path
      // names are off.
      showText(*saved_, c, e);
    }
  }
}

// Rebuilds both sides from the windows and the store. Object numbers and entry pointers taken
// before this call must not be used after it.
void RingManager::refresh() {
  fillActive();
  fillSaved();
}

// ---- opening ------------------------------------------------------------------------------------
namespace {
// The head of the current document's view list, null without a document. openSavedFile asks for it
// again after each command, since a command can change both the document and its list.
DocView* newestView() {
  Document* d = rp ? rp->currentDocument : nullptr;
  return d ? d->views : nullptr;
}
// The name for a view about to be made: a last view number of 3 gives "4"; without a document it
// is "1".
std::string nextViewNumber() {
  Document* d = rp ? rp->currentDocument : nullptr;
  return std::to_string(d ? d->lastViewNumber + 1 : 1);
}
}  // namespace

// Opens one file, into the ring with the given number or, for 0, into a ring of its own. Each case
// splits again: a document that is already loaded gets a further view, which is then moved, while
// a file not yet loaded is loaded first.
void RingManager::openSavedFile(const std::string& file, int ring) {
  DocView* ctx = contextview();
  const int rc = qlqli(ctx, ("godoc noact find " + file).c_str());
  // The command looks for the file among the documents; 0 and 3 are both taken as found, and any
  // other result leads to loading it.
  const bool loaded = rc == 0 || rc == 3;
  if (ring) {
    if (loaded) {
      // Two steps: the new view is made first, and only then, as the newest one, is it sent to the
      // wanted ring.
      qlqli(newestView(), ("goview nonewring name " + nextViewNumber()).c_str());
      qlqli(newestView(), ("set ringnum " + std::to_string(ring)).c_str());
    } else {
      const rings::RingLayer& l = rings::ringLayer();
      ViewWindow* w = l.findRing ? l.findRing(ring) : nullptr;
      std::string line = file + " /nnr";
      // The command runs from the view shown in the target ring if that ring is found, otherwise
      // from the current context. It takes a writable buffer, hence the named string.
      qlql(w ? w->shownView() : ctx, line.data());
      // The loading puts the view where SET RING says; it belongs to the ring being opened.
      DocView* loadedView = newestView();
      if (loadedView && ViewWindow::exists(w) && loadedView->hostWindow != w)
        qlqli(loadedView, ("set ringnum " + std::to_string(ring)).c_str());
    }
  } else if (loaded) {
    qlqli(newestView(), ("goview newring name " + nextViewNumber()).c_str());
    qlqli(newestView(), "goring new");
  } else {
    std::string line = file + " /nr";
    qlql(nullptr, line.data());
    DocView* loadedView = newestView();
    // Only a view that shares its ring has to move out; one that is alone already has a ring of
    // its own.
    if (loadedView && loadedView->hostWindow && countringviews(loadedView, 2) > 1)
      qlqli(loadedView, "goring new");
  }
}

// Returns 0 when the object has no entry and 1 otherwise, whatever the commands achieved. Both
// lists are filled again at the end, so the caller's object number and entry pointer are stale
// afterwards.
int RingManager::open(bool activeSide, Object o) {
  const Entry* e = entry(activeSide, o);
  if (!e) return 0;
  switch (e->kind) {
    case ringdrag::kView:
    case ringdrag::kCompareView: {
      DocView* v = e->view;
      // The document is made current first, then the view within it. The first command may have
      // closed the view, so it is checked before its number is read.
      qulissuecmd(v, "GODOC", ("noact docnum " + std::to_string(v->document->docNum)).c_str());
      if (lexviewalive(v)) qulissuecmd(v, "GOVIEW", ("viewnum " + std::to_string(v->viewNum)).c_str());
      break;
    }
    case ringdrag::kActiveRing:
    case ringdrag::kCompareRing:
      if (ViewWindow::exists(e->ring)) qulactivateview(e->ring->shownView());
      break;
    case ringdrag::kSavedFile: {
      // openedRing differs from 0 only while the ring case below is at work, so a file opened by
      // itself gets a ring of its own.
      const Entry* ring = entry(false, saved_->parentObject(o));
      openSavedFile(e->full, ring ? ring->openedRing : 0);
      break;
    }
    case ringdrag::kSavedRing: {
      std::vector<Object> files = saved_->children(o);
      if (!files.empty()) {
        // The first file goes into a new ring, and the number of that ring is read from the view
        // just made; the other files follow it there. If a.txt opens in ring 4, b.txt and c.txt
        // are opened with ring 4. Should no number be found, it is 0 and each file gets a ring of
        // its own.
        openSavedFile(savedEntries_[files[0]].full, 0);
        DocView* head = newestView();
        const rings::RingLayer& l = rings::ringLayer();
        savedEntries_[o].openedRing = head && l.ringNumber ? l.ringNumber(head->hostWindow) : 0;
        for (size_t i = 1; i < files.size(); ++i)
          openSavedFile(savedEntries_[files[i]].full, savedEntries_[o].openedRing);
        // Back to 0, or a later opening of a single file would look for this ring.
        savedEntries_[o].openedRing = 0;
      }
      break;
    }
  }
  qlsshow(contextview(), nullptr);
  refresh();
  return 1;
}

// Takes the target as an object of the active container but the source as a ring number. Returns 0
// if either ring is gone.
int RingManager::joinRing(Object target, int source) {
  const Entry* t = entry(true, target);
  const rings::RingLayer& l = rings::ringLayer();
  ViewWindow* from = l.findRing ? l.findRing(source) : nullptr;
  if (!t || !from || !ViewWindow::exists(t->ring)) return 0;
  // The views are collected before the first one moves: moving a view changes the links this walk
  // follows.
  std::vector<DocView*> views;
  DocView* v = from->shownView();
  for (DocView* u = v; u;) {
    views.push_back(u);
    u = u->hostWindowNext;
    if (u == v) break;
  }
  const std::string p = "RINGNUM " + std::to_string(t->ring->ringNumber());
  for (DocView* u : views) {
    // Moving one view may have ended another on the list, so each is checked just before its turn.
    if (!lexviewalive(u)) continue;
    // A fresh copy for each call, as qlset gets a writable buffer and may leave it changed.
    std::string text = p;
    qlset(u, text.data());
  }
  return 1;
}

// ---- saved rings --------------------------------------------------------------------------------
int RingManager::renameTo(Object o, const std::string& name) {
  const Entry* e = entry(false, o);
  if (!e || e->kind != ringdrag::kSavedRing) return 0;
  // Object 0 stands for the top level, so these are the saved rings without their files. The ring
  // itself is left out, so giving it its present name is not reported as a clash.
  for (Object r : saved_->children(0))
    if (saved_->objectText(r) == name && r != o) {
      showMessage(583, name);
      return 0;
    }
  // The entry stands for the stored ring: without a store, or when the store refuses the
  // change, it keeps its name.
  auto* s = editorsettings::store();
  if (!s) return 0;
  // The store checks the name as well and can report it as taken even though the list does not
  // show it. Any result other than these two counts as done, and only then do the entry and its
  // text change.
  switch (ringmanager::SavedRings(*s, instance()).rename(e->name, name)) {
    case 583:
      showMessage(583, name);
      return 0;
    case -1:
      showStoreRefused(*s);
      return 0;
  }
  savedEntries_[o].name = name;
  saved_->setObjectText(o, name);
  return 1;
}

int RingManager::saveAs(Object ring, const std::string& name) {
  std::vector<std::string> texts;
  for (Object c : active_->children(ring)) texts.push_back(active_->objectText(c));
  // The file names come from the texts of the ring's view entries. If none of them can be saved,
  // message 585 is shown and nothing is stored.
  std::vector<std::string> files = ringmanager::filesToSave(texts, untitled());
  if (files.empty()) {
    showMessage(585);
    return 0;
  }
  if (name.empty()) return 0;
  for (Object r : saved_->children(0))
    if (saved_->objectText(r) == name) {
      showMessage(583, name);
      return 0;
    }
  // Without a store there is nowhere to keep the ring.
  auto* s = editorsettings::store();
  if (!s) return 0;
  if (!ringmanager::SavedRings(*s, instance()).save(name, files)) {
    showStoreRefused(*s);
    return 0;
  }
  // Filled again from the store, so the new ring appears together with its files.
  fillSaved();
  return 1;
}

// Asks for a name and leaves the checks on it to renameTo. Only saved rings can be renamed; for
// other entries, and when the dialog is given up, the result is 0.
int RingManager::askRename(Object o) {
  const Entry* e = entry(false, o);
  if (!e || e->kind != ringdrag::kSavedRing) return 0;
  EntryRequest request;
  request.textLimit = 256;
  request.title = text(581);
  request.prompt = text(584);
  request.initialText = e->name;
  request.windowId = 1766;
  try {
    // This local hides the method entry() inside the block. Making or showing the dialog can
    // throw, which is reported as message 554 and leaves the ring as it was.
    EntryDialog entry(this, request);
    if (entry.showModally() != 1) return 0;
  } catch (const std::exception&) {
    showMessage(554, "");
    return 0;
  }
  return renameTo(o, request.result);
}

void RingManager::askSave(Object o) {
  std::vector<std::string> texts;
  for (Object c : active_->children(o)) texts.push_back(active_->objectText(c));
  // Checked before the dialog, so that nobody is asked to name a ring that cannot be saved. saveAs
  // checks once more, because it can be called without this step.
  if (ringmanager::filesToSave(texts, untitled()).empty()) {
    showMessage(585);
    return;
  }
  EntryRequest request;
  request.textLimit = 256;
  request.title = text(582);
  request.prompt = text(584);
  request.initialText = ringmanager::proposedName(active_->objectText(o));
  request.windowId = 1765;
  try {
    EntryDialog entry(this, request);
    if (entry.showModally() != 1) return;
  } catch (const std::exception&) {
    showMessage(554, "");
    return;
  }
  saveAs(o, request.result);
}

// ---- menus --------------------------------------------------------------------------------------
void RingManager::adjustMenu(corvel::IMenu& menu, unsigned long submenu) {
  // Fits a menu to the container the user worked in last. The view submenu 4090 only needs ticks
  // and greying; the others gain and lose items according to the entry under the cursor.
  corvel::IContainerControl& c = currentActive_ ? *active_ : *saved_;
  if (submenu == 4090) {
    menu.checkItem(kIconView, c.view() == corvel::IContainerControl::iconView);
    menu.checkItem(kTextView, c.view() == corvel::IContainerControl::treeView);
    menu.checkItem(kPathNames, (currentActive_ ? pathShow_ : savedPathShow_) == 1);
    menu.enableItem(kExpandAll, c.objectCount() > 0);
    menu.enableItem(kCollapseAll, c.objectCount() > 0);
    // Not each menu that reaches this point has the item, so it is looked for first.
    if (menu.hasItem(kDefault)) {
      menu.enableItem(kDefault, rp != nullptr);
      menu.checkItem(kDefault, rp && (rp->flags2 & ROOT2_RING));
    }
    return;
  }
  const std::vector<corvel::IMenuItem>& all = submenu == 1759 ? selectedItems_ : popupItems_;
  const Object o = c.cursoredObject();
  const Entry* e = entry(currentActive_, o);
  std::vector<unsigned long> removed, disabled;
  // Without an entry no item is taken away, only greyed, and the menu keeps its full shape.
  if (!e) {
    for (const corvel::IMenuItem& i : all)
      if (!i.isSeparator()) disabled.push_back(i.id());
  } else {
    switch (e->kind) {
      case ringdrag::kActiveRing:
      case ringdrag::kCompareRing: {
        // Two ways to withhold a command: one that makes no sense for the kind of entry is
        // removed, one that is merely not possible at present stays visible but greyed.
        removed = {kNew, kSplit, kDelete, kRename, kOpenFile};
        if (e->kind == ringdrag::kCompareRing) {
          disabled = {kExplode, kSingle, kSaveRing};
        } else if (ViewWindow::exists(e->ring) && e->ring->shownView()) {
          // Exploding needs at least two views in the ring, and the single-frame command at least
          // two frames.
          if (countringviews(e->ring->shownView(), 2) < 2) disabled.push_back(kExplode);
          if (countringframes(e->ring->shownView(), 2) < 2) disabled.push_back(kSingle);
        }
        break;
      }
      case ringdrag::kView:
      case ringdrag::kCompareView:
        removed = {kSingle, kExplode, kRename, kSaveRing, kOpenFile, kDelete};
        // A view alone in its ring has nothing to be parted from; a view in a comparison must stay
        // in its ring.
        if (e->kind == ringdrag::kCompareView || countringviews(e->view, 2) < 2)
          disabled = {kNew, kSplit};
        break;
      case ringdrag::kSavedRing:
        removed = {kNew, kSplit, kExplode, kSingle, kCloseSelected, kSaveRing, kOpen};
        break;
      case ringdrag::kSavedFile:
        removed = {kSingle, kExplode, kRename, kSaveRing, kNew, kSplit, kCloseSelected, kOpen};
        break;
    }
  }
  // The items come back in the template's places before the entry takes its own away.
  auto holds = [](const std::vector<unsigned long>& ids, unsigned long id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  // The place an item has in the menu as it will be, so it moves on only for separators and wanted
  // items. For A, separator, B, C with B removed, A is at 0, the separator at 1 and C at 2.
  int index = 0;
  for (const corvel::IMenuItem& i : all) {
    if (i.isSeparator()) {
      ++index;
      continue;
    }
    const bool wanted = !holds(removed, i.id());
    const bool there = menu.hasItem(i.id());
    if (wanted && !there) menu.addItem(i, submenu, index);
    if (!wanted && there) menu.deleteItem(i.id());
    if (wanted) {
      menu.enableItem(i.id(), !holds(disabled, i.id()));
      ++index;
    }
  }
}

// ---- commands -----------------------------------------------------------------------------------
void RingManager::closeSelected() {
  // Works on the whole selection, unlike most commands in run(), which take the entry under the
  // cursor.
  corvel::IContainerControl& c = currentActive_ ? *active_ : *saved_;
  rings::HoldAutoClose hold;
  std::vector<Object> selected = c.selectedObjects();
  auto* s = editorsettings::store();
  bool refused = false;
  for (Object o : selected) {
    // Looked up afresh for each object: closing one entry can take others of the selection away,
    // and those are then skipped.
    const Entry* e = entry(currentActive_, o);
    if (!e) continue;
    switch (e->kind) {
      case ringdrag::kActiveRing:
      case ringdrag::kCompareRing:
        if (ViewWindow::exists(e->ring) && e->ring->shownView())
          runaction(e->ring->shownView(), 4013);
        break;
      case ringdrag::kView:
      case ringdrag::kCompareView:
        // Only posted, so the view and its entry are still there when this method returns; the
        // entry goes later, through the watcher.
        posteditorevent(QUL_EVENT_QUITVIEW, reinterpret_cast<uintptr_t>(e->view), 0);
        break;
      case ringdrag::kSavedRing:
        if (s && !ringmanager::SavedRings(*s, instance()).remove(e->name)) refused = true;
        break;
      case ringdrag::kSavedFile:
        // A file is stored under its ring's name, so the parent entry is needed to find it.
        if (const Entry* r = entry(false, saved_->parentObject(o)); s && r &&
            !ringmanager::SavedRings(*s, instance()).removeFile(r->name, e->full))
          refused = true;
        break;
    }
  }
  // The list is filled again from the store, so what it refused to delete stays listed; the
  // user is told once for the whole selection.
  if (!currentActive_) fillSaved();
  if (refused) showStoreRefused(*s);
}

// Returns true for each command it knows, even when there was no suitable entry and nothing was
// done; false is kept for unknown numbers.
bool RingManager::run(unsigned long command) {
  corvel::IContainerControl& c = currentActive_ ? *active_ : *saved_;
  const Object selected = c.cursoredObject();
  const Entry* e = entry(currentActive_, selected);
  switch (command) {
    case kOpen:
    case kOpenFile:
      if (e) open(currentActive_, selected);
      return true;
    case kCloseSelected:
      closeSelected();
      // Tested here after the selection has been dealt with. kDelete below does the same work but
      // leaves an emptied manager open.
      if (isEmpty()) disposeLater(this);
      return true;
    case kDelete:
      closeSelected();
      return true;
    case kSaveRing:
      if (e && e->kind == ringdrag::kActiveRing) askSave(selected);
      return true;
    case kRename:
      if (e) askRename(selected);
      return true;
    case kNew:
    case kSplit:
      // Views in a comparison have another kind and are passed over, which agrees with the greyed
      // items in adjustMenu.
      if (e && e->kind == ringdrag::kView) {
        // The command has run by the time this returns, so the refresh shows the new rings.
        typedFor(e->view, "GORING", command == kNew ? "NEW" : "SPLIT");
        refresh();
      }
      return true;
    case kSingle:
    case kExplode:
      if (e && ViewWindow::exists(e->ring) && e->ring->shownView()) {
        // The menu's command number is the action's number as well, so it is passed on unchanged.
        runaction(e->ring->shownView(), static_cast<int>(command));
        refresh();
      }
      return true;
    case kDefault:
    case kCollapse:
      // Commands of the editor window: they go to the current view window, none without one.
      if (ViewWindow* w = ViewWindow::current(); w && w->shownView())
        runaction(w->shownView(), static_cast<int>(command));
      return true;
    case kClose:
      disposeLater(this);
      return true;
    case kIconView:
    case kTextView:
      // Both sides are switched together, though the settings hold a value for each.
      viewMode_ = savedViewMode_ = command == kIconView ? 1 : 0;
      active_->setView(viewMode_ ? corvel::IContainerControl::iconView
                                 : corvel::IContainerControl::treeView);
      saved_->setView(active_->view());
      // The menu bar's ticks are set here at once; adjustMenu sets them again when the submenu
      // opens.
      menu_->checkItem(kIconView, viewMode_ == 1);
      menu_->checkItem(kTextView, viewMode_ == 0);
      return true;
    case kPathNames: {
      // The current side decides the direction and both sides follow: with 1 on the current side
      // both become 0, whatever the other held.
      const int on = (currentActive_ ? pathShow_ : savedPathShow_) ? 0 : 1;
      pathShow_ = savedPathShow_ = on;
      menu_->checkItem(kPathNames, on == 1);
      // Only views and saved files have a long and a short text; ring headings are left as they
      // are.
      for (auto& [o, en] : activeEntries_)
        if (en.kind == ringdrag::kView || en.kind == ringdrag::kCompareView) showText(*active_, o, en);
      for (auto& [o, en] : savedEntries_)
        if (en.kind == ringdrag::kSavedFile) showText(*saved_, o, en);
      return true;
    }
    case kExpandAll:
    case kCollapseAll:
      for (Object r : c.children(0)) c.expand(r, command == kExpandAll);
      return true;
    default:
      return false;
  }
}

// ---- drag and drop ------------------------------------------------------------------------------
bool RingManager::dropAllowed(bool onActive, Object target, const std::vector<Object>& items,
                              bool fromActive) {
  // Turns objects into kinds and leaves the decision to ringdrag. The target is looked up on the
  // receiving side and the items on the side they came from.
  std::optional<int> t;
  if (target) {
    const Entry* te = entry(onActive, target);
    // A target object without an entry is refused; it must not pass for free space, which is
    // target 0.
    if (!te) return false;
    t = te->kind;
  }
  std::vector<std::optional<int>> kinds;
  for (Object o : items) {
    const Entry* e = entry(fromActive, o);
    // An item whose entry has gone is passed on as empty, which makes ringdrag refuse the whole
    // drop.
    kinds.push_back(e ? std::optional<int>(e->kind) : std::nullopt);
  }
  return ringdrag::dropAllowed(onActive, t, kinds);
}

bool RingManager::drop(bool onActive, Object target, const std::vector<Object>& items,
                       bool fromActive) {
  if (items.empty() || !dropAllowed(onActive, target, items, fromActive)) return false;
  // All items had to pass the check, but only the first one is acted on.
  const Object first = items[0];
  // Copies: the commands below take entries away as rings change.
  const Entry* found = entry(fromActive, first);
  if (!found) return false;
  const Entry dragged = *found;
  const Entry* e = &dragged;
  const Entry* foundTarget = target ? entry(onActive, target) : nullptr;
  const Entry onto = foundTarget ? *foundTarget : Entry{};
  const Entry* te = foundTarget ? &onto : nullptr;
  bool others = false;
  // The ring's own child count includes the dragged view, so more than one means company: with two
  // views the drop makes a new ring, with one the view stays.
  if (e->kind == ringdrag::kView) others = active_->children(active_->parentObject(first)).size() > 1;
  switch (ringdrag::dropAction(onActive, te ? std::optional<int>(te->kind) : std::nullopt, e->kind,
                               others)) {
    case ringdrag::Action::moveView:
      // This action only comes with a target entry, so te is set here, and the rules let only an
      // ordinary ring be that target. Both windows may still have gone since the entries were
      // made.
      if (lexviewalive(e->view) && ViewWindow::exists(te->ring)) {
        std::string p = "RINGNUM " + std::to_string(te->ring->ringNumber());
        qlset(e->view, p.data());
        qlsshow(e->view, nullptr);
      }
      refresh();
      break;
    case ringdrag::Action::joinRing:
      if (ViewWindow::exists(e->ring)) joinRing(target, e->ring->ringNumber());
      qlsshow(contextview(), nullptr);
      refresh();
      break;
    case ringdrag::Action::newRing:
      typedFor(e->view, "GORING", "NEW");
      refresh();
      break;
    case ringdrag::Action::open:
      // The object belongs to the container it was dragged from, so that side is passed, not the
      // one it was dropped on.
      open(fromActive, first);
      break;
    case ringdrag::Action::saveRing:
      askSave(first);
      break;
    case ringdrag::Action::arrange:
    case ringdrag::Action::stay:
    case ringdrag::Action::none:
      break;
  }
  // True means the drop was accepted, even where the action had nothing to do or the user gave up
  // the dialog.
  return true;
}

// Makes the manager if there is none and brings it to the front; an existing one is just shown
// again. Returns 1, or 0 after a failure, which is reported as message 554 with the exception's
// text if there is a view to report it to.
int showRingManager() {
  bool made = false;
  try {
    // The result of new is not kept here because the constructor stores the object in g_manager
    // itself.
    if (!g_manager) new RingManager;
    // Tells the handler below which case it has: from here on a complete object exists and must be
    // deleted, while before this point the language has already undone a half-made one.
    made = true;
    g_manager->show();
    g_manager->activate();
    g_manager->setFocus();
    return 1;
  } catch (const std::exception& ex) {
    if (made) {
      // The destructor also clears g_manager and the ring watcher, so nothing more is needed in
      // this branch.
      delete g_manager;
    } else {
      // A manager that failed in its making is gone already; nobody may hear of rings for it.
      rings::setRingWatcher({});
      g_manager = nullptr;
    }
    if (DocView* v = contextview()) {
      const char* ins[] = {ex.what()};
      lexmsgn(v, 554, 1, ins);
    }
    return 0;
  }
}

namespace {
int ringsDialog(DocView*, void*) { return showRingManager(); }
// The initialiser runs while the program's static objects are set up, which ties dialog number
// 4124 to the ring manager without a call from elsewhere. The variable exists only for that
// effect.
const bool g_registered = [] {
  setdialogfunction(4124, ringsDialog);
  return true;
}();
}  // namespace
