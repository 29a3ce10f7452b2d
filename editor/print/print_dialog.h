#pragma once
// The print dialog of PRINT PROMPT: the number of copies, what to print, the printer and its
// font, over a PrintSettings of the command.
#include "dialogs/dialog_base.h"
#include "dialogs/line_dialogs.h"
#include "print/print.h"

#include <corvel/controls.h>

#include <memory>

class PrintDialog : public EditorDialog {
 public:
  enum : unsigned long {
    kLineNumbers = 8021, kSelected = 8022, kVisible = 8023, kPrinters = 8024, kCopies = 8025,
    kTokenized = 8040, kFontButton = 16
  };
  PrintDialog(corvel::IWindow* owner, PrintSettings& settings, DocView* view);
  ~PrintDialog() override;
  void createControls() override;
  void loadValues() override;
  void prepare() override;
  bool ok(corvel::ICommandEvent&) override;
  bool command(corvel::ICommandEvent& event) override;
  // The font button: the platform's font dialog for the selected printer.
  void chooseFont();

 private:
  PrintSettings& settings_;
  DocView* view_;
  std::unique_ptr<corvel::IStaticText> copiesLabel_, printerLabel_;
  std::unique_ptr<corvel::IEntryField> copies_;
  std::unique_ptr<corvel::ISetCanvas> group_;
  std::unique_ptr<corvel::ICheckBox> selected_, visible_, lineNumbers_, tokenized_;
  std::unique_ptr<corvel::IComboBox> printers_;
  std::unique_ptr<ButtonRow> buttons_;
  DigitsOnlyHandler digits_;
  std::vector<std::string> names_, drivers_;
};

// Shows the dialog modally over `settings`: 1 OK, 2 Cancel; throws corvel::IException when it
// cannot be built or shown.
int showprintdialog(DocView* view, PrintSettings& settings);
