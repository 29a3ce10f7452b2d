// Windows.
//
// `IWindow` is the base of every window of the layer. A window has a numeric id, found with
// `windowWithId` under its parent, a parent (null or `IWindow::desktopWindow()` for top-level
// windows) and an owner (the parent unless set), which receives the control notices the window
// raises. Windows live on the window thread (application.h).
//
// Lifetime: deleting the object destroys its window and child windows. When a parent goes first,
// the child objects stay but every request on them raises `IInvalidRequest`, unless the child was
// set to `setAutoDeleteObject`, in which case the object is deleted with its window.
//
// Threads: `handle()` gives a number that other threads and the layer's test helpers can use;
// the static `postEvent`/`sendEvent` with a handle are safe from any thread and fail cleanly
// when the window is gone.
#pragma once

#include "corvel/color.h"
#include "corvel/event.h"
#include "corvel/geometry.h"

#include <cstdint>
#include <exception>
#include <string>

namespace corvel {

class IFont;
class IImage;

// Style bits of a window.
class IWindowStyle {
 public:
  constexpr IWindowStyle(unsigned long bits = 0) : bits_(bits) {}  // NOLINT
  constexpr IWindowStyle operator|(IWindowStyle o) const { return IWindowStyle(bits_ | o.bits_); }
  constexpr IWindowStyle operator&(IWindowStyle o) const { return IWindowStyle(bits_ & o.bits_); }
  constexpr IWindowStyle operator~() const { return IWindowStyle(~bits_); }
  constexpr bool has(IWindowStyle o) const { return (bits_ & o.bits_) == o.bits_ && o.bits_ != 0; }
  constexpr unsigned long asUnsignedLong() const { return bits_; }
  friend constexpr bool operator==(IWindowStyle, IWindowStyle) = default;

 private:
  unsigned long bits_;
};

class IWindow {
 public:
  using Handle = std::uint32_t;

  // Style bits; controls add their own bits above 0x100.
  using Style = IWindowStyle;
  static constexpr Style visible = 0x1;
  static constexpr Style disabled = 0x2;
  static constexpr Style border = 0x4;
  static constexpr Style tabStop = 0x8;
  static constexpr Style group = 0x10;

  // Called when a handler throws while it handles an event: answer true when the exception is
  // dealt with. Without a function, or when it answers false, the exception is reported on
  // standard error and the event counts as not handled.
  class ExceptionFn {
   public:
    virtual ~ExceptionFn() = default;
    virtual bool handleException(const std::exception& exc, IEvent& event) = 0;
  };
  static ExceptionFn* setExceptionFunction(ExceptionFn* fn);  // answers the previous one
  static ExceptionFn* exceptionFunction();

  enum class Pointer { arrow, text, wait, cross, sizeAll, sizeHorizontal, sizeVertical, hand };

  virtual ~IWindow();
  IWindow(const IWindow&) = delete;
  IWindow& operator=(const IWindow&) = delete;

  // The desktop: parent of top-level windows; its size is the screen's.
  static IWindow* desktopWindow();

  bool isValid() const;  // the window still exists
  unsigned long id() const;
  IWindow& setId(unsigned long id);
  IWindow* parent() const;
  IWindow* owner() const;
  IWindow& setOwner(IWindow* owner);
  // A child (direct children first, then deeper) with that id, or null.
  IWindow* windowWithId(unsigned long id, bool allDescendants = true) const;
  Handle handle() const;
  // The window of a handle, or null (window thread only).
  static IWindow* windowWithHandle(Handle h);
  // Window that has the keyboard focus, or null.
  static IWindow* focusWindow();
  // The nearest enclosing frame window (itself when a frame), or null.
  IWindow* frameWindow() const;
  virtual bool isFrameWindow() const { return false; }

  IWindow& show(bool on = true);
  IWindow& hide() { return show(false); }
  bool isVisible() const;  // shown, and every parent shown
  IWindow& enable(bool on = true);
  IWindow& disable() { return enable(false); }
  bool isEnabled() const;
  IWindow& setFocus();
  bool hasFocus() const;
  // Whether Tab moves to the window; one that is no tab stop still takes the focus by a click.
  IWindow& enableTabStop(bool on = true);
  bool isTabStop() const;

  // Position relative to the parent's client area (the desktop for top-level windows).
  IRectangle rect() const;
  IPoint position() const { return rect().topLeft(); }
  ISize size() const;
  IWindow& moveTo(IPoint p);
  IWindow& sizeTo(ISize s);
  IWindow& moveSizeTo(const IRectangle& r);
  IWindow& setMinimumSize(ISize s);
  // The size set, or else the least size the window's content needs.
  ISize minimumSize() const;
  // Maps a point of this window to the coordinates of another (null: the desktop).
  IPoint mapPoint(IPoint p, const IWindow* to) const;

  IWindow& setFont(const IFont& font);
  IFont font() const;
  IWindow& setForegroundColor(const IColor& c);
  IWindow& setBackgroundColor(const IColor& c);
  IColor foregroundColor() const;
  IColor backgroundColor() const;

  // Asks for a repaint of all or part of the window (its paint handlers run for that area).
  IWindow& refresh();
  IWindow& refresh(const IRectangle& r);

  IWindow& capturePointer(bool on = true);
  bool hasPointerCaptured() const;
  // Position of the mouse pointer in this window's coordinates.
  IPoint pointerPosition() const;
  // Moves the mouse pointer to p, in this window's coordinates.
  IWindow& movePointerTo(IPoint p);
  IWindow& setPointer(Pointer p);
  // The pointer the window shows (arrow when it set none).
  Pointer pointer() const;

  IWindow& setAutoDeleteObject(bool on = true);
  bool isAutoDeleteObject() const;

  // User events (see event.h). postEvent queues and returns; sendEvent runs the window's handlers
  // and answers the result: at once on the window thread, else it waits until the window thread
  // has handled it. Both may also carry the layer's own ids (a posted `IEvent::command` with the
  // command id in p1 reaches command handlers as a command).
  void postEvent(unsigned long id, IEventParameter p1 = 0, IEventParameter p2 = 0) const;
  IEventResult sendEvent(unsigned long id, IEventParameter p1 = 0, IEventParameter p2 = 0) const;
  // From any thread. Answer false when no window has that handle or it was destroyed before it
  // handled a sent event; a destroyed window always releases the sender.
  static bool postEvent(Handle h, unsigned long id, IEventParameter p1 = 0, IEventParameter p2 = 0);
  static bool sendEvent(Handle h, unsigned long id, IEventParameter p1, IEventParameter p2,
                        IEventResult* result = nullptr);

  // A picture of the window as it is shown now (works with the offscreen platform too).
  IImage grabImage() const;

  struct Impl;
  Impl* impl() const { return impl_; }

 protected:
  IWindow();
  // Used by the subclasses once their window exists (see src/).
  void adopt(void* nativeWindow, unsigned long id, IWindow* parent, IWindow* owner, Style style);

 private:
  friend class IHandler;
  Impl* impl_;
};

// A window that is never shown: a mailbox for user events and commands (the editor's event
// window).
class IObjectWindow : public IWindow {
 public:
  explicit IObjectWindow(unsigned long id = 0);
  ~IObjectWindow() override;
};

}  // namespace corvel
