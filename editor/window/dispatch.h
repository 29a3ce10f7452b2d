#pragma once
// The dispatcher of the built-in functions behind the action numbers: the modal dialogs, the
// find and change dialog, the file dialogs, the ring manager, a command, or a call of the host
// member extension. The DIALOG command reaches the same functions by name.
#include "quiledit/records.h"

// A dialog or window that a layer above this one builds: shown for the view (may be none) with
// the owner window; its result is what the dispatcher passes on where it passes one on.
using DialogFunction = int (*)(DocView* view, void* owner);

// Puts the function in place for its number (none takes it away again). A number without one
// says that its dialog is not available yet and answers as a dialog that was not shown.
void setdialogfunction(int number, DialogFunction function);
DialogFunction dialogfunction(int number);

extern "C" {
// Runs the function of `number` for the view: its result where it has one, 0 for the modal
// dialogs and for a function whose condition is not met, -2 for a number without a function.
int showDialogById(DocView* view, int number);
}
