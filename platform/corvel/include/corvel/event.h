// Events and handlers.
//
// A handler is attached to any window with `handleEventsFor` and sees the events of that window,
// newest handler first; the first that answers true consumes the event. Control notices
// (commands, selection, enter, edit changes, scroll actions, help) start at the control and go up
// its owner chain to the first frame window until a handler takes them, so a dialog's command
// handler on the frame sees its buttons.
//
// User events: any number from `IEvent::userBase` (1024) up, for example the editor's events
// 4096-4113, can be posted or sent to a window (`IWindow::postEvent`, `IWindow::sendEvent`). They
// reach `IHandler::dispatchHandlerEvent` with their number in `eventId()` and the two parameters,
// which are wide enough for a pointer. A sent event's `setResult` value is what the sender gets.
//
//   class EditorEvents : public corvel::IHandler {
//     bool dispatchHandlerEvent(corvel::IEvent& e) override {
//       if (e.eventId() < 4096 || e.eventId() > 4113) return false;
//       e.setResult(run(e.eventId(), e.parameter1(), e.parameter2()));
//       return true;
//     }
//   };
//
// Handlers and windows may be destroyed in either order; each forgets the other.
#pragma once

#include "corvel/geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvel {

class IWindow;
class IGraphicContext;
class IMenu;
class IScrollBar;

using IEventParameter = std::uintptr_t;
using IEventResult = std::uintptr_t;

class IEvent {
 public:
  // Numbers of the layer's own events; user events use userBase and above.
  enum Id : unsigned long {
    command = 1, systemCommand, paint, size, key, mouseClick, mouseMove, focus, select, enter,
    change, menuShowing, menuEnded, help, scroll, frameActivate, frameClose, frameState,
    menuHighlight,  // an item of a menu became the one under the pointer or keys
    menuItemHelp,   // F1 on the highlighted item of an open menu (IMenuHelpEvent)
    userBase = 1024,
    // The window's life, for handlers that ask for it (IHandler::setHandlesWindowLifeEvents):
    // windowCreated when such a handler starts handling the window (which exists by then),
    // windowDestroyed while the window is being destroyed, before its handlers forget it.
    windowCreated = 2028, windowDestroyed = 2034
  };

  IEvent(IWindow* window, unsigned long id, IEventParameter p1 = 0, IEventParameter p2 = 0)
      : window_(window), id_(id), p1_(p1), p2_(p2) {}
  virtual ~IEvent() = default;

  unsigned long eventId() const { return id_; }
  IEventParameter parameter1() const { return p1_; }
  IEventParameter parameter2() const { return p2_; }
  // The window whose handlers are looking at the event now.
  IWindow* window() const { return window_; }
  // The window that raised a control notice (the button, list, scroll bar); else window().
  IWindow* controlWindow() const { return control_ ? control_ : window_; }
  IEventResult result() const { return result_; }
  IEvent& setResult(IEventResult r) { result_ = r; return *this; }

  void setWindow(IWindow* w) { window_ = w; }  // used while an event goes up the owner chain
  void setControlWindow(IWindow* w) { control_ = w; }

 private:
  IWindow* window_;
  IWindow* control_ = nullptr;
  unsigned long id_;
  IEventParameter p1_, p2_;
  IEventResult result_ = 0;
};

// Command and system command: the id is the low 16 bits of parameter 1, the source parameter 2.
class ICommandEvent : public IEvent {
 public:
  enum Source { other = 0, pushButton = 1, menu = 2, accelerator = 3, toolBar = 4 };
  ICommandEvent(IWindow* w, unsigned long eventId, unsigned long commandId, Source src)
      : IEvent(w, eventId, commandId, src) {}
  unsigned long commandId() const { return parameter1() & 0xFFFF; }
  Source source() const { return static_cast<Source>(parameter2()); }
};

// System command ids (frame close and the like).
struct ISystemCommand {
  static constexpr unsigned long close = 0xF060, minimize = 0xF020, maximize = 0xF030, restore = 0xF120;
};

class IPaintEvent : public IEvent {
 public:
  IPaintEvent(IWindow* w, const IRectangle& r, IGraphicContext& gc) : IEvent(w, paint), rect_(r), gc_(gc) {}
  // The area to paint; the graphic context is clipped to it.
  const IRectangle& rect() const { return rect_; }
  IGraphicContext& graphicContext() const { return gc_; }

 private:
  IRectangle rect_;
  IGraphicContext& gc_;
};

class IResizeEvent : public IEvent {
 public:
  IResizeEvent(IWindow* w, ISize oldSz, ISize newSz) : IEvent(w, size), old_(oldSz), new_(newSz) {}
  ISize oldSize() const { return old_; }
  ISize newSize() const { return new_; }

 private:
  ISize old_, new_;
};

class IKeyboardEvent : public IEvent {
 public:
  // Keys that carry no character of their own (plus space, enter, tab and backspace, which do).
  enum VirtualKey {
    none = 0, esc, tab, backTab, backSpace, enter, newLine, insert, deleteKey, home, end, pageUp,
    pageDown, left, right, up, down, space, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    shift, ctrl, alt, pause, capsLock, numLock, scrollLock, printScreen
  };
  struct Data {
    VirtualKey virtualKey = none;
    unsigned keyCode = 0;     // letters and digits as upper-case ASCII, other keys 0x100 + VirtualKey
    unsigned scanCode = 0;    // the window system's scan code, 0 when unknown
    std::string text;         // UTF-8 text the key produces, empty when none
    bool shift = false, ctrl = false, alt = false, keypad = false;
    bool release = false, repeat = false;
  };
  IKeyboardEvent(IWindow* w, Data d) : IEvent(w, key), d_(std::move(d)) {}

  bool isVirtual() const { return d_.virtualKey != none; }
  VirtualKey virtualKey() const { return d_.virtualKey; }
  // True when the key produces a printable character (not a control code).
  bool isCharacter() const;
  // The character in code page 1252 (0 when none). For Ctrl without Alt the key's own character,
  // lower case unless Shift is down, instead of the control code.
  unsigned char character() const;
  const std::string& text() const { return d_.text; }
  unsigned keyCode() const { return d_.keyCode; }
  bool hasScanCode() const { return d_.scanCode != 0; }
  unsigned scanCode() const { return d_.scanCode; }
  bool isShiftDown() const { return d_.shift; }
  bool isCtrlDown() const { return d_.ctrl; }
  bool isAltDown() const { return d_.alt; }
  bool isKeypad() const { return d_.keypad; }
  bool isUpTransition() const { return d_.release; }
  bool isRepeat() const { return d_.repeat; }

 private:
  Data d_;
};

class IMouseClickEvent : public IEvent {
 public:
  enum Action { down, up, doubleClick };
  IMouseClickEvent(IWindow* w, int button, Action a, IPoint pos, bool shift, bool ctrl, bool alt)
      : IEvent(w, mouseClick), button_(button), action_(a), pos_(pos), shift_(shift), ctrl_(ctrl), alt_(alt) {}
  int mouseButton() const { return button_; }  // 1 left, 2 right, 3 middle, 0 another
  Action mouseAction() const { return action_; }
  IPoint mousePosition() const { return pos_; }
  bool isShiftDown() const { return shift_; }
  bool isCtrlDown() const { return ctrl_; }
  bool isAltDown() const { return alt_; }

 private:
  int button_;
  Action action_;
  IPoint pos_;
  bool shift_, ctrl_, alt_;
};

class IMouseEvent : public IEvent {
 public:
  IMouseEvent(IWindow* w, IPoint pos, unsigned buttons, bool shift, bool ctrl, bool alt)
      : IEvent(w, mouseMove), pos_(pos), buttons_(buttons), shift_(shift), ctrl_(ctrl), alt_(alt) {}
  IPoint mousePosition() const { return pos_; }
  // Bit 0 button 1, bit 1 button 2, bit 2 button 3.
  unsigned buttonsDown() const { return buttons_; }
  bool isShiftDown() const { return shift_; }
  bool isCtrlDown() const { return ctrl_; }
  bool isAltDown() const { return alt_; }

 private:
  IPoint pos_;
  unsigned buttons_;
  bool shift_, ctrl_, alt_;
};

// Focus: parameter 1 is 1 when gained, 0 when lost.
using IFocusEvent = IEvent;

// Select, enter, change and help notices of a control: parameter 1 is the control's id.
class IControlEvent : public IEvent {
 public:
  IControlEvent(IWindow* w, unsigned long id, unsigned long controlId) : IEvent(w, id, controlId) {}
  unsigned long controlId() const { return parameter1(); }
};

class IMenuEvent : public IEvent {
 public:
  IMenuEvent(IWindow* w, unsigned long id, unsigned long submenuId, IMenu* m)
      : IEvent(w, id, submenuId), menu_(m) {}
  unsigned long submenuId() const { return parameter1(); }  // 0 for the menu's top level
  // For menuHighlight: the item now highlighted (parameter 1 too).
  unsigned long itemId() const { return parameter1(); }
  IMenu* menu() const { return menu_; }

 private:
  IMenu* menu_;
};

// Help for a menu item: the item highlighted when F1 was pressed in an open menu. A submenu
// item without an id of its own is named noId; its position in its submenu tells it apart.
class IMenuHelpEvent : public IEvent {
 public:
  static constexpr unsigned long noId = 65535;
  IMenuHelpEvent(IWindow* w, unsigned long itemId, unsigned long submenuId, int position, IMenu* m)
      : IEvent(w, menuItemHelp, itemId, submenuId), position_(position), menu_(m) {}
  unsigned long itemId() const { return parameter1(); }
  unsigned long submenuId() const { return parameter2(); }  // 0 for the menu's top level
  int position() const { return position_; }                // index in that submenu
  IMenu* menu() const { return menu_; }

 private:
  int position_;
  IMenu* menu_;
};

class IScrollEvent : public IEvent {
 public:
  enum Kind { lineUp, lineDown, lineLeft, lineRight, pageUp, pageDown, pageLeft, pageRight,
              scrollBoxTrack, scrollBoxPosition };
  IScrollEvent(IWindow* w, Kind k, int position, IScrollBar* bar)
      : IEvent(w, scroll, k, static_cast<IEventParameter>(position)), bar_(bar) {}
  Kind kind() const { return static_cast<Kind>(parameter1()); }
  // For the two scroll box notices: where the box is (track) or was released (position).
  int newPosition() const { return static_cast<int>(parameter2()); }
  IScrollBar* scrollBar() const { return bar_; }

 private:
  IScrollBar* bar_;
};

// Frame state notices: frameActivate (p1 1 activated / 0 deactivated), frameClose, frameState
// (p1 0 restored, 1 minimised, 2 maximised).
using IFrameEvent = IEvent;

class IHandler {
 public:
  IHandler();
  virtual ~IHandler();
  IHandler(const IHandler&) = delete;
  IHandler& operator=(const IHandler&) = delete;

  IHandler& handleEventsFor(IWindow* window);
  IHandler& stopHandlingEventsFor(IWindow* window);
  IHandler& enable(bool on = true) { enabled_ = on; return *this; }
  IHandler& disable() { return enable(false); }
  bool isEnabled() const { return enabled_; }
  const std::vector<IWindow*>& windows() const { return windows_; }

  // Answer true to consume the event.
  virtual bool dispatchHandlerEvent(IEvent& event) = 0;

  // Whether the handler hears IEvent::windowCreated and IEvent::windowDestroyed; off unless
  // asked for, so that no handler hears of a window that is half destroyed unawares.
  IHandler& setHandlesWindowLifeEvents(bool on = true) { lifeEvents_ = on; return *this; }
  bool handlesWindowLifeEvents() const { return lifeEvents_; }

 private:
  friend class IWindow;
  std::vector<IWindow*> windows_;
  bool enabled_ = true;
  bool lifeEvents_ = false;
};

class ICommandHandler : public IHandler {
 public:
  bool dispatchHandlerEvent(IEvent& e) override;

 protected:
  virtual bool command(ICommandEvent&) { return false; }
  virtual bool systemCommand(ICommandEvent&) { return false; }
};

class IPaintHandler : public IHandler {
 public:
  bool dispatchHandlerEvent(IEvent& e) override;

 protected:
  virtual bool paintWindow(IPaintEvent&) = 0;
};

class IResizeHandler : public IHandler {
 public:
  bool dispatchHandlerEvent(IEvent& e) override;

 protected:
  virtual bool windowResize(IResizeEvent&) = 0;
};

class IMouseHandler : public IHandler {
 public:
  bool dispatchHandlerEvent(IEvent& e) override;

 protected:
  virtual bool mouseClicked(IMouseClickEvent&) { return false; }
  virtual bool mouseMoved(IMouseEvent&) { return false; }
};

// Key presses and releases. `key` sees every one; by default it hands presses to `virtualKey`
// or `characterKey`.
class IKeyboardHandler : public IHandler {
 public:
  bool dispatchHandlerEvent(IEvent& e) override;

 protected:
  virtual bool key(IKeyboardEvent& e);
  virtual bool virtualKey(IKeyboardEvent&) { return false; }
  virtual bool characterKey(IKeyboardEvent&) { return false; }
};

class IFocusHandler : public IHandler {
 public:
  bool dispatchHandlerEvent(IEvent& e) override;

 protected:
  virtual bool gotFocus(IFocusEvent&) { return false; }
  virtual bool lostFocus(IFocusEvent&) { return false; }
};

// Selection in list boxes, combination boxes, containers, check and radio buttons (`selected`);
// double click or Enter on an item (`enter`).
class ISelectHandler : public IHandler {
 public:
  bool dispatchHandlerEvent(IEvent& e) override;

 protected:
  virtual bool selected(IControlEvent&) { return false; }
  virtual bool enter(IControlEvent&) { return false; }
};

// Text of an entry field or editable combination box changed, or a spin button's value.
class IEditHandler : public IHandler {
 public:
  bool dispatchHandlerEvent(IEvent& e) override;

 protected:
  virtual bool edit(IControlEvent&) = 0;
};

class IMenuHandler : public IHandler {
 public:
  bool dispatchHandlerEvent(IEvent& e) override;

 protected:
  virtual bool menuShowing(IMenuEvent&) { return false; }
  virtual bool menuEnded(IMenuEvent&) { return false; }
  virtual bool menuHighlighted(IMenuEvent&) { return false; }
};

// Help requests: F1 on a window, or a push button with the help style; and F1 on an item of an
// open menu, which goes to the menu's owner.
class IHelpHandler : public IHandler {
 public:
  bool dispatchHandlerEvent(IEvent& e) override;

 protected:
  virtual bool help(IControlEvent&) = 0;
  virtual bool menuItemHelp(IMenuHelpEvent&) { return false; }
};

class IScrollHandler : public IHandler {
 public:
  bool dispatchHandlerEvent(IEvent& e) override;

 protected:
  virtual bool lineUp(IScrollEvent&) { return false; }
  virtual bool lineDown(IScrollEvent&) { return false; }
  virtual bool lineLeft(IScrollEvent&) { return false; }
  virtual bool lineRight(IScrollEvent&) { return false; }
  virtual bool pageUp(IScrollEvent&) { return false; }
  virtual bool pageDown(IScrollEvent&) { return false; }
  virtual bool pageLeft(IScrollEvent&) { return false; }
  virtual bool pageRight(IScrollEvent&) { return false; }
  virtual bool scrollBoxTrack(IScrollEvent&) { return false; }
  virtual bool scrollBoxPosition(IScrollEvent&) { return false; }
};

class IFrameHandler : public IHandler {
 public:
  bool dispatchHandlerEvent(IEvent& e) override;

 protected:
  virtual bool activated(IFrameEvent&) { return false; }
  virtual bool deactivated(IFrameEvent&) { return false; }
  // The frame is about to close (after its system close command went unhandled).
  virtual bool closed(IFrameEvent&) { return false; }
  virtual bool minimized(IFrameEvent&) { return false; }
  virtual bool maximized(IFrameEvent&) { return false; }
  virtual bool restored(IFrameEvent&) { return false; }
};

}  // namespace corvel
