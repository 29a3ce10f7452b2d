// IWindow on QWidget: ids, handles, handlers, event translation and user events.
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

class Bridge : public QObject {
 public:
  Bridge(IWindow::Impl* i, QWidget* w) : QObject(w), impl(i) { w->installEventFilter(this); }
  ~Bridge() override;
  IWindow::Impl* impl;
  IWindow::Handle handle = 0;

  bool eventFilter(QObject* o, QEvent* e) override;
  bool event(QEvent* e) override;
};

namespace {
// The windows by handle. Made once and never destroyed: a thread of the program may still post
// to a window while the process's statics go at its end, and must then find its lock and the
// registry (where the handle is gone or not), never freed memory.
struct Registry {
  std::mutex lock;
  std::map<IWindow::Handle, Bridge*> windows;
};
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}
std::atomic<IWindow::Handle> g_nextHandle{1};
IWindow::ExceptionFn* g_exceptionFn = nullptr;

void registerBridge(Bridge* b) {
  std::lock_guard<std::mutex> l(registry().lock);
  IWindow::Handle h = g_nextHandle++;
  if (h == 0) h = g_nextHandle++;
  b->handle = h;
  registry().windows[h] = b;
}
void unregisterBridge(Bridge* b) {
  std::lock_guard<std::mutex> l(registry().lock);
  if (b->handle) registry().windows.erase(b->handle);
}

int mouseButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 3;
    default: return 0;
  }
}
}  // namespace

IKeyboardEvent::Data keyData(const QKeyEvent* k) {
  IKeyboardEvent::Data d;
  d.virtualKey = virtualKeyOf(k->key());
  int key = k->key();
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
  if (d.ctrl && !d.alt && key >= Qt::Key_A && key <= Qt::Key_Z)
    d.text = std::string(1, char(d.shift ? key : key - 'A' + 'a'));
  return d;
}

Bridge::~Bridge() {
  unregisterBridge(this);
  if (impl) impl->widgetGone();
}

bool Bridge::event(QEvent* e) {
  if (e->type() == userEventType() && impl) {
    auto* ue = static_cast<UserEvent*>(e);
    IWindow* self = impl->self;
    IEventResult r = 0;
    if (ue->id == IEvent::command || ue->id == IEvent::systemCommand) {
      ICommandEvent ce(self, ue->id, ue->p1, static_cast<ICommandEvent::Source>(ue->p2));
      dispatch(self, ce);
      r = ce.result();
    } else {
      IEvent ev(self, ue->id, ue->p1, ue->p2);
      dispatch(self, ev);
      r = ev.result();
    }
    if (ue->send) ue->send->finish(true, r);
    return true;
  }
  return QObject::event(e);
}

bool Bridge::eventFilter(QObject* o, QEvent* e) {
  if (!impl) return false;
  if (o != impl->widget) {
    // Input of an inner widget: keys, mouse and focus only; its own size and paint stay its own.
    switch (e->type()) {
      case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick: case QEvent::FocusIn:
      case QEvent::FocusOut:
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
      QWidget* f = QApplication::focusWidget();
      if (f && f != impl->widget && f->property("corvelInnerOf").value<void*>() == impl->self) return false;
    }
    if (mouseEv && impl->innerMouse) return false;
  }
  IWindow* self = impl->self;
  // A handler may destroy the window; then Qt must hear that the event went no further.
  const IWindow::Handle h = impl->handle;
  auto gone = [self, h] { return !isAlive(self, h); };
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* k = static_cast<QKeyEvent*>(e);
      IKeyboardEvent ke(self, keyData(k));
      if (dispatch(self, ke) || gone()) return true;
      if (e->type() == QEvent::KeyPress && k->key() == Qt::Key_F1) {
        IControlEvent he(self, IEvent::help, self->id());
        if (dispatchUp(self, he) || gone()) return true;
      }
      if (e->type() == QEvent::KeyPress && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
          self->isFrameWindow() && k->modifiers() == Qt::NoModifier) {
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
        if (auto* c = dynamic_cast<CanvasWidget*>(impl->widget.data()); c && c->acceptsFocusClick) c->setFocus();
        if (gone()) return true;
      }
      return dispatch(self, me);
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(e);
      QPoint p = m->position().toPoint();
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
        Qt::WindowStates s = impl->widget->windowState();
        IEvent fe(self, IEvent::frameState, (s & Qt::WindowMinimized) ? 1 : (s & Qt::WindowMaximized) ? 2 : 0);
        dispatch(self, fe);
      }
      return gone();
    default:
      return false;
  }
}

QEvent::Type userEventType() {
  static const QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType());
  return t;
}
QEvent::Type callEventType() {
  static const QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType());
  return t;
}

IWindow* windowOf(const QObject* o) {
  if (!o) return nullptr;
  QVariant v = o->property("corvelWindow");
  return v.isValid() ? static_cast<IWindow*>(v.value<void*>()) : nullptr;
}

QWidget* containerOf(IWindow* parent) {
  if (!parent || parent->impl()->isDesktop) return nullptr;
  if (parent->impl()->childContainer) return parent->impl()->childContainer();
  return parent->impl()->w();
}

QWidget* widgetOf(const IWindow& w) { return w.impl()->w(); }
QWidget* widgetOrNull(const IWindow* w) {
  if (!w || !w->impl() || w->impl()->gone) return nullptr;
  return w->impl()->widget.data();
}

bool isAlive(IWindow* w, IWindow::Handle h) {
  std::lock_guard<std::mutex> l(registry().lock);
  auto it = registry().windows.find(h);
  return it != registry().windows.end() && it->second->impl && it->second->impl->self == w;
}

bool dispatch(IWindow* w, IEvent& e) {
  if (!w || !w->impl()) return false;
  IWindow::Impl* impl = w->impl();
  IWindow::Handle h = impl->handle;
  const unsigned long wid = impl->id;  // a handler may destroy the window before it throws
  std::vector<IHandler*> hs(impl->handlers.rbegin(), impl->handlers.rend());
  for (IHandler* hd : hs) {
    if (h && !isAlive(w, h)) return true;  // a handler destroyed the window: nothing more to do
    if (std::find(impl->handlers.begin(), impl->handlers.end(), hd) == impl->handlers.end()) continue;
    if (!hd->isEnabled()) continue;
    e.setWindow(w);
    try {
      if (hd->dispatchHandlerEvent(e)) return true;
    } catch (const std::exception& x) {
      IWindow::ExceptionFn* fn = g_exceptionFn;
      bool dealt = false;
      try {
        dealt = fn && fn->handleException(x, e);
      } catch (...) {
      }
      if (!dealt) std::fprintf(stderr, "corvel: exception in a handler of window %lu: %s\n", wid, x.what());
      return dealt || (h && !isAlive(w, h));
    } catch (...) {
      std::fprintf(stderr, "corvel: unknown exception in a handler of window %lu\n", wid);
      return h && !isAlive(w, h);
    }
  }
  // The last handler may have destroyed the window: the event ends with it.
  return h && !isAlive(w, h);
}

bool dispatchUp(IWindow* control, IEvent& e) {
  e.setControlWindow(control);
  IWindow* w = control;
  int depth = 0;
  while (w && depth++ < 64) {
    IWindow::Handle h = w->impl()->handle;
    bool frame = w->isFrameWindow();
    IWindow* next = w->owner();
    if (dispatch(w, e)) return true;
    if (frame || (h && !isAlive(w, h))) break;
    w = next;
  }
  return false;
}

}  // namespace detail

using namespace detail;

QWidget* IWindow::Impl::w() const {
  if (gone || !widget) throw IInvalidRequest("the window no longer exists");
  return widget.data();
}

void IWindow::Impl::alsoFrom(QObject* inner, bool mouseToo) {
  if (!inner || !bridge) return;
  if (mouseToo) innerMouse = true;
  inner->setProperty("corvelInnerOf", QVariant::fromValue<void*>(self));
  inner->installEventFilter(bridge);
}

void IWindow::Impl::widgetGone() {
  gone = true;
  widget = nullptr;
  bridge = nullptr;
  // A modal frame whose owner took its window with it: its wait ends with 0.
  if (modal) {
    modal = false;
    result = 0;
    IApplication::exitLoop(static_cast<IFrameWindow*>(self));  // the token showModally runs with
  }
  if (autoDelete && !deleting) delete self;
}

// ---- IHandler

IHandler::IHandler() = default;
IHandler::~IHandler() {
  for (IWindow* w : windows_) {
    auto& hs = w->impl()->handlers;
    hs.erase(std::remove(hs.begin(), hs.end(), this), hs.end());
  }
}

IHandler& IHandler::handleEventsFor(IWindow* w) {
  if (!w) throw IInvalidParameter("no window to handle events for");
  if (std::find(windows_.begin(), windows_.end(), w) != windows_.end()) return *this;
  windows_.push_back(w);
  w->impl()->handlers.push_back(this);
  if (lifeEvents_ && enabled_) {
    IEvent e(w, IEvent::windowCreated);
    dispatchHandlerEvent(e);
  }
  return *this;
}

IHandler& IHandler::stopHandlingEventsFor(IWindow* w) {
  if (!w) return *this;
  windows_.erase(std::remove(windows_.begin(), windows_.end(), w), windows_.end());
  auto& hs = w->impl()->handlers;
  hs.erase(std::remove(hs.begin(), hs.end(), this), hs.end());
  return *this;
}

// ---- IWindow

IWindow::IWindow() : impl_(new Impl) { impl_->self = this; }

IWindow::~IWindow() {
  // Handlers that asked for it hear of the end first, newest first, while the window is whole.
  {
    IEvent e(this, IEvent::windowDestroyed);
    std::vector<IHandler*> hs(impl_->handlers.rbegin(), impl_->handlers.rend());
    for (IHandler* h : hs) {
      auto& now = impl_->handlers;
      if (std::find(now.begin(), now.end(), h) == now.end() || !h->isEnabled() || !h->handlesWindowLifeEvents())
        continue;
      try {
        if (h->dispatchHandlerEvent(e)) break;
      } catch (...) {
        // Nothing may leave a destructor.
      }
    }
  }
  impl_->deleting = true;
  for (IHandler* h : std::vector<IHandler*>(impl_->handlers)) {
    auto& ws = h->windows_;
    ws.erase(std::remove(ws.begin(), ws.end(), this), ws.end());
  }
  impl_->handlers.clear();
  if (impl_->bridge) {
    unregisterBridge(impl_->bridge);
    impl_->bridge->impl = nullptr;
  }
  if (!impl_->gone && impl_->widget) {
    QWidget* wd = impl_->widget.data();
    wd->setProperty("corvelWindow", QVariant());
    wd->blockSignals(true);  // no notices from a window on its way out
    delete wd;
  }
  delete impl_;
}

void IWindow::adopt(void* native, unsigned long id, IWindow* parent, IWindow* owner, Style style) {
  auto* wd = static_cast<QWidget*>(native);
  if (parent && parent->impl_->isDesktop) parent = nullptr;
  if (owner && owner->impl_->isDesktop) owner = nullptr;
  impl_->widget = wd;
  impl_->id = id;
  impl_->parent = parent;
  impl_->owner = owner ? owner : parent;
  wd->setProperty("corvelWindow", QVariant::fromValue<void*>(this));
  wd->setObjectName(QString::number(id));
  impl_->bridge = new Bridge(impl_, wd);
  registerBridge(impl_->bridge);
  impl_->handle = impl_->bridge->handle;
  if (style.has(disabled)) wd->setEnabled(false);
  if (parent) {
    if (style.has(visible)) wd->show();
    else wd->setVisible(false);
    if (parent->impl_->childCreated) parent->impl_->childCreated(this);
  } else if (style.has(visible)) {
    wd->show();
  }
}

IWindow::ExceptionFn* IWindow::setExceptionFunction(ExceptionFn* fn) {
  ExceptionFn* old = g_exceptionFn;
  g_exceptionFn = fn;
  return old;
}
IWindow::ExceptionFn* IWindow::exceptionFunction() { return g_exceptionFn; }

namespace {
class DesktopWindow : public IWindow {
 public:
  DesktopWindow() { impl()->isDesktop = true; impl()->gone = true; }
};
}  // namespace

IWindow* IWindow::desktopWindow() {
  static DesktopWindow* d = new DesktopWindow;
  return d;
}

bool IWindow::isValid() const { return !impl_->gone && impl_->widget; }
unsigned long IWindow::id() const { return impl_->id; }
IWindow& IWindow::setId(unsigned long id) {
  impl_->id = id;
  if (impl_->widget) impl_->widget->setObjectName(QString::number(id));
  return *this;
}
IWindow* IWindow::parent() const { return impl_->parent; }
IWindow* IWindow::owner() const { return impl_->owner; }
IWindow& IWindow::setOwner(IWindow* o) {
  impl_->owner = (o && o->impl_->isDesktop) ? nullptr : o;
  return *this;
}
IWindow::Handle IWindow::handle() const { return impl_->handle; }

IWindow* IWindow::windowWithHandle(Handle h) {
  std::lock_guard<std::mutex> l(registry().lock);
  auto it = registry().windows.find(h);
  return it != registry().windows.end() && it->second->impl ? it->second->impl->self : nullptr;
}

IWindow* IWindow::windowWithId(unsigned long id, bool all) const {
  if (impl_->isDesktop || !isValid()) return nullptr;
  QWidget* wd = impl_->widget.data();
  auto direct = wd->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* c : direct)
    if (IWindow* w = windowOf(c); w && w->id() == id && w != this) return w;
  if (!all) return nullptr;
  for (QWidget* c : wd->findChildren<QWidget*>())
    if (IWindow* w = windowOf(c); w && w->id() == id && w != this) return w;
  return nullptr;
}

IWindow* IWindow::focusWindow() {
  for (QWidget* f = QApplication::focusWidget(); f; f = f->parentWidget())
    if (IWindow* w = windowOf(f)) return w;
  return nullptr;
}

IWindow* IWindow::frameWindow() const {
  for (const IWindow* w = this; w; w = w->parent())
    if (w->isFrameWindow()) return const_cast<IWindow*>(w);
  return nullptr;
}

IWindow& IWindow::show(bool on) {
  impl_->w()->setVisible(on);
  return *this;
}
bool IWindow::isVisible() const { return isValid() && impl_->widget->isVisible(); }
IWindow& IWindow::enable(bool on) {
  impl_->w()->setEnabled(on);
  return *this;
}
bool IWindow::isEnabled() const { return isValid() && impl_->widget->isEnabled(); }
IWindow& IWindow::setFocus() {
  QWidget* wd = impl_->w();
  QWidget* top = wd->window();
  if (top->isVisible() && !top->isActiveWindow()) top->activateWindow();
  wd->setFocus(Qt::OtherFocusReason);
  return *this;
}
bool IWindow::hasFocus() const { return isValid() && impl_->widget->hasFocus(); }
IWindow& IWindow::enableTabStop(bool on) {
  QWidget* wd = impl_->w();
  const int policy = wd->focusPolicy();
  wd->setFocusPolicy(static_cast<Qt::FocusPolicy>(on ? policy | Qt::TabFocus : policy & ~Qt::TabFocus));
  return *this;
}
bool IWindow::isTabStop() const { return isValid() && (impl_->widget->focusPolicy() & Qt::TabFocus) != 0; }

IRectangle IWindow::rect() const {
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
  if (impl_->hasMinimum) return impl_->minimum;
  QSize s = impl_->w()->minimumSizeHint();
  if (!s.isValid()) s = impl_->w()->sizeHint();
  return s.isValid() ? ISize(s.width(), s.height()) : ISize();
}
IPoint IWindow::mapPoint(IPoint p, const IWindow* to) const {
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
  wd->setAutoFillBackground(true);
  if (auto* c2 = dynamic_cast<CanvasWidget*>(wd)) {
    c2->needsPaint += c2->rect();
    c2->update();
  }
  return *this;
}
IColor IWindow::foregroundColor() const { return fromQColor(impl_->w()->palette().color(QPalette::WindowText)); }
IColor IWindow::backgroundColor() const { return fromQColor(impl_->w()->palette().color(QPalette::Window)); }

IWindow& IWindow::refresh() {
  QWidget* wd = impl_->w();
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
  if (on) wd->grabMouse();
  else if (QWidget::mouseGrabber() == wd) wd->releaseMouse();
  return *this;
}
bool IWindow::hasPointerCaptured() const { return isValid() && QWidget::mouseGrabber() == impl_->widget; }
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

IWindow& IWindow::setAutoDeleteObject(bool on) {
  impl_->autoDelete = on;
  return *this;
}
bool IWindow::isAutoDeleteObject() const { return impl_->autoDelete; }

void IWindow::postEvent(unsigned long id, IEventParameter p1, IEventParameter p2) const {
  if (!postEvent(impl_->handle, id, p1, p2)) throw IInvalidRequest("the window no longer exists");
}

IEventResult IWindow::sendEvent(unsigned long id, IEventParameter p1, IEventParameter p2) const {
  IEventResult r = 0;
  if (!sendEvent(impl_->handle, id, p1, p2, &r)) throw IInvalidRequest("the window no longer exists");
  return r;
}

bool IWindow::postEvent(Handle h, unsigned long id, IEventParameter p1, IEventParameter p2) {
  std::lock_guard<std::mutex> l(registry().lock);
  auto it = registry().windows.find(h);
  if (it == registry().windows.end() || !it->second->impl) return false;
  QCoreApplication::postEvent(it->second, new UserEvent(id, p1, p2, nullptr));
  return true;
}

bool IWindow::sendEvent(Handle h, unsigned long id, IEventParameter p1, IEventParameter p2, IEventResult* result) {
  Bridge* b = nullptr;
  std::shared_ptr<SendState> st;
  {
    std::lock_guard<std::mutex> l(registry().lock);
    auto it = registry().windows.find(h);
    if (it == registry().windows.end() || !it->second->impl) return false;
    b = it->second;
    if (b->thread() != QThread::currentThread()) {
      st = std::make_shared<SendState>();
      QCoreApplication::postEvent(b, new UserEvent(id, p1, p2, st));
    }
  }
  if (!st) {
    // Same thread: the handler runs at once.
    UserEvent ue(id, p1, p2, std::make_shared<SendState>());
    auto keep = ue.send;
    b->event(&ue);
    if (result) *result = keep->result;
    return keep->delivered;
  }
  std::unique_lock<std::mutex> l(st->m);
  st->cv.wait(l, [&] { return st->done; });
  if (result) *result = st->result;
  return st->delivered;
}

// ---- IObjectWindow

IObjectWindow::IObjectWindow(unsigned long id) {
  auto* w = new QWidget(nullptr);
  w->setAttribute(Qt::WA_DontShowOnScreen);
  adopt(w, id, nullptr, nullptr, Style(0));
}
IObjectWindow::~IObjectWindow() = default;

// ---- handlers

bool ICommandHandler::dispatchHandlerEvent(IEvent& e) {
  if (e.eventId() == IEvent::command) return command(static_cast<ICommandEvent&>(e));
  if (e.eventId() == IEvent::systemCommand) return systemCommand(static_cast<ICommandEvent&>(e));
  return false;
}
bool IPaintHandler::dispatchHandlerEvent(IEvent& e) {
  return e.eventId() == IEvent::paint && paintWindow(static_cast<IPaintEvent&>(e));
}
bool IResizeHandler::dispatchHandlerEvent(IEvent& e) {
  return e.eventId() == IEvent::size && windowResize(static_cast<IResizeEvent&>(e));
}
bool IMouseHandler::dispatchHandlerEvent(IEvent& e) {
  if (e.eventId() == IEvent::mouseClick) return mouseClicked(static_cast<IMouseClickEvent&>(e));
  if (e.eventId() == IEvent::mouseMove) return mouseMoved(static_cast<IMouseEvent&>(e));
  return false;
}
bool IKeyboardHandler::dispatchHandlerEvent(IEvent& e) {
  return e.eventId() == IEvent::key && key(static_cast<IKeyboardEvent&>(e));
}
bool IKeyboardHandler::key(IKeyboardEvent& e) {
  if (e.isUpTransition()) return false;
  if (e.isVirtual() && virtualKey(e)) return true;
  return e.isCharacter() && characterKey(e);
}
bool IFocusHandler::dispatchHandlerEvent(IEvent& e) {
  if (e.eventId() != IEvent::focus) return false;
  return e.parameter1() ? gotFocus(e) : lostFocus(e);
}
bool ISelectHandler::dispatchHandlerEvent(IEvent& e) {
  if (e.eventId() == IEvent::select) return selected(static_cast<IControlEvent&>(e));
  if (e.eventId() == IEvent::enter) return enter(static_cast<IControlEvent&>(e));
  return false;
}
bool ISpinHandler::dispatchHandlerEvent(IEvent& e) {
  if (e.eventId() == arrowUpEvent) return arrowUp(static_cast<IControlEvent&>(e));
  if (e.eventId() == arrowDownEvent) return arrowDown(static_cast<IControlEvent&>(e));
  return false;
}
bool IEditHandler::dispatchHandlerEvent(IEvent& e) {
  return e.eventId() == IEvent::change && edit(static_cast<IControlEvent&>(e));
}
bool IMenuHandler::dispatchHandlerEvent(IEvent& e) {
  if (e.eventId() == IEvent::menuShowing) return menuShowing(static_cast<IMenuEvent&>(e));
  if (e.eventId() == IEvent::menuEnded) return menuEnded(static_cast<IMenuEvent&>(e));
  if (e.eventId() == IEvent::menuHighlight) return menuHighlighted(static_cast<IMenuEvent&>(e));
  return false;
}
bool IHelpHandler::dispatchHandlerEvent(IEvent& e) {
  if (e.eventId() == IEvent::menuItemHelp) return menuItemHelp(static_cast<IMenuHelpEvent&>(e));
  return e.eventId() == IEvent::help && help(static_cast<IControlEvent&>(e));
}
bool IScrollHandler::dispatchHandlerEvent(IEvent& e) {
  if (e.eventId() != IEvent::scroll) return false;
  auto& s = static_cast<IScrollEvent&>(e);
  switch (s.kind()) {
    case IScrollEvent::lineUp: return lineUp(s);
    case IScrollEvent::lineDown: return lineDown(s);
    case IScrollEvent::lineLeft: return lineLeft(s);
    case IScrollEvent::lineRight: return lineRight(s);
    case IScrollEvent::pageUp: return pageUp(s);
    case IScrollEvent::pageDown: return pageDown(s);
    case IScrollEvent::pageLeft: return pageLeft(s);
    case IScrollEvent::pageRight: return pageRight(s);
    case IScrollEvent::scrollBoxTrack: return scrollBoxTrack(s);
    case IScrollEvent::scrollBoxPosition: return scrollBoxPosition(s);
  }
  return false;
}
bool IFrameHandler::dispatchHandlerEvent(IEvent& e) {
  switch (e.eventId()) {
    case IEvent::frameActivate: return e.parameter1() ? activated(e) : deactivated(e);
    case IEvent::frameClose: return closed(e);
    case IEvent::frameState:
      return e.parameter1() == 1 ? minimized(e) : e.parameter1() == 2 ? maximized(e) : restored(e);
    default: return false;
  }
}

bool IKeyboardEvent::isCharacter() const {
  if (d_.text.empty()) return false;
  unsigned char c = static_cast<unsigned char>(d_.text[0]);
  return c >= 0x20 && c != 0x7F;
}

unsigned char IKeyboardEvent::character() const {
  if (d_.text.empty()) return 0;
  std::string b = utf8ToCp1252(d_.text, 0);
  return b.empty() ? 0 : static_cast<unsigned char>(b[0]);
}

}  // namespace corvel
