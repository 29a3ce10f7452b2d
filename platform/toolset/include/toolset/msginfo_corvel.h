#pragma once
// Shows the toolset's messages in the window layer's message boxes. For programs and modules
// that link vant_corvel: call toolset::useCorvelMessageBoxes() once; an MsgInfo owner must then
// be a corvel::IWindow* (or null). Header-only, so that toolutil itself needs no window layer.
#include "corvel/dialogs.h"
#include "toolset/msginfo.h"

namespace toolset {

// The window layer's style for a toolset style word.
inline unsigned corvelStyleOf(unsigned long style) {
  using B = corvel::IMessageBox;
  unsigned s = B::okButton;
  if (style & MsgInfo::YesNoCancelButtons) {
    s = B::yesNoCancelButton;
  } else if (style & MsgInfo::YesNoButtons) {
    s = B::yesNoButton;
  } else if (style & MsgInfo::RetryCancelButtons) {
    s = B::retryCancelButton;
  } else if (style & MsgInfo::OkCancelButtons) {
    s = B::okCancelButton;
  }
  if (style & MsgInfo::ErrorIcon) {
    s |= B::errorIcon;
  } else if (style & MsgInfo::QueryIcon) {
    s |= B::queryIcon;
  } else if (style & MsgInfo::WarningIcon) {
    s |= B::warningIcon;
  } else if (style & MsgInfo::InformationIcon) {
    s |= B::informationIcon;
  }
  return s;
}

inline void useCorvelMessageBoxes() {
  MsgInfo::setPresenter([](const MsgInfo::Box& b) {
    corvel::IMessageBox box(static_cast<corvel::IWindow*>(b.owner));
    box.setTitle(b.id);
    return static_cast<int>(box.show(b.text, corvelStyleOf(b.style)));
  });
}

}  // namespace toolset
