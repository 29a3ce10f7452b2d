#pragma once
// The primitive editing operations behind lexprimop: the entry and exit steps every operation
// shares, the cursor moves (primops.cpp), character entry and deletion (primops_text.cpp) and
// the selection operations with DELETEWORD (primops_select.cpp).
#include "commands/hooks.h"
#include "quiledit/records.h"

#include <string>

struct RowSegment;

// The window's side of SETCURSOR, SETPOINTER and SELECTDRAG (moving the text cursor to the mouse
// pointer, or the pointer onto the text cursor) is in the command language's hook table
// (commands/hooks.h).

namespace primops {

// Primitive numbers: 864 + the index of the name in keyword row 6.
enum Op : int {
  BEGINELEMENT = 864, BEGINLINE, CHAR, CURSORDOWN, CURSORLEFT, CURSORRIGHT, CURSORUP, DELETECHAR,
  DELETEWORD, ENDELEMENT, ENDLINE, HARDTAB, INSERTCHAR, JUMP, NEWLINE, NEXTTAB, NUL, PREVIOUSTAB,
  REPLACECHAR, RUBOUT, SELECTDOWN, SELECTDRAG, SELECTEND, SELECTFILEEND, SELECTFILEHOME,
  SELECTHOME, SELECTLEFT, SELECTPAGEDOWN, SELECTPAGELEFT, SELECTPAGERIGHT, SELECTPAGEUP,
  SELECTRIGHT, SELECTUP, SELECTWORD, SELECTWORDDOWN, SELECTWORDLEFT, SELECTWORDRIGHT,
  SELECTWORDUP, SETCURSOR, SETPOINTER, SPACETAB, TOGGLECOMMAND, TOGGLEINSERT, TOGGLEMESSAGE,
  TOGGLEPREFIX, TOPLINE, TRUNCATE, WORDLEFT, WORDRIGHT,
};

// What the entry noted for the operation that runs.
struct Call {
  DocView* view;
  Document* document;
  bool selection;  // a non-empty STREAM block of this view
  int mode;        // the mode the exit restores: 0 replace, 1 insert, 2 insert AFTER
};

// ---- shared small steps -----------------------------------------------------------------------
void alarm();
bool isProtected(const DocView* view, const Element* e);
bool selectionHere(const DocView* view);
int prefixWidth(const DocView* view);
inline bool inPrefix(const DocView* view) { return view->cursorWindowColumn <= 0; }
bool insertMode(const DocView* view);
int length(const Element* e);
// Runs a command word with parameters through the interpreter's dispatcher.
int command(DocView* view, const char* word, const char* parameters);

// The piece of the current element under the cursor on the cursor's row (none when the rows
// do not show it), and the cursor row's first and last pieces.
RowSegment* cursorSegment(DocView* view, bool rowOnly);
RowSegment* rowFirst(DocView* view);

// ---- cursor moves (primops.cpp) ---------------------------------------------------------------
void moveLeft(DocView* view, int n);
void moveRight(DocView* view, int n);
void beginLine(DocView* view);
int nextTab(const DocView* view, int column);
int previousTab(const DocView* view, int column);

// ---- character entry and deletion (primops_text.cpp) ------------------------------------------
// Enters byte (or double-byte character) c: 0, or 1 for values of 256 and more.
int enterChar(Call& call, int c, bool doubleByte);
void hardTab(Call& call);
void spaceTab(Call& call);
void rubout(Call& call);
void deleteChar(Call& call);
int truncate(Call& call);

// ---- selections (primops_select.cpp) ---------------------------------------------------------
void select(DocView* view, int operation);

}  // namespace primops
