// SetEventBreakpoint (35): a watch, which stops the program when the storage an expression
// names changes, set plainly or bound to a source line, or an existing watch given a new
// expression, length and frequency. A request whose part is unknown takes its location from
// where the debugged thread stopped. As for line breakpoints, the front end learns of the
// watch from the breakpoint change packets behind the reply.
#include <memory>
#include <optional>
#include <string>

#include "model/breaks.h"
#include "model/debugger.h"
#include "model/module.h"
#include "model/position.h"
#include "model/thread.h"
#include "requests/e_break_support.h"
#include "requests/e_command_support.h"
#include "requests/source_line.h"

class E_SetEventBreakpointRequestPacket : public E_RequestPacket {
public:
    explicit E_SetEventBreakpointRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        ByteReverseVariableCommandString& r = string();
        r.skip_header();
        f_.action = static_cast<std::uint16_t>(r.read_short());
        f_.type = static_cast<std::uint16_t>(r.read_short());
        f_.attr = static_cast<std::uint16_t>(r.read_short());
        f_.every = r.read_unsigned();
        f_.to = r.read_unsigned();
        f_.from = r.read_unsigned();
        const std::uint32_t infoAt = r.read_unsigned();
        const std::uint32_t blockAt = r.read_unsigned();
        f_.length = r.read_unsigned();
        f_.where = read_std_view();
        f_.du = r.read_unsigned();
        f_.id = r.read_unsigned();
        f_.info = e_commands::read_string_at(r, infoAt);
        f_.expression = e_breaks::read_expression_block(*this, blockAt);
        _default_location();
        clause_ = e_breaks::frequency(f_.from, f_.every, f_.to);
    }
    // A copy makes a frequency of its own.
    E_SetEventBreakpointRequestPacket(const E_SetEventBreakpointRequestPacket& o)
        : E_RequestPacket(o), f_(o.f_), clause_(e_breaks::frequency(f_.from, f_.every, f_.to)) {}
    E_SetEventBreakpointRequestPacket& operator=(const E_SetEventBreakpointRequestPacket&) = delete;

    std::uint16_t bp_action() const { return f_.action; }
    std::uint16_t bp_type() const { return f_.type; }
    std::uint16_t bp_attr() const { return f_.attr; }
    const std::string& bp_info() const { return f_.info; }
    std::uint16_t bp_partID() const { return f_.where.part_id; }
    std::uint16_t bp_viewNumber() const { return f_.where.view_number; }
    std::uint32_t bp_sourceFileIndex() const { return f_.where.source_file_index; }
    std::uint32_t bp_lineNumber() const { return f_.where.line_number; }
    std::uint32_t bp_id() const { return f_.id; }
    std::uint32_t bp_du() const { return f_.du; }
    // The expression whose storage is watched; empty without one.
    const char* bp_exp() const {
        return f_.expression.text ? f_.expression.text->c_str() : "";
    }
    // The number of bytes to watch.
    std::uint32_t bp_exp_length() const { return f_.length; }
    std::uint16_t bp_exp_partID() const { return f_.expression.location.part_id; }
    std::uint16_t bp_exp_viewNumber() const { return f_.expression.location.view_number; }
    std::uint32_t bp_exp_sourceFileIndex() const {
        return f_.expression.location.source_file_index;
    }
    std::uint32_t bp_exp_lineNumber() const { return f_.expression.location.line_number; }
    std::uint32_t bp_exp_du() const { return f_.expression.du; }
    std::uint32_t bp_exp_entryID() const { return f_.expression.entryID; }
    // Null when the break manager refused the three numbers.
    const BreakFrequency* bp_clause() const { return clause_.get(); }

private:
    // A part the job does not know: the location is where the thread stopped. Without a job or
    // a thread there is none, and the request later ends as for an unknown part.
    void _default_location() {
        Machine* machine = e_commands::debugger().currentMachine();
        Process* job = machine ? machine->currentProcess() : nullptr;
        if (!job || job->findMod(f_.where.part_id)) return;
        Thread* thread = job->currentThread();
        Frame* frame = thread ? thread->stoppedAt() : nullptr;
        ModView* view = frame ? frame->view() : nullptr;
        Mod* mod = view ? view->mod() : nullptr;
        if (!mod) return;
        const Position* current = view->currentPosition();
        File* file = current ? view->mapPositionToFile(current) : nullptr;
        f_.where.part_id = static_cast<std::uint16_t>(mod->identifier());
        f_.where.view_number = static_cast<std::uint16_t>(view->identifier());
        f_.where.source_file_index = file ? static_cast<std::uint32_t>(file->viewIdentifier()) : 0;
        f_.where.line_number = source_line_of(current);
        f_.expression.location = f_.where;
    }

    struct Fields {
        std::uint16_t action = 0, type = 0, attr = 0;  // type: read, not tested
        std::uint32_t every = 0, to = 0, from = 0, length = 0;
        std::string info;  // not used
        EStdView where;
        std::uint32_t du = 0, id = 0;  // du: not used
        e_breaks::ExpressionBlock expression;
    };
    Fields f_;
    std::unique_ptr<BreakFrequency> clause_;
};

class E_SetEventBreakpointReplyPacket : public E_BreakpointIdReplyPacket<35> {};

class E_SetEventBreakpointCommand
    : public E_CommandWith<E_SetEventBreakpointRequestPacket, E_SetEventBreakpointReplyPacket> {
public:
    static constexpr std::uint32_t _command_type = 35;
    static constexpr std::uint32_t longest = 128;
    static constexpr std::uint16_t skipOtherFile = 0x4000;
    static constexpr std::uint16_t boundToLocation = 0x8000;
    using E_CommandWith::E_CommandWith;

    void work() override;

private:
    Break* _set(ModView& view, File& file, std::uint32_t& id);
    Break* _replace(ModView& view, File& file);
    std::unique_ptr<Position> _position(ModView& view, File& file) {
        return e_breaks::line_position(view, file, request().bp_lineNumber());
    }
};
E_REGISTER_COMMAND(E_SetEventBreakpointCommand);

void E_SetEventBreakpointCommand::work() {
    reply().put(0);
    if (!request().bp_clause()) {
        reply().set_return_data(1, 222u);
        return;
    }
    if (request().bp_exp_length() > longest) {
        reply().set_return_data(1, 113u);
        return;
    }
    Machine* machine = e_commands::debugger().currentMachine();
    Process* job = machine ? machine->currentProcess() : nullptr;
    Mod* mod = job ? job->findMod(request().bp_partID()) : nullptr;
    if (!mod) return;
    const unsigned long viewNumber = request().bp_viewNumber();
    const unsigned long fileIndex = request().bp_sourceFileIndex();
    ModView* view = mod->findView(viewNumber);
    if (!view) {
        reply().set_return_data(1, 218u, ModView::viewTypeNames()[0]);
        return;
    }
    File* file = view->findFile(fileIndex);
    // Verified at the second try at most.
    for (int attempt = 0; attempt < 2; ++attempt)
        e_breaks::verify_and_find_again(*mod, viewNumber, fileIndex, view, file);
    if (!view) {
        reply().set_return_data(1, 218u, ModView::viewTypeNames()[0]);
        return;
    }
    if (!file) return;
    std::unique_ptr<Position> position = _position(*view, *file);
    if (!position) {
        reply().set_return_data(1, 113u);
        return;
    }
    if (view->mapPositionToFile(position.get()) != file) {
        if (!(request().bp_attr() & skipOtherFile)) reply().set_return_data(1, 113u);
        return;
    }
    std::uint32_t id = 0;
    switch (request().bp_action()) {
    case 1: _set(*view, *file, id); break;
    case 3: _replace(*view, *file); break;
    default: throw OstrelFrontEndException(_command_type, 3, 309, __FILE__, __LINE__);
    }
    reply().put(id);
}

Break* E_SetEventBreakpointCommand::_set(ModView& view, File& file, std::uint32_t& id) {
    id = 0;
    BreakManager& manager = e_breaks::manager();
    int result = -1;
    Break* watch = nullptr;
    const long length = static_cast<long>(request().bp_exp_length());
    if (request().bp_attr() & boundToLocation) {
        std::unique_ptr<Position> position = _position(view, file);
        watch = manager.addWatch(result, &view, position.get(), request().bp_exp(), length,
                                 request().bp_clause());
    } else {
        watch = manager.addWatch(result, request().bp_exp(), length, request().bp_clause());
    }
    switch (result) {
    case BreakManager::addSet: return watch;
    case BreakManager::addExists:
        throw OstrelProcessingException("Brunnet couldn't find breakpoint", __FILE__, __LINE__);
    case BreakManager::addNotExecutable: reply().set_return_data(0, 214u); return nullptr;
    default:
        throw OstrelProcessingException("Invalid breakpoint add return code", __FILE__, __LINE__);
    }
}

Break* E_SetEventBreakpointCommand::_replace(ModView&, File&) {
    Break* watch = e_breaks::manager().find(static_cast<long>(request().bp_id()));
    if (!watch) throw OstrelFrontEndException(_command_type, 1, 307, __FILE__, __LINE__);
    const char* was = watch->watchExpression();
    const std::string old = was ? was : "";
    switch (watch->changeWatch(request().bp_exp(), static_cast<long>(request().bp_exp_length()),
                               request().bp_clause())) {
    case 0: return watch;
    case 2: {
        const char* now = watch->watchExpression();
        reply().set_return_data(0, 114u, request().bp_exp(), now ? now : "");
        return watch;
    }
    case 3:
        // The watch is gone: it is not touched again.
        reply().set_return_data(0, 115u, request().bp_exp(), old.c_str());
        return nullptr;
    default:
        throw OstrelProcessingException("Invalid breakpoint replace return code", __FILE__,
                                        __LINE__);
    }
}
