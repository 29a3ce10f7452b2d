// Host member names as hostreq reads them.
#include "hostreq_names.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  toolset::detail::parseHostName(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
