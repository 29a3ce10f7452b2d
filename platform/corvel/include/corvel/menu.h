// Menus: the menu bar of a frame and pop-up menus.
//
// Items are named by id; submenus are items that carry a submenu and keep their id. Texts mark
// the mnemonic with "~" or "&" ("~~" and "&&" give the sign itself); a tab separates the
// shortcut text shown at the right ("~Save\tCtrl+S"): the text only, keys stay with the program.
// Choosing an item sends a command (source `ICommandEvent::menu`) to the menu's owner window and
// up to its frame; opening and closing a menu or submenu raise `menuShowing` and `menuEnded`,
// and the item coming under the pointer `menuHighlight` (IMenuHandler) there. Operations on an
// id that no item has raise `IInvalidParameter`.
#pragma once

#include "corvel/geometry.h"

#include <memory>
#include <string>
#include <vector>

namespace corvel {

class IWindow;
class IFrameWindow;

class IMenuItem {
 public:
  enum Attribute : unsigned { noAttribute = 0, disabled = 1, checked = 2, separator = 4, submenu = 8 };
  IMenuItem(unsigned long id = 0, const std::string& text = "", unsigned attributes = noAttribute)
      : id_(id), text_(text), attrs_(attributes) {}
  static IMenuItem separatorItem(unsigned long id = 0) { return IMenuItem(id, "", separator); }

  unsigned long id() const { return id_; }
  const std::string& text() const { return text_; }
  IMenuItem& setText(const std::string& t) { text_ = t; return *this; }
  bool isDisabled() const { return attrs_ & disabled; }
  bool isChecked() const { return attrs_ & checked; }
  bool isSeparator() const { return attrs_ & separator; }
  bool isSubmenu() const { return attrs_ & submenu; }
  IMenuItem& setDisabled(bool on = true) { return set(disabled, on); }
  IMenuItem& setChecked(bool on = true) { return set(checked, on); }
  IMenuItem& setSeparator(bool on = true) { return set(separator, on); }
  // An item added with this attribute carries an (empty) submenu.
  IMenuItem& setSubmenu(bool on = true) { return set(submenu, on); }
  unsigned attributes() const { return attrs_; }

 private:
  IMenuItem& set(Attribute a, bool on) { attrs_ = on ? (attrs_ | a) : (attrs_ & ~unsigned(a)); return *this; }
  unsigned long id_;
  std::string text_;
  unsigned attrs_;
};

class IMenu {
 public:
  static constexpr unsigned long topLevel = 0;  // "submenu id" of the menu's own items
  static constexpr int append = -1;             // position index that appends

  virtual ~IMenu();
  IMenu(const IMenu&) = delete;
  IMenu& operator=(const IMenu&) = delete;

  // Adds an item to the menu (submenuId topLevel) or to a submenu, at a position index from 0.
  IMenu& addItem(const IMenuItem& item, unsigned long submenuId = topLevel, int index = append);
  IMenu& addText(unsigned long id, const std::string& text, unsigned long submenuId = topLevel);
  IMenu& addSeparator(unsigned long submenuId = topLevel, int index = append);
  // Gives an item an (empty) submenu; an item that has one keeps it.
  IMenu& addSubmenu(unsigned long itemId);
  IMenu& removeSubmenu(unsigned long itemId);
  bool hasItem(unsigned long id) const;
  IMenuItem menuItem(unsigned long id) const;
  // Replaces the text and attributes of the item with the same id.
  IMenu& setItem(const IMenuItem& item);
  IMenu& setText(unsigned long id, const std::string& text);
  IMenu& deleteItem(unsigned long id);
  IMenu& checkItem(unsigned long id, bool on = true);
  IMenu& uncheckItem(unsigned long id) { return checkItem(id, false); }
  bool isItemChecked(unsigned long id) const;
  IMenu& enableItem(unsigned long id, bool on = true);
  IMenu& disableItem(unsigned long id) { return enableItem(id, false); }
  bool isItemEnabled(unsigned long id) const;
  // Highlights an item as the pointer does (raises `menuHighlight`), for keys and tests.
  IMenu& highlightItem(unsigned long id);
  // The items of the menu or a submenu, in order (separators included).
  int numberOfItems(unsigned long submenuId = topLevel) const;
  std::vector<IMenuItem> items(unsigned long submenuId = topLevel) const;
  IMenuItem itemAt(int index, unsigned long submenuId = topLevel) const;
  // The submenu that holds the item (topLevel for the menu's own items).
  unsigned long submenuOf(unsigned long itemId) const;
  // Window that receives the menu's commands.
  IWindow* owner() const;
  // As if the user chose the item (sends its command).
  IMenu& selectItem(unsigned long id);
  // As if F1 were pressed with the item highlighted (IEvent::menuItemHelp to the owner); the
  // second form names an item by its position in a submenu. Whether a handler took it.
  bool requestItemHelp(unsigned long id);
  bool requestItemHelpAt(int index, unsigned long submenuId = topLevel);

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 protected:
  IMenu();
  // Deleting the Impl is the widget side's work.
  struct ImplDelete {
    void operator()(Impl* p) const;
  };
  std::unique_ptr<Impl, ImplDelete> impl_;
};

// The menu bar of a frame; at most one per frame, deleted with it or by the program.
class IMenuBar : public IMenu {
 public:
  explicit IMenuBar(IFrameWindow* frame);
  ~IMenuBar() override;
  IFrameWindow* frame() const;
};

class IPopUpMenu : public IMenu {
 public:
  explicit IPopUpMenu(IWindow* owner, unsigned long id = 0);
  ~IPopUpMenu() override;
  unsigned long id() const;
  // Opens the menu at p (owner's coordinates) and returns; a chosen item arrives as a command.
  IPopUpMenu& show(IPoint p);
  IPopUpMenu& hide();
  bool isShowing() const;
};

}  // namespace corvel
