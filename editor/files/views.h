#pragma once
// Views of documents: whether a view still exists, and the text of its window title.
#include "quiledit/records.h"

extern "C" {
// 1 when the view is still one of the views of a document in the chain (none counts as one).
int CheckView(DocView* view);
// Rebuilds the view's window title and marks it for the frame; 1, or 0 for no view.
int qulsettitle(DocView* view);
}
