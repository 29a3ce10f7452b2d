// hostcommw: conversions, byte swapping, the environment lookup and the server list.
#include "toolset/hostcommw.h"

#include "hostcomm_block.h"

#include "host/convert.h"
#include "host/programs.h"
#include "host/store.h"
#include "platform/system/codepage.h"
#include "toolset/util32.h"

#include <array>
#include <climits>
#include <vector>

namespace {
// The workstation byte the host's record end FF becomes in text transfers: one that both
// line-end sets of a text restore hold (127 on pages 900 and above, 218 below).
std::uint8_t recordEndByte() {
  return platform::system::workstationCodePage() >= 900 ? 127 : 218;
}

std::int32_t convert(char* buffer, std::int32_t length, std::uint16_t ccsid, bool toHost,
                     bool text) {
  if (length < 0 || (length > 0 && !buffer)) return platform::host::kRcBadArgument;
  const std::string& server = toolset::hostcomm::currentServer();
  if (!server.empty())
    if (auto f = platform::host::fault(server, "CONVERT")) return *f;
  const auto* t = platform::host::conversionTables(ccsid);
  if (!t) return platform::host::kRcConversion;
  std::array<std::uint8_t, 256> to = t->toHost, from = t->fromHost;
  if (text) {
    // FF and the host byte that gave the record-end byte swap their images, so that To then
    // From stays the identity.
    std::uint8_t end = recordEndByte(), old = from[0xFF], other = to[end];
    from[0xFF] = end;
    from[other] = old;
    to[end] = 0xFF;
    to[old] = other;
  }
  const auto& table = toHost ? to : from;
  for (std::int32_t i = 0; i < length; ++i)
    buffer[i] = static_cast<char>(table[static_cast<unsigned char>(buffer[i])]);
  return platform::host::kRcOk;
}
}  // namespace

extern "C" {
std::int32_t HCXR_Convert_BPString_To_Ccsid(char* buffer, std::int32_t length, std::uint16_t ccsid) {
  return convert(buffer, length, ccsid, true, false);
}
std::int32_t HCXR_Convert_BPString_From_Ccsid(char* buffer, std::int32_t length,
                                              std::uint16_t ccsid) {
  return convert(buffer, length, ccsid, false, false);
}
std::int32_t HCXR_Convert_String_To_Ccsid(char* buffer, std::int32_t length, std::uint16_t ccsid) {
  return convert(buffer, length, ccsid, true, true);
}
std::int32_t HCXR_Convert_String_From_Ccsid(char* buffer, std::int32_t length, std::uint16_t ccsid) {
  return convert(buffer, length, ccsid, false, true);
}
std::uint32_t HCXR_Swap_U4_Bytes(std::uint32_t v) { return __builtin_bswap32(v); }
std::uint16_t HCXR_Swap_U2_Bytes(std::uint16_t v) { return __builtin_bswap16(v); }
std::uint16_t HCXR_Get_Workstation_Ccsid() {
  return static_cast<std::uint16_t>(platform::system::workstationCodePage());
}
}

void HCXR_getEnv(std::string& result, const char* name) {
  std::vector<char> buf(PATH_MAX * 4);
  result = UtilGetEnv(name, buf.data(), buf.size()) == 0 ? std::string(buf.data()) : std::string();
}

void HCXR_getPluList(std::vector<std::string>& result) { result = platform::host::servers(); }
