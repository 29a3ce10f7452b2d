#pragma once
// The palettes file: named sets of the sixteen editor colours, kept in the text file "palettes"
// along the editor path.
#include "commands/setquery/setquery.h"
#include "quiledit/records.h"

#include <string>
#include <vector>

struct Palette {
  std::string name;
  PaletteColour colours[16];
  bool deleted = false;
};

struct PaletteFile {
  std::vector<Palette> palettes;  // the good palettes before the first bad one, in file order
  int badPalettes = 0;            // palettes dropped for a bad colour line (message 576 each)
};

extern const char* const kPalettesHeader;

// Reads the palettes of a file's text.
PaletteFile parsepalettes(const std::string& text);
// The file's text: the header, then each palette not deleted.
std::string palettestext(const std::vector<Palette>& palettes);
// The palettes file along the editor path, or empty. For writing, a file not found goes beside
// PROFILE.QL; empty when that is not found either.
std::string palettesfile(DocView* view, bool forWriting);
