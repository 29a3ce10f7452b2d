// Wild-card matching of names and patterns that users and stored files give: no crash, and no
// run-away time on hostile patterns ('*' runs against long names).
#include "platform/system/paths.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto split = input.find('\0');
  std::string_view pattern = input.substr(0, split);
  std::string_view name = split == std::string_view::npos ? input : input.substr(split + 1);
  bool exact = platform::system::matchWildcard(pattern, name);
  bool folded = platform::system::matchWildcard(pattern, name, true);
  if (exact && !folded) __builtin_trap();  // a match with case is a match without
  if (!platform::system::matchWildcard("*", name)) __builtin_trap();
  return 0;
}
