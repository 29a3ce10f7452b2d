#pragma once
// The window's native menus kept in step with the menu list of the document whose view the
// window shows: the user items, the per-document changes of built-in items, the document list,
// the items of the profiles that ran, and the checked and enabled states. A submenu is brought
// up to date when it is about to open, the menu bar's top level when the screen refresh finds
// the view flagged.
#include "commands/menu_model.h"

#include <corvel/menu.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

class EditFrame;

enum : unsigned long {
  MENU_BAR_TEMPLATE = 400, MENU_POPUP_TEMPLATE = 1799,
  MENU_FILE = 4000, MENU_SELALL = 4030, MENU_DESELALL = 4031, MENU_PROFS = 4200, MENU_DOCLIST = 4250,
  MENU_DOCFIRST = 4400, MENU_DOCLAST = 4599,
};

// A built-in item taken out of a native menu, with the items of its submenu.
struct HiddenMenuItem {
  corvel::IMenuItem item;
  unsigned long submenuId = 0;
  int position = 0;
  std::vector<HiddenMenuItem> children;
};

// The native item made for one user item in one binding.
struct UserItemNode {
  uint32_t id = 0;
  std::string text;
  bool disabled = false, checked = false, separator = false;
  int position = MENU_APPEND;
  unsigned long submenuId = 0;  // the native submenu it went into (0 the top level)
  unsigned long mergedId = 0;   // the built-in submenu it was merged into, or 0
  uint32_t ownerId = 0;         // the parent item's id, else the item's owner value
  bool submenu = false;
  bool inserted = false;
};

// What one binding changed on one native built-in item.
struct OverrideNode {
  unsigned long submenuId = 0;
  uint32_t itemId = 0;
  bool disabled = false, checked = false;
  int accelerator = 0;
  std::unique_ptr<HiddenMenuItem> hidden;
};

struct MenuBinding {
  std::list<UserItemNode> userNodes;          // in insertion order
  std::list<OverrideNode> overrideNodes;      // newest first
  corvel::IMenu* menu = nullptr;              // none once its window is gone
  unsigned long ownerHandle = 0;              // the menu's window when the binding was made
  int kind = 0;                               // 0 menu bar, else pop-up menu
  DocView* view = nullptr;                    // none: stale

  // Brings submenu `submenuId` of the native menu up to date for the view; 1 when it changed.
  static int find(corvel::IMenu* menu, unsigned long submenuId, int kind, DocView* view);
  static void markStale(DocView* view, int kind);
  static void purge();
  static const std::list<std::unique_ptr<MenuBinding>>& all();
};

int buildmenu(MenuBinding* binding, unsigned long submenuId);

// Fills a native menu from a menu template of the resource library (400 the menu bar, 1799 the
// pop-up menu); false when the library has none.
bool loadmenutemplate(corvel::IMenu& menu, unsigned long templateId);

// A menu command chosen in the view's window, routed as its menu bar's commands are (built-in
// action, recent file, document-list entry, project item, user item). 1 when it was handled.
int menucommand(DocView* view, unsigned long id);

// The frame's menu bar: loaded from its template, its submenus brought up to date as they open;
// its commands reach the view window that holds it, which asks the menus for the recent files,
// the document list and the user items. Called when a frame is made and when it goes.
void installframemenus(EditFrame* frame);
// What the frame does when a submenu of its menu bar opens (it is brought up to date; FILE gets
// the recent files) and when it closes (FILE loses them again).
void menuopening(EditFrame* frame, corvel::IMenu* menu, unsigned long submenuId);
void menuclosing(EditFrame* frame, corvel::IMenu* menu, unsigned long submenuId);
void removeframemenus(EditFrame* frame);

// The view that the entry id of the document list (4400..4599) stands for, or none.
DocView* doclistview(unsigned long id);
