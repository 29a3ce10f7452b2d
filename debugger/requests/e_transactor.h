#pragma once
// The request in flight: builds the one command object that the request's command code names
// (E_UnsupportedCommand for a code without a class) and owns it until the next request.
#include <cstdint>
#include <memory>

#include "requests/e_command.h"

class E_Transactor : public Ostrel {
public:
    // Copies the bytes and dispatches by the first big-endian word; a request too short to
    // hold its header, or refused by its command's packet, raises (OstrelFrontEndException).
    E_Transactor(const void* bytes, std::uint32_t length);
    // A transactor for a command built elsewhere (the answer to an unreadable request).
    explicit E_Transactor(std::unique_ptr<E_Command> command) : command_(std::move(command)) {}
    E_Transactor(const E_Transactor&) = delete;
    E_Transactor& operator=(const E_Transactor&) = delete;

    E_Command& command() { return *command_; }
    const E_Command& command() const { return *command_; }

private:
    std::unique_ptr<E_Command> command_;
};
