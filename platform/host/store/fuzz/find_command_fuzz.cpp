// The find commands' keywords, quoted strings and value lists as the host parses them.
#include "find_commands.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  emulated::parsesAsFindCommand(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
