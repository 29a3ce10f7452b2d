// Kind-1 test plug-in that runs the test's hook when it is called and when a document ends, so
// that a test can act from inside an extension call or the end of a document.
#include "probe.h"
#include "quiledit/extension.h"

extern "C" int QuilEntry(char*) {
  probeRunHook();
  return 0;
}

extern "C" void QuilDocExit(uint32_t) { probeRunHook(); }
