#pragma once
// The font lines of a document type's user profile ("<type>.QLU"): the SET FONT lines the
// tokens dialog owns there, rewritten when fonts change and removed for the defaults.
#include "quiledit/records.h"

#include <cstdint>
#include <string>

extern const char* const kTypeProfileHeader;

// Font value bits.
enum : uint16_t {
  FONT_FOREGROUND = 0x000F, FONT_BACKGROUND = 0x00F0, FONT_BOLD = 0x1000, FONT_ITALIC = 0x2000,
  FONT_REVERSE = 0x4000, FONT_UNDERLINE = 0x8000,
};

// Whether a profile line is a font line: "'SET FONT." after leading blanks, in any case.
bool isfontline(const std::string& line);
// The font line of a class, or empty when the class gets none (no font, a lower-case letter, a
// named class other than SPACE).
std::string fontline(int fontClass, uint16_t value);

// The profile's new text: its lines without the font lines, then a font line for each class
// whose edited value differs from the document's own. `text` empty and `made` true: a new
// file, which starts with the header line. `changed` gets the classes marked changed.
std::string withfontlines(const std::string& text, bool made, const uint16_t edited[256],
                          const uint16_t own[256], bool changed[256]);
// The profile's text without its font lines.
std::string withoutfontlines(const std::string& text);

// The type whose profile keeps the fonts: the document's type, else its second type name;
// empty when both are blank.
std::string fonttype(const Document* document);
// The profile of the type along the editor path; `made` tells that it was not found, and the
// name is where a new one goes (beside "<type>.QLL", else beside PROFILE.QL, else here).
std::string typeprofilename(DocView* view, const std::string& type, bool& made);
