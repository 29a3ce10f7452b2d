#pragma once
// The window side of the window commands and parameters (SET and QUERY WINDOW and WINDOWPOS).
// Each takes a view; a view without a frame has no window to change and answers as noted.
#include "quiledit/records.h"

enum { QUL_WINDOWPOS_SIZE = 64 };

extern "C" {
// "" without a window, else "HIDDEN", "MINIMISED", "MAXIMISED", "ACTIVATED" or "VISIBLE".
const char* qulquerywindow(DocView* view);
// 0 hide, 1 minimise, 2 maximise, 3 restore, 4 make the view current and bring it to the front.
void qulsetwindow(DocView* view, int state);
// Moves and sizes the frame (x or y -1: keep the place; width and height 0: keep the size; both
// -1: minimise): 0, or -1 when the frame would be left almost off the desktop.
int qulsetwindowpos(DocView* view, int x, int y, int width, int height);
// "x y width height" of the frame into a buffer of QUL_WINDOWPOS_SIZE bytes; all 0 without one.
void qulwindowpos(DocView* view, char* buffer);
// SET DISPDEPTH and DISPWIDTH: the frame grows or shrinks until the text window shows that many
// rows or columns; asked before the text window showed any, the size waits for its first layout.
void qulsetdispdepth(DocView* view, int rows);
void qulsetdispwidth(DocView* view, int columns);
// PRIMITIVE SETCURSOR: the text cursor to the mouse pointer's cell, limited to the text shown;
// a pointer beyond the text scrolls the view one step that way. Answers 0.
int qulcursortomouse(DocView* view);
// PRIMITIVE SETPOINTER: a pointer outside the cursor's cell is moved to its centre.
void qulpointertocursor(DocView* view);
}

// Makes the primitives reach the two above, and stops them again.
void installwindowcommands();
void removewindowcommands();

// The view's text window was laid out: a waiting display size is applied once that layout ends.
void applypendingdisplay(DocView* view);
// The view leaves its window: what waited for it is dropped.
void forgetdisplay(DocView* view);
