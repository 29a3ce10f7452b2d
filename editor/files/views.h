#pragma once
// Views of documents: whether a view still exists, their window titles, and GOVIEW.
#include "quiledit/records.h"

#include <vector>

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
// Ring windows made when first needed: in a batch run without a display (the process ends
// after its start-up command) a view shown while this is on is left without a ring window, as a
// hidden view is, until ensureringwindows makes the windows of every view so left, in the order
// they were shown, exactly as activateview would have made them; making any ends the deferral.
// Everything that reads or changes a window calls it first, so its answers are as they were.
void deferringwindows(bool on);
void ensureringwindows();
// 1 when the view was shown and waits for its ring window.
bool windowdeferred(const DocView* view);
// The views that wait for their ring windows, in the order they were shown.
std::vector<DocView*> deferredviews();
// True when a view waiting for its ring window joined the ring of another.
bool deferredringsshared();
// Moves the view to the front of its document's views: it becomes the current one.
void putfirst(DocView* view);
}  // namespace files
