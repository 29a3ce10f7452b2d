// The RPG compile prompter's further options dialog.
#include "prompters/rpg/dialogs.h"

namespace prompters::rpg {

std::unique_ptr<PromptDialog> makeFurtherOptionsDialog(corvel::IWindow*, RpgContext*) {
  return nullptr;
}

}  // namespace prompters::rpg
