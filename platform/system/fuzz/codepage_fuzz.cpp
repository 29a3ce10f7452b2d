// Host text through the code-page conversions, shifted double-byte pages included: no crash on
// any bytes, and the single-byte tables between workstation and host give the bytes back.
#include "platform/system/codepage.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ps = platform::system;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  static const int pairs[][2] = {{930, 932}, {932, 930}, {37, 1252}, {1208, 37}, {935, 1208},
                                 {939, 1252}, {950, 1208}};
  for (const auto& p : pairs) (void)ps::convertText(input, p[0], p[1]);
  const auto* out = ps::codePageTable(1252, 37);
  const auto* in = ps::codePageTable(37, 1252);
  if (!out || !in || in->convert(out->convert(input)) != input) __builtin_trap();
  return 0;
}
