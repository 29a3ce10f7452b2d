#pragma once
// Why the debugged thread stands where it stands, as the start and execute replies tell it:
// the stop reason from the thread's state, and the message that goes with some states, set
// into the reply with return code 0.
#include <cstdint>

class E_ReplyPacket;
class Thread;

namespace e_stops {

enum StopReason : std::uint16_t { none = 0, breakpoint = 1, watch = 2, ended = 3 };

// Breakpoint stops answer 1 (a failed condition with message 208), an exception stop 0 with
// message 105 (the host message's identifier and text), the end 3 with message 104, every
// other state 0.
std::uint16_t stop_reason(Thread& thread, E_ReplyPacket& reply);

}  // namespace e_stops
