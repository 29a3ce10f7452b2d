#pragma once
// Messages between processes of one user, in place of a window message sent to another
// process's window: a process opens its port (a local socket in the user's private runtime
// directory, named by its process id), and another process sends it a message of three words
// for one of its windows and waits, with a bound, for the one-word answer. The port takes a
// message only from a process of the same user whose process id is the one the message claims.
#include <chrono>
#include <cstdint>
#include <functional>

namespace platform::system {

struct PortMessage {
  std::uint32_t target = 0;  // the receiver's window (its own numbering)
  std::uint32_t id = 0;
  std::uint32_t p1 = 0;
  std::uint32_t p2 = 0;
  std::uint32_t senderPid = 0;  // checked against the peer's credentials
};

// Runs on the port's own thread, one message at a time; its answer goes back to the sender.
using PortHandler = std::function<std::int32_t(const PortMessage&)>;

// Opens this process's port with its handler; false when it cannot be opened. Opening again
// replaces the handler.
bool openMessagePort(PortHandler handler);
// Closes the port; senders then fail at once. Waits for a message being handled to finish.
void closeMessagePort();

enum class SendOutcome { Answered, NoPort, TimedOut, Failed };

// Sends a message to the port of process `pid` and waits at most `bound` for its answer.
// senderPid is filled in with this process's id.
SendOutcome sendPortMessage(int pid, PortMessage message, std::chrono::milliseconds bound,
                            std::int32_t* answer);

}  // namespace platform::system
