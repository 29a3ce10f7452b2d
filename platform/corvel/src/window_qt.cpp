// IWindow on QWidget: the widget of a window, event translation, geometry, fonts and colours.
#include "internal.h"
#include "corvel/spin_handler.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QThread>
#include <QVariant>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>

namespace corvel {

// Called by frame.cpp.
bool frameCloseRequested(IFrameWindow* frame);
bool frameReturnPressed(IFrameWindow* frame);

namespace detail {

// Internal notice ids below userBase: the pointer entered or left a window.
constexpr unsigned long kPointerEnter = 1000;

// Ties a widget to its window. As a child object of the widget it is destroyed along with it,
// which is how the window learns that Qt deleted the widget; as an event filter it sees events
// before the widget does. Whichever side dies first cuts the tie: destroyNative clears impl, and
// widgetGone clears impl->bridge.
class Bridge : public QObject {
 public:
  Bridge(IWindow::Impl* i, QWidget* w) : QObject(w), impl(i) { w->installEventFilter(this); }
  ~Bridge() override;
  // Null once the window has let go of the widget; the filter and the destructor then do nothing.
  IWindow::Impl* impl;

  bool eventFilter(QObject* o, QEvent* e) override;
};

namespace {
int mouseButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 3;
    default: return 0;
  }
}
}  // namespace

// Translates a Qt key event into the layer's own data, for presses and releases alike.
IKeyboardEvent::Data keyData(const QKeyEvent* k) {
  IKeyboardEvent::Data d;
  d.virtualKey = virtualKeyOf(k->key());
  int key = k->key();
  // Letters and digits use Qt's code, which equals ASCII (A is 0x41). Virtual keys are numbered
  // from 0x100 up, so they cannot collide with the plain codes below 0x100. A key that fits no
  // case keeps the default.
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) d.keyCode = unsigned(key);
  else if (d.virtualKey != IKeyboardEvent::none) d.keyCode = 0x100 + unsigned(d.virtualKey);
  else if (key > 0 && key < 0x100) d.keyCode = unsigned(key);
  d.scanCode = k->nativeScanCode();
  d.text = ss(k->text());
  Qt::KeyboardModifiers m = k->modifiers();
  d.shift = m & Qt::ShiftModifier;
  d.ctrl = m & Qt::ControlModifier;
  d.alt = m & Qt::AltModifier;
  d.keypad = m & Qt::KeypadModifier;
  d.release = k->type() == QEvent::KeyRelease;
  d.repeat = k->isAutoRepeat();
  // With Ctrl held, the text of a letter key is usually a control code, which isCharacter would
  // refuse. It is replaced by the letter: Ctrl+C gives 67 - 65 + 97 = 99, "c", and with Shift "C".
  // Ctrl together with Alt is left alone, as AltGr can arrive that way and type another character.
  if (d.ctrl && !d.alt && key >= Qt::Key_A && key <= Qt::Key_Z)
    d.text = std::string(1, char(d.shift ? key : key - 'A' + 'a'));
  return d;
}

// Reached with impl still set when Qt deletes the widget by itself, for instance along with its
// parent. The window is unregistered first, so that isAlive is already false during widgetGone.
// That call may delete the window and impl, so it has to be the last step.
Bridge::~Bridge() {
  if (!impl) return;
  unregisterWindow(impl);
  impl->widgetGone();
}

// Turns Qt events into events of the layer and dispatches them. True stops the event before the
// widget sees it; false lets Qt carry on.
bool Bridge::eventFilter(QObject* o, QEvent* e) {
  if (!impl) return false;
  if (o != nativeWidget(impl)) {
    // Input of an inner widget: keys, mouse and focus only; its own size and paint stay its own.
    switch (e->type()) {
      case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick: case QEvent::FocusIn:
      case QEvent::FocusOut:
        // The mark set by alsoFrom must name this very window; events of other watched objects
        // pass untouched.
        if (o->property("corvelInnerOf").value<void*>() == impl->self) break;
        return false;
      default:
        return false;
    }
  } else {
    // What an inner widget saw and let go comes here again; it was dispatched already.
    QEvent::Type t = e->type();
    bool keyEv = t == QEvent::KeyPress || t == QEvent::KeyRelease;
    bool mouseEv = t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick;
    if (keyEv) {
      // Qt hands a key that a child did not accept on to its parent. If the focus is on an inner
      // widget of this window, the key was therefore seen there first.
      QWidget* f = QApplication::focusWidget();
      if (f && f != nativeWidget(impl) && f->property("corvelInnerOf").value<void*>() == impl->self) return false;
    }
    // Once alsoFrom was called for the mouse, presses and releases count only from the inner
    // widgets. Mouse moves are not held back here and still come from the window's own widget.
    if (mouseEv && impl->innerMouse) return false;
  }
  IWindow* self = impl->self;
  // A handler may destroy the window; then Qt must hear that the event went no further.
  const IWindow::Handle h = impl->handle;
  // Captures the pointer and the handle by value and not impl, which may be freed by the time it
  // is called.
  auto gone = [self, h] { return !isAlive(self, h); };
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* k = static_cast<QKeyEvent*>(e);
      IKeyboardEvent ke(self, keyData(k));
      if (dispatch(self, ke) || gone()) return true;
      // F1 that no handler took becomes a help event and climbs through the owners, so a frame can
      // answer for its controls.
      if (e->type() == QEvent::KeyPress && k->key() == Qt::Key_F1) {
        IControlEvent he(self, IEvent::help, self->id());
        if (dispatchUp(self, he) || gone()) return true;
      }
      if (e->type() == QEvent::KeyPress && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
          self->isFrameWindow() && k->modifiers() == Qt::NoModifier) {
        // The answer goes to Qt as it is: true means that Return was used up.
        return frameReturnPressed(static_cast<IFrameWindow*>(self));
      }
      return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      auto* m = static_cast<QMouseEvent*>(e);
      auto act = e->type() == QEvent::MouseButtonPress     ? IMouseClickEvent::down
                 : e->type() == QEvent::MouseButtonRelease ? IMouseClickEvent::up
                                                           : IMouseClickEvent::doubleClick;
      QPoint p = m->position().toPoint();
      Qt::KeyboardModifiers mod = m->modifiers();
      IMouseClickEvent me(self, mouseButtonOf(m->button()), act, IPoint(p.x(), p.y()), mod & Qt::ShiftModifier,
                          mod & Qt::ControlModifier, mod & Qt::AltModifier);
      if (e->type() == QEvent::MouseButtonPress) {
        // The focus moves before the click is dispatched, so handlers of the click find it in
        // place. The focus change runs handlers too, and these may destroy the window, hence the
        // check that follows.
        if (auto* c = dynamic_cast<CanvasWidget*>(nativeWidget(impl)); c && c->acceptsFocusClick) c->setFocus();
        if (gone()) return true;
      }
      return dispatch(self, me);
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(e);
      QPoint p = m->position().toPoint();
      // A set of bits, unlike the button number of a click: left is 1, right 2 and middle 4, so
      // left and right held together give 3.
      unsigned b = (m->buttons() & Qt::LeftButton ? 1u : 0u) | (m->buttons() & Qt::RightButton ? 2u : 0u) |
                   (m->buttons() & Qt::MiddleButton ? 4u : 0u);
      Qt::KeyboardModifiers mod = m->modifiers();
      IMouseEvent me(self, IPoint(p.x(), p.y()), b, mod & Qt::ShiftModifier, mod & Qt::ControlModifier,
                     mod & Qt::AltModifier);
      return dispatch(self, me);
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
      IEvent fe(self, IEvent::focus, e->type() == QEvent::FocusIn ? 1 : 0);
      // The result is ignored because the widget has to see its own focus change in any case. Only
      // a destroyed window stops the event; resize, enter and activation below follow the same
      // rule.
      dispatch(self, fe);
      return gone();
    }
    case QEvent::Resize: {
      auto* r = static_cast<QResizeEvent*>(e);
      IResizeEvent re(self, ISize(r->oldSize().width(), r->oldSize().height()),
                      ISize(r->size().width(), r->size().height()));
      dispatch(self, re);
      return gone();
    }
    case QEvent::Enter: {
      // Goes up through the owners, so a frame hears of the pointer entering its controls; the
      // control window in the event says which one.
      IEvent pe(self, kPointerEnter, 1);
      dispatchUp(self, pe);
      return gone();
    }
    case QEvent::Leave: {
      IEvent pe(self, kPointerEnter, 0);
      dispatchUp(self, pe);
      return gone();
    }
    case QEvent::Close:
      if (self->isFrameWindow()) {
        // Qt must not close the widget by itself: the request goes to the frame, which decides.
        // Nothing touches self after the call, since the frame may be gone by then.
        e->ignore();
        frameCloseRequested(static_cast<IFrameWindow*>(self));
        return true;
      }
      return false;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
      if (self->isFrameWindow()) {
        IEvent fe(self, IEvent::frameActivate, e->type() == QEvent::WindowActivate ? 1 : 0);
        dispatch(self, fe);
      }
      return gone();
    case QEvent::WindowStateChange:
      if (self->isFrameWindow()) {
        Qt::WindowStates s = nativeWidget(impl)->windowState();
        // Qt can set both flags on a minimized window that was maximized before; minimized is
        // tested first and wins.
        IEvent fe(self, IEvent::frameState, (s & Qt::WindowMinimized) ? 1 : (s & Qt::WindowMaximized) ? 2 : 0);
        dispatch(self, fe);
      }
      return gone();
    default:
      return false;
  }
}

// Reads the property that adopt sets on a window's widget. A widget without it, such as an inner
// part or a plain Qt child, gives null.
IWindow* windowOf(const QObject* o) {
  if (!o) return nullptr;
  QVariant v = o->property("corvelWindow");
  return v.isValid() ? static_cast<IWindow*>(v.value<void*>()) : nullptr;
}

// The widget to create children in. Null, for no parent or the desktop, makes a top-level window.
// A window may name another container through childContainer; otherwise its own widget serves, and
// w() throws if that is gone.
QWidget* containerOf(IWindow* parent) {
  // A window of the window system's own is on its way: it comes up now if it was not.
  ensureWindowSystem();
  if (!parent || parent->impl()->isDesktop) return nullptr;
  if (parent->impl()->childContainer) return parent->impl()->childContainer();
  return parent->impl()->w();
}

QWidget* widgetOf(const IWindow& w) { return w.impl()->w(); }
// The counterpart of widgetOf for callers that can do without a widget: it returns null where
// widgetOf would throw.
QWidget* widgetOrNull(const IWindow* w) {
  if (!w || !w->impl() || w->impl()->gone) return nullptr;
  return nativeWidget(w->impl());
}

QWidget* nativeWidget(const IWindow::Impl* impl) { return impl->native ? impl->native->widget.data() : nullptr; }

// Called from ~IWindow. The bridge is cut first, so that deleting the widget does not come back
// through ~Bridge to a window that is already being destroyed.
void destroyNative(IWindow::Impl* impl) {
  if (impl->bridge) {
    impl->bridge->impl = nullptr;
    impl->bridge = nullptr;
  }
  if (!impl->gone && impl->native->widget) {
    QWidget* wd = impl->native->widget.data();
    // From here windowOf no longer returns the dying window for this widget, even if Qt asks about
    // it during the delete.
    wd->setProperty("corvelWindow", QVariant());
    wd->blockSignals(true);  // no notices from a window on its way out
    // Qt deletes the child widgets as well. Child windows learn of it through their own bridges,
    // which mark them gone and delete those set to auto-delete.
    delete wd;
  }
  delete impl->native;
  impl->native = nullptr;
}

}  // namespace detail

using namespace detail;

// The gate for methods that cannot work without a widget: it throws for a destroyed window, an
// object window and the desktop. Queries such as isVisible use nativeWidget instead and answer
// false.
QWidget* IWindow::Impl::w() const {
  QWidget* wd = nativeWidget(this);
  if (gone || !wd) throw IInvalidRequest("the window no longer exists");
  return wd;
}

// Makes input of a widget inside this one count as input of the window. Needs the bridge, so it
// has no effect before adopt or after the widget is gone. With mouseToo the window's own mouse
// buttons are ignored from then on.
void IWindow::Impl::alsoFrom(QObject* inner, bool mouseToo) {
  if (!inner || !bridge) return;
  if (mouseToo) innerMouse = true;
  inner->setProperty("corvelInnerOf", QVariant::fromValue<void*>(self));
  inner->installEventFilter(bridge);
}

// The widget died before the window object. The object stays, but is no longer valid and its w()
// throws, unless autoDelete removes it as well.
void IWindow::Impl::widgetGone() {
  gone = true;
  if (native) native->widget = nullptr;
  bridge = nullptr;
  // A modal frame whose owner took its window with it: its wait ends with 0.
  if (modal) {
    modal = false;
    result = 0;
    IApplication::exitLoop(static_cast<IFrameWindow*>(self));  // the token showModally runs with
  }
  // Has to be the last statement: deleting self also deletes this Impl.
  if (autoDelete && !deleting) delete self;
}

// Makes a finished widget the body of this window. The pointer must have been a QWidget* when it
// became void*, because the cast back does not adjust the address of a derived class.
void IWindow::adopt(void* native, unsigned long id, IWindow* parent, IWindow* owner, Style style) {
  auto* wd = static_cast<QWidget*>(native);
  if (parent && parent->impl_->isDesktop) parent = nullptr;
  if (owner && owner->impl_->isDesktop) owner = nullptr;
  if (!impl_->native) impl_->native = new WindowNative;
  impl_->native->widget = wd;
  impl_->id = id;
  impl_->parent = parent;
  // Without an owner of its own a window is owned by its parent, which gives dispatchUp a way from
  // a control to its frame.
  impl_->owner = owner ? owner : parent;
  wd->setProperty("corvelWindow", QVariant::fromValue<void*>(this));
  wd->setObjectName(QString::number(id));
  // Bridge and handle must exist before the widget is shown, as showing sends events at once, and
  // the filter needs the handle to notice a window destroyed by a handler.
  impl_->bridge = new Bridge(impl_, wd);
  registerWindow(impl_);
  if (style.has(disabled)) wd->setEnabled(false);
  if (parent) {
    // A child that was not hidden explicitly would appear together with its parent, so an
    // invisible one needs setVisible(false). A top-level widget stays hidden until it is shown.
    if (style.has(visible)) wd->show();
    else wd->setVisible(false);
    // Comes last, so the parent is told of a child that already has its id, handle and visibility.
    if (parent->impl_->childCreated) parent->impl_->childCreated(this);
  } else if (style.has(visible)) {
    wd->show();
  }
}

IWindow& IWindow::setId(unsigned long id) {
  impl_->id = id;
  if (QWidget* wd = nativeWidget(impl_)) wd->setObjectName(QString::number(id));
  return *this;
}
IWindow* IWindow::windowWithId(unsigned long id, bool all) const {
  QWidget* wd = isValid() ? nativeWidget(impl_) : nullptr;
  if (impl_->isDesktop || !wd) return nullptr;
  // Direct children are searched first, so a near window wins over a deeper one with the same id.
  // Only with `all` does the search go on through the whole tree.
  auto direct = wd->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* c : direct)
    if (IWindow* w = windowOf(c); w && w->id() == id && w != this) return w;
  if (!all) return nullptr;
  for (QWidget* c : wd->findChildren<QWidget*>())
    if (IWindow* w = windowOf(c); w && w->id() == id && w != this) return w;
  return nullptr;
}

IWindow* IWindow::focusWindow() {
  if (!windowSystemIsUp()) return nullptr;
  // The focus may be on an inner widget that is no window of the layer, so the search climbs to
  // the nearest one that is.
  for (QWidget* f = QApplication::focusWidget(); f; f = f->parentWidget())
    if (IWindow* w = windowOf(f)) return w;
  return nullptr;
}

IWindow& IWindow::show(bool on) {
  impl_->w()->setVisible(on);
  return *this;
}
// A window of the layer's own (an object window) is never shown, takes no focus and is enabled.
bool IWindow::isVisible() const {
  QWidget* wd = nativeWidget(impl_);
  return isValid() && wd && wd->isVisible();
}
IWindow& IWindow::enable(bool on) {
  impl_->w()->setEnabled(on);
  return *this;
}
bool IWindow::isEnabled() const {
  QWidget* wd = nativeWidget(impl_);
  return isValid() && (!wd || wd->isEnabled());
}
IWindow& IWindow::setFocus() {
  // An object window has no widget to take the focus (its hidden one never could): a dialog
  // owned by the event window gives the focus back to it as to any owner.
  if (!impl_->native && isValid()) return *this;
  QWidget* wd = impl_->w();
  QWidget* top = wd->window();
  // A widget gets the keyboard only in an active window, so its top-level window is activated
  // first. A hidden one is left as it is.
  if (top->isVisible() && !top->isActiveWindow()) top->activateWindow();
  wd->setFocus(Qt::OtherFocusReason);
  return *this;
}
bool IWindow::hasFocus() const {
  QWidget* wd = nativeWidget(impl_);
  return isValid() && wd && wd->hasFocus();
}
IWindow& IWindow::enableTabStop(bool on) {
  QWidget* wd = impl_->w();
  // Changes only the Tab bit and keeps the rest: a policy of click focus (2) becomes 3 when on and
  // goes back to 2 when off.
  const int policy = wd->focusPolicy();
  wd->setFocusPolicy(static_cast<Qt::FocusPolicy>(on ? policy | Qt::TabFocus : policy & ~Qt::TabFocus));
  return *this;
}
bool IWindow::isTabStop() const {
  QWidget* wd = nativeWidget(impl_);
  return isValid() && wd && (wd->focusPolicy() & Qt::TabFocus) != 0;
}

IRectangle IWindow::rect() const {
  // The desktop has no widget, and w() would throw for it; size() gets its answer from here as
  // well.
  if (impl_->isDesktop) return IRectangle(0, 0, IApplication::desktopWidth(), IApplication::desktopHeight());
  return fromQRect(impl_->w()->geometry());
}
ISize IWindow::size() const { return rect().size(); }
IWindow& IWindow::moveTo(IPoint p) {
  impl_->w()->move(p.x, p.y);
  return *this;
}
IWindow& IWindow::sizeTo(ISize s) {
  impl_->w()->resize(s.width, s.height);
  return *this;
}
IWindow& IWindow::moveSizeTo(const IRectangle& r) {
  // Sets the same area that rect() reads, without the title bar of a top-level window. Qt's move,
  // used by moveTo, places the outer corner instead.
  impl_->w()->setGeometry(toQRect(r));
  return *this;
}
IWindow& IWindow::setMinimumSize(ISize s) {
  impl_->minimum = s;
  impl_->hasMinimum = true;
  impl_->w()->setMinimumSize(s.width, s.height);
  return *this;
}
ISize IWindow::minimumSize() const {
  // A size that was set wins. Otherwise Qt's minimum hint is used, then its preferred size; a
  // widget that has neither reports an invalid size and gets the default ISize.
  if (impl_->hasMinimum) return impl_->minimum;
  QSize s = impl_->w()->minimumSizeHint();
  if (!s.isValid()) s = impl_->w()->sizeHint();
  return s.isValid() ? ISize(s.width(), s.height()) : ISize();
}
IPoint IWindow::mapPoint(IPoint p, const IWindow* to) const {
  // Goes by way of the screen. With this window at (100, 50) on the screen, the point (10, 5) is
  // (110, 55) there, and in a window at (80, 40) it becomes (30, 15). Null, the desktop or a
  // destroyed target leaves it in screen coordinates.
  QPoint g = impl_->w()->mapToGlobal(QPoint(p.x, p.y));
  QWidget* t = widgetOrNull(to);
  QPoint r = t ? t->mapFromGlobal(g) : g;
  return IPoint(r.x(), r.y());
}

IWindow& IWindow::setFont(const IFont& f) {
  impl_->w()->setFont(toQFont(f));
  impl_->hasFont = true;
  return *this;
}
IFont IWindow::font() const { return fromQFont(impl_->w()->font()); }

IWindow& IWindow::setForegroundColor(const IColor& c) {
  QWidget* wd = impl_->w();
  QPalette p = wd->palette();
  // Widgets draw their text with different palette roles, so all three are set; foregroundColor
  // reads back WindowText.
  p.setColor(QPalette::WindowText, toQColor(c));
  p.setColor(QPalette::Text, toQColor(c));
  p.setColor(QPalette::ButtonText, toQColor(c));
  wd->setPalette(p);
  return *this;
}
IWindow& IWindow::setBackgroundColor(const IColor& c) {
  QWidget* wd = impl_->w();
  QPalette p = wd->palette();
  p.setColor(QPalette::Window, toQColor(c));
  p.setColor(QPalette::Base, toQColor(c));
  p.setColor(QPalette::Button, toQColor(c));
  wd->setPalette(p);
  // Qt does not fill the background of a plain child widget unless asked to, so without this the
  // colour might not show.
  wd->setAutoFillBackground(true);
  if (auto* c2 = dynamic_cast<CanvasWidget*>(wd)) {
    // A canvas keeps its own record of the area to paint, so the whole of it is marked before the
    // repaint is requested.
    c2->needsPaint += c2->rect();
    c2->update();
  }
  return *this;
}
IColor IWindow::foregroundColor() const { return fromQColor(impl_->w()->palette().color(QPalette::WindowText)); }
IColor IWindow::backgroundColor() const { return fromQColor(impl_->w()->palette().color(QPalette::Window)); }

IWindow& IWindow::refresh() {
  QWidget* wd = impl_->w();
  // The record of the canvas has to grow along with the request to Qt. update() only queues the
  // painting, which happens later in the event loop.
  if (auto* c = dynamic_cast<CanvasWidget*>(wd)) c->needsPaint += c->rect();
  wd->update();
  return *this;
}
IWindow& IWindow::refresh(const IRectangle& r) {
  QWidget* wd = impl_->w();
  if (auto* c = dynamic_cast<CanvasWidget*>(wd)) c->needsPaint += toQRect(r);
  wd->update(toQRect(r));
  return *this;
}

IWindow& IWindow::capturePointer(bool on) {
  QWidget* wd = impl_->w();
  // Releasing works only for the widget that holds the mouse, so switching it off here does not
  // take the pointer away from another window.
  if (on) wd->grabMouse();
  else if (QWidget::mouseGrabber() == wd) wd->releaseMouse();
  return *this;
}
bool IWindow::hasPointerCaptured() const {
  QWidget* wd = nativeWidget(impl_);
  return isValid() && wd && QWidget::mouseGrabber() == wd;
}
IPoint IWindow::pointerPosition() const {
  QPoint p = impl_->w()->mapFromGlobal(QCursor::pos());
  return IPoint(p.x(), p.y());
}
IWindow& IWindow::movePointerTo(IPoint p) {
  QCursor::setPos(impl_->w()->mapToGlobal(QPoint(p.x, p.y)));
  return *this;
}
IWindow& IWindow::setPointer(Pointer p) {
  Qt::CursorShape s = Qt::ArrowCursor;
  switch (p) {
    case Pointer::arrow: s = Qt::ArrowCursor; break;
    case Pointer::text: s = Qt::IBeamCursor; break;
    case Pointer::wait: s = Qt::WaitCursor; break;
    case Pointer::cross: s = Qt::CrossCursor; break;
    case Pointer::sizeAll: s = Qt::SizeAllCursor; break;
    case Pointer::sizeHorizontal: s = Qt::SizeHorCursor; break;
    case Pointer::sizeVertical: s = Qt::SizeVerCursor; break;
    case Pointer::hand: s = Qt::PointingHandCursor; break;
  }
  impl_->w()->setCursor(s);
  return *this;
}

// The reverse of setPointer. A cursor shape that setPointer does not use is reported as the arrow.
IWindow::Pointer IWindow::pointer() const {
  switch (impl_->w()->cursor().shape()) {
    case Qt::IBeamCursor: return Pointer::text;
    case Qt::WaitCursor: return Pointer::wait;
    case Qt::CrossCursor: return Pointer::cross;
    case Qt::SizeAllCursor: return Pointer::sizeAll;
    case Qt::SizeHorCursor: return Pointer::sizeHorizontal;
    case Qt::SizeVerCursor: return Pointer::sizeVertical;
    case Qt::PointingHandCursor: return Pointer::hand;
    default: return Pointer::arrow;
  }
}


}  // namespace corvel
