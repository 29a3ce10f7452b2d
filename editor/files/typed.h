#pragma once
// Commands issued as if typed, the changed mark of a document as the windows show it, and the
// answers about a view's window.
#include "quiledit/records.h"

#include <cstddef>

extern "C" {
// Runs "word parameters" (the word alone without parameters) for the view as typed: it becomes
// the line that "=" repeats. The command's result, or -8.
int qulissuecmd(DocView* view, const char* word, const char* parameters);
// Sets or clears the changed mark of the view's document, retitling its views when it flips.
void lexsetchanged(DocView* view, int changed);
// "rows columns (pels: height x width charsize: w x h)" of the desktop at the view's cell.
void qulwindowmetrics(char* buffer, DocView* view);
// The state of the view's frame when minimized or maximized; its length, or 0.
int qulwindowstate(DocView* view, char* buffer);
}

// Where the sizes of the metrics answer come from: the window layer sets a source once it
// measures its fonts; without one the desktop is the application's and no view has a cell.
struct WindowMetrics {
  unsigned desktopWidth, desktopHeight, cellWidth, cellHeight;
};
using WindowMetricsSource = WindowMetrics (*)(DocView* view);
void qulsetmetricssource(WindowMetricsSource source);
