// Pieces of a command template that the three builders write alike: selector values, typed
// texts, quoted descriptions, library-qualified names and packed lists, and the keyword clauses
// built from them.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <tuple>

#include "prompters/checks.h"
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
  if (isQuotedString(text)) {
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

// The typed text quoted for selector -1, else the table value.
template <std::size_t N>
void putQuotedOrValue(TemplateWriter& w, int selector, const char (&text)[N], ValueTable table) {
  if (selector == kTypedText)
    putQuoted(w, text);
  else
    putValue(w, selector, table);
}

// A selector no stored 16-bit value can equal: no table entry is written as a variable.
inline constexpr int kNoVariable = INT_MIN;

// Library "/" name. No library part when the library selector is -1 with an empty text; the
// library table entry at `libraryAsL` (the source library) is written "&L" and the name table
// entry at `nameAsM` (the source member) "&M".
template <std::size_t L, std::size_t M>
void putQualifiedName(TemplateWriter& w, int librarySelector, const char (&libraryText)[L],
                      ValueTable libraries, int nameSelector, const char (&nameText)[M],
                      ValueTable names, int libraryAsL = 0, int nameAsM = kNoVariable) {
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

// The three-state choices of one keyword, each set one (not 2, the command's default) as its
// table's value and a blank.
template <std::size_t N, class Tables>
void putChoices(TemplateWriter& w, const int16_t (&choices)[N], const Tables& tables) {
  static_assert(std::tuple_size_v<Tables> == N, "one table per choice");
  for (std::size_t i = 0; i < N; ++i) {
    if (choices[i] == 2) continue;
    putValue(w, choices[i], tables[i]);
    w.put(" ");
  }
}

// Keyword clauses: `open` (" KEYWORD(") and the value, then `close`, which is ")" or ") " as
// each keyword has it. A clause is left out while its selector holds the command's default.

// A table value; `omitted` is the selector of the default (*CMDDFT, first or last in a table).
inline void putValueClause(TemplateWriter& w, std::string_view open, int selector, int omitted,
                           ValueTable table, std::string_view close) {
  if (selector == omitted) return;
  w.put(open);
  putValue(w, selector, table);
  w.put(close);
}

// A table value or, for selector -1, the typed text; left out for selector 0.
template <std::size_t N>
void putValueOrTextClause(TemplateWriter& w, std::string_view open, int selector,
                          const char (&text)[N], ValueTable table, std::string_view close) {
  if (selector == 0) return;
  w.put(open);
  putValueOrText(w, selector, text, table);
  w.put(close);
}

// A table value or, for selector -1, the typed text quoted; left out for selector 0.
template <std::size_t N>
void putQuotedOrValueClause(TemplateWriter& w, std::string_view open, int selector,
                            const char (&text)[N], ValueTable table, std::string_view close) {
  if (selector == 0) return;
  w.put(open);
  putQuotedOrValue(w, selector, text, table);
  w.put(close);
}

// A qualified name as putQualifiedName writes it, closed by ") "; left out for name selector 0.
template <std::size_t L, std::size_t M>
void putQualifiedClause(TemplateWriter& w, std::string_view open, int librarySelector,
                        const char (&libraryText)[L], ValueTable libraries, int nameSelector,
                        const char (&nameText)[M], ValueTable names, int libraryAsL = 0,
                        int nameAsM = kNoVariable) {
  if (nameSelector == 0) return;
  w.put(open);
  putQualifiedName(w, librarySelector, libraryText, libraries, nameSelector, nameText, names,
                   libraryAsL, nameAsM);
  w.put(") ");
}

// Three-state choices closed by ")"; left out while every choice is 2.
template <std::size_t N, class Tables>
void putChoicesClause(TemplateWriter& w, std::string_view open, const int16_t (&choices)[N],
                      const Tables& tables) {
  bool anySet = false;
  for (int16_t c : choices) anySet = anySet || c != 2;
  if (!anySet) return;
  w.put(open);
  putChoices(w, choices, tables);
  w.put(")");
}

// BNDSRVPGM and BNDDIR: "*NONE) " for selector 1, else the list's entries and ")"; left out for
// selector 0. With `emptyIsNone` (the update prompter) an empty list is "*NONE" too; the bind
// prompter writes the empty clause.
template <std::size_t N>
void putBindingListClause(TemplateWriter& w, std::string_view open, int selector,
                          const PackedList<N>& list, bool emptyIsNone) {
  if (selector == 0) return;
  w.put(open);
  if (selector == 1 || (emptyIsNone && list.count == 0)) {
    w.put("*NONE) ");
  } else {
    putList(w, list, false);
    w.put(")");
  }
}

}  // namespace prompters
