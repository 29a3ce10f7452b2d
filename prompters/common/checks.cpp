#include "prompters/checks.h"

#include <cctype>

#include "prompters/namecheck.h"

namespace prompters {

namespace {
bool isWhite(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
}  // namespace

std::string trimLeading(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isWhite(text[i])) ++i;
  return std::string(text.substr(i));
}

std::string trimTrailing(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && isWhite(text[n - 1])) --n;
  return std::string(text.substr(0, n));
}

std::string trimText(std::string_view text) { return trimTrailing(trimLeading(text)); }

std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

std::string quoteText(std::string_view text) {
  if (isQuotedString(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() * 2 + 2);
  out += '\'';
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  out += '\'';
  return out;
}

int16_t checkObjectName(const NameControl* control, const char* objectInfo, std::string& name,
                        ValueTable table, int count, int generic) {
  if (control) name = trimText(control->text());
  if (name.size() > kMaxObjectName) return kInvalid;
  if (name.empty()) return kEmptyName;

  if (!table.empty()) {
    if (control) {
      for (std::size_t i = 0; i < control->itemCount(); ++i) {
        if (equalsIgnoringCase(control->itemText(i), name)) {
          name = upperCase(name);
          return static_cast<int16_t>(i);
        }
      }
    } else {
      std::size_t n = count < 0 ? 0 : static_cast<std::size_t>(count);
      if (n > table.size()) n = table.size();
      for (std::size_t i = 0; i < n; ++i) {
        if (name == table[i]) {
          name = upperCase(name);
          return static_cast<int16_t>(i);
        }
      }
    }
  }

  std::string checked = name;
  if (generic == 1 && checked.back() == '*') checked.pop_back();
  char scratch[14] = {};
  if (namecheck::VfyKOSName(objectInfo, checked.c_str(), 1, scratch) != 0) return kInvalid;

  if (name.front() != '"') name = upperCase(name);
  return kTypedName;
}

int16_t checkQualifiedName(const char* objectInfo, std::string_view entry, ValueTable names,
                           ValueTable libraries, int nameCount, int libraryCount, int generic) {
  std::string copy = trimText(upperCase(entry));
  if (copy.find(' ') != std::string::npos) return kContainsBlank;

  std::size_t slash = copy.find('/');
  if (slash != std::string::npos) {
    std::string library = copy.substr(0, slash);
    int16_t r = checkObjectName(nullptr, objectInfo, library, libraries, libraryCount, 0);
    if (r == kInvalid || r == kEmptyName) return kBadLibraryPart;
    std::string name = copy.substr(slash + 1);
    r = checkObjectName(nullptr, objectInfo, name, names, nameCount, generic);
    if (r == kInvalid || r == kEmptyName) return kBadNamePart;
  } else {
    int16_t r = checkObjectName(nullptr, objectInfo, copy, names, nameCount, generic);
    if (r == kInvalid || r == kEmptyName) return kBadNamePart;
  }
  return kValid;
}

int16_t checkTargetRelease(const NameControl* control) {
  if (!control) return kInvalid;
  std::string text = upperCase(control->text());
  if (text.size() != 6 || text[0] != 'V' || text[2] != 'R' || text[4] != 'M') return kInvalid;
  for (std::size_t i : {1u, 3u, 5u})
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return kInvalid;
  return kValid;
}

}  // namespace prompters
