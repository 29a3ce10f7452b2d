#pragma once
// SAVE's parts that others run: the save macro and the Save All action.
#include "quiledit/records.h"

#include <string>
#include <vector>

extern "C" {
// The type's save macro ("<type>.QLS"), run before SAVE writes: 0, or -4 when it disturbed
// the view's kept settings.
int qulsavemacro(DocView* view, const char* type);
// The Save All action of the File menu: untitled changed documents are named first, each in
// the Save As dialog, then SAVEALL runs.
void qulsaveall(DocView* view);
}

namespace files {
// The Save All dialog and its controls.
constexpr unsigned long kSaveAllDialog = 4310, kSaveAllList = 4313, kSaveAllOk = 1,
                        kSaveAllCancel = 2;
// Asks which of the named documents to save: 0 OK with the indexes chosen, 1 cancelled, -1 the
// dialog could not be shown.
int asksaveall(const std::vector<std::string>& names, std::vector<size_t>& chosen);
// For tests: the n-th of SAVE's own allocations from now on (1 the next) fails as memory that ran
// out would; 0 lets them all succeed again.
void failsaveallocation(int n);
}  // namespace files
