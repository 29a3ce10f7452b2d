#pragma once
// Marks: named, numbered and nameless ranges of elements that follow their elements through
// insertions, splits, joins, deletions and column changes, and report the marks whose text was
// touched (dirty) or that vanished (deleted) through the document's mark exits or the
// extension's callback.
#include "quiledit/records.h"

extern "C" {
// Creates a mark; a name beginning with "#" becomes "#" and the next mark number, none makes a
// nameless mark. Without a first element the range is the view's current element at the cursor
// column. Returns the mark, or none when out of storage.
Mark* lexAddMark(DocView* view, const char* name, Element* first, int firstColumn, Element* last,
                 int lastColumn);
// Moves a mark to a new range: 1 done, 0 out of storage (the mark is then detached).
int lexSetMark(DocView* view, Mark* mark, Element* first, int firstColumn, Element* last,
               int lastColumn);
// The named mark, or for "#n" the mark numbered n; none when there is none.
Mark* lexFindMark(Document* document, const char* name);
void lexFreeMark(Document* document, Mark* mark);
void lexclearmark(Mark* mark);
void lexmarksplit(DocView* view, Element* element, int column);
void lexmarkjoin(DocView* view, Element* element, Element* next, int length);
// kind 0: `count` columns at `column` changed in place; 1 inserted before `column`; 2 deleted
// from `column` on.
void lexmarkshift(DocView* view, Element* element, int column, int count, int kind);
void lexmarkdirty(Document* document, Mark* mark);
void lexmarkdelete(Document* document, Mark* mark);
void lexmarktrig(DocView* view);
void lexmarkemphasis(DocView* view);
}

// Frees every mark of a document and its dirty and deleted lists (the document ends).
void lexfreemarks(Document* document);
// The view's node of a mark, created on first use; none when out of storage.
MarkViewNode* lexmarkviewnode(Mark* mark, DocView* view);
