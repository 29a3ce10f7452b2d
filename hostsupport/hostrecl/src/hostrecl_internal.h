#pragma once
// What the parts of hostrecl share: the code mappings, the call of a product host program and
// bounded readers of the big-endian and converted receivers.
#include "hostapi/hostapi.h"
#include "hostrecl/hostrecl.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace hostrecl {

constexpr std::size_t kBlock = 356;
constexpr std::size_t kLargest = 28316;
constexpr std::size_t kBuffer = 28672;
constexpr std::size_t kHeader = 140;
constexpr std::size_t kFieldEntry = 256;

namespace {
// A parameter `width` characters wide as the host wants it (upper case, blank-padded), or
// `fallback` when it is empty. Here, not exported: each unit keeps its own copy.
inline std::string pad(const char* text, std::size_t width, const char* fallback = nullptr) {
  std::vector<char> b(width + 1, '\0');
  if (text) std::memcpy(b.data(), text, strnlen(text, width));
  PCParmToQMWParm(b.data(), fallback, static_cast<std::int32_t>(width));
  return std::string(b.data(), width);
}
}  // namespace

std::uint16_t reclCommRCToRC(std::int32_t code);
std::uint16_t reclMessageToRC(const char* id, const char* data);

// One call of a product host program with the retries of its status words.
struct ProductCall {
  std::string program;  // "QPKWFILE", "QPKWDSPF"
  std::uint16_t code = 0;
  std::string file, library, member, option1, optionCharacter, option2;  // blank-padded
  std::uint32_t length = 0;                       // the receiver's
  std::uint32_t sizeHint = 0;                     // in host byte order
  std::uint32_t retryLength = 0, retrySizeHint = 0;
  bool list = true;  // sounds type 4 before the call
  std::uint16_t receiverType = 2;  // 3 for data sent and for the project-list receiver
  bool withQkvd = false;           // QKVD as the second product library too
  bool mapStatus = true;           // false: a nonzero status comes back unmapped
  std::string project, group, partType;  // blank-padded (32, 32, 10), or empty: not set
};
struct ProductAnswer {
  std::int32_t result = 0;
  bool ccsidFailed = false;   // the server's CCSID could not be had: nothing was sent
  std::uint16_t status = 0;   // 0 or 10 when result is 0
  std::string messageId;      // of a nonzero status, workstation form
  std::vector<unsigned char> data;  // block and receiver
  std::uint32_t length = 0;   // the receiver's length of the last call
  unsigned char* block() { return data.data(); }
  unsigned char* receiver() { return data.data() + kBlock; }
};
ProductAnswer callProduct(const ProductCall& call);

// A host name: 1-10 of A-Z 0-9 $ # @ _, blank-padded to 10, not beginning with a digit or "_".
bool hostName(const std::string& padded10);

// Workstation-order readers and a byte swapper within a buffer of `size` bytes.
struct Bytes {
  unsigned char* p;
  std::size_t size;
  bool has(std::size_t at, std::size_t n) const { return at <= size && n <= size - at; }
  std::uint16_t u16(std::size_t at) const {
    if (!has(at, 2)) return 0;
    std::uint16_t v;
    std::memcpy(&v, p + at, 2);
    return v;
  }
  std::uint32_t u32(std::size_t at) const {
    if (!has(at, 4)) return 0;
    std::uint32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
  }
  void swap16(std::size_t at) {
    if (has(at, 2)) std::swap(p[at], p[at + 1]);
  }
  void swap32(std::size_t at) {
    if (!has(at, 4)) return;
    std::swap(p[at], p[at + 3]);
    std::swap(p[at + 1], p[at + 2]);
  }
};

// The position and length of item `n` of the item area (lengths in workstation order); false
// when it lies outside.
bool findItem(const Bytes& r, std::uint32_t itemOffset, std::uint16_t items, std::uint16_t n,
              std::size_t& at, std::size_t& length);

// Field-list translation inside `size` bytes of the receiver.
std::int32_t translateFields(std::string& result, unsigned char* receiver, std::size_t size,
                             std::int32_t entries, std::uint16_t ccsid, bool keys);
// The display-file entries as the list shows them (the receiver in workstation form).
void displayEntries(std::string& result, const unsigned char* entries, std::size_t count,
                    std::size_t entrySize);
// The record-format list text from a converted receiver of `size` bytes.
bool recordListFrom(std::string& result, const unsigned char* receiver, std::size_t size,
                    void* information, char* libraryName);
// The value-list text of value entry `k` (Part of PkwRead), bounded by every size.
std::int32_t fieldValues(std::uint16_t k, std::uint16_t valueItem, std::uint16_t dataType,
                         unsigned char* output, const unsigned char* raw);

// Drops DBFieldAtt's index of names (a raw block was filled or freed).
void forgetNameIndex();

// Blocks of this thread that PkwClose may free.
std::set<void*>& liveBlocks();

}  // namespace hostrecl
