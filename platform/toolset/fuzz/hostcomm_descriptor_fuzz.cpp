// The host call's parameter descriptor and the return block writer.
#include "hostcomm_block.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  toolset::hostcomm::Descriptor d;
  std::vector<unsigned char> block(data, data + size);  // exactly as long as the input
  if (toolset::hostcomm::readDescriptor(block.data(), block.size(), d) == 0)
    toolset::hostcomm::descriptorText(d);
  if (size >= 2) {
    // A return block whose size word comes from the input, allocated to that size.
    std::uint16_t n;
    std::memcpy(&n, data, 2);
    std::vector<unsigned char> ret(n < 2 ? 2 : n);
    std::memcpy(ret.data(), &n, 2);
    if (n < 2) ret[0] = ret[1] = 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    toolset::hostcomm::writeMessage(ret.data(), rest.substr(0, 7), rest.size() > 7 ? rest.substr(7) : "");
  }
  return 0;
}
