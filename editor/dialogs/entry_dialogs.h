#pragma once
// The dialogs that take one line from the user: the general entry dialog (LINEREAD and the
// dialogs that ask for a name), the command dialog (COMMANDLINE) and the compare dialog.
#include "commands/dialog_settings.h"
#include "dialogs/dialog_base.h"

#include <cstdint>
#include <memory>

// What a caller asks of an entry dialog and gets back.
struct EntryRequest {
  std::string title;        // empty: entryTitle()
  std::string prompt;       // the label above the field; empty leaves it empty
  std::string initialText;  // put into the field and selected
  std::string result;       // written by OK: the text without white space at either end
  uint16_t textLimit = 0;
  int32_t windowId = 0;     // 0: 2500, the line-read dialog
};

class EntryDialog : public EditorDialog {
 public:
  enum : unsigned long { kLineRead = 2500, kPrompt = 9999, kField = 2510 };
  EntryDialog(corvel::IWindow* owner, EntryRequest& request);
  ~EntryDialog() override;
  void createControls() override;
  void loadValues() override;
  void prepare() override;
  bool ok(corvel::ICommandEvent&) override;
  // A help request: the line-read dialog's own help; false for the other ids.
  bool help();

 private:
  class Help;
  EntryRequest& request_;
  std::unique_ptr<corvel::IStaticText> prompt_;
  std::unique_ptr<corvel::IEntryField> field_;
  std::unique_ptr<ButtonRow> buttons_;
  std::unique_ptr<Help> help_;
};

class IssueCommandDialog : public EditorDialog {
 public:
  enum : unsigned long { kLabel = 1312, kField = 1311 };
  IssueCommandDialog(corvel::IWindow* owner, DocView* view);
  void createControls() override;
  void loadValues() override;
  void prepare() override;
  bool ok(corvel::ICommandEvent&) override;

 private:
  DocView* view_;
  std::unique_ptr<corvel::IStaticText> label_;
  std::unique_ptr<corvel::IComboBox> field_;
  std::unique_ptr<ButtonRow> buttons_;
};

// What the compare dialog hands back: a document by number, or a name to compare with.
struct CompareRequest {
  std::string name;
  uint32_t documentNumber = 0;  // 0: the document or file named by `name`
};

class CompareDialog : public EditorDialog {
 public:
  enum : unsigned long { kLabel = 2651, kField = 2652 };
  CompareDialog(corvel::IWindow* owner, DocView* view, CompareRequest& request);
  void createControls() override;
  void loadValues() override;
  void prepare() override;
  bool ok(corvel::ICommandEvent&) override;

 private:
  DocView* view_;
  CompareRequest& request_;
  std::unique_ptr<corvel::IStaticText> instruction_, name_;
  std::unique_ptr<corvel::IComboBox> field_;
  std::vector<uint32_t> handles_;
  std::unique_ptr<ButtonRow> buttons_;
};

// The parameters of the COMPARE that follows a compare dialog closed with OK.
std::string compareparameters(const CompareRequest& request);
