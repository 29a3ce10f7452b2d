#pragma once
// The settings dialogs: the editor's global variables, the SET and QUERY parameters, and the
// key actions. Each lists "name value" items, asks for a new value in an entry dialog and
// issues the change at once as a typed SET command; it stays open until Cancel.
#include "dialogs/dialog_base.h"
#include "quiledit/records.h"

#include <memory>
#include <string>

class SettingsListDialog : public EditorDialog {
 public:
  SettingsListDialog(unsigned long dialogId, unsigned long titleId, unsigned long listId,
                     unsigned long ownButtonId, unsigned long ownTextId, bool valueDisplay,
                     corvel::IWindow* owner, DocView* view);
  ~SettingsListDialog() override;
  void prepare() override;
  bool command(corvel::ICommandEvent& event) override;

  corvel::IListBox* list() const { return list_.get(); }
  corvel::IStaticText* valueDisplay() const { return value_.get(); }
  corvel::IPushButton* changeButton() const { return change_.get(); }
  corvel::IPushButton* ownButton() const { return own_.get(); }

 protected:
  class Handlers;
  // The own button: add, or switch.
  virtual void own() = 0;
  virtual void selectionChanged() {}
  void finish() { finishLoad(buttons_.get()); }
  // Asks in the entry dialog: the entered text, or false when not confirmed.
  bool ask(unsigned long id, const std::string& title, const std::string& prompt,
           const std::string& initial, unsigned limit, std::string& answer);
  int issueSet(const std::string& parameters);
  // Adds an item where the list's ascending order puts it; its index.
  long addSorted(const std::string& text);
  // After an item went: the list filled again when fewer than two are left, else the one
  // before it (or the first) selected.
  void afterRemoval(long removed);
  // After an item was added: the older item of its name, just before or else just after it,
  // goes; the new one is selected when none is; fewer than three items fill the list again.
  void afterAddition(long added);
  virtual void fill() = 0;
  // Change: asks for the selected item's new value (none for the placeholder) and sets it as
  // `prefix` + name; an empty value removes the item.
  void changeItem(const std::string& placeholder, const char* prefix, unsigned long entryId,
                  int promptNumber);
  // Add: asks for a name and value; sets them as `prefix` + entry, and lists the entry.
  bool askNew(unsigned long entryId, int titleNumber, int promptNumber, std::string& entry);
  void addItem(const char* prefix, const std::string& entry);

  DocView* view_;
  std::unique_ptr<corvel::IListBox> list_;
  std::unique_ptr<corvel::IStaticText> value_;
  std::unique_ptr<corvel::ISetCanvas> set_;
  std::unique_ptr<corvel::IPushButton> change_, own_;
  std::unique_ptr<ButtonRow> buttons_;
  std::unique_ptr<Handlers> handlers_;
  unsigned long ownButtonId_;
};

class GlobalsDialog : public SettingsListDialog {
 public:
  GlobalsDialog(corvel::IWindow* owner, DocView* view);
  void loadValues() override;
  bool ok(corvel::ICommandEvent&) override;

 protected:
  void own() override;
  void fill() override;
};

class OptionsDialog : public SettingsListDialog {
 public:
  OptionsDialog(corvel::IWindow* owner, DocView* view);
  void loadValues() override;
  bool ok(corvel::ICommandEvent&) override;

 protected:
  void own() override;
  void fill() override;
  void selectionChanged() override;

 private:
  class Help;
  std::string parameter() const;
  void showAnswer(const std::string& parameter);
  std::unique_ptr<Help> help_;

 public:
  ~OptionsDialog() override;
  // Help on the list: the parameter's help.
  void helpOnList();
};

class ActionDialog : public SettingsListDialog {
 public:
  ActionDialog(corvel::IWindow* owner, DocView* view);
  void loadValues() override;
  bool ok(corvel::ICommandEvent&) override;

 protected:
  void own() override;
  void fill() override;
};
