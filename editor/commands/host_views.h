#pragma once
// What a host program's view objects hear of their views: the layer of the exported classes
// fills these; the editor calls them for a view that has such an object.
#include "quiledit/records.h"

struct HostViewEvents {
  void (*ends)(DocView* view) = nullptr;                    // the view is being freed
  void (*notify)(DocView* view, const char* what) = nullptr;  // "dirty", "renamed", "focus"
  int (*quitRefused)(DocView* view) = nullptr;              // the object disables quitting
  void (*created)() = nullptr;                              // the editor made a view
  void (*activate)(DocView* view) = nullptr;                // the view's window was activated
};
HostViewEvents& hostviewevents();

inline void notifyhostview(DocView* view, const char* what) {
  if (view && view->hostView && hostviewevents().notify) hostviewevents().notify(view, what);
}

// The screen refresh brought the view's window up: its object's activate runs.
inline void notifyhostactivate(DocView* view) {
  if (view && view->hostView && hostviewevents().activate) hostviewevents().activate(view);
}

// GOVIEW, GODOC and QL made a view: the host program's instances hear of it.
inline void notifyviewcreated() {
  if (hostviewevents().created) hostviewevents().created();
}
