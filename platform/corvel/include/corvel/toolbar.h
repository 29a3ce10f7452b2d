// Tool bars and fly-over help.
//
// An `IToolBar` belongs to a frame and holds `IToolBarButton`s; pressing one sends a command
// with the button's id (source `ICommandEvent::toolBar`) to the frame. Buttons show a bitmap,
// their text, or both. An `IFlyOverHelpHandler` attached to a tool bar shows a short text as a
// tip over the button under the mouse and a long text in a static text (the editor's fly text)
// as soon as the pointer enters the button; the delays are kept for the caller. A disabled
// handler shows nothing.
#pragma once

#include "corvel/window.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace corvel {

class IFrameWindow;
class IImage;
class IStaticText;

class IToolBar : public IWindow {
 public:
  enum Location { aboveClient, belowClient, leftOfClient, rightOfClient };
  enum ButtonView { bitmapView, textView, bitmapAndTextView };
  IToolBar(unsigned long id, IFrameWindow* frame, Location where = aboveClient);
  ~IToolBar() override;
  IFrameWindow* frame() const;

  // newGroup: a gap before the button that starts a group.
  IToolBar& addAsLast(IWindow* button, bool newGroup = false);
  IToolBar& addAsFirst(IWindow* button, bool newGroup = false);
  IToolBar& addAfter(IWindow* button, IWindow* reference, bool newGroup = false);
  IToolBar& remove(IWindow* button);
  std::vector<IWindow*> buttons() const;
  // Applies to every button that has no view of its own.
  IToolBar& setButtonView(ButtonView v);
  ButtonView buttonView() const;
  IToolBar& setLocation(Location where);
  Location location() const;
};

class IToolBarButton : public IWindow {
 public:
  // The button is created inside the tool bar; add it with IToolBar::addAsLast to place it.
  IToolBarButton(unsigned long id, IToolBar* toolBar, const std::string& text = "");
  IToolBarButton& setText(const std::string& text);
  std::string text() const;
  IToolBarButton& setBitmap(const IImage& image);
  bool hasBitmap() const;
  IToolBarButton& setView(IToolBar::ButtonView v);
  IToolBarButton& useToolBarView();  // back to the tool bar's view
  IToolBar::ButtonView view() const;
  IToolBarButton& setLatchable(bool on = true);
  IToolBarButton& latch(bool on = true);
  bool isLatched() const;
  IToolBarButton& click();
};

class IFlyOverHelpHandler : public IHandler {
 public:
  explicit IFlyOverHelpHandler(IStaticText* longTextControl = nullptr, unsigned long initialDelayMs = 0,
                               unsigned long lingerMs = 0);
  ~IFlyOverHelpHandler() override;
  IFlyOverHelpHandler& setHelpText(unsigned long windowId, const std::string& flyText,
                                   const std::string& longText = "");
  IFlyOverHelpHandler& removeHelpText(unsigned long windowId);
  std::string flyText(unsigned long windowId) const;
  std::string longText(unsigned long windowId) const;
  IFlyOverHelpHandler& setLongTextControl(IStaticText* control);
  IStaticText* longTextControl() const;  // null once that control is gone
  IFlyOverHelpHandler& setInitialDelay(unsigned long ms) { initialDelay_ = ms; return *this; }
  IFlyOverHelpHandler& setLinger(unsigned long ms) { linger_ = ms; return *this; }
  unsigned long initialDelay() const { return initialDelay_; }
  // The window id whose texts show now (0: none).
  unsigned long currentWindowId() const { return current_; }

  bool dispatchHandlerEvent(IEvent& e) override;
  // Called by the layer when the mouse enters (id) or leaves (0) a child of a handled window.
  void pointerOver(IWindow* child);

 private:
  struct Texts { std::string fly, longText; };
  std::map<unsigned long, Texts> texts_;
  IStaticText* longText_;
  std::uint32_t longTextHandle_ = 0;  // tells whether longText_ still exists
  unsigned long initialDelay_, linger_;
  unsigned long current_ = 0;
};

}  // namespace corvel
