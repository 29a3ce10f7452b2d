/*
 * Moves values between record selectors and controls, and keeps entry lists and their buttons in
 * step. A selector is an index into the table that filled the box, so items must be added before
 * one is selected.
 */
#include "prompters/fields.h"

namespace prompters {

void addComboItems(corvel::IComboBox& box, ValueTable table, int count) {
  for (int i = 0; i < count && static_cast<std::size_t>(i) < table.size(); ++i)
    box.addAsLast(table[static_cast<std::size_t>(i)]);
}

void showSelector(corvel::IComboBox& box, const std::string& text, int selector) {
  // A text that is not empty wins over the selector. With three items, selector 5 and no text, an
  // editable box is emptied.
  if (text.empty() && selector != kTypedText) {
    // A stored selector outside the table (a record from another writer) selects nothing.
    if (selector >= 0 && selector < box.count()) box.select(selector);
    else if (box.isEditable()) box.setText("");
  } else if (box.isEditable()) {
    box.setText(text);
  }
}

void fillComboBox(corvel::IComboBox& box, ValueTable table, int count, int selector,
                  const std::string& text) {
  box.removeAll();
  addComboItems(box, table, count);
  showSelector(box, text, selector);
}

// States 0, 1 and 2 survive a round trip through readThreeState; any other selector shows as
// unchecked and reads back as 0.
void setThreeState(corvel::I3StateCheckBox& box, int selector) {
  box.setState(selector == 1   ? corvel::I3StateCheckBox::checked
               : selector == 2 ? corvel::I3StateCheckBox::indeterminate
                               : corvel::I3StateCheckBox::unchecked);
}

int16_t readThreeState(const corvel::I3StateCheckBox& box) {
  if (box.isIndeterminate()) return 2;
  return box.isSelected() ? 1 : 0;
}

void addListItem(corvel::IListBox& list, const corvel::IEntryField& entry) {
  std::string item = trimText(upperCase(entry.text()));
  long at = list.selection();
  if (at == corvel::IListBox::notFound)
    list.addAsLast(item);
  else
    list.add(at, item);
}

bool listHolds(const corvel::IListBox& list, const std::string& text, bool ignoreCase) {
  for (long i = 0; i < list.count(); ++i) {
    std::string item = list.itemText(i);
    if (ignoreCase ? equalsIgnoringCase(item, text) : item == text) return true;
  }
  return false;
}

// Exactly one of the two buttons is the default. The exact comparison suits lists filled by
// addListItem, which stores upper case: typed "abc" is not new beside "ABC".
void offerAdd(const corvel::IListBox& list, const std::string& typed, corvel::IPushButton& add,
              corvel::IPushButton& ok) {
  const bool isNew = !typed.empty() && !listHolds(list, upperCase(typed), false);
  add.enable(isNew);
  add.setDefault(isNew);
  ok.setDefault(!isNew);
}

// n must not be negative, as the cast would make it a huge length. Each call pads again.
void padWithBlanks(corvel::IStaticText& label, int n) {
  label.setText(std::string(static_cast<std::size_t>(n), ' ') + label.text());
}

}  // namespace prompters
