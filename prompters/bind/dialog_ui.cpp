// The window side of the bind prompter's entry: the resource library, the help and the main
// dialog's modal run.
#include "prompters/bind/dialogs.h"
#include "prompters/dialog_ui.h"

namespace prompters::bind {

const DialogLibrary dialogLibrary{"ZRNRIBNR", {"ZRNRIBNR.MSG", "BND", "bindprompt.HLP"}};

const ObjectListValues bndsrvpgmList = serviceProgramList(
    {.selectorOffset = 8920, .listOffset = 7812, .badNameHelp = 14067, .badLibraryHelp = 14068,
     .listedHelp = 14069, .invalidHelp = 14081, .gapHeight = 5, .lastColumn = 11});

const ObjectListValues bnddirList = bindingDirectoryList(
    {.selectorOffset = 7808, .listOffset = 6700, .badNameHelp = 14071, .badLibraryHelp = 14072,
     .listedHelp = 14073, .invalidHelp = 14081, .gapHeight = 5, .lastColumn = 11});

BindUi& dialogUi() {
  static MainDialogUi<BindRecord, PromptMainDialog> ui;
  return ui;
}

}  // namespace prompters::bind
