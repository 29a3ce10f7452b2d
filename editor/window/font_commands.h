#pragma once
// The fonts of the views: the base font of one view or of every view that follows the editor's
// default (SET FONTSIZE, SET DEFAULT.FONTSIZE), and the face slots 1-3 (SET FACE.).
#include "quiledit/records.h"

extern "C" {
// With a view: the view's face and size; its text window shows the font, or the editor's default
// font for size 0. Without a view: the editor's default face and size, shown by every view
// window whose view has size 0.
void qulsetfontsize(DocView* view, const char* face, int points);
// Face slot 1-3 of the view. No face: the classes mapped to the slot lose it; 0. A face not
// installed: message 20, 2, the slot unchanged. Otherwise the slot takes the names and is in use
// when the face has a size whose cells are the view's; 0 either way.
int qulloadfont(DocView* view, int slot, const char* face, const char* description,
                const char* typeface);
}

// SET FACE. reaches qulloadfont, and stops reaching it.
void installfontcommands();
void removefontcommands();
