#pragma once
// Navigation: the commands that move a view's current element and cursor (TOP, BOTTOM, BEGIN,
// END, NEXT, PREV, SCROLL, FOCUS) and the screen refresh command SSHOW. The handlers are those
// of the command table (commands/handlers.h).
#include "quiledit/records.h"

extern "C" {
// SCROLL without keeping the cursor's window row: the cursor ends on the edge row it scrolled
// towards (page keys use it).
int lexscroll(DocView* view, char* parameters);
}
