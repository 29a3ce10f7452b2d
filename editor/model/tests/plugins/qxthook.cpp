// Kind-1 test plug-in that runs the test's hook when a document ends, so that a test can act
// from inside the end of a document.
#include "probe.h"
#include "quiledit/extension.h"

extern "C" int QuilEntry(char*) { return 0; }

extern "C" void QuilDocExit(uint32_t) { probeRunHook(); }
