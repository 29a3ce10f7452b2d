// Routines that move values between a dialog's controls and the settings record: combination
// boxes from special-value tables and selectors, three-state boxes from selectors, list boxes
// from packed lists and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "corvel/controls.h"
#include "corvel/dialog_controls.h"
#include "corvel/text.h"
#include "prompters/checks.h"
#include "prompters/record.h"

namespace prompters {

// A combination box as the name checks read it: its texts in the workstation code page, the
// bytes the record stores (and the name limits count).
class ComboName : public NameControl {
 public:
  explicit ComboName(const corvel::IComboBox& box) : box_(box) {}
  std::string text() const override { return corvel::utf8ToCp1252(box_.text()); }
  std::size_t itemCount() const override { return static_cast<std::size_t>(box_.count()); }
  std::string itemText(std::size_t i) const override {
    return corvel::utf8ToCp1252(box_.itemText(static_cast<long>(i)));
  }

 private:
  const corvel::IComboBox& box_;
};

// Adds the first `count` table entries in order at the end.
void addComboItems(corvel::IComboBox& box, ValueTable table, int count);
// With an empty text and a selector other than -1 the item at the selector is selected;
// otherwise the text goes into the box's entry field.
void showSelector(corvel::IComboBox& box, const std::string& text, int selector);
// Removes all items, adds the table's entries, then shows the selector (the record's text for
// selector -1, the empty text for any other).
void fillComboBox(corvel::IComboBox& box, ValueTable table, int count, int selector,
                  const std::string& text);

// The same with the record's text field (bytes in the workstation code page) for selector -1.
template <std::size_t N>
void fillComboBox(corvel::IComboBox& box, ValueTable table, int selector, const char (&text)[N]) {
  fillComboBox(box, table, static_cast<int>(table.size()), selector,
               selector == kTypedText ? corvel::cp1252ToUtf8(fieldText(text)) : std::string());
}

// 0 unchecked, 1 checked, 2 indeterminate; and back.
void setThreeState(corvel::I3StateCheckBox& box, int selector);
int16_t readThreeState(const corvel::I3StateCheckBox& box);

// Removes all items, then adds `count` NUL-ended entries in stored order. The record holds
// them in the workstation code page.
template <std::size_t N>
void fillListBox(corvel::IListBox& list, const PackedList<N>& packed) {
  list.removeAll();
  for (const std::string& item : unpackList(packed)) list.addAsLast(corvel::cp1252ToUtf8(item));
}

// Zeroes the area, then stores the items with their terminators one after the other, with
// their number as the count and the bytes written as the length. The dialogs cap the number
// of items so that they fit.
template <std::size_t N>
void readListBox(const corvel::IListBox& list, PackedList<N>& packed) {
  std::vector<std::string> items;
  for (long i = 0; i < list.count(); ++i) items.push_back(corvel::utf8ToCp1252(list.itemText(i)));
  packList(packed, items);
}

// The entry field's text, upper-cased and trimmed, added at the end, or inserted before the
// selected item.
void addListItem(corvel::IListBox& list, const corvel::IEntryField& entry);

// Whether the list holds an item equal to the text (exactly, or ignoring case).
bool listHolds(const corvel::IListBox& list, const std::string& text, bool ignoreCase);

// After the entry of a list's new item changed: Add is enabled, and the default push button,
// only while the text (upper-cased, blanks kept) is not empty and not an item of the list yet;
// otherwise OK is the default.
void offerAdd(const corvel::IListBox& list, const std::string& typed, corvel::IPushButton& add,
              corvel::IPushButton& ok);

// Copies a selector and its text field.
template <std::size_t N>
void copySelection(int16_t& toSelector, char (&toText)[N], int16_t fromSelector,
                   const char (&fromText)[N]) {
  toSelector = fromSelector;
  std::memcpy(toText, fromText, N);
}

// Puts n blanks in front of a label's text.
void padWithBlanks(corvel::IStaticText& label, int n);

}  // namespace prompters
