// MonitorLocalVariables (40) starts the frame collector, whose expression stands for all local
// variables of the current stop; FreeLocalVariables (41) stops it. The request's fields are
// read and not used: the current stop of the current thread counts.
#include "requests/engine.h"
#include "requests/e_expression_collector_manager.h"
#include "requests/e_command_support.h"

class E_MonitorLocalVariablesRequestPacket : public E_RequestPacket {
public:
    explicit E_MonitorLocalVariablesRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        du_ = string().read_unsigned();
        stack_ = static_cast<std::uint16_t>(string().read_short());
    }

private:
    std::uint32_t du_;
    std::uint16_t stack_;
};

class E_MonitorLocalVariablesCommand
    : public E_CommandWith<E_MonitorLocalVariablesRequestPacket, E_TypedReplyPacket<40>> {
public:
    static constexpr std::uint32_t _command_type = 40;
    using E_CommandWith::E_CommandWith;
    void work() override {
        try {
            engine::expressions().startFrame(true);
        } catch (const DebuggerException& x) {
            throw OstrelDbgAPIException(x, 0, __FILE__, __LINE__);
        }
    }
};
E_REGISTER_COMMAND(E_MonitorLocalVariablesCommand);

class E_FreeLocalVariablesCommand : public E_MonitorLocalVariablesCommand {
public:
    static constexpr std::uint32_t _command_type = 41;
    using E_MonitorLocalVariablesCommand::E_MonitorLocalVariablesCommand;
    E_ReplyPacket& reply_packet() override { return own_; }
    const E_ReplyPacket& reply_packet() const override { return own_; }
    void work() override { engine::expressions().stopFrame(); }

private:
    E_TypedReplyPacket<41> own_;
};
E_REGISTER_COMMAND(E_FreeLocalVariablesCommand);
