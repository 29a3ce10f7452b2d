// The return block's message id and its mapping, read within the block's size.
#include "hostapi_internal.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::uint16_t n;
  std::memcpy(&n, data, 2);
  std::vector<unsigned char> block(size);  // the block is as long as the input
  std::memcpy(block.data(), data, size);
  if (n > size) {
    n = static_cast<std::uint16_t>(size);
    std::memcpy(block.data(), &n, 2);
  }
  hostapi::hostMessageToRC(hostapi::returnMessageId(block.data()).c_str());
  return 0;
}
