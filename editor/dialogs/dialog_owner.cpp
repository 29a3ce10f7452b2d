// Finding the owner window of a view's dialogs.
#include "dialogs/dialog_owner.h"
#include "window/view_window.h"

#include "quiledit/model.h"

#include <cstdint>

DialogOwner dialogowner(DocView* view) {
  DialogOwner o;
  // A view shown in a view window: the window's frame.
  if (view && lexviewalive(view) && view->window)
    if (corvel::IWindow* frame = view->window->frame()) {
      o.exists = true;
      o.window = frame;
      return o;
    }
  if (view && view->frameObject) {
    // The frame's own object: the dialogs are owned by it, but the layer knows it by handle only
    // through the event window, so they go without a window of the layer as their parent.
    o.exists = true;
    return o;
  }
  if (hwndQuilObject) {
    o.exists = true;
    o.window = corvel::IWindow::windowWithHandle(
        static_cast<corvel::IWindow::Handle>(reinterpret_cast<uintptr_t>(hwndQuilObject)));
  }
  return o;
}
