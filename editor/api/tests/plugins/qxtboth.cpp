// Exports both entry points: binds as kind 1.
#include "probe.h"
#include "quiledit/extension.h"

#include <string>

extern "C" int QuilEntry(char* parms) {
  probeRecord(std::string("BOTH entry ") + parms);
  return 0;
}

extern "C" int LScompCall2(EditHandle*, uint16_t reason, Element*, const char*, uint32_t*) {
  probeRecord("BOTH kind2 " + std::to_string(reason));
  return 0;
}
