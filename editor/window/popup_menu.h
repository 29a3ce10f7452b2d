#pragma once
// The view window's pop-up menu opening and closing: the first opening after showPopUpMenu is
// the menu's own level and puts the text window's pointer aside, later ones are its submenus;
// each is brought up to date for the window's view. Closing the level opened first gives the
// pointer back and ends the menu's round until the next showPopUpMenu.
#include <corvel/menu.h>

struct DocView;
struct ViewWindow;

extern "C" {
// Asks the view's window to show the view's pop-up menu (POPUP); 0 when shown.
int qulpopupmenu(DocView* view);
}

void popupopening(ViewWindow* window, corvel::IMenu* menu, unsigned long submenuId);
void popupclosing(ViewWindow* window, corvel::IMenu* menu, unsigned long submenuId);
