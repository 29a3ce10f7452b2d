// hostcommw: conversions, byte swapping, the environment lookup and the server list.
#include "toolset/hostcommw.h"

#include "hostcomm_block.h"

#include "host/convert.h"
#include "host/programs.h"
#include "host/store.h"
#include "platform/system/codepage.h"
#include "toolset/util32.h"

#include <climits>
#include <vector>

namespace {
std::int32_t convert(char* buffer, std::int32_t length, std::uint16_t ccsid, bool toHost) {
  if (length < 0 || (length > 0 && !buffer)) return platform::host::kRcBadArgument;
  const std::string& server = toolset::hostcomm::currentServer();
  if (!server.empty())
    if (auto f = platform::host::fault(server, "CONVERT")) return *f;
  std::size_t n = static_cast<std::size_t>(length);
  bool ok = toHost ? platform::host::toHost(buffer, n, ccsid)
                   : platform::host::fromHost(buffer, n, ccsid);
  return ok ? platform::host::kRcOk : platform::host::kRcConversion;
}
}  // namespace

extern "C" {
std::int32_t HCXR_Convert_BPString_To_Ccsid(char* buffer, std::int32_t length, std::uint16_t ccsid) {
  return convert(buffer, length, ccsid, true);
}
std::int32_t HCXR_Convert_BPString_From_Ccsid(char* buffer, std::int32_t length,
                                              std::uint16_t ccsid) {
  return convert(buffer, length, ccsid, false);
}
std::int32_t HCXR_Convert_String_To_Ccsid(char* buffer, std::int32_t length, std::uint16_t ccsid) {
  return convert(buffer, length, ccsid, true);
}
std::int32_t HCXR_Convert_String_From_Ccsid(char* buffer, std::int32_t length, std::uint16_t ccsid) {
  return convert(buffer, length, ccsid, false);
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
