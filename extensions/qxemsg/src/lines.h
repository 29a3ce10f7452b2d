#pragma once
// The forms of compiler message lines and what they say, read with bounded scanning: no word
// is ever copied into a fixed buffer.
#include <optional>
#include <string>
#include <string_view>

namespace qxemsg {

// '*' any run of characters, '?' any one; case counts.
bool matches(std::string_view pattern, std::string_view text);
// A line has the form of a compiler message.
bool hasMessageForm(std::string_view text);
bool isZvxForm(std::string_view text);
bool isParenForm(std::string_view text);  // "*(*) : *" or "*(*) RC: *"
bool isColonForm(std::string_view text);  // "*:*: *."

// Severity slot of a message line: 0 informational .. 4 fatal, 5 not named; nothing when the
// line is no message or names an unknown ZVX severity letter.
std::optional<int> severitySlot(std::string_view text);
// The slot of a severity letter I W E S T; nothing for any other.
std::optional<int> slotOfLetter(char letter);

// The n-th blank-separated word (from 1), cut at `width` characters when width > 0.
std::string word(std::string_view text, int n, size_t width = 0);

// Where a message says its source is.
struct SourceRef {
  std::string file;
  int line = 0;
};
// "x.c(12:3) : ..." and "x.c(12) RC: ...".
std::optional<SourceRef> parenRef(std::string_view text);
// "x.c:12: text.".
std::optional<SourceRef> colonRef(std::string_view text);
// A ZVX message's line and file table key: "ZVX1234I E 12.3 ..." gives 12 and "3".
struct ZvxRef {
  int line = 0;
  std::string key = "1";
};
ZvxRef zvxRef(std::string_view text);
// A line of the listing's file table: its key and file name, when the line has that form.
std::optional<std::pair<std::string, std::string>> fileTableEntry(std::string_view text);

// The help entry of a message line: the book prefix and the message id.
struct HelpId {
  std::string prefix;
  std::string id;
};
std::optional<HelpId> helpId(std::string_view text);

// Removes every "MESSAGE" from a class text, the rest left as it stands.
std::string withoutMessage(std::string text);

}  // namespace qxemsg
