// The update prompter's export.
#include "prompters/update/dialogs.h"
#include "prompters/update/prompter.h"
#include "prompters/vantntry.h"

using namespace prompters;

extern "C" void VANTntryPoint(void* owner, const std::string* objectInfo,
                              const std::string* /*commandName*/, const uint32_t* flagWord,
                              uint32_t /*reserved*/, int32_t* rectangle,
                              std::string& settingsRecord, std::string& commandTemplate) {
  if (!update::ui()) update::installUi(&update::dialogUi());
  const Prompter<update::UpdateRecord> prompter{
      update::values,   update::setDefaults, update::buildCommand,
      update::titleFor, update::context(),   update::ui()};
  runPromptEntry(prompter, owner, objectInfo, flagWord, rectangle, settingsRecord,
                 commandTemplate);
}
