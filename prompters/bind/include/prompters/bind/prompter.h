// The bind prompter's call state, context block, builder and the seam its dialogs plug into.
#pragma once

#include <cstdint>
#include <string>

#include "prompters/bind/record.h"
#include "prompters/entry.h"
#include "prompters/library.h"
#include "prompters/state.h"

namespace prompters::bind {

// Flag word bit 5: set prompts CRTPGM (keyword PGM), clear CRTSRVPGM (keyword SRVPGM).
inline constexpr uint32_t kProgram = 0x20;
inline bool isProgram(uint32_t flagWord) { return ((flagWord & 0x3F) >> 5) == 1; }

using BindState = PromptState<BindRecord>;
using BindContext = PromptContext<BindRecord>;
using BindUi = PromptUi<BindRecord>;
using BindStatics = PrompterStatics<BindRecord>;

extern const PrompterValues values;

// Title string and first help panel: 810 / 1100 for a program, 831 / 1200 for a service
// program.
void titleFor(uint32_t flagWord, uint32_t& titleId, uint32_t& helpPanelId);

// The command template of the state's working record for the state's flag word copy; 1, or -1
// with the template unchanged when it does not fit. The record string and the flag word value
// are not read.
int32_t buildCommand(BindState* state, const std::string& settingsRecord,
                     std::string& commandTemplate, uint32_t flagWord);

// The library's static context block, handed to every dialog of a call.
inline BindContext& context() { return BindStatics::context; }

// The dialog module installs its window side here; until then only rebuilds work.
inline void installUi(BindUi* ui) { BindStatics::ui = ui; }
inline BindUi* ui() { return BindStatics::ui; }

// Strings of the main dialog's live command preview.
inline std::string& previewRecord() { return BindStatics::previewRecord; }
inline std::string& previewTemplate() { return BindStatics::previewTemplate; }

}  // namespace prompters::bind
