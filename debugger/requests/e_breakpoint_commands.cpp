// Line breakpoints: SetBreakpoint (1) sets one at a source line, or moves an existing one and
// replaces its condition and hit frequency; ClearBreakpoint (32), DisableBreakpoint (33) and
// EnableBreakpoint (34) act on one breakpoint or on all. The replies carry at most an
// identifier: what changed reaches the front end in the breakpoint change packets that the
// break manager watcher queues behind them.
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "model/breaks.h"
#include "model/debugger.h"
#include "model/module.h"
#include "model/position.h"
#include "requests/e_break_support.h"
#include "requests/e_command_support.h"

// ---- SetBreakpoint -------------------------------------------------------------------------

class E_SetBreakpointRequestPacket : public E_BreakRequestPacket {
public:
    explicit E_SetBreakpointRequestPacket(const ByteReverseVariableCommandString& s)
        : E_BreakRequestPacket(s) {
        ByteReverseVariableCommandString& r = string();
        const std::uint32_t infoAt = r.read_unsigned();
        const std::uint32_t exeAt = r.read_unsigned();
        const std::uint32_t srcAt = r.read_unsigned();
        const std::uint32_t incAt = r.read_unsigned();
        const std::uint32_t blockAt = r.read_unsigned();
        du_ = r.read_unsigned();
        id_ = r.read_unsigned();
        entryID_ = r.read_unsigned();
        const std::uint32_t statementAt = r.read_unsigned();
        where_ = read_std_view();
        info_ = e_commands::read_string_at(r, infoAt);
        exeName_ = e_commands::read_string_at(r, exeAt);
        srcName_ = e_commands::read_string_at(r, srcAt);
        incName_ = e_commands::read_string_at(r, incAt);
        statement_ = e_commands::read_string_at(r, statementAt);
        finish(blockAt);
    }

    const std::string& bp_info() const { return info_; }
    const std::string& bp_exeName() const { return exeName_; }
    const std::string& bp_srcName() const { return srcName_; }
    const std::string& bp_incName() const { return incName_; }
    std::uint32_t bp_du() const { return du_; }
    std::uint32_t bp_id() const { return id_; }
    std::uint32_t bp_entryID() const { return entryID_; }
    const std::string& bp_statement() const { return statement_; }
    std::uint16_t bp_partID() const { return where_.part_id; }
    std::uint16_t bp_viewNumber() const { return where_.view_number; }
    std::uint32_t bp_sourceFileIndex() const { return where_.source_file_index; }
    std::uint32_t bp_lineNumber() const { return where_.line_number; }
    // Null unless the request held a condition.
    const char* bp_exp_condition() const {
        return expression().text ? expression().text->c_str() : nullptr;
    }

private:
    std::string info_, exeName_, srcName_, incName_, statement_;  // info, statement: not used
    std::uint32_t du_ = 0, id_ = 0, entryID_ = 0;                 // du, entryID: not used
    EStdView where_;
};

class E_SetBreakpointReplyPacket : public E_BreakpointIdReplyPacket<1> {};

class E_SetBreakpointCommand
    : public E_CommandWith<E_SetBreakpointRequestPacket, E_SetBreakpointReplyPacket> {
public:
    static constexpr std::uint32_t _command_type = 1;
    static constexpr std::uint16_t byNames = 0x4000;
    static constexpr std::uint16_t enabled = 0x8000;
    using E_CommandWith::E_CommandWith;

    void work() override;

private:
    Break* _set(ModView& view, File& file, std::uint32_t& id);
    Break* _replace(ModView& view, File& file);
    Mod* _module(bool named);
    void _part_not_found() {
        reply().set_return_data(1, 223u, request().bp_exeName().c_str(),
                                request().bp_srcName().c_str(), request().bp_incName().c_str());
    }
    std::unique_ptr<Position> _position(ModView& view, File& file) {
        return e_breaks::line_position(view, file, request().bp_lineNumber());
    }
};
E_REGISTER_COMMAND(E_SetBreakpointCommand);

Mod* E_SetBreakpointCommand::_module(bool named) {
    Machine* machine = e_commands::debugger().currentMachine();
    Process* job = machine ? machine->currentProcess() : nullptr;
    if (!job) return nullptr;
    if (!named) return job->findMod(request().bp_partID());
    Prog* program = job->currentProg();
    if (!program || !program->fullName() || request().bp_exeName() != program->fullName())
        return nullptr;
    return program->getModule(request().bp_srcName().c_str());
}

void E_SetBreakpointCommand::work() {
    reply().put(0);
    if (request().bp_type() != 0)
        throw OstrelFrontEndException(_command_type, 2, 308, __FILE__, __LINE__);
    if (!request().bp_clause()) {
        reply().set_return_data(1, 222u);
        return;
    }
    const bool named = (request().bp_attr() & byNames) != 0;
    Mod* mod = _module(named);
    if (!mod) {
        if (!named) _part_not_found();
        return;
    }
    const unsigned long viewNumber = request().bp_viewNumber();
    unsigned long fileIndex = request().bp_sourceFileIndex();
    ModView* view = mod->findView(viewNumber);
    // The first view type's name, whichever view was asked for.
    if (!view) {
        reply().set_return_data(1, 218u, ModView::viewTypeNames()[0]);
        return;
    }
    File* file = view->findFile(fileIndex);
    e_breaks::verify_and_find_again(*mod, viewNumber, fileIndex, view, file);
    if (named && file && view && request().bp_incName() != (file->name() ? file->name() : "")) {
        // The include named in the request, the last of that name in the view.
        if (std::unique_ptr<FileList> files = view->listFiles())
            for (File* f : *files)
                if (f && f->name() && request().bp_incName() == f->name()) {
                    fileIndex = f->viewIdentifier();
                    file = view->findFile(fileIndex);
                }
    }
    e_breaks::verify_and_find_again(*mod, viewNumber, fileIndex, view, file);
    if (!view) {
        reply().set_return_data(1, 218u, ModView::viewTypeNames()[0]);
        return;
    }
    if (!file) {
        if (!named) _part_not_found();
        return;
    }
    std::unique_ptr<Position> position = _position(*view, *file);
    if (!position) {
        reply().set_return_data(1, 214u);
        return;
    }
    if (view->mapPositionToFile(position.get()) != file) {
        if (!named) reply().set_return_data(1, 214u);
        return;
    }
    std::uint32_t id = 0;
    Break* brk = nullptr;
    switch (request().bp_action()) {
    case 1: brk = _set(*view, *file, id); break;
    case 3: brk = _replace(*view, *file); break;
    default: throw OstrelFrontEndException(_command_type, 3, 309, __FILE__, __LINE__);
    }
    reply().put(id);
    if (!(request().bp_attr() & enabled) && brk) brk->disable();
}

Break* E_SetBreakpointCommand::_set(ModView& view, File& file, std::uint32_t& id) {
    id = 0;
    std::unique_ptr<Position> position = _position(view, file);
    BreakManager& manager = e_breaks::manager();
    int result = -1;
    Break* brk = manager.add(result, position.get(), &view, request().bp_exp_condition(),
                             request().bp_clause());
    switch (result) {
    case BreakManager::addSet: return brk;
    case BreakManager::addExists: {
        reply().set_return_data(0, 215u);
        Break* standing = manager.find(&view, position.get());
        if (!standing)
            throw OstrelProcessingException("Brunnet couldn't find breakpoint", __FILE__,
                                            __LINE__);
        id = static_cast<std::uint32_t>(standing->identifier());
        return nullptr;
    }
    case BreakManager::addNotExecutable: reply().set_return_data(0, 214u); return nullptr;
    default:
        throw OstrelProcessingException("Invalid breakpoint add return code", __FILE__, __LINE__);
    }
}

Break* E_SetBreakpointCommand::_replace(ModView& view, File& file) {
    Break* brk = e_breaks::manager().find(static_cast<long>(request().bp_id()));
    std::unique_ptr<Position> position = _position(view, file);
    if (!brk) throw OstrelFrontEndException(_command_type, 1, 307, __FILE__, __LINE__);
    switch (brk->change(position.get(), &view, request().bp_exp_condition(),
                        request().bp_clause())) {
    case 0: break;
    case 1: reply().set_return_data(0, 214u); break;
    default:
        throw OstrelProcessingException("Invalid breakpoint replace return code", __FILE__,
                                        __LINE__);
    }
    return brk;
}

// ---- ClearBreakpoint, DisableBreakpoint, EnableBreakpoint ----------------------------------

class E_ClearBreakpointRequestPacket : public E_RequestPacket {
public:
    explicit E_ClearBreakpointRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        id_ = string().read_unsigned();
    }
    // 0: every breakpoint.
    std::uint32_t breakpoint_id() const { return id_; }

private:
    std::uint32_t id_;
};

class E_ClearBreakpointCommand
    : public E_CommandWith<E_ClearBreakpointRequestPacket, E_TypedReplyPacket<32>> {
public:
    static constexpr std::uint32_t _command_type = 32;
    using E_CommandWith::E_CommandWith;

    void work() override {
        BreakManager& manager = e_breaks::manager();
        if (request().breakpoint_id() == 0)
            all(manager);
        else
            one(manager, found(manager));
    }

protected:
    virtual void all(BreakManager& manager) { manager.removeAll(); }
    virtual void one(BreakManager& manager, Break& brk) { manager.remove(&brk); }

private:
    Break& found(BreakManager& manager) {
        Break* brk = manager.find(static_cast<long>(request().breakpoint_id()));
        if (!brk) throw OstrelFrontEndException(type(), 1, 307, __FILE__, __LINE__);
        return *brk;
    }
};
E_REGISTER_COMMAND(E_ClearBreakpointCommand);

class E_DisableBreakpointCommand : public E_ClearBreakpointCommand {
public:
    static constexpr std::uint32_t _command_type = 33;
    using E_ClearBreakpointCommand::E_ClearBreakpointCommand;
    E_ReplyPacket& reply_packet() override { return reply_; }
    const E_ReplyPacket& reply_packet() const override { return reply_; }

protected:
    void all(BreakManager& manager) override { manager.disableAll(); }
    void one(BreakManager&, Break& brk) override { brk.disable(); }

private:
    E_TypedReplyPacket<33> reply_;
};
E_REGISTER_COMMAND(E_DisableBreakpointCommand);

class E_EnableBreakpointCommand : public E_ClearBreakpointCommand {
public:
    static constexpr std::uint32_t _command_type = 34;
    using E_ClearBreakpointCommand::E_ClearBreakpointCommand;
    E_ReplyPacket& reply_packet() override { return reply_; }
    const E_ReplyPacket& reply_packet() const override { return reply_; }

protected:
    void all(BreakManager& manager) override { manager.enableAll(); }
    void one(BreakManager&, Break& brk) override { brk.enable(); }

private:
    E_TypedReplyPacket<34> reply_;
};
E_REGISTER_COMMAND(E_EnableBreakpointCommand);
