// The update prompter's dialog values and the window side of its entry.
#include "prompters/dialog_ui.h"
#include "prompters/update/dialogs.h"

namespace prompters::update {

const DialogLibrary dialogLibrary{"ZRNRIUPR", {"ZRNRIUPR.MSG", "UPD", "updprompt.HLP"}};

const ObjectListValues bndsrvpgmList = serviceProgramList(
    {.selectorOffset = 8848, .listOffset = 7740, .badNameHelp = 14135, .badLibraryHelp = 14136,
     .listedHelp = 14137, .invalidHelp = 14145, .gapHeight = 6, .lastColumn = 8});

const ObjectListValues bnddirList = bindingDirectoryList(
    {.selectorOffset = 7736, .listOffset = 6628, .badNameHelp = 14138, .badLibraryHelp = 14139,
     .listedHelp = 14140, .invalidHelp = 14145, .gapHeight = 6, .lastColumn = 8});

UpdateUi& dialogUi() {
  static MainDialogUi<UpdateRecord, PromptMainDialog> ui;
  return ui;
}

}  // namespace prompters::update
