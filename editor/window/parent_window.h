#pragma once
// The parent of every editor frame (SET and QUERY PARENT, and the exports of the same names).
#include <cstdint>

namespace corvel {
class IFrameWindow;
}

extern "C" {
// The handle of the window every editor frame stands on; 0 for the desktop.
void* qulqueryparent();
// 0 or 1: the desktop. Otherwise a window of this editor: every frame is kept above it and goes
// with it. Answers 0, or -2 (nothing changed) for a handle of no window this editor can stand its
// frames on: a foreign window (the window layer wraps only its own), or one of the editor's
// frames or a window inside one.
int qulsetparent(void* window);
}

// A frame made later stands on the parent too.
void applyparent(corvel::IFrameWindow* frame);
// SET PARENT reaches qulsetparent, and stops reaching it.
void installparentwindow();
void removeparentwindow();
