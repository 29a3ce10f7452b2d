// hostbase: the product information box, a toolset message of its own.
#include "toolset/hostbase.h"

#include "toolset/msginfo.h"

extern "C" int AdeLogo(int flag, void* owner, const char* version) {
  const char* text = flag == 0 ? "I Karn workstation toolset %1. The host member support is ready."
                               : "I Karn workstation toolset %1.";
  MsgInfo m("ADE", flag == 0 ? 1 : 2, "hostbase", 0, MsgInfo::OkButton | MsgInfo::InformationIcon,
            text, version && *version ? version : "V3R1M0");
  // Product information is no error: the error log keeps none of it.
  return m.show(owner, "", 0, "");
}
