#pragma once
// The menu list of a document: the user items that profiles and macros add to the menu bar and
// to the pop-up menu, and the per-document changes of built-in items (removal, accelerator,
// check mark, enabling, submenu-initialisation commands). It is filled and read only through
// SET and QUERY; the window turns it into native menus and computes the item states from it.
//
// Ids: 6000..6899 user items (assigned by the list), 4000..4399 built-in items and submenus
// (the action table), -1 an id of its own for MENUCHECK., MENUACTIVE. and SUBMENUINIT.
#include "quiledit/records.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

constexpr uint32_t MENU_FIRSTUSER = 6000, MENU_LASTUSER = 6899;
constexpr uint32_t MENU_NOID = 0xFFFFFFFFu;  // -1
constexpr int MENU_APPEND = -1;              // the position that appends

// The condition words of GROUP., by bit.
enum : uint16_t {
  COND_BLOCK = 1 << 0, COND_CHANGED = 1 << 1, COND_CLIPBOARD = 1 << 2, COND_DOCNONEMPTY = 1 << 3,
  COND_FILES = 1 << 4, COND_MARKSET = 1 << 5, COND_MOREDOCS = 1 << 6, COND_MOREVIEWS = 1 << 7,
  COND_SAVEABLE = 1 << 8, COND_WRITEABLE = 1 << 9, COND_LOCAL = 1 << 10, COND_REMOTE = 1 << 11,
  COND_ERRORS = 1 << 12, COND_PREFIXTEXT = 1 << 13, COND_ERRORLIST = 1 << 14, COND_PARSED = 1 << 15,
};
extern const char* const kMenuConditionWords[16];

struct MenuItemState {
  bool inactive = false;  // MENUACTIVE. OFF
  bool checked = false;   // MENUCHECK. ON
};

struct MenuList;

// A user item.
struct MenuItem {
  uint32_t owner = 0;  // 0 menu bar (and children of user items), 1 pop-up, else a built-in submenu
  MenuItem* parent = nullptr;
  uint32_t id = 0;
  std::string text;     // "&" marks the mnemonic; no accelerator
  std::string command;
  int position = MENU_APPEND;
  bool submenu = false;  // made as an intermediate level of a path
  std::string helpText;
  uint32_t helpPanel = 0;
  int acceleratorKey = 0;
  uint32_t includeClasses = 0, excludeClasses = 0;
  uint16_t conditions = 0;
  std::map<const DocView*, MenuItemState> states;
  std::vector<std::string> submenuInit;
  MenuList* list = nullptr;
};

// What this document's menus change in one built-in item.
struct MenuOverride {
  uint32_t id = 0;
  bool removed = false;
  int acceleratorKey = 0;
  std::map<const DocView*, MenuItemState> states;
  std::vector<std::string> submenuInit;
  MenuList* list = nullptr;
};

struct MenuList {
  explicit MenuList(Document* d) : document(d) {}
  ~MenuList();
  MenuList(const MenuList&) = delete;
  MenuList& operator=(const MenuList&) = delete;

  int defineItem(DocView* view, const std::string& path, const std::string& value, bool popup);
  int removeItem(DocView* view, uint32_t id);
  MenuItem* findItem(uint32_t id) const;
  MenuOverride* findOverride(uint32_t id) const;
  MenuItem* findByPath(const std::string& path, bool popup) const;
  uint32_t parseId(const std::string& text, int mode) const;
  int setHelp(DocView* view, const std::string& text);
  int setAccelerator(uint32_t id, int key);
  int setChecked(uint32_t id, DocView* view, int value);
  int setActive(uint32_t id, DocView* view, int value);
  int setConditions(DocView* view, const std::string& text);
  int setSubmenuInit(const std::string& idText, const std::string& value);
  int runSubmenuInit(DocView* view, uint32_t id);
  std::string querySubmenuInit(const std::string& idText) const;
  std::string queryItem(const std::string& path, bool popup) const;
  uint32_t idOfText(const std::string& path, bool popup) const;
  std::string listTopLevel(bool popup) const;
  int runItem(DocView* view, uint32_t id);
  int showItemHelp(DocView* view, uint32_t id);
  void copyView(const DocView* newView, const DocView* from);
  void removeView(const DocView* view);

  // The state record of an item or override for a view (a new record reads all zero).
  MenuItemState state(const MenuItem* item, const DocView* view) const;
  MenuItemState state(const MenuOverride* o, const DocView* view) const;
  MenuOverride* override(uint32_t id);  // found or made
  void markViews();                     // every view's menus are rebuilt at the next refresh

  Document* document;
  std::list<std::unique_ptr<MenuItem>> items;           // in definition order
  std::list<std::unique_ptr<MenuOverride>> overrides;   // newest first
  uint32_t nextId = MENU_FIRSTUSER;
  int32_t count = 0;
  uint32_t currentId = 0;

 private:
  void deleteItem(DocView* view, MenuItem* item);
  uint32_t newId();
  void unbindKey(DocView* view, int key);
};

// The document's menu list, made on first use; none without a document.
MenuList* menulist(Document* document);
// Drops the document's menu list (reinitialising or quitting the document).
void freemenulist(Document* document);

// Turns a path (the text after the dot of ACTIONBAR. or POPUPMENU.) into its level texts: "~"
// marks the mnemonic ("&"), "_" a blank, a single "." ends a level, "\t" starts the accelerator
// key name (into `key`), a backslash takes the next character as it is. False for a text over
// 255 characters.
bool menupathlevels(const std::string& path, std::vector<std::string>& levels, std::string* key);

// Whether a menu item shows a check mark and whether it can be chosen, as the list records it
// for the view. The window's rules (menuitemchecked and menuitemenabled, window/menu_states.h)
// add the built-in items' states; commands ask through the hook table (commands/hooks.h).
int menulistchecked(MenuList* list, uint32_t id, DocView* view);
int menulistenabled(MenuList* list, uint32_t id, DocView* view);
