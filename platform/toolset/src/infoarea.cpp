// The status line of menu help over the window layer's information area.
#include "toolset/infoarea.h"

#include "corvel/event.h"
#include "corvel/frame.h"
#include "corvel/resources.h"

// Follows the frame's menus: a highlighted item shows its help, the end of the menu the text
// set before.
class myInfoArea::MenuHelp : public corvel::IMenuHandler {
 public:
  explicit MenuHelp(myInfoArea* area) : area_(area) {}

 protected:
  bool menuHighlighted(corvel::IMenuEvent& e) override {
    if (!showing_) saved_ = area_->text();
    showing_ = true;
    area_->setText(corvel::IResourceLibrary::loadString(e.itemId(), area_->library_));
    return false;  // other handlers of the frame may follow the menu too
  }
  bool menuEnded(corvel::IMenuEvent& e) override {
    if (showing_ && e.submenuId() == 0) {
      showing_ = false;
      area_->setText(saved_);
    }
    return false;
  }

 private:
  myInfoArea* area_;
  bool showing_ = false;
  std::string saved_;
};

myInfoArea::myInfoArea(corvel::IFrameWindow* frame, unsigned long id) : myInfoArea(frame, nullptr, id) {}

myInfoArea::myInfoArea(corvel::IFrameWindow* frame, const char* resourceLibrary, unsigned long id)
    : corvel::IInfoArea(frame, id),
      library_(resourceLibrary ? resourceLibrary : ""),
      menuHelp_(std::make_unique<MenuHelp>(this)) {
  menuHelp_->handleEventsFor(frame);
}

myInfoArea::~myInfoArea() = default;

myInfoArea& myInfoArea::setInactiveText(const std::string& text) {
  corvel::IInfoArea::setInactiveText(text);
  return *this;
}
