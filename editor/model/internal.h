#pragma once
// Model-internal helpers and the services the model calls in modules that build on it (undo,
// marks, the live-parse queue, extensions, the settings set-up). Their stand-ins live in
// standins.cpp until those modules land.
#include "quiledit/model.h"
#include "quiledit/textutil.h"
#include "quiledit/binding.h"

// ---- undo (recording hooks) ----------------------------------------------------------------
void undorecordinsert(DocView* view, Element* element);
// Takes over a deleted element (the store keeps it); the caller no longer owns it. Its prev
// still names the element it followed.
void undorecorddelete(DocView* view, Element* element);
void undorecordchange(DocView* view, Element* element);
void undorecordcursor(DocView* view, Element* element, int kind);
void undosetrecording(UndoStore* store, int on);
int undorecordingon(UndoStore* store);
// Drops what the store recorded since the last checkpoint (document defaults).
void undodropopen(UndoStore* store);

// ---- marks ---------------------------------------------------------------------------------
extern "C" {
void lexmarkdirty(Document* document, Mark* mark);
void lexmarkdelete(Document* document, Mark* mark);
void lexmarktrig(DocView* view);
void lexmarkshift(DocView* view, Element* element, int column, int count, int kind);
int lextrig(const char* verb, DocView* view, Element* element);
int lexdrop(Document* document, Element* element);
int lexsetup();
char* qultmpdir(char* buffer, size_t size);
}
// Clears every reference of the document's find history to an element that goes.
void findhistoryforget(Document* document, Element* element);
// Frees every block of the parse queue of a document.
void lexfreeparsequeue(Document* document);
// Frees a document that is out of the chain and that no thread holds or waits for: its
// elements, parse queue, marks, undo store, find history, what SET keeps, its lists and texts,
// its views with their rows, its workspace and access lock, and the record itself. The end of a
// document (QQUIT) calls it after its own steps.
void lexfreedocument(Document* document);
// Shows a text in a message box titled `title`; returns the button, 0 when no box can be shown.
int lexmsgbox(const char* title, const char* text);

// ---- model helpers -------------------------------------------------------------------------
inline bool lexisshow(const Element* e) { return (e->flags2 & ELEM2_SHOWKIND) != 0; }
inline void lexraise(DocView* v, uint8_t level) {
  if (v && v->refreshLevel < level) v->refreshLevel = level;
}
// Marks every numbering of the document stale.
void lexnumberstale(Document* document);
// Cursor column for an element that becomes current: 2 for a shift-out start in MAINTAIN mode.
int lexstartcolumn(Document* document, Element* element);
// Sets the first view's pending checkpoint off, taking a checkpoint when AUTOCHECK is on.
void lexpendingcheck(DocView* view, bool take);
// Runs a command line (CREATING, DELETING) with `element` current for the moment; returns the
// command's result, or -8 when the view ended meanwhile.
int lexrunwithcurrent(DocView* view, Element* element, const char* command);
bool lexviewalive(DocView* view);
// The current local time of day as the editor's clock keeps it.
void lexclock(ClockTime& time);
// Creates the command recall ring with `count` empty nodes; 0, or -1 when out of storage.
int lexcreatering(int count, uint8_t modes);
