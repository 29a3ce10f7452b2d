// Routines the prompter dialogs share to read and check what the user typed: host object
// names, library-qualified list entries, target releases and descriptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "prompters/record.h"

namespace prompters {

// What the checks need of an entry control (a combination box): its text and, for the special
// values, its list items. The dialogs wrap their class-library controls in it.
class NameControl {
 public:
  virtual ~NameControl() = default;
  virtual std::string text() const = 0;
  virtual std::size_t itemCount() const = 0;
  virtual std::string itemText(std::size_t index) const = 0;
};

// Results of the checks.
inline constexpr int16_t kTypedName = -1;         // checkObjectName: a valid typed name
inline constexpr int16_t kEmptyName = -2;         // checkObjectName: the text is empty
inline constexpr int16_t kValid = -3;             // checkQualifiedName, checkTargetRelease
inline constexpr int16_t kInvalid = -4;           // checkObjectName, checkTargetRelease
inline constexpr int16_t kBadNamePart = -5;       // checkQualifiedName
inline constexpr int16_t kBadLibraryPart = -6;    // checkQualifiedName
inline constexpr int16_t kContainsBlank = 0;      // checkQualifiedName

// Longest host object name.
inline constexpr std::size_t kMaxObjectName = 10;

// White space as the C library classifies it: blank, tab, LF, VT, FF, CR.
std::string trimLeading(std::string_view text);
std::string trimTrailing(std::string_view text);
std::string trimText(std::string_view text);  // both ends

std::string upperCase(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// Whether a text is already one quoted string of the host's commands: a single quote at each
// end and every quote between them doubled. A lone quote inside would end the string early and
// let the rest of the text become part of the command.
inline bool isQuotedString(std::string_view text) {
  if (text.size() < 2 || text.front() != '\'' || text.back() != '\'') return false;
  std::string_view inner = text.substr(1, text.size() - 2);
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] != '\'') continue;
    if (i + 1 >= inner.size() || inner[i + 1] != '\'') return false;
    ++i;
  }
  return true;
}

// A text that is already a quoted string (isQuotedString) stays as it is; any other text is put
// between single quotes with every quote inside doubled.
std::string quoteText(std::string_view text);

// Checks one host object name. With a control, its text (trimmed at both ends) is the name;
// without one, `name` holds it. Returns the index of the matching special value (the control's
// own items ignoring case, or the first `count` table entries exactly), kTypedName for a valid
// name, kEmptyName or kInvalid. On a match or a valid name `name` is upper-cased, except a
// quoted name, which stays as typed. With `generic` 1 a final "*" is left out of the check.
int16_t checkObjectName(const NameControl* control, const char* objectInfo, std::string& name,
                        ValueTable table, int count, int generic);

// Checks one list entry of the form library "/" name or name alone; kValid when both parts
// pass checkObjectName with their special values.
int16_t checkQualifiedName(const char* objectInfo, std::string_view entry, ValueTable names,
                           ValueTable libraries, int nameCount, int libraryCount, int generic);

// A release of the form "V?R?M?" with digits, exactly six characters, any case: kValid;
// anything else, or no control, kInvalid. The control's text is not changed.
int16_t checkTargetRelease(const NameControl* control);

}  // namespace prompters
