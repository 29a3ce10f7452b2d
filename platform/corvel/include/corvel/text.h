// Text handed to the window layer. Controls, titles, menus and message boxes take UTF-8. Text
// drawn through a graphic context and clipboard text may instead be bytes in the workstation code
// page 1252, the editor's own text; these helpers convert between the two.
#pragma once

#include <string>
#include <string_view>

namespace corvel {

enum class ITextEncoding { utf8, cp1252 };

// Bytes in code page 1252 to UTF-8; the five undefined bytes map to U+FFFD.
std::string cp1252ToUtf8(std::string_view bytes);
// UTF-8 to code page 1252; characters the code page lacks become `replacement`.
std::string utf8ToCp1252(std::string_view text, char replacement = '?');

}  // namespace corvel
