// The open-list protocol: a list of libraries, files, record formats or fields opened by a
// name pattern, read one entry at a time, a field opened for its values, and closed.
#include "hostrecl_internal.h"

#include "hostapi/hostapi.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace hostrecl {
namespace {

// Turns a name pattern into a list of fixed-width entries, hands the entries out one per call, and
// can switch the reading over to the values of one field. PkwOpenList picks a listing routine from
// the pattern and stores its text behind a 32-byte header, and for fields it also keeps the raw
// block that later calls look things up in. PkwOpen sets a mark at offset 20 of that raw block;
// while it stands, PkwRead serves values instead of names, and reaching the end clears it. The
// caller holds the read index and passes the block by value, so state shared between calls lives
// in the heap blocks, which PkwClose releases.
constexpr std::int32_t kOpenMark = 6969;
// First size tried for a field list's raw block, and the least size accepted for the second try.
constexpr std::size_t kFieldRaw = 65000;
// Ours: the largest raw block a field list may grow to (as large as a user space).
constexpr std::int64_t kMaxRaw = 16 * 1024 * 1024;

// The zero fill matters: a new raw block has no open mark at offset 20, so PkwRead starts with
// names. Each block is recorded in liveBlocks, which release requires.
void* allocate(std::size_t size) {
  void* p = std::calloc(1, size);
  if (p) liveBlocks().insert(p);
  return p;
}
// Frees only what liveBlocks still holds, so null, a foreign pointer or one already released is
// passed over. The name index is dropped before the memory goes.
void release(void* p) {
  if (p && liveBlocks().erase(p)) {
    forgetNameIndex();
    std::free(p);
  }
}

// Copies the bytes rather than casting the pointer, since the offset need not be aligned for a
// 32-bit read.
std::int32_t get32(const void* p, std::size_t at) {
  std::int32_t v;
  std::memcpy(&v, static_cast<const char*>(p) + at, 4);
  return v;
}
void set32(void* p, std::size_t at, std::int32_t v) { std::memcpy(static_cast<char*>(p) + at, &v, 4); }

// The first four bytes of a raw block state its own size; the rest stays zero until a listing
// routine fills it.
void* rawBlock(std::size_t size) {
  void* raw = allocate(size);
  if (raw) set32(raw, 0, static_cast<std::int32_t>(size));
  return raw;
}

// `names` is a run of blank-padded 10-character names without separators, and `count` says how
// many there are.
struct Authorities {
  const char* names;
  std::int32_t count;
};
// A selector of 16 or more falls back to entry 0, no authorities. Selector 4, for example, gives
// three names in 30 characters.
Authorities authoritiesOf(std::uint16_t selector) {
  static const Authorities table[16] = {
      {nullptr, 0},
      {"*READ     ", 1},
      {"*USE      ", 1},
      {"*USE      *OBJMGT   ", 2},
      {"*USE      *DELETE   *OBJMGT   ", 3},
      {"*CHANGE   ", 1},
      {"*READ     *ADD      ", 2},
      {"*ADD      ", 1},
      {"*UPD      ", 1},
      {"*OBJOPR   ", 1},
      {"*USE      *ADD      ", 2},
      {"*ALL      ", 1},
      {"*CHANGE   *OBJMGT   ", 2},
      {"*READ     *ADD      *OBJOPR   ", 3},
      {"*ADD      *OBJOPR   ", 2},
      {"*OBJOPR   *OBJMGT   ", 2}};
  return selector < 16 ? table[selector] : table[0];
}

// Up to 10 characters after `keyword`, cut at ")" or a blank; empty when the keyword is absent.
std::string valueAfter(const std::string& pattern, const char* keyword) {
  std::size_t at = pattern.find(keyword);
  if (at == std::string::npos) return {};
  // `keyword` includes its opening parenthesis, so "OBJATTR(PF)" with "OBJATTR(" leaves "PF)",
  // which is cut to "PF". A full 10-character value needs no terminator within the piece.
  std::string v = pattern.substr(at + std::strlen(keyword), 10);
  std::size_t end = v.find_first_of(") ");
  return end == std::string::npos ? v : v.substr(0, end);
}

// Qualified names are built by joining two of these, so both cutting and padding to exactly 10
// keep the second name at its place.
std::string pad10(const std::string& s) {
  std::string f = s.substr(0, 10);
  f.resize(10, ' ');
  return f;
}

// A bounded writer of the caller's output.
struct Out {
  char* p;
  std::size_t size;
  // A write starting past the end is dropped and one crossing it is cut: with size 10, 8 bytes at
  // offset 6 store 4. PkwRead sets size to 0 for a null output, so `p` is then not touched.
  void put(std::size_t at, const void* from, std::size_t n) {
    if (at >= size) return;
    std::memcpy(p + at, from, std::min(n, size - at));
  }
  void u16(std::size_t at, std::uint16_t v) { put(at, &v, 2); }
  void byte(std::size_t at, char c) { put(at, &c, 1); }
};
}  // namespace

// Writes the texts of value entry `k` from offset 32 of `output`, whose first four bytes must hold
// its size. It returns 0 in every case, so callers must look at the counts: bytes written at 4,
// bytes wanted at 8, texts at 12.
std::int32_t fieldValues(std::uint16_t k, std::uint16_t valueItem, std::uint16_t dataType,
                         unsigned char* output, const unsigned char* raw) {
  std::int32_t size = get32(output, 0);
  // Cleared first so that each early return below reads as "no values".
  std::int32_t head[5] = {0, 0, 0, 0, 0};
  std::memcpy(output + 4, head, sizeof head);
  std::int32_t returned = get32(raw, 4);
  // Offsets inside the raw data count from after its 32-byte header; a negative returned length is
  // treated as no data.
  Bytes r{const_cast<unsigned char*>(raw) + 32, static_cast<std::size_t>(std::max(returned, 0))};
  std::size_t at, length;
  if (!findItem(r, r.u32(116), r.u16(4), valueItem, at, length)) return 0;
  Bytes v{r.p + at, length};
  std::size_t pos = 18;
  // Entries vary in length, so reaching number `k` means stepping over the ones before it. A
  // stated length under 16 is refused, as it would not even pass the entry's fixed part, and zero
  // would not move at all.
  for (std::uint16_t i = 0; i < k; ++i) {
    if (i >= v.u16(2) || !v.has(pos, 16) || v.u16(pos + 3) < 16) return 0;
    pos += v.u16(pos + 3);
  }
  if (k >= v.u16(2) || !v.has(pos, 16)) return 0;
  std::size_t entrySize = std::min<std::size_t>(v.u16(pos + 3), v.size - pos);
  // The room is the smaller of the output after its 32-byte header and the entry's own length.
  std::size_t room = size > 32 ? std::min<std::size_t>(static_cast<std::size_t>(size) - 32, entrySize) : 0;
  std::size_t texts = v.u16(pos + 1), written = 0, missing = 0, t = pos + 16;
  bool quoted = dataType > 3;
  std::size_t counted = 0;
  // Ends early when a text's 16-byte head or its body would run past the item, so `counted` can be
  // lower than the number the entry states.
  for (; counted < texts && v.has(t, 16); ++counted) {
    std::size_t n = v.u16(t);
    if (!v.has(t + 16, n)) break;
    std::string piece = quoted ? "'" : "";
    for (std::size_t j = 0; j < n; ++j) {
      char c = static_cast<char>(v.p[t + 16 + j]);
      piece += c;
      // An apostrophe inside a text is doubled, so it can't be taken for the closing quote.
      if (c == '\'') piece += c;
    }
    if (quoted) piece += "'";
    piece += ' ';
    // A piece is copied whole or not at all; its size then goes to `missing`, so the caller learns
    // the full size wanted.
    if (written + piece.size() <= room) {
      std::memcpy(output + 32 + written, piece.data(), piece.size());
      written += piece.size();
    } else {
      missing += piece.size();
    }
    t += 16 + n;
  }
  // The blank after the last piece becomes the terminator but still counts as written: A and B
  // quoted give 'A' 'B' plus a NUL, 8 bytes.
  if (written > 0 && output[32 + written - 1] == ' ') output[32 + written - 1] = '\0';
  std::int32_t fields[4] = {static_cast<std::int32_t>(written), static_cast<std::int32_t>(written + missing),
                            static_cast<std::int32_t>(counted), 0};
  std::memcpy(output + 4, fields, sizeof fields);
  return 0;
}

}  // namespace hostrecl

using namespace hostrecl;

// Returns 9 for a missing argument or an overlong name, 7 when memory or the size cap fails, 228
// for an empty result, and otherwise the listing routine's code. `block->authority` is input and
// must be set beforehand.
extern "C" std::int32_t PkwOpenList(const char* server, const char* pattern, std::int32_t flags,
                                    OpenListBlock* block) {
  if (!block || !pattern) return 9;
  std::memset(block->name, 0, sizeof block->name);
  // The old pointers are overwritten, not released, so a block that still holds a list has to be
  // closed before it is reused. Null here lets PkwClose run after a later failure.
  block->textList = block->rawBlock = block->extra1 = block->extra2 = nullptr;
  block->flags = flags;
  if (server) SetServer(server);
  Authorities auth = authoritiesOf(block->authority);

  // Kept as the caller gave it: the found library goes to a buffer of ours.
  std::string p(pattern);
  // A library name has at most 10 characters, so its slash must show up within the first 11.
  std::string head = p.substr(0, 11);
  std::size_t quote = head.find('"'), slash = head.find('/');
  // A quote before the slash means the library name is quoted and may contain a slash itself. In
  // "A/B"/FILE, quotes included, the slash at 2 is passed over and the one at 5, after the closing
  // quote, is used.
  if (quote != std::string::npos && (slash == std::string::npos || quote < slash)) {
    std::size_t close = p.find('"', quote + 1);
    slash = close == std::string::npos ? std::string::npos : p.find('/', close + 1);
  }
  std::string result;
  std::int32_t entryLength = 10;
  std::int32_t rc;
  error_code e{};
  e.bytesProvided = 116;
  // Without a slash the whole pattern, up to its first blank, names libraries to list.
  if (slash == std::string::npos) {
    std::string name = p.substr(0, p.find(' '));
    if (name.size() > 10) return 9;
    rc = QPKWLIBL("QPKWLIBL  QTEMP     ", "OBJL0100", (pad10(name) + "QSYS      ").c_str(),
                  "*LIB      ", "", &e, result, auth.names, auth.count, nullptr, 0, nullptr, 0,
                  nullptr, flags);
  } else {
    std::string library = p.substr(0, slash);
    std::string rest = p.substr(slash + 1);
    std::string file = rest.substr(0, 10);
    if (!file.empty() && file[0] == '"') {
      std::size_t close = rest.find('"', 1);
      file = close == std::string::npos ? rest.substr(0, 10) : rest.substr(0, std::min<std::size_t>(close + 1, 10));
    }
    file = file.substr(0, file.find(' '));
    if (library.size() > 10) return 9;
    // The keywords choose the list: no RCDNAME gives files, RCDNAME alone gives record formats,
    // and RCDNAME with FLDNAME gives fields.
    if (p.find("RCDNAME(") == std::string::npos) {
      if (file == "*") file = "*ALL";
      std::string attribute = valueAfter(p, "OBJATTR(");
      rc = QPKWLIBL("QPKWLIBL  QTEMP     ", "OBJL0100", (pad10(file) + pad10(library)).c_str(),
                    "*FILE     ", attribute.c_str(), &e, result, auth.names, auth.count, nullptr,
                    0, nullptr, 0, nullptr, flags);
    } else if (p.find("FLDNAME(") == std::string::npos) {
      char found[11] = {};
      rc = DBRecordListI(file.c_str(), library.c_str(), result, "*LCL", "0", "*INT", nullptr,
                         found, flags);
      entryLength = 11;
    } else {
      std::string format = valueAfter(p, "RCDNAME(");
      // Kept in `block->flags` as well, because PkwRead later tests 0x8000 when it builds a
      // field's attribute bits.
      if (p.find("FLDTYPE(*KEY)") != std::string::npos) flags |= 0x8000;
      block->flags = flags;
      entryLength = 60;
      // Owned by the block from here on, even when this call then fails, so PkwClose is what frees
      // it.
      block->rawBlock = rawBlock(kFieldRaw);
      if (!block->rawBlock) return 7;
      const char* option2 = (flags & 0x400) ? "*INT" : "*EXT";
      rc = DBFieldListI(format.c_str(), file.c_str(), library.c_str(), result, block->rawBlock,
                        "*LCL", "0", option2, flags, &block->ccsid);
      // Code 22 leads to one more try with a larger block.
      if (rc == 22) {
        // The size comes from offset 8 of the block just filled, widened to 64 bits so that adding
        // 132 can't overflow: 100000 gives 100132. A result below the first size or above the
        // 32-bit range is replaced by 455000.
        std::int64_t wanted = std::int64_t(get32(block->rawBlock, 8)) + 132;
        if (wanted < static_cast<std::int64_t>(kFieldRaw) || wanted > std::numeric_limits<std::int32_t>::max())
          wanted = 455000;
        // A list beyond our cap is refused before anything is allocated.
        if (wanted > kMaxRaw) return 7;
        release(block->rawBlock);
        block->rawBlock = rawBlock(static_cast<std::size_t>(wanted));
        if (!block->rawBlock) return 7;
        rc = DBFieldListI(format.c_str(), file.c_str(), library.c_str(), result, block->rawBlock,
                          "*LCL", "0", option2, flags, &block->ccsid);
        if (rc == 22) return 7;
      }
    }
  }
  std::size_t n = result.size();
  // The result is a plain run of equal entries, so 120 bytes of 60-byte field names make 2.
  std::int32_t count = static_cast<std::int32_t>(n / static_cast<std::size_t>(entryLength));
  if (rc == 0 && n == 0) rc = 228;
  // Code 46 also delivers a list, and the code itself still goes back to the caller.
  if (rc == 0 || rc == 46) {
    void* list = allocate(n + 32);
    if (!list) return 7;
    // Header: whole size, data length twice, entry count at 12, entry length at 16. PkwRead
    // depends on the last two.
    std::int32_t h[6] = {static_cast<std::int32_t>(n + 32), static_cast<std::int32_t>(n),
                         static_cast<std::int32_t>(n), count, entryLength, 0};
    std::memcpy(list, h, sizeof h);
    std::memcpy(static_cast<char*>(list) + 32, result.data(), n);
    block->textList = list;
  }
  return rc;
}

// Returns 0 with one entry and moves `index` on, or 260 at the end. `index` must start at 0 and be
// passed back unchanged between calls.
extern "C" std::int32_t PkwRead(OpenListBlock block, char* output, std::uint16_t size,
                                std::uint16_t* index) {
  if (!index) return 260;
  bool values = block.rawBlock && get32(block.rawBlock, 20) == 6969;
  // The value codes carry the same kind of header as the text list, count at 12 and data from 32,
  // so the checks below serve both.
  const unsigned char* list = values ? block.valueCodes : static_cast<unsigned char*>(block.textList);
  std::int32_t entries = list ? get32(list, 12) : 0;
  if (entries <= 0) {
    // Values that are not there end too: the next read lists again.
    if (block.rawBlock) set32(block.rawBlock, 20, 0);
    return 260;
  }
  // Rewinds the index and clears the open mark, so after the last value the next read begins the
  // name list from its first entry.
  if (*index >= entries) {
    *index = 0;
    if (block.rawBlock) set32(block.rawBlock, 20, 0);
    return 260;
  }
  Out out{output, output ? size : 0u};
  if (values) {
    // Codes beyond the ones the block holds are not read.
    std::int32_t held = std::min(get32(list, 4), 18);
    std::uint16_t code = *index < held ? list[32 + *index] : 0;
    std::vector<unsigned char> text(1024, 0);
    // fieldValues takes its limit from here; 1024 leaves 992 bytes for the texts.
    set32(text.data(), 0, 1024);
    std::uint16_t type = block.dataType;
    DBFieldVal(index, &block, &type, text.data(), block.rawBlock);
    std::int32_t length = get32(text.data(), 4), texts = get32(text.data(), 12);
    std::string shown;
    if (texts > 0 && length > 0) {
      std::string raw(reinterpret_cast<char*>(text.data()) + 32, static_cast<std::size_t>(length));
      if (block.decimals) {
        std::size_t d = block.decimals;
        std::string value;
        // Puts the decimal point `d` characters from the right of the collected digits: "12345"
        // with 2 decimals becomes "123.45". Nothing is added when no characters were collected, as
        // between two separators.
        auto flush = [&] {
          if (value.empty()) return;
          std::size_t cut = value.size() > d ? value.size() - d : 0;
          shown += value.substr(0, cut) + "." + value.substr(cut);
          value.clear();
        };
        for (char c : raw) {
          if (c == ' ' || c == '\0') {
            flush();
            shown += c;
          } else {
            value += c;
          }
        }
        flush();
        // Each text gains one character, its point: "12345 678" and its NUL take 10 bytes, and
        // with 2 texts the length becomes 12.
        length += texts;
      } else {
        shown = raw;
      }
    }
    // A value is returned as length at 0, number of texts at 2, its code at 4 and the texts from
    // 6.
    out.u16(0, static_cast<std::uint16_t>(texts > 0 ? length : 0));
    out.u16(2, static_cast<std::uint16_t>(std::max(texts, 0)));
    out.u16(4, code);
    std::string fill = shown;
    fill.resize(static_cast<std::size_t>(std::max<std::int32_t>(texts > 0 ? length : 0, 0)), '\0');
    out.put(6, fill.data(), fill.size());
  } else {
    std::size_t length = static_cast<std::size_t>(std::max(get32(list, 16), 0));
    bool fields = length == 60;
    // One byte is kept back for the terminator; with size 0 nothing is copied.
    std::size_t n = std::min<std::size_t>(length, size > 0 ? size - 1u : 0u);
    if (fields) n = std::min<std::size_t>(n, 60);
    const char* entry = reinterpret_cast<const char*>(list) + 32 + *index * length;
    std::size_t k = 0;
    for (; k < n; ++k) {
      output[k] = entry[k];
      if (entry[k] == '\0') break;
    }
    for (; k < n; ++k) output[k] = '\0';
    if (size > 0) output[n] = '\0';
    // Field details are added only when the upper half of the flags is all ones and the output has
    // at least 284 bytes. DBFieldAtt gets bare pointers into `output`, which Out does not bound,
    // so this size check must stay ahead of it.
    if (fields && (static_cast<std::uint32_t>(block.flags) >> 16) == 0xFFFF && size >= 284) {
      for (std::size_t at : {124, 128, 130, 132}) out.u16(at, 0);
      out.byte(144, ' ');
      out.byte(210, 0);
      // A 60-character entry in the list has no terminator of its own, hence the extra byte.
      char name[61] = {};
      std::memcpy(name, entry, 60);
      std::int16_t bytes = 0, decimals = 0, type = 0, digits = 0, u36 = 0, u34 = 0, extra = 0, u6 = 0;
      char c242 = 0, c243 = 0, c246 = 0, c247 = 0, c238 = 0, c254 = 0, c240 = 0;
      // Offset 31 lies within the 60 bytes of name copied above, so this call has to come after
      // that copy.
      DBFieldAtt(name, nullptr, output + 251, output + 63, output + 147, output + 168, output + 189,
                 &type, &decimals, &digits, &bytes, &c254, &c238, &c240, nullptr, &extra, nullptr,
                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, block.rawBlock,
                 output + 31, &u34, &u36, &c242, &c243, &c246, &c247, &u6);
      out.u16(116, static_cast<std::uint16_t>(decimals));
      out.u16(118, static_cast<std::uint16_t>(type));
      out.u16(120, static_cast<std::uint16_t>(u36));
      out.u16(122, static_cast<std::uint16_t>(u34));
      out.u16(126, static_cast<std::uint16_t>(extra));
      // 0 and 65535 are both replaced by HostCCSID.
      out.u16(134, static_cast<std::uint16_t>(u6 == 0 || static_cast<std::uint16_t>(u6) == 65535 ? HostCCSID : u6));
      out.byte(137, c242);
      out.byte(142, c246);
      out.byte(143, c247);
      out.byte(145, c238);
      out.byte(146, c254);
      out.byte(282, c240);
      out.byte(62, type == 1 && bytes == 4 ? 'E' : type == 1 && bytes == 8 ? 'D' : ' ');
      out.u16(114, static_cast<std::uint16_t>(StandardFieldLength(bytes, digits, static_cast<std::uint16_t>(type))));
      auto bits = static_cast<unsigned char>(c243);
      std::uint16_t a = (bits & 0x80) ? 1024 : 0;
      // Key lists report only the 0x80 bit. With bits 0xE0 the result is 1792 for an ordinary list
      // and 1024 for a key list.
      if (!(block.flags & 0x8000)) a = static_cast<std::uint16_t>(a + ((bits & 0x40) ? 256 : 0) + ((bits & 0x20) ? 512 : 0));
      out.u16(138, a);
      auto b246 = static_cast<unsigned char>(c246), b247 = static_cast<unsigned char>(c247);
      // At most one term of each pair applies, so the sum fits 16 bits: 255 with 0 gives 34816 +
      // 4352 = 39168.
      std::uint16_t s = static_cast<std::uint16_t>((b246 == 254 ? 17408 : 0) + (b246 == 255 ? 34816 : 0) +
                                                   (b247 == 0 ? 4352 : 0) + (b247 == 238 ? 8704 : 0));
      out.u16(140, s);
    }
  }
  ++*index;
  return 0;
}

// Opens one field for its values: `reference[0]` holds the name at offset 33 and `reference[1]` is
// a record of at least 440 bytes to fill. It returns 0 even when an argument is missing, and then
// changes nothing.
extern "C" std::int32_t PkwOpen(const char* server, void*, void*, void** reference,
                                OpenListBlock* block) {
  if (!reference || !block || !reference[0] || !reference[1]) return 0;
  // A null server is set as an empty name here, whereas PkwOpenList leaves the server as it was.
  SetServer(server ? server : "");
  const char* name = static_cast<const char*>(reference[0]) + 33;
  std::memset(block->name, 0, sizeof block->name);
  std::memcpy(block->name, name, strnlen(name, 60));
  std::int32_t fifty = 50;
  std::memset(block->valueCodes, 0, sizeof block->valueCodes);
  std::memcpy(block->valueCodes, &fifty, 4);
  auto* record = static_cast<char*>(reference[1]);
  std::memset(record, 0, 440);  // a name that matches nothing leaves zeros
  // Stands in for an absent raw block: a header stating 100 bytes in size and zero returned.
  std::vector<unsigned char> empty(100, 0);
  set32(empty.data(), 0, 100);
  const void* raw = block->rawBlock ? block->rawBlock : empty.data();
  std::int16_t type = 0, decimals = 0, digits = 0, bytes = 0, extraLength = 0, values = 0, item = 0;
  DBFieldAtt(block->name, nullptr, record + 34, record + 128, record + 65, record + 86, record + 107,
             &type, &decimals, &digits, &bytes, record + 33, record + 32, record + 179, record + 180,
             &extraLength, nullptr, nullptr, &values, &item, block->valueCodes, nullptr, nullptr,
             nullptr, raw, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  // The extra data, at most what the record holds.
  std::uint16_t l = static_cast<std::uint16_t>(std::clamp<std::int16_t>(extraLength, 0, 256));
  // The length is known only after the first call, so the data is asked for in a second one, and
  // only if it fits uncut.
  if (l) {
    DBFieldAtt(block->name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               l == extraLength ? record + 181 : nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, raw, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr);
  }
  std::memcpy(record + 438, &l, 2);
  std::memcpy(record + 0, &type, 2);
  std::int16_t standard = StandardFieldLength(bytes, digits, static_cast<std::uint16_t>(type));
  std::memcpy(record + 2, &standard, 2);
  std::memcpy(record + 4, &decimals, 2);
  if (type == 1 && bytes == 4) record[30] = 'E';
  else if (type == 1 && bytes == 8) record[30] = 'D';
  else if (type != 1) record[30] = ' ';
  // PkwRead needs these three to find and format the values, so it must be given this same block.
  block->decimals = static_cast<std::uint16_t>(decimals);
  block->dataType = static_cast<std::uint16_t>(type);
  block->valueListItem = static_cast<std::uint16_t>(item);
  // Set last, once the codes are in place. It sits in the raw block, so copies of the
  // OpenListBlock share it; without a raw block reading stays with the names.
  if (block->rawBlock) set32(block->rawBlock, 20, kOpenMark);
  return 0;
}

// Returns 0 throughout and leaves the outputs alone when the data is not there. Each output may be
// null.
extern "C" std::int32_t DBRecordInfo(const void* rawBlock, char* level13, char* text50,
                                     char* name10, std::int32_t* length, std::int16_t* fields) {
  if (!rawBlock) return 0;
  const auto* raw = static_cast<const unsigned char*>(rawBlock);
  std::int32_t returned = get32(raw, 4);
  Bytes r{const_cast<unsigned char*>(raw) + 32, static_cast<std::size_t>(std::max(returned, 0))};
  std::size_t info = r.u32(108);
  // 145 covers the last field read, two bytes at offset 143.
  if (!r.has(info, 145)) return 0;
  auto copy = [&](char* out, std::size_t at, std::size_t n) {
    if (!out) return;
    std::memcpy(out, r.p + info + at, n);
    // Each text buffer needs one byte beyond its length: 14, 51 and 11.
    out[n] = '\0';
  };
  copy(level13, 80, 13);
  copy(text50, 93, 50);
  copy(name10, 70, 10);
  if (length) *length = static_cast<std::int32_t>(r.u32(info + 66));
  if (fields) *fields = static_cast<std::int16_t>(r.u16(info + 143));
  return 0;
}

extern "C" std::int32_t PkwReadRecordInfo(OpenListBlock block, char* level13, char* text50,
                                          char* name10, std::int32_t* length, std::int16_t* fields) {
  return DBRecordInfo(block.rawBlock, level13, text50, name10, length, fields);
}

// Works on a copy, so the caller's pointers keep their old values; a second close finds them gone
// from liveBlocks and does nothing.
extern "C" std::int32_t PkwClose(OpenListBlock block) {
  for (void* p : {block.textList, block.extra2, block.rawBlock, block.extra1}) release(p);
  return 0;
}

extern "C" std::int32_t PkwCloseTighter() { return 0; }

// Reads `entry` without advancing it; PkwRead does that itself. A null `dataType` means the type
// PkwOpen stored in the block.
extern "C" std::int32_t DBFieldVal(std::uint16_t* entry, OpenListBlock* block,
                                   std::uint16_t* dataType, void* output, const void* rawBlock) {
  if (!entry || !block || !output || !rawBlock) return 0;
  // The result header takes 32 bytes, so a smaller output is left unchanged.
  if (get32(output, 0) < 32) return 0;
  return fieldValues(*entry, block->valueListItem, dataType ? *dataType : block->dataType,
                     static_cast<unsigned char*>(output), static_cast<const unsigned char*>(rawBlock));
}
