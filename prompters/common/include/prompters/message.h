// Prompter messages: shown by number from the prompter's message file, with its help file, and
// appended to the error log.
#pragma once

#include <cstdint>
#include <string_view>

namespace prompters {

// Style words of the toolset's message class.
inline constexpr uint32_t kStyleError = 0x00210029;
inline constexpr uint32_t kStyleNotice = 0x00210021;
inline constexpr uint32_t kStyleQuestion = 0x00280021;  // answers kAnswerYes, kAnswerNo

inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

inline constexpr const char* kErrorLog = "ZRNERROR.LOG";

// Where one prompter's messages come from.
struct MessageSource {
  const char* file;      // "ZRNRIBNR.MSG"
  const char* prefix;    // "BND"
  const char* helpFile;  // "bindprompt.HLP"
};

// Shows one message with at most one insert and returns the user's answer. `owner` is the
// class-library window that owns the message box, or none. The source location goes to the
// error log with the message.
int showMessage(const MessageSource& source, void* owner, uint32_t number, uint32_t helpPanel,
                uint32_t style, std::string_view insert = {}, const char* file = __builtin_FILE(),
                int line = __builtin_LINE());

// The common case: an error message without inserts.
inline int showPromptMessage(const MessageSource& source, void* owner, uint32_t number,
                             uint32_t helpPanel, const char* file = __builtin_FILE(),
                             int line = __builtin_LINE()) {
  return showMessage(source, owner, number, helpPanel, kStyleError, {}, file, line);
}

}  // namespace prompters
