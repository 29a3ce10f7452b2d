#pragma once
// The window that owns the dialogs of a view: its frame, else the event window.
#include "model/internal.h"
#include "quiledit/records.h"

#include <corvel/window.h>

struct DialogOwner {
  bool exists = false;               // a frame or the event window is there
  corvel::IWindow* window = nullptr; // the layer's window of it, where one is known
};
DialogOwner dialogowner(DocView* view);

// A dialog function of the dispatcher: dialog D, made with its owner and the view (none when
// gone), shown modally.
template <class D>
int showowneddialog(DocView* view, void*) {
  if (view && !lexviewalive(view)) view = nullptr;
  D dialog(dialogowner(view).window, view);
  dialog.showModally();
  return 0;
}
