// Rewriting the font lines of a type profile.
#include "dialogs/type_profile.h"

#include "commands/setquery/setquery.h"
#include "quiledit/textutil.h"

#include <strings.h>

#include <climits>
#include <cstring>
#include <vector>

// Works out the new text of a type's profile and which file it belongs in; reading and writing the
// file is left to the caller. The text is split into lines that remember their own line ends, the
// font lines are dropped and the rest is joined again unchanged. withfontlines then appends fresh
// lines, so font lines scattered through a profile gather at its end.
const char* const kTypeProfileHeader = "/* QLU created by QUIL for font changes */";

namespace {
struct Line {
  std::string text;  // without its line end
  std::string end;   // "\n", "\r\n" or none (the last line)
};

// Joining text and end of each line gives the input back exactly: "a\r\nb" becomes "a" with "\r\n"
// and "b" with no end. Empty text gives no lines.
std::vector<Line> linesOf(const std::string& text) {
  std::vector<Line> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    Line l;
    if (nl == std::string::npos) {
      l.text = text.substr(at);
      at = text.size();
    } else {
      l.text = text.substr(at, nl - at);
      l.end = "\n";
      at = nl + 1;
    }
    if (!l.text.empty() && l.text.back() == '\r') {
      l.text.pop_back();
      l.end = "\r" + l.end;
    }
    out.push_back(l);
  }
  return out;
}

// The class a font line names: one character, or SPACE for class 12; -1 otherwise.
int classOf(const std::string& line) {
  // The line must have passed isfontline, or there may be no name to find. In "'SET FONT.A BOLD
  // 2/1'" the name starts at 10 and ends at the blank at 11.
  size_t at = line.find_first_not_of(' ') + std::strlen("'SET FONT.");
  size_t end = line.find_first_of(" '", at);
  std::string name = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
  if (name.size() == 1) return static_cast<unsigned char>(name[0]);
  if (strcasecmp(name.c_str(), "SPACE") == 0) return 12;
  return -1;
}

bool namedClass(int c) {
  for (uint8_t n : fontval)
    if (n == c) return true;
  return false;
}
}  // namespace

bool isfontline(const std::string& line) {
  size_t at = line.find_first_not_of(' ');
  return at != std::string::npos && strncasecmp(line.c_str() + at, "'SET FONT.", 10) == 0;
}

std::string fontline(int c, uint16_t value) {
  if (c < 0 || c > 255 || value == NOFONT || (c >= 'a' && c <= 'z') || (c != 12 && namedClass(c)))
    return {};
  // Colours are written from 1: class 'A' with 0x8021 gives "'SET FONT.A UNDERLINE 2/3'".
  std::string out = "'SET FONT.";
  out += c == 12 ? std::string("SPACE") : std::string(1, static_cast<char>(c));
  if (value & FONT_REVERSE) out += " REVERSE";
  if (value & FONT_UNDERLINE) out += " UNDERLINE";
  if (value & FONT_ITALIC) out += " ITALIC";
  if (value & FONT_BOLD) out += " BOLD";
  out += " " + std::to_string((value & FONT_FOREGROUND) + 1) + "/" +
         std::to_string(((value & FONT_BACKGROUND) >> 4) + 1) + "'";
  return out;
}

std::string withfontlines(const std::string& text, bool made, const uint16_t edited[256],
                          const uint16_t own[256], bool changed[256]) {
  std::vector<Line> lines = linesOf(text);
  // New lines take the first line's ending, so a profile with "\r\n" keeps it throughout.
  std::string newline = !lines.empty() && !lines.front().end.empty() ? lines.front().end : "\n";
  std::string out;
  if (made) out = std::string(kTypeProfileHeader) + newline;
  bool ended = true;
  for (const Line& l : lines) {
    if (isfontline(l.text)) {
      if (int c = classOf(l.text); c >= 0) changed[c] = true;
      continue;
    }
    out += l.text + l.end;
    ended = !l.end.empty();
  }
  // Without this the first font line would be joined to a last line that had no end.
  if (!ended) out += newline;
  for (int c = 0; c < 256; ++c) {
    // A class back at the document's own value gets no line, and its old one is already dropped.
    if (edited[c] == own[c]) continue;
    changed[c] = true;
    std::string line = fontline(c, edited[c]);
    if (!line.empty()) out += line + newline;
  }
  return out;
}

std::string withoutfontlines(const std::string& text) {
  std::string out;
  for (const Line& l : linesOf(text))
    if (!isfontline(l.text)) out += l.text + l.end;
  return out;
}

std::string fonttype(const Document* d) {
  if (!d) return {};
  if (d->docType && !allblnk(d->docType)) return d->docType;
  if (d->profileName && !allblnk(d->profileName)) return d->profileName;
  return {};
}

std::string typeprofilename(DocView* view, const std::string& type, bool& made) {
  char found[PATH_MAX];
  made = false;
  if (findfile(view, (type + ".QLU").c_str(), found, -1)) return found;
  made = true;
  if (findfile(view, (type + ".QLL").c_str(), found, -1)) {
    std::string p = found;
    return p.substr(0, p.rfind('.') + 1) + "QLU";
  }
  if (findfile(view, "PROFILE.QL", found, -1)) {
    std::string p = found;
    // "/x/PROFILE.QL" and type "abc" give "/x/abc.QLU". Without a slash rfind + 1 wraps to 0,
    // leaving just the file name.
    return p.substr(0, p.rfind('/') + 1) + type + ".QLU";
  }
  return type + ".QLU";
}
