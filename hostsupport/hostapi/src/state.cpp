// The per-thread host state and the choice of the current server.
#include "hostapi/hostapi.h"

#include "hostapi_internal.h"

#include <cstring>

thread_local std::int32_t apiRtnCode = 0;
thread_local std::int32_t HapiRC = 0;

namespace hostapi {

HostState& state() {
  thread_local HostState s = [] {
    HostState z;
    std::memset(&z, 0, sizeof z);
    z.slot = kNoSlot;
    return z;
  }();
  return s;
}

}  // namespace hostapi

using hostapi::state;

extern "C" std::int32_t SetServer(const char* name) {
  if (!name) name = "";
  auto& s = state();
  std::size_t n = std::min<std::size_t>(std::strlen(name), 17);
  int found = -1, free = -1;
  for (int i = 0; i < hostapi::kSlots; ++i) {
    const auto& slot = s.slots[i];
    if (slot.inUse == hostapi::kSlotInUse) {
      if (found < 0 && std::strncmp(slot.name, name, n) == 0 && std::strlen(slot.name) == n)
        found = i;
    } else if (free < 0) {
      free = i;
    }
  }
  // A 22nd server has no slot: refused, the current server stays.
  if (found < 0 && free < 0) return 24;
  // The name is kept whole up to the room of the field.
  std::size_t whole = std::min<std::size_t>(std::strlen(name), sizeof s.server - 1);
  std::memcpy(s.server, name, whole);
  s.server[whole] = '\0';
  if (found < 0) {
    auto& slot = s.slots[free];
    std::memset(slot.name, 0, sizeof slot.name);
    std::memcpy(slot.name, name, n);
    slot.inUse = hostapi::kSlotInUse;
    slot.qvantAdded = slot.qkvdAdded = 0;
    found = free;
  }
  s.slot = found;
  return 0;
}

extern "C" std::int32_t VSetServer(char* name8) {
  if (!name8) return SetServer("");
  char local[9];
  std::memcpy(local, name8, 8);
  local[8] = '\0';
  KarnParmToPCParm(local, 8);
  // Cut in place only within the caller's 8 characters.
  std::size_t n = std::strlen(local);
  if (n < 8) name8[n] = '\0';
  return SetServer(local);
}

extern "C" const char* GetServer() { return state().server; }
extern "C" const char* GetCacheFileName() { return state().cacheFile; }
