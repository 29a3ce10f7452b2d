// The RPG compile prompter's call state, context block, builder, name checks and the seam its
// dialogs plug into.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "prompters/checks.h"
#include "prompters/entry.h"
#include "prompters/library.h"
#include "prompters/rpg/record.h"
#include "prompters/state.h"

namespace prompters::rpg {

using RpgState = PromptState<RpgRecord>;
using RpgContext = PromptContext<RpgRecord>;
using RpgUi = PromptUi<RpgRecord>;
using RpgStatics = PrompterStatics<RpgRecord>;

extern const PrompterValues values;

// Title 662 and help panel 1200, whatever the flag word holds: one command only.
void titleFor(uint32_t flagWord, uint32_t& titleId, uint32_t& helpPanelId);

// The CRTRPGPGM template of the state's working record; no bit of the flag word is read.
int32_t buildCommand(RpgState* state, const std::string& settingsRecord,
                     std::string& commandTemplate, uint32_t flagWord);

// The RPG prompter's name check of a combination box (or, without one, of `name`): the text
// trimmed; longer than 10 characters kInvalid; empty kEmptyName; a special value (the box's
// items ignoring case, or the first `count` table entries exactly) its index, the text kept as
// typed; a valid host name kTypedName, upper-cased unless quoted; otherwise kInvalid. No
// generic names.
int16_t checkObjectName(const NameControl* control, const char* objectInfo, std::string& name,
                        ValueTable table, int count);

// A typed INDENT value: at most two characters, or a text in single quotes whose doubled
// quotes stand for one and that stands for at most two characters.
bool checkQuotedText(std::string_view text);

inline RpgContext& context() { return RpgStatics::context; }
inline void installUi(RpgUi* ui) { RpgStatics::ui = ui; }
inline RpgUi* ui() { return RpgStatics::ui; }

inline std::string& previewRecord() { return RpgStatics::previewRecord; }
inline std::string& previewTemplate() { return RpgStatics::previewTemplate; }

}  // namespace prompters::rpg
