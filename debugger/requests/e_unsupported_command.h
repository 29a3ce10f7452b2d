#pragma once
// The answer to a command code the engine does not know: return code 255 and message 102, in a
// reply whose type is the code that was sent.
#include <cstdint>

#include "requests/e_command.h"

class E_UnsupportedCommand : public E_Command {
public:
    class E_UnsupportedReplyPacket : public E_EmptyReplyPacket {
    public:
        explicit E_UnsupportedReplyPacket(std::uint32_t code) : code_(code) {}
        std::uint32_t type() const override { return code_; }

    private:
        std::uint32_t code_;
    };

    E_UnsupportedCommand(const ByteReverseVariableCommandString& string, std::uint32_t code)
        : request_(string), reply_(code) {}

    void work() override;
    E_ReplyPacket& reply_packet() override { return reply_; }
    const E_ReplyPacket& reply_packet() const override { return reply_; }
    const E_RequestPacket& request_packet() const override { return request_; }

private:
    E_GenericRequestPacket request_;
    E_UnsupportedReplyPacket reply_;
};

// The command of a request that could not be read at all (shorter than its header, or its
// command's packet refused it): it answers only the return data that the request boundary sets.
class E_UnreadableRequestCommand : public E_Command {
public:
    explicit E_UnreadableRequestCommand(std::uint32_t code) : reply_(code) {}

    void work() override {}
    E_ReplyPacket& reply_packet() override { return reply_; }
    const E_ReplyPacket& reply_packet() const override { return reply_; }
    // There is none: the request could not be read.
    const E_RequestPacket& request_packet() const override;

private:
    E_UnsupportedCommand::E_UnsupportedReplyPacket reply_;
};
