#pragma once
// What the engine's command classes share: the holder of a command's two packets, a reply
// packet of a fixed type, string fields reached by offset, and the way to the debugged job.
//
//   class E_GetJobListReplyPacket : public E_TypedReplyPacket<215> { ... };
//   class E_GetJobListCommand
//       : public E_CommandWith<E_GetJobListRequestPacket, E_GetJobListReplyPacket> {
//   public:
//       static constexpr std::uint32_t _command_type = 215;
//       using E_CommandWith::E_CommandWith;
//       void work() override;
//   };
//   E_REGISTER_COMMAND(E_GetJobListCommand);
#include <cstdint>
#include <string>

#include "requests/e_command.h"

class Debugger;
class Machine;
class Process;
class Thread;

template <std::uint32_t Code>
class E_TypedReplyPacket : public E_ReplyPacket {
public:
    std::uint32_t type() const override { return Code; }
};

template <class Request, class Reply>
class E_CommandWith : public E_Command {
public:
    explicit E_CommandWith(const ByteReverseVariableCommandString& s) : request_(s) {}
    E_ReplyPacket& reply_packet() override { return reply_; }
    const E_ReplyPacket& reply_packet() const override { return reply_; }
    const E_RequestPacket& request_packet() const override { return request_; }

protected:
    Request& request() { return request_; }
    Reply& reply() { return reply_; }

private:
    Request request_;
    Reply reply_;
};

namespace e_commands {
// The counted string at an offset of the request (0: empty); the cursor stays where it was. An
// offset or a length past the bytes received raises OstrelFrontEndException (failure 0).
std::string read_string_at(ByteReverseVariableCommandString& s, std::uint32_t offset);

// The engine's back end (made on first use).
Debugger& debugger();
// The back end's current machine, or OstrelProcessingException "Not active state".
Machine& current_machine();
// The debugged job, or OstrelProcessingException "Not active state".
Process& current_process();
// The thread of the debugged job; null when there is no machine, job or thread.
Thread* current_thread();
}  // namespace e_commands
