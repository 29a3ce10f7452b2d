#include <cstring>

#include "prompters/bind/record.h"

namespace prompters::bind {

void setDefaults(BindRecord* r) {
  r->replace = 2;
  for (int16_t& o : r->option) o = 2;
  r->alwupd = 2;
  r->alwrinz = 2;
  // No library qualifier, which is not the same as *SRCLIB.
  r->entmodLibrarySelector = kTypedText;
  r->srcfileLibrarySelector = kTypedText;
  std::memcpy(r->tag, "VAR", 4);
}

}  // namespace prompters::bind
