#pragma once
// What the host API handlers share: reading and writing their parameters within their ranges,
// and answering through the error-code structure.
#include "host/convert.h"
#include "host/programs.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace emulated {
using namespace platform::host;

inline std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         std::uint32_t(p[3]);
}
inline void putBe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// A parameter's Binary(4) value; 0 when the parameter is shorter than 4 bytes.
inline std::int32_t binary(const Parameter& p) {
  return p.size >= 4 ? static_cast<std::int32_t>(be32(p.data)) : 0;
}

// A text parameter in workstation form, trailing blanks removed.
inline std::string text(const Parameter& p, int ccsid, std::size_t from = 0,
                        std::size_t width = std::string::npos) {
  if (from >= p.size) return {};
  std::size_t n = std::min(width, p.size - from);
  std::string s = fromHostText(std::string_view(reinterpret_cast<const char*>(p.data) + from, n), ccsid);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// An answer laid out in a buffer of its own: text fields blank-padded in the host's code page,
// Binary(4) fields big-endian. Copied to a receiver only as far as the receiver reaches.
class Answer {
 public:
  Answer(std::size_t size, int ccsid) : bytes_(size, 0), ccsid_(ccsid) {}
  void blanks(std::size_t at, std::size_t width) { put(at, width, ""); }
  void put(std::size_t at, std::size_t width, std::string_view s) {
    std::string field(s.substr(0, width));
    field.resize(width, ' ');
    field = toHostText(field, ccsid_);
    for (std::size_t i = 0; i < width && at + i < bytes_.size(); ++i)
      bytes_[at + i] = static_cast<std::uint8_t>(field[i]);
  }
  void putRaw(std::size_t at, std::string_view s) {
    for (std::size_t i = 0; i < s.size() && at + i < bytes_.size(); ++i)
      bytes_[at + i] = static_cast<std::uint8_t>(s[i]);
  }
  void put32(std::size_t at, std::uint32_t v) {
    if (at + 4 <= bytes_.size()) putBe32(bytes_.data() + at, v);
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  // Bytes returned and available at 0 and 4, then as much as `receiver` holds.
  void deliver(Parameter& receiver, std::size_t length) {
    std::size_t n = std::min({length, receiver.size, bytes_.size()});
    put32(0, static_cast<std::uint32_t>(n));
    put32(4, static_cast<std::uint32_t>(bytes_.size()));
    std::memcpy(receiver.data, bytes_.data(), n);
  }

 private:
  std::vector<std::uint8_t> bytes_;
  int ccsid_;
};

// Reports an exception as the host APIs do: through the error-code structure when the caller
// passed one with room (bytes provided 8: bytes available only; 16 and more: the id, then the
// data), as an escape message when bytes provided is 0 or the structure is missing.
Outcome apiError(const Parameter* error, int ccsid, const std::string& id,
                 const std::string& data = {});

// The structure's bytes available back to 0 for a call that went well.
void apiSuccess(const Parameter* error);

}  // namespace emulated
