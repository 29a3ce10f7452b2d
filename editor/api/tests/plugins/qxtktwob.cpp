// Kind-2 test plug-in: records reason, the slot word as it was given, the document and the
// parameters; keeps a value of its own in the slot after its first call.
#include "probe.h"
#include "quiledit/extension.h"

#include <cstdio>
#include <string>

extern "C" int LScompCall2(EditHandle* handle, uint16_t reason, Element* element,
                           const char* parms, uint32_t* slot) {
  char line[256];
  std::snprintf(line, sizeof line, "QXTKTWOB reason %u slot %s doc %u element %s parms %s",
                static_cast<unsigned>(reason),
                slot ? (std::to_string(*slot)).c_str() : "none",
                handle && handle->document ? handle->document->docNum : 0u,
                element ? "yes" : "no", parms ? parms : "(none)");
  probeRecord(line);
  if (reason == LS_REASON_START && slot) *slot = 0x51;
  return std::string(parms ? parms : "") == "FAIL" ? 3 : 0;
}
