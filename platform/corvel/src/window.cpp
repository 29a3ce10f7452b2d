// IWindow without the window system: ids, handles, handlers, dispatch and user events, and the
// object window, which is a window of the layer's own and never needs a widget.
#include "front.h"
#include "corvel/spin_handler.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>

namespace corvel {
namespace detail {

namespace {
// The windows by handle. Made once and never destroyed: a thread of the program may still post
// to a window while the process's statics go at its end, and must then find its lock and the
// registry (where the handle is gone or not), never freed memory.
struct Registry {
  // Guards the map and also the waitingSenders list of every window in it. It is not recursive, so
  // nothing that takes it again, such as isAlive or a handler, may run while it is held.
  std::mutex lock;
  std::map<IWindow::Handle, IWindow::Impl*> windows;
};
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}
// Starts at 1 because 0 stands for a window that was not registered: isValid and dispatch test for
// it.
std::atomic<IWindow::Handle> g_nextHandle{1};
IWindow::ExceptionFn* g_exceptionFn = nullptr;

// A user event for the window with handle h; `send` when a sender waits for it.
QueuedItem* userEventItem(IWindow::Handle h, unsigned long id, IEventParameter p1, IEventParameter p2,
                          std::shared_ptr<SendState> send = nullptr) {
  // The caller gets a raw pointer and passes it straight on to postItem or handleItem; nothing in
  // this code keeps it afterwards.
  auto* item = new QueuedItem;
  item->handle = h;
  item->id = id;
  item->p1 = p1;
  item->p2 = p2;
  item->send = std::move(send);
  return item;
}
}  // namespace

// Each registration takes a fresh number (1, then 2, and so on) rather than the lowest free one,
// so a handle kept after its window died does not find a newer window. Only a counter that has
// gone all the way round could repeat one.
void registerWindow(IWindow::Impl* impl) {
  std::lock_guard<std::mutex> l(registry().lock);
  IWindow::Handle h = g_nextHandle++;
  // When the counter wraps, 0 is skipped and the window gets 1.
  if (h == 0) h = g_nextHandle++;
  impl->handle = h;
  registry().windows[h] = impl;
}

// Takes the window out of reach by handle and releases the threads that wait in sendEvent for it.
// Both ~Bridge and ~IWindow may call it for the same window; the second call finds no entry and
// returns. impl->handle keeps its old value, so a nonzero handle alone does not prove that a
// window lives.
void unregisterWindow(IWindow::Impl* impl) {
  std::vector<std::shared_ptr<SendState>> waiting;
  {
    std::lock_guard<std::mutex> l(registry().lock);
    auto it = registry().windows.find(impl->handle);
    if (it == registry().windows.end() || it->second != impl) return;
    registry().windows.erase(it);
    for (auto& w : impl->waitingSenders)
      if (auto s = w.lock()) waiting.push_back(std::move(s));
    impl->waitingSenders.clear();
  }
  // Ends each wait with "not delivered" and result 0. It runs after the block above so that finish
  // is not called with the registry locked.
  for (auto& s : waiting) s->finish(false, 0);
}

// Compares w as an address and does not follow it, so the pointer may belong to a deleted window.
// Both parts must match: a new window could be given the same address, but it has another handle.
bool isAlive(IWindow* w, IWindow::Handle h) {
  std::lock_guard<std::mutex> l(registry().lock);
  auto it = registry().windows.find(h);
  return it != registry().windows.end() && it->second->self == w;
}

// Finds the target of a queued item at the time of delivery, or null if the window died while the
// item was queued. For a sent item it also strikes the sender off the waiting list: from then on
// unregisterWindow does not end that wait, so the delivery has to.
IWindow* receiverOf(const QueuedItem& item) {
  std::lock_guard<std::mutex> l(registry().lock);
  auto it = registry().windows.find(item.handle);
  if (it == registry().windows.end()) return nullptr;
  if (item.send) {
    auto& waiting = it->second->waitingSenders;
    waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                                 [&](const auto& w) { return w.expired() || w.lock() == item.send; }),
                  waiting.end());
  }
  return it->second->self;
}

// Offers the event to the handlers of one window, newest first, until one returns true. True also
// means that the window was destroyed on the way, so callers must not touch w after true without
// asking isAlive. A window with handle 0 skips these life checks.
bool dispatch(IWindow* w, IEvent& e) {
  if (!w || !w->impl()) return false;
  IWindow::Impl* impl = w->impl();
  IWindow::Handle h = impl->handle;
  const unsigned long wid = impl->id;  // a handler may destroy the window before it throws
  // Works on a copy, since a handler may attach or remove handlers while it runs. One attached
  // during the event does not see this event.
  std::vector<IHandler*> hs(impl->handlers.rbegin(), impl->handlers.rend());
  for (IHandler* hd : hs) {
    if (h && !isAlive(w, h)) return true;  // a handler destroyed the window: nothing more to do
    // A handler that was removed or destroyed since the copy was made is skipped before its
    // pointer is used. The isAlive test has to come first, because this line reads impl.
    if (std::find(impl->handlers.begin(), impl->handlers.end(), hd) == impl->handlers.end()) continue;
    if (!hd->isEnabled()) continue;
    // Set anew before each handler, as dispatchUp takes the same event object from window to
    // window.
    e.setWindow(w);
    try {
      if (hd->dispatchHandlerEvent(e)) return true;
    } catch (const std::exception& x) {
      // An exception ends the round: older handlers of this window are not asked. If the exception
      // function deals with it, the event counts as handled; if not, or if that function throws
      // itself, a line goes to stderr and the result is false, so that dispatchUp goes on to the
      // owner.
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

// Routes an event from a control along its owners and stops after the first frame window. For a
// control owned by a frame, the control's handlers come first, then the frame's; the owner of that
// frame is not asked.
bool dispatchUp(IWindow* control, IEvent& e) {
  e.setControlWindow(control);
  IWindow* w = control;
  int depth = 0;
  // The limit of 64 windows ends the walk even if the owners form a ring.
  while (w && depth++ < 64) {
    // Handle, frame flag and owner are read before dispatch because w may be deleted when it
    // returns.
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

// ---- IHandler

IHandler::IHandler() = default;
// Removes the handler from each window it serves, so that a dispatch in progress no longer finds
// it in the list and leaves its copied pointer alone.
IHandler::~IHandler() {
  for (IWindow* w : windows_) {
    auto& hs = w->impl()->handlers;
    hs.erase(std::remove(hs.begin(), hs.end(), this), hs.end());
  }
}

IHandler& IHandler::handleEventsFor(IWindow* w) {
  if (!w) throw IInvalidParameter("no window to handle events for");
  // Attaching twice to the same window changes nothing, so a handler does not get an event twice.
  if (std::find(windows_.begin(), windows_.end(), w) != windows_.end()) return *this;
  // The link is kept on both sides, and each destructor uses its own side to clear the other. Both
  // lists must change together.
  windows_.push_back(w);
  w->impl()->handlers.push_back(this);
  // The window usually exists before the handler is attached, so windowCreated is delivered here,
  // to this handler alone. It does not pass through dispatch: an exception reaches the caller of
  // handleEventsFor.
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
    // This is a loop of its own since only handlers that want life events take part. The live list
    // is checked each time, as one handler may remove another; a true result ends the round.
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
  // Tells widgetGone that deletion is under way, so that an auto-delete window is not deleted a
  // second time.
  impl_->deleting = true;
  // Clears the other side of the link; otherwise ~IHandler would later reach into the freed impl.
  for (IHandler* h : std::vector<IHandler*>(impl_->handlers)) {
    auto& ws = h->windows_;
    ws.erase(std::remove(ws.begin(), ws.end(), this), ws.end());
  }
  impl_->handlers.clear();
  // Must come before impl is freed, because the registry holds a raw pointer to it. From here on
  // posts to the handle return false.
  unregisterWindow(impl_);
  if (impl_->native) destroyNative(impl_);
  delete impl_;
}

// The function object is only borrowed. The previous one is returned so that the caller can put it
// back.
IWindow::ExceptionFn* IWindow::setExceptionFunction(ExceptionFn* fn) {
  ExceptionFn* old = g_exceptionFn;
  g_exceptionFn = fn;
  return old;
}
IWindow::ExceptionFn* IWindow::exceptionFunction() { return g_exceptionFn; }

namespace {
class DesktopWindow : public IWindow {
 public:
  // With gone set, isValid is false and w() throws, while isDesktop lets adopt, setOwner and
  // containerOf treat this window as no window at all.
  DesktopWindow() { impl()->isDesktop = true; impl()->gone = true; }
};
}  // namespace

IWindow* IWindow::desktopWindow() {
  static DesktopWindow* d = new DesktopWindow;
  return d;
}

bool IWindow::isValid() const {
  if (impl_->gone) return false;
  // A window of the layer's own is valid while it is registered; one with a widget while that is.
  return impl_->native ? nativeWidget(impl_) != nullptr : impl_->handle != 0 && windowWithHandle(impl_->handle) == this;
}
unsigned long IWindow::id() const { return impl_->id; }
IWindow* IWindow::parent() const { return impl_->parent; }
IWindow* IWindow::owner() const { return impl_->owner; }
IWindow& IWindow::setOwner(IWindow* o) {
  impl_->owner = (o && o->impl_->isDesktop) ? nullptr : o;
  return *this;
}
IWindow::Handle IWindow::handle() const { return impl_->handle; }

// The lock is released on return, so the pointer is good only as long as nothing destroys the
// window.
IWindow* IWindow::windowWithHandle(Handle h) {
  std::lock_guard<std::mutex> l(registry().lock);
  auto it = registry().windows.find(h);
  return it != registry().windows.end() ? it->second->self : nullptr;
}

// Climbs by parent, not by owner, and starts with the window itself: a frame returns itself.
IWindow* IWindow::frameWindow() const {
  for (const IWindow* w = this; w; w = w->parent())
    if (w->isFrameWindow()) return const_cast<IWindow*>(w);
  return nullptr;
}

// When on, widgetGone deletes this object as soon as Qt destroys the widget, so the window must
// have been made with new.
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
  if (!registry().windows.count(h)) return false;
  // Posted under the lock, so the window cannot be unregistered between the check and the post.
  postItem(userEventItem(h, id, p1, p2));
  return true;
}

// From another thread this queues the event and blocks until it is answered or the window goes; in
// the window thread it runs the event directly. False means that the event was not delivered.
bool IWindow::sendEvent(Handle h, unsigned long id, IEventParameter p1, IEventParameter p2, IEventResult* result) {
  auto st = std::make_shared<SendState>();
  {
    std::lock_guard<std::mutex> l(registry().lock);
    auto it = registry().windows.find(h);
    if (it == registry().windows.end()) return false;
    if (!IApplication::isWindowThread()) {
      auto& waiting = it->second->waitingSenders;
      waiting.erase(std::remove_if(waiting.begin(), waiting.end(), [](const auto& w) { return w.expired(); }),
                    waiting.end());
      // Listing the sender and posting the item happen under one lock. A window that goes later
      // therefore finds the sender in its list, and one that went earlier was not found above.
      waiting.push_back(st);
      postItem(userEventItem(h, id, p1, p2, st));
    } else {
      // The window thread must not wait for itself. The event is handled below, after the lock is
      // released, because the lookup and the handlers take it again.
      st = nullptr;
    }
  }
  if (!st) {
    // Same thread: the handler runs at once.
    auto keep = std::make_shared<SendState>();
    handleItem(userEventItem(h, id, p1, p2, keep));
    if (result) *result = keep->result;
    return keep->delivered;
  }
  st->wait();
  if (result) *result = st->result;
  return st->delivered;
}

// ---- IObjectWindow

IObjectWindow::IObjectWindow(unsigned long id) {
  // The registration gives it a handle, and that is all it needs to be valid and to receive posted
  // and sent events.
  impl()->id = id;
  registerWindow(impl());
}
IObjectWindow::~IObjectWindow() = default;

// ---- handlers

bool ICommandHandler::dispatchHandlerEvent(IEvent& e) {
  // In this and the following handlers the event id is what tells the real class of the event.
  // Code that makes an event with such an id must make it of the class cast to here, since
  // static_cast checks nothing.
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
  // Releases are left to other handlers. A press is offered as a virtual key first and as a
  // character only if that was not handled. Return, with the text 0x0D, fails isCharacter and so
  // does not reach characterKey.
  if (e.isUpTransition()) return false;
  if (e.isVirtual() && virtualKey(e)) return true;
  return e.isCharacter() && characterKey(e);
}
bool IFocusHandler::dispatchHandlerEvent(IEvent& e) {
  if (e.eventId() != IEvent::focus) return false;
  // Parameter 1 is nonzero when the focus arrives and 0 when it leaves.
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
  // A kind outside the cases above counts as not handled.
  return false;
}
bool IFrameHandler::dispatchHandlerEvent(IEvent& e) {
  switch (e.eventId()) {
    case IEvent::frameActivate: return e.parameter1() ? activated(e) : deactivated(e);
    case IEvent::frameClose: return closed(e);
    case IEvent::frameState:
      // 1 is minimized and 2 maximized; any other value, such as the 0 sent for a normal window,
      // means restored.
      return e.parameter1() == 1 ? minimized(e) : e.parameter1() == 2 ? maximized(e) : restored(e);
    default: return false;
  }
}

bool IKeyboardEvent::isCharacter() const {
  if (d_.text.empty()) return false;
  // Looks at the first byte only, which is enough for UTF-8: control codes and 0x7F are refused,
  // while "é" starts with 0xC3 and passes.
  unsigned char c = static_cast<unsigned char>(d_.text[0]);
  return c >= 0x20 && c != 0x7F;
}

// Gives the first character as one byte of code page 1252: "é", in UTF-8 the bytes C3 A9, becomes
// 0xE9. The result is 0 if there is no text or the conversion yields nothing.
unsigned char IKeyboardEvent::character() const {
  if (d_.text.empty()) return 0;
  std::string b = utf8ToCp1252(d_.text, 0);
  return b.empty() ? 0 : static_cast<unsigned char>(b[0]);
}

}  // namespace corvel
