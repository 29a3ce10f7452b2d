// Pieces of a command template that the three builders write alike: selector values, typed
// texts, quoted descriptions, library-qualified names and packed lists.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "prompters/record.h"
#include "prompters/template_writer.h"

namespace prompters {

// The table value at the selector.
inline void putValue(TemplateWriter& w, int selector, ValueTable table) {
  w.put(tableValue(table, selector));
}

// The typed text for selector -1, else the table value.
template <std::size_t N>
void putValueOrText(TemplateWriter& w, int selector, const char (&text)[N], ValueTable table) {
  w.put(selector == kTypedText ? fieldText(text) : tableValue(table, selector));
}

// A typed description as quoteText writes it, built on the stack: the builders allocate
// nothing while they write.
template <std::size_t N>
void putQuoted(TemplateWriter& w, const char (&field)[N]) {
  std::string_view text = fieldText(field);
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
    w.put(text);
    return;
  }
  char out[2 * N + 3];
  std::size_t n = 0;
  out[n++] = '\'';
  for (char c : text) {
    out[n++] = c;
    if (c == '\'') out[n++] = '\'';
  }
  out[n++] = '\'';
  w.put({out, n});
}

// Library "/" name. No library part when the library selector is -1 with an empty text; the
// library table entry at `libraryAsL` (the source library) is written "&L" and the name table
// entry at `nameAsM` (the source member) "&M".
template <std::size_t L, std::size_t M>
void putQualifiedName(TemplateWriter& w, int librarySelector, const char (&libraryText)[L],
                      ValueTable libraries, int nameSelector, const char (&nameText)[M],
                      ValueTable names, int libraryAsL = 0, int nameAsM = -2) {
  std::string_view library = fieldText(libraryText);
  if (!(librarySelector == kTypedText && library.empty())) {
    if (librarySelector == kTypedText)
      w.put(library);
    else if (librarySelector == libraryAsL)
      w.put("&L");
    else
      w.put(tableValue(libraries, librarySelector));
    w.put("/");
  }
  if (nameSelector == kTypedText)
    w.put(fieldText(nameText));
  else if (nameSelector == nameAsM)
    w.put("&M");
  else
    w.put(tableValue(names, nameSelector));
}

// One list entry and its blank; an entry holding "*SRCLIB" is written "&L/" and the entry from
// its ninth character on.
inline void putListEntry(TemplateWriter& w, std::string_view entry) {
  if (entry.find("*SRCLIB") != std::string_view::npos) {
    w.put("&L/");
    w.put(entry.size() > 8 ? entry.substr(8) : std::string_view{});
  } else {
    w.put(entry);
  }
  w.put(" ");
}

// The entries of a packed list, `count` of them as far as the area holds them. With
// `firstMustHoldText` nothing is written when the first entry is empty.
template <std::size_t N>
void putList(TemplateWriter& w, const PackedList<N>& list, bool firstMustHoldText) {
  std::size_t pos = 0;
  for (unsigned i = 0; i < list.count && pos < N; ++i) {
    std::size_t len = ::strnlen(list.entries + pos, N - pos);
    if (i == 0 && firstMustHoldText && len == 0) return;
    putListEntry(w, {list.entries + pos, len});
    pos += len + 1;
  }
}

}  // namespace prompters
