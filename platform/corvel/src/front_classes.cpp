// What a program without windows still reaches of the window system's classes: an empty image,
// and each class's vtable and type information (a program names them when it tests what a
// window is, or derives from a class), which lie where the class's first out-of-line virtual
// function is defined. Those functions are here; they leave the widget side to the Qt half.
#include "front.h"

namespace corvel {

IImage::IImage() = default;
IImage::~IImage() = default;

ICanvas::~ICanvas() = default;
IInfoArea::~IInfoArea() = default;
IFlyOverHelpHandler::~IFlyOverHelpHandler() = default;
IFrameWindow::~IFrameWindow() {
  if (isModal()) dismiss(0);
}
IContainerControl::~IContainerControl() { destroyData(this, data_); }
IScrollBar::~IScrollBar() { detail::scrollBarGone(this); }
IToolBar::~IToolBar() { detail::toolBarGone(this); }
ITitle::~ITitle() { destroyFollower(follower_); }
IMenu::~IMenu() = default;
IMenuBar::~IMenuBar() { detail::menuBarGone(this); }
IPopUpMenu::~IPopUpMenu() { detail::popUpMenuGone(this); }

namespace detail {

// Classes with no out-of-line virtual function have their vtable and type information in every
// file that makes or destroys one of their objects. The functions below hold a copy of each in
// the front as well; nothing calls them.
template <class T>
void destroyOnly(T* p) {
  p->T::~T();
}
template void destroyOnly(IStaticText*);
template void destroyOnly(IEntryField*);
template void destroyOnly(IComboBox*);
template void destroyOnly(IListBox*);
template void destroyOnly(IPushButton*);
template void destroyOnly(ICheckBox*);
template void destroyOnly(IRadioButton*);
template void destroyOnly(ISpinButton*);
template void destroyOnly(I3StateCheckBox*);
template void destroyOnly(IMultiLineEdit*);
template void destroyOnly(ISplitCanvas*);
template void destroyOnly(IMultiCellCanvas*);
template void destroyOnly(ISetCanvas*);
template void destroyOnly(IToolBarButton*);

void makeEventsOfEveryKind(std::vector<IEvent*>& out, IWindow* w, IGraphicContext& gc) {
  out.push_back(new IPaintEvent(w, IRectangle(), gc));
  out.push_back(new IResizeEvent(w, ISize(), ISize()));
  out.push_back(new IKeyboardEvent(w, IKeyboardEvent::Data()));
  out.push_back(new IMouseClickEvent(w, 0, IMouseClickEvent::down, IPoint(), false, false, false));
  out.push_back(new IMouseEvent(w, IPoint(), 0, false, false, false));
  out.push_back(new IControlEvent(w, 0, 0));
  out.push_back(new IMenuEvent(w, 0, 0, nullptr));
  out.push_back(new IMenuHelpEvent(w, 0, 0, 0, nullptr));
  out.push_back(new IScrollEvent(w, IScrollEvent::lineUp, 0, nullptr));
}

[[noreturn]] void throwOutOfWindowResource(const std::string& what) { throw IOutOfWindowResource(what); }

}  // namespace detail
}  // namespace corvel
