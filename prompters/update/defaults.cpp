#include <cstring>

#include "prompters/update/record.h"

namespace prompters::update {

void setDefaults(UpdateRecord* r) {
  for (int16_t& o : r->option) o = 2;
  r->srcfileLibrarySelector = kTypedText;  // no library qualifier
  std::memcpy(r->tag, "VAR", 4);
}

}  // namespace prompters::update
