#pragma once
// The live-parse queue: every element whose text changed, whose neighbour was deleted or that a
// parser wants to see again waits here, once, until the live parse hands it to the document's
// parser. Blocks of 50 slots, oldest first; membership is kept in the element's bits 3 to 5.
#include "quiledit/records.h"

extern "C" {
// Verbs "CH", "DEL", "PR" queue the element, "DROP" takes it out, "FP" runs the full parse and
// a blank verb the live parse. 0 done, 1 a parse runs already, -1 unknown verb, -2 the parser
// failed, -3 no parser (or no FULLPARSE command), -8 out of storage.
int lextrig(const char* verb, DocView* view, Element* element);
int lexadd(int changed, int forParser, DocView* view, Element* element);
int lexdrop(Document* document, Element* element);
// The TRIGGER command's parse of the view's document: the pending CH and DEL elements.
int lextrig2(DocView* view);
}

// Elements to delete after the next parse (message lines of the extensions).
ElementNode* lexpendingdeleteadd(DocView* view, Element* element);
void lexpendingdeleteremove(DocView* view, Element* element);
void lexpendingdeleteflush(DocView* view);
// Frees every block of the queue of a document (the document defaults).
void lexfreeparsequeue(Document* document);
