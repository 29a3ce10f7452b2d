#pragma once
// Words and numbers of definition file lines and persistent strings.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace partapi::detail {

struct Word {
  std::size_t begin;  // offset in the line
  std::string text;
};

// Blanks and tabs separate words.
inline bool isSeparator(char c) { return c == ' ' || c == '\t'; }

inline std::vector<Word> splitWords(std::string_view line) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isSeparator(line[i])) ++i;
    if (i >= line.size()) break;
    std::size_t b = i;
    while (i < line.size() && !isSeparator(line[i])) ++i;
    words.push_back(Word{b, std::string(line.substr(b, i - b))});
  }
  return words;
}

inline std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Word i (1-based) of the list, empty past the end.
inline std::string wordAt(const std::vector<Word>& w, std::size_t i) {
  return i >= 1 && i <= w.size() ? w[i - 1].text : std::string();
}

// A whole non-empty run of decimal digits that fits 32 bits; nothing otherwise (never wrapped).
inline std::optional<std::uint32_t> wholeNumber(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

// The leading digits as an unsigned number (none give 0), held at the 32-bit limit.
inline std::uint32_t leadingUnsigned(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && s[i] == '+') ++i;
  std::uint64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    v = std::min<std::uint64_t>(v * 10 + static_cast<unsigned>(s[i] - '0'), 0xFFFFFFFFull);
  return static_cast<std::uint32_t>(v);
}

// The leading signed number (none gives 0), held at the 32-bit limits.
inline std::int32_t leadingSigned(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    v = std::min<std::int64_t>(v * 10 + (s[i] - '0'), 0x80000000ll);
  if (negative) return static_cast<std::int32_t>(-v);
  return static_cast<std::int32_t>(std::min<std::int64_t>(v, 0x7FFFFFFFll));
}

// Every occurrence of `what` removed.
inline std::string removeAll(std::string s, std::string_view what) {
  for (std::size_t p; (p = s.find(what)) != std::string::npos;) s.erase(p, what.size());
  return s;
}

}  // namespace partapi::detail
