#include "prompters/message.h"

namespace prompters {

int showMessage(const MessageSource&, void*, uint32_t, uint32_t, uint32_t, std::string_view,
                const char*, int) {
  return 0;
}

}  // namespace prompters
