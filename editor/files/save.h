#pragma once
// SAVE's parts that others run: the save macro and the Save All action.
#include "quiledit/records.h"

extern "C" {
// The type's save macro ("<type>.QLS"), run before SAVE writes: 0, or -4 when it disturbed
// the view's kept settings.
int qulsavemacro(DocView* view, const char* type);
// The Save All action of the File menu: untitled changed documents are named first, each in
// the Save As dialog, then SAVEALL runs.
void qulsaveall(DocView* view);
}
