// The RPG compile prompter's values, and its title and first help panel for a flag word.
#include "prompters/rpg/prompter.h"

namespace prompters::rpg {

const PrompterValues values{
    .recordLength = kRecordLength,
    .resourceLibrary = "ZRNR4COR",
    .messages = {"ZRNR4COR.MSG", "RPG", "rpgprompt.HLP"},
    .helpTableId = 1601,
    .helpMissingText = "Help file rpgprompt.HLP not found. Help is not available.",
    .resourceFailMessage = 149,
    .resourceFailHelp = 17600,
    .allocFailMessage = 107,
    .allocFailHelp = 403,
    .overflowMessage = 106,
    .overflowHelp = 402,
    .flagWordOnlyWithDialog = true,
};

void titleFor(uint32_t /*flagWord*/, uint32_t& titleId, uint32_t& helpPanelId) {
  titleId = 662;
  helpPanelId = 1200;
}

}  // namespace prompters::rpg
