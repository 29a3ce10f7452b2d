#include "prompters/message.h"

namespace prompters {

int showMessage(const MessageSource&, void*, uint32_t, uint32_t, uint32_t, std::string_view,
                std::source_location) {
  return 0;
}

}  // namespace prompters
