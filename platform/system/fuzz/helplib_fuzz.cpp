// The help library reader on any bytes: every panel's body split into its runs, every link's
// number a panel number in range.
#include "platform/system/helplib.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const auto& panel : platform::system::parseHelpLibrary(input)) {
    if (panel.number < 0 || panel.number > 99999999) std::abort();
    for (const auto& run : platform::system::helpRuns(panel.body))
      if (run.link < 0 || run.link > 99999999) std::abort();
    (void)platform::system::helpPlainText(panel.body);
  }
  (void)platform::system::helpRuns(input);
  return 0;
}
