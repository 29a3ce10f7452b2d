#include "prompters/message.h"

#include <string>

#include "toolset/msginfo.h"

namespace prompters {

int showMessage(const MessageSource& source, void* owner, uint32_t number, uint32_t helpPanel,
                uint32_t style, std::string_view insert, const char* file, int line) {
  // The error log names the reporting source file, not the build tree it was compiled in.
  std::string origin = file ? file : "";
  if (auto slash = origin.rfind('/'); slash != std::string::npos) origin.erase(0, slash + 1);
  MsgInfo message(MsgInfo::FromMessageFile, source.file, source.prefix, number, 0, origin,
                  static_cast<unsigned long>(line), style, std::string(insert));
  return message.show(owner, source.helpFile, helpPanel, kErrorLog);
}

}  // namespace prompters
