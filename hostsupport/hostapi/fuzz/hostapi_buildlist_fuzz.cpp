// BuildList over a receiver of any content: the first byte picks the format and the kind, the
// entries are whatever follows.
#include "hostapi/hostapi.h"
#include "hostapi_internal.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char* formats[] = {"OBJL0100", "OBJL0200", "OBJL0300", "OBJL0201"};
  static const std::size_t lengths[] = {30, 108, 172, 108};
  static const char* attributes[] = {"", "PF-SRC", "*DATABASE", "RPGLE"};
  hostapi::state().ccsid = 37;
  int pick = data[0] & 3;
  std::vector<std::uint8_t> entries(data + 1, data + size);
  std::int32_t count = static_cast<std::int32_t>(entries.size() / lengths[pick]);
  std::string result;
  BuildList(entries.data(), count, attributes[(data[0] >> 2) & 3], (data[0] >> 4) & 1, result,
            formats[pick], (data[0] >> 5) & 1 ? 2 : 1);
  if (result.size() % 10 != 0 || result.size() > 10 * static_cast<std::size_t>(count)) __builtin_trap();
  return 0;
}
