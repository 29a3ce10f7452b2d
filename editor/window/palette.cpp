// The editor palette over the colour table, and its realisation as the repaint of the text.
#include "window/palette.h"

#include "window/status_lines.h"
#include "window/text_device.h"
#include "window/view_window.h"

#include <corvel/window.h>

#include <memory>

namespace {
bool g_dirty = false;
bool g_created = false;  // the device's palette is the editor's own, not a host program's

void buildPalette() {
  g_dirty = false;
  // A palette a host program handed in is kept.
  if (EditTextDevice::palette() && !g_created) return;
  auto entries = std::make_unique<std::vector<corvel::IColor>>();
  for (const PaletteColour& c : paletteColours) {
    const corvel::IColor colour(c.red, c.green, c.blue);
    bool known = false;
    for (const corvel::IColor& e : *entries) known = known || e == colour;
    if (!known) entries->push_back(colour);
  }
  EditTextDevice::setPalette(std::move(entries));
  g_created = true;
}

void repaintText(ViewWindow* w) {
  if (!w->shownView() || !w->text()) return;
  w->text()->refresh();
  if (w->statusLine) w->statusLine->refresh();
  if (w->formatLine) w->formatLine->refresh();
}
}  // namespace

extern "C" void setpalettedirty() { g_dirty = true; }

extern "C" void deletepalette() {
  if (!g_created) return;
  EditTextDevice::setPalette(nullptr);
  g_created = false;
}

void sethostpalette(const std::vector<corvel::IColor>& palette) {
  g_created = false;
  EditTextDevice::setPalette(palette.empty() ? nullptr
                                             : std::make_unique<std::vector<corvel::IColor>>(palette));
  for (ViewWindow* w = ViewWindow::first(); w; w = w->next()) {
    repaintText(w);
    if (w->next() == ViewWindow::first()) break;
  }
}

extern "C" void realizepalettes() {
  if (!g_dirty) return;
  deletepalette();
  buildPalette();
  ViewWindow* start = ViewWindow::current() ? ViewWindow::current() : ViewWindow::first();
  ViewWindow* w = start;
  while (w) {
    repaintText(w);
    w = w->next();
    if (w == start) break;
  }
}

const std::vector<corvel::IColor>* editorpalette() { return EditTextDevice::palette(); }

bool PaletteHandler::dispatchHandlerEvent(corvel::IEvent& event) {
  if (event.eventId() != corvel::IEvent::frameActivate || EditTextDevice::palette()) return false;
  buildPalette();
  // A true-colour screen changes nothing when a palette is realised: nothing to repaint.
  return false;
}

void bindpalette(corvel::IWindow* window, bool repaintWindow) {
  // Windows leave a handler as they go: the two handlers live as long as the process.
  static PaletteHandler* frames = new PaletteHandler(false);
  static PaletteHandler* dialogs = new PaletteHandler(true);
  if (window) (repaintWindow ? dialogs : frames)->handleEventsFor(window);
}
