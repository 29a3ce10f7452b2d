#pragma once
// The editor palette: the sixteen editor colours that every text window paints with, rebuilt at
// the screen refresh after SET COLOR. (or the colours dialog) changed one.
//
// Qt paints in true colour and has no logical palettes to realise: building the palette takes
// the colour table as it now stands, and realising it is the repaint of every text window, its
// status line and its format line with the new colours. The system's palette messages do not
// exist there either; the handler that answers them builds the palette when a window it serves
// becomes active and finds none.
#include "commands/setquery/setquery.h"

#include <corvel/color.h>
#include <corvel/event.h>

#include <vector>

namespace corvel {
class IWindow;
}

extern "C" {
// A colour changed: the next realizepalettes rebuilds the palette.
void setpalettedirty();
// At the screen refresh: when a colour changed, the palette is built anew and every view window,
// the current one first, repaints its text.
void realizepalettes();
// Lets the editor's own palette go (the next build makes a new one); a host program's stays.
void deletepalette();
}
// A host program's palette (IQuilWindow::setPalette): the text device paints with it and the
// editor builds none of its own while it is there; an empty one gives the editor's back.
void sethostpalette(const std::vector<corvel::IColor>& palette);

// The palette the text device holds: the editor colours in slot order, each colour once (a
// colour equal to an earlier one takes no entry); none before the first build or after
// deletepalette.
const std::vector<corvel::IColor>* editorpalette();

// Serves a frame or a dialog: when it becomes active without a palette, the palette is built.
// `repaintWindow`: a change repaints the window itself (a dialog), else the text of the view
// windows in that frame. The event goes on to the window's other handlers.
class PaletteHandler : public corvel::IHandler {
 public:
  explicit PaletteHandler(bool repaintWindow) : repaintWindow_(repaintWindow) {}
  bool dispatchHandlerEvent(corvel::IEvent& event) override;
  bool repaintsWindow() const { return repaintWindow_; }

 private:
  bool repaintWindow_;
};

// The window is served by the handler of the editor's frames (repaintWindow false) or by that of
// its dialogs (true).
void bindpalette(corvel::IWindow* window, bool repaintWindow);
