// The record-access state, the request block, the code mappings and the call of a product host
// program with the rules of its status word.
#include "hostrecl_internal.h"

#include "hostapi/hostapi.h"
#include "hostapi_internal.h"

#include "toolset/hostcommw.h"

#include <new>

// Keeps the per-thread state of record access and runs host programs, turning their outcome into
// return codes. callProduct looks up the server and its CCSID, has SetRmtParms fill a zeroed
// block, extends the library list, runs the program and reads the status left in the block. Some
// statuses lead to another pass with a copied file or another length; the others are mapped from
// the status number or from the message in the block. HostCCSID must be set before SetRmtParms
// runs, since that converts its texts with it.
thread_local const char* ReclServerName = nullptr;
thread_local void* lclParm = nullptr;
// Shared by the host calls of a thread, so a message must be taken out before the next call clears
// it.
thread_local unsigned char ServerMsg[140] = {};
thread_local std::int32_t lclParm_size = 0;
thread_local std::uint16_t HostCCSID = 0;

namespace hostrecl {
namespace {
void putBe16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}
void putBe32(unsigned char* p, std::uint32_t v) {
  std::uint32_t b = HCXR_Swap_U4_Bytes(v);
  std::memcpy(p, &b, 4);
}
}  // namespace

std::set<void*>& liveBlocks() {
  thread_local std::set<void*> live;
  return live;
}

std::uint16_t reclCommRCToRC(std::int32_t code) {
  if (code == 18) {
    HapiBeep(6107, 0);
    return 6107;
  }
  return static_cast<std::uint16_t>(hostapi::commRCToRC(code));
}

std::uint16_t reclMessageToRC(const char* id, const char* data) {
  // Shorter ids keep trailing zeros, so a null or empty id does not equal seven blanks: blanks
  // give 0, while an empty id counts as unknown and gives 12.
  char key[8] = {};
  if (id) std::memcpy(key, id, strnlen(id, 7));
  // The data as 100 characters: a short text must not end the object-type tests early.
  std::string d = data ? std::string(data, strnlen(data, 100)) : std::string();
  // The length also keeps compare(10, ...) from throwing on short data. For CPF2207, FILE at
  // offset 10 gives 11, LIB gives 16, and other text falls through to 12.
  d.resize(100, ' ');
  auto is = [&](const char* ids) {
    // The lists hold 7-character ids with one blank between them. From CPF9810 the step is 8 and
    // reaches CPF9830; there p[7] is the terminator, so a step of 7 ends the loop.
    for (const char* p = ids; *p; p += (p[7] ? 8 : 7))
      if (std::memcmp(p, key, 7) == 0) return true;
    return false;
  };
  std::uint16_t result = 12;
  bool known = true;
  if (is("       ")) result = 0;
  else if (is("CPF9810 CPF9830")) result = 15;
  else if (is("CPF9812")) result = 14;
  else if (is("CPF4102")) result = 33;
  else if (is("CPF9802 CPF9822 CPF2189")) result = 11;
  else if (is("CPF2207") && d.compare(10, 4, "FILE") == 0) result = 11;
  else if (is("CPF9820")) result = 16;
  else if (is("CPF2207") && d.compare(10, 3, "LIB") == 0) result = 16;
  else if (is("CPF8122")) result = 43;
  else if (is("CPF9807 CPF9808")) result = 0;
  else if (is("CPF2115 CPF2176")) result = 13;
  else if (is("CPF3130 CPF9803 KVD1001")) result = 17;
  else if (is("CPF9801 CPF9811 CPF9814 CPF9831 CPF2105 CPF2110 CPF2113 CPF2114 CPF2143 CPF3C51 "
              "CPF3C52 CPF3C53 CPF3C54 CPF3C55 CPF3C58 KVD1002 CPF5715"))
    result = 10;
  else if (is("CPF3227")) result = 28;
  else if (is("CPF3C21 MCH3401")) {
    HapiBeep(11, 0);
    result = 19;
  } else if (is("KVD1012")) result = 33;
  else if (is("KVD1202")) result = 34;
  else if (is("KVD1223")) result = 35;
  else if (is("KVD1601")) result = 36;
  else if (is("KVD1615")) result = 37;
  else if (is("KVD1802")) result = 38;
  else if (is("KVD4708")) result = 39;
  else if (is("KVD5009")) result = 40;
  else known = false;
  if (!known) HapiBeep(10, 0);
  HapiBeep(result, 0);
  return result;
}

// Accepts only a 10-character, blank-padded uppercase name: "QBEMPROJS " passes, while ten blanks,
// an inner blank or a leading digit fail. callProduct relies on this before putting names into a
// command.
bool hostName(const std::string& f) {
  if (f.size() != 10) return false;
  std::size_t n = f.find(' ');
  if (n == std::string::npos) n = 10;
  if (n == 0 || f.find_first_not_of(' ', n) != std::string::npos) return false;
  if ((f[0] >= '0' && f[0] <= '9') || f[0] == '_') return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = f[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '#' || c == '@' ||
          c == '_'))
      return false;
  }
  return true;
}

// Items follow one another as a 2-byte length and that many bytes. With lengths 3 and 5 starting
// at offset 100, item 1 gives at 105 and length 7, because the length word is included. When the
// result is false, at and length are unchanged.
bool findItem(const Bytes& r, std::uint32_t itemOffset, std::uint16_t items, std::uint16_t n,
              std::size_t& at, std::size_t& length) {
  if (n >= items) return false;
  std::size_t pos = itemOffset;
  for (std::uint16_t i = 0; i <= n; ++i) {
    if (!r.has(pos, 2)) return false;
    std::size_t len = r.u16(pos);
    if (!r.has(pos + 2, len)) return false;
    if (i == n) {
      at = pos;
      length = len + 2;
      return true;
    }
    pos += 2 + len;
  }
  return false;
}

ProductAnswer callProduct(const ProductCall& call) {
  ProductAnswer a;
  ReclServerName = GetServer();
  if (std::int32_t code = HCXC_Get_Server_CCSID(ReclServerName, &HostCCSID)) {
    a.result = reclCommRCToRC(code);
    a.ccsidFailed = true;
    return a;
  }
  std::string library = call.library;
  std::uint32_t length = call.length, hint = call.sizeHint;
  std::vector<std::uint16_t> descriptor(32, 0);
  bool retried = false, copied = false;
  // Makes at most three passes: the first, one after copying the file and one with retryLength,
  // since copied and retried each allow a single repeat.
  for (;;) {
    try {
      // Zeroes block and receiver on each pass, so nothing of the previous answer stays in fields
      // that SetRmtParms leaves alone.
      a.data.assign(kBlock + length, 0);
    } catch (const std::bad_alloc&) {
      a.result = 7;
      return a;
    }
    a.length = length;
    if (std::int32_t rc = SetRmtParms(a.block(), call.code, call.file.c_str(), library.c_str(),
                                      length, hint, call.option1.c_str(),
                                      call.optionCharacter.c_str(), call.option2.c_str(),
                                      call.member.empty() ? nullptr : call.member.c_str(), 0,
                                      call.project.empty() ? nullptr : call.project.c_str(),
                                      call.group.empty() ? nullptr : call.group.c_str(),
                                      call.partType.empty() ? nullptr : call.partType.c_str())) {
      a.result = rc;
      return a;
    }
    descriptor = {static_cast<std::uint16_t>(kBlock + length), 2, 0, kBlock, 3,
                  static_cast<std::uint16_t>(kBlock), static_cast<std::uint16_t>(length),
                  call.receiverType};
    lclParm_size = call.withQkvd ? 154 : 64;
    // 154 bytes make 77 words and 64 bytes make 32, with zeros after the first eight. lclParm is
    // taken after the resize because that may move the words.
    descriptor.resize(static_cast<std::size_t>(lclParm_size) / 2, 0);
    lclParm = descriptor.data();
    // Has to come before the run, as the program is looked up through *LIBL.
    if (std::int32_t rc = AddProdLibraryList("QVANT", 1, nullptr, nullptr)) {
      a.result = rc;
      return a;
    }
    if (call.withQkvd)
      if (std::int32_t rc = AddProdLibraryList("QKVD", 2, nullptr, nullptr)) {
        a.result = rc;
        return a;
      }
    if (call.list) HapiBeep(4, 0);
    std::uint16_t head[3] = {139, 0, 0};
    std::memset(ServerMsg, 0, sizeof ServerMsg);
    std::memcpy(ServerMsg, head, sizeof head);
    std::string program = "*LIBL/" + call.program;
    std::int32_t code = HCXC_Run_Server_Pgm(program.c_str(), ReclServerName, descriptor.data(),
                                            a.data.data(), ServerMsg);
    lclParm = nullptr;
    if (code != 0) {
      a.result = reclCommRCToRC(code);
      // For 31 the reason is taken from ServerMsg, with the message data from offset 19, and
      // replaces the general code.
      if (a.result == 31)
        a.result = reclMessageToRC(hostapi::returnMessageId(ServerMsg).c_str(),
                                   reinterpret_cast<const char*>(ServerMsg + 19));
      return a;
    }
    Bytes b{a.block(), kBlock};
    b.swap16(100);
    a.status = b.u16(100);
    bool record = call.program == "QPKWFILE" || call.program == "QPKWDSPF";
    if (record && a.status == 5 && !copied) {
      // Set before the attempt, so a copy that fails or is not sent is not tried again and status
      // 5 goes on to the mapping. After a successful copy, library stays QTEMP for any later pass.
      copied = true;
      // Only host names reach the command: a name that is not one sends nothing.
      if (hostName(call.file) &&
          (hostName(library) || library == "*LIBL     " || library == "*CURLIB   ")) {
        std::string command = "CRTDUPOBJ OBJ(" + call.file + ") FROMLIB(" + library +
                              ") OBJTYPE(*FILE) TOLIB(QTEMP) DATA(*YES)";
        std::memset(ServerMsg, 0, sizeof ServerMsg);
        std::memcpy(ServerMsg, head, sizeof head);
        if (HCXC_Run_Host_Cmd(ReclServerName, command.c_str(), ServerMsg) == 0) {
          library = "QTEMP     ";
          continue;
        }
      }
    }
    if (record && (a.status == 6 || a.status == 7) && !retried && call.retryLength) {
      retried = true;
      length = call.retryLength;
      hint = call.retrySizeHint;
      continue;
    }
    if (record && a.status == 6 && retried) {
      a.result = 26;
      HapiBeep(26, 0);
      return a;
    }
    if (record && a.status == 7) {
      Bytes r{a.receiver(), length};
      // The receiver starts with a big-endian count: bytes 00 03 keep status 7, while 00 00 turns
      // it into 8. A receiver shorter than 2 bytes counts as 0.
      std::uint16_t count = static_cast<std::uint16_t>((r.has(0, 2) ? (a.receiver()[0] << 8) | a.receiver()[1] : 0));
      if (count == 0) a.status = 8;
    }
    break;
  }
  // These cases come back with result 0 and the raw status, so a caller has to look at both
  // fields, as QPKWPRJL does.
  if (a.status == 0 || (a.status == 10 && call.program == "QPKWFILE") || !call.mapStatus) return a;
  char id[8] = {}, data[101] = {};
  std::memcpy(id, a.block() + 246, 7);
  std::memcpy(data, a.block() + 253, 100);
  std::int32_t rc = HCXR_Convert_BPString_From_Ccsid(id, 7, HostCCSID);
  if (!rc) rc = HCXR_Convert_BPString_From_Ccsid(data, 100, HostCCSID);
  if (rc) {
    a.result = reclCommRCToRC(rc);
    return a;
  }
  a.messageId.assign(id, 7);
  if (call.program == "QPKWDSPF" || call.program == "QPKWSAPI") a.result = SetDSPFRC(a.status);
  else a.result = reclMessageToRC(id, data);
  if (call.program == "QPKWFILE" && a.result == 10) a.result = 14;
  return a;
}

}  // namespace hostrecl

using namespace hostrecl;

// Expects a block the caller has zeroed, because null texts and a sizeHint of 0 leave their bytes
// as they are. The first conversion error ends the work with the block partly filled.
extern "C" std::int32_t SetRmtParms(void* blockPointer, std::uint16_t code, const char* file,
                                    const char* library, std::uint32_t dataLength,
                                    std::uint32_t sizeHint, const char* option1,
                                    const char* optionCharacter, const char* option2,
                                    const char* member, std::int32_t number, const char* project,
                                    const char* group, const char* partType) {
  auto* block = static_cast<unsigned char*>(blockPointer);
  if (!block) return 14;
  putBe16(block, code);
  putBe32(block + 4, dataLength);
  putBe32(block + 104, static_cast<std::uint32_t>(number));
  if (sizeHint != 0) std::memcpy(block + 8, &sizeHint, 4);
  std::memcpy(block + 16, "V3R6", 4);
  if (std::int32_t rc = HCXR_Convert_BPString_To_Ccsid(reinterpret_cast<char*>(block + 16), 4, HostCCSID))
    return reclCommRCToRC(rc);
  struct Field {
    const char* text;
    std::size_t at, width;
  };
  for (const Field& f : {Field{library, 30, 10}, Field{file, 40, 10}, Field{option1, 50, 10},
                         Field{optionCharacter, 90, 1}, Field{option2, 116, 10},
                         Field{member, 20, 10}, Field{project, 136, 32}, Field{group, 169, 32},
                         Field{partType, 235, 10}}) {
    if (!f.text) continue;
    // A short text is followed by zeros, not blanks: "ABC" in a 10-byte field becomes three
    // characters and seven zeros, so names that need blanks must arrive padded. Longer text is cut
    // at the width.
    std::memset(block + f.at, 0, f.width);
    std::memcpy(block + f.at, f.text, strnlen(f.text, f.width));
    if (std::int32_t rc = HCXR_Convert_BPString_To_Ccsid(reinterpret_cast<char*>(block + f.at),
                                                         static_cast<std::int32_t>(f.width), HostCCSID))
      return reclCommRCToRC(rc);
  }
  return 0;
}

// Status 5 gives 21, while 2 and 10 reach the default and give 24; the four-digit statuses pass
// unchanged. HapiBeep is called with the result even when it is 0.
extern "C" std::uint16_t SetDSPFRC(std::uint16_t status) {
  std::uint16_t result;
  switch (status) {
    case 0: result = 0; break;
    case 1: result = 23; break;
    case 3: result = 20; break;
    case 4: result = 25; break;
    case 5: result = 21; break;
    case 6: result = 22; break;
    case 7: result = 26; break;
    case 8: result = 27; break;
    case 9: result = 28; break;
    case 13: result = 18; break;
    case 3003: case 3043: case 3101: case 3102: result = status; break;
    default: result = 24; break;
  }
  HapiBeep(result, 0);
  return result;
}
