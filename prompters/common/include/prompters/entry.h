// The prompter entry shared by the three prompters: one call takes a stored settings record,
// optionally runs the prompter's modal dialog over it, and rebuilds the command template.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "prompters/message.h"
#include "prompters/state.h"

namespace prompters {

// What differs from one prompter to the next.
struct PrompterValues {
  std::size_t recordLength;
  const char* resourceLibrary;  // switched to for the dialog, "ZRNRIBNR"
  MessageSource messages;
  uint32_t helpTableId;
  const char* helpMissingText;  // shown when the help file cannot be attached
  uint32_t resourceFailMessage, resourceFailHelp;
  uint32_t allocFailMessage, allocFailHelp;
  uint32_t overflowMessage, overflowHelp;
  bool flagWordOnlyWithDialog;  // the RPG prompter keeps the state's copy 0 when rebuilding
};

// The window side of a call, supplied by the prompter's dialog module. Without one a prompter
// can only rebuild templates: a call that asks for the dialog fails as a resource library
// that cannot be set.
template <class Record>
class PromptUi {
 public:
  enum class Run { Finished, EndCall };

  virtual ~PromptUi() = default;

  // The application's user resource library.
  virtual std::string userResourceLibrary() = 0;
  virtual bool setUserResourceLibrary(const std::string& name) = 0;

  // Creates the main dialog with the owner and the context block, its help window (help table
  // and file from the values, titled from the context's title id), places it at the state's
  // placement point and runs it modally. When the run ends with the cancel flag clear and the
  // dialog still valid, writes its frame rectangle into `rectangle` (four integers; may be
  // null). Destroys dialog and help window. Returns EndCall when the user chose Cancel on the
  // missing-help-file box: the call then ends without a template or a record.
  virtual Run runMainDialog(void* owner, PromptContext<Record>& context, int32_t* rectangle,
                            const PrompterValues& values) = 0;
};

template <class Record>
struct Prompter {
  const PrompterValues& values;
  void (*setDefaults)(Record*);
  int32_t (*buildCommand)(PromptState<Record>*, const std::string&, std::string&, uint32_t);
  // Title string id and first help panel id for a flag word.
  void (*titleFor)(uint32_t flagWord, uint32_t& titleId, uint32_t& helpPanelId);
  PromptContext<Record>& context;  // the library's static context block
  PromptUi<Record>* ui;            // null until the library's dialog module installs one
};

// One call of VANTntryPoint.
template <class Record>
void runPromptEntry(const Prompter<Record>& p, void* owner, const std::string* objectInfo,
                    const uint32_t* flagWordIn, int32_t* rectangle, std::string& settingsRecord,
                    std::string& commandTemplate) {
  static_assert(std::is_trivially_copyable_v<Record>);
  const PrompterValues& v = p.values;
  const uint32_t flagWord = flagWordIn ? *flagWordIn : 0;
  const bool withDialog = (flagWord & kRebuildOnly) == 0;

  std::string callersLibrary;
  if (withDialog) {
    if (p.ui) callersLibrary = p.ui->userResourceLibrary();
    if (!p.ui || !p.ui->setUserResourceLibrary(v.resourceLibrary)) {
      showMessage(v.messages, nullptr, v.resourceFailMessage, v.resourceFailHelp, kStyleNotice,
                  v.resourceLibrary);
      return;
    }
  }
  auto restoreLibrary = [&] {
    if (withDialog) p.ui->setUserResourceLibrary(callersLibrary);
  };

  // Value-initialised: the state and its three records start zero-filled.
  std::unique_ptr<PromptState<Record>> state(new (std::nothrow) PromptState<Record>());
  if (!state) {
    showPromptMessage(v.messages, nullptr, v.allocFailMessage, v.allocFailHelp);
    restoreLibrary();
    return;
  }
  state->objectInfo = objectInfo ? objectInfo->c_str() : nullptr;
  p.setDefaults(&state->defaults);

  // A record of another size than the current layout: a short one is taken as it is (the rest
  // stays zero), an empty or a longer one gives the defaults.
  const std::size_t n = settingsRecord.size();
  const bool accepted = n >= 1 && n <= sizeof(Record);
  if (accepted) {
    std::memcpy(&state->working, settingsRecord.data(), n);
    std::memcpy(&state->saved, settingsRecord.data(), n);
  } else {
    state->working = state->defaults;
    state->saved = state->defaults;
  }
  if (accepted && rectangle) {
    state->placement[0] = rectangle[0];
    state->placement[1] = rectangle[1];
  } else {
    state->placement[0] = 1;
    state->placement[1] = 1;
  }
  if (withDialog || !v.flagWordOnlyWithDialog) state->flagWord = flagWord;

  if (withDialog) {
    PromptContext<Record>& ctx = p.context;
    ctx.state = state.get();
    ctx.flag = 0;
    p.titleFor(flagWord, ctx.titleId, ctx.helpPanelId);
    if (p.ui->runMainDialog(owner, ctx, rectangle, v) == PromptUi<Record>::Run::EndCall) {
      ctx.state = nullptr;
      restoreLibrary();
      return;
    }
    ctx.state = nullptr;
    if (state->cancelFlag == 0)
      settingsRecord.assign(reinterpret_cast<const char*>(&state->working), sizeof(Record));
    else
      state->working = state->saved;
  }

  if (p.buildCommand(state.get(), settingsRecord, commandTemplate, flagWord) == -1)
    showPromptMessage(v.messages, nullptr, v.overflowMessage, v.overflowHelp);

  state.reset();
  restoreLibrary();
}

}  // namespace prompters
