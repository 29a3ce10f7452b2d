// DereferenceExpression (9) makes a new expression of what a pointer node points to;
// GetSubexpression (37) and FreeSubexpression (38) send an expression's whole tree again.
#include <memory>
#include <optional>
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
}  // namespace

class E_DereferenceExpressionRequestPacket : public E_RequestPacket {
public:
    explicit E_DereferenceExpressionRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        expr_ = static_cast<std::uint16_t>(string().read_short());
        node_ = string().read_unsigned();
    }
    std::uint16_t expr_id() const { return expr_; }
    std::uint32_t node_id() const { return node_; }

private:
    std::uint16_t expr_;
    std::uint32_t node_;
};

class E_DereferenceExpressionCommand
    : public E_CommandWith<E_DereferenceExpressionRequestPacket, E_TypedReplyPacket<9>> {
public:
    static constexpr std::uint32_t _command_type = 9;
    using E_CommandWith::E_CommandWith;

    void work() override {
        E_Expression* parent = manager().locate(request().expr_id());
        if (!parent) throw OstrelFrontEndException(_command_type, 3, 313, __FILE__, __LINE__);
        ExpressionTree* tree = parent->tree();
        ExpressionTree::subExpression* node = tree ? tree->getSubExpression(request().node_id()) : nullptr;
        if (!node) throw OstrelFrontEndException(_command_type, 2, 313, __FILE__, __LINE__);
        if (node->kind() != ExpressionTree::pointer)
            throw OstrelFrontEndException(_command_type, 1, 313, __FILE__, __LINE__);
        std::optional<std::string> text =
            static_cast<ExpressionTree::pointerSubExpression*>(node)->derefExpression();
        if (!text) throw OstrelProcessingException("Expected string", __FILE__, __LINE__);

        std::unique_ptr<E_Expression> made;
        bool local = parent->whichType() == E_LocalVarExpression::monitor_type;
        try {
            if (local) {
                made = std::make_unique<E_LocalVarExpression>(text->c_str(), true);
            } else {
                EStdView at = parent->context();
                Mod* part = e_commands::current_process().findMod(at.part_id);
                if (!part) throw OstrelProcessingException("Expected module", __FILE__, __LINE__);
                ModView* view = part->findView(at.view_number);
                if (!view) throw OstrelProcessingException("Expected view", __FILE__, __LINE__);
                std::unique_ptr<Position> position =
                    view->getPosition(at.source_file_index, static_cast<long>(at.line_number), 1);
                // No place for the new expression: refused as MonitorExpression refuses one.
                if (!position) throw OstrelFrontEndException(_command_type, 4, 306, __FILE__, __LINE__);
                made = std::make_unique<E_MonitoredExpression>(text->c_str(), parent->whichType(),
                                                               view, position.get(), true);
            }
        } catch (const OstrelFrontEndException&) {
            throw;
        } catch (const DbgException& x) {
            throw OstrelDbgAPIException(x, 16, __FILE__, __LINE__);
        }
        auto packet = std::make_unique<E_ExpressionChangePacket>(1);
        if (!packet->add_expression(*made, E_ExpressionChangePacket::newExpression)) {
            reply().set_return_data(16, 219u, text->c_str());
            return;
        }
        reply().add_change_information(std::move(packet));
        E_ExpressionCollector* home = local ? manager().frame() : &manager().general();
        if (home) home->add(std::move(made));
    }
};
E_REGISTER_COMMAND(E_DereferenceExpressionCommand);

class E_GetSubexpressionRequestPacket : public E_RequestPacket {
public:
    explicit E_GetSubexpressionRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        id_ = static_cast<std::uint16_t>(string().read_short());
        node_ = string().read_unsigned();
        start_ = string().read_unsigned();
        end_ = string().read_unsigned();
    }
    std::uint16_t id() const { return id_; }

private:
    std::uint16_t id_;
    std::uint32_t node_, start_, end_;  // read, not used: the whole tree is sent
};

class E_GetSubexpressionCommand
    : public E_CommandWith<E_GetSubexpressionRequestPacket, E_TypedReplyPacket<37>> {
public:
    static constexpr std::uint32_t _command_type = 37;
    using E_CommandWith::E_CommandWith;
    void work() override {
        E_Expression* e = manager().locate(request().id());
        if (!e) throw OstrelFrontEndException(type(), 1, 5, __FILE__, __LINE__);
        auto packet = std::make_unique<E_ExpressionChangePacket>(1);
        if (packet->add_expression(*e, E_ExpressionChangePacket::valueChanged))
            reply_packet().add_change_information(std::move(packet));
        else
            reply_packet().set_return_data(313, 219u, e->expression());
    }
};
E_REGISTER_COMMAND(E_GetSubexpressionCommand);

// Releases nothing: answers as GetSubexpression, with its own reply.
class E_FreeSubexpressionCommand : public E_GetSubexpressionCommand {
public:
    static constexpr std::uint32_t _command_type = 38;
    using E_GetSubexpressionCommand::E_GetSubexpressionCommand;
    E_ReplyPacket& reply_packet() override { return own_; }
    const E_ReplyPacket& reply_packet() const override { return own_; }

private:
    E_TypedReplyPacket<38> own_;
};
E_REGISTER_COMMAND(E_FreeSubexpressionCommand);
