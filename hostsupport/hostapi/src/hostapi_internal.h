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
// A Binary(4) counts whatever its value (a 0 left uncounted would drop the parameters behind
// it); a text counts when given, even of width 0. `Bytes` is an input sent as the caller laid it
// out (a receiver that carries its own length) and copied back after the call.
struct ApiParameter {
  enum Kind { Receiver, Binary4, Text, ErrorCode, Bytes } kind;
  void* pointer = nullptr;   // receiver, text (C string), bytes or error code; null: not supplied
  std::int32_t length = 0;   // receiver, bytes or text width
  std::int32_t value = 0;    // Binary(4) value
  bool unchanged = false;    // text already in its host form: sent as it is
};

// Runs "*LIBL/" + api on the current server by the host call discipline; `postProcess` gets the
// caller's receiver when the call succeeded.
std::int32_t callHostApi(const std::string& api, const std::vector<ApiParameter>& params,
                         const std::function<void(unsigned char*)>& postProcess = {});

// The cache levels of a server (and a first name) are this name's own: no other name that
// shortens to the same directory made them.
bool cacheLevelsUsable(const char* server, const char* name1, const char* name2 = nullptr,
                       const char* name3 = nullptr);
// Reads a cache file by the reading rules: 0 with the data after the header, 44 for a file of
// 10,000,000 bytes or more, 45 when there is no usable file (missing, or its header's size is
// not the file's).
std::int32_t readCache(const std::string& path, std::string& data);
// Creates the levels and writes the header and the data at once; 46 when the levels belong to
// another name or the file cannot be written.
std::int32_t writeCache(const char* server, const char* name1, const std::string& path,
                        const std::string& data, const char* name2 = nullptr,
                        const char* name3 = nullptr);

// Copies the seven values of a QWCRSVAL receiver in workstation form, every entry read inside
// `size`, each value cut to its output's width (QDATE 6, QDATFMT 3, the others 1).
std::int32_t systemValuesFrom(const unsigned char* receiver, std::size_t size, char* const outputs[7]);

// The "#" libraries that "*ALLUSR" leaves out: the host's own development tools.
extern const char* const kDevelopmentLibraries[7];

// The product-library mark of the current server's slot for QVANT or QKVD; null for any other
// name or without a current server.
std::int32_t* productMark(const char* library);

}  // namespace hostapi
