// Code page 1252 and UTF-8, both ways.
#include "front.h"

namespace corvel {

namespace detail {
const char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace detail

namespace {

void putUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The code point of the UTF-8 text at i, and i past it. A sequence that is not well formed is
// U+FFFD for its first byte alone, so that each byte of it counts as one (the rest are read
// again, and a stray continuation byte is one too).
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
  const std::size_t start = i;
  const unsigned char b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  int need;
  unsigned char lo = 0x80, hi = 0xBF;  // the first continuation byte's range: no overlong forms,
  char32_t c;                          // no surrogates, nothing above U+10FFFF
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    c = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    c = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0xFFFD;
  }
  for (int k = 0; k < need; ++k) {
    const unsigned char n = i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
    if (n < lo || n > hi) {
      i = start + 1;
      return 0xFFFD;
    }
    lo = 0x80;
    hi = 0xBF;
    c = (c << 6) | (n & 0x3F);
    ++i;
  }
  return c;
}

}  // namespace

std::string cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const unsigned char b = static_cast<unsigned char>(ch);
    char32_t c = b;
    if (b >= 0x80 && b < 0xA0) c = detail::kCp1252High[b - 0x80] ? detail::kCp1252High[b - 0x80] : 0xFFFD;
    putUtf8(out, c);
  }
  return out;
}

std::string utf8ToCp1252(std::string_view text, char replacement) {
  std::string out;
  out.reserve(text.size());
  // A byte order mark at the start is no text.
  std::size_t i = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (i < text.size()) {
    const char32_t c = nextCodePoint(text, i);
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    char found = 0;
    for (int k = 0; k < 32; ++k)
      if (detail::kCp1252High[k] && detail::kCp1252High[k] == c) found = static_cast<char>(0x80 + k);
    if (found) out.push_back(found);
    else if (replacement) out.push_back(replacement);
  }
  return out;
}

}  // namespace corvel
