#pragma once
// The profile chain a loaded document runs.
#include "quiledit/records.h"

extern "C" {
// Runs the document's profiles: 0, 1 when the view is gone, or a profile's failure.
int qulprofiles(DocView* view);
}
