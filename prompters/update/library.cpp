// The update prompter's values, and its title and first help panel for a flag word.
#include "prompters/update/prompter.h"

namespace prompters::update {

const PrompterValues values{
    .recordLength = kRecordLength,
    .resourceLibrary = "ZRNRIUPR",
    .messages = {"ZRNRIUPR.MSG", "UPD", "updprompt.HLP"},
    .helpTableId = 1800,
    .helpMissingText = "Help file updprompt.HLP not found. Help is not available.",
    .resourceFailMessage = 114,
    .resourceFailHelp = 14130,
    .allocFailMessage = 100,
    .allocFailHelp = 403,
    .overflowMessage = 118,
    .overflowHelp = 14131,
    .flagWordOnlyWithDialog = false,
};

void titleFor(uint32_t flagWord, uint32_t& titleId, uint32_t& helpPanelId) {
  const bool program = isProgram(flagWord);
  titleId = program ? 810 : 831;
  helpPanelId = program ? 1100 : 1200;
}

}  // namespace prompters::update
