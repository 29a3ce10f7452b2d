// The value steps that the host record writers and readers are made of (inside the transport).
#pragma once

#include "transport/r7ksupp.h"

#include <cstdlib>
#include <memory>

namespace r7ksupp {

struct FreeText {
  void operator()(char* p) const { std::free(p); }
};
using Text = std::unique_ptr<char, FreeText>;

// A received text or byte block and its length as the wire gave it (a netstr's counts its NUL).
struct Received {
  Text data;
  int32_t length = 0;
  const char* get() const { return data.get(); }
  // The characters before the terminating NUL that a netstr carries, at most the length.
  int32_t textLength() const;
};

void put_int(sker* c, int32_t v);
void put_str(sker* c, const char* text);             // a null text travels as length 0
void put_bytes(sker* c, const char* bytes, int n);   // a netstr of exactly n characters
void put_text(sker* c, const char* field, int width);  // the field's text up to a NUL
void put_opaque(sker* c, const void* bytes, int32_t n);

int32_t get_int(sker* c);
Received get_str(sker* c);
Received get_opaque(sker* c);
// One fixed field: the received characters, at most the width; blanks for what did not come.
void get_field(sker* c, char* field, int width);
// A text copied into a field of the width: NUL-terminated when shorter, cut when longer.
void get_text(sker* c, char* field, int width);

// Raises transport exception 2 on the connection when `ok` is false; answers `ok`. The caller
// returns at once when it answers false (there may be no trap to land in).
bool check(sker* c, const char* method, bool ok, const char* condition);
// A block of `bytes` zeroed bytes for a record whose size the peer gave; raises (and answers
// null) for a size below `least` or above R7K_MAX_RECORD_BYTES.
char* alloc_record(sker* c, const char* method, int64_t bytes, int64_t least);
// The same, growing a given block (realloc) or allocating one when *block is null.
char* grow_record(sker* c, const char* method, char** block, int64_t bytes, int64_t least);

// A list of a count, a total length and count entries of entrySize bytes from offset 4: reads
// the two numbers and answers the new block of the total length with the count stored.
char* read_counted_list(sker* c, const char* method, int entrySize, int32_t& count);

inline int32_t count_of(int32_t n) { return n > 0 ? n : 0; }

}  // namespace r7ksupp
