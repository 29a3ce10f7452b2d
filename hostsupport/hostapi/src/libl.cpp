// The product libraries in the host job's library list, the job's library list, the user's
// current library and the cached system values.
#include "hostapi/hostapi.h"

#include "hostapi_internal.h"

#include "toolset/hostcomm.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace hostapi {

std::int32_t* productMark(const char* library) {
  auto& s = state();
  // The range check also covers kNoSlot: 9999 lies outside the slots 0 to 20, so without a current
  // server there is no mark.
  if (!library || s.slot < 0 || s.slot >= kSlots) return nullptr;
  // Only the first letters are compared, so a name padded with blanks finds its mark too.
  if (std::strncmp(library, "QVANT", 5) == 0) return &s.slots[s.slot].qvantAdded;
  if (std::strncmp(library, "QKVD", 4) == 0) return &s.slots[s.slot].qkvdAdded;
  return nullptr;
}

namespace {
constexpr std::int32_t kAdded = 6666;

// 32 (already in the list) is success; 10 becomes 19.
std::int32_t libraryListResult(std::int32_t rc) {
  if (rc == 32) return 0;
  if (rc == 10) {
    HapiBeep(11, 0);
    return 19;
  }
  return rc;
}

// On failure this frees both release pointers, so they must come from malloc or be null, and the
// caller must not use them afterwards. On success they stay with the caller and the slot is
// marked, which saves the next call the trip to the host.
std::int32_t finish(std::int32_t rc, std::int32_t* mark, void* release1, void* release2) {
  if (rc != 0) {
    std::free(release1);
    std::free(release2);
    return rc;
  }
  if (mark) *mark = kAdded;
  return 0;
}

struct ValueTarget {
  const char* name;
  std::size_t width;
};
// The values and the widths their callers' buffers hold (plus a terminator).
const ValueTarget kValues[7] = {{"QCURSYM   ", 1}, {"QDECFMT   ", 1}, {"QIGC      ", 1},
                                {"QDATE     ", 6}, {"QDATFMT   ", 3}, {"QDATSEP   ", 1},
                                {"QTIMSEP   ", 1}};
constexpr const char* kValueRequest =
    "QCURSYM   QDECFMT   QIGC      QDATE     QDATFMT   QDATSEP   QTIMSEP   ";
constexpr std::int32_t kValueReceiver = 1024;

// The copy through memcpy allows an offset that is not a multiple of four, as the entry offsets
// come from the data.
std::int32_t get32(const unsigned char* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
}  // namespace

// The value entries of a receiver in workstation form, each inside `size`.
std::int32_t systemValuesFrom(const unsigned char* r, std::size_t size, char* const outputs[7]) {
  if (!r || size < 4) return 0;
  std::int32_t count = get32(r);
  // The count is checked against the offset table it announces, by division so that a huge count
  // cannot overflow. A receiver of 1024 bytes can hold at most 255 offsets.
  if (count < 0 || static_cast<std::size_t>(count) > (size - 4) / 4) return 0;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t at = get32(r + 4 + 4 * i);
    // An entry has a 16-byte head, with the name at 0 and the length at 12, and its value follows.
    // An entry that does not fit is skipped and the others are still read.
    if (at < 0 || static_cast<std::size_t>(at) + 16 > size) continue;
    const unsigned char* e = r + at;
    std::int32_t length = get32(e + 12);
    if (length <= 0 || static_cast<std::size_t>(length) > size - static_cast<std::size_t>(at) - 16)
      continue;
    for (int v = 0; v < 7; ++v) {
      if (!outputs[v] || std::memcmp(e, kValues[v].name, 10) != 0) continue;
      // A value longer than its output is cut to the width, and one shorter leaves the remaining
      // bytes untouched. No terminator is added behind the width, so the caller has to provide it.
      std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), kValues[v].width);
      std::size_t k = 0;
      for (; k < n && e[16 + k] != 0; ++k) outputs[v][k] = static_cast<char>(e[16 + k]);
      for (; k < n; ++k) outputs[v][k] = '\0';
    }
  }
  return 0;
}

}  // namespace hostapi

using namespace hostapi;

extern "C" std::int32_t AddLibraryList(const char* library, void* release1, void* release2) {
  std::int32_t* mark = productMark(library);
  // An unknown library, a missing server and a library already added all give 0 without a host
  // call. The release pointers are not freed on this path.
  if (!mark || *mark == kAdded) return 0;
  std::string command = std::string("ADDLIBLE ") + library;
  unsigned char block[139] = {};
  std::uint16_t head[3] = {139, 0, 0};
  std::memcpy(block, head, sizeof head);
  std::int32_t rc = HCXC_Run_Host_Cmd(GetServer(), command.c_str(), block);
  std::int32_t result = 0;
  if (rc != 0) {
    result = commRCToRC(rc);
    if (result == 31) result = hostMessageToRC(returnMessageId(block).c_str());
    // This has to follow the message mapping, because the 32 or 10 it looks for may come from the
    // message id.
    result = libraryListResult(result);
  }
  return finish(result, mark, release1, release2);
}

extern "C" std::int32_t AddProdLibraryList(const char* library, std::int32_t position,
                                           void* release1, void* release2) {
  std::int32_t* mark = productMark(library);
  if (!mark || *mark == kAdded) return 0;
  char lib[12] = {};
  std::memcpy(lib, library, strnlen(library, 11));
  PCParmToQMWParm(lib, nullptr, 11);
  error_code error{};
  error.bytesProvided = 116;
  // Position 2 changes the second product library and any other value the first. The one not meant
  // is sent as "*SAME" and keeps its value.
  std::int32_t rc = QLICHGLL("*SAME      ", position == 2 ? "*SAME      " : lib,
                             position == 2 ? lib : "*SAME      ", "", -1, &error);
  return finish(libraryListResult(rc), mark, release1, release2);
}

extern "C" std::int32_t ResetLIBL(const char* library) {
  // Clearing the mark makes the next add go to the host again. QPKWLIBL relies on this when a call
  // ends with result 3.
  if (std::int32_t* mark = productMark(library)) *mark = 0;
  return 0;
}

std::int32_t GetCurLib(std::string& result) {
  result.clear();
  std::vector<unsigned char> buffer;
  try {
    buffer.assign(1024, 0);
  } catch (...) {
    return 0;
  }
  error_code error{};
  error.bytesProvided = 116;
  std::int32_t rc = QSYRUSRI(buffer.data(), 1024, "USRI0300", "*CURRENT  ", &error);
  // The library name takes bytes 138 to 147, so at least 148 must have been returned. "*CRTDFT"
  // leaves the result empty, and QPKWLIBL then puts QGPL in its place.
  if (rc == 0 && get32(buffer.data()) >= 148 &&
      std::memcmp(buffer.data() + 138, "*CRTDFT   ", 10) != 0)
    result.assign(reinterpret_cast<char*>(buffer.data()) + 138, 10);
  return rc;
}

std::int32_t GetJobLIBL(const char* kind, std::string& result, error_code* error) {
  std::vector<unsigned char> buffer;
  try {
    buffer.assign(1024, 0);
  } catch (...) {
    return 7;
  }
  std::string job = "*" + std::string(25, ' ');
  std::string id(16, ' ');
  std::int32_t rc = QUSRJOBI(buffer.data(), 1024, "JOBI0700", job.c_str(), id.c_str(), error);
  if (rc != 0) return rc;
  const unsigned char* b = buffer.data();
  // The four counts are added in 64 bits, so large values from the host cannot overflow before the
  // bounds check below.
  std::int64_t counts[4];
  std::int64_t total = 0;
  for (int i = 0; i < 4; ++i) {
    counts[i] = get32(b + 64 + 4 * i);
    if (counts[i] < 0) return 9;
    total += counts[i];
  }
  // Every entry must lie inside what the host returned.
  std::int64_t returned = std::min<std::int64_t>(get32(b), 1024);
  // Names start at byte 80 and are 11 bytes apart, so 1024 bytes hold at most 85 of them.
  if (80 + 11 * total > returned) return 9;
  std::string side;
  // The third count is that of the current library. When it is zero, the user's profile is asked
  // for one.
  if (counts[2] == 0) rc = GetCurLib(side);
  std::string k = kind ? std::string(kind, strnlen(kind, 10)) : std::string();
  k.resize(10, ' ');
  auto entry = [&](std::int64_t i) { return std::string(reinterpret_cast<const char*>(b) + 80 + 11 * i, 10); };
  if (k == "*USRLIBL  ") {
    result += side;
    for (std::int64_t i = counts[0] + counts[1] + counts[2]; i < total; ++i) result += entry(i);
  } else {
    for (std::int64_t i = 0; i < total; ++i) {
      result += entry(i);
      // The current library goes behind the system and product parts. With counts 2, 1, 0 and 2 it
      // follows the third name; when both parts are empty, the insert below puts it in front.
      if (i + 1 == counts[0] + counts[1]) result += side;
    }
    if (counts[0] + counts[1] == 0) result.insert(0, side);
  }
  return rc;
}

extern "C" std::int32_t getPkwSystemValues1(const void* receiver, char* cursym, char* decfmt,
                                            char* igc, char* date, char* datfmt, char* datsep,
                                            char* timsep) {
  char* const outputs[7] = {cursym, decfmt, igc, date, datfmt, datsep, timsep};
  // The size is assumed, not passed in, so the caller's receiver must really hold 1024 bytes.
  return systemValuesFrom(static_cast<const unsigned char*>(receiver), kValueReceiver, outputs);
}

extern "C" std::int32_t PkwSystemValues1(char* cursym, char* decfmt, char* igc, char* date,
                                         char* datfmt, char* datsep, char* timsep,
                                         std::int32_t flags) {
  char* const outputs[7] = {cursym, decfmt, igc, date, datfmt, datsep, timsep};
  const char* server = GetServer();
  bool useCache = (flags & 0x10) && cacheLevelsUsable(server, nullptr);
  std::string path;
  if (useCache) BuildCacheDirName(path, server, nullptr, nullptr, nullptr, nullptr, "VALUES1.SRV");
  std::int32_t cacheRC = 0;
  // Flag 0x10 turns the cache on. Adding 0x80 skips reading it but still writes it at the end,
  // which refreshes the file.
  if (useCache && !(flags & 0x80)) {
    std::string data;
    cacheRC = readCache(path, data);
    // A file that is too large ends the call at once, while 45 goes on to the host. If the host's
    // CCSID cannot be had either, the 45 is what the caller gets.
    if (cacheRC == 44) return 44;
    if (cacheRC == 0) {
      systemValuesFrom(reinterpret_cast<const unsigned char*>(data.data()), data.size(), outputs);
      return 0;
    }
  }
  std::uint16_t ccsid = 0;
  if (std::int32_t code = HCXC_Get_Server_CCSID(server, &ccsid)) {
    apiRtnCode = code;
    return cacheRC == 45 ? 45 : commRCToRC(code);
  }
  std::vector<unsigned char> receiver(kValueReceiver, 0);
  error_code error{};
  error.bytesProvided = 116;
  std::int32_t rc = QWCRSVAL(receiver.data(), kValueReceiver, 7, kValueRequest, &error);
  if (rc != 0) return rc;
  systemValuesFrom(receiver.data(), receiver.size(), outputs);
  // The whole receiver is stored, so that a later call can read the file with the same parser. A
  // failed write does not matter here, since the outputs are already filled.
  if (useCache)
    writeCache(server, nullptr, path, std::string(receiver.begin(), receiver.end()));
  return 0;
}
