// The bind prompter's dialogs: the main page, the BNDSRVPGM and BNDDIR list dialogs and the
// options dialog, and the window side of the entry that runs them.
#pragma once

#include <memory>
#include <string>

#include "corvel/canvas.h"
#include "corvel/controls.h"
#include "corvel/dialog_controls.h"
#include "corvel/event.h"
#include "prompters/bind/prompter.h"
#include "prompters/dialog.h"
#include "prompters/export_source.h"
#include "prompters/module_page.h"
#include "prompters/object_list_dialog.h"

namespace prompters::bind {

extern const DialogLibrary dialogLibrary;
extern const ObjectListValues bndsrvpgmList;
extern const ObjectListValues bnddirList;

// The window side of a call: the dialogs over the window layer.
BindUi& dialogUi();

class PromptMainDialog : public ModulePage, private CallRecords<BindRecord> {
 public:
  PromptMainDialog(corvel::IWindow* owner, BindContext* context);
  ~PromptMainDialog() override;

  void onOk(corvel::ICommandEvent& event) override;
  void onThreeState(corvel::IControlEvent& event) override;
  void setTitleResource(unsigned long stringId) override;

  void loadControls();
  // A combination box's item chosen.
  void comboSelected(corvel::IControlEvent& event);

 protected:
  bool buildPreview(std::string& commandTemplate) override;
  void runSecondary(unsigned long buttonId) override;
  void resetPage() override;
  void defaultsPage() override;
  void cancelled() override;

 private:

  std::unique_ptr<corvel::IStaticText> entmodNameLabel_, entmodLibraryLabel_, exportLabel_;
  std::unique_ptr<corvel::IComboBox> entmodName_, entmodLibrary_, export_;
  std::unique_ptr<corvel::IStaticText> textLabel_;
  std::unique_ptr<corvel::IComboBox> text_;
  std::unique_ptr<ThreeStateCheckBox> replace_;
  std::unique_ptr<corvel::IStaticText> replaceValue_;
  std::unique_ptr<SelectionRelay> comboSelections_;
};

class BindOptionsDialog : public PromptDialog, private CallRecords<BindRecord> {
 public:
  BindOptionsDialog(corvel::IWindow* owner, BindContext* context);
  ~BindOptionsDialog() override;

  void onOk(corvel::ICommandEvent& event) override;
  bool onCommand(corvel::ICommandEvent& event) override;
  void onThreeState(corvel::IControlEvent& event) override;

  void loadOptionControls();
  void restoreOptionFields();
  void checkAndCommitOptions();
  // A three-state box changed: its value text shows its word.
  void showOptionValue(corvel::IControlEvent& event);

 private:
  struct Choice;
  bool refuse(corvel::IComboBox& box, uint32_t message, uint32_t help);

  bool program_;
  std::unique_ptr<ExportSourceGroup> exportSource_;
  std::unique_ptr<corvel::IStaticText> optionsHeading_;
  std::unique_ptr<PromptGridCanvas> optionCanvas_, valueCanvas_;
  struct Choice {
    std::unique_ptr<ThreeStateCheckBox> box;
    std::unique_ptr<corvel::IStaticText> value;
    int16_t BindRecord::*field = nullptr;  // null for the OPTION entries
    int option = -1;                       // OPTION index 0-4
    const char* const* words = nullptr;    // unchecked, checked
  };
  Choice choices_[7];
  std::unique_ptr<corvel::IStaticText> actgrpLabel_, detailLabel_, usrprfLabel_, autLabel_, tgtrlsLabel_;
  std::unique_ptr<corvel::IComboBox> actgrp_, detail_, usrprf_, aut_, tgtrls_;
  std::unique_ptr<PromptButtonRow> buttons_;
};

}  // namespace prompters::bind
