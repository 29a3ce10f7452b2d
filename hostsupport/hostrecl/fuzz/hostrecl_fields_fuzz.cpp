// A field list receiver of any content: translated, then read as a raw block by DBFieldAtt,
// DBFieldVal and PkwRead, with every count, offset and length taken from the bytes themselves.
#include "hostrecl/hostrecl.h"
#include "hostrecl_internal.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Feeds one input through the field-list code twice. A private copy goes to translateFields as a
// bare receiver; then the untouched bytes are set behind a 32-byte header and read by
// GetFieldList, DBFieldAtt, DBFieldVal and PkwRead. DBFieldAtt comes before the last two because
// its value item and codes fill the open-list block. Results are dropped, so only the trap or a
// crash counts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HostCCSID = 37;
  std::vector<unsigned char> receiver(data, data + size);
  std::string names;
  hostrecl::translateFields(names, receiver.data(), receiver.size(), 64, 37, size > 0 && (data[0] & 1));
  // Names are appended as whole 60-byte areas, even before an error return, so a remainder means a
  // torn append.
  if (names.size() % 60) __builtin_trap();
  // The same bytes as a raw block.
  std::vector<unsigned char> raw(32 + size, 0);
  // The header claims 64 entries whatever the size, so the readers must cut the count themselves.
  std::int32_t head[5] = {static_cast<std::int32_t>(raw.size()), static_cast<std::int32_t>(size),
                          static_cast<std::int32_t>(size), 64, 256};
  std::memcpy(raw.data(), head, sizeof head);
  std::memcpy(raw.data() + 32, data, size);
  std::string list;
  GetFieldList(list, raw.data());
  char t31[31], t51[51], h1[21], h2[21], h3[21], second[31], extra[70000], edit19[19], edit[70000];
  std::vector<unsigned char> codes(50, 0);
  std::int32_t fifty = 50;
  std::memcpy(codes.data(), &fifty, 4);
  std::int16_t s[16];
  char c[8];
  // An empty name compares zero bytes, so the first entry matches.
  DBFieldAtt("", &s[0], t31, t51, h1, h2, h3, &s[1], &s[2], &s[3], &s[4], &c[0], &c[1], &c[2], &c[3],
             &s[5], &s[6], extra, &s[7], &s[8], codes.data(), &s[9], edit19, edit, raw.data(), second,
             &s[10], &s[11], &c[4], &c[5], &c[6], &c[7], &s[12]);
  OpenListBlock block{};
  block.rawBlock = raw.data();
  block.valueListItem = static_cast<std::uint16_t>(s[8]);
  std::memcpy(block.valueCodes, codes.data(), 50);
  std::vector<unsigned char> out(1024, 0);
  std::int32_t k = 1024;
  std::memcpy(out.data(), &k, 4);
  for (std::uint16_t i = 0; i < 4; ++i) {
    std::uint16_t type = 4;
    DBFieldVal(&i, &block, &type, out.data(), raw.data());
  }
  std::int32_t mark = 6969;
  std::memcpy(raw.data() + 20, &mark, 4);
  block.decimals = 2;
  char read[300];
  std::uint16_t index = 0;
  while (PkwRead(block, read, sizeof read, &index) == 0 && index < 40) {
  }
  return 0;
}
