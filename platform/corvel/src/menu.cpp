// Menus over QMenuBar, QMenu and QAction. Each action carries its id and the layer's own text.
#include "internal.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace corvel {
using namespace detail;

namespace {
// Keeps menus as Qt actions and turns what the user does with them into events for the owner
// window. IMenu has no item table: each call searches the actions below `top` for the id, so `top`
// must be set first, which the constructors of the menu bar and the pop-up do. Impl::make and
// Impl::hook connect Qt's signals, and the events leave through dispatchUp. The layer's text and
// check mark are kept as properties on the action, because Qt's own values are rewritten or
// toggled.
bool askHelp(IMenu::Impl& menu, QWidget* container, QAction* a, unsigned long submenuId);

// F1 in an open menu asks for help on its highlighted item.
class HelpKey : public QObject {
 public:
  // The menu is the Qt parent, so the filter is deleted together with the menu it watches.
  HelpKey(IMenu::Impl* menu, unsigned long submenuId, QMenu* parent)
      : QObject(parent), menu_(menu), submenuId_(submenuId) {}
  // The cast holds because hook installs the filter on QMenu objects only. F1 is used up even when
  // no item is highlighted; everything else goes on to the menu.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_F1) return false;
    auto* m = static_cast<QMenu*>(o);
    if (QAction* a = m->activeAction(); a && !a->isSeparator()) askHelp(*menu_, m, a, submenuId_);
    return true;
  }

 private:
  IMenu::Impl* menu_;
  unsigned long submenuId_;
};
}  // namespace

// The state that the menu bar and the pop-up share. Signal handlers and help filters keep a bare
// pointer to it, and events name `self` as their menu.
struct IMenu::Impl {
  IMenu* self = nullptr;
  IWindow* owner = nullptr;
  QPointer<QWidget> top;  // the QMenuBar or the pop-up's QMenu
  unsigned long id = 0;
  IFrameWindow* frame = nullptr;
  IWindow::Handle frameHandle = 0;  // tells whether frame still exists

  // `top` becomes null when Qt deletes the widget, for example along with its parent. Calls that
  // need it then throw instead of using a dead pointer.
  QWidget* topWidget() const {
    if (!top) throw IInvalidRequest("the menu no longer exists");
    return top.data();
  }
  static unsigned long idOf(const QAction* a) { return static_cast<unsigned long>(a->data().toULongLong()); }

  // Looks through the whole level before going into submenus, so with a repeated id the item on
  // the outer level wins. Separators never match, whatever their id. `container` receives the
  // widget that holds the item and is left alone when nothing is found.
  QAction* find(QWidget* in, unsigned long id, QWidget** container) const {
    for (QAction* a : in->actions()) {
      if (!a->isSeparator() && idOf(a) == id) {
        if (container) *container = in;
        return a;
      }
    }
    for (QAction* a : in->actions())
      if (a->menu())
        if (QAction* f = find(a->menu(), id, container)) return f;
    return nullptr;
  }
  // As find, but starts at the top and throws for an unknown id, so callers need no null check.
  QAction* action(unsigned long id, QWidget** container = nullptr) const {
    QAction* a = find(topWidget(), id, container);
    if (!a) throw IInvalidParameter("no menu item with id " + std::to_string(id));
    return a;
  }
  // Turns the id of a submenu's item into the widget that holds the submenu's items. It throws
  // when the item is unknown or has no submenu.
  QWidget* containerFor(unsigned long submenuId) const {
    if (submenuId == IMenu::topLevel) return topWidget();
    QAction* a = action(submenuId);
    if (!a->menu()) throw IInvalidParameter("menu item " + std::to_string(submenuId) + " has no submenu");
    return a->menu();
  }
  // Reports opening and closing under `submenuId`, which is topLevel for the pop-up itself.
  void hook(QMenu* m, unsigned long submenuId) {
    QObject::connect(m, &QMenu::aboutToShow, [this, submenuId] { notice(IEvent::menuShowing, submenuId); });
    QObject::connect(m, &QMenu::aboutToHide, [this, submenuId] { notice(IEvent::menuEnded, submenuId); });
    m->installEventFilter(new HelpKey(this, submenuId, m));
  }

  void notice(unsigned long ev, unsigned long submenuId) {
    if (!owner) return;
    IMenuEvent e(owner, ev, submenuId, self);
    dispatchUp(owner, e);
  }
  // A submenu that exists is kept with its items. The action's id must be set before this, as hook
  // copies it into the handlers. Making the QMenu a child of `container` is what submenuOf relies
  // on to find the way up.
  void giveSubmenu(QAction* a, QWidget* container) {
    if (a->menu()) return;
    auto* m = new QMenu(container);
    a->setMenu(m);
    hook(m, idOf(a));
  }
  void apply(QAction* a, const IMenuItem& item) {
    // Stored before the separator case returns, so that itemOf can give the text back for
    // separators too.
    a->setProperty("corvelText", qs(item.text()));
    if (item.isSeparator()) {
      a->setSeparator(true);
      return;
    }
    a->setSeparator(false);
    a->setText(mnemonicText(item.text()));
    a->setEnabled(!item.isDisabled());
    // Qt ignores setChecked on an action that isn't checkable, so this comes first. An action once
    // checkable stays so when its mark is taken off.
    a->setCheckable(item.isChecked() || a->isCheckable());
    a->setChecked(item.isChecked());
    a->setProperty("corvelChecked", item.isChecked());
  }
  // The action is a child of `container` but not yet among its actions; the caller puts it in
  // place. The id is set before giveSubmenu reads it.
  QAction* make(const IMenuItem& item, QWidget* container) {
    auto* a = new QAction(container);
    a->setData(QVariant::fromValue<qulonglong>(item.id()));
    apply(a, item);
    if (item.isSubmenu() && !item.isSeparator()) giveSubmenu(a, container);
    unsigned long id = item.id();
    QObject::connect(a, &QAction::triggered, [this, a, id] {
      // Qt toggles a checkable action before it emits triggered, so a checked item arrives here
      // unchecked and gets its mark back. This must precede the event, or it would undo a
      // checkItem made by the event's handler. After dispatchUp the action isn't touched, as a
      // handler may have deleted the item.
      a->setChecked(a->property("corvelChecked").toBool());  // checking is the program's choice
      if (!owner) return;
      ICommandEvent e(owner, IEvent::command, id, ICommandEvent::menu);
      dispatchUp(owner, e);
    });
    // The highlighted item's own id travels in the place where notice otherwise takes a submenu
    // id.
    QObject::connect(a, &QAction::hovered, [this, id] { notice(IEvent::menuHighlight, id); });
    return a;
  }
  // The reverse of apply. Text and check mark come from the properties, since the action's own
  // text has been through mnemonicText.
  IMenuItem itemOf(const QAction* a) const {
    unsigned attrs = 0;
    if (a->isSeparator()) attrs |= IMenuItem::separator;
    if (!a->isEnabled()) attrs |= IMenuItem::disabled;
    if (a->property("corvelChecked").toBool()) attrs |= IMenuItem::checked;
    if (a->menu()) attrs |= IMenuItem::submenu;
    return IMenuItem(idOf(a), ss(a->property("corvelText").toString()), attrs);
  }
};

namespace {
// An item with id 0 that opens a submenu is reported as noId. The position counts separators, as
// it is the index among all actions of the container. Without an owner nobody is asked and the
// answer is false.
bool askHelp(IMenu::Impl& menu, QWidget* container, QAction* a, unsigned long submenuId) {
  if (!menu.owner) return false;
  unsigned long id = IMenu::Impl::idOf(a);
  if (id == 0 && a->menu()) id = IMenuHelpEvent::noId;
  IMenuHelpEvent e(menu.owner, id, submenuId, static_cast<int>(container->actions().indexOf(a)), menu.self);
  return dispatchUp(menu.owner, e);
}
}  // namespace

IMenu::IMenu() : impl_(new Impl) { impl_->self = this; }
// The deleter is defined here because delete needs the complete Impl.
void IMenu::ImplDelete::operator()(Impl* p) const { delete p; }

// A negative index or one past the end appends; separators count. With three items, index 1
// inserts before the second and index 3 appends.
IMenu& IMenu::addItem(const IMenuItem& item, unsigned long submenuId, int index) {
  QWidget* c = impl_->containerFor(submenuId);
  QAction* a = impl_->make(item, c);
  QList<QAction*> acts = c->actions();
  if (index < 0 || index >= acts.size()) c->addAction(a);
  else c->insertAction(acts[index], a);
  return *this;
}
IMenu& IMenu::addText(unsigned long id, const std::string& text, unsigned long submenuId) {
  return addItem(IMenuItem(id, text), submenuId);
}
IMenu& IMenu::addSeparator(unsigned long submenuId, int index) {
  return addItem(IMenuItem::separatorItem(), submenuId, index);
}
IMenu& IMenu::addSubmenu(unsigned long itemId) {
  QWidget* c = nullptr;
  QAction* a = impl_->action(itemId, &c);
  impl_->giveSubmenu(a, c);
  return *this;
}
IMenu& IMenu::removeSubmenu(unsigned long itemId) {
  QAction* a = impl_->action(itemId);
  if (QMenu* m = a->menu()) {
    // Detached first, so that the action doesn't point to a deleted menu. The items in the submenu
    // are children of the QMenu and go with it.
    a->setMenu(nullptr);
    delete m;
  }
  return *this;
}
bool IMenu::hasItem(unsigned long id) const { return impl_->find(impl_->topWidget(), id, nullptr) != nullptr; }
IMenuItem IMenu::menuItem(unsigned long id) const { return impl_->itemOf(impl_->action(id)); }
// Replaces all attributes, not just the text: an item without the submenu attribute loses its
// submenu and everything in it. An item taken from menuItem carries that attribute, so changing
// and setting it back keeps the submenu.
IMenu& IMenu::setItem(const IMenuItem& item) {
  QWidget* c = nullptr;
  QAction* a = impl_->action(item.id(), &c);
  impl_->apply(a, item);
  if (item.isSubmenu()) impl_->giveSubmenu(a, c);
  else if (a->menu()) removeSubmenu(item.id());
  return *this;
}
IMenu& IMenu::setText(unsigned long id, const std::string& text) {
  QAction* a = impl_->action(id);
  // The property and the label have to change together, as menuItem reads the property and the
  // user sees the label.
  a->setProperty("corvelText", qs(text));
  a->setText(mnemonicText(text));
  return *this;
}
IMenu& IMenu::deleteItem(unsigned long id) {
  QWidget* c = nullptr;
  QAction* a = impl_->action(id, &c);
  // Fetched while the action still exists. The QMenu belongs to the container, not to the action,
  // so it would stay behind if it were not deleted too.
  QMenu* m = a->menu();
  c->removeAction(a);
  delete a;
  delete m;
  return *this;
}
IMenu& IMenu::checkItem(unsigned long id, bool on) {
  QAction* a = impl_->action(id);
  // Without this Qt would ignore the mark on an item that was never checked before.
  if (on) a->setCheckable(true);
  a->setChecked(on);
  // This is the value that isItemChecked reads and that the triggered handler restores.
  a->setProperty("corvelChecked", on);
  return *this;
}
bool IMenu::isItemChecked(unsigned long id) const { return impl_->action(id)->property("corvelChecked").toBool(); }
IMenu& IMenu::enableItem(unsigned long id, bool on) {
  impl_->action(id)->setEnabled(on);
  return *this;
}
bool IMenu::isItemEnabled(unsigned long id) const { return impl_->action(id)->isEnabled(); }
IMenu& IMenu::highlightItem(unsigned long id) {
  // Emits hovered, so the owner gets the same menuHighlight event as from the mouse.
  impl_->action(id)->hover();
  return *this;
}
// Counts separators, but not the items inside deeper submenus.
int IMenu::numberOfItems(unsigned long submenuId) const {
  return static_cast<int>(impl_->containerFor(submenuId)->actions().size());
}
std::vector<IMenuItem> IMenu::items(unsigned long submenuId) const {
  std::vector<IMenuItem> out;
  for (QAction* a : impl_->containerFor(submenuId)->actions()) out.push_back(impl_->itemOf(a));
  return out;
}
IMenuItem IMenu::itemAt(int index, unsigned long submenuId) const {
  QList<QAction*> acts = impl_->containerFor(submenuId)->actions();
  if (index < 0 || index >= acts.size()) throw IInvalidParameter("no menu item at that position");
  return impl_->itemOf(acts[index]);
}
// Gives the id of the item whose submenu holds `itemId`, or topLevel for an item of the outermost
// level. If item 12 sits in the submenu of item 5 on the bar, its container is a QMenu whose
// parent is the bar, and the bar's action with that menu gives 5.
unsigned long IMenu::submenuOf(unsigned long itemId) const {
  QWidget* c = nullptr;
  impl_->action(itemId, &c);
  if (c == impl_->topWidget()) return topLevel;
  for (QAction* a : c->parentWidget() ? c->parentWidget()->actions() : QList<QAction*>())
    if (a->menu() == c) return Impl::idOf(a);
  // A submenu's QMenu is a child of the widget that holds its item.
  std::function<unsigned long(QWidget*)> search = [&](QWidget* in) -> unsigned long {
    for (QAction* a : in->actions()) {
      if (!a->menu()) continue;
      if (a->menu() == c) return Impl::idOf(a);
      // A result of 0 means not found in this branch, and the search goes on with the next action.
      if (unsigned long r = search(a->menu())) return r;
    }
    return 0;
  };
  return search(impl_->topWidget());
}
IWindow* IMenu::owner() const { return impl_->owner; }
IMenu& IMenu::selectItem(unsigned long id) {
  // Runs the triggered handler from make, so the owner sees an ordinary menu command.
  impl_->action(id)->trigger();
  return *this;
}
bool IMenu::requestItemHelp(unsigned long id) {
  QWidget* c = nullptr;
  QAction* a = impl_->action(id, &c);
  return askHelp(*impl_, c, a, submenuOf(id));
}
// Reaches an item by its place, which also works where ids are 0 or repeated. A position out of
// range throws, while a separator just answers false.
bool IMenu::requestItemHelpAt(int index, unsigned long submenuId) {
  QWidget* c = impl_->containerFor(submenuId);
  const QList<QAction*> acts = c->actions();
  if (index < 0 || index >= acts.size()) throw IInvalidParameter("no menu item at " + std::to_string(index));
  if (acts[index]->isSeparator()) return false;
  return askHelp(*impl_, c, acts[index], submenuId);
}

// ---- IMenuBar

IMenuBar::IMenuBar(IFrameWindow* frame) {
  // Both checks run before anything is set, so a refused bar leaves the frame as it was.
  if (!frame) throw IInvalidParameter("a menu bar needs its frame");
  if (frame->impl()->menuBar) throw IInvalidRequest("the frame has a menu bar already");
  auto* mw = static_cast<QMainWindow*>(frame->impl()->w());
  QMenuBar* mb = mw->menuBar();
  // Keeps the bar inside the window on platforms that would move it to a menu bar of the desktop.
  mb->setNativeMenuBar(false);
  impl_->top = mb;
  impl_->owner = frame;
  impl_->frame = frame;
  // Kept next to the pointer so that menuBarGone can tell whether the frame still exists before it
  // touches it.
  impl_->frameHandle = frame->handle();
  frame->impl()->menuBar = this;
}
namespace detail {
void menuBarGone(IMenuBar* bar) {
  IMenu::Impl& im = *bar->impl();
  // The frame's object may have been deleted first; then there is nothing of it to touch.
  if (im.frame && isAlive(im.frame, im.frameHandle) && im.frame->impl()->menuBar == bar)
    im.frame->impl()->menuBar = nullptr;
  // The QMenuBar belongs to the main window, so it is emptied and not deleted. The loop runs over
  // the list that actions() returned by value, so removing actions doesn't disturb it. Each
  // submenu is deleted apart from its action, as in deleteItem.
  if (im.top) {
    for (QAction* a : im.top->actions()) {
      QMenu* m = a->menu();
      im.top->removeAction(a);
      delete a;
      delete m;
    }
  }
}
}  // namespace detail
IFrameWindow* IMenuBar::frame() const { return impl_->frame; }

// ---- IPopUpMenu

IPopUpMenu::IPopUpMenu(IWindow* owner, unsigned long id) {
  ensureWindowSystem();
  // The owner's widget becomes the Qt parent, so the menu can be deleted with it before the
  // IPopUpMenu goes.
  auto* m = new QMenu(widgetOrNull(owner));
  impl_->top = m;
  impl_->owner = owner;
  impl_->id = id;
  impl_->hook(m, topLevel);
}
namespace detail {
// If Qt has deleted the menu already, `top` is null and the delete does nothing.
void popUpMenuGone(IPopUpMenu* menu) { delete menu->impl()->top.data(); }
}  // namespace detail
unsigned long IPopUpMenu::id() const { return impl_->id; }
// The point is relative to the owner's widget, or in screen coordinates when there is none. popup
// returns at once; the choice arrives later as a command event.
IPopUpMenu& IPopUpMenu::show(IPoint p) {
  auto* m = static_cast<QMenu*>(impl_->topWidget());
  QWidget* o = widgetOrNull(impl_->owner);
  QPoint g = o ? o->mapToGlobal(QPoint(p.x, p.y)) : QPoint(p.x, p.y);
  m->popup(g);
  return *this;
}
IPopUpMenu& IPopUpMenu::hide() {
  impl_->topWidget()->hide();
  return *this;
}
// Answers false for a menu that Qt has deleted, where show and hide throw.
bool IPopUpMenu::isShowing() const { return impl_->top && impl_->top->isVisible(); }

}  // namespace corvel
