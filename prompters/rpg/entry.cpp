// The RPG compile prompter's export.
#include "prompters/rpg/dialogs.h"
#include "prompters/rpg/prompter.h"
#include "prompters/vantntry.h"

using namespace prompters;

extern "C" void VANTntryPoint(void* owner, const std::string* objectInfo,
                              const std::string* /*commandName*/, const uint32_t* flagWord,
                              uint32_t /*reserved*/, int32_t* rectangle,
                              std::string& settingsRecord, std::string& commandTemplate) {
  if (!rpg::ui()) rpg::installUi(&rpg::dialogUi());
  const Prompter<rpg::RpgRecord> prompter{rpg::values,   rpg::setDefaults, rpg::buildCommand,
                                          rpg::titleFor, rpg::context(),   rpg::ui()};
  runPromptEntry(prompter, owner, objectInfo, flagWord, rectangle, settingsRecord,
                 commandTemplate);
}
