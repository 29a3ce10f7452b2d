#pragma once
// What the parts of hostapi share: the per-thread host state, the code mappings, the tones and
// the host call discipline.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace hostapi {

struct ServerSlot {
  std::int32_t inUse;        // 7777 when the slot belongs to a server
  std::int32_t qvantAdded;   // 6666 after QVANT joined the job's library list
  std::int32_t qkvdAdded;    // 6666 after QKVD joined it
  char name[18];             // up to 17 significant characters
};
constexpr std::int32_t kSlotInUse = 7777;
constexpr std::int32_t kNoSlot = 9999;
constexpr int kSlots = 21;

struct HostState {
  char server[36];
  std::int32_t slot;
  std::uint16_t ccsid;
  ServerSlot slots[kSlots];
  unsigned char returnBlock[139];
  char cacheFile[120];
};
// The calling thread's block, zero-filled at first use (no server chosen).
HostState& state();

std::int32_t commRCToRC(std::int32_t code);
std::int32_t hostMessageToRC(const char* id);

// The tones of a sound type (frequency in hertz, duration in milliseconds).
std::vector<std::pair<int, int>> tonesOf(std::int32_t type);
// Tests: where tones go instead of the terminal's bell; empty restores it.
void setTonePlayer(std::function<void(int, int)> player);

// The 7-character message id a failed call left at byte 12 of a return block, bounded by the
// block's size word (bytes past it read as NUL, which maps to no known id).
std::string returnMessageId(const unsigned char* block);

// One parameter of a host API call, in the API's order.
struct ApiParameter {
  enum Kind { Receiver, Binary4, Text, ErrorCode } kind;
  void* pointer = nullptr;   // receiver, text (C string) or error code; null: not supplied
  std::int32_t length = 0;   // receiver length or text width
  std::int32_t value = 0;    // Binary(4) value (counted only when not 0)
  bool unchanged = false;    // text already in its host form: sent as it is
};

// Runs "*LIBL/" + api on the current server by the host call discipline; `postProcess` gets the
// caller's receiver when the call succeeded.
std::int32_t callHostApi(const std::string& api, const std::vector<ApiParameter>& params,
                         const std::function<void(unsigned char*)>& postProcess = {});

}  // namespace hostapi
