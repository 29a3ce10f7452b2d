#pragma once
// hostcommw: the host communication library with its conversions, byte swapping, the toolset
// environment lookup and the server list. It carries every call of hostcomm (toolset/hostcomm.h).
//
// The conversions use the tables of the CCSID (platform/host/convert.h); they answer 0, or 18
// when the CCSID has no tables or a fault "CONVERT" is injected on the server this thread last
// named in a hostcomm call. The String forms, which the text transfers use, differ in one
// pair: the host's record end FF becomes 127 on workstation pages 900 and above and 218 below
// (a line end there), and the byte that had that image takes FF's; the BPString forms keep
// the tables as they are.
#include "toolset/hostcomm.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
std::int32_t HCXR_Convert_BPString_To_Ccsid(char* buffer, std::int32_t length, std::uint16_t ccsid);
std::int32_t HCXR_Convert_BPString_From_Ccsid(char* buffer, std::int32_t length,
                                              std::uint16_t ccsid);
std::int32_t HCXR_Convert_String_To_Ccsid(char* buffer, std::int32_t length, std::uint16_t ccsid);
std::int32_t HCXR_Convert_String_From_Ccsid(char* buffer, std::int32_t length, std::uint16_t ccsid);
std::uint32_t HCXR_Swap_U4_Bytes(std::uint32_t value);
std::uint16_t HCXR_Swap_U2_Bytes(std::uint16_t value);
std::uint16_t HCXR_Get_Workstation_Ccsid();
}

// The toolset environment setting `name` (see UtilGetEnv), empty when not set.
void HCXR_getEnv(std::string& result, const char* name);
// The configured servers, in name order.
void HCXR_getPluList(std::vector<std::string>& result);
