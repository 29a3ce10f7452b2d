// The readers of compiler message lines, on any bytes.
#include "lines.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The results do not matter, only that no input crashes a reader. The view has no terminating
// zero, so readers must keep to its size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace qxemsg;
  (void)hasMessageForm(text);
  (void)severitySlot(text);
  (void)parenRef(text);
  (void)colonRef(text);
  (void)zvxRef(text);
  (void)fileTableEntry(text);
  (void)helpId(text);
  (void)withoutMessage(std::string(text));
  return 0;
}
