// Record-format and field lists of database files and the record formats of display files,
// with their translation, the host list cache, and the attributes of one field.
#include "hostrecl_internal.h"

#include "hostapi/hostapi.h"
#include "hostapi_internal.h"

#include "toolset/hostcommw.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

namespace hostrecl {
namespace {

// Turns a blank-padded host name into the form used for cache paths; a field of blanks becomes
// empty.
std::string trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}
// For the size hints, which travel in host byte order: 5120 (0x00001400) becomes 0x00140000.
std::uint32_t hostOrder(std::uint32_t v) { return HCXR_Swap_U4_Bytes(v); }

// Converts in place. An empty range succeeds without a call, and a failure is the raw hostapi
// code, which the callers still have to map with reclCommRCToRC.
std::int32_t convert(unsigned char* p, std::size_t n, std::uint16_t ccsid) {
  return n ? HCXR_Convert_BPString_From_Ccsid(reinterpret_cast<char*>(p), static_cast<std::int32_t>(n), ccsid) : 0;
}
// The list CCSID first, the server's when that fails.
std::int32_t convertTwoStep(unsigned char* p, std::size_t n, std::uint16_t ccsid) {
  // A failure with the list CCSID is not reported by itself; only the failure of the second try
  // is, already mapped.
  if (convert(p, n, ccsid) == 0) return 0;
  if (std::int32_t rc = convert(p, n, HostCCSID)) return reclCommRCToRC(rc);
  return 0;
}
// 0 and 65535 name no character set to convert from, so the server's CCSID stands in for them.
std::uint16_t orServer(std::uint16_t ccsid) { return ccsid == 0 || ccsid == 65535 ? HostCCSID : ccsid; }

// The text of a list into a caller's list block.
void fillText(void* block, const std::string& text, std::int32_t entryLength) {
  if (!block) return;
  auto* b = static_cast<unsigned char*>(block);
  std::int32_t size;
  std::memcpy(&size, b, 4);
  // The caller's size must cover the counts written below. A block of 24 to 31 bytes gets its
  // counts but no data.
  if (size < 24) return;
  std::int32_t room = size >= 32 ? size - 32 : 0;
  // The text is cut at the block's end, not at an entry's. With size 732 and 1200 bytes of
  // 60-character names, 700 bytes are copied, 1200 are reported available and the entry count is
  // 11, leaving 40 bytes of a torn name behind the last whole one.
  std::int32_t copied = std::min<std::int32_t>(room, static_cast<std::int32_t>(text.size()));
  std::int32_t available = static_cast<std::int32_t>(text.size());
  // An entry length of 0 counts in elevens and leaves the length field at 16 as the caller had it.
  std::int32_t entries = copied / (entryLength > 0 ? entryLength : 11);
  std::memcpy(b + 4, &copied, 4);
  std::memcpy(b + 8, &available, 4);
  std::memcpy(b + 12, &entries, 4);
  if (entryLength > 0) std::memcpy(b + 16, &entryLength, 4);
  if (copied > 0) std::memcpy(b + 32, text.data(), static_cast<std::size_t>(copied));
}

std::int32_t blockSize(const void* block) {
  std::int32_t size = 0;
  if (block) std::memcpy(&size, block, 4);
  return size;
}

// The raw block's receiver is usable: entries of 256 bytes from a first entry inside it.
bool rawUsable(const unsigned char* raw, std::size_t size) {
  // 172 bytes are the block header and the receiver header together; less cannot hold the offsets
  // read next.
  if (size < 32 + kHeader) return false;
  Bytes r{const_cast<unsigned char*>(raw) + 32, size - 32};
  return r.u32(136) == kFieldEntry && r.u32(124) <= r.size;
}

// The entries a raw block holds, bounded by its own counts and bytes.
std::size_t rawEntries(const unsigned char* raw, std::size_t& first) {
  // The bytes returned, with a negative number taken as 0, bound every later read. Bytes answers 0
  // for a number out of reach, so a short receiver fails the entry-length test and has no entries.
  std::int32_t returned, entries;
  std::memcpy(&returned, raw + 4, 4);
  std::memcpy(&entries, raw + 12, 4);
  Bytes r{const_cast<unsigned char*>(raw) + 32, static_cast<std::size_t>(std::max(returned, 0))};
  if (r.u32(136) != kFieldEntry) return 0;
  // Set only once the entry length is right; otherwise the caller's value stays.
  first = r.u32(124);
  // Takes the smaller of the receiver's own count and the block's, then drops entries that reach
  // past the end. With 700 bytes returned, a first entry at 140 and a count of 3, the third would
  // end at 908 and the second ends at 652, so 2 remain.
  std::size_t n = std::min<std::size_t>(r.u16(0), static_cast<std::size_t>(std::max(entries, 0)));
  while (n > 0 && !r.has(first + (n - 1) * kFieldEntry, kFieldEntry)) --n;
  return n;
}
}  // namespace

// Translates the entries in place and appends each name to result. The header numbers and the
// length prefixes of the items must already be in workstation order, while the numbers inside the
// entries must not be: a second run would swap them back. Every length, count or CCSID is swapped
// just before its first use, so the order of the steps matters. An error stops at once and leaves
// the entries before it translated.
std::int32_t translateFields(std::string& result, unsigned char* receiver, std::size_t size,
                             std::int32_t entries, std::uint16_t ccsid, bool keys) {
  Bytes r{receiver, size};
  std::size_t first = r.u32(124), step = r.u32(136);
  std::uint32_t itemOffset = r.u32(116);
  std::uint16_t items = r.u16(4);
  // Another entry length is turned down before anything is changed.
  if (step != kFieldEntry) return 9;
  for (std::int32_t i = 0; i < entries; ++i) {
    std::size_t at = first + static_cast<std::size_t>(i) * step;
    if (!r.has(at, kFieldEntry)) return 9;
    unsigned char* e = receiver + at;
    Bytes f{e, kFieldEntry};
    // The whole 60-byte area is converted, blanks included, because DBFieldAtt compares it and
    // also hands out its second half, from 68, by itself.
    if (std::int32_t rc = convertTwoStep(e + 38, 60, ccsid)) return rc;
    result.append(reinterpret_cast<char*>(e + 38), 60);
    f.swap16(24);
    // The area at 98 is converted only when its length is not 0, and then in full, not just for
    // that length.
    if (f.u16(24))
      if (std::int32_t rc = convertTwoStep(e + 98, 30, ccsid)) return rc;
    if (keys) {
      for (std::size_t o : {2, 10, 8}) f.swap16(o);
      // For key fields with a type above 3 the number at 8 moves to 6 and leaves 0 behind, so
      // DBFieldAtt then answers it through u6 and gives 0 as digits.
      if (f.u16(2) > 3) {
        std::uint16_t digits = f.u16(8), zero = 0;
        std::memcpy(e + 6, &digits, 2);
        std::memcpy(e + 8, &zero, 2);
      }
      for (std::size_t o : {26, 34, 36}) f.swap16(o);
      // Key entries end here: their headings, text and item references stay in the host's form.
      continue;
    }
    f.swap16(28);
    // The description has its own CCSID at 28 and the headings share the one at 30. There is no
    // second try for them, so one failure fails the list.
    if (std::int32_t rc = convert(e + 188, 50, orServer(f.u16(28)))) return reclCommRCToRC(rc);
    f.swap16(30);
    for (std::size_t h : {128, 148, 168})
      if (std::int32_t rc = convert(e + h, 20, orServer(f.u16(30)))) return reclCommRCToRC(rc);
    for (std::size_t o : {2, 10, 8, 26, 34, 36}) f.swap16(o);
    // The values 0 and 238 are kept as they came; any other is converted as a one-character text.
    if (e[247] != 0 && e[247] != 238)
      if (std::int32_t rc = convert(e + 247, 1, ccsid)) return reclCommRCToRC(rc);
    f.swap16(6);
    if (std::int32_t rc = convert(e + 238, 1, ccsid)) return reclCommRCToRC(rc);
    f.swap16(32);
    // One CCSID serves the characters at 240 and 241 and the extra item below.
    std::uint16_t extraCcsid = orServer(f.u16(32));
    for (std::size_t c : {240, 241})
      if (std::int32_t rc = convert(e + c, 1, extraCcsid)) return reclCommRCToRC(rc);
    f.swap16(20);
    f.swap16(22);
    std::size_t itemAt, itemLength;
    // The number at 22 is the length and the one at 20 the item's number. The item's first two
    // bytes are skipped as its length prefix, just as DBFieldAtt does when it copies the text.
    if (f.u16(22) && findItem(r, itemOffset, items, f.u16(20), itemAt, itemLength))
      if (std::int32_t rc = convert(receiver + itemAt + 2, itemLength - 2, extraCcsid))
        return reclCommRCToRC(rc);
    f.swap16(16);
    f.swap16(18);
    if (f.u16(16) && findItem(r, itemOffset, items, f.u16(18), itemAt, itemLength)) {
      Bytes v{receiver + itemAt, itemLength};
      v.swap16(2);
      // Value entries start at 18, each with a 16-byte head that holds its number of texts at 1
      // and its full size at 3; each text has a 16-byte head that starts with its length. An entry
      // at 18 with one text of 10 characters has the text's head at 34 and the characters from 50
      // to 59; its size is 42, so the next entry starts at 60.
      std::size_t pos = 18;
      for (std::uint16_t k = 0; k < v.u16(2) && v.has(pos, 16); ++k) {
        v.swap16(pos + 1);
        v.swap16(pos + 3);
        std::size_t entrySize = v.u16(pos + 3), texts = v.u16(pos + 1), t = pos + 16;
        for (std::size_t j = 0; j < texts && v.has(t, 16); ++j) {
          v.swap16(t);
          std::size_t n = v.u16(t);
          // A text that runs past the item ends this entry's texts without failing the list.
          if (!v.has(t + 16, n)) break;
          if (std::int32_t rc = convertTwoStep(v.p + t + 16, n, ccsid)) return rc;
          t += 16 + n;
        }
        // A size below the entry's own head cannot lead to the next entry; 0 would visit and swap
        // the same one again.
        if (entrySize < 16) break;
        pos += entrySize;
      }
    }
    f.swap16(12);
    f.swap16(14);
    if (f.u16(12) && findItem(r, itemOffset, items, f.u16(14), itemAt, itemLength)) {
      Bytes d{receiver + itemAt, itemLength};
      d.swap16(2);
      // This length covers 19 bytes, itself included, before the text at 21. A length of 29
      // therefore means 10 characters to convert.
      std::size_t h = d.u16(2);
      if (h >= 19 && d.has(21, h - 19))
        if (std::int32_t rc = convertTwoStep(d.p + 21, h - 19, ccsid)) return rc;
    }
  }
  return 0;
}

bool recordListFrom(std::string& result, const unsigned char* receiver, std::size_t size,
                    void* information, char* libraryName) {
  Bytes r{const_cast<unsigned char*>(receiver), size};
  std::size_t first = r.u32(124), count = r.u16(0), info = r.u32(108);
  // All ranges are tested before anything is written, so false leaves every output as it was. The
  // information area has to be present only when the caller asks for it.
  if (!r.has(first, count * 11) || !r.has(8, 20) || (information && !r.has(info, 416))) return false;
  if (information) std::memcpy(information, receiver + info, 416);
  if (libraryName) {
    // The library is the second half of the 20 bytes at 8. The output needs 11 bytes for the
    // closing zero.
    std::memcpy(libraryName, receiver + 18, 10);
    libraryName[10] = '\0';
    KarnParmToPCParm(libraryName, 10);
  }
  result.append(reinterpret_cast<const char*>(receiver) + first, count * 11);
  return true;
}

void displayEntries(std::string& result, const unsigned char* entries, std::size_t count,
                    std::size_t entrySize) {
  std::vector<char> types(count);
  // The types are worked on in a copy, since pairing changes the following entry's type too and
  // the receiver is const.
  for (std::size_t i = 0; i < count; ++i) types[i] = static_cast<char>(entries[i * entrySize + 10]);
  for (std::size_t i = 0; i < count; ++i) {
    const char* e = reinterpret_cast<const char*>(entries) + i * entrySize;
    // An S followed by W or P is joined with it: the types S W S P S become X C Q C S. The last S
    // has no neighbour and stays.
    if (types[i] == 'S' && i + 1 < count) {
      if (types[i + 1] == 'W') types[i] = 'X', types[i + 1] = 'C';
      else if (types[i + 1] == 'P') types[i] = 'Q', types[i + 1] = 'C';
    }
    // Skipped only after the pairing, so an entry that is not listed still changes the type of its
    // neighbour.
    if (e[0] == '*' || std::string(e, 10) == std::string(10, ' ')) continue;
    std::string entry(e, entrySize);
    entry[10] = types[i];
    result += entry;
  }
}

}  // namespace hostrecl

using namespace hostrecl;

// The caller vouches for the receiver: it must be converted, have its header numbers in
// workstation order and really hold all that they point to. The result is 0 even when nothing
// could be taken.
std::int32_t GetRecordList(std::string& result, const void* receiver, void* information,
                           char* libraryName) {
  if (!receiver) return 0;
  // Without a size of its own, the receiver is taken as far as its header's counts reach.
  recordListFrom(result, static_cast<const unsigned char*>(receiver), SIZE_MAX / 2, information,
                 libraryName);
  return 0;
}

// Appends without clearing, so callers that reuse a string must empty it first. The names come out
// as translateFields left them; nothing is converted here.
std::int32_t GetFieldList(std::string& result, const void* rawBlock) {
  if (!rawBlock) return 0;
  const auto* raw = static_cast<const unsigned char*>(rawBlock);
  std::size_t first = 0, n = rawEntries(raw, first);
  for (std::size_t i = 0; i < n; ++i)
    result.append(reinterpret_cast<const char*>(raw) + 32 + first + i * kFieldEntry + 38, 60);
  return 0;
}

std::int32_t XLATEFieldList(std::string& result, void* receiver, std::int32_t entries,
                            std::uint16_t ccsid) {
  if (!receiver) return 0;
  // The 140-byte header must be readable, with its numbers already in workstation order, because
  // the receiver's size is taken from the one at 104.
  Bytes r{static_cast<unsigned char*>(receiver), 140};
  return translateFields(result, r.p, r.u32(104), entries, ccsid, false);
}

std::int32_t XLATEFieldKeyList(std::string& result, void* receiver, std::int32_t entries,
                               std::uint16_t ccsid) {
  if (!receiver) return 0;
  Bytes r{static_cast<unsigned char*>(receiver), 140};
  return translateFields(result, r.p, r.u32(104), entries, ccsid, true);
}

// Answers from the cached list when allowed, else calls the host program, translates its receiver,
// and caches that. Result is replaced, not extended, but only on success or once the host's
// entries are converted.
std::int32_t DBRecordListI(const char* file, const char* library, std::string& result,
                           const char* option1, const char* optionCharacter, const char* option2,
                           void* information, char* libraryName, std::int32_t flags) {
  std::string f = pad(file, 10), l = pad(library, 10);
  // The first call offers 5120 bytes; a retry offers the largest receiver, 28316. Both hints are
  // passed in host order.
  ProductCall call{"QPKWFILE", 1, f, l, {}, pad(option1, 10, "*LCL"), pad(optionCharacter, 1, "0"),
                   pad(option2, 10, "*INT"), 5120, hostOrder(5120), static_cast<std::uint32_t>(kLargest),
                   hostOrder(static_cast<std::uint32_t>(kLargest)), true, 2, false, true, {}, {}, {}};
  ReclServerName = GetServer();
  std::string lib = trim(l), fil = trim(f);
  bool useCache = (flags & 0x10) && hostapi::cacheLevelsUsable(ReclServerName, lib.c_str(), fil.c_str());
  std::string path;
  if (useCache)
    BuildCacheDirName(path, ReclServerName, lib.c_str(), fil.c_str(), nullptr, nullptr, "FMTLIST.SRV");
  std::int32_t cacheRC = 0;
  // Flag 0x80 skips the read only; the fresh answer is still written to the cache below.
  if (useCache && !(flags & 0x80)) {
    std::string data;
    cacheRC = hostapi::readCache(path, data);
    if (cacheRC == 0) {
      std::string list;
      if (recordListFrom(list, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                         information, libraryName)) {
        result = list;
        return 0;
      }
      // Cached bytes that cannot be read as a list count as 45. That code reaches the caller only
      // when the server's CCSID cannot be had either; otherwise the host's answer decides.
      cacheRC = 45;
    }
  }
  ProductAnswer a = callProduct(call);
  if (a.ccsidFailed && cacheRC == 45) return 45;
  if (a.result) return a.result;
  Bytes r{a.receiver(), a.length};
  // The host's numbers are big-endian and must be swapped before the range test uses them.
  for (std::size_t o : {108, 124, 136}) r.swap32(o);
  r.swap16(0);
  std::size_t first = r.u32(124), count = r.u16(0);
  if (r.u32(136) != 11 || !r.has(first, count * 11)) return 9;
  // Just these 20 bytes and the entries are converted. The information area reaches the caller in
  // the host's form.
  if (std::int32_t rc = convert(r.p + 8, 20, HostCCSID)) return reclCommRCToRC(rc);
  if (std::int32_t rc = convert(r.p + first, count * 11, HostCCSID)) return reclCommRCToRC(rc);
  result.clear();
  if (!recordListFrom(result, r.p, r.size, information, libraryName)) return 9;
  // The converted receiver is what gets stored, so a cache hit goes straight to recordListFrom and
  // must not be converted again.
  if (useCache)
    hostapi::writeCache(ReclServerName, lib.c_str(), path,
                        std::string(reinterpret_cast<char*>(r.p), r.size), fil.c_str());
  return 0;
}

// Fills the raw block with translated entries and result with their names, from the cache or the
// host program. The block's first four bytes must hold its size on entry. Flag 0x8000 asks for key
// fields, which use another request code, another cache file and the shorter translation.
std::int32_t DBFieldListI(const char* format, const char* file, const char* library,
                          std::string& result, void* rawBlock, const char* option1,
                          const char* optionCharacter, const char* option2, std::int32_t flags,
                          std::uint16_t* ccsid) {
  auto* raw = static_cast<unsigned char*>(rawBlock);
  // Done before any return, because the block may be refilled at the same address with the same
  // counts, which the index could not tell from the old content.
  forgetNameIndex();
  std::int32_t rawSize = blockSize(raw);
  if (!raw || rawSize < static_cast<std::int32_t>(32 + kHeader)) return 9;
  bool keys = flags & 0x8000;
  std::string f = pad(file, 10), l = pad(library, 10), m = pad(format, 10);
  ReclServerName = GetServer();
  std::string lib = trim(l), fil = trim(f), fmt = trim(m);
  bool useCache = (flags & 0x10) &&
                  hostapi::cacheLevelsUsable(ReclServerName, lib.c_str(), fil.c_str(), fmt.c_str());
  std::string path;
  // Key lists and field lists need separate files, since their entries are translated differently.
  if (useCache)
    BuildCacheDirName(path, ReclServerName, lib.c_str(), fil.c_str(), fmt.c_str(), nullptr,
                      keys ? "KFLDLIST.SRV" : "FLDLIST.SRV");
  std::int32_t cacheRC = 0;
  if (useCache && !(flags & 0x80)) {
    std::int32_t size = 0;
    cacheRC = GetCacheFileSize(path.c_str(), &size);
    // Read only a file that fits the raw block and whose header gives its size.
    std::error_code ec;
    auto actual = std::filesystem::file_size(path, ec);
    if (cacheRC == 0 && size >= static_cast<std::int32_t>(32 + kHeader) && size <= rawSize && !ec &&
        actual == static_cast<std::uintmax_t>(size)) {
      // Read into a copy first, so a failed read or an unusable file leaves the caller's block
      // untouched.
      std::vector<unsigned char> copy(static_cast<std::size_t>(size));
      std::int32_t read = 0;
      if (ReadCacheFile(path.c_str(), copy.data(), size, &read) == 0 && rawUsable(copy.data(), copy.size())) {
        copy.resize(static_cast<std::size_t>(rawSize), 0);
        std::memcpy(raw, copy.data(), static_cast<std::size_t>(size));
        // The stored file is header plus receiver, so the returned bytes are its size less 32. The
        // copy also brings the stored size field, and a caller who reuses the block must set its
        // size anew.
        std::int32_t returned = size - 32;
        std::memcpy(raw + 4, &returned, 4);
        result.clear();
        GetFieldList(result, raw);
        return 0;
      }
    }
    cacheRC = 45;
  }
  // The receiver is never asked to be larger than the raw block can take after its header.
  std::uint32_t length = static_cast<std::uint32_t>(std::min<std::int32_t>(rawSize - 32, kLargest));
  ProductCall call{"QPKWFILE", static_cast<std::uint16_t>(keys ? 25 : 4), f, l, m,
                   pad(option1, 10, "*LCL"), pad(optionCharacter, 1, "0"), pad(option2, 10, "*INT"),
                   length, hostOrder(200000), static_cast<std::uint32_t>(kLargest),
                   hostOrder(2000000), true, 2, false, true, {}, {}, {}};
  ProductAnswer a = callProduct(call);
  if (a.ccsidFailed && cacheRC == 45) return 45;
  // Message CPF3270 is answered as 0, with result and block left as they were.
  if (a.result) return a.messageId == "CPF3270" ? 0 : a.result;
  std::vector<unsigned char> whole;
  Bytes r{a.receiver(), a.length};
  // From here on the code uses 104 as the bytes returned, 116 as the item area, 124 as the first
  // entry, 128 as the size of the whole list and 136 as the entry length.
  for (std::size_t o : {104, 108, 116, 124, 128, 136}) r.swap32(o);
  r.swap16(0);
  std::size_t first = r.u32(124), step = r.u32(136), total = r.u16(0);
  if (step != kFieldEntry || first > r.size) return 9;
  std::size_t count = total;
  if (a.status == 10) {
    std::size_t returned = std::min<std::size_t>(r.u32(104), r.size);
    // With status 10 the receiver has only part of the list. If 28316 bytes came back and the
    // first entry is at 396, 27920 bytes of entries make 109 whole ones; the torn one is fetched
    // again below.
    std::size_t held = returned > first ? (returned - first) / step : 0;
    count = held;
    // After a smaller receiver nothing more is fetched: the count stays at the entries held, and
    // the shortfall ends in result 22.
    if (a.length == kLargest) {
      // The rest of the entries from the continuation space, as far as the raw block holds.
      std::size_t room = static_cast<std::size_t>(rawSize) - 32 > first ? static_cast<std::size_t>(rawSize) - 32 - first : 0;
      std::size_t limit = std::min<std::size_t>(std::min<std::size_t>(r.u32(128), total * step), room);
      // Copied after the header was swapped, so the numbers in whole are already in workstation
      // order and must not be swapped again.
      whole.assign(a.receiver(), a.receiver() + first + held * step);
      std::size_t have = held * step;
      while (have < limit) {
        std::size_t piece = std::min(kBuffer, limit - have);
        std::size_t at = whole.size();
        whole.resize(at + piece);
        error_code e{};
        e.bytesProvided = 116;
        // Positions in a user space start at 1 and count from the first entry, not from the
        // receiver's header. With 27904 bytes held, the next piece starts at 27905.
        std::int32_t rc = QUSRTVUS("QPKWFLKX  QTEMP     ", static_cast<std::int32_t>(have + 1),
                                   static_cast<std::int32_t>(piece), whole.data() + at, &e);
        if (rc) return rc;
        have += piece;
      }
      // Rounded down to whole entries, because room may have cut the last piece inside one.
      count = std::min(total, have / step);
      whole.resize(first + count * step);
      r = Bytes{whole.data(), whole.size()};
    }
  }
  for (std::size_t o : {2, 4, 6}) r.swap16(o);
  std::uint32_t itemOffset = r.u32(116);
  std::size_t pos = itemOffset;
  // Each item is a 2-byte length and its data, so a length must be swapped before it can lead to
  // the next. Items of 10 and 30 bytes at 1000 have their prefixes at 1000 and 1012. This must
  // come before translateFields, which looks items up by these lengths.
  for (std::uint16_t i = 0; i < r.u16(4) && r.has(pos, 2); ++i) {
    r.swap16(pos);
    pos += 2 + r.u16(pos);
  }
  std::uint16_t listCcsid;
  if (!keys) {
    std::size_t info = r.u32(108);
    r.swap32(info + 66);
    for (auto [at, n] : {std::pair<std::size_t, std::size_t>{70, 10}, {80, 13}, {93, 50}})
      if (r.has(info + at, n))
        if (std::int32_t rc = convert(r.p + info + at, n, HostCCSID)) return reclCommRCToRC(rc);
    r.swap16(info + 143);
    Bytes block{a.block(), kBlock};
    block.swap16(102);
    // A field list learns its CCSID from the request block the host sent back and passes it to the
    // caller; a key list takes the caller's value instead.
    listCcsid = orServer(block.u16(102));
    if (ccsid) *ccsid = listCcsid;
  } else {
    listCcsid = ccsid ? orServer(*ccsid) : HostCCSID;
  }
  result.clear();
  std::size_t room = static_cast<std::size_t>(rawSize) - 32 > first ? static_cast<std::size_t>(rawSize) - 32 - first : 0;
  // Only entries that fit the raw block are translated and kept.
  std::size_t n = std::min(count, room / step);
  if (std::int32_t rc = translateFields(result, r.p, r.size, static_cast<std::int32_t>(n), listCcsid, keys))
    return rc;
  std::size_t copied = std::min<std::size_t>(n * step + first, static_cast<std::size_t>(rawSize) - 32);
  copied = std::min(copied, r.size);
  std::memcpy(raw + 32, r.p, copied);
  // Returned, available, entries, entry length and a cleared open mark. A block of 1000 bytes with
  // the first entry at 140 and 5 fields in all has room for 828 bytes of entries: 3 are kept, 908
  // bytes returned, 1420 available, and the result is 22.
  std::int32_t head[5] = {static_cast<std::int32_t>(copied), static_cast<std::int32_t>(total * step + first),
                          static_cast<std::int32_t>(n), static_cast<std::int32_t>(step), 0};
  std::memcpy(raw + 4, head, sizeof head);
  std::int32_t rc = n < total || copied < total * step + first ? 22 : 0;
  // Only a complete list is cached; a cut one would later be served as if it were whole.
  if (rc == 0 && useCache) {
    // The file is the raw block itself, its size field the bytes it keeps.
    if (hostapi::cacheLevelsUsable(ReclServerName, lib.c_str(), fil.c_str(), fmt.c_str())) {
      std::int32_t kept = static_cast<std::int32_t>(copied + 32);
      // This changes the caller's block too: its size field now says how many bytes are in use,
      // not how many were allotted.
      std::memcpy(raw, &kept, 4);
      CreateCacheDir(ReclServerName, lib.c_str(), fil.c_str(), fmt.c_str(), nullptr);
      if (hostapi::cacheLevelsUsable(ReclServerName, lib.c_str(), fil.c_str(), fmt.c_str()))
        WriteCacheFile(path.c_str(), raw, kept, 0);
    }
  }
  return rc;
}

// Lets the file's size choose the receiver lengths, since the number of formats is not known
// beforehand.
std::int32_t WQTCLIST(const char* file, const char* library, std::string& result) {
  std::string f = pad(file, 10), l = pad(library, 10);
  ReclServerName = GetServer();
  if (std::int32_t code = HCXC_Get_Server_CCSID(ReclServerName, &HostCCSID)) return reclCommRCToRC(code);
  std::uint32_t size = 0;
  if (std::int32_t rc = GetObjectSize(f.c_str(), l.c_str(), &size)) return rc;
  // size stays in host order because the call takes it as its hint; bytes is the number to
  // calculate with.
  std::uint32_t bytes = HCXR_Swap_U4_Bytes(size);
  error_code e{};
  e.bytesProvided = 116;
  // Clears a user space left by an earlier call. The error code is not looked at, so a missing
  // space is no failure.
  QUSDLTUS("QPKWDSPF  QTEMP     ", &e);
  // The first call gets a tenth of the file's size and the retry all of it, both capped at 28316:
  // a file of 20480 bytes gives 2048, then 20480. The lower bound of 1 keeps the retry length from
  // being 0.
  ProductCall call{"QPKWDSPF", 1, f, l, {}, {}, {}, {},
                   std::min<std::uint32_t>(bytes / 10, kLargest), size,
                   std::max<std::uint32_t>(1, std::min<std::uint32_t>(bytes, kLargest)), size, true, 2, false, true, {}, {}, {}};
  ProductAnswer a = callProduct(call);
  if (a.result) return a.result;
  Bytes r{a.receiver(), a.length};
  r.swap32(136);
  r.swap32(124);
  r.swap16(0);
  std::size_t first = r.u32(124), step = r.u32(136), count = r.u16(0);
  if (step != 11 || !r.has(first, count * step)) return 9;
  if (std::int32_t rc = convert(r.p + first, count * step, HostCCSID)) return reclCommRCToRC(rc);
  result.clear();
  displayEntries(result, r.p + first, count, step);
  // A blank entry closes the list, so even a file without listed formats yields 11 characters.
  result += std::string(11, ' ');
  return 0;
}

extern "C" std::int32_t GetObjectSize(const char* file, const char* library, std::uint32_t* size) {
  if (size) *size = 0;
  std::string qualified = pad(file, 10) + pad(library, 10);
  std::vector<unsigned char> r(517, 0);
  error_code e{};
  e.bytesProvided = 116;
  std::int32_t rc = QUSROBJD(r.data(), 517, "OBJD0400", qualified.c_str(), "*FILE     ", &e);
  // A message in the error code goes before the return code, as it says more about why the call
  // failed. Size is 0 after any failure.
  if (e.bytesAvailable > 0) return reclMessageToRC(e.exceptionId, e.exceptionData);
  if (rc) return rc;
  std::uint32_t v;
  std::memcpy(&v, r.data() + 472, 4);
  if (size) *size = HCXR_Swap_U4_Bytes(v);
  return 0;
}

extern "C" std::int32_t DBFldList(const char* format, const char* file, const char* library,
                                  void* textBlock, void* rawBlock, const char* option1,
                                  const char* optionCharacter, const char* option2,
                                  std::int32_t* flags, std::uint16_t* ccsid) {
  std::string text;
  // Null names become blank fields, and empty options take the defaults *LCL, 0 and *INT.
  std::int32_t rc = DBFieldListI(pad(format, 10).c_str(), pad(file, 10).c_str(),
                                 pad(library, 10).c_str(), text, rawBlock,
                                 pad(option1, 10, "*LCL").c_str(), pad(optionCharacter, 1, "0").c_str(),
                                 pad(option2, 10, "*INT").c_str(), flags ? *flags : 0, ccsid);
  // Filled whatever the result, so a list cut with 22 still delivers the names that fit.
  fillText(textBlock, text, 60);
  return rc;
}
extern "C" std::int32_t VFieldList(const char* format, const char* file, const char* library,
                                   void* textBlock, void* rawBlock, const char* option1,
                                   const char* optionCharacter, const char* option2,
                                   std::int32_t* flags, std::uint16_t* ccsid) {
  return DBFldList(format, file, library, textBlock, rawBlock, option1, optionCharacter, option2,
                   flags, ccsid);
}

extern "C" std::int32_t DBRecList(const char* file, const char* library, void* textBlock,
                                  const char* option1, const char* optionCharacter,
                                  const char* option2, void* information, char* libraryName,
                                  std::int32_t* flags) {
  std::string text;
  std::int32_t rc = DBRecordListI(pad(file, 10).c_str(), pad(library, 10).c_str(), text,
                                  pad(option1, 10, "*LCL").c_str(),
                                  pad(optionCharacter, 1, "0").c_str(),
                                  pad(option2, 10, "*INT").c_str(), information, libraryName,
                                  flags ? *flags : 0);
  // As in DBFldList, the text block is filled after a failure too, with whatever the list holds by
  // then.
  fillText(textBlock, text, 11);
  return rc;
}
extern "C" std::int32_t VRecList(const char* file, const char* library, void* textBlock,
                                 const char* option1, const char* optionCharacter,
                                 const char* option2, void* information, char* libraryName,
                                 std::int32_t* flags) {
  return DBRecList(file, library, textBlock, option1, optionCharacter, option2, information,
                   libraryName, flags);
}

extern "C" std::int32_t DSPFRecordList(const char* file, const char* library, void* textBlock) {
  std::string text;
  std::int32_t rc = WQTCLIST(pad(file, 10).c_str(), pad(library, 10).c_str(), text);
  // The length 0 makes fillText count in elevens without writing the entry-length field.
  fillText(textBlock, text, 0);
  return rc;
}

extern "C" std::int16_t StandardFieldLength(std::int16_t bytes, std::int16_t digits,
                                            std::uint16_t type) {
  int length;
  // With digits the length is the digit count, except that type 4 keeps its bytes. Without digits
  // it is the byte length, less 2 for types 32772 to 32774 and halved for 5 and 32773: 22 bytes of
  // type 32773 give (22 - 2) / 2 = 10.
  if (digits != 0) {
    length = type == 4 ? bytes : digits;
    if (type == 32772) length -= 2;
  } else {
    length = bytes;
    if (type == 32772 || type == 32773 || type == 32774) length -= 2;
    if (type == 5 || type == 32773) length /= 2;
  }
  return static_cast<std::int16_t>(length);
}

namespace {
// The output needs width + 1 bytes, as the closing zero is added behind the full width; blanks are
// not trimmed.
void text(char* out, const unsigned char* from, std::size_t width) {
  if (!out) return;
  std::memcpy(out, from, width);
  out[width] = '\0';
}
void i16(std::int16_t* out, const Bytes& e, std::size_t at) {
  if (out) *out = static_cast<std::int16_t>(e.u16(at));
}
void ch(char* out, const unsigned char* e, std::size_t at) {
  if (out) *out = static_cast<char>(e[at]);
}
}  // namespace

namespace hostrecl {
namespace {
// The first entry of each full 60-character name area of the raw block last searched, so that
// a walk over every field of a list (PkwRead's extended records) stays linear. Dropped whenever
// a field list is built or a raw block freed.
struct NameIndex {
  // Kept only to compare addresses; the index never reads through it.
  const void* raw = nullptr;
  std::int32_t returned = -1, entries = -1;
  std::unordered_map<std::string, std::size_t> first;
};
NameIndex& nameIndex() {
  // One index for each thread, so no lock is needed, but forgetNameIndex reaches only the calling
  // thread's.
  thread_local NameIndex index;
  return index;
}
}  // namespace

void forgetNameIndex() { nameIndex() = NameIndex{}; }
}  // namespace hostrecl

// Finds the first entry whose name area begins with the name and copies its attributes to the
// outputs that are not null. The block must have been translated, since the numbers are read in
// workstation order. Text outputs need one byte more than their field; editItem takes 19 bytes,
// and neither it nor the extra and edit texts get a closing zero.
extern "C" std::int32_t DBFieldAtt(const char* name, std::int16_t* alternativeLength,
                                   char* alternative, char* description, char* heading1,
                                   char* heading2, char* heading3, std::int16_t* dataType,
                                   std::int16_t* decimals, std::int16_t* digits,
                                   std::int16_t* length, char* c254, char* c238, char* c240,
                                   char* c241, std::int16_t* extraLength, std::int16_t* extraItem,
                                   char* extra, std::int16_t* values, std::int16_t* valueItem,
                                   void* valueCodes, std::int16_t* editLength, char* editItem,
                                   char* editText, const void* rawBlock, char* second,
                                   std::int16_t* u34, std::int16_t* u36, char* c242, char* c243,
                                   char* c246, char* c247, std::int16_t* u6) {
  if (!name || !rawBlock) return 0;
  const auto* raw = static_cast<const unsigned char*>(rawBlock);
  std::size_t first = 0, n = rawEntries(raw, first);
  // A short name is compared as a prefix, so AB also finds ABC when that comes first. A name
  // blank-padded to 60 must match the whole area and can use the index.
  std::size_t want = strnlen(name, 60);
  std::int32_t returned;
  std::memcpy(&returned, raw + 4, 4);
  Bytes r{const_cast<unsigned char*>(raw) + 32, static_cast<std::size_t>(std::max(returned, 0))};
  std::size_t from = 0;
  if (want == 60) {
    NameIndex& index = nameIndex();
    std::int32_t entries;
    std::memcpy(&entries, raw + 12, 4);
    // Address and counts are all that is compared. Code that refills a block in place must call
    // forgetNameIndex, or old positions would be used.
    if (index.raw != rawBlock || index.returned != returned || index.entries != entries) {
      index = NameIndex{rawBlock, returned, entries, {}};
      // emplace keeps the first of equal names, the same one the plain search would find.
      for (std::size_t i = 0; i < n; ++i)
        index.first.emplace(std::string(reinterpret_cast<const char*>(r.p + first + i * kFieldEntry + 38), 60), i);
    }
    auto hit = index.first.find(std::string(name, 60));
    if (hit == index.first.end()) return 0;
    // The loop below starts at the hit and matches at once.
    from = hit->second;
  }
  for (std::size_t i = from; i < n; ++i) {
    const unsigned char* e = r.p + first + i * kFieldEntry;
    if (std::memcmp(e + 38, name, want) != 0) continue;
    Bytes f{const_cast<unsigned char*>(e), kFieldEntry};
    // Only the copy is capped at the 30 bytes of the area; alternativeLength reports the stored
    // number.
    std::uint16_t altLength = std::min<std::uint16_t>(f.u16(24), 30);
    i16(alternativeLength, f, 24);
    if (alternative) {
      std::memcpy(alternative, e + 98, altLength);
      alternative[altLength] = '\0';
    }
    text(description, e + 188, 50);
    text(heading1, e + 128, 20);
    text(heading2, e + 148, 20);
    text(heading3, e + 168, 20);
    i16(dataType, f, 2);
    i16(decimals, f, 10);
    i16(digits, f, 8);
    i16(length, f, 26);
    ch(c254, e, 254);
    ch(c238, e, 238);
    ch(c240, e, 240);
    ch(c241, e, 241);
    i16(extraLength, f, 22);
    i16(extraItem, f, 20);
    std::uint32_t itemOffset = r.u32(116);
    std::uint16_t items = r.u16(4);
    std::size_t at, itemLength;
    if (extra && f.u16(22) && findItem(r, itemOffset, items, f.u16(20), at, itemLength))
      std::memcpy(extra, r.p + at + 2, std::min<std::size_t>(f.u16(22), itemLength - 2));
    // Both stay 0 when the field has no value item or it cannot be found, so callers can test
    // either output.
    std::uint16_t count = 0, item = 0;
    if (f.u16(16) && findItem(r, itemOffset, items, f.u16(18), at, itemLength)) {
      Bytes v{r.p + at, itemLength};
      count = v.u16(2);
      item = f.u16(18);
      if (valueCodes) {
        auto* b = static_cast<unsigned char*>(valueCodes);
        // The block takes one byte for each value. A size of 50 leaves room for 18 codes: with 25
        // values, 18 are written while the available bytes and the entries both say 25.
        std::int32_t size = blockSize(b), room = size > 32 ? size - 32 : 0;
        std::int32_t written = 0;
        std::size_t pos = 18;
        for (std::uint16_t k = 0; k < count && v.has(pos, 16); ++k) {
          if (written < room) b[32 + written++] = v.p[pos];
          std::size_t s = v.u16(pos + 3);
          // An entry smaller than its head would keep the walk from moving on. The count reported
          // is still the item's own.
          if (s < 16) break;
          pos += s;
        }
        std::int32_t head[4] = {written, count, count, 1};
        if (size >= 20) std::memcpy(b + 4, head, sizeof head);
      }
    }
    if (values) *values = static_cast<std::int16_t>(count);
    if (valueItem) *valueItem = static_cast<std::int16_t>(item);
    std::int16_t edit = 0;
    // The edit text is copied only when both of its outputs are given; otherwise editLength
    // answers 0, even if the field has one.
    if (f.u16(12) && editItem && editText && findItem(r, itemOffset, items, f.u16(14), at, itemLength)) {
      Bytes d{r.p + at, itemLength};
      std::size_t h = d.u16(2);
      if (h >= 19 && d.has(21, h - 19)) {
        // These 19 bytes begin with the length itself, and the text follows them directly at 21.
        std::memcpy(editItem, d.p + 2, 19);
        std::memcpy(editText, d.p + 21, h - 19);
        edit = static_cast<std::int16_t>(h - 19);
      }
    }
    if (editLength) *editLength = edit;
    // The second half of the 60-character name area, which runs from 38 to 97.
    text(second, e + 68, 30);
    i16(u34, f, 34);
    i16(u36, f, 36);
    ch(c242, e, 242);
    ch(c243, e, 243);
    ch(c246, e, 246);
    ch(c247, e, 247);
    i16(u6, f, 6);
    // Later entries with the same beginning are not looked at.
    break;
  }
  return 0;
}

extern "C" std::int32_t VFieldAttr(const char* name, std::int16_t* a2, char* a3, char* a4, char* a5,
                                   char* a6, char* a7, std::int16_t* a8, std::int16_t* a9,
                                   std::int16_t* a10, std::int16_t* a11, char* a12, char* a13,
                                   char* a14, char* a15, std::int16_t* a16, std::int16_t* a17,
                                   char* a18, std::int16_t* a19, std::int16_t* a20, void* a21,
                                   std::int16_t* a22, char* a23, char* a24, const void* a25,
                                   char* a26, std::int16_t* a27, std::int16_t* a28, char* a29,
                                   char* a30, char* a31, char* a32, std::int16_t* a33) {
  return DBFieldAtt(name, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17,
                    a18, a19, a20, a21, a22, a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33);
}
