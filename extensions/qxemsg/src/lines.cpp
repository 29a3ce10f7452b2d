/*
 * Decides whether a line has one of three message shapes and picks out its severity, source
 * position, help id or file table entry. The form tests match the whole line against a wildcard
 * pattern, while the extracting functions run a local Scanner over it, each read resuming where
 * the last one stopped. A read that finds nothing gives an empty optional, which callers turn into
 * an empty or default result. No changeable state outlives a call, so the functions can be called
 * in any order.
 */
#include "lines.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace qxemsg {
namespace {

// A file name read from a line is never cut shorter than the platform's longest path.
constexpr size_t kPathWidth = PATH_MAX;

// The cast is needed because isspace is undefined for a negative char, which a byte above 127 can
// be.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The conversions of the C library's scan formats that the message forms use, reading from a
// view: each returns nothing where the format would stop.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : t_(text) {}
  void blanks() {
    while (at_ < t_.size() && isBlank(t_[at_])) ++at_;
  }
  // %Ns (width 0: no limit)
  std::optional<std::string> str(size_t width = 0) {
    // Blanks are skipped before the width starts to count. A cut word leaves its rest for the next
    // read: str(3) on "ZVX1234I" gives "ZVX" and leaves "1234I".
    blanks();
    size_t start = at_;
    while (at_ < t_.size() && !isBlank(t_[at_]) && (width == 0 || at_ - start < width)) ++at_;
    if (at_ == start) return std::nullopt;
    return std::string(t_.substr(start, at_ - start));
  }
  // %Nd; a value past int's range stays at its end, as the number still names no line.
  std::optional<int> number(size_t width = 0) {
    blanks();
    size_t start = at_, p = at_;
    // The sign counts toward the width too, since p has already moved past it when the digits are
    // read.
    auto room = [&] { return p < t_.size() && (width == 0 || p - start < width); };
    bool negative = false;
    if (room() && (t_[p] == '+' || t_[p] == '-')) negative = t_[p++] == '-';
    long long value = 0;
    size_t digits = 0;
    while (room() && std::isdigit(static_cast<unsigned char>(t_[p]))) {
      // Once value reaches INT_MAX it stops growing but the digits are still consumed, so the next
      // read starts after the whole number and the long long cannot overflow.
      if (value < INT_MAX) value = value * 10 + (t_[p] - '0');
      ++p;
      ++digits;
    }
    // A lone sign is not consumed, because at_ moves only once a digit has been seen; the blanks
    // before it stay skipped.
    if (digits == 0) return std::nullopt;
    at_ = p;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(negative ? -value : value);
  }
  // %c
  std::optional<char> character() {
    // Unlike str and number, this takes a blank as readily as any other character, so callers skip
    // blanks first where they must.
    if (at_ >= t_.size()) return std::nullopt;
    return t_[at_++];
  }
  bool literal(char c) {
    if (at_ < t_.size() && t_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

 private:
  // Only a view: the text scanned must outlive the Scanner.
  std::string_view t_;
  size_t at_ = 0;
};

}  // namespace

// Keeps only the last star seen. On a mismatch that star takes one more character and matching
// resumes just after it: "*b" on "abb" first pairs b with the middle character, finds text left
// over, then retries from the last one and succeeds.
bool matches(std::string_view pattern, std::string_view text) {
  size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The text is used up here, so whatever remains of the pattern may only be stars.
  return p == pattern.size();
}

bool isZvxForm(std::string_view text) { return matches("ZVX????I ? *", text); }
bool isParenForm(std::string_view text) {
  return matches("*(*) : *", text) || matches("*(*) RC: *", text);
}
bool isColonForm(std::string_view text) { return matches("*:*: *.", text); }
bool hasMessageForm(std::string_view text) {
  return isZvxForm(text) || isParenForm(text) || isColonForm(text);
}

std::optional<int> slotOfLetter(char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'I': return 0;
    case 'W': return 1;
    case 'E': return 2;
    case 'S': return 3;
    case 'T': return 4;
    default: return std::nullopt;
  }
}

std::optional<int> severitySlot(std::string_view text) {
  // The pattern needs at least eleven characters, so index 9 is within the text.
  if (isZvxForm(text)) {
    // The letter stands after the id and a blank; upper case only, as the compiler writes it.
    char c = text[9];
    if (c != 'I' && c != 'W' && c != 'E' && c != 'S' && c != 'T') return std::nullopt;
    return slotOfLetter(c);
  }
  // Tested before the colon form because a line can fit both: "x.c(12:3) : error a: b." has to
  // give 2 from its third word, not 5.
  if (isParenForm(text)) {
    static const char* const kNames[] = {"informational", "warning", "error", "severe", "fatal"};
    std::string w = word(text, 3, 19);
    for (int i = 0; i < 5; ++i)
      if (w == kNames[i]) return i;
    return 5;
  }
  if (isColonForm(text)) return 5;
  return std::nullopt;
}

std::string word(std::string_view text, int n, size_t width) {
  Scanner s(text);
  std::optional<std::string> w;
  for (int i = 0; i < n; ++i) {
    // Only the wanted word is cut. A width on an earlier word would leave its rest to be counted
    // as the next one.
    w = s.str(i + 1 == n ? width : 0);
    if (!w) return {};
  }
  return w ? *w : std::string();
}

std::optional<SourceRef> parenRef(std::string_view text) {
  Scanner s(text);
  auto first = s.str(kPathWidth);
  if (!first) return std::nullopt;
  size_t paren = first->rfind('(');
  if (paren == std::string::npos || paren == 0) return std::nullopt;
  Scanner after(std::string_view(*first).substr(paren + 1));
  auto line = after.number();
  if (!line) return std::nullopt;
  return SourceRef{first->substr(0, paren), *line};
}

std::optional<SourceRef> colonRef(std::string_view text) {
  Scanner s(text);
  auto first = s.str(kPathWidth);
  if (!first) return std::nullopt;
  size_t colon = first->find(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  Scanner after(std::string_view(*first).substr(colon + 1));
  auto line = after.number();
  if (!line) return std::nullopt;
  return SourceRef{first->substr(0, colon), *line};
}

ZvxRef zvxRef(std::string_view text) {
  ZvxRef ref;
  Scanner s(text);
  if (!s.literal('Z') || !s.literal('V') || !s.literal('X')) return ref;
  if (!s.number(4) || !s.literal('I')) return ref;
  s.blanks();
  if (!s.character()) return ref;
  auto line = s.number();
  if (!line) return ref;
  ref.line = *line;
  if (!s.literal('.')) return ref;
  if (auto key = s.str(19)) ref.key = *key;
  return ref;
}

std::optional<std::pair<std::string, std::string>> fileTableEntry(std::string_view text) {
  {
    // " %10s %*d.%*d %99s "
    Scanner s(text);
    auto key = s.str(10);
    // The numbers only have to be present. For "2 3.c" the second one fails at "c", and the scan
    // below starts afresh and gives key "2" and file "3.c".
    if (key && s.number() && s.literal('.') && s.number()) {
      if (auto file = s.str(kPathWidth)) return std::make_pair(*key, *file);
    }
  }
  // " %19s %99s "
  Scanner s(text);
  auto key = s.str(19);
  if (!key) return std::nullopt;
  auto file = s.str(kPathWidth);
  if (!file) return std::nullopt;
  return std::make_pair(*key, *file);
}

std::optional<HelpId> helpId(std::string_view text) {
  std::optional<HelpId> found;
  {
    // "%3s%4d%c %*s": a prefix, a number and one more character.
    Scanner s(text);
    auto prefix = s.str(3);
    if (prefix && s.number(4) && s.character()) {
      std::string id = word(text, 1);
      // Drops the character after the number, so "ZVX1234I" becomes "ZVX1234".
      if (id.size() > 7) id.erase(7, 1);
      found = HelpId{*prefix, id};
    }
  }
  {
    // "%*s : %*s %3s%4d: %*s": file : severity PREFIXnnnn: text.
    Scanner s(text);
    // literal does not skip blanks itself, hence the comma expression before it.
    if (s.str() && (s.blanks(), s.literal(':')) && s.str()) {
      auto prefix = s.str(3);
      if (prefix && s.number(4)) {
        std::string id = word(text, 4);
        if (!id.empty()) id.pop_back();
        // Replaces a result of the first form, which a file name can fit by chance: "ab.12.c(3) :
        // error ABC1234: text" ends as "ABC" and "ABC1234".
        found = HelpId{*prefix, id};
      }
    }
  }
  return found;
}

std::string withoutMessage(std::string text) {
  // Searching from the start each time also removes a "MESSAGE" that an earlier removal has joined
  // together.
  for (size_t at; (at = text.find("MESSAGE")) != std::string::npos;) text.erase(at, 7);
  return text;
}

}  // namespace qxemsg
