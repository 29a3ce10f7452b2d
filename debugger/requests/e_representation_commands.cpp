// Representations: GetNumberOfTypes (209) lists a language's data types with the
// representations each allows and the current one, SetDefaultRepresentation (210) changes a
// data type's current one, SetExpressionRepresentation (39) changes one expression's and
// evaluates it again.
#include "model/evaluator.h"
#include "requests/engine.h"
#include "requests/brenta_database.h"
#include "requests/e_expression_collector_manager.h"
#include "requests/e_command_support.h"

namespace {
BrentaDatabase& database() { return engine::database(); }
}  // namespace

class E_GetNumberOfTypesRequestPacket : public E_RequestPacket {
public:
    explicit E_GetNumberOfTypesRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        language_ = string().read_unsigned();
    }
    std::uint32_t language_id() const { return language_; }

private:
    std::uint32_t language_;
};

class E_GetNumberOfTypesReplyPacket : public E_TypedReplyPacket<209> {
public:
    template <class Language>
    void put(const Language& language, const DataTypeDatabase& types) {
        ByteReverseVariableCommandString& s = string();
        const std::vector<std::uint32_t>& ids = language.mapping();
        const std::uint32_t n = static_cast<std::uint32_t>(ids.size());
        s.set_pointer(24);
        s.write_unsigned(n);
        const std::uint32_t table = s.cursor();
        if (n != 1)
            for (std::uint32_t i = 0; i < n; ++i) s.write_unsigned(0);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t entry = s.cursor();
            if (n != 1) {
                s.set_pointer(table + 4 * i);
                s.write_unsigned(entry);
                s.set_pointer(entry);
            }
            if (const auto* type = types.find(ids[i])) _put_one(*type);
        }
    }

private:
    template <class Type>
    void _put_one(const Type& type) {
        ByteReverseVariableCommandString& s = string();
        s.write_unsigned(type.ID());
        post_string(type.name());
        s.write_unsigned(0);
        s.write_unsigned(type.map_count());
        s.write_unsigned(type.current_value() - 1);
        s.write_unsigned(s.cursor() + 4);
        for (std::uint32_t id : type.mapping()) s.write_unsigned(id);
    }
};

class E_GetNumberOfTypesCommand
    : public E_CommandWith<E_GetNumberOfTypesRequestPacket, E_GetNumberOfTypesReplyPacket> {
public:
    static constexpr std::uint32_t _command_type = 209;
    using E_CommandWith::E_CommandWith;
    void work() override {
        const auto* language = database().language_database().find(request().language_id());
        if (!language) throw OstrelFrontEndException(_command_type, 1, 1, __FILE__, __LINE__);
        reply().put(*language, database().data_type_database());
    }
};
E_REGISTER_COMMAND(E_GetNumberOfTypesCommand);

class E_SetDefaultRepresentationRequestPacket : public E_RequestPacket {
public:
    explicit E_SetDefaultRepresentationRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        language_ = string().read_unsigned();
        type_ = string().read_unsigned();
        representation_ = string().read_unsigned();
    }
    std::uint32_t language_id() const { return language_; }
    std::uint32_t data_type() const { return type_; }
    std::uint32_t representation() const { return representation_; }

private:
    std::uint32_t language_, type_, representation_;
};

class E_SetDefaultRepresentationCommand
    : public E_CommandWith<E_SetDefaultRepresentationRequestPacket, E_TypedReplyPacket<210>> {
public:
    static constexpr std::uint32_t _command_type = 210;
    using E_CommandWith::E_CommandWith;
    void work() override {
        if (!database().language_database().find(request().language_id()))
            throw OstrelFrontEndException(_command_type, 2, 1, __FILE__, __LINE__);
        auto* type = database().data_type_database().find(request().data_type());
        if (!type) throw OstrelFrontEndException(_command_type, 1, 1, __FILE__, __LINE__);
        // A position the data type does not have would break every later lookup of its
        // current representation: it is refused and nothing changes.
        if (request().representation() >= type->map_count())
            throw OstrelFrontEndException(_command_type, 3, 1, __FILE__, __LINE__);
        type->set_value(request().representation() + 1);
    }
};
E_REGISTER_COMMAND(E_SetDefaultRepresentationCommand);

class E_SetExpressionRepresentationRequestPacket : public E_RequestPacket {
public:
    explicit E_SetExpressionRepresentationRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        id_ = static_cast<std::uint16_t>(string().read_short());
        node_ = string().read_unsigned();
        representation_ = static_cast<std::uint16_t>(string().read_short());
    }
    std::uint16_t expression_id() const { return id_; }
    std::uint32_t tree_node_id() const { return node_; }
    std::uint16_t representation() const { return representation_; }

private:
    std::uint16_t id_;
    std::uint32_t node_;
    std::uint16_t representation_;
};

class E_SetExpressionRepresentationCommand
    : public E_CommandWith<E_SetExpressionRepresentationRequestPacket, E_TypedReplyPacket<39>> {
public:
    static constexpr std::uint32_t _command_type = 39;
    static constexpr std::uint32_t _ModifiableExpressionNodeID = 1;
    using E_CommandWith::E_CommandWith;
    void work() override {
        E_Expression* e = engine::expressions().locate(request().expression_id());
        if (!e) throw OstrelFrontEndException(_command_type, 2, 313, __FILE__, __LINE__);
        if (request().tree_node_id() != _ModifiableExpressionNodeID) return;
        const std::uint32_t before = e->representationType();
        const auto* type = database().data_type_database().find(e->dataType());
        if (!type) throw OstrelProcessingException("Unknown DataType", __FILE__, __LINE__);
        e->setRepresentationType(type->map_at(request().representation()));
        try {
            e->express(E_Expressor::programRan);
            Evaluator::evaluateList(1);
        } catch (const OstrelException&) {
            throw;
        } catch (const DbgException& x) {
            e->setRepresentationType(before);
            e->express(E_Expressor::programRan);
            Evaluator::evaluateList(0);
            throw OstrelDbgAPIException(x, 0, __FILE__, __LINE__);
        }
    }
};
E_REGISTER_COMMAND(E_SetExpressionRepresentationCommand);
