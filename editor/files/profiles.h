#pragma once
// The profile chain a loaded document runs.
#include "quiledit/records.h"

#include <string>

extern "C" {
// Runs the document's profiles: 0, 1 when the view is gone, or a profile's failure.
int qulprofiles(DocView* view);
// Set while documents load without being shown (the later files of QL with a pattern): the
// profiles then neither activate nor show the view.
extern int32_t loadHidden;
}

namespace files {
// The extension of a file name: after its last dot when no separator follows it; else empty.
std::string extensionOf(const char* name);
}  // namespace files
