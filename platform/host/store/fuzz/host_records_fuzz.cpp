// Member records, member text and call log lines as the store reads them.
#include "host/convert.h"
#include "host/programs.h"
#include "host/store.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Feeds one input to three readers: as encoded records, which when decoded go to text and back, as
// workstation text, and as a call log line. The first byte picks a record length of 13 to 112, and
// its low bit the sequence switch.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  int recordLength = 13 + data[0] % 100;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (auto records = platform::host::decodeRecords(bytes, recordLength)) {
    std::string text = platform::host::recordsToText(*records, 37, true);
    platform::host::textToRecords(text, recordLength, 37, true, "261226");
  }
  platform::host::textToRecords(bytes, recordLength, 37, data[0] & 1, "000000");
  platform::host::parseCallLogLine(bytes);
  return 0;
}
