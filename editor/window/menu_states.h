#pragma once
// The checked and enabled states of menu items for a view, and the GROUP. conditions of user
// items.
#include "commands/menu_model.h"

extern "C" {
// Whether a menu item shows a check mark and whether it can be chosen in the view's menus: the
// built-in items' states from the view, the others as the menu list records them.
int menuitemchecked(MenuList* list, uint32_t id, DocView* view);
int menuitemenabled(MenuList* list, uint32_t id, DocView* view);
}

// Whether the item's GROUP. conditions hold for the view; `applies` is false when the item has
// none (it then keeps its MENUACTIVE. state). Conditions that ask an extension or a command are
// asked only while the earlier ones hold.
bool menuconditionshold(const MenuItem* item, DocView* view, bool& applies);
