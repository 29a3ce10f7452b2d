#pragma once
// Undo: each document's history of change steps between checkpoints. A step keeps the elements
// inserted, the elements deleted (alive, owned by the step) and the old texts of the elements
// changed, in the order they happened, with the cursor before and after.
#include "quiledit/records.h"

extern "C" {
int undocanundo(UndoStore* store);
int undocanredo(UndoStore* store);
int undochanged(UndoStore* store);
}

// SET RECORDING.
void undosetrecording(UndoStore* store, int on);

// The document's store, created (recording on) when it has none; none when out of storage.
UndoStore* undostore(Document* document);
// Deletes the document's store and every step; elements kept by the steps are freed.
void undodeletestore(Document* document);
// The place of the last change in the history (the step redo would take, else the newest):
// false when there is none.
bool undolastchange(UndoStore* store, Element** element, int* column);
// Closes the open step (a checkpoint).
void undocheckpoint(UndoStore* store);
int undorecordingon(UndoStore* store);
// UNDO n (n < 0 redoes) on a store that exists with recording on: the steps, the cursor and
// the messages. 0, 1 nothing to do, or the code of a failed element operation.
int undosteps(DocView* view, int n);
