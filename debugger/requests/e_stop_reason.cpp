#include "requests/e_stop_reason.h"

#include <optional>
#include <string>

#include "model/thread.h"
#include "requests/e_reply_packet.h"

namespace e_stops {

std::uint16_t stop_reason(Thread& thread, E_ReplyPacket& reply) {
    switch (thread.state()) {
    case Thread::stoppedAtBreak: return breakpoint;
    case Thread::stoppedAtBreakFailure: reply.set_return_data(0, 208u); return breakpoint;
    case Thread::stoppedAtException: {
        std::optional<std::string> id = thread.unmonMessageID();
        std::optional<std::string> text = thread.unmonMessageText();
        reply.set_return_data(0, 105u, id ? id->c_str() : "", text ? text->c_str() : "");
        return none;
    }
    case Thread::ended: reply.set_return_data(0, 104u); return ended;
    default: return none;
    }
}

}  // namespace e_stops
