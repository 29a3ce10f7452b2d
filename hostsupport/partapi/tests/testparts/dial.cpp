// A part library for tests: built from the public headers alone. It records the last command.
#include "partapi/controls.h"

#include <string>

namespace {
std::string g_last;
}

extern "C" __attribute__((visibility("default"))) int PkwPartInterface(
    std::string& partType, std::string& command, corvel::IWindow*&, corvel::IWindow*& partWindow,
    std::string& attributeName, std::string& textValue, std::int32_t& longValue,
    std::uint32_t& unsignedValue) {
  g_last = partType + " " + command + " " + attributeName;
  if (command == "GET") {
    textValue = "dial:" + g_last;
    longValue = -7;
    unsignedValue = 7;
  }
  if (command == "CONSTRUCT") partWindow = nullptr;
  return command == "VALIDATE" ? 39 : 0;
}
