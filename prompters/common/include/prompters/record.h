// Building blocks of the prompters' settings records. The records cross to the calling toolset
// program, which stores them between prompts, so every field has a fixed width and place:
// little-endian integers, NUL-ended texts inside their fields, no padding.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "settings records are stored little-endian and read in place");

namespace prompters {

// One keyword's special values in stored order: a stored selector is a position in it.
using ValueTable = std::span<const char* const>;

// Selector value that stands for the typed text in the field after the selector.
inline constexpr int16_t kTypedText = -1;

// A packed list of library "/" name entries: count, 2 reserved bytes, byte length of the
// entries (terminators included), then the NUL-ended entries back to back, the rest zero.
template <std::size_t N>
struct PackedList {
  uint16_t count;
  uint16_t reserved;
  uint32_t length;
  char entries[N];
};
static_assert(sizeof(PackedList<1100>) == 1108);
static_assert(offsetof(PackedList<1100>, length) == 4 && offsetof(PackedList<1100>, entries) == 8);

// The table entry at a selector, or the empty text for a selector outside the table (a record
// handed in by a caller may hold anything).
inline std::string_view tableValue(ValueTable table, int selector) {
  if (selector < 0 || static_cast<std::size_t>(selector) >= table.size()) return {};
  return table[static_cast<std::size_t>(selector)];
}

// The text of a fixed-width field: up to its NUL, never beyond the field.
template <std::size_t N>
std::string_view fieldText(const char (&field)[N]) {
  return {field, ::strnlen(field, N)};
}

// Stores a text into a fixed-width field, cut to leave room for the terminator; the rest of
// the field is zeroed.
template <std::size_t N>
void setFieldText(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size() < N ? text.size() : N - 1);
}

// Entries of a packed list in stored order: `count` of them, as far as the area holds them.
template <std::size_t N>
std::vector<std::string> unpackList(const PackedList<N>& list) {
  std::vector<std::string> items;
  std::size_t pos = 0;
  for (unsigned i = 0; i < list.count && pos < N; ++i) {
    std::size_t len = ::strnlen(list.entries + pos, N - pos);
    items.emplace_back(list.entries + pos, len);
    pos += len + 1;
  }
  return items;
}

// Writes items into a packed list: the area is zeroed, then the items are stored in order with
// their terminators while they fit; count and length describe what was stored. Returns the
// number of items stored (fewer than given only when the area is full).
template <std::size_t N>
std::size_t packList(PackedList<N>& list, std::span<const std::string> items) {
  std::memset(list.entries, 0, N);
  std::size_t pos = 0, stored = 0;
  for (const std::string& item : items) {
    if (item.size() + 1 > N - pos || stored == 0xFFFF) break;
    std::memcpy(list.entries + pos, item.data(), item.size());
    pos += item.size() + 1;
    ++stored;
  }
  list.count = static_cast<uint16_t>(stored);
  list.reserved = 0;
  list.length = static_cast<uint32_t>(pos);
  return stored;
}

}  // namespace prompters
