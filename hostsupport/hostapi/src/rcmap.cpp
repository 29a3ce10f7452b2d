// Mapping of host-communication codes, host message ids and workstation errors to results.
#include "hostapi/hostapi.h"

#include "hostapi_internal.h"

#include <cstring>

namespace hostapi {

// A code with an extra sound plays that one first and then the sound of its result: code 10 plays
// sounds 7 and 1 and returns 1. For code 0 the second beep is of type 0, which HapiBeep keeps
// silent.
std::int32_t commRCToRC(std::int32_t code) {
  // Codes the switch doesn't list keep this value, so 2, 18 and -1 all give 24.
  std::int32_t result = 24;
  int extra = 0;
  switch (code) {
    case 0: result = 0; break;
    case 1: result = 3; break;
    case 4: result = 4; break;
    case 7: result = 7; break;
    case 8: result = 5; break;
    case 10: result = 1; extra = 7; break;
    case 14: case 15: case 16: result = 2; break;
    case 805306375: result = 19; extra = 11; break;
    case 805306376: result = 31; extra = 10; break;
    case 805306377: result = 6; break;
    case 805306626: case 805306627: result = 19; extra = 11; break;
    case 805306628: case 805306629: result = 11; break;
    default: break;
  }
  if (extra) HapiBeep(extra, 0);
  HapiBeep(result, 0);
  return result;
}

std::int32_t hostMessageToRC(const char* id) {
  struct Entry {
    const char* ids;
    std::int32_t result;
  };
  static const Entry table[] = {
      {"       ", 0},
      {"CPF9810", 15},
      {"CPF9830", 42},
      {"CPF9812", 14},
      {"CPF9802 CPF9821 CPF9822 CPF9825 CPF2182 CPF2189 CPF2144 CPF2283 CPF3C49 CPF3C57", 11},
      {"CPF9820", 16},
      {"CPF9807 CPF9808", 0},
      {"CPF2115 CPF2176", 13},
      {"CPF3130 CPF9803", 17},
      {"CPF9801 CPF9811 CPF9814 CPF9831 CPF2105 CPF2110 CPF2113 CPF2114 CPF2143 CPF3C51 "
       "CPF3C52 CPF3C53 CPF3C54 CPF3C55 CPF3C58",
       10},
      {"CPF3CF1", 30},
      {"CPF2117 CPF2125", 0},
      {"CPF3C21 MCH3401", 19},
      {"CPF8122", 43},
      {"CPF2103", 32},
  };
  // The zero fill makes a null or short id end in NULs. No table id has a NUL in its seven
  // characters, so "" gives 12, while seven blanks match the first entry and give 0.
  char key[8] = {};
  if (id) std::strncpy(key, id, 7);  // at most 7 characters, stopping at a NUL
  for (const auto& e : table) {
    // Ids must be exactly seven characters with one blank between them. If p[7] is a blank, the
    // step of 8 reaches the next id; if it is the NUL, the step of 7 lands on it and ends the
    // loop.
    for (const char* p = e.ids; *p; p += (p[7] ? 8 : 7)) {
      if (std::memcmp(p, key, 7) == 0) {
        HapiBeep(e.result, 0);
        return e.result;
      }
    }
  }
  HapiBeep(10, 0);
  HapiBeep(12, 0);
  return 12;
}

std::string returnMessageId(const unsigned char* block) {
  std::string id(7, '\0');
  if (!block) return id;
  std::uint16_t size;
  std::memcpy(&size, block, 2);
  // The block's own size in its first two bytes limits the copy: a size of 16 gives four
  // characters and leaves three NULs.
  for (std::size_t i = 0; i < 7 && 12 + i < size; ++i) id[i] = static_cast<char>(block[12 + i]);
  return id;
}

}  // namespace hostapi

extern "C" std::int32_t SetDosRC(std::uint32_t error) {
  switch (error) {
    case 0: return 0;
    case 2: case 3: case 4: case 5: return static_cast<std::int32_t>(1000 + error);
    case 8: return 7;
    case 12: case 15: case 19: case 21: case 25: case 26: case 29: case 32: case 33: case 36:
      return static_cast<std::int32_t>(1000 + error);
    case 108: case 112: case 123: case 206: return static_cast<std::int32_t>(1000 + error);
    case 2404: return 1099;
    default: return 1110;
  }
}
