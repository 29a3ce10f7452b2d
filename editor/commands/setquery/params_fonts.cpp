// Class, font and symbol parameters: the class names of a document and the class masks of a
// view, what each font character looks like, faces, the palette, overlays, symbols and the fill,
// pad and blank characters.
#include <strings.h>

#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "commands/setquery/params_common.h"
#include "commands/setquery/setquery.h"
#include "commands/setquery/settings_store.h"
#include "commands/tables.h"
#include "commands/hooks.h"


extern "C" {
// The attribute word that marks a position without a font of its own. It is a variable: setFont on
// position 15 replaces it, so compare with NOFONT and not with the number. In setFont's layout
// 0x81 is colour index 1 in the low four bits and 8 in the next four, which QUERY would write as
// 2/9.
uint16_t NOFONT = 0x81;
// The fixed font characters of the font classes, in keyword row 3 order.
const uint8_t fontval[16] = {1, 2, 4, 6, 5, 7, 8, 9, 10, 18, 16, 17, 12, 13, 14, 15};
// colourNumber searches this in order and takes the first entry the word abbreviates, so order
// decides shared beginnings: "GRE" gives GREEN (2), while "GREY" in full gives 8. Several names
// may share one number.
const AttEntry atttab[13] = {{"BLACK", 0},     {"BLUE", 1}, {"GREEN", 2},   {"CYAN", 3},
                             {"TURQUOISE", 3}, {"RED", 4},  {"MAGENTA", 5}, {"PINK", 5},
                             {"BROWN", 6},     {"GREY", 8}, {"GRAY", 8},    {"YELLOW", 14},
                             {"WHITE", 15}};
// setColour writes a changed palette entry to cols.colours as well as to paletteColours; a change
// made to one of them alone would leave the two apart.
ColsTable cols = {
    {"Black", "Blue", "Green", "Cyan", "Red", "Pink", "Brown", "Light Grey", "Grey", "Bright Blue",
     "Bright Green", "Bright Cyan", "Bright Red", "Bright Pink", "Yellow", "White"},
    {},
    {7, 9, 12, 13, 10, 11, 14, 15, 8, 1, 4, 5, 2, 3, 6, 0}};
}

#include "commands/keys.h"

namespace setquery {
namespace {

// ---- faces ---------------------------------------------------------------------------------
// The face slots 1-3 of a view: the name lives in the view's font slot; the typeface and the
// description beside it until the window loads the fonts.
struct FaceInfo {
  // Both are stored with their underscores already turned into blanks. An empty typeface makes
  // qFace answer text 249 instead of the pair.
  std::string typeface, description;
};
// The map is built on first use, so it does not depend on the order in which statics of other
// files are set up. The array has four places so that slots 1-3 index it directly; place 0 stays
// unused.
std::map<DocView*, std::array<FaceInfo, 4>>& faces() {
  static std::map<DocView*, std::array<FaceInfo, 4>> f;
  return f;
}
// The map is keyed by the view's address, so the entry has to go when the view ends. Otherwise a
// later view at the same address would find the old view's typefaces.
const ViewEnd faceEnd([](DocView* v) { faces().erase(v); });

// Names are compared without regard to case. Slot numbers start at 1 so that 0 can mean "no such
// face", which callers test as a truth value.
int faceSlot(const DocView* v, const std::string& name) {
  for (int i = 1; i <= 3; ++i)
    if (v->fontSlots[i].face[0] && strcasecmp(v->fontSlots[i].face, name.c_str()) == 0) return i;
  return 0;
}

// A typeface has to arrive as one word, since blanks divide the words of a value: "My_Face" is how
// "My Face" is given.
std::string underscoresToBlanks(std::string s) {
  for (char& ch : s)
    if (ch == '_') ch = ' ';
  return s;
}

// The qualifier is the name of the face, the first word of the value its typeface, and the rest
// its description. The slot is settled first, then the hook tries the font, and only after that
// are the name and the FaceInfo stored.
int setFace(SetCall& c) {
  DocView* v = c.view;
  int slot = faceSlot(v, c.qualifier);
  std::string rest = c.value;
  if (c.upperWord.empty()) {  // reset the face
    // An unknown name has slot 0; resetting it does nothing and still succeeds. For a known one
    // the hook is called with null strings before the name is cleared.
    if (slot) {
      if (commandhooks.loadFont) commandhooks.loadFont(v, slot, nullptr, nullptr, nullptr);
      v->fontSlots[slot].face[0] = 0;
      faces()[v][slot] = {};
    }
    return 0;
  }
  // A known name is redefined in its own slot, a new one takes the lowest free slot: with 1 and 3
  // in use it gets 2. With three names in use the slot stays 0 and the name is refused.
  if (!slot)
    for (int i = 1; i <= 3 && !slot; ++i)
      if (!v->fontSlots[i].face[0]) slot = i;
  if (!slot) return badsubparm(c, c.qualifier, "");
  const std::string typeface = underscoresToBlanks(c.valueWord), description = underscoresToBlanks(normalised(rest));
  // A face the system lacks is refused (message 20) and leaves the slot as it was.
  if (commandhooks.loadFont)
    if (int rc = commandhooks.loadFont(v, slot, c.qualifier.c_str(), description.c_str(),
                                       typeface.c_str()))
      return rc;
  // Clearing the whole field and copying at most one byte less than its size keeps the name
  // terminated, because strncpy adds no terminator to a name that fills its limit.
  std::memset(v->fontSlots[slot].face, 0, sizeof v->fontSlots[slot].face);
  std::strncpy(v->fontSlots[slot].face, c.qualifier.c_str(), sizeof v->fontSlots[slot].face - 1);
  faces()[v][slot] = {typeface, description};
  raise(v, 3);
  return 0;
}

// An unknown name returns false, which differs from a known face without a typeface: that one
// returns true with text 249.
bool qFace(QueryCall& q) {
  int slot = faceSlot(q.view, q.qualifier);
  if (!slot) return false;
  const FaceInfo& f = faces()[q.view][slot];
  q.value =
      f.typeface.empty() ? text(249) : fmt("%s %s", f.typeface.c_str(), f.description.c_str());
  return true;
}

bool qFaceList(QueryCall& q) {
  for (int i = 1; i <= 3; ++i)
    if (q.view->fontSlots[i].face[0]) q.value += std::string(q.view->fontSlots[i].face) + " ";
  return true;
}

// ---- font positions --------------------------------------------------------------------------

int fontClass(const std::string& name) {
  // The keyword's index in its row is the index into fontval: the fourth keyword gives position 6,
  // the fifth 5. Row and table must therefore change together, and the row must not grow past
  // fontval's 16 entries.
  int i = keywordlookup(KW_FONTCLASSES, upper(name).c_str(), kKeywordCounts[KW_FONTCLASSES]);
  return i >= 0 ? fontval[i] : -1;
}

bool isHex(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// The font position a FONT. qualifier names; -1 for "0", -2 for no position.
int fontPosition(const std::string& q, bool setForms) {
  // A single character names its own position after lexuppertab has raised it, so a small letter
  // shares the position of its capital. This is why qFontList passes over 'a' to 'z'.
  if (q.size() == 1) {
    if (q[0] == '0') return -1;
    return static_cast<unsigned char>(lexuppertab[static_cast<unsigned char>(q[0])]);
  }
  // Only SET takes the numeric forms: "065" and "X41" both give 65. The decimal form needs exactly
  // three digits, so "65" is looked up as a font class instead. "300" and "X1FF" (511) lie above
  // 255 and give -2.
  if (setForms) {
    if (q.size() == 3 && q.find_first_not_of("0123456789") == std::string::npos) {
      int n = std::stoi(q);
      return n <= 255 ? n : -2;
    }
    if ((q.size() == 3 || q.size() == 4) && (q[0] == 'X' || q[0] == 'x') && isHex(q.substr(1))) {
      int n = static_cast<int>(std::stol(q.substr(1), nullptr, 16));
      return n <= 255 ? n : -2;
    }
  }
  int f = fontClass(q);
  return f >= 0 ? f : -2;
}

bool abbrevOf(const std::string& word, const char* keyword, int minimum) {
  return abbrev(word.c_str(), keyword, minimum) != 0;
}

// A colour word ("BRIGHT"/"LIGHT" before it add 8) or a number 1-16; -1 unknown, -2 bad number.
int colourNumber(const std::string& w) {
  long n;
  // Colours are given as 1-16 but kept as 0-15: "16" gives 15. "17" gives -2 rather than -1, so
  // that setFont can report a number out of range differently from an unknown word.
  if (!w.empty() && w.find_first_not_of("0123456789") == std::string::npos)
    return number(w, 1, 16, n) ? static_cast<int>(n) - 1 : -2;
  if (w.size() < 3) return -1;
  for (const AttEntry& a : atttab)
    if (abbrevOf(w, a.name, 3)) return a.colour;
  return -1;
}

// Collects attributes, a face and up to two colours, in free order, and stores them only after the
// last word has been accepted, so a refused word leaves the position unchanged. The attributes and
// colours become one 16-bit word in classAttributes; the face slot goes to fontFaces.
int setFont(SetCall& c) {
  DocView* v = c.view;
  int pos = fontPosition(c.qualifier, true);
  if (pos == -1) return baditem(c.qualifier.c_str());
  if (pos < 0) return badsubparm(c, c.qualifier, text(40));
  // These two positions take colours only; attribute words and FACE. are refused for them further
  // down.
  const bool statusOrMessage = pos == 13 || pos == 8;
  int colours[2] = {-1, -1};
  int ncolours = 0;
  uint16_t bits = 0;
  int slot = 0;
  int bright = 0;
  std::string rest = c.valueWord + " " + c.value;
  while (!blank(rest)) {
    std::string w = upper(firstWord(rest, &rest));
    // "3/16", the colours as QUERY answers them and the type profiles keep them: two words.
    if (size_t slash = w.find('/'); slash != std::string::npos && slash > 0 &&
                                    w.compare(0, 5, "FACE.") != 0) {
      // The part before the slash is handled in this turn and the part after it is put back in
      // front of the rest: "3/16" becomes "3" now and "16" next. "3/" puts nothing back. FACE.
      // words are kept whole because a face name may itself contain a slash.
      size_t next = w.find_first_not_of('/', slash);
      if (next != std::string::npos) rest = w.substr(next) + " " + rest;
      w.resize(slash);
    }
    struct Attr {
      const char* name;
      uint16_t bit;
      // True for the attributes that position 6 refuses; REVERSE and BORDER remain possible there.
      bool expandHideRefuses;
    };
    static const Attr kAttrs[] = {{"REVERSE", 0x4000, false},
                                  {"UNDERLINE", 0x8000, true},
                                  {"ITALIC", 0x2000, true},
                                  {"BOLD", 0x1000, true},
                                  {"BORDER", 0x0800, false}};
    // The loop does not stop at a match, so at most one name may fit. Three letters are needed for
    // that: BOLD and BORDER differ only from the third letter on.
    const Attr* attr = nullptr;
    for (const Attr& a : kAttrs)
      if (w.size() >= 3 && abbrevOf(w, a.name, 3)) attr = &a;
    if (attr) {
      if (statusOrMessage || (pos == 6 && attr->expandHideRefuses)) {
        c.valueWord = w;
        return badparmText(c, 104);
      }
      bits |= attr->bit;
      continue;
    }
    if (w.compare(0, 5, "FACE.") == 0) {
      if (statusOrMessage) {
        c.valueWord = w;
        return badparmText(c, 36);
      }
      // The face must already have been defined with FACE., since only its slot number is kept.
      // Without a FACE. word slot 0 is stored, and a second FACE. word replaces the first.
      slot = faceSlot(v, w.substr(5));
      if (!slot) {
        message(v, 227, {cut(w.substr(5), 50)});
        return -2;
      }
      continue;
    }
    // Holds for the next colour only, as it is reset once that is stored: "BRIGHT RED BLUE" gives
    // 4 + 8 = 12 and then 1.
    if (w.size() >= 3 && (abbrevOf(w, "BRIGHT", 3) || abbrevOf(w, "LIGHT", 3))) {
      bright = 8;
      continue;
    }
    int colour = colourNumber(w);
    if (colour == -2) {
      c.valueWord = w;
      return badparmText(c, 561);
    }
    // A third colour gets the same message as a word that is no colour at all.
    if (colour < 0 || ncolours == 2) {
      message(v, 181, {cut(w, 50)});
      return -2;
    }
    // BRIGHT GREY is the light grey of slot 7.
    colours[ncolours++] = colour == 8 && bright ? 7 : colour + bright;
    bright = 0;
  }
  // The first colour fills bits 0-3 and the second bits 4-7; one that was not given counts as 0.
  // "BOLD RED" gives 0x1000 | 4 = 0x1004, and "3/16" gives 2 | 15 << 4 = 0xF2.
  uint16_t word = static_cast<uint16_t>(bits | (colours[0] < 0 ? 0 : colours[0] & 0x0F) |
                                        ((colours[1] < 0 ? 0 : colours[1] & 0x0F) << 4));
  // Position 15 supplies the word for positions without a font. The entries holding the old NOFONT
  // are moved to the new word before NOFONT itself changes; in the other order they could no
  // longer be recognised and would look like fonts set on purpose.
  if (pos == 15) {
    for (auto& a : v->classAttributes)
      if (a == NOFONT) a = word;
    NOFONT = word;
  } else if (word == NOFONT) {
    // Stored at another position, this word would later read as "no font". While NOFONT is 0x81,
    // for example, the colours 2/9 without attributes are refused.
    return badparmText(c, 182);
  }
  v->classAttributes[pos] = word;
  v->fontFaces[pos] = static_cast<uint8_t>(slot);
  raise(v, 3);
  return 0;
}

// With the numeric forms switched off, "065" is not a position here and returns false. A position
// without a font answers an empty value, except 15, whose word is NOFONT itself.
bool qFont(QueryCall& q) {
  int pos = fontPosition(q.qualifier, false);
  if (pos < 0) return false;
  uint16_t w = q.view->classAttributes[pos];
  if (w == NOFONT && pos != 15) return true;
  std::string s;
  if (w & 0x4000) s += "REVERSE ";
  if (w & 0x8000) s += "UNDERLINE ";
  if (w & 0x2000) s += "ITALIC ";
  if (w & 0x1000) s += "BOLD ";
  if (w & 0x0800) s += "BORDER ";
  // Turns the kept 0-15 back into 1-16, in the form setFont splits at the slash: 0xF2 answers
  // "3/16".
  s += fmt("%u/%u ", (w & 0x0F) + 1u, ((w >> 4) & 0x0F) + 1u);
  // The face may have been reset after this font was set, which leaves a slot number without a
  // name; FACE. is then left out of the answer.
  int slot = q.view->fontFaces[pos];
  if (slot >= 1 && slot <= 3 && q.view->fontSlots[slot].face[0])
    s += fmt("FACE.%s", q.view->fontSlots[slot].face);
  q.value = s;
  return true;
}

bool qFontList(QueryCall& q) {
  // The font classes use positions up to 18 (see fontval), so the list starts above them and holds
  // only positions that can be written as a character.
  for (int i = 20; i < 256; ++i)
    if (q.view->classAttributes[i] != NOFONT && !(i >= 'a' && i <= 'z'))
      q.value += std::string(1, static_cast<char>(i)) + " ";
  return true;
}

// ---- classes -------------------------------------------------------------------------------

int setClasses(SetCall& c) {
  std::string all = c.valueWord + " " + c.value;
  if (blank(all)) return badparm(c, "NULL");
  std::vector<std::string> names;
  std::string rest = all;
  while (!blank(rest)) names.push_back(upper(firstWord(rest, &rest)));
  // The whole list is read and counted before a name is stored, so a list that is too long leaves
  // the document's classes as they were.
  if (names.size() > LEX_CLASSES) {
    lexmsg(c.view, text(117));
    rp->windowFlags |= WIN_FAILUREREPORTED;
    return -3;
  }
  Document* d = c.view->document;
  // Names are stored by position and the count only grows. A shorter list replaces the first names
  // and keeps the later ones: after "A B C", setting "X" leaves X B C.
  for (size_t i = 0; i < names.size(); ++i) setOwned(&d->classNames[i], &names[i]);
  if (static_cast<int>(names.size()) > d->classCount)
    d->classCount = static_cast<int32_t>(names.size());
  d->layoutGeneration++;
  return 0;
}

bool qClasses(QueryCall& q) {
  const Document* d = q.view->document;
  for (int i = 0; i < d->classCount && i < LEX_CLASSES; ++i)
    if (d->classNames[i]) q.value += std::string(d->classNames[i]) + " ";
  return true;
}

// A view without a current element counts as being on the top line. The setters that test this
// first may therefore use currentElement without a null check of their own.
bool isTopLine(const DocView* v) {
  return !v->currentElement || (v->currentElement->flags & ELEM_TOP);
}
bool readOnly(const DocView* v) { return (v->viewFlags & (VIEW_READONLY | VIEW_BROWSE)) != 0; }

int setClass(SetCall& c) {
  std::string all = c.valueWord + " " + c.value;
  if (blank(all)) return badparm(c, "NULL");
  if (readOnly(c.view)) return -5;
  // The top line is no error here: the call succeeds without effect and mentions it only under
  // ROOT_TRACE. setFonts and setBaseFont refuse the same case.
  if (isTopLine(c.view)) {
    if (rp->flags & ROOT_TRACE) lexmsg(c.view, text(116));
    return 0;
  }
  uint32_t mask;
  if (!getclasses(c, all, mask)) return -2;
  lexsetclass(c.view->document, c.view->currentElement, mask);
  raise(c.view, 4);
  c.view->document->layoutGeneration++;
  return 0;
}

bool qClass(QueryCall& q) {
  q.value =
      q.view->currentElement ? qclass(q.view->document, q.view->currentElement->classMask) : "";
  return true;
}

// One body serves both INCLUDE and EXCLUDE; the template argument picks the mask and its neutral
// value.
template <bool Include>
int setMask(SetCall& c) {
  std::string all = c.valueWord + " " + c.value;
  // A blank value restores the neutral mask: every bit for INCLUDE and none for EXCLUDE. A list
  // that getclasses rejects returns before the view's mask is touched.
  uint32_t mask = Include ? 0xFFFFFFFFu : 0;
  if (!blank(all) && !getclasses(c, all, mask)) return -2;
  (Include ? c.view->includeMask : c.view->excludeMask) = mask;
  raise(c.view, 3);
  c.view->document->layoutGeneration++;
  return 0;
}

template <bool Include>
bool qMask(QueryCall& q) {
  q.value = qclass(q.view->document, Include ? q.view->includeMask : q.view->excludeMask);
  return true;
}

// ---- element fonts -------------------------------------------------------------------------

int setFonts(SetCall& c) {
  if (isTopLine(c.view)) return badparmText(c, 116);
  std::string f = upper(c.value);
  int rc = lexfont(f.c_str(), c.view, c.view->currentElement);
  raise(c.view, 4);
  // Only negative results of lexfont are passed on; a positive one is reported as plain success.
  return rc < 0 ? rc : 0;
}

bool qFonts(QueryCall& q) {
  const Element* e = q.view->currentElement;
  if (!e) return true;
  // An element without a font string of its own answers one character for each character of its
  // text: five characters with default font 'K' answer "KKKKK", and without a default font five
  // blanks.
  if (e->fonts.length)
    q.value = std::string(lexstrc(e->fonts), e->fonts.length);
  else
    q.value = std::string(e->text.length, e->defaultFont ? e->defaultFont : ' ');
  return true;
}

// One character given as itself, three decimal digits, or "X" and hexadecimal digits; -1 bad.
int characterValue(const std::string& w) {
  // A lone digit is the character itself: "7" gives 55, while "007" gives 7. The decimal form is
  // not limited here, so "300" returns 300 and callers have to test the range.
  if (w.size() == 1) return static_cast<unsigned char>(w[0]);
  if (w.size() == 3 && w.find_first_not_of("0123456789") == std::string::npos) return std::stoi(w);
  if ((w.size() == 2 || w.size() == 3) && (w[0] == 'X' || w[0] == 'x') && isHex(w.substr(1)))
    return static_cast<int>(std::stol(w.substr(1), nullptr, 16));
  return -1;
}

int setBaseFont(SetCall& c) {
  if (readOnly(c.view)) return -5;
  if (isTopLine(c.view)) return badparmText(c, 116);
  int ch = characterValue(c.valueWord);
  // The character forms go first, so a key name is tried only for words they do not cover. A key
  // number above 255 is no character and falls to the range test below.
  if (ch < 0) ch = keynumber(c.valueWord.c_str(), 0);  // a key name of a character
  if (ch < 1 || ch > 255) return badparmText(c, 115);
  if (surplus(c)) return badvalue(c, c.value, "");
  c.view->currentElement->defaultFont = static_cast<char>(ch);
  raise(c.view, 4);
  return 0;
}

bool qBaseFont(QueryCall& q) {
  const Element* e = q.view->currentElement;
  q.value = e && e->defaultFont ? std::string(1, e->defaultFont) : "";
  return true;
}

// BACKGROUND, FILL, SPACE of a view and PAD of a document: one character.
int characterSet(SetCall& c, char& out) {
  // No value means a blank. Zero is refused below because the queries read a stored zero as "not
  // set" and answer a blank for it.
  int ch = c.valueWord.empty() ? ' ' : characterValue(c.valueWord);
  const bool maintain = c.view->document->textMode == 1;
  if (ch < 1 || ch > 255 || (DBCStab[ch] && lexisdbcs()) ||
      (maintain && (ch == 0x1E || ch == 0x1F)))
    return badparmText(c, 115);
  if (surplus(c)) return badvalue(c, c.value, "");
  // Written only after the tests above, so a refused value leaves the caller's character
  // unchanged.
  out = static_cast<char>(ch);
  raise(c.view, 3);
  return 0;
}

// The member pointer selects the field, so each parameter in kParams gets its own instance. The
// local char bridges characterSet's char and the uint8_t field, which is written only on success.
template <uint8_t DocView::*Field>
int setViewChar(SetCall& c) {
  char ch = 0;
  int rc = characterSet(c, ch);
  if (rc == 0) c.view->*Field = static_cast<uint8_t>(ch);
  return rc;
}

template <uint8_t DocView::*Field>
bool qViewChar(QueryCall& q) {
  uint8_t ch = q.view->*Field;
  q.value = std::string(1, static_cast<char>(ch ? ch : ' '));
  return true;
}

// The character is kept in the document, so views of the same document share it.
int setPad(SetCall& c) { return characterSet(c, c.view->document->padCharacter); }
bool qPad(QueryCall& q) {
  q.value = std::string(1, q.view->document->padCharacter ? q.view->document->padCharacter : ' ');
  return true;
}

int setEmphasis(SetCall& c) {
  long n = 1;
  if (!c.upperWord.empty()) {
    // number() is asked for 0 to INT32_MAX only, so the sign is taken off first and put back
    // after: "-5" is read as 5 and becomes -5. Without a value the number is 1.
    std::string w = c.upperWord;
    bool negative = !w.empty() && w[0] == '-';
    if (!number(negative ? w.substr(1) : w, 0, INT32_MAX, n)) return badparm(c, "");
    if (negative) n = -n;
  }
  if (surplus(c)) return badvalue(c, c.value, "");
  // The emphasis is tied to the element and column that are current at the moment of the call.
  c.view->emphasis.element = c.view->currentElement;
  c.view->emphasis.column = c.view->cursorColumn;
  c.view->emphasis.number = static_cast<int32_t>(n);
  raise(c.view, 3);
  return 0;
}

bool qEmphasis(QueryCall& q) {
  q.value = fmt("%ld", static_cast<long>(q.view->emphasis.number));
  return true;
}

// ---- palette ---------------------------------------------------------------------------------

int setColour(SetCall& c) {
  long slot;
  if (!number(c.qualifier, 1, 16, slot)) return badsubparm(c, c.qualifier, text(561));
  // The changes are made on a copy, so a bad pair late in the value leaves the palette untouched.
  // Components that are not named keep their value: "R 255 B 0" leaves green alone.
  PaletteColour p = paletteColours[slot - 1];
  std::string rest = c.valueWord + " " + c.value;
  while (!blank(rest)) {
    std::string w = upper(firstWord(rest, &rest));
    std::string n = firstWord(rest, &rest);
    long value;
    if ((w != "R" && w != "G" && w != "B") || !number(n, 0, 255, value)) {
      c.valueWord = w;
      return badparmText(c, 562);
    }
    (w == "R" ? p.red : w == "G" ? p.green : p.blue) = static_cast<uint8_t>(value);
  }
  paletteColours[slot - 1] = p;
  cols.colours[slot - 1] = p;
  // The setting holds the whole palette whichever slot changed: 16 colours of three bytes, red,
  // green, blue, make 48. Slot 2 starts at byte 3.
  uint8_t bytes[48];
  for (int i = 0; i < 16; ++i) {
    bytes[3 * i] = paletteColours[i].red;
    bytes[3 * i + 1] = paletteColours[i].green;
    bytes[3 * i + 2] = paletteColours[i].blue;
  }
  editorsettings::writeBinary("Colors", bytes, sizeof bytes);
  if (setquerywindow()) setquerywindow()->paletteChanged();
  return 0;
}

bool qColour(QueryCall& q) {
  long slot;
  if (!number(q.qualifier, 1, 16, slot)) return true;
  const PaletteColour& p = paletteColours[slot - 1];
  q.value = fmt("R %u G %u B %u", p.red, p.green, p.blue);
  return true;
}

// ---- overlays --------------------------------------------------------------------------------

Overlay* findOverlay(DocView* v, long n, Overlay*** link = nullptr) {
  // Walks with the address of the pointer that leads to each overlay. If the number is not found,
  // link gets the address of the null pointer at the end of the list, so setOverlay can unlink or
  // append without treating the first entry specially.
  Overlay** l = &v->overlays;
  while (*l && (*l)->number != n) l = &(*l)->next;
  if (link) *link = l;
  return *l;
}

int setOverlay(SetCall& c) {
  long n;
  if (!number(c.qualifier, 1, 32767, n)) return badsubparm(c, c.qualifier, text(82));
  Overlay** link;
  Overlay* o = findOverlay(c.view, n, &link);
  // A blank value deletes the overlay, and deleting one that does not exist succeeds. Otherwise
  // only the text is replaced, so the fonts of an existing overlay stay.
  if (blank(c.value)) {
    if (o) {
      *link = o->next;
      freeOverlay(o);
    }
  } else {
    if (!o) {
      o = static_cast<Overlay*>(std::calloc(1, sizeof(Overlay)));
      if (!o) return outOfStorage(c.view, "QLSET");
      o->number = static_cast<int32_t>(n);
      *link = o;
    }
    setOwned(&o->text, &c.value);
  }
  raise(c.view, 3);
  return 0;
}

bool qOverlay(QueryCall& q) {
  long n;
  Overlay* o = number(q.qualifier, 1, 32767, n) ? findOverlay(q.view, n) : nullptr;
  q.value = o && o->text ? o->text : "";
  return true;
}

int setOverFont(SetCall& c) {
  long n;
  Overlay* o = number(c.qualifier, 1, 32767, n) ? findOverlay(c.view, n) : nullptr;
  // OVERFONT. needs an overlay that OVERLAY. has already created under the same number.
  if (!o) return badparmText(c, 114);
  if (blank(c.value)) {
    setOwned(&o->fonts, nullptr);
  } else {
    std::string f = upper(c.value);
    setOwned(&o->fonts, &f);
    // Copies the attribute words of the characters '0' to '9' as they stand now; a FONT. change
    // made afterwards is not carried over by setFont.
    for (int i = 0; i < 10; ++i) o->digitFonts[i] = c.view->classAttributes['0' + i];
  }
  raise(c.view, 3);
  return 0;
}

bool qOverFont(QueryCall& q) {
  long n;
  Overlay* o = number(q.qualifier, 1, 32767, n) ? findOverlay(q.view, n) : nullptr;
  q.value = o && o->fonts ? o->fonts : "";
  return true;
}

// ---- symbols ---------------------------------------------------------------------------------

void unlinkSymbol(Document* d, SymbolEntry* s) {
  // A symbol is linked twice, in the document's list and in the bucket of its character. It has to
  // leave both before it is freed, or one of them would keep a dangling pointer.
  for (SymbolEntry** l = &d->symbolList; *l; l = &(*l)->next)
    if (*l == s) {
      *l = s->next;
      break;
    }
  if (d->symbolTable)
    for (SymbolEntry** l = &d->symbolTable[s->character]; *l; l = &(*l)->nextInBucket)
      if (*l == s) {
        *l = s->nextInBucket;
        break;
      }
  // Read before the name is freed, as it is needed below to decide about symbolStarts.
  unsigned char first = static_cast<unsigned char>(s->name[0]);
  std::free(s->name);
  std::free(s);
  // The mark for a first byte may be cleared only when no remaining symbol begins with it: after
  // "abc" is removed, "axe" still needs the mark for 'a'.
  bool still = false;
  for (SymbolEntry* o = d->symbolList; o; o = o->next)
    still = still || static_cast<unsigned char>(o->name[0]) == first;
  if (!still && d->symbolStarts) d->symbolStarts[first] = 0;
}

SymbolEntry* findSymbol(const Document* d, const std::string& name) {
  for (SymbolEntry* s = d->symbolList; s; s = s->next)
    if (s->name && name == s->name) return s;
  return nullptr;
}

int setSymbol(SetCall& c) {
  Document* d = c.view->document;
  const std::string& name = c.qualifier;
  SymbolEntry* old = findSymbol(d, name);
  // Without a value the symbol is deleted; deleting an unknown one returns -2.
  if (c.valueWord.empty()) {
    if (!old) return -2;
    unlinkSymbol(d, old);
    return 0;
  }
  // A symbol's character in hexadecimal takes two digits: "XA" is no character.
  int ch = c.valueWord.size() == 2 ? -1 : characterValue(c.valueWord);
  if (ch < 1 || ch > 255 || (DBCStab[ch] && lexisdbcs())) {
    message(c.view, 173, {cut(name, 50)});
    return -2;
  }
  std::string rest = c.value;
  // Attributes that are not given stay blank; each one given must be a single character.
  char attrs[2] = {' ', ' '};
  for (char& a : attrs) {
    std::string w = firstWord(rest, &rest);
    if (w.empty()) break;
    if (w.size() != 1) {
      c.valueWord = w;
      return badparmText(c, 125);
    }
    a = w[0];
  }
  // Both tables are indexed by a byte value, hence 256 entries. They are made with the document's
  // first symbol and used again for later ones.
  if (!d->symbolStarts) d->symbolStarts = static_cast<uint8_t*>(std::calloc(256, 1));
  if (!d->symbolTable)
    d->symbolTable = static_cast<SymbolEntry**>(std::calloc(256, sizeof(SymbolEntry*)));
  // The new entry and its name are obtained before the old symbol is unlinked, so running out of
  // storage leaves the old definition working.
  auto* s = static_cast<SymbolEntry*>(std::calloc(1, sizeof(SymbolEntry)));
  char* n = lexstrdup(name.c_str());
  if (!d->symbolStarts || !d->symbolTable || !s || !n || name.empty()) {
    std::free(s);
    std::free(n);
    return outOfStorage(c.view, "LEXSYMS");
  }
  bool replaced = old != nullptr;
  if (old) unlinkSymbol(d, old);
  s->name = n;
  s->character = static_cast<uint8_t>(ch);
  s->attr1 = attrs[0];
  s->attr2 = attrs[1];
  // The new symbol goes to the front of both lists, so qSymbolList names the newest first.
  s->next = d->symbolList;
  d->symbolList = s;
  s->nextInBucket = d->symbolTable[ch];
  d->symbolTable[ch] = s;
  d->symbolStarts[static_cast<unsigned char>(name[0])] = 1;
  raise(c.view, 4);
  return replaced ? 1 : 0;
}

bool qSymbol(QueryCall& q) {
  const SymbolEntry* s = findSymbol(q.view->document, q.qualifier);
  if (!s) return true;
  // Characters up to 32 would not show, so they are answered as three digits, a form
  // characterValue reads back: a tab answers "009".
  q.value = s->character <= 32 ? fmt(" %3.3u %c %c", s->character, s->attr1, s->attr2)
                               : fmt(" %c %c %c", s->character, s->attr1, s->attr2);
  return true;
}

bool qSymbolList(QueryCall& q) {
  for (const SymbolEntry* s = q.view->document->symbolList; s; s = s->next) {
    std::string add = std::string(s->name) + " ";
    // Stops before a name that would bring the answer to 2500 characters or more, so the list
    // holds whole names only and message 242 tells that it is incomplete.
    if (q.value.size() + add.size() >= 2500) {
      message(q.view, 242, {"SYMBOL"});
      break;
    }
    q.value += add;
  }
  return true;
}

// A null setter marks a parameter that can only be queried. Names ending in a dot take a
// qualifier, which the functions above read from the call.
const Param kParams[] = {
    {"CLASSES", false, setClasses, qClasses},
    {"CLASS", false, setClass, qClass},
    {"INCLUDE", false, setMask<true>, qMask<true>},
    {"EXCLUDE", false, setMask<false>, qMask<false>},
    {"FONT.", false, setFont, qFont},
    {"FONTS", false, setFonts, qFonts},
    {"FONTLIST", false, nullptr, qFontList},
    {"FACE.", false, setFace, qFace},
    {"FACELIST", false, nullptr, qFaceList},
    {"BASEFONT", false, setBaseFont, qBaseFont},
    {"OVERLAY.", false, setOverlay, qOverlay},
    {"OVERFONT.", false, setOverFont, qOverFont},
    {"COLOR.", true, setColour, qColour},
    {"COLOUR.", true, setColour, qColour},
    {"SYMBOL.", false, setSymbol, qSymbol},
    {"SYMBOLS", false, setBit<ViewFlags, uint16_t, VIEW_RAWTEXT, 3>,
     queryBit<ViewFlags, uint16_t, VIEW_RAWTEXT>},
    {"SYMBOLLIST", false, nullptr, qSymbolList},
    {"AUTOSYMBOLS", false, setBit<DocOptions, uint8_t, DOC_AUTOSYMBOLS>,
     queryBit<DocOptions, uint8_t, DOC_AUTOSYMBOLS>},
    {"EMPHASIS", false, setEmphasis, qEmphasis},
    {"BACKGROUND", false, setViewChar<&DocView::backgroundClass>,
     qViewChar<&DocView::backgroundClass>},
    {"FILL", false, setViewChar<&DocView::fillClass>, qViewChar<&DocView::fillClass>},
    {"SPACE", false, setViewChar<&DocView::spaceClass>, qViewChar<&DocView::spaceClass>},
    {"PAD", false, setPad, qPad},
};
const Registrar registrar(kParams, sizeof kParams / sizeof *kParams);

}  // namespace

// The caller must have taken the overlay out of its list. An overlay without text or fonts is
// fine, as free accepts null.
void freeOverlay(Overlay* o) {
  std::free(o->text);
  std::free(o->fonts);
  std::free(o);
}

}  // namespace setquery
