#pragma once
// myInfoArea: toolutil's status line at the foot of a frame. While a menu item of the frame is
// highlighted it shows that item's help, the string of the item's id in the resource library
// given (the application's user resource library when none is); otherwise it shows the text
// set last, or, while that is empty, the inactive (idle) text.
//
// Uses the window layer (corvel); link toolutilwin.
#include "corvel/dialog_controls.h"

#include <memory>
#include <string>

namespace corvel {
class IFrameWindow;
}

class myInfoArea : public corvel::IInfoArea {
 public:
  myInfoArea(corvel::IFrameWindow* frame, unsigned long id);
  myInfoArea(corvel::IFrameWindow* frame, const char* resourceLibrary, unsigned long id);
  ~myInfoArea() override;

  // Sets the idle text; an empty text clears it.
  myInfoArea& setInactiveText(const std::string& text);
  const std::string& resourceLibrary() const { return library_; }

 private:
  class MenuHelp;
  std::string library_;
  std::unique_ptr<MenuHelp> menuHelp_;
};
