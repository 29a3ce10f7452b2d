// The static data of one prompter library: one context block, the window side its dialog module
// installs and the two strings of the main dialog's live command preview, so one call at a time.
// One set per record type; each prompter library links its own (hidden) copy.
#pragma once

#include <string>

#include "prompters/entry.h"
#include "prompters/state.h"

namespace prompters {

template <class Record>
struct PrompterStatics {
  static inline PromptContext<Record> context{};
  static inline PromptUi<Record>* ui = nullptr;
  static inline std::string previewRecord;
  static inline std::string previewTemplate;
};

}  // namespace prompters
