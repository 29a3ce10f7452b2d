/*
 * Lays out, fills and checks three combination boxes that name a member, its file and the file's
 * library. The constructor places them in the dialog's grid, load shows the record's values, and
 * checkAndStore writes the user's choices back. Each choice is stored as a selector, either a
 * table index or the typed-text value, which goes with a text field.
 */
#include "prompters/export_source.h"

#include "prompters/checks.h"
#include "prompters/fields.h"

namespace prompters {

using namespace corvel;

// Uses six grid rows. With row 3 the heading is in 3, the gap in 4, the boxes in 5 to 7 and a
// spacer in 8, so next_ is 9.
ExportSourceGroup::ExportSourceGroup(PromptDialog* dialog, IMultiCellCanvas& c, unsigned long row,
                                     unsigned long gap, unsigned long labelColumn,
                                     unsigned long labelSpan, unsigned long boxColumn)
    : dialog_(dialog) {
  auto label = [&](unsigned long id, unsigned long string, int blanks, unsigned long r) {
    auto l = std::make_unique<IStaticText>(id, &c, &c);
    l->setText(PromptDialog::text(string));
    if (blanks) padWithBlanks(*l, blanks);
    c.addToCell(l.get(), labelColumn, r, labelSpan, 1);
    return l;
  };
  auto combo = [&](unsigned long id, unsigned long r) {
    auto b = std::make_unique<IComboBox>(id, &c, &c);
    // The same length as kMaxObjectName.
    b->setLimit(10);
    c.addToCell(b.get(), boxColumn, r);
    return b;
  };
  heading_ = label(1401, 867, 0, row);
  c.setRowHeight(row + 1, static_cast<int>(gap));
  memberLabel_ = label(1406, 868, 3, row + 2);
  member_ = combo(1407, row + 2);
  fileLabel_ = label(1402, 869, 6, row + 3);
  file_ = combo(1403, row + 3);
  libraryLabel_ = label(1404, 870, 9, row + 4);
  library_ = combo(1405, row + 4);
  c.setRowHeight(row + 5, 5);
  next_ = row + 6;
}

ExportSourceGroup::~ExportSourceGroup() = default;

void ExportSourceGroup::load(const ExportSourceFields& f, const ExportSourceTables& t) {
  fillComboBox(*member_, t.members, f.memberSelector, f.member);
  fillComboBox(*file_, t.files, f.fileSelector, f.file);
  fillComboBox(*library_, t.libraries, f.librarySelector, f.library);
}

bool ExportSourceGroup::checkAndStore(const ExportSourceFields& f, const ExportSourceTables& t,
                                      const ExportSourceHelp& help, const char* objectInfo) {
  // Returns false so that callers can return its result directly. Focus is set after the message,
  // leaving the user in the refused box with its text selected.
  auto refuse = [&](IComboBox& box, uint32_t number, uint32_t panel) {
    dialog_->message(number, panel);
    box.selectAll();
    box.setFocus();
    return false;
  };
  auto checked = [&](IComboBox& box, ValueTable table, std::string& name) {
    ComboName control(box);
    return checkObjectName(&control, objectInfo, name, table, static_cast<int>(table.size()), 0);
  };
  std::string fileName, libraryName, memberName;
  // A result is a table index, or -1 for a typed name, which is also the typed selector and can be
  // stored unchanged.
  int16_t file = checked(*file_, t.files, fileName);
  if (file == kInvalid) return refuse(*file_, 137, help.file);
  int16_t library = checked(*library_, t.libraries, libraryName);
  if (library == kInvalid) return refuse(*library_, 138, help.library);
  if (library != kEmptyName && file == kEmptyName) return refuse(*file_, 139, help.libraryWithoutFile);
  // No library is no qualifier, not *SRCLIB; no file is the command's default.
  if (library == kEmptyName) {
    // A typed selector with an empty text is the form for which putQualifiedName writes no library
    // part.
    library = kTypedText;
    libraryName.clear();
  }
  if (file == kEmptyName) file = 0;
  f.fileSelector = file;
  f.librarySelector = library;
  if (file == kTypedText) setFieldText(f.file, fileName);
  if (library == kTypedText) setFieldText(f.library, libraryName);
  // Checked after the file and library are stored, so a refused member leaves those two already
  // updated in the record.
  int16_t member = checked(*member_, t.members, memberName);
  if (member == kInvalid) return refuse(*member_, 140, help.member);
  if (member == kEmptyName) member = 0;
  f.memberSelector = member;
  if (member == kTypedText) setFieldText(f.member, memberName);
  return true;
}

}  // namespace prompters
