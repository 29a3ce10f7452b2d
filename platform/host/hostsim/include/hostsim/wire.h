// The simulator's own codec of the host line: typed datums behind a 16-bit big-endian type
// identifier, and the bare control identifiers that start calls, bindings and the closing
// notifications. Nothing frames a message; the reader knows what each procedure carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace hostsim {

enum TypeId : uint16_t {
  kNull = 0,
  kMethodCall = 1,
  kProcCall = 2,
  kMethodBinding = 3,
  kProcBinding = 4,
  kClosing = 5,
  kClosed = 6,
  kInt = 500,
  kStr = 501,
  kOpaque = 502,
};

// Largest payload the simulator accepts from a peer; a longer datum ends the line before any
// buffer is made for it.
constexpr size_t kMaxDatumLength = 1 << 20;

// A failure of the conversation, numbered as the transport numbers it (101 dropped line,
// 107 wrong parameter type, 111 unknown procedure, 2 everything else).
struct WireError : std::runtime_error {
  int number;
  WireError(int n, const std::string& text) : std::runtime_error(text), number(n) {}
};

// One value datum. A netstr keeps its payload as sent, the terminating NUL included.
struct Datum {
  uint16_t type = kInt;
  int32_t value = 0;  // netint
  std::string bytes;  // netstr and netopaq payload

  static Datum integer(int32_t v);
  static Datum text(std::string_view s);  // netstr: the text and its NUL
  static Datum nullText();                // netstr of length 0
  static Datum opaque(std::string_view b);
  // A fixed-width host field: exactly `width` characters, blank-padded or cut, and the NUL.
  static Datum field(std::string_view s, size_t width);

  // The text of a netstr without its terminating NUL (up to the first NUL).
  std::string str() const;
  bool operator==(const Datum&) const = default;
};

void putU16(std::string& out, uint16_t v);
void putI32(std::string& out, int32_t v);
int32_t getI32(const unsigned char* p);

// The bytes of a datum on the wire: identifier, then its payload.
void encode(const Datum& d, std::string& out);
std::string encode(const Datum& d);
// A bare control identifier (0 to 6).
void encodeControl(uint16_t id, std::string& out);

// The text for a type identifier, as diagnostics print it.
std::string typeidInterpretation(int id);

// The form a datum takes in the call record: "int:5", "str:abc", "str:(null)", "opaque:0a0b".
// Bytes outside printable ASCII appear as \xNN.
std::string describe(const Datum& d);

}  // namespace hostsim
