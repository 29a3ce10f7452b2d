#pragma once
// Views of documents: whether a view still exists, their window titles, and GOVIEW.
#include "quiledit/records.h"

extern "C" {
// 1 when the view is still one of the views of a document in the chain (none counts as one).
int CheckView(DocView* view);
// Rebuilds the view's window title and marks it for the frame; 1, or 0 for no view.
int qulsettitle(DocView* view);
// Runs the view's ALL selection again after a switch, when the document's differs from it.
void qulrefreshall(DocView* view);
}

namespace files {
// The ring QL chose for the document it made, taken when its view is first shown: a ring of its
// own, a split of the ring window of the view QL ran for, or that ring window itself.
struct RingChoice {
  DocView* view = nullptr;
  uint32_t docNum = 0;  // the view's document, so a later view at the same place is not taken
  bool newRing = false, split = false;
  DocView* from = nullptr;
};
RingChoice& ringChoice();
// Asks for the view to be brought to the front at the next screen refresh, when it can be.
void activateview(DocView* view);
// Moves the view to the front of its document's views: it becomes the current one.
void putfirst(DocView* view);
}  // namespace files
