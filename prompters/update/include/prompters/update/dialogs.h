// The update prompter's dialogs: the main page, the BNDSRVPGM and BNDDIR list dialogs and the
// options dialog, and the window side of the entry that runs them.
#pragma once

#include <memory>
#include <string>

#include "corvel/controls.h"
#include "prompters/dialog.h"
#include "prompters/export_source.h"
#include "prompters/module_page.h"
#include "prompters/object_list_dialog.h"
#include "prompters/update/prompter.h"

namespace prompters::update {

extern const DialogLibrary dialogLibrary;
extern const ObjectListValues bndsrvpgmList;
extern const ObjectListValues bnddirList;

UpdateUi& dialogUi();

class PromptMainDialog : public ModulePage, private CallRecords<UpdateRecord> {
 public:
  PromptMainDialog(corvel::IWindow* owner, UpdateContext* context);
  ~PromptMainDialog() override;

  void onOk(corvel::ICommandEvent& event) override;
  void loadControls();
  void comboSelected(corvel::IControlEvent& event);

 protected:
  bool buildPreview(std::string& commandTemplate) override;
  void runSecondary(unsigned long buttonId) override;
  void resetPage() override;
  void defaultsPage() override;
  void cancelled() override;

 private:
  std::unique_ptr<corvel::IStaticText> exportLabel_, rpllibLabel_;
  std::unique_ptr<corvel::IComboBox> export_, rpllib_;
  std::unique_ptr<SelectionRelay> comboSelections_;
};

class UpdateOptionsDialog : public PromptDialog, private CallRecords<UpdateRecord> {
 public:
  UpdateOptionsDialog(corvel::IWindow* owner, UpdateContext* context);
  ~UpdateOptionsDialog() override;

  void onOk(corvel::ICommandEvent& event) override;
  bool onCommand(corvel::ICommandEvent& event) override;
  void onThreeState(corvel::IControlEvent& event) override;

  void loadOptionControls();
  void restoreOptionFields();
  void checkAndCommitOptions();
  void showOptionValue(corvel::IControlEvent& event);

 private:
  struct Choice {
    std::unique_ptr<ThreeStateCheckBox> box;
    std::unique_ptr<corvel::IStaticText> value;
    int option = 0;  // index into the record's OPTION values
  };
  bool program_;
  std::unique_ptr<ExportSourceGroup> exportSource_;
  std::unique_ptr<corvel::IStaticText> optionsHeading_;
  std::unique_ptr<PromptGridCanvas> optionCanvas_, valueCanvas_;
  Choice choices_[6];
  std::unique_ptr<corvel::IStaticText> detailLabel_;
  std::unique_ptr<corvel::IComboBox> detail_;
  std::unique_ptr<PromptButtonRow> buttons_;
};

}  // namespace prompters::update
