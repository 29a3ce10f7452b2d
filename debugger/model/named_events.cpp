#include "model/named_events.h"

#include "platform/system/named_event.h"

namespace dbgreq {

bool signal_named_event(std::string_view name) {
    platform::system::NamedEvent e = platform::system::NamedEvent::open(name);
    if (!e.valid()) return false;
    e.set();
    return true;
}

}  // namespace dbgreq
