// Project, group and part lists of the application development manager (QPKWPAPI), and names
// converted from the server's character set with its CCSID kept in the host list cache.
#include "hostrecl_internal.h"

#include "hostapi/hostapi.h"
#include "hostapi_internal.h"

#include "toolset/hostcommw.h"

#include <algorithm>

using namespace hostrecl;

// Fetches lists and record lengths from host programs into the caller's storage, and converts text
// with a CCSID that is cached per server. A list request becomes a ProductCall; its answer is
// checked, converted to local characters and copied to the caller's block, with part entries
// filtered on the way. The list and record-length calls set the thread's HostCCSID before any
// conversion, because both the request block and the answer depend on it. The cached conversion
// uses its own value and leaves that state alone.
std::int32_t FilterListType(const void* entries, std::int32_t count, const char* filter,
                            std::int32_t all, std::string& result, const char* format) {
  result.clear();
  if (!entries || count <= 0) return 0;
  bool parts = format && std::strncmp(format, "PARL0100", 8) == 0;
  // An entry is two fields of this width: the text to return, then the value compared with the
  // filter. PARL0100 therefore steps 20 bytes per entry and any other format 64.
  std::size_t half = parts ? 10 : 32;
  std::string want = pad(filter, half);
  const auto* e = static_cast<const char*>(entries);
  for (std::int32_t i = 0; i < count; ++i, e += 2 * half)
    if (all || std::string(e + half, half) == want) result.append(e, half);
  return 0;
}

extern "C" std::int32_t QPKWPRJL(const char* project, const char* group, const char* reserved,
                                 const char* format, const char* kind, const char* filter,
                                 const char* partType, const char* authority, void* errorCode,
                                 void* listBlock) {
  (void)reserved;
  std::string prj = pad(project, 32), grp = pad(group, 32), fmt = pad(format, 10, "PRJL0100  "),
              knd = pad(kind, 10, "*PRJ      "), flt = pad(filter, 32, "*ALL"),
              typ = pad(partType, 10, "*DFT      "), auth = pad(authority, 10, "*EXCLUDE  ");
  // Taken before *BLANK is replaced, so *ALL skips the comparison while *BLANK becomes a real
  // filter that matches entries with a blank second field.
  bool all = flt == pad("*ALL", 32);
  if (flt == pad("*BLANK", 32)) flt = std::string(32, ' ');
  ProductCall call;
  call.program = "QPKWPAPI";
  call.library = "QUSRSYS   ";
  call.option2 = fmt;
  call.length = static_cast<std::uint32_t>(kLargest);
  call.receiverType = 3;
  call.withQkvd = true;
  // With mapping off, callProduct hands back a nonzero status with result 0, so the host's message
  // can be read here and copied to errorCode.
  call.mapStatus = false;
  if (knd == "*PRJ      ") {
    call.code = auth == "*USE      " ? 24 : 21;
    call.file = call.member = "QBEMPROJS ";
  } else if (knd == "*GRP      ") {
    call.code = 22;
    call.file = call.member = "QBEMGROUPS";
    call.project = prj;
  } else if (knd == "*PART     ") {
    call.code = 23;
    call.file = call.member = "QBEMPARTS ";
    call.project = prj;
    call.group = grp;
    call.partType = typ;
  } else {
    return 41;
  }
  ProductAnswer a = callProduct(call);
  if (a.result) return a.result;
  std::int32_t result = SetDSPFRC(a.status);
  Bytes r{a.receiver(), a.length};
  char mark[4];
  std::memcpy(mark, r.p + 68, 4);
  HCXR_Convert_BPString_From_Ccsid(mark, 4, HostCCSID);
  // The mark must begin with V once converted. Code 19 is returned only when the status is 0;
  // otherwise the message handled below decides the return value.
  if (mark[0] != 'V') {
    HapiBeep(11, 0);
    result = 19;
  }
  if (a.status != 0) {
    char id[8] = {}, data[101] = {};
    std::memcpy(id, a.block() + 246, 7);
    std::memcpy(data, a.block() + 253, 100);
    HCXR_Convert_BPString_From_Ccsid(id, 7, HostCCSID);
    HCXR_Convert_BPString_From_Ccsid(data, 100, HostCCSID);
    std::size_t dataLength = strnlen(data, 100);
    while (dataLength > 0 && data[dataLength - 1] == ' ') --dataLength;
    if (errorCode) {
      // Written only as far as bytes provided reaches.
      auto* e = static_cast<unsigned char*>(errorCode);
      std::int32_t provided;
      std::memcpy(&provided, e, 4);
      // The area holds bytes provided at 0, bytes available at 4, the id from 8 and the data from
      // 16. With 12 bytes provided, only 4 characters of the id fit.
      if (provided > 8) {
        std::size_t n = std::min<std::size_t>(7, static_cast<std::size_t>(provided) - 8);
        std::memcpy(e + 8, id, n);
        if (provided > 15) e[15] = 0;
      }
      if (provided > 16) {
        std::size_t n = std::min<std::size_t>({static_cast<std::size_t>(provided) - 16, 100, dataLength});
        std::memcpy(e + 16, data, n);
        // With 50 bytes provided, 20 characters of data put the zero at byte 36; 60 characters are
        // cut to 34 and leave no room for it.
        if (n < 100 && 16 + n < static_cast<std::size_t>(provided)) e[16 + n] = 0;
      }
      if (provided > 7) {
        // Counts the whole trimmed text, 76 for those 60 characters, so the caller can see that it
        // was cut.
        std::int32_t available = static_cast<std::int32_t>(dataLength + 16);
        std::memcpy(e + 4, &available, 4);
      }
    }
    return reclMessageToRC(id, data);
  }
  if (result) return result;
  for (std::size_t o : {124, 132, 136}) r.swap32(o);
  std::size_t first = r.u32(124), count = r.u32(132), size = r.u32(136);
  bool parts = knd == "*PART     ";
  // Must stay twice the width FilterListType picks for the same format, since that function steps
  // by its own width and not by the size the host reports.
  std::size_t expected = fmt == "PARL0100  " ? 20 : 64;
  // The entries must lie inside the receiver and be of the format's size.
  if (size != expected || count > r.size || !r.has(first, count * size)) return 9;
  // Converted before filtering, because the filter is in local characters.
  if (std::int32_t rc = HCXR_Convert_BPString_From_Ccsid(reinterpret_cast<char*>(r.p + first),
                                                          static_cast<std::int32_t>(count * size), HostCCSID))
    return reclCommRCToRC(rc);
  if (!listBlock) return 0;
  auto* b = static_cast<unsigned char*>(listBlock);
  std::int32_t blockSize;
  std::memcpy(&blockSize, b, 4);
  std::size_t room = blockSize > 32 ? static_cast<std::size_t>(blockSize) - 32 : 0;
  std::int32_t head[5];
  if (parts) {
    std::string text;
    FilterListType(r.p + first, static_cast<std::int32_t>(count), flt.c_str(), all, text, fmt.c_str());
    // Only the first field of each matching part is returned. Thirty 10-byte names in a 237-byte
    // block have 205 bytes of room, so head says 205 copied, 300 available, 20 whole entries, size
    // 10. The return code is still 0.
    std::size_t e = expected / 2, copied = std::min(text.size(), room);
    std::memcpy(b + 32, text.data(), copied);
    head[0] = static_cast<std::int32_t>(copied);
    head[1] = static_cast<std::int32_t>(text.size());
    head[2] = static_cast<std::int32_t>(copied / e);
    head[3] = static_cast<std::int32_t>(e);
  } else {
    std::size_t copied = std::min(count * size, room);
    std::memcpy(b + 32, r.p + first, copied);
    head[0] = static_cast<std::int32_t>(copied);
    head[1] = static_cast<std::int32_t>(count * size);
    head[2] = static_cast<std::int32_t>(copied / size);
    head[3] = static_cast<std::int32_t>(size);
  }
  head[4] = 0;
  // The five words fill bytes 4 to 23, so a smaller block gets none of them.
  if (blockSize >= 24) std::memcpy(b + 4, head, sizeof head);
  return 0;
}

extern "C" std::int32_t AsciiEbcdicAscii(char* text, std::uint16_t ccsid) {
  if (!text) return 0;
  if (std::int32_t rc = HCXR_Convert_BPString_From_Ccsid(text, static_cast<std::int32_t>(std::strlen(text)), ccsid))
    return reclCommRCToRC(rc);
  return 0;
}

// Flag 0x10 lets the CCSID come from the cache and be stored there; adding 0x80 skips the read but
// still writes, which renews the stored value.
extern "C" std::int32_t PkwSpecialCharsXlate(char* text, std::int32_t flags) {
  const char* server = GetServer();
  bool useCache = (flags & 0x10) && hostapi::cacheLevelsUsable(server, nullptr);
  std::string path;
  if (useCache) BuildCacheDirName(path, server, nullptr, nullptr, nullptr, nullptr, "CCSID.SRV");
  std::int32_t cacheRC = 0;
  std::uint16_t ccsid = 0;
  bool cached = false;
  if (useCache && !(flags & 0x80)) {
    char buf[65] = {};
    std::int32_t read = 0;
    cacheRC = ReadCacheFile(path.c_str(), buf, 64, &read);
    // Only a decimal CCSID that has conversion tables counts; anything else asks the host.
    std::string digits(buf, static_cast<std::size_t>(std::max(read, 0)));
    while (!digits.empty() && (digits.back() == '\n' || digits.back() == ' ')) digits.pop_back();
    if (!digits.empty() && digits.size() <= 5 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      long v = std::atol(digits.c_str());
      char probe[2] = "A";
      if (v > 0 && v < 65535 && HCXR_Convert_BPString_From_Ccsid(probe, 1, static_cast<std::uint16_t>(v)) == 0) {
        ccsid = static_cast<std::uint16_t>(v);
        cached = true;
      }
    }
    // Kept so that, if the server cannot supply the CCSID either, the caller gets 45 instead of
    // the communication error.
    if (!cached) cacheRC = 45;
  }
  if (!cached) {
    if (std::int32_t code = HCXC_Get_Server_CCSID(server, &ccsid))
      return cacheRC == 45 ? 45 : reclCommRCToRC(code);
  }
  std::int32_t rc = AsciiEbcdicAscii(text, ccsid);
  // Stored only after it has converted the text without error, and not rewritten when it came from
  // the cache. A failed write does not change the return code.
  if (rc == 0 && useCache && !cached) {
    CreateCacheDir(server, nullptr, nullptr, nullptr, nullptr);
    std::string value = std::to_string(ccsid);
    WriteCacheFile(path.c_str(), value.data(), static_cast<std::int32_t>(value.size()), 0);
  }
  return rc;
}

extern "C" std::int32_t GetRecordLength(std::int32_t* length, const char* file, const char* library,
                                        const char* member) {
  if (length) *length = 0;
  ReclServerName = GetServer();
  if (std::int32_t code = HCXC_Get_Server_CCSID(ReclServerName, &HostCCSID)) return reclCommRCToRC(code);
  std::vector<unsigned char> data(kBlock + 10, 0);
  std::string f = pad(file, 10), l = pad(library, 10), m = pad(member, 10);
  if (std::int32_t rc = SetRmtParms(data.data(), 20, f.c_str(), l.c_str(), 10, 0, nullptr, nullptr,
                                    nullptr, m.c_str(), 0, nullptr, nullptr, nullptr))
    return rc;
  // No library-list step and no sound: the program is found as the job's list stands.
  std::vector<std::uint16_t> descriptor{static_cast<std::uint16_t>(kBlock + 10), 2, 0, kBlock, 3,
                                        static_cast<std::uint16_t>(kBlock), 10, 3};
  // The first eight words are the total size, the number of areas, then offset, length and type of
  // the request block and of the 10 bytes behind it.
  descriptor.resize(32, 0);
  std::uint16_t head[3] = {139, 0, 0};
  std::memset(ServerMsg, 0, sizeof ServerMsg);
  std::memcpy(ServerMsg, head, sizeof head);
  std::int32_t code = HCXC_Run_Server_Pgm("*LIBL/QPKWSAPI", ReclServerName, descriptor.data(),
                                          data.data(), ServerMsg);
  if (code) return reclCommRCToRC(code);
  Bytes b{data.data(), kBlock};
  b.swap16(100);
  if (std::int32_t rc = SetDSPFRC(b.u16(100))) return rc;
  // SetRmtParms put its number argument, here 0, into these same four bytes; after the run they
  // are read as the record length.
  b.swap32(104);
  if (length) *length = static_cast<std::int32_t>(b.u32(104));
  return 0;
}
