#pragma once
// Rings of documents: what the ring commands need of the window layer's ring windows, and the
// ring functions the window layer and the view commands call.
#include "quiledit/records.h"

#include <functional>

namespace rings {
// Bits this bookkeeping sets for the window layer's next layout of a view's window.
inline constexpr uint8_t kSplitLayout = 0x04;  // viewFlags1 bit 2: laid out as a split
inline constexpr uint8_t kRelayout = 0x10;     // viewFlags1 bit 4: laid out anew
inline constexpr uint8_t kPendingShow = 0x08;  // entryFlags2 bit 3: its frame is not shown yet

// The window layer's ring windows: its list of view windows in ring order, the view each
// shows, the frame each belongs to, and the making and removing of ring windows.
struct RingLayer {
  std::function<ViewWindow*(ViewWindow*)> nextRing, previousRing;  // ring windows with a view
  std::function<ViewWindow*(ViewWindow*)> next, previous;          // every view window
  std::function<ViewWindow*(int)> findRing;                        // by ring number
  std::function<DocView*(ViewWindow*)> viewOf;
  std::function<void*(ViewWindow*)> frameOf;
  std::function<void(ViewWindow*, DocView*)> show;
  // A new ring window for the view: a split beside `split`, or in a new ring frame; it takes
  // the next ring number. None when it could not be made.
  std::function<ViewWindow*(DocView*, ViewWindow* split)> create;
  // Takes a ring window out of its frame (the frame closes with its last one).
  std::function<void(ViewWindow*)> remove;
  std::function<void(DocView*)> detach;  // a view's own window leaves its host view
  std::function<void(ViewWindow*)> setActivatePending;
  std::function<ViewWindow*()> firstRing;     // the first ring window with a view
  std::function<int(ViewWindow*)> ringNumber;
  // A view shown may wait for its ring window until something needs it (a batch run without a
  // display): `ensure` makes the windows of the views that wait, before the view's ring is read
  // or changed; `leaving` before a view that waits goes, when its ring is shared.
  std::function<void(DocView*)> ensure, leaving;
};
void setRingLayer(RingLayer layer);
const RingLayer& ringLayer();
// Who hears of ring windows and views as they come and go (the ring manager, while it is open).
struct RingWatcher {
  std::function<void(ViewWindow*)> ringAdded, ringRemoved;
  std::function<void(DocView*)> viewAdded, viewLeft;
  std::function<void()> editorEnds;  // before the settings store closes
};
void setRingWatcher(RingWatcher watcher);  // empty: nobody hears
// The editor end: the watcher hears of it while the settings store is still open.
void editorEnds();
// A view that joined a ring window's chain of views as it was first shown.
void viewJoined(DocView* view);
// While it is 1 the ring manager goes when a ring window closes and it has nothing left to show;
// the manager's own closing of entries and the rearranging of rings hold it at 0 meanwhile.
extern int ringManagerAutoClose;
// Holds the switch at 0 for its lifetime.
struct HoldAutoClose {
  HoldAutoClose() { ringManagerAutoClose = 0; }
  ~HoldAutoClose() { ringManagerAutoClose = 1; }
};
// The view whose window the next screen refresh activates.
inline DocView*& activateNext() {
  static DocView* view = nullptr;
  return view;
}
}  // namespace rings

extern "C" {
void setringmode(int on);
int countringviews(DocView* view, int max);
int countringframes(DocView* view, int max);
int qulactivateview(DocView* view);
int qulunringview(DocView* view);
int ringwindow(DocView* view, ViewWindow* split);
int qlgoring(DocView* view, char* parameters);
// Moves the view into the ring window of that number, beside the views it shows: 0 moved, 3
// already there, 1 no ring window has the number.
int qulmovetoring(DocView* view, int number);
}
