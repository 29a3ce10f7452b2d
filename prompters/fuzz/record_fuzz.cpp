// Settings records come from the calling program's store: any bytes of any length must build
// a template (or refuse one) without reading outside the record. The first byte picks the
// prompter and the kind of object, the rest is the record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "prompters/bind/prompter.h"
#include "prompters/rpg/prompter.h"
#include "prompters/update/prompter.h"

using namespace prompters;

namespace {
template <class Record>
void rebuild(const Prompter<Record>& p, uint32_t flagWord, const uint8_t* data, size_t size) {
  std::string record(reinterpret_cast<const char*>(data), size);
  std::string commandTemplate;
  const std::string objectInfo = "FUZZ";
  runPromptEntry(p, nullptr, &objectInfo, &flagWord, nullptr, record, commandTemplate);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  ++data;
  --size;
  switch (pick % 3) {
    case 0:
      rebuild(Prompter<bind::BindRecord>{bind::values, bind::setDefaults, bind::buildCommand,
                                         bind::titleFor, bind::context(), nullptr},
              1 | (pick & 0x20), data, size);
      break;
    case 1:
      rebuild(Prompter<rpg::RpgRecord>{rpg::values, rpg::setDefaults, rpg::buildCommand,
                                       rpg::titleFor, rpg::context(), nullptr},
              1, data, size);
      break;
    default:
      rebuild(Prompter<update::UpdateRecord>{update::values, update::setDefaults,
                                             update::buildCommand, update::titleFor,
                                             update::context(), nullptr},
              1 | (pick & 0x80), data, size);
      break;
  }
  return 0;
}
