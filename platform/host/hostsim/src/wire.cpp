/*
 * Turns typed values into the byte stream exchanged with the peer and into readable text for
 * diagnostics. Each value goes out as a two-byte type id followed by either a four-byte integer or
 * a four-byte length and that many bytes, all high byte first. Control messages consist of the id
 * alone.
 */
#include "hostsim/wire.h"

#include <cstdio>

namespace hostsim {

Datum Datum::integer(int32_t v) {
  Datum d;
  d.type = kInt;
  d.value = v;
  return d;
}

Datum Datum::text(std::string_view s) {
  Datum d;
  d.type = kStr;
  d.bytes.assign(s);
  d.bytes.push_back('\0');
  return d;
}

// Leaves bytes empty, so it encodes with length 0, whereas text("") holds one NUL and encodes with
// length 1.
Datum Datum::nullText() {
  Datum d;
  d.type = kStr;
  return d;
}

Datum Datum::opaque(std::string_view b) {
  Datum d;
  d.type = kOpaque;
  d.bytes.assign(b);
  return d;
}

// Cuts or blank-pads to exactly width characters before the NUL is added: "ab" at width 4 becomes
// "ab", two blanks and a NUL, 5 bytes.
Datum Datum::field(std::string_view s, size_t width) {
  std::string f(s.substr(0, width));
  f.resize(width, ' ');
  return text(f);
}

// Stops at the first NUL, so a null text and an empty one both give "".
std::string Datum::str() const {
  size_t n = bytes.find('\0');
  return n == std::string::npos ? bytes : bytes.substr(0, n);
}

void putU16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v & 0xff));
}

void putI32(std::string& out, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((u >> shift) & 0xff));
}

// Widening to unsigned before shifting keeps a high first byte from overflowing a signed int; p
// must have four readable bytes.
int32_t getI32(const unsigned char* p) {
  return static_cast<int32_t>((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
                              (uint32_t{p[2]} << 8) | uint32_t{p[3]});
}

void encode(const Datum& d, std::string& out) {
  putU16(out, d.type);
  if (d.type == kInt) {
    putI32(out, d.value);
    return;
  }
  // The length counts the terminating NUL, so text("ab") sends 3.
  putI32(out, static_cast<int32_t>(d.bytes.size()));
  out += d.bytes;
}

std::string encode(const Datum& d) {
  std::string out;
  encode(d, out);
  return out;
}

void encodeControl(uint16_t id, std::string& out) { putU16(out, id); }

std::string typeidInterpretation(int id) {
  switch (id) {
    case kNull: return "<null>";
    case kMethodCall: return "<remote method call>";
    case kProcCall: return "<remote procedure call>";
    case kMethodBinding: return "<method binding>";
    case kProcBinding: return "<procedure binding>";
    case kClosing: return "<notification - remote terminus closing>";
    case kClosed: return "<notification - remote terminus closed>";
    case kInt: return "<network integer>";
    case kStr: return "<network string>";
    case kOpaque: return "<network opaque>";
    default: return "<unknown: id = " + std::to_string(id) + ">";
  }
}

std::string describe(const Datum& d) {
  char buf[8];
  if (d.type == kInt) return "int:" + std::to_string(d.value);
  if (d.type == kOpaque) {
    std::string s = "opaque:";
    for (unsigned char c : d.bytes) {
      std::snprintf(buf, sizeof buf, "%02x", c);
      s += buf;
    }
    return s;
  }
  // Must precede the back() calls below, which are undefined on an empty string.
  if (d.bytes.empty()) return "str:(null)";
  std::string s = "str:";
  // The terminating NUL is implied; any other byte outside printable ASCII is escaped.
  std::string_view body(d.bytes);
  if (body.back() == '\0') body.remove_suffix(1);
  for (unsigned char c : body) {
    if (c >= 0x20 && c < 0x7f && c != '\\' && c != '\t') {
      s.push_back(static_cast<char>(c));
    } else {
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      s += buf;
    }
  }
  if (d.bytes.back() != '\0') s += "\\(unterminated)";
  return s;
}

}  // namespace hostsim
