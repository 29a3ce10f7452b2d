#pragma once
// The window that owns the dialogs of a view: its frame, else the event window.
#include "quiledit/records.h"

#include <corvel/window.h>

struct DialogOwner {
  bool exists = false;               // a frame or the event window is there
  corvel::IWindow* window = nullptr; // the layer's window of it, where one is known
};
DialogOwner dialogowner(DocView* view);
