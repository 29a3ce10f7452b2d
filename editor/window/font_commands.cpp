// The fonts of the views: base fonts and face slots, measured with the editor's text device.
#include "window/font_commands.h"
#include "files/views.h"

#include "commands/setquery/setquery.h"
#include "commands/setquery/setquery_internal.h"
#include "commands/hooks.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "window/status_lines.h"
#include "window/text_device.h"
#include "window/view_window.h"

#include <corvel/graphics.h>

#include <strings.h>

#include <array>
#include <cstring>
#include <map>
#include <string>

namespace {
// Bits 8-9 of a class's attribute word: the face slot it is shown in, 0 for the base font.
constexpr uint16_t kSlotBits = 0x0300;

// The text window draws every character in one cell: a face whose characters differ in width
// (or one the system lacks and puts a proportional face in place of) would overlap its cells.
bool fixedCellFace(const char* face) { return !face || !*face || corvel::IFont(face, 10).isFixed(); }

// The base font of a face; the system's fixed-cell font for none or a refused one.
corvel::IFont fontOf(const char* face, int points) {
  const bool own = face && *face && fixedCellFace(face);
  corvel::IFont font = own ? corvel::IFont(face, points > 0 ? points : 10) : corvel::IFont();
  if (!own && points > 0) font.setPointSize(points);
  return font;
}

corvel::IFont defaultFont() { return rp ? fontOf(rp->fontFace, static_cast<int>(rp->fontSize)) : corvel::IFont(); }

void showFont(ViewWindow* w, DocView* v, const corvel::IFont& font) {
  if (!w || !w->text()) return;
  w->text()->setFont(font);
  // The ruler's columns stand over the text's: the lines take the text's font.
  if (w->statusLine) w->statusLine->setLineFont(font);
  if (w->formatLine) w->formatLine->setLineFont(font);
  w->text()->fitView(v);
  w->layout();
}

void setSlotBits(DocView* v, int slot, uint16_t bits) {
  for (int pos = 0; pos < 256; ++pos)
    if (v->fontFaces[pos] == slot && v->classAttributes[pos] != NOFONT)
      v->classAttributes[pos] = static_cast<uint16_t>((v->classAttributes[pos] & ~kSlotBits) | bits);
}

// The slot's state: the slot number while its face is shown, 0 while unused.
std::map<const DocView*, std::array<uint8_t, 4>>& slotStates() {
  static std::map<const DocView*, std::array<uint8_t, 4>> states;
  return states;
}
const setquery::ViewEnd statesEnd([](DocView* v) { slotStates().erase(v); });

bool installed(const std::string& face) {
  for (const std::string& f : corvel::IFont::families())
    if (strcasecmp(f.c_str(), face.c_str()) == 0) return true;
  return false;
}
}  // namespace

extern "C" void qulsetfontsize(DocView* view, const char* face, int points) {
  if (!fixedCellFace(face)) {
    // Refused with message 20; the face named is given up for the fixed-cell default.
    const std::string refused = face;
    const char* ins[] = {refused.c_str()};
    lexmsgn(view, 20, 1, ins);
    face = "";
  }
  const corvel::IFont font = fontOf(face, points);
  if (view) {
    view->pointSize = points;
    if (face != view->fontSlots[0].face) {
      std::memset(view->fontSlots[0].face, 0, sizeof view->fontSlots[0].face);
      if (face) std::strncpy(view->fontSlots[0].face, face, sizeof view->fontSlots[0].face - 1);
    }
    files::ensureringwindows();
    if (view->window && ViewWindow::exists(view->window))
      showFont(view->window, view, points ? font : defaultFont());
    return;
  }
  if (!rp) return;
  rp->fontSize = static_cast<uint32_t>(points < 0 ? 0 : points);
  if (face != rp->fontFace) {
    std::memset(rp->fontFace, 0, sizeof rp->fontFace);
    if (face) std::strncpy(rp->fontFace, face, sizeof rp->fontFace - 1);
  }
  for (ViewWindow* w : ViewWindow::all())
    if (DocView* v = w->shownView(); v && v->pointSize == 0) showFont(w, v, font);
}

extern "C" int qulloadfont(DocView* view, int slot, const char* face, const char* description,
                           const char* typeface) {
  if (!view || slot < 1 || slot > 3) return 0;
  auto& state = slotStates()[view];
  if (!face || !*face) {
    if (state[slot]) setSlotBits(view, slot, 0);
    state[slot] = 0;
    return 0;
  }
  if (!installed(face)) {
    const char* ins[] = {face};
    lexmsgn(view, 20, 1, ins);
    return 2;
  }
  std::memset(view->fontSlots[slot].face, 0, sizeof view->fontSlots[slot].face);
  std::strncpy(view->fontSlots[slot].face, face, sizeof view->fontSlots[slot].face - 1);
  (void)description;
  (void)typeface;
  state[slot] = 0;
  setSlotBits(view, slot, 0);
  // Without a text window the cells are the default ones of the text window.
  int cellWidth = 8, cellHeight = 16;
  files::ensureringwindows();
  if (view->window && ViewWindow::exists(view->window) && view->window->text()) {
    cellWidth = view->window->text()->cellWidth();
    cellHeight = view->window->text()->cellHeight();
  }
  EditTextDevice device(true);
  for (int points : corvel::IFont::pointSizes(face)) {
    device.setFont(corvel::IFont(face, points));
    if (device.charWidth() == cellWidth && device.charHeight() == cellHeight) {
      state[slot] = static_cast<uint8_t>(slot);
      setSlotBits(view, slot, static_cast<uint16_t>(slot << 8));
      break;
    }
  }
  return 0;
}

namespace {
int loadFontHook(DocView* v, int slot, const char* face, const char* description, const char* typeface) {
  return qulloadfont(v, slot, face, description, typeface);
}
}  // namespace

void installfontcommands() { commandhooks.loadFont = loadFontHook; }
void removefontcommands() {
  if (commandhooks.loadFont == loadFontHook) commandhooks.loadFont = nullptr;
}
