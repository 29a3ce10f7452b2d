// The bind prompter's export.
#include "prompters/bind/dialogs.h"
#include "prompters/bind/prompter.h"
#include "prompters/vantntry.h"

using namespace prompters;

extern "C" void VANTntryPoint(void* owner, const std::string* objectInfo,
                              const std::string* /*commandName*/, const uint32_t* flagWord,
                              uint32_t /*reserved*/, int32_t* rectangle,
                              std::string& settingsRecord, std::string& commandTemplate) {
  if (!bind::ui()) bind::installUi(&bind::dialogUi());
  const Prompter<bind::BindRecord> prompter{bind::values,  bind::setDefaults, bind::buildCommand,
                                            bind::titleFor, bind::context(),  bind::ui()};
  runPromptEntry(prompter, owner, objectInfo, flagWord, rectangle, settingsRecord,
                 commandTemplate);
}
