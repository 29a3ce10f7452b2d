// The update prompter's call state, context block, builder and the seam its dialogs plug into.
#pragma once

#include <cstdint>
#include <string>

#include "prompters/entry.h"
#include "prompters/library.h"
#include "prompters/state.h"
#include "prompters/update/record.h"

namespace prompters::update {

// Flag word bit 7: set prompts UPDPGM (keyword PGM), clear UPDSRVPGM (keyword SRVPGM).
inline constexpr uint32_t kProgram = 0x80;
inline bool isProgram(uint32_t flagWord) { return ((flagWord & 0xFF) >> 7) == 1; }

using UpdateState = PromptState<UpdateRecord>;
using UpdateContext = PromptContext<UpdateRecord>;
using UpdateUi = PromptUi<UpdateRecord>;
using UpdateStatics = PrompterStatics<UpdateRecord>;

extern const PrompterValues values;

// 810 / 1100 for a program, 831 / 1200 for a service program.
void titleFor(uint32_t flagWord, uint32_t& titleId, uint32_t& helpPanelId);

// The UPDPGM or UPDSRVPGM template of the state's working record for the state's flag word
// copy; 1, or -1 with the template unchanged when it does not fit.
int32_t buildCommand(UpdateState* state, const std::string& settingsRecord,
                     std::string& commandTemplate, uint32_t flagWord);

inline UpdateContext& context() { return UpdateStatics::context; }
inline void installUi(UpdateUi* ui) { UpdateStatics::ui = ui; }
inline UpdateUi* ui() { return UpdateStatics::ui; }

inline std::string& previewRecord() { return UpdateStatics::previewRecord; }
inline std::string& previewTemplate() { return UpdateStatics::previewTemplate; }

}  // namespace prompters::update
