#pragma once
// The find and change dialog (FINDCHANGE) and its options dialog, the FIND they issue and the
// find-selection action. Every search is an ordinary FIND built from the find settings and
// issued as typed; every change is made with PRIMITIVE DELETECHAR and INSERTCHAR.
#include "commands/dialog_settings.h"
#include "dialogs/dialog_base.h"
#include "dialogs/history_list.h"

#include <memory>

// The parameters of the FIND the settings give.
std::string findparameters(const FindSettings& settings, bool checkCurrent, bool markFound,
                           bool quiet);
// Issues that FIND for the view; its result.
int issueFind(DocView* view, bool checkCurrent, bool markFound, bool quiet);
// FINDCHANGE: makes the one dialog when there is none, then shows and focuses it; 1, or 0.
int showFindChangeDialog();
class FindChangeDialog;
FindChangeDialog* findChangeDialog();
// The find-selection action: FIND for the text of the current block.
void findSelection(DocView* view);

class FindChangeDialog : public EditorDialog, public FindDialogLink {
 public:
  enum : unsigned long {
    kFindField = 9062, kReplaceField = 9063, kModeChange = 9064, kModeChangeFind = 9065,
    kModeChangeAll = 9066, kCase = 9067, kMatch = 9068, kWrap = 9069,
    kChangeButton = 17, kOptionsButton = 11,
  };
  FindChangeDialog();
  ~FindChangeDialog() override;

  void createControls() override;
  void loadValues() override;
  void prepare() override;
  bool ok(corvel::ICommandEvent&) override;  // Find
  bool cancel() override;
  bool command(corvel::ICommandEvent& event) override;
  // Keeps the history and the settings in the settings store (message 556 when it fails).
  void saveSettings();

  void setView(DocView* view);
  DocView* view() const { return view_; }
  void find();
  void change();
  void textChanged();
  // The focus operation: the current view becomes the dialog's view.
  void focus();

  void refreshFindControl(int item) override;
  void trimFindHistory() override;
  const HistoryList& history() const { return history_; }

 private:
  class Handlers;
  // The current view window's view becomes the dialog's; without one a box says that the
  // action (resource text `what`) needs a view.
  bool takeCurrentView(unsigned long what);
  bool findAndReport(bool checkCurrent, bool quiet);
  bool changeFound();
  void changeOnce();
  void changeThenFind();
  void changeAll();
  void takeControls();
  void remember();
  void enableChange();
  void options();
  // What follows a command typed for the view: the live parse and the refresh.
  void afterCommand();

  DocView* view_ = nullptr;
  HistoryList history_;
  std::unique_ptr<corvel::IStaticText> findLabel_, replaceLabel_;
  std::unique_ptr<corvel::IComboBox> findField_;
  std::unique_ptr<corvel::IEntryField> replaceField_;
  std::unique_ptr<corvel::IRadioButton> modes_[3];
  std::unique_ptr<corvel::ICheckBox> case_, match_, wrap_;
  std::unique_ptr<ButtonRow> buttons_;
  std::unique_ptr<Handlers> handlers_;
};

class FindOptionsDialog : public EditorDialog {
 public:
  enum : unsigned long {
    kScopeAll = 233, kScopeCurrent = 232, kScopeSelection = 231, kColumns = 230,
    kColumnFrom = 229, kColumnTo = 228, kForward = 227, kBackward = 226, kMark = 225,
    kShift = 224, kCancel = 223, kHistory = 222, kHistorySize = 221, kDefaults = 10,
  };
  FindOptionsDialog(corvel::IWindow* owner, FindSettings& settings);
  ~FindOptionsDialog() override;
  void createControls() override;
  void loadValues() override;
  void prepare() override;
  bool ok(corvel::ICommandEvent&) override;
  bool command(corvel::ICommandEvent& event) override;

 private:
  class Handlers;
  void enableColumns();
  void defaults();
  long textLimit() const;

  FindSettings& settings_;
  DocView* view_;
  std::unique_ptr<corvel::IStaticText> labels_[5];
  std::unique_ptr<corvel::IRadioButton> scope_[3], direction_[2];
  std::unique_ptr<corvel::ICheckBox> columns_, mark_, shift_, cancel_, history_;
  std::unique_ptr<corvel::ISpinButton> from_, to_, size_;
  std::unique_ptr<ButtonRow> buttons_;
  std::unique_ptr<Handlers> handlers_;
};
