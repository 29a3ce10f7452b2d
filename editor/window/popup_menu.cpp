// The view window's pop-up menu: the editor's own from its template unless the host gives one;
// the document's POPUPINIT commands before it opens; each level brought up to date for the view
// as it opens, with the text pointer put aside while the menu is open; and its commands run for
// the window's view.
#include "window/popup_menu.h"
#include "commands/hooks.h"

#include "window/menu_build.h"
#include "window/view_window.h"
#include "window/view_window_commands.h"

#include "commands/keys.h"
#include "files/typed.h"
#include "files/views.h"
#include "model/internal.h"
#include "quiledit/model.h"

#include <corvel/event.h>

#include <string>
#include <vector>

struct PopUpHandlers {
  explicit PopUpHandlers(ViewWindow* w) : menus(w), commands(w) {}

  // Opening and closing of the pop-up and its submenus.
  struct Menus : corvel::IMenuHandler {
    explicit Menus(ViewWindow* w) : w_(w) {}
    bool menuShowing(corvel::IMenuEvent& e) override {
      popupopening(w_, e.menu(), e.submenuId());
      return false;
    }
    bool menuEnded(corvel::IMenuEvent& e) override {
      popupclosing(w_, e.menu(), e.submenuId());
      return false;
    }
    ViewWindow* w_;
    bool open = false;
    unsigned long firstId = 0;
  } menus;

  // A chosen item: what the window's menus do with the id, or the user item of the document.
  struct Commands : corvel::ICommandHandler {
    explicit Commands(ViewWindow* w) : w_(w) {}
    bool command(corvel::ICommandEvent& e) override {
      if (e.source() != corvel::ICommandEvent::menu) return false;
      // The same route as the menu bar's: actions, lists, then the document's user items.
      return viewcommand(w_, e.commandId() & 0xFFFF, false);
    }
    ViewWindow* w_;
  } commands;

  corvel::IWindow* owner = nullptr;
  corvel::IWindow::Handle ownerHandle = 0;  // tells whether the owner still exists

  void bind(corvel::IWindow* o) {
    owner = o;
    if (!o) return;
    ownerHandle = o->handle();
    menus.handleEventsFor(o);
    commands.handleEventsFor(o);
  }
  bool ownerAlive() const { return owner && corvel::IWindow::windowWithHandle(ownerHandle) == owner; }
  void unbind() {
    if (ownerAlive()) {
      menus.stopHandlingEventsFor(owner);
      commands.stopHandlingEventsFor(owner);
    }
    owner = nullptr;
  }
};

void popupopening(ViewWindow* w, corvel::IMenu* menu, unsigned long submenu) {
  PopUpHandlers* h = w ? w->popUpHandlers : nullptr;
  if (!h || !h->menus.isEnabled() || !w->bars.popUp || menu != w->bars.popUp || !w->view) return;
  if (!h->menus.open) {
    // The first opening after showPopUpMenu is the menu's own level.
    h->menus.open = true;
    h->menus.firstId = submenu;
    submenu = corvel::IMenu::topLevel;
    // Asked for again while open, the pointer put aside is still the text window's own.
    if (PlainTextWindow* t = w->text(); t && !w->pointerSaved) {
      w->savedPointer = t->pointer();
      w->pointerSaved = true;
      t->setPointer(corvel::IWindow::Pointer::arrow);
    }
  }
  MenuBinding::purge();
  MenuBinding::find(menu, submenu, 1, w->view);
}

namespace {
// The round of the pop-up ends: the text window's pointer back, the handler off until the next
// showPopUpMenu.
void endround(ViewWindow* w) {
  PopUpHandlers* h = w->popUpHandlers;
  if (PlainTextWindow* t = w->text())
    t->setPointer(w->pointerSaved ? w->savedPointer : corvel::IWindow::Pointer::arrow);
  w->pointerSaved = false;
  h->menus.open = false;
  h->menus.disable();
}
}  // namespace

void popupclosing(ViewWindow* w, corvel::IMenu* menu, unsigned long submenu) {
  PopUpHandlers* h = w ? w->popUpHandlers : nullptr;
  if (!h || !h->menus.isEnabled() || !w->bars.popUp || menu != w->bars.popUp || !h->menus.open ||
      submenu != h->menus.firstId)
    return;
  endround(w);
}

namespace {
// The editor's own pop-up menu, owned by the text window.
corvel::IPopUpMenu* ownpopup(corvel::IWindow* textWindow) {
  auto* m = new corvel::IPopUpMenu(textWindow, MENU_POPUP_TEMPLATE);
  loadmenutemplate(*m, MENU_POPUP_TEMPLATE);
  return m;
}

corvel::IWindow* ownerOf(corvel::IPopUpMenu* m) {
  try {
    return m ? m->owner() : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}
}  // namespace

void ViewWindow::createPopUp() {
  popUpHandlers = new PopUpHandlers(this);
  if (!bars.popUp) bars.popUp = ownPopUp = ownpopup(textWindow);
  popUpOwner = ownerOf(bars.popUp);
  popUpHandlers->bind(popUpOwner);
}

void ViewWindow::dropPopUp() {
  if (!popUpHandlers) return;
  popUpHandlers->unbind();
  if (view) MenuBinding::markStale(view, 1);
  delete ownPopUp;
  ownPopUp = nullptr;
  bars.popUp = nullptr;
  popUpOwner = nullptr;
  delete popUpHandlers;
  popUpHandlers = nullptr;
}

void ViewWindow::setPopUp(corvel::IPopUpMenu* menu) {
  if (!menu) {
    if (!ownPopUp) ownPopUp = ownpopup(textWindow);
    menu = ownPopUp;
  }
  if (view && menu != bars.popUp) MenuBinding::markStale(view, 1);
  // The open menu's closing no longer reaches the window.
  if (menu != bars.popUp && popUpHandlers->menus.open) endround(this);
  bars.popUp = menu;
  corvel::IWindow* o = ownerOf(menu);
  if (o != popUpOwner) {
    popUpHandlers->unbind();
    popUpOwner = o;
    popUpHandlers->bind(o);
  }
}

int ViewWindow::showPopUpMenu() {
  DocView* v = view && lexviewalive(view) ? view : nullptr;
  if (!v || !bars.popUp) return 0;
  // The texts first: a command may add to the list or drop from it.
  std::vector<std::string> init;
  for (const CommandTextNode* n = v->document->popupInitCommands; n; n = n->next)
    if (n->text) init.emplace_back(n->text);
  for (const std::string& command : init) {
    const int rc = qulissuecmd(v, command.c_str(), nullptr);
    // A command may end the view or the window itself.
    if (!ViewWindow::exists(this) || !lexviewalive(v) || view != v || !bars.popUp) return 0;
    if (rc != 0) break;
  }
  // A host's pop-up goes with its owner.
  if (!popUpHandlers->ownerAlive()) return 0;
  try {
    const corvel::IPoint at = popUpOwner->pointerPosition();
    popUpHandlers->menus.enable();
    popUpHandlers->menus.open = false;
    bars.popUp->show(at);
  } catch (const std::exception&) {
    return 0;
  }
  return 1;
}

extern "C" int qulpopupmenu(DocView* view) {
  files::ensureringwindows();
  if (!view || !view->window || !ViewWindow::exists(view->window)) return 1;
  return view->window->showPopUpMenu() ? 0 : 1;
}

// POPUP's menu.
namespace {
const bool g_hooked = [] {
  commandhooks.popupMenu = qulpopupmenu;
  return true;
}();
}  // namespace
