// Reading and writing the palettes file.
#include "dialogs/palettes.h"

#include "quiledit/textutil.h"

#include <climits>
#include <cstdio>
#include <sstream>

// The parser never asks for this line: it does not begin with "PALETTE:", so it is passed over
// like other text.
const char* const kPalettesHeader = "/* Quil Color Palettes - !DO NOT ALTER FORMAT! */";

namespace {
// Takes blanks off both ends, but not tabs; a line of blanks gives an empty string.
std::string stripped(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// A colour line: three words of at most three digits each; more words may follow.
bool colourLine(const std::string& line, PaletteColour& c) {
  std::istringstream in(stripped(line));
  unsigned values[3];
  for (unsigned& v : values) {
    std::string w;
    // Three digits at most keep stoul within range: "999" passes here and ends as 255, while "-1"
    // or "1000" makes the line bad.
    if (!(in >> w) || w.size() > 3 || w.find_first_not_of("0123456789") != std::string::npos)
      return false;
    v = static_cast<unsigned>(std::stoul(w));
  }
  // A value above 255 that passes the check is taken as 255, the most a part can be.
  auto part = [](unsigned v) { return static_cast<uint8_t>(v > 255 ? 255 : v); };
  c = {part(values[0]), part(values[1]), part(values[2])};
  return true;
}
}  // namespace

PaletteFile parsepalettes(const std::string& text) {
  PaletteFile out;
  std::vector<std::string> lines;
  {
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines.push_back(l);
    }
  }
  bool failed = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = stripped(lines[i].substr(0, 213));
    if (line.compare(0, 8, "PALETTE:") != 0) continue;
    Palette p;
    p.name = stripped(line.substr(8));
    bool good = true;
    int n = 0;
    // Colour lines are taken by position, the sixteen after the name; i moves along, so the outer
    // loop resumes after the last one used.
    for (; n < 16 && i + 1 < lines.size(); ++n) {
      std::string colour = lines[++i].substr(0, 18);
      if (!colourLine(colour, p.colours[n])) {
        good = false;
        ++n;
        break;
      }
    }
    if (!good) {
      ++out.badPalettes;
      // From here on the scan only counts further bad palettes; good ones that follow are left
      // out.
      failed = true;
      continue;
    }
    if (n < 16) break;  // the file ended inside the palette
    if (!failed) out.palettes.push_back(p);
  }
  return out;
}

std::string palettestext(const std::vector<Palette>& palettes) {
  std::string out = std::string(kPalettesHeader) + "\n";
  char line[32];
  for (const Palette& p : palettes) {
    if (p.deleted) continue;
    out += "PALETTE: " + p.name + "\n";
    for (const PaletteColour& c : p.colours) {
      // Parts 0, 128 and 255 give "  0 128 255", 11 characters, within the 18 that the parser
      // reads of a colour line.
      std::snprintf(line, sizeof line, "%3u %3u %3u\n", c.red, c.green, c.blue);
      out += line;
    }
  }
  return out;
}

std::string palettesfile(DocView* view, bool forWriting) {
  char found[PATH_MAX];
  if (findfile(view, "palettes", found, -1)) return found;
  if (!forWriting || !findfile(view, "PROFILE.QL", found, -1)) return {};
  std::string profile = found;
  size_t slash = profile.rfind('/');
  // "/home/u/PROFILE.QL" gives "/home/u/palettes"; a name without a slash gives plain "palettes".
  return slash == std::string::npos ? std::string("palettes") : profile.substr(0, slash + 1) + "palettes";
}
