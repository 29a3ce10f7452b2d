// Kind-2 test plug-in whose first call in a document fails.
#include "probe.h"
#include "quiledit/extension.h"

#include <string>

extern "C" int LScompCall2(EditHandle*, uint16_t reason, Element*, const char*, uint32_t* slot) {
  probeRecord("QXTFAIL reason " + std::to_string(reason) + " slot " +
              (slot ? std::to_string(*slot) : std::string("none")));
  return reason == LS_REASON_START ? 1 : 0;
}
