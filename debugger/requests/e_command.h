#pragma once
// The command of one request, and how a command class joins the dispatcher.
//
// A command class holds, by value, its request packet and its reply packet (nested classes
// named <Name>RequestPacket and <Name>ReplyPacket, or E_GenericRequestPacket), is built from
// the request's command string, and does its work in work(); it writes the reply through
// reply_packet(), so that a command derived from another one (reading the base's request,
// running its work) can answer with its own reply by overriding reply_packet(). It registers
// itself once, in its own source file:
//
//   class E_OpenPartCommand : public E_Command {
//   public:
//       class E_OpenPartRequestPacket : public E_RequestPacket { ... };
//       class E_OpenPartReplyPacket : public E_ReplyPacket {
//           std::uint32_t type() const override { return _command_type; } ... };
//       static constexpr std::uint32_t _command_type = 17;
//       explicit E_OpenPartCommand(const ByteReverseVariableCommandString& s) : request_(s) {}
//       void work() override;
//       E_ReplyPacket& reply_packet() override { return reply_; }
//       const E_ReplyPacket& reply_packet() const override { return reply_; }
//       const E_RequestPacket& request_packet() const override { return request_; }
//   private:
//       E_OpenPartRequestPacket request_;
//       E_OpenPartReplyPacket reply_;
//   };
//   E_REGISTER_COMMAND(E_OpenPartCommand);     // in e_open_part_command.cpp
//
// The transactor builds the class for its code; a code without a registered class is answered
// as unsupported (return code 255, message 102).
#include <cstdint>
#include <functional>
#include <memory>

#include "requests/byte_reverse_variable_command_string.h"
#include "requests/e_packet.h"
#include "requests/e_reply_packet.h"
#include "model/ostrel.h"

class E_Command : public Ostrel {
public:
    ~E_Command() override = default;

    virtual void work() = 0;
    virtual E_ReplyPacket& reply_packet() = 0;
    virtual const E_ReplyPacket& reply_packet() const = 0;
    virtual const E_RequestPacket& request_packet() const = 0;
    // The type of the reply: the code of the request it answers.
    virtual std::uint32_t type() const { return reply_packet().type(); }
};

// The dispatcher's table of command classes by command code.
namespace e_commands {
using Factory = std::function<std::unique_ptr<E_Command>(const ByteReverseVariableCommandString&)>;

// Adds (or, with an empty factory, removes) the class for a code; answers the one it replaced.
Factory register_command(std::uint32_t code, Factory factory);
// The class registered for a code, or an empty factory.
Factory find(std::uint32_t code);
// The codes of the command table with their class names; the engine's commands register under
// these codes only (tests may register others).
bool is_known_code(std::uint32_t code);
const char* class_name(std::uint32_t code);

// Registers the class while it lives (for a command's static registration: from the library's
// loading to its unloading).
template <class C>
struct Registration {
    Registration() {
        register_command(C::_command_type, [](const ByteReverseVariableCommandString& s) {
            return std::unique_ptr<E_Command>(new C(s));
        });
    }
    ~Registration() { register_command(C::_command_type, Factory()); }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
};
}  // namespace e_commands

#define E_REGISTER_COMMAND(C) static const e_commands::Registration<C> e_registration_##C
