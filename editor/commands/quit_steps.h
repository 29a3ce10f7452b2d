#pragma once
// Steps of the quit prompt and the neutral steps of key handling and commands.
#include "quiledit/records.h"

extern "C" {
// Runs PROFEXIT.QL, when it is found, with the document's file name as its argument: its negative
// result, else -1 when the view died meanwhile, else 0. A QUIT the profile issues for its own
// document does not run it once more.
int qulprofexit(DocView* view);
// Steps that do nothing: the first answers its first argument, the second 0.
DocView* lexnoop(DocView* view, int event);
int lexnoop0();
}
