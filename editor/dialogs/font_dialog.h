#pragma once
// The font dialog: the editor's default text font chosen in the platform's font dialog and set
// through SET DEFAULT.FONTSIZE, as if typed; the choosers are shared with the file comparison
// window and print setup.
#include "quiledit/records.h"

#include <corvel/graphics.h>
#include <corvel/window.h>

// FONTS: the view's own font (or the editor default) offered, the choice made the default.
void showFontDialog(corvel::IWindow* owner, DocView* view);
// True when the user confirmed; the font then holds the choice. A failing dialog shows message
// 554 in the view's message line and answers false.
bool chooseScreenFont(corvel::IWindow* owner, DocView* view, corvel::IFont& font);
// The same for a printer's font: 0 when cancelled or failed, else nonzero. The layer offers the
// fonts it has for both, so the printer is not consulted.
int choosePrinterFont(corvel::IWindow* owner, DocView* view, corvel::IFont& font, void* printer);
