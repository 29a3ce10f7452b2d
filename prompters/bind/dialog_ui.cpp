// The window side of the bind prompter's entry: the resource library, the help and the main
// dialog's modal run.
#include "prompters/bind/dialogs.h"
#include "prompters/dialog_ui.h"

namespace prompters::bind {

const DialogLibrary dialogLibrary{"ZRNRIBNR", {"ZRNRIBNR.MSG", "BND", "bindprompt.HLP"}};

const ObjectListValues bndsrvpgmList{
    .dialogId = 1600, .titleId = 846,
    .promptId = 1604, .promptString = 848,
    .omitId = 1601, .noneId = 1602, .listId = 1603,
    .omitString = 835, .noneString = 836, .listString = 847,
    .entryId = 1605, .listBoxId = 1606,
    .browseId = 1607, .addId = 1608, .removeId = 1609,
    .resetId = 1611, .helpId = 1613,
    .selectorOffset = 8920, .listOffset = 7812,
    .libraries = serviceProgramLibraries, .generic = 1,
    .gapHeight = 5, .lastColumn = 11,
    .objectType = "*SRVPGM", .addedType = nullptr,
    .badNameMessage = 127, .badNameHelp = 14067,
    .badLibraryMessage = 128, .badLibraryHelp = 14068,
    .listedMessage = 129, .listedHelp = 14069,
    .invalidHelp = 14081,
};

const ObjectListValues bnddirList{
    .dialogId = 1500, .titleId = 834,
    .promptId = 1504, .promptString = 838,
    .omitId = 1501, .noneId = 1502, .listId = 1503,
    .omitString = 835, .noneString = 836, .listString = 837,
    .entryId = 1505, .listBoxId = 1506,
    .browseId = 1507, .addId = 1508, .removeId = 1509,
    .resetId = 1511, .helpId = 1513,
    .selectorOffset = 7808, .listOffset = 6700,
    .libraries = bindingDirectoryLibraries, .generic = 0,
    .gapHeight = 5, .lastColumn = 11,
    .objectType = "*BNDDIR", .addedType = "*SRVPGM",
    .badNameMessage = 131, .badNameHelp = 14071,
    .badLibraryMessage = 132, .badLibraryHelp = 14072,
    .listedMessage = 133, .listedHelp = 14073,
    .invalidHelp = 14081,
};

BindUi& dialogUi() {
  static MainDialogUi<BindRecord, PromptMainDialog> ui;
  return ui;
}

}  // namespace prompters::bind
