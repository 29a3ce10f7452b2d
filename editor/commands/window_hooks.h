#pragma once
// Parameters that reach the window side through these; without a window side (null) the values
// are only kept.
#include <cstdint>

struct DocView;

// SET PARENT: gives every editor frame the new parent; 0, or -2 when the handle names no window
// the frames can stand on.
extern int (*qulsetparenthook)(std::uintptr_t handle);
// SET FACE.: loads the face into font slot 1-3 of the view; 0, or 2 (message 20 shown) when the
// face is not installed.
extern int (*qulloadfonthook)(DocView* view, int slot, const char* face, const char* description,
                              const char* typeface);
