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
};
void setRingLayer(RingLayer layer);
const RingLayer& ringLayer();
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
}
