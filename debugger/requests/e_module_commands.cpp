// AddModule (52) and RemoveModule (53): a program (a QDLP "module") joins or leaves the
// programs under debug in the debugged job. The replies carry only return data; what changed
// reaches the front end in the module and part change packets of the process watcher.
#include <optional>
#include <string>

#include "model/debugger.h"
#include "requests/e_command_support.h"
#include "requests/qualified_names.h"

class E_AddModuleRequestPacket : public E_RequestPacket {
public:
    explicit E_AddModuleRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        std::uint32_t at = string().read_unsigned();
        type_ = string().read_unsigned();
        name_ = e_commands::read_string_at(string(), at);
    }
    const std::string& module_name() const { return name_; }
    std::uint32_t module_type() const { return type_; }

private:
    std::string name_;
    std::uint32_t type_;
};

class E_AddModuleCommand
    : public E_CommandWith<E_AddModuleRequestPacket, E_TypedReplyPacket<52>> {
public:
    static constexpr std::uint32_t _command_type = 52;
    using E_CommandWith::E_CommandWith;

    void work() override {
        const std::string& name = request().module_name();
        const bool service = request().module_type() == 1;
        std::optional<std::string> object, library;
        if (name.empty() || !KarnObjectMaster::obj_unglom(name.c_str(), object, library) ||
            !object) {
            reply().set_return_data(0, 209u, name.c_str());
            return;
        }
        Process& job = e_commands::current_process();
        unsigned char existed = 0;
        try {
            job.addProgram(library ? library->c_str() : nullptr, object->c_str(),
                           service ? Process::serviceProgram : Process::program, existed);
        } catch (const OstrelException&) {
            throw;
        } catch (const DbgException& e) {
            if (e.exceptionID() != 330) throw;
            std::string text = e.messageText();
            reply().set_return_data(0, 227u, text.c_str());
            return;
        }
        if (existed) reply().set_return_data(0, service ? 217u : 216u, name.c_str());
    }
};
E_REGISTER_COMMAND(E_AddModuleCommand);

class E_RemoveModuleRequestPacket : public E_RequestPacket {
public:
    explicit E_RemoveModuleRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        id_ = string().read_unsigned();
    }
    std::uint32_t module_id() const { return id_; }

private:
    std::uint32_t id_;
};

class E_RemoveModuleCommand
    : public E_CommandWith<E_RemoveModuleRequestPacket, E_TypedReplyPacket<53>> {
public:
    static constexpr std::uint32_t _command_type = 53;
    using E_CommandWith::E_CommandWith;

    void work() override {
        int result = e_commands::current_process().undebugProgram(request().module_id());
        switch (result & 0xFF) {
        case 0: break;
        case 1: reply().set_return_data(0, 107u); break;
        case 2: reply().set_return_data(0, 108u); break;
        default:
            throw OstrelProcessingException("Unexpected result of undebug program", __FILE__,
                                            __LINE__);
        }
    }
};
E_REGISTER_COMMAND(E_RemoveModuleCommand);
