#pragma once
// The parameter descriptor and the return block of a host call, read and written within their
// bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace toolset::hostcomm {

constexpr std::size_t kMaxParameters = 25;

struct Triple {
  std::uint16_t offset, length, type;
};
struct Descriptor {
  std::uint16_t total = 0;
  std::vector<Triple> parameters;
};

// Reads a descriptor of at most `size` bytes (4 + 6 per parameter are needed): 0, or 8 when
// the count is above 25, the block is shorter than the count needs, a range lies outside the
// total or a type is neither 2 nor 3.
std::int32_t readDescriptor(const unsigned char* block, std::size_t size, Descriptor& out);
// "total,count;offset*length*type;..." for the call log.
std::string descriptorText(const Descriptor& d);

// Writes the message id (7) at byte 12 and its data (100, blank-padded) at byte 19 of the return
// block, each cut at the size its first word gives.
void writeMessage(unsigned char* block, std::string_view id, std::string_view data);

// The server named last by a call of this thread (conversions check its fault rules).
std::string& currentServer();

}  // namespace toolset::hostcomm
