// The requests that manage monitored expressions: MonitorExpression (3) creates one at a source
// position and evaluates it, DisableExpression (4) and EnableExpression (5) switch its
// re-evaluation, FreeExpression (6) deletes it, ModifyExpression (7) assigns a value to a node
// of its tree. What changed travels as expression change items behind the reply.
#include <memory>
#include <string>

#include "model/debugger.h"
#include "model/evaluator.h"
#include "model/module.h"
#include "model/position.h"
#include "requests/engine.h"
#include "requests/e_expression_collector_manager.h"
#include "requests/e_command_support.h"
#include "requests/e_expression_change_packet.h"

namespace {
E_ExpressionCollectorManager& manager() { return engine::expressions(); }

// Turns an unknown identifier into an exception with the request code, the failure number and the
// return code, so callers never handle null. The manager searches both collectors, and the
// expression stays owned by the one that holds it: the reference ends with its removal.
E_Expression& located(std::uint32_t code, std::uint16_t id, std::uint32_t failure,
                      std::uint32_t rc) {
    E_Expression* e = manager().locate(id);
    if (!e) throw OstrelFrontEndException(code, failure, rc, __FILE__, __LINE__);
    return *e;
}
}  // namespace

// ---- MonitorExpression -------------------------------------------------------------------------

class E_MonitorExpressionRequestPacket : public E_RequestPacket {
public:
    explicit E_MonitorExpressionRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        ByteReverseVariableCommandString& r = string();
        r.skip_header();
        attributes_ = r.read_char();
        r.read_char();
        type_ = static_cast<std::uint16_t>(r.read_short());
        // An offset of 0 ends the reading; the context and the text then keep their default
        // values.
        std::uint32_t descriptor = r.read_unsigned();
        if (!descriptor) return;
        r.set_pointer(descriptor);
        // All four words are read before the pointer moves to the context block, because reading
        // goes on from wherever the pointer stands.
        std::uint32_t context = r.read_unsigned();
        std::uint32_t text = r.read_unsigned();
        du_ = r.read_unsigned();
        entry_ = r.read_unsigned();
        if (context) {
            r.set_pointer(context);
            context_ = read_std_view();
        }
        expression_ = e_commands::read_string_at(r, text);
    }
    unsigned char attributes() const { return attributes_; }
    std::uint16_t monType() const { return type_; }
    const EStdView& context() const { return context_; }
    const std::string& expression() const { return expression_; }

private:
    unsigned char attributes_;
    std::uint16_t type_;
    EStdView context_;
    std::string expression_;
    std::uint32_t du_ = 0, entry_ = 0;  // read, not used
};

class E_MonitorExpressionCommand
    : public E_CommandWith<E_MonitorExpressionRequestPacket, E_TypedReplyPacket<3>> {
public:
    static constexpr std::uint32_t _command_type = 3;
    using E_CommandWith::E_CommandWith;
    // Resolves the part, its view and the position in turn, then builds the expression there. Each
    // failed lookup has its own failure number and return code: 3 and 5, 2 and 11, 1 and 306. The
    // collector is touched last, so a failure on the way leaves it unchanged.
    void work() override {
        const EStdView& at = request().context();
        Mod* part = e_commands::current_process().findMod(at.part_id);
        if (!part) throw OstrelFrontEndException(_command_type, 3, 5, __FILE__, __LINE__);
        ModView* view = part->findView(at.view_number);
        if (!view) throw OstrelFrontEndException(_command_type, 2, 11, __FILE__, __LINE__);
        std::unique_ptr<Position> position =
            view->getPosition(at.source_file_index, static_cast<long>(at.line_number), 1);
        if (!position) throw OstrelFrontEndException(_command_type, 1, 306, __FILE__, __LINE__);
        const std::string& text = request().expression();
        std::unique_ptr<E_MonitoredExpression> e;
        try {
            // Only bit 0x80 of the attributes counts here: 0x80 and 0xC1 pass true, 0x41 passes
            // false.
            e = std::make_unique<E_MonitoredExpression>(text.c_str(), request().monType(), view,
                                                        position.get(),
                                                        (request().attributes() & 0x80) != 0);
        } catch (const OstrelException&) {
            // Handlers are tried in order, so this one must stay ahead of the next: an exception
            // matching both would otherwise be wrapped again.
            throw;
        } catch (const DbgException& x) {
            throw OstrelDbgAPIException(x, 16, __FILE__, __LINE__);
        }
        auto packet = std::make_unique<E_ExpressionChangePacket>(1);
        // The item is written before add, which leaves e empty. When it cannot be written, e is
        // still the owner and deletes the expression on return, so the collector does not list one
        // that the reply never announced.
        if (packet->add_expression(*e, E_ExpressionChangePacket::newExpression)) {
            reply().add_change_information(std::move(packet));
            manager().general().add(std::move(e));
        } else {
            reply().set_return_data(16, 219u, text.c_str());
        }
    }
};
E_REGISTER_COMMAND(E_MonitorExpressionCommand);

// ---- EnableExpression, DisableExpression, FreeExpression ---------------------------------------

class E_EnableExpressionRequestPacket : public E_RequestPacket {
public:
    explicit E_EnableExpressionRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        // The cast makes the identifier unsigned: a short of -2 becomes 65534.
        id_ = static_cast<std::uint16_t>(string().read_short());
    }
    std::uint16_t expression_id() const { return id_; }

private:
    std::uint16_t id_;
};

class E_EnableExpressionCommand
    : public E_CommandWith<E_EnableExpressionRequestPacket, E_TypedReplyPacket<5>> {
public:
    static constexpr std::uint32_t _command_type = 5;
    using E_CommandWith::E_CommandWith;
    void work() override {
        located(type(), request().expression_id(), 1, 313).enable();
    }

protected:
    // Shared with the derived commands. In this class _command_type means 5 whichever command
    // runs, so the code for the exception comes from type().
    E_Expression& target() { return located(type(), request().expression_id(), 1, 313); }
};
E_REGISTER_COMMAND(E_EnableExpressionCommand);

// Reads the enable request, answers with its own reply.
class E_DisableExpressionCommand : public E_EnableExpressionCommand {
public:
    static constexpr std::uint32_t _command_type = 4;
    using E_EnableExpressionCommand::E_EnableExpressionCommand;
    // The base class brings a reply of type 5, so both overloads are replaced; with only one,
    // const and other callers would get different packets.
    E_ReplyPacket& reply_packet() override { return own_; }
    const E_ReplyPacket& reply_packet() const override { return own_; }
    void work() override { target().disable(); }

private:
    E_TypedReplyPacket<4> own_;
};
E_REGISTER_COMMAND(E_DisableExpressionCommand);

class E_FreeExpressionCommand : public E_EnableExpressionCommand {
public:
    static constexpr std::uint32_t _command_type = 6;
    using E_EnableExpressionCommand::E_EnableExpressionCommand;
    E_ReplyPacket& reply_packet() override { return own_; }
    const E_ReplyPacket& reply_packet() const override { return own_; }
    void work() override {
        // The identifier is copied because the removal deletes the expression. An unknown one has
        // already thrown in target(); after that, remove does nothing in a collector that does not
        // hold it.
        std::uint16_t id = target().id();
        manager().general().remove(id);
        if (E_ExpressionCollector* frame = manager().frame()) frame->remove(id);
    }

private:
    E_TypedReplyPacket<6> own_;
};
E_REGISTER_COMMAND(E_FreeExpressionCommand);

// ---- ModifyExpression ------------------------------------------------------------------------

class E_ModifyExpressionRequestPacket : public E_RequestPacket {
public:
    explicit E_ModifyExpressionRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        id_ = static_cast<std::uint16_t>(string().read_short());
        node_ = string().read_unsigned();
        // The third field is the offset of the text, so it can be read only after the identifier
        // and the node.
        value_ = e_commands::read_string_at(string(), string().read_unsigned());
    }
    std::uint16_t expr_id() const { return id_; }
    std::uint32_t node_id() const { return node_; }
    const std::string& new_value() const { return value_; }

private:
    std::uint16_t id_;
    std::uint32_t node_;
    std::string value_;
};

class E_ModifyExpressionCommand
    : public E_CommandWith<E_ModifyExpressionRequestPacket, E_TypedReplyPacket<7>> {
public:
    static constexpr std::uint32_t _command_type = 7;
    using E_CommandWith::E_CommandWith;
    // A value that is taken leads to a new evaluation. A refusal or a DbgException ends with
    // message 110 and return code 0, and nothing is evaluated again.
    void work() override {
        E_Expression& e = located(_command_type, request().expr_id(), 1, 313);
        bool set = false;
        try {
            ExpressionTree* tree = e.tree();
            // An expression without a tree counts as a refusal, the same as setValue answering
            // false.
            set = tree && tree->setValue(request().node_id(), request().new_value().c_str());
        } catch (const OstrelException&) {
            throw;
        } catch (const DbgException& x) {
            std::string why = x.messageText();
            const char* failed = e.failedEditString();
            reply().set_return_data(0, 110u, why.c_str(), failed);
            return;
        }
        if (!set) {
            reply().set_return_data(0, 110u, "*NONE", "*NONE");
            return;
        }
        // Goes to the manager and not to e alone, since other expressions may show the changed
        // storage too. With inPlace the frame collector keeps its expressions; any other value
        // makes it replace the enabled ones by new ones.
        manager().express(E_Expressor::inPlace);
    }
};
E_REGISTER_COMMAND(E_ModifyExpressionCommand);
