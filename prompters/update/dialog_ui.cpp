// The update prompter's dialog values and the window side of its entry.
#include "prompters/dialog_ui.h"
#include "prompters/update/dialogs.h"

namespace prompters::update {

const DialogLibrary dialogLibrary{"ZRNRIUPR", {"ZRNRIUPR.MSG", "UPD", "updprompt.HLP"}};

const ObjectListValues bndsrvpgmList{
    .dialogId = 1600, .titleId = 846,
    .promptId = 1604, .promptString = 848,
    .omitId = 1601, .noneId = 1602, .listId = 1603,
    .omitString = 835, .noneString = 836, .listString = 847,
    .entryId = 1605, .listBoxId = 1606,
    .browseId = 1607, .addId = 1608, .removeId = 1609,
    .resetId = 1611, .helpId = 1613,
    .selectorOffset = 8848, .listOffset = 7740,
    .libraries = serviceProgramLibraries, .generic = 1,
    .gapHeight = 6, .lastColumn = 8,
    .objectType = "*SRVPGM", .addedType = nullptr,
    .badNameMessage = 127, .badNameHelp = 14135,
    .badLibraryMessage = 128, .badLibraryHelp = 14136,
    .listedMessage = 129, .listedHelp = 14137,
    .invalidHelp = 14145,
};

const ObjectListValues bnddirList{
    .dialogId = 1500, .titleId = 834,
    .promptId = 1504, .promptString = 838,
    .omitId = 1501, .noneId = 1502, .listId = 1503,
    .omitString = 835, .noneString = 836, .listString = 837,
    .entryId = 1505, .listBoxId = 1506,
    .browseId = 1507, .addId = 1508, .removeId = 1509,
    .resetId = 1511, .helpId = 1513,
    .selectorOffset = 7736, .listOffset = 6628,
    .libraries = bindingDirectoryLibraries, .generic = 0,
    .gapHeight = 6, .lastColumn = 8,
    .objectType = "*BNDDIR", .addedType = "*SRVPGM",
    .badNameMessage = 131, .badNameHelp = 14138,
    .badLibraryMessage = 132, .badLibraryHelp = 14139,
    .listedMessage = 133, .listedHelp = 14140,
    .invalidHelp = 14145,
};

UpdateUi& dialogUi() {
  static MainDialogUi<UpdateRecord, PromptMainDialog> ui;
  return ui;
}

}  // namespace prompters::update
