// The RPG compile prompter's dialog values and the window side of its entry.
#include "prompters/dialog_ui.h"
#include "prompters/rpg/dialogs.h"

namespace prompters::rpg {

const DialogLibrary dialogLibrary{.resourceLibrary = "ZRNR4COR",
                                  .messages = {"ZRNR4COR.MSG", "RPG", "rpgprompt.HLP"},
                                  .dialogsKeepResourceLibrary = false};

RpgUi& dialogUi() {
  // The main dialog's OK ends its run with 1234.
  static MainDialogUi<RpgRecord, RpgPromptDialog> ui(1234);
  return ui;
}

}  // namespace prompters::rpg
