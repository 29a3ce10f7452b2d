// The call state of one prompter call and the context block through which the prompter's
// dialogs find it. Both stay inside the process; only the records in them cross to the caller.
#pragma once

#include <cstdint>

namespace prompters {

// Bits of the prompter flag word that every prompter reads; each prompter reads its own
// kind bit besides (bind 0x20, update 0x80).
inline constexpr uint32_t kRebuildOnly = 0x1;

// One per call: allocated zero-filled by the entry, freed before it returns.
template <class Record>
struct PromptState {
  const char* objectInfo;  // the caller's object-information text, not copied
  Record defaults;         // filled by setDefaults
  Record saved;            // the record as accepted; secondary dialogs' OK copy over it
  Record working;          // what the dialog pages edit and the builder reads
  int16_t cancelFlag;      // set to 1 by the main dialog's Cancel
  uint32_t flagWord;       // the caller's flag word; pages and builder read this copy
  int32_t placement[4];    // only the first point is used, to place the dialog
};

// One static block per prompter library, handed by address to every dialog of a call.
template <class Record>
struct PromptContext {
  PromptState<Record>* state;  // the current call, set at each dialog call
  uint8_t flag;                // cleared at each dialog call
  uint32_t titleId;            // string resource that titles the main dialog and its help
  uint32_t helpPanelId;        // window id of the dialog being built, also its help panel
};

// What a dialog of a call works on, found through the context block.
template <class Record>
struct CallRecords {
  explicit CallRecords(PromptContext<Record>* context)
      : callContext_(context),
        state_(context->state),
        working_(&context->state->working),
        defaults_(&context->state->defaults),
        saved_(&context->state->saved) {}
  PromptContext<Record>* callContext_;
  PromptState<Record>* state_;
  Record* working_;
  Record* defaults_;
  Record* saved_;
};

}  // namespace prompters
