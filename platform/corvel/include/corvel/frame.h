// Frame windows: top-level windows with a title, optional menu bar and tool bars, and a client
// window. A frame is also the layer's dialog: `showModally` runs it modally until `dismiss`.
//
// Closing: the frame's close box sends the system command `ISystemCommand::close` to the frame's
// handlers. When none takes it, `IFrameHandler::closed` runs and the frame closes: a modal frame
// is dismissed with 2 (cancel), another frame is destroyed (and its object too when it is set to
// auto-delete).
#pragma once

#include "corvel/window.h"

#include <string>

namespace corvel {

class IImage;
class IMenuBar;
class IToolBar;

class IFrameWindow : public IWindow {
 public:
  static constexpr Style titleBar = 0x100, systemMenu = 0x200, minimizeButton = 0x400,
                         maximizeButton = 0x800, sizingBorder = 0x1000, dialogBorder = 0x2000,
                         dialogBackground = 0x4000;
  static constexpr Style classDefaultStyle =
      Style(0x100 | 0x200 | 0x400 | 0x800 | 0x1000);
  static constexpr Style dialogStyle = Style(0x100 | 0x200 | 0x2000 | 0x4000);

  // parent null or the desktop: a top-level frame. An owner keeps the frame above it.
  explicit IFrameWindow(const std::string& title, unsigned long id = 0, IWindow* owner = nullptr,
                        const IRectangle& rect = IRectangle(), Style style = classDefaultStyle);
  ~IFrameWindow() override;
  bool isFrameWindow() const override { return true; }

  IFrameWindow& setClient(IWindow* client);
  IWindow* client() const;
  IMenuBar* menuBar() const;
  IFrameWindow& setTitle(const std::string& text);
  std::string title() const;
  // The frame's own icon; a null image takes it away again (the application's shows).
  IFrameWindow& setIcon(const IImage& icon);
  IImage icon() const;  // null when the frame has none of its own

  IFrameWindow& minimize();
  IFrameWindow& maximize();
  IFrameWindow& restore();
  bool isMinimized() const;
  bool isMaximized() const;
  // The frame's rectangle when neither minimised nor maximised.
  IRectangle restoreRect() const;
  // The rectangle of the whole frame, border and title bar included, on the desktop: its
  // origin is the point that `moveTo` places (`rect` is the area inside the border).
  IRectangle frameRect() const;
  bool isActive() const;
  IFrameWindow& activate();
  // Sizes and places the frame so that its client area covers r (desktop coordinates).
  IFrameWindow& moveSizeToClient(const IRectangle& r);
  IRectangle clientRect() const;
  // Same path as the close box.
  IFrameWindow& close();

  // Shows the frame modally and answers the number given to `dismiss`. A push button that no
  // handler takes dismisses it with the button's id. A test responder (test_responder.h) answers
  // instead of a person. From another thread (the debugger's logon window) the run happens on the
  // window thread while the caller waits; make the frame there too:
  //   IFrameWindow* logon = nullptr;
  //   IApplication::runOnWindowThread([&] { logon = new LogonWindow; });
  //   unsigned long r = logon->showModally();
  //   IApplication::runOnWindowThread([&] { delete logon; });
  unsigned long showModally();
  bool isModal() const;
  // Ends a modal run with result; a frame that is not modal is hidden.
  IFrameWindow& dismiss(unsigned long result);
  unsigned long result() const;

};

// The title bar of a frame: an object text and a view text shown as "object - view". It is a
// window of its own for the program's handlers: an `IResizeHandler` bound to it hears every change
// of the title bar's width (the frame's), and `size` and `textWidth` tell whether a text fits.
class ITitle : public IWindow {
 public:
  explicit ITitle(IFrameWindow* frame, const std::string& objectText = "", const std::string& viewText = "");
  ~ITitle() override;
  ITitle& setObjectText(const std::string& t);
  ITitle& setViewText(const std::string& t);
  ITitle& setText(const std::string& objectText, const std::string& viewText);
  std::string objectText() const { return object_; }
  std::string viewText() const { return view_; }
  std::string text() const;
  IFrameWindow* frame() const { return frame_; }
  // Pixels the title bar's font needs for text (UTF-8), margins included.
  int textWidth(const std::string& text) const;
  // Colours the window system uses for an active or inactive title.
  static IColor activeColor();
  static IColor activeTextColor();
  static IColor inactiveColor();
  static IColor inactiveTextColor();

 private:
  void apply();
  IFrameWindow* frame_;
  std::string object_, view_;
  class Follower;
  Follower* follower_;
  static void destroyFollower(Follower* f);
};

}  // namespace corvel
