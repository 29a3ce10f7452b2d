#pragma once
// A frame's owner after its creation: the frame stays a top-level window of its own and is kept
// above its owner (and goes with it).
#include <corvel/frame.h>

namespace corvel {
// Null or the desktop: no owner. False, nothing changed, when the owner is no live window, the
// frame itself or one of the frame's own windows (a frame cannot stand above itself).
bool frameSetOwner(IFrameWindow& frame, IWindow* owner);
}  // namespace corvel
