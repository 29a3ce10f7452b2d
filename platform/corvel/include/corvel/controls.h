// Controls. Each raises its notices to its own handlers first, then up its owner chain to the
// frame (event.h): push buttons a command with their id (help-style buttons a help request),
// check and radio buttons, list and combination boxes and containers `select` and `enter`,
// entry fields, editable combination boxes and spin buttons `change` (IEditHandler), scroll bars
// scroll notices (IScrollHandler). Programmatic changes raise no notices, except `click`.
#pragma once

#include "corvel/window.h"

#include <functional>
#include <string>
#include <vector>

namespace corvel {

class IImage;

class IStaticText : public IWindow {
 public:
  enum Alignment { left, center, right };
  IStaticText(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect = IRectangle(),
              Style style = visible);
  IStaticText& setText(const std::string& text);
  std::string text() const;
  IStaticText& setAlignment(Alignment a);
};

class IEntryField : public IWindow {
 public:
  static constexpr Style readOnly = 0x100;
  // Shows a mark in place of each character typed (passwords); text() answers the characters.
  static constexpr Style unreadable = 0x200;
  IEntryField(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect = IRectangle(),
              Style style = visible | tabStop);
  IEntryField& setText(const std::string& text);
  std::string text() const;
  // Longest text in characters the user may type (0: no limit).
  IEntryField& setLimit(unsigned long chars);
  unsigned long limit() const;
  IEntryField& selectRange(int start, int length);
  IEntryField& selectAll();
  bool hasSelectedText() const;
  std::string selectedText() const;
  IEntryField& setCursorPosition(int pos);
  int cursorPosition() const;
  IEntryField& enableDataUpdate(bool on = true);  // false: read-only
  IEntryField& disableDataUpdate() { return enableDataUpdate(false); }
  bool isWriteable() const;
};

class IComboBox : public IWindow {
 public:
  // simpleType and dropDownType have an entry field; readOnlyDropDownType has none.
  static constexpr Style simpleType = 0x100, dropDownType = 0x200, readOnlyDropDownType = 0x400;
  static constexpr long notFound = -1;
  IComboBox(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect = IRectangle(),
            Style style = visible | tabStop | dropDownType);
  bool isEditable() const;
  long addAsLast(const std::string& text);
  long addAsFirst(const std::string& text);
  long add(long index, const std::string& text);
  IComboBox& remove(long index);
  IComboBox& removeAll();
  long count() const;
  std::string itemText(long index) const;
  IComboBox& setItemText(long index, const std::string& text);
  long locateText(const std::string& text) const;  // index of an exact match, or notFound
  IComboBox& select(long index);
  long selection() const;  // notFound when none
  // Text of the entry field (editable) or of the selected item.
  IComboBox& setText(const std::string& text);
  std::string text() const;
  IComboBox& setLimit(unsigned long chars);
  // How many rows the drop-down list shows at once.
  IComboBox& setMinimumRows(unsigned long rows);
  unsigned long minimumRows() const;
  IComboBox& selectAll();  // selects the entry field's text
};

class IListBox : public IWindow {
 public:
  static constexpr Style multipleSelect = 0x100, extendedSelect = 0x200;
  static constexpr long notFound = -1;
  IListBox(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect = IRectangle(),
           Style style = visible | tabStop);
  long addAsLast(const std::string& text);
  long add(long index, const std::string& text);
  IListBox& remove(long index);
  IListBox& removeAll();
  long count() const;
  std::string itemText(long index) const;
  IListBox& setItemText(long index, const std::string& text);
  long locateText(const std::string& text) const;
  IListBox& select(long index, bool on = true);
  IListBox& deselectAll();
  bool isSelected(long index) const;
  long selection() const;  // first selected, notFound when none
  std::vector<long> selections() const;
  IListBox& setTop(long index);
  long top() const;
};

class IPushButton : public IWindow {
 public:
  static constexpr Style defaultButton = 0x100, helpButton = 0x200, noPointerFocus = 0x400;
  IPushButton(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect = IRectangle(),
              Style style = visible | tabStop);
  IPushButton& setText(const std::string& text);  // "~" or "&" marks the mnemonic
  std::string text() const;
  IPushButton& setDefault(bool on = true);
  bool isDefault() const;
  IPushButton& setBitmap(const IImage& image);
  // As if the user pressed it.
  IPushButton& click();
};

class ICheckBox : public IWindow {
 public:
  ICheckBox(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect = IRectangle(),
            Style style = visible | tabStop);
  ICheckBox& setText(const std::string& text);
  std::string text() const;
  ICheckBox& select(bool on = true);
  ICheckBox& deselect() { return select(false); }
  bool isSelected() const;
  ICheckBox& click();
};

// Radio buttons with the same parent form one group: selecting one deselects the others.
class IRadioButton : public IWindow {
 public:
  IRadioButton(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect = IRectangle(),
               Style style = visible);
  IRadioButton& setText(const std::string& text);
  std::string text() const;
  IRadioButton& select();
  bool isSelected() const;
  // Index among the radio buttons of the same parent of the one selected, or -1.
  long selectedIndex() const;
  IRadioButton& click();
};

// A numeric spin button.
class ISpinButton : public IWindow {
 public:
  ISpinButton(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect = IRectangle(),
              Style style = visible | tabStop);
  ISpinButton& setRange(long low, long high);
  long lowerLimit() const;
  long upperLimit() const;
  ISpinButton& spinTo(long value);
  long value() const;
  ISpinButton& enableDataUpdate(bool on = true);
};

// A scroll bar. Its scroll box does not move by itself: the user's actions become notices
// (IScrollHandler) and the program moves the box, except while the user drags it.
class IScrollBar : public IWindow {
 public:
  static constexpr Style horizontal = 0x100, vertical = 0x200;
  struct Range {
    long low = 0, high = 0;
    friend bool operator==(const Range&, const Range&) = default;
  };
  IScrollBar(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect = IRectangle(),
             Style style = visible | vertical);
  ~IScrollBar() override;
  bool isVertical() const;
  IScrollBar& setScrollBoxRange(const Range& r);
  Range scrollBoxRange() const;
  // How many of the range's positions one screen shows (the size of the scroll box).
  IScrollBar& setVisibleCount(unsigned long n);
  unsigned long visibleCount() const;
  IScrollBar& moveScrollBoxTo(long position);
  long scrollBoxPosition() const;
  // The bar's natural thickness in pixels.
  static int systemScrollBarWidth(bool vertical = true);
};

class IContainerControl;
namespace testkit {
bool dropEntries(IContainerControl& source, const std::vector<unsigned long>& items,
                 IContainerControl& target, unsigned long over);
}

// Objects in a tree or as icons. Objects are named by the numbers that add answers.
class IContainerControl : public IWindow {
 public:
  using Object = unsigned long;  // 0: none
  enum View { treeView, iconView };
  IContainerControl(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect = IRectangle(),
                    Style style = visible | tabStop);
  ~IContainerControl() override;
  // parent 0: a top-level object; after 0: last among its siblings, else after that sibling.
  Object addObject(const std::string& text, Object parent = 0, Object after = 0);
  IContainerControl& removeObject(Object o);
  IContainerControl& removeAll();
  IContainerControl& setObjectText(Object o, const std::string& text);
  std::string objectText(Object o) const;
  IContainerControl& setObjectIcon(Object o, const IImage& icon);
  Object parentObject(Object o) const;
  std::vector<Object> children(Object parent = 0) const;
  unsigned long objectCount() const;
  IContainerControl& setView(View v);
  View view() const;
  IContainerControl& expand(Object o, bool on = true);
  bool isExpanded(Object o) const;
  IContainerControl& select(Object o, bool on = true);
  bool isSelected(Object o) const;
  std::vector<Object> selectedObjects() const;
  Object cursoredObject() const;
  IContainerControl& setCursor(Object o);
  // The entry at p, in the coordinates of the container's mouse notices (its entry area); 0
  // over free space. objectRect is an entry's place there (empty while it is not shown).
  Object objectAt(IPoint p) const;
  IRectangle objectRect(Object o) const;
  // Scrolls the entry into view.
  IContainerControl& showObject(Object o);

  // Dragging entries between containers. A drag starts on an entry: the selected entries when
  // it is one of them, else that entry alone. While they are over this container `allowed`
  // says whether they may be dropped over `target` (0: free space); `drop` performs the drop
  // and answers whether it took place. The entries stay where they were in their own container.
  using DropCheck = std::function<bool(IContainerControl& source, const std::vector<Object>& items,
                                       Object target)>;
  IContainerControl& setDragDrop(DropCheck allowed, DropCheck drop);
  // What a drag over the container asks: whether the entries may be dropped over `target`, and
  // with `perform` the drop itself.
  bool dragOver(IContainerControl& source, const std::vector<Object>& items, Object target,
                bool perform);

 private:
  friend bool testkit::dropEntries(IContainerControl&, const std::vector<unsigned long>&,
                                   IContainerControl&, unsigned long);
  struct Data;
  static void destroyData(IContainerControl* c, Data* d);  // the widget side of the destructor
  Data* data_;
};

}  // namespace corvel
