#pragma once
// The screen model of a view: its rows (which element, or which piece of one, each row shows),
// the builders that lay them out around the current element, the painting of a row through the
// view's text window, and the refresh that brings every view on the screen up to date.
#include "quiledit/records.h"

// One piece of an element shown in a row.
struct RowSegment {
  RowSegment* next;
  RowSegment* prev;
  Element* element;
  int32_t length;  // characters of the element text shown in this row
  int32_t start;   // 0-based offset of the piece in the element text
  uint8_t flags;   // bit 0: shown although above the display depth
  char* displayText;     // the shown text (own buffer)
  char* displayFonts;    // its font letters
  int32_t displayLength;
  int32_t* columnMap;    // display column (1-based) of each text position of the piece
  int32_t capacity;      // bytes of the buffers
  int32_t displayColumn; // display column (1-based) of the first character of the piece
};

// Row start values.
enum : int { ROW_EMPTY = -1, ROW_ABOVE = -2, ROW_BELOW = -3 };

extern "C" {
// Set by SCROLL DOWN when the last element is already shown and nothing moved.
extern int32_t downtolastline;
// Set when the refresh has laid a window out and placed its cursor; the editing primitives
// clear it (all but character entry) and lay the view out again while it is clear.
extern int32_t layoutcurrent;

// The screen refresh (SSHOW): 0. A refresh asked for while one runs returns at once.
int lexsshow(DocView* view);
// Settles the refresh levels of the views of the view's document and lays the view out.
int lexrefresh(DocView* view);
// Builds the rows of the view around `element` with the cursor on row index `cursorRow` (from 0);
// with a negative row count writes the document formatted to `screenhooks.formatOutput` instead.
int lexbuild(DocView* view, int rows, int cursorRow, Element* element);
// Marks for repaint every row that shows an element of the block.
void lexmarkblockrows(DocView* view);
// Refreshes the rows that show elements holding tabs.
void lextabrows(DocView* view);
// Paints one row (from 0) through the view's text window: 0 or -8.
int lexpaintrow(DocView* view, int row);
// Places the cursor on the current element's row; 1 when the element is not on the screen.
int updatecursor(DocView* view);
// After a vertical cursor move: the element and column under the cursor's row become current.
void updateposition(DocView* view);
// Makes the current element a visible one.
void lexmakevisible(DocView* view);
// The number of rows of the view's window (at most 96).
int lexwindowrows(const DocView* view);
// The number of text rows ("1") of the view's row kinds.
int lexcounttextrows(const DocView* view);
// The row (from 0) that shows the view's current element at the cursor, or -1.
int lexcurrentrow(const DocView* view);
// The element a row shows (its first segment's), or none.
Element* lexrowelement(const DocView* view, int row);
// Tool bars that show editor state (the recorder's) wait to be shown anew: set by the state's
// owner, cleared by the refresh once every window has shown its tool bar again.
void settoolbarsstale();
int toolbarsstale();
// Releases the rows and the segment pool of a view that ends.
void lexfreerows(DocView* view);
}

// The screen's one table of calls upward, filled by the layer that needs the call while it
// needs it; an entry left empty gives the fallback stated beside it.
struct ScreenHooks {
  // ---- the files (editor/files): SAVE of a formatted view -----------------------------------
  // The output line writer of the formatted document: 0, or negative after a write failure.
  // None: nothing is written.
  int (*formatOutput)(const char* line, int length);
};
extern ScreenHooks screenhooks;
