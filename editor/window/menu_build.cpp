// Native menus kept in step with the document's menu list (see menu_build.h).
#include "window/menu_build.h"
#include "files/views.h"
#include "window/event_window.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "commands/interpreter.h"
#include "commands/keys.h"
#include "commands/recent_files.h"
#include "commands/seams.h"
#include "commands/setquery/setquery_internal.h"
#include "model/internal.h"
#include "window/actions.h"
#include "window/help_window.h"
#include "window/menu_states.h"
#include "window/system.h"
#include "window/view_window.h"
#include "window/view_window_commands.h"

#include <corvel/event.h>
#include <corvel/frame.h>

namespace {

// Each binding sits behind its own unique_ptr, so a MenuBinding pointer taken by find() or
// buildmenu() stays valid while other bindings are added. The function-local static comes into
// being at first use, whatever the initialisation order.
std::list<std::unique_ptr<MenuBinding>>& bindings() {
  static std::list<std::unique_ptr<MenuBinding>> b;
  return b;
}

// The document-list entry each listed view has (0: none).
std::map<const DocView*, unsigned long>& doclistIds() {
  // The keys are view addresses. The view-end hook at the end of the file erases them, so that a
  // later view at the same address can't inherit a stale id.
  static std::map<const DocView*, unsigned long> m;
  return m;
}

bool userId(uint32_t id) { return id >= MENU_FIRSTUSER && id <= MENU_LASTUSER; }

// One native operation; a failure of the class library skips just that operation.
template <typename F>
bool guarded(F&& f) {
  // Only exceptions derived from std::exception are swallowed. Callers set a default before the
  // call (a count of 0, an empty vector, has = false), and that default is what they go on with
  // after a failure.
  try {
    f();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool isSeparatorText(const std::string& t) {
  // Only the first nine characters count, in either case: "separator2" is a separator too,
  // "Separate" with its eight characters is not.
  return t.size() >= 9 && strncasecmp(t.c_str(), "SEPARATOR", 9) == 0;
}

std::string keyText(int key) {
  char buffer[KEY_NAME_MAX] = {};
  // A key that is zero, negative or without a name gives an empty text, so nothing but the tab is
  // added to the item.
  if (key <= 0 || keyname(buffer, key, 1) < 0) return "";
  return buffer;
}

bool windowConfirmed(const MenuBinding* b) {
  if (!b->menu) return false;
  // The window is looked up by the handle saved when the binding was made. The menu itself can't
  // be asked for its owner here, as it may have gone with its window.
  corvel::IWindow* w = corvel::IWindow::windowWithHandle(b->ownerHandle);
  return w != nullptr;
}

int itemCount(corvel::IMenu* m, unsigned long b) {
  int n = 0;
  // When the count can't be read it stays 0, and a requested position above 0 then turns into an
  // append.
  guarded([&] { n = m->numberOfItems(b); });
  return n;
}

// ---- hidden copies of removed built-in items ------------------------------------------------

// The items of submenu `id`, with those of their own submenus, all the way down.
void copySubmenu(corvel::IMenu* m, unsigned long id, std::vector<HiddenMenuItem>& out) {
  // This must run while the submenu is still in the menu, since the items are read from the native
  // menu. The caller's guarded() catches a failure at any depth.
  for (auto& child : m->items(id)) {
    HiddenMenuItem c;
    c.item = child;
    c.submenuId = id;
    if (child.isSubmenu() && !child.isSeparator()) copySubmenu(m, child.id(), c.children);
    out.push_back(std::move(c));
  }
}

void addSubmenu(corvel::IMenu* m, unsigned long id, const std::vector<HiddenMenuItem>& items) {
  for (auto& c : items) {
    // The parent goes in before its children, because they are added under its id. A failure
    // leaves through all levels to the guarded() in restore(), so the rest of that tree is not
    // added.
    m->addItem(c.item, id);
    if (c.item.isSubmenu() && !c.item.isSeparator()) addSubmenu(m, c.item.id(), c.children);
  }
}

HiddenMenuItem hide(corvel::IMenu* m, unsigned long id) {
  HiddenMenuItem h;
  guarded([&] {
    h.item = m->menuItem(id);
    h.submenuId = m->submenuOf(id);
    // The position is the index among all items of the level, separators included, and is taken
    // before the deletion. A separator that carries the same id is not mistaken for the item.
    auto items = m->items(h.submenuId);
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].id() == id && !items[i].isSeparator()) h.position = static_cast<int>(i);
    // The children are copied before deleteItem() below, while they can still be listed.
    if (h.item.isSubmenu()) copySubmenu(m, id, h.children);
    h.item.setDisabled(false).setChecked(false);
    m->deleteItem(id);
  });
  return h;
}

void restore(corvel::IMenu* m, const HiddenMenuItem& h) {
  guarded([&] {
    int n = m->numberOfItems(h.submenuId);
    corvel::IMenuItem item = h.item;
    item.setSubmenu(!h.children.empty() || h.item.isSubmenu());
    // The level may have shrunk since the item was hidden. An item from position 5 is appended
    // when only 4 items are left, while one from position 4 still goes in at 4.
    m->addItem(item, h.submenuId, h.position > n ? corvel::IMenu::append : h.position);
    addSubmenu(m, h.item.id(), h.children);
  });
}

// ---- override nodes ---------------------------------------------------------------------------

int applyOverride(MenuBinding* B, OverrideNode& node, MenuOverride* o) {
  // Brings one built-in item in line with its override and returns 1 if anything differed. The
  // node remembers what was last applied, so the native menu is touched only for differences.
  // While the item is hidden, changes go into the stored copy instead, because the menu has no
  // such item then.
  corvel::IMenu* m = B->menu;
  int changed = 0;
  MenuItemState s = o->list->state(o, B->view);
  if (s.inactive != node.disabled) {
    node.disabled = s.inactive;
    if (node.hidden) node.hidden->item.setDisabled(s.inactive);
    else guarded([&] { m->enableItem(node.itemId, !s.inactive); });
    changed = 1;
  }
  if (s.checked != node.checked) {
    node.checked = s.checked;
    if (node.hidden) node.hidden->item.setChecked(s.checked);
    else guarded([&] { m->checkItem(node.itemId, s.checked); });
    changed = 1;
  }
  if (o->acceleratorKey != node.accelerator) {
    node.accelerator = o->acceleratorKey;
    auto setText = [&](std::string text) {
      // The old key text after the tab is cut first, so that a changed key replaces it instead of
      // adding a second one. Without a tab, find() gives npos and the whole text is kept.
      text = text.substr(0, text.find('\t'));
      if (node.accelerator) text += "\t" + keyText(node.accelerator);
      return text;
    };
    if (node.hidden) node.hidden->item.setText(setText(node.hidden->item.text()));
    else guarded([&] { m->setText(node.itemId, setText(m->menuItem(node.itemId).text())); });
    changed = 1;
  }
  // Removal and return come last: an item that comes back is added from a copy that already has
  // the state, check mark and key changes made above.
  if (o->removed && !node.hidden) {
    node.hidden = std::make_unique<HiddenMenuItem>(hide(m, node.itemId));
    changed = 1;
  } else if (!o->removed && node.hidden) {
    restore(m, *node.hidden);
    node.hidden.reset();
    changed = 1;
  }
  return changed;
}

void deleteOverrideNode(MenuBinding* B, std::list<OverrideNode>::iterator it) {
  OverrideNode& node = *it;
  // Undoes what the override did to the native item, then drops the node. With no menu left, as
  // purge() arranges for a window that is gone, only the node is dropped. The iterator is invalid
  // afterwards, so a caller that walks the list must fetch the next one first.
  if (B->menu) {
    corvel::IMenu* m = B->menu;
    if (node.hidden) {
      node.hidden->item.setDisabled(false).setChecked(false);
      if (node.accelerator) node.hidden->item.setText(node.hidden->item.text().substr(0, node.hidden->item.text().find('\t')));
      restore(m, *node.hidden);
    } else {
      if (node.disabled) guarded([&] { m->enableItem(node.itemId, true); });
      if (node.checked) guarded([&] { m->checkItem(node.itemId, false); });
      if (node.accelerator) guarded([&] {
        std::string t = m->menuItem(node.itemId).text();
        m->setText(node.itemId, t.substr(0, t.find('\t')));
      });
    }
  }
  B->overrideNodes.erase(it);
}

// ---- user item nodes -------------------------------------------------------------------------

void deleteUserNode(MenuBinding* B, uint32_t id) {
  // Removes a user item with all that hangs below it, children first. The id is taken by value, so
  // callers may pass the id of the very node that is erased here. An id without a node is ignored.
  auto it = std::find_if(B->userNodes.begin(), B->userNodes.end(),
                         [&](const UserItemNode& n) { return n.id == id; });
  if (it == B->userNodes.end()) return;
  // The search starts afresh after each child, since the recursive call erases nodes and may take
  // several at once. The test n.id != id keeps an item that names itself as owner from recursing
  // without end.
  for (;;) {
    auto child = std::find_if(B->userNodes.begin(), B->userNodes.end(),
                              [&](const UserItemNode& n) { return n.ownerId == id && n.id != id; });
    if (child == B->userNodes.end()) break;
    deleteUserNode(B, child->id);
  }
  // The node is looked up again because the erasures above may have invalidated the first
  // iterator.
  it = std::find_if(B->userNodes.begin(), B->userNodes.end(),
                    [&](const UserItemNode& n) { return n.id == id; });
  if (it == B->userNodes.end()) return;
  // A merged submenu has no native item of its own. The built-in submenu it adds to must stay.
  if (B->menu && it->inserted && !it->mergedId) guarded([&] { B->menu->deleteItem(it->id); });
  B->userNodes.erase(it);
}

UserItemNode* nodeOf(MenuBinding* B, uint32_t id) {
  for (auto& n : B->userNodes)
    if (n.id == id) return &n;
  return nullptr;
}

int updateUserNode(MenuBinding* B, UserItemNode& node, const MenuItem* item, bool creating) {
  corvel::IMenu* m = B->menu;
  // An item whose earlier addItem() failed is still not marked as inserted, so the next build
  // tries to add it again.
  bool fresh = creating || !node.inserted;
  bool changedAttrs = false;
  MenuItemState s = item->list->state(item, B->view);
  bool disabled = s.inactive;
  bool applies;
  bool holds = menuconditionshold(item, B->view, applies);
  // A condition that applies to the item outranks the state from the list: the item is then
  // disabled exactly when the condition does not hold.
  if (applies) disabled = !holds;
  if (disabled != node.disabled || s.checked != node.checked || item->position != node.position)
    changedAttrs = true;
  node.disabled = disabled;
  node.checked = s.checked;
  node.position = item->position;
  bool separator = isSeparatorText(item->text);
  if (separator != node.separator) changedAttrs = true;
  node.separator = separator;
  if (!separator) {
    std::string text = item->text;
    // The key name is shown after a tab, for plain items only. It is part of the compared text, so
    // a changed key alone also updates the native item.
    if (!item->submenu && item->acceleratorKey) text += "\t" + keyText(item->acceleratorKey);
    if (text != node.text) {
      node.text = text;
      changedAttrs = true;
      // A merged submenu with a new text no longer matches the built-in one. It is treated as new,
      // and may merge again below if another built-in submenu has the new text.
      if (node.mergedId) {
        node.mergedId = 0;
        fresh = true;
      }
      if (item->submenu) {
        // A user submenu named as a built-in submenu of the same level adds to that one.
        std::vector<corvel::IMenuItem> natives;
        guarded([&] { natives = m->items(node.submenuId); });
        for (auto& n : natives)
          if (!userId(static_cast<uint32_t>(n.id())) && n.isSubmenu() && n.text() == text) {
            // If the node had its own native submenu under the old text, that one goes, or the
            // level would show both.
            if (node.inserted) guarded([&] { m->deleteItem(node.id); });
            node.inserted = false;
            node.mergedId = n.id();
            break;
          }
      }
    }
  }
  // A merged node needs no native work: its children reach the built-in submenu through the
  // mergedId test in belongs().
  if (node.mergedId) return 0;
  if (!fresh && !changedAttrs) return 0;
  corvel::IMenuItem native(node.id, node.separator ? "" : node.text);
  native.setDisabled(node.disabled).setChecked(node.checked).setSeparator(node.separator);
  if (fresh) {
    int n = itemCount(m, node.submenuId);
    // A position past the end becomes an append: with 3 items in the level, position 3 is passed
    // on as it is and 4 appends.
    int at = node.position == MENU_APPEND || node.position > n ? corvel::IMenu::append : node.position;
    native.setSubmenu(item->submenu && !node.separator);
    if (guarded([&] { m->addItem(native, node.submenuId, at); })) node.inserted = true;
  } else {
    native.setSubmenu(item->submenu && !node.separator);
    guarded([&] { m->setItem(native); });
  }
  return 1;
}

// Whether the item belongs in submenu b of the binding.
bool belongs(MenuBinding* B, const MenuItem* item, unsigned long b) {
  // Top-level owners are numbered by menu kind. In a menu bar (kind 0) owner 0 is the bar itself.
  // In other kinds owner 1 stands for the menu's own level, so it matches b = 0, and items with
  // owner 0 do not appear at all.
  if (!item->parent) {
    uint32_t owner = item->owner;
    if (B->kind != 0) {
      if (owner == 0) return false;
      if (owner == 1) owner = 0;
    }
    return owner == b;
  }
  // The parent needs a node already, or the item is left out for now. For a merged parent the
  // children belong to the built-in submenu's id, not to the parent's own.
  UserItemNode* p = nodeOf(B, item->parent->id);
  if (!p) return false;
  return (p->mergedId ? p->mergedId : p->id) == b;
}

// ---- dynamic submenus ---------------------------------------------------------------------------

int buildDocList(MenuBinding* B) {
  corvel::IMenu* m = B->menu;
  int changed = 0;
  unsigned long n = 0;
  // The view that shows the menu is not listed in it, so its entry is reset to 0.
  doclistIds()[B->view] = 0;
  Document* first = nullptr;
  // Documents form a ring. One trip round it finds the lowest docNum, where the list starts, so
  // the order does not depend on which document is current.
  for (Document* d = B->view->document; d;) {
    if (!first || d->docNum < first->docNum) first = d;
    d = d->next;
    if (d == B->view->document) break;
  }
  // A window title loses the instance name and the three characters after it. With a four-letter
  // name the text starts at offset 7, and a title of seven characters or fewer gives an empty
  // entry.
  size_t cut = std::strlen(rp && rp->instanceName ? rp->instanceName : "") + 3;
  Document* d = first;
  // The ids from MENU_DOCFIRST to MENU_DOCLAST limit the list. Views beyond that range get no
  // entry.
  while (d && n < MENU_DOCLAST - MENU_DOCFIRST + 1) {
    for (DocView* v = d->views; v && n < MENU_DOCLAST - MENU_DOCFIRST + 1; v = v->next) {
      if (v == B->view) continue;
      std::string text;
      if (v->windowTitle && *v->windowTitle)
        text = std::strlen(v->windowTitle) > cut ? v->windowTitle + cut : "";
      else
        text = d->name ? d->name : "";
      // Ids are handed out without gaps. An entry that exists is only given a new text, and the id
      // is noted for doclistview(), which turns a chosen entry back into its view.
      unsigned long id = MENU_DOCFIRST + n;
      bool has = false;
      guarded([&] { has = m->hasItem(id); });
      if (has)
        guarded([&] { m->setText(id, text); });
      else
        guarded([&] { m->addItem(corvel::IMenuItem(id, text), MENU_DOCLIST); });
      doclistIds()[v] = id;
      changed = 1;
      ++n;
    }
    d = d->next;
    if (d == first) break;
  }
  // Entries left from a longer list are removed. If there were five and n is now 3, offsets 3 and
  // 4 are deleted, and the search ends at the first missing id because the ids have no gaps.
  for (unsigned long id = MENU_DOCFIRST + n; id <= MENU_DOCLAST; ++id) {
    bool has = false;
    guarded([&] { has = m->hasItem(id); });
    if (!has) break;
    guarded([&] { m->deleteItem(id); });
    changed = 1;
  }
  return changed;
}

int buildProfiles(MenuBinding* B) {
  corvel::IMenu* m = B->menu;
  Document* d = B->view->document;
  const bool typed = d->docType && *d->docType;
  // docType may be null, so the string is built from it only when it is set.
  const std::string type = typed ? d->docType : "";
  struct Row {
    unsigned long id;
    bool on;
    std::string text;
  } rows[] = {
      {4203, rp->profinitRun != 0, quilrestext(3344)},
      {4204, (d->profileStages & 0x08) != 0, quilrestext(3346)},
      {4205, (d->profileStages & 0x01) && typed, quilrestext(3347) + " " + type},
      {4206, (d->profileStages & 0x02) && typed, quilrestext(3348) + " " + type},
      {4207, (d->profileStages & 0x10) != 0, quilrestext(3349)},
  };
  // Each row is deleted and added again, which keeps the entries in table order even when a middle
  // one comes or goes. That is why the result is 1 on each call.
  for (const Row& r : rows) {
    guarded([&] {
      if (m->hasItem(r.id)) m->deleteItem(r.id);
    });
    if (r.on) guarded([&] { m->addItem(corvel::IMenuItem(r.id, r.text), MENU_PROFS); });
  }
  return 1;
}

int buildStates(MenuBinding* B, unsigned long b) {
  corvel::IMenu* m = B->menu;
  MenuList* L = menulist(B->view->document);
  std::vector<corvel::IMenuItem> natives;
  guarded([&] { natives = m->items(b); });
  int changed = 0;
  for (auto& n : natives) {
    // Only built-in ids from 4000 to 4399 get their state from here. User items and items outside
    // that range are left as they are.
    if (n.isSeparator() || n.id() < 4000 || n.id() > 4399) continue;
    uint32_t id = static_cast<uint32_t>(n.id());
    bool checked = menuitemchecked(L, id, B->view) != 0;
    bool enabled = menuitemenabled(L, id, B->view) != 0;
    if (checked != n.isChecked() && guarded([&] { m->checkItem(id, checked); })) changed = 1;
    // One flag says enabled and the other disabled, so equal values mean a mismatch: enabled =
    // true with isDisabled() = true calls for enabling the item.
    if (enabled == n.isDisabled() && guarded([&] { m->enableItem(id, enabled); })) changed = 1;
    if (id == 4098) {
      // Numbered prefixes are sequence numbers, others line numbers.
      std::string text = quilrestext(B->view->document->prefixModulus > 1 ? 1796 : 1797);
      std::string shown = n.text();
      // The part from the tab on is the key text. It is carried over to the new wording, so an
      // accelerator set by an override survives.
      size_t tab = shown.find('\t');
      if (tab != std::string::npos) text += shown.substr(tab);
      if (!text.empty() && text != shown && guarded([&] { m->setText(id, text); })) changed = 1;
    }
  }
  return changed;
}

// ---- the recent files of FILE -------------------------------------------------------------------

void clearRecent(corvel::IMenu* m) {
  for (unsigned long id = 5300; id <= RECENT_LASTID; ++id)
    guarded([&] {
      if (m->hasItem(id)) m->deleteItem(id);
    });
  guarded([&] {
    // The separator is deleted only if an item with its id is found in FILE and really is a
    // separator.
    auto items = m->items(MENU_FILE);
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].isSeparator() && items[i].id() == RECENT_SEPARATOR) {
        m->deleteItem(RECENT_SEPARATOR);
        break;
      }
  });
  // The entries are out of the menu now, so the list is flagged for building until fillRecent()
  // succeeds again.
  if (RecentFiles* l = recentFiles()) l->rebuild = true;
}

int fillRecent(corvel::IMenu* m) {
  RecentFiles* l = createRecentFiles();
  if (!l || recentmenushow() == 0 || recentsize() == 0) return 0;
  // The old entries go before the new ones are fetched, so repeated openings don't add them twice,
  // and an empty list leaves neither entries nor separator.
  clearRecent(m);
  auto entries = l->menuEntries();
  if (entries.empty()) return 0;
  return guarded([&] {
    int at = 0;
    // With 2 the files go to the top of FILE, at positions 0, 1, 2 and so on, with the separator
    // after them. With other non-zero values the separator and then the files follow the existing
    // items.
    if (recentmenushow() == 2) {
      for (auto& [id, text] : entries) {
        std::string t = text;
        menutext(t.data());
        m->addItem(corvel::IMenuItem(id, t), MENU_FILE, at++);
      }
      m->addItem(corvel::IMenuItem::separatorItem(RECENT_SEPARATOR), MENU_FILE, at);
    } else {
      m->addItem(corvel::IMenuItem::separatorItem(RECENT_SEPARATOR), MENU_FILE);
      for (auto& [id, text] : entries) {
        std::string t = text;
        menutext(t.data());
        m->addItem(corvel::IMenuItem(id, t), MENU_FILE);
      }
    }
    // This is reached only when all entries went in. If one of them failed, rebuild keeps the true
    // that clearRecent() gave it.
    l->rebuild = false;
  }) ? 1 : 0;
}

}  // namespace

const std::list<std::unique_ptr<MenuBinding>>& MenuBinding::all() { return bindings(); }

int MenuBinding::find(corvel::IMenu* menu, unsigned long b, int kind, DocView* view) {
  // Finds or makes the binding of this menu and view, then builds level b. The level 0 call must
  // come first for a view: only it may switch a binding to another view, and a call for a submenu
  // returns 0 until that has happened.
  if (!menu || !view || !view->document) return 0;
  MenuBinding* B = nullptr;
  for (auto& x : bindings())
    if (x->kind == kind && x->view == view) {
      if (x->menu != menu)
        x->view = nullptr;
      else
        B = x.get();
      break;
    }
  if (!B)
    for (auto& x : bindings())
      if (x->menu == menu) {
        B = x.get();
        break;
      }
  if (!B) {
    auto made = std::make_unique<MenuBinding>();
    made->menu = menu;
    made->kind = kind;
    guarded([&] {
      if (corvel::IWindow* w = menu->owner()) made->ownerHandle = w->handle();
    });
    B = made.get();
    bindings().push_front(std::move(made));
  }
  if (B->view != view) {
    if (b != 0) return 0;
    // The menu shows another document now: what the old one changed goes first.
    while (!B->overrideNodes.empty()) deleteOverrideNode(B, B->overrideNodes.begin());
    while (!B->userNodes.empty()) deleteUserNode(B, B->userNodes.front().id);
    B->view = view;
  }
  return buildmenu(B, b);
}

void MenuBinding::markStale(DocView* view, int kind) {
  for (auto& x : bindings())
    if (x->view == view && x->kind == kind) {
      // Only the link to the view is cut. The native changes stay until purge() or a takeover in
      // find() undoes them.
      x->view = nullptr;
      return;
    }
}

void MenuBinding::purge() {
  for (auto it = bindings().begin(); it != bindings().end();) {
    MenuBinding* B = it->get();
    if (B->view) {
      ++it;
      continue;
    }
    // When the owner window is gone, the menu pointer must not be used any more. Clearing it makes
    // the two loops below drop their nodes without native calls.
    if (!windowConfirmed(B)) B->menu = nullptr;
    while (!B->overrideNodes.empty()) deleteOverrideNode(B, B->overrideNodes.begin());
    while (!B->userNodes.empty()) deleteUserNode(B, B->userNodes.front().id);
    it = bindings().erase(it);
  }
}

int buildmenu(MenuBinding* B, unsigned long b) {
  if (!B->menu || !B->view) return 0;
  DocView* view = B->view;
  MenuList* L = menulist(view->document);
  int changed = 0;
  // The submenu's init commands run before anything is compared, since they may change the very
  // list this build reads.
  if (b) L->runSubmenuInit(view, static_cast<uint32_t>(b));
  // The view-end hook at the end of the file clears B->view, which is how this line notices that
  // the view has gone. Nothing after it may run without the view.
  if (B->view != view) return 0;  // a command ended the view
  // 2. Overrides that went are undone; the others are applied again.
  for (auto it = B->overrideNodes.begin(); it != B->overrideNodes.end();) {
    // The next position is fetched first because deleteOverrideNode() erases the current node.
    auto next = std::next(it);
    if (it->submenuId == b) {
      MenuOverride* o = L->findOverride(it->itemId);
      if (!o) {
        deleteOverrideNode(B, it);
        changed = 1;
      } else if (!o->removed && applyOverride(B, *it, o)) {
        changed = 1;
      }
    }
    it = next;
  }
  // 3. Nodes whose item went or moved.
  std::vector<uint32_t> gone;
  // The ids are collected first and deleted afterwards, because deleteUserNode() erases nodes,
  // children included, and would upset this loop.
  for (auto& n : B->userNodes) {
    if (n.submenuId != b) continue;
    const MenuItem* item = L->findItem(n.id);
    uint32_t where = item ? (item->parent ? item->parent->id : item->owner) : 0;
    if (!item || where != b || n.submenu != item->submenu) gone.push_back(n.id);
  }
  for (uint32_t id : gone) {
    deleteUserNode(B, id);
    changed = 1;
  }
  // 4. Items that belong here, in list order.
  std::vector<const MenuItem*> here;
  for (auto& i : L->items)
    if (belongs(B, i.get(), b)) here.push_back(i.get());
  for (size_t k = 0; k < here.size(); ++k) {
    const MenuItem* item = here[k];
    UserItemNode* node = nodeOf(B, item->id);
    if (node && node->submenuId != b) {
      deleteUserNode(B, item->id);
      node = nullptr;
      changed = 1;
    }
    if (!node) {
      // The nodes of later items are dropped so that they are added again after the new one. With
      // A and C shown and B new between them, C is deleted, B is added, and the next round adds C:
      // A, B, C.
      for (size_t later = k + 1; later < here.size(); ++later) deleteUserNode(B, here[later]->id);
      UserItemNode made;
      made.id = item->id;
      made.submenuId = b;
      made.ownerId = item->parent ? item->parent->id : item->owner;
      made.submenu = item->submenu;
      B->userNodes.push_back(made);
      updateUserNode(B, B->userNodes.back(), item, true);
      changed = 1;
    }
  }
  // 5. Every node here brought up to date.
  for (auto& n : B->userNodes)
    if (n.submenuId == b)
      if (const MenuItem* item = L->findItem(n.id))
        if (updateUserNode(B, n, item, false)) changed = 1;
  // 6. The built-in items this document changes.
  if (!L->overrides.empty()) {
    std::vector<corvel::IMenuItem> natives;
    // The loop works on a copy of the item list, since applyOverride() may delete native items on
    // the way.
    guarded([&] { natives = B->menu->items(b); });
    for (auto& native : natives) {
      if (native.isSeparator()) continue;
      uint32_t id = static_cast<uint32_t>(native.id());
      MenuOverride* o = L->findOverride(id);
      if (!o) continue;
      auto node = std::find_if(B->overrideNodes.begin(), B->overrideNodes.end(),
                               [&](const OverrideNode& n) { return n.itemId == id; });
      if (node == B->overrideNodes.end()) {
        OverrideNode made;
        made.submenuId = b;
        made.itemId = id;
        B->overrideNodes.push_front(std::move(made));
        applyOverride(B, B->overrideNodes.front(), o);
        changed = 1;
      } else if (o->removed) {
        applyOverride(B, *node, o);
        changed = 1;
      }
    }
  }
  if (b == MENU_DOCLIST && buildDocList(B)) changed = 1;
  if (b == MENU_PROFS && buildProfiles(B)) changed = 1;
  // A pop-up menu's own level holds built-in items; a menu bar's holds only its submenus.
  if ((b || B->kind != 0) && buildStates(B, b)) changed = 1;
  return changed;
}

bool loadmenutemplate(corvel::IMenu& menu, unsigned long templateId) {
  std::vector<MenuTemplateEntry> entries;
  if (!quilresmenu(templateId, entries)) return false;
  // The stack holds the ids of the open submenus, and its last one receives new entries. The top
  // level is never popped, so a surplus end entry does no harm.
  std::vector<unsigned long> open{corvel::IMenu::topLevel};
  for (auto& e : entries) {
    switch (e.kind) {
      case MenuTemplateEntry::end:
        if (open.size() > 1) open.pop_back();
        break;
      case MenuTemplateEntry::separator:
        guarded([&] { menu.addSeparator(open.back()); });
        break;
      case MenuTemplateEntry::item:
      case MenuTemplateEntry::submenu: {
        std::string t = e.text;
        menutext(t.data());
        corvel::IMenuItem item(static_cast<unsigned long>(e.id), t);
        item.setSubmenu(e.kind == MenuTemplateEntry::submenu);
        guarded([&] { menu.addItem(item, open.back()); });
        // The submenu is opened even if adding it failed, so that its end entry still closes the
        // right level.
        if (e.kind == MenuTemplateEntry::submenu) open.push_back(static_cast<unsigned long>(e.id));
        break;
      }
    }
  }
  return true;
}

DocView* doclistview(unsigned long id) {
  for (auto& [view, entry] : doclistIds())
    if (entry == id) return const_cast<DocView*>(view);
  return nullptr;
}

int menucommand(DocView* view, unsigned long id) {
  files::ensureringwindows();
  if (!view || !ViewWindow::exists(view->window)) return 0;
  return viewcommand(view->window, id, false) ? 1 : 0;
}

namespace {
// What the view window's command route asks of the menus for their own entries.
bool recentCommand(unsigned long id, std::string& command) {
  RecentFiles* l = recentFiles();
  if (!l) return false;
  // True means that there is a list to ask, not that the id has an entry in it.
  command = l->commandForItem(id);
  return true;
}

int runUserItem(DocView* view, unsigned long id) {
  if (!view || !view->document || !userId(static_cast<uint32_t>(id))) return 0;
  return menulist(view->document)->runItem(view, static_cast<uint32_t>(id));
}

int showUserItemHelp(DocView* view, unsigned long id, unsigned long, int) {
  // Every user item has an id of its own: an item without one is none of the user's.
  if (!view || !view->document || !userId(static_cast<uint32_t>(id))) return 0;
  MenuList* list = menulist(view->document);
  const MenuItem* item = list->findItem(static_cast<uint32_t>(id));
  if (!item) return 0;
  // A help text is a command to start; without one, the item's panel of the help window.
  if (item->helpText.empty() && item->helpPanel) {
    // The result is ignored: without a help window nothing is shown, yet the request still counts
    // as handled.
    showhelppanel(static_cast<int>(item->helpPanel));
    return 1;
  }
  return list->showItemHelp(view, static_cast<uint32_t>(id));
}

void bindMenuEntries() {
  ViewMenuEntries entries;
  entries.recentFileCommand = recentCommand;
  entries.viewOfEntry = doclistview;
  entries.runUserItem = runUserItem;
  entries.showUserItemHelp = showUserItemHelp;
  setviewmenuentries(entries);
}
// Bound when the library loads: a host program's window may show views without any editor
// frame, and its menus still need these entries.
[[maybe_unused]] const bool g_menuEntriesBound = (bindMenuEntries(), true);
}  // namespace

// ---- the frame's handlers ------------------------------------------------------------------------

namespace {

// The view whose window holds the frame's menu bar.
DocView* menuView(EditFrame* f) {
  // The view whose window has taken the menu bar comes first. The current window counts only if it
  // is in the same frame, so a menu never follows a view of another frame.
  for (ViewWindow* w : ViewWindow::all())
    if (w->menuBarTaken && w->editFrame() == f && w->view) return w->view;
  ViewWindow* c = ViewWindow::current();
  return c && c->editFrame() == f ? c->view : nullptr;
}

struct FrameMenus {
  struct Menus : corvel::IMenuHandler {
    EditFrame* frame;
    bool menuShowing(corvel::IMenuEvent& e) override {
      menuopening(frame, e.menu(), e.submenuId());
      return false;
    }
    bool menuEnded(corvel::IMenuEvent& e) override {
      menuclosing(frame, e.menu(), e.submenuId());
      return false;
    }
  } menus;
  explicit FrameMenus(EditFrame* f) {
    menus.frame = f;
    // The handler is registered by address, so the object must stay where it is until the
    // destructor detaches it.
    menus.handleEventsFor(f);
  }
  // The frame pointer is used here, so removeframemenus() has to run while the frame still exists.
  ~FrameMenus() { menus.stopHandlingEventsFor(menus.frame); }
};

std::map<EditFrame*, std::unique_ptr<FrameMenus>>& frameMenus() {
  static std::map<EditFrame*, std::unique_ptr<FrameMenus>> m;
  return m;
}

}  // namespace

void menuopening(EditFrame* f, corvel::IMenu* menu, unsigned long submenuId) {
  DocView* v = menuView(f);
  // Only the frame's own menu bar is handled here. Other menus whose events arrive at the frame
  // are left alone.
  if (!v || !menu || menu != f->menuBar) return;
  MenuBinding::purge();
  // The menu bar opens for the view that holds it, bound or not by the last refresh.
  bool bound = false;
  for (auto& b : bindings()) bound = bound || (b->menu == menu && b->view == v);
  // find() refuses a submenu for a view that is not bound yet, so the top level is bound first.
  // Without this step the first submenu opened would stay as it was.
  if (!bound && submenuId != 0) MenuBinding::find(menu, 0, 0, v);
  MenuBinding::find(menu, submenuId, 0, v);
  if (submenuId == 4270 && eventwindowhooks().projectHelpMenu) eventwindowhooks().projectHelpMenu(v);
  if (submenuId == MENU_FILE) fillRecent(menu);
}

void menuclosing(EditFrame* f, corvel::IMenu* menu, unsigned long submenuId) {
  if (!menu || menu != f->menuBar) return;
  if (submenuId == MENU_FILE) clearRecent(menu);
  // Select all and Deselect all stay choosable by their keys while no menu is open.
  if (menuView(f))
    for (unsigned long id : {MENU_SELALL, MENU_DESELALL})
      guarded([&] {
        if (menu->hasItem(id)) menu->enableItem(id);
      });
}

void installframemenus(EditFrame* f) {
  // A second call for the same frame does nothing. Otherwise the template's items would be added
  // to the bar again and the menu events handled twice.
  if (!f || frameMenus().count(f)) return;
  // A frame without a menu bar still gets its handler, but menuopening() and menuclosing() then
  // find no matching menu.
  if (f->menuBar) loadmenutemplate(*f->menuBar, MENU_BAR_TEMPLATE);
  frameMenus()[f] = std::make_unique<FrameMenus>(f);
}

void removeframemenus(EditFrame* f) {
  auto it = frameMenus().find(f);
  if (it == frameMenus().end()) return;
  // Erasing the entry destroys the FrameMenus object, which detaches the handler.
  frameMenus().erase(it);
  for (auto& b : bindings())
    if (f->menuBar && b->menu == f->menuBar) {
      // With both pointers cleared, the next purge() throws the binding away without touching the
      // native menu.
      b->menu = nullptr;
      b->view = nullptr;
    }
}

// The screen refresh found the view flagged: the menu bar's top level follows its document.
void ViewWindow::bindMenus() {
  // Bindings without a view are cleared out first, so their changes are undone before this view's
  // are applied.
  MenuBinding::purge();
  if (bars.menuBar && menuBarTaken && view) MenuBinding::find(bars.menuBar, 0, 0, view);
}

namespace {
// A view that ends leaves its bindings and the document list.
const setquery::ViewEnd menuViewEnd([](DocView* v) {
  // The bindings are only cut loose here, not erased, because buildmenu() may be in the middle of
  // a command that ended this view and still holds its binding. The next purge() erases them.
  for (auto& b : bindings())
    if (b->view == v) b->view = nullptr;
  doclistIds().erase(v);
});
}  // namespace
