/*
 * Asks the user what to print or which documents form a group, and hands the answer to the caller.
 * Both dialogs take OK in ok(): the print dialog leaves its choices in public fields, while the
 * group dialog writes straight into the caller's group and the profile. The fields therefore count
 * only after OK.
 */
#pragma once
// The print dialog (3600) and the group dialog (3610), built on the editor's dialog base.
#include "navx.h"

#include "quiledit/dialog_base.h"

#include <memory>
#include <string>
#include <vector>

namespace qxnavx {

class NPrintDialog : public EditorDialog {
 public:
  enum : unsigned long { kPrinters = 3602, kMultiPage = 3603 };
  NPrintDialog(corvel::IWindow* owner, const std::vector<std::string>& printers);
  bool ok(corvel::ICommandEvent&) override;
  std::string printer;
  bool multiPage = false;

 private:
  std::unique_ptr<corvel::IStaticText> label_;
  std::unique_ptr<corvel::IListBox> list_;
  std::unique_ptr<corvel::ICheckBox> multi_;
  std::unique_ptr<ButtonRow> buttons_;
};

class NGroupDialog : public EditorDialog {
 public:
  enum : unsigned long { kName = 3612, kDocuments = 3614, kDelete = 2058 };
  NGroupDialog(corvel::IWindow* owner, NGroup& group, NDocList& docs);
  bool ok(corvel::ICommandEvent&) override;
  bool command(corvel::ICommandEvent& e) override;

 private:
  // Both are the caller's objects and must outlive the dialog.
  NGroup& group_;
  NDocList& docs_;
  std::unique_ptr<corvel::IStaticText> nameLabel_, docLabel_;
  std::unique_ptr<corvel::IComboBox> names_;
  std::unique_ptr<corvel::IListBox> documents_;
  std::unique_ptr<corvel::IPushButton> delete_;
  std::unique_ptr<ButtonRow> buttons_;
};

}  // namespace qxnavx
