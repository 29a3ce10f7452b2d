#pragma once
// The checked and enabled states of menu items for a view (menuitemchecked and menuitemenabled
// are declared with the menu list), and the GROUP. conditions of user items.
#include "commands/menu_model.h"

// Whether the item's GROUP. conditions hold for the view; `applies` is false when the item has
// none (it then keeps its MENUACTIVE. state). Conditions that ask an extension or a command are
// asked only while the earlier ones hold.
bool menuconditionshold(const MenuItem* item, DocView* view, bool& applies);
