#pragma once
// Services of the editor window and of the document and view commands that the command language
// calls: the window's through the command language's hook table (commands/hooks.h), with the
// least honest behaviour when it is empty: none claims work it did not do.
#include "commands/hooks.h"
#include "quiledit/records.h"

extern "C" {
// ---- editor window -------------------------------------------------------------------------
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
