// The main page of the bind and update prompters: the MODULE choice with its list of modules
// (typed, browsed on the host, removed), the row of buttons that open the secondary dialogs,
// the bottom button row and the live preview of the command. A prompter's page adds its own
// rows between the module list and the secondary buttons, and the checks of its OK.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "corvel/controls.h"
#include "corvel/dialog_controls.h"
#include "prompters/dialog.h"
#include "prompters/record.h"

namespace prompters {

struct ModulePageValues {
  const char* programCommand;      // "CRTPGM", "UPDPGM"
  const char* serviceCommand;      // "CRTSRVPGM", "UPDSRVPGM"
  uint32_t badNameHelp, badLibraryHelp, listedHelp, invalidHelp;
  // The bind page stores the list and refreshes the preview after a browse; the update page
  // leaves the browsed names in the list box until the next Add, Remove or OK.
  bool browseStores;
  // Browse opens no list while the page holds this many modules or more (bind), or exactly
  // this many (update); browsed names stop at `browseAddLimit`.
  bool browseRefusesOnlyAtLimit;
  long browseAddLimit;
  // Browse becomes the default button while it runs, OK losing the role (update); the bind
  // page leaves OK the default.
  bool browseTakesDefault;
};

class ModulePage : public PromptDialog {
 public:
  static constexpr std::size_t kModuleArea = 6600;
  static constexpr long kMaxModules = 300;  // what the MODULE area holds
  static constexpr long kMaxBrowsedModules = 100;

  ModulePage(unsigned long windowId, corvel::IWindow* owner, const DialogLibrary& library,
             void* context, std::size_t contextSize, unsigned long titleId,
             const ModulePageValues& values, bool program, const char* objectInfo,
             int16_t& moduleSelector, PackedList<kModuleArea>& modules);
  ~ModulePage() override;

  bool onCommand(corvel::ICommandEvent& event) override;
  bool onEdit(corvel::IControlEvent& event) override;
  bool onFocus(corvel::IEvent& event, bool gained) override;
  bool onSelected(corvel::IControlEvent& event) override;
  bool onEnter(corvel::IControlEvent& event) override;
  void onCancel(corvel::ICommandEvent& event) override;

  // Shows the command the working record gives now.
  void refreshPreview();

 protected:
  // The prompter's template of the working record; false when it does not fit.
  virtual bool buildPreview(std::string& commandTemplate) = 0;
  virtual void runSecondary(unsigned long buttonId) = 0;  // 1118, 1120, 1119
  virtual void resetPage() = 0;                           // 1124
  virtual void defaultsPage() = 0;                        // 1125
  virtual void cancelled() = 0;                           // the state's cancel flag

  // The first row free for the prompter's own rows.
  static constexpr unsigned long kFirstOwnRow = 7;
  // Builds the secondary buttons, the button row and the preview from `row` on, then sizes
  // the dialog.
  void finishPage(unsigned long row);
  // The module controls from the record: choice, list, enabled states.
  void loadModuleControls();
  // OK's first steps: the choice from the radio buttons, the list into the record.
  void storeModuleChoice();
  void storeModules();
  // Places a secondary dialog beside this one and runs it.
  void runBeside(PromptDialog& dialog);
  corvel::IPushButton& okButton() { return *ok_; }
  bool program() const { return program_; }

 private:
  void browseModules();
  void listPartEnabled(bool on);

  const ModulePageValues& values_;
  bool program_;
  const char* objectInfo_;
  int16_t& moduleSelector_;
  PackedList<kModuleArea>& moduleList_;
  std::unique_ptr<PromptGridCanvas> moduleRow_;
  std::unique_ptr<corvel::IStaticText> moduleLabel_;
  std::unique_ptr<corvel::IRadioButton> omit_, own_, list_;
  std::unique_ptr<corvel::IEntryField> entry_;
  std::unique_ptr<corvel::IListBox> modules_;
  std::unique_ptr<PromptGridCanvas> side_;
  std::unique_ptr<corvel::IPushButton> browse_, add_, remove_;
  std::unique_ptr<PromptGridCanvas> secondaries_;
  std::unique_ptr<corvel::IPushButton> bndsrvpgm_, bnddir_, options_;
  std::unique_ptr<PromptButtonRow> buttons_;
  corvel::IPushButton* ok_ = nullptr;
  std::unique_ptr<corvel::IMultiLineEdit> preview_;
};

}  // namespace prompters
