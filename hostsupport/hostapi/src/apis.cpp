// The host API wrappers: each runs the host API of its name through the call discipline and
// brings the receiver back to workstation form as its format says.
#include "hostapi/hostapi.h"

#include "hostapi_internal.h"

#include "toolset/hostcommw.h"

#include <algorithm>
#include <cstring>
#include <string>

using hostapi::ApiParameter;

namespace hostapi {
namespace {

// Copies the bytes instead of casting the pointer, because offsets sent by the host need not be
// aligned for a 32-bit read.
std::int32_t get32(const unsigned char* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The groups of a receiver, walked in order while the bytes returned still cover each one and
// it lies inside the receiver.
class Groups {
 public:
  // The first 8 bytes, returned and available, are put in workstation order before anything reads
  // them, and they are already deducted from what remains. A receiver under 8 bytes is left
  // untouched and every later group fails.
  Groups(unsigned char* receiver, std::int32_t length) : r_(receiver), length_(length) {
    if (length_ < 8) {
      remaining_ = -1;
      return;
    }
    swap(0);
    swap(4);
    // The host's figure is capped at the receiver's length, so later checks hold for both. A
    // figure below 8 makes the remainder negative, which refuses every group.
    returned_ = std::min(get32(r_), length_);
    remaining_ = returned_ - 8;
  }
  // A text of `width` bytes at `at`; false (and nothing more is done) once a group is not covered.
  bool text(std::int32_t at, std::int32_t width) {
    if (!take(at, width)) return false;
    HCXR_Convert_BPString_From_Ccsid(reinterpret_cast<char*>(r_ + at), width, state().ccsid);
    return true;
  }
  // Swaps the integer in place, so it must run exactly once per field; a second call would undo
  // the first.
  bool i32(std::int32_t at) {
    if (!take(at, 4)) return false;
    swap(at);
    return true;
  }
  // Reads in workstation order only if i32() has already swapped the field. An offset outside the
  // receiver gives 0 instead of a read past its end.
  std::int32_t value(std::int32_t at) const { return at >= 0 && at + 4 <= length_ ? get32(r_ + at) : 0; }
  std::int32_t returned() const { return returned_; }

 private:
  // Checks both the running total and the position, as groups may leave gaps or sit at offsets
  // from the host. The first refusal sets the remainder to -1, so no later group is accepted. With
  // 90 bytes returned, 82 remain after the header; groups of 40, 4 and 38 bring that to 0, and the
  // next group of 90 is refused.
  bool take(std::int32_t at, std::int32_t width) {
    if (remaining_ < 0 || width < 0 || remaining_ < width || at < 0 || at > returned_ - width) {
      remaining_ = -1;
      return false;
    }
    remaining_ -= width;
    return true;
  }
  // Does no bounds check itself: the constructor or take() must have shown that 4 bytes lie at
  // this offset.
  void swap(std::int32_t at) {
    std::uint32_t v;
    std::memcpy(&v, r_ + at, 4);
    v = HCXR_Swap_U4_Bytes(v);
    std::memcpy(r_ + at, &v, 4);
  }
  unsigned char* r_;
  std::int32_t length_;
  std::int32_t returned_ = 0;
  std::int32_t remaining_ = 0;
};

bool formatIs(const char* format, const char* name) {
  return format && std::strncmp(format, name, 8) == 0;
}
// Format names differ in their digits, so text order is level order: OBJD0300 passes for OBJD0200
// but not for OBJD0400. The prefix test keeps out other families that happen to sort higher.
bool formatAtLeast(const char* format, const char* name) {
  return format && std::strncmp(format, "OBJD", 4) == 0 && std::strncmp(format, name, 8) >= 0;
}

ApiParameter receiverOf(void* receiver, std::int32_t length) {
  return {ApiParameter::Receiver, receiver, length};
}
ApiParameter binaryOf(std::int32_t value) { return {ApiParameter::Binary4, nullptr, 0, value}; }
ApiParameter textOf(const char* text, std::int32_t width) {
  return {ApiParameter::Text, const_cast<char*>(text), width};
}
// 116 is the whole error_code: two 4-byte integers, 7 + 1 characters and 100 bytes of data.
ApiParameter errorOf(error_code* error) { return {ApiParameter::ErrorCode, error, 116}; }

// Each format extends the one before it, so the walk goes on only while the format asks for more
// and the bytes returned cover it. The parts end at offsets 90, 180, 460 and 527. The first part
// is converted whatever the format text says.
void objectDescriptionGroups(unsigned char* r, std::int32_t length, const char* format) {
  Groups g(r, length);
  if (!(g.text(8, 40) && g.i32(48) && g.text(52, 38))) return;
  if (!formatAtLeast(format, "OBJD0200") || !g.text(90, 90)) return;
  if (!formatAtLeast(format, "OBJD0300") ||
      !(g.text(180, 64) && g.i32(244) && g.i32(248) && g.text(252, 208)))
    return;
  if (!formatIs(format, "OBJD0400")) return;
  g.text(460, 8) && g.i32(468) && g.i32(472) && g.i32(476) && g.text(480, 37) && g.text(517, 10);
}

void jobInformationGroups(unsigned char* r, std::int32_t length) {
  Groups g(r, length);
  // Bytes 34 to 49 are skipped on purpose and stay as received. The four counts must be swapped
  // here, before value() adds them up below.
  if (!(g.text(8, 26) && g.text(50, 12) && g.i32(64) && g.i32(68) && g.i32(72) && g.i32(76)))
    return;
  // Summed in 64 bits so four large counts cannot wrap. The names start at 80 with 11 bytes each:
  // counts of 5, 1, 1 and 3 give 10 entries, hence 110 bytes.
  std::int64_t entries = std::int64_t(g.value(64)) + g.value(68) + g.value(72) + g.value(76);
  if (entries < 0 || entries > length) return;
  g.text(80, static_cast<std::int32_t>(11 * entries));
}

void userInformationGroups(unsigned char* r, std::int32_t length) {
  Groups g(r, length);
  if (!(g.text(8, 24) && g.i32(32) && g.text(36, 20) && g.i32(56) && g.text(60, 8) && g.i32(68) &&
        g.text(72, 208) && g.i32(280) && g.i32(284) && g.text(288, 68) && g.i32(356) &&
        g.text(360, 80) && g.i32(440) && g.text(444, 140)))
    return;
  // These six integers end the fixed part at 608 and hold the offsets and counts used below, so
  // all of them must be in workstation order first.
  for (std::int32_t at : {584, 588, 592, 596, 600, 604})
    if (!g.i32(at)) return;
  // The count at 588 and the offset at 584 locate a table of 10-character names. The product is
  // checked in 64 bits against the receiver's length before it is narrowed. A count of 0 converts
  // nothing, and the walk goes on if the offset lies within the bytes returned.
  std::int64_t groups = g.value(588);
  if (groups < 0 || groups * 10 > length) return;
  if (!g.text(g.value(584), static_cast<std::int32_t>(10 * groups))) return;
  // The path structure's offset comes from the host: only one inside the receiver is used.
  std::int32_t path = g.value(600);
  // The structure needs 20 bytes, up to the end of the integer at 16. This test bounds the offset
  // before 4, 12 and 16 are added; the group checks then hold it to the bytes returned as well.
  if (g.value(604) >= 20 && path >= 0 && path <= length - 20)
    g.text(path + 4, 7) && g.i32(path + 12) && g.i32(path + 16);
}

// This receiver has no returned/available header, so Groups does not fit: it starts with a count
// and a table of that many offsets, each leading to one value's entry.
void systemValueGroups(unsigned char* r, std::int32_t length) {
  if (length < 4) return;
  auto swapAt = [&](std::int32_t at) {
    std::uint32_t v;
    std::memcpy(&v, r + at, 4);
    v = HCXR_Swap_U4_Bytes(v);
    std::memcpy(r + at, &v, 4);
  };
  swapAt(0);
  std::int32_t count = get32(r);
  // The offset table itself must fit: a receiver of 1024 bytes has room for at most 255 offsets.
  if (count < 0 || count > (length - 4) / 4) return;
  for (std::int32_t i = 0; i < count; ++i) swapAt(4 + 4 * i);
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t at = get32(r + 4 + 4 * i);
    // An entry has a 16-byte head: 12 characters and a length. A bad offset skips that entry
    // alone; the others are still converted.
    if (at < 0 || at > length - 16) continue;
    char* e = reinterpret_cast<char*>(r + at);
    // The type character at position 10 is tested below as a workstation character, so the head
    // has to be converted first.
    HCXR_Convert_BPString_From_Ccsid(e, 12, state().ccsid);
    swapAt(at + 12);
    std::int32_t n = get32(r + at + 12);
    // The length comes from the host, so it is checked against the room left after the head before
    // the data is touched.
    if (n <= 0 || n > length - at - 16) continue;
    // Type C is translated over its full length; for type B just the first 4 bytes are swapped.
    // Data of another type stays as received.
    if (e[10] == 'C') HCXR_Convert_BPString_From_Ccsid(e + 16, n, state().ccsid);
    else if (e[10] == 'B' && n >= 4) swapAt(at + 16);
  }
}

}  // namespace
}  // namespace hostapi

using namespace hostapi;

extern "C" std::int32_t QWCRSVAL(void* receiver, std::int32_t length, std::int32_t count,
                                 const char* names, error_code* error) {
  // Each name takes 10 characters, so 3 names make 30. A zero or negative count sends an empty
  // text.
  std::int32_t width = count > 0 ? 10 * count : 0;
  std::vector<ApiParameter> ps{receiverOf(receiver, length), binaryOf(length), binaryOf(count),
                               {ApiParameter::Text, const_cast<char*>(names), width, 0, true},
                               errorOf(error)};
  return callHostApi("QWCRSVAL", ps, [length](unsigned char* r) { systemValueGroups(r, length); });
}

extern "C" std::int32_t QWCCVTDT(const char* inputFormat, const char* inputValue,
                                 const char* outputFormat, char* outputValue, error_code* error) {
  return callHostApi("QWCCVTDT",
                     {textOf(inputFormat, 10), textOf(inputValue, 16), textOf(outputFormat, 10),
                      receiverOf(outputValue, 16), errorOf(error)},
                     [](unsigned char* out) {
                       HCXR_Convert_BPString_From_Ccsid(reinterpret_cast<char*>(out), 16,
                                                        state().ccsid);
                     });
}

// Both names must be blank-padded to 10 characters for the QTEMP shortcut to match. It returns 0
// without a host call and leaves the receiver and error code unfilled.
extern "C" std::int32_t QUSROBJD(void* receiver, std::int32_t length, const char* format,
                                 const char* qualifiedName, const char* type, error_code* error) {
  // The job's temporary library always exists.
  if (qualifiedName && type && std::strncmp(qualifiedName, "QTEMP     ", 10) == 0 &&
      std::strncmp(type, "*LIB      ", 10) == 0)
    return 0;
  // Reads at most 8 characters, so the format need not be terminated. The conversion step holds
  // its own copy; a null format becomes empty and gets just the basic groups.
  std::string fmt = format ? std::string(format, strnlen(format, 8)) : std::string();
  return callHostApi("QUSROBJD",
                     {receiverOf(receiver, length), binaryOf(length), textOf(format, 8),
                      textOf(qualifiedName, 20), textOf(type, 10), errorOf(error)},
                     [length, fmt](unsigned char* r) { objectDescriptionGroups(r, length, fmt.c_str()); });
}

extern "C" std::int32_t QUSRJOBI(void* receiver, std::int32_t length, const char* format,
                                 const char* qualifiedJob, const char* internalJobId,
                                 error_code* error) {
  // Only JOBI0700 has its layout described here; for other formats this wrapper converts nothing
  // in the receiver.
  bool full = formatIs(format, "JOBI0700");
  return callHostApi("QUSRJOBI",
                     {receiverOf(receiver, length), binaryOf(length), textOf(format, 8),
                      textOf(qualifiedJob, 26), textOf(internalJobId, 16), errorOf(error)},
                     [length, full](unsigned char* r) {
                       if (full) jobInformationGroups(r, length);
                     });
}

extern "C" std::int32_t QSYRUSRI(void* receiver, std::int32_t length, const char* format,
                                 const char* user, error_code* error) {
  // As with jobs, one format is converted: a receiver of any format but USRI0300 gets no
  // conversion here.
  bool full = formatIs(format, "USRI0300");
  return callHostApi("QSYRUSRI",
                     {receiverOf(receiver, length), binaryOf(length), textOf(format, 8),
                      textOf(user, 10), errorOf(error)},
                     [length, full](unsigned char* r) {
                       if (full) userInformationGroups(r, length);
                     });
}

extern "C" std::int32_t QLICHGLL(const char* currentLibrary, const char* product1,
                                 const char* product2, const char* userLibraries,
                                 std::int32_t count, error_code* error) {
  char fields[3][12];
  for (auto [given, field] : {std::pair{currentLibrary, fields[0]}, std::pair{product1, fields[1]},
                              std::pair{product2, fields[2]}}) {
    // Zeroing 12 bytes and copying at most 11 keeps a terminator in place, and gives
    // PCParmToQMWParm the width + 1 bytes it requires. A null library stays empty and so becomes
    // *SAME.
    std::memset(field, 0, 12);
    if (given) std::memcpy(field, given, strnlen(given, 11));
    PCParmToQMWParm(field, "*SAME", 11);
  }
  // A negative count (leave the user part) sends no names; more than 25 are not sent.
  std::int32_t names = std::clamp(count, 0, 25);
  // Starts out blank, so a short or null list is padded to its full width. A count of 30 sends 25
  // names in 275 characters.
  std::string list(static_cast<std::size_t>(11 * names), ' ');
  if (userLibraries) {
    std::size_t n = strnlen(userLibraries, list.size());
    list.replace(0, n, userLibraries, n);
  }
  // A negative count is passed on unchanged because it carries a meaning for the host, while the
  // name text is then empty.
  std::int32_t sent = count < 0 ? count : names;
  return callHostApi("QLICHGLL", {textOf(fields[0], 11), textOf(fields[1], 11),
                                  textOf(fields[2], 11), textOf(list.c_str(), 11 * names),
                                  binaryOf(sent), errorOf(error)});
}

extern "C" std::int32_t QUSCRTUS(const char* qualifiedName, const char* extendedAttribute,
                                 std::int32_t initialSize, const char* initialValue,
                                 const char* publicAuthority, const char* text,
                                 const char* replace, error_code* error, const char* domain) {
  std::string description(50, ' ');
  if (text) {
    std::size_t n = strnlen(text, 50);
    description.replace(0, n, text, n);
  }
  // A null, empty or blank text gets the default description. Both replacements keep the length: 9
  // characters at the start and 7 at 43, ending exactly at 50.
  if (description.find_first_not_of(' ') == std::string::npos) {
    description.replace(0, 9, "DURN Desk");
    description.replace(43, 7, "KXTOOLS");
  }
  return callHostApi("QUSCRTUS",
                     {textOf(qualifiedName, 20), textOf(extendedAttribute, 10),
                      binaryOf(initialSize), textOf(initialValue, 1), textOf(publicAuthority, 10),
                      textOf(description.c_str(), 50), textOf(replace, 10), errorOf(error),
                      textOf(domain, 10)});
}

extern "C" std::int32_t QUSDLTUS(const char* qualifiedName, error_code* error) {
  return callHostApi("QUSDLTUS", {textOf(qualifiedName, 20), errorOf(error)});
}

// The 16 pointer bytes are handed back without a conversion step; they are not text or an integer
// to translate.
extern "C" std::int32_t QUSPTRUS(const char* qualifiedName, void* pointer, error_code* error) {
  return callHostApi("QUSPTRUS",
                     {textOf(qualifiedName, 20), receiverOf(pointer, 16), errorOf(error)});
}

// No conversion step is given, since the layout of the space's content is not known here; the
// caller must interpret the bytes.
extern "C" std::int32_t QUSRTVUS(const char* qualifiedName, std::int32_t start,
                                 std::int32_t length, void* receiver, error_code* error) {
  return callHostApi("QUSRTVUS", {textOf(qualifiedName, 20), binaryOf(start), binaryOf(length),
                                  receiverOf(receiver, length), errorOf(error)});
}

// A null length counts as 0, which the conversion step treats as a receiver too short to touch.
extern "C" std::int32_t VUSROBJD(void* receiver, std::int32_t* length, const char* format,
                                 const char* qualifiedName, const char* type, error_code* error) {
  return QUSROBJD(receiver, length ? *length : 0, format, qualifiedName, type, error);
}
extern "C" std::int32_t VUSRJOBI(void* receiver, std::int32_t* length, const char* format,
                                 const char* qualifiedJob, const char* internalJobId,
                                 error_code* error) {
  return QUSRJOBI(receiver, length ? *length : 0, format, qualifiedJob, internalJobId, error);
}
extern "C" std::int32_t VSYRUSRI(void* receiver, std::int32_t* length, const char* format,
                                 const char* user, error_code* error) {
  return QSYRUSRI(receiver, length ? *length : 0, format, user, error);
}
extern "C" std::int32_t VWCRSVAL(void* receiver, std::int32_t* length, std::int32_t* count,
                                 const char* names, error_code* error) {
  return QWCRSVAL(receiver, length ? *length : 0, count ? *count : 0, names, error);
}
