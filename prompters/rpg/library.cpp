// The RPG compile prompter's values and static data: one context block, one template buffer
// and the two preview strings per library, so one call at a time.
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

namespace {
RpgContext contextBlock;
RpgUi* installedUi = nullptr;
}  // namespace

void titleFor(uint32_t /*flagWord*/, uint32_t& titleId, uint32_t& helpPanelId) {
  titleId = 662;
  helpPanelId = 1200;
}

RpgContext& context() { return contextBlock; }
void installUi(RpgUi* ui) { installedUi = ui; }
RpgUi* ui() { return installedUi; }

std::string& previewRecord() {
  static std::string s;
  return s;
}
std::string& previewTemplate() {
  static std::string s;
  return s;
}

}  // namespace prompters::rpg
