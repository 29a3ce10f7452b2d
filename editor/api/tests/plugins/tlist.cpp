// Kind-1 test plug-in: records its calls and the current document when it runs.
#include "probe.h"
#include "quiledit/extension.h"

#include <string>

extern "C" int QuilEntry(char* parms) {
  EditorRoot* r = QuilRock();
  probeRecord(std::string("TLIST entry ") + parms + " doc " +
              std::to_string(r && r->currentDocument ? r->currentDocument->docNum : 0));
  // The parameter text FAIL, matched whole, gives 7; the call is recorded before that, failing or
  // not.
  return std::string(parms) == "FAIL" ? 7 : 0;
}

extern "C" int QuilExit(char* parms) {
  probeRecord(std::string("TLIST exit ") + parms);
  return 0;
}

// Writes the number it was given beside the current document's, where 0 means no root or no
// current document.
extern "C" void QuilDocExit(uint32_t docNum) {
  EditorRoot* r = QuilRock();
  probeRecord("TLIST docexit " + std::to_string(docNum) + " current " +
              std::to_string(r && r->currentDocument ? r->currentDocument->docNum : 0));
}
