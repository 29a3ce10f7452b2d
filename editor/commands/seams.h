#pragma once
// Services of the editor window and of the document and view commands that the command language
// calls. Their stand-ins (standins.cpp) give the least honest behaviour: none claims work it
// did not do.
#include "quiledit/records.h"

extern "C" {
// ---- editor window -------------------------------------------------------------------------
// The number of the built-in action named "QK_" + name of the kinds in `kindMask` and none of
// `exclusionMask`, or 0 (the editor window's table; none without that layer).
int actionid(const char* name, int kindMask, int exclusionMask);
// Performs an action for the view: 1 when the number has one, else 0.
int runaction(DocView* view, int action);
// Runs the built-in dialog or function of an id 4001..4280 for the view; without the editor
// window it says the dialog is not available (message 990) and returns -1.
int showDialogById(DocView* view, int id);
// Asks the view's window to show the view's pop-up menu; 0 when shown.
int qulpopupmenu(DocView* view);
// The text of the menu item with this id in the view's menu bar, or none.
const char* qulmenuitemtext(DocView* view, int id);

// ---- documents and views -------------------------------------------------------------------
// Makes a document current (GODOC): 0 switched, 1 not found, 2 created, 3 already current, or
// a failure. Without the layer of the files (a program of the command language alone) only
// "DOCNUM n" is understood, and any other parameter answers -1.
int lexgodoc(DocView* view, const char* parameters, int activate);
// Makes a view its document's current view (GOVIEW), with the results of lexgodoc; without the
// layer of the files only "VIEWNUM n" (after an optional NOACT) is understood.
int lexgoview(DocView* view, const char* parameters);
// Makes the view's document the current one and the view its document's current view, as MULT
// and REPEAT do before they run their commands.
void lexgotoview(DocView* view);

// ---- live parse ----------------------------------------------------------------------------
// Runs the live parse of the document's pending-parse queue.
int lextrig2(DocView* view);
}
