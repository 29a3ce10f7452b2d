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

// Decoding happens once, in the constructor; the accessors afterwards only return what was stored.
// The reads follow the layout of the packet, so none can be moved or dropped without shifting the
// fields behind it.
class E_SetEventBreakpointRequestPacket : public E_BreakRequestPacket {
public:
    explicit E_SetEventBreakpointRequestPacket(const ByteReverseVariableCommandString& s)
        : E_BreakRequestPacket(s) {
        ByteReverseVariableCommandString& r = string();
        // Only the offset is read here. The text is fetched after the last field, so the reads in
        // between do not depend on where fetching leaves the cursor.
        const std::uint32_t infoAt = r.read_unsigned();
        const std::uint32_t blockAt = r.read_unsigned();
        length_ = r.read_unsigned();
        where_ = read_std_view();
        du_ = r.read_unsigned();
        id_ = r.read_unsigned();
        info_ = e_commands::read_string_at(r, infoAt);
        finish(blockAt);
        // Needs where_ already read, since it tests the part number and may overwrite the whole
        // location.
        _default_location();
    }

    const std::string& bp_info() const { return info_; }
    std::uint16_t bp_partID() const { return where_.part_id; }
    std::uint16_t bp_viewNumber() const { return where_.view_number; }
    std::uint32_t bp_sourceFileIndex() const { return where_.source_file_index; }
    std::uint32_t bp_lineNumber() const { return where_.line_number; }
    std::uint32_t bp_id() const { return id_; }
    std::uint32_t bp_du() const { return du_; }
    // The expression whose storage is watched; empty without one.
    const char* bp_exp() const { return expression().text ? expression().text->c_str() : ""; }
    // The number of bytes to watch.
    std::uint32_t bp_exp_length() const { return length_; }

private:
    // A part the job does not know: the location is where the thread stopped. Without a job or
    // a thread there is none, and the request later ends as for an unknown part.
    void _default_location() {
        Machine* machine = e_commands::debugger().currentMachine();
        Process* job = machine ? machine->currentProcess() : nullptr;
        // Only the part number decides. With a known part, a wrong view, file or line stays as
        // sent, and work() deals with it.
        if (!job || job->findMod(where_.part_id)) return;
        Thread* thread = job->currentThread();
        Frame* frame = thread ? thread->stoppedAt() : nullptr;
        ModView* view = frame ? frame->view() : nullptr;
        Mod* mod = view ? view->mod() : nullptr;
        if (!mod) return;
        const Position* current = view->currentPosition();
        File* file = current ? view->mapPositionToFile(current) : nullptr;
        where_.part_id = static_cast<std::uint16_t>(mod->identifier());
        where_.view_number = static_cast<std::uint16_t>(view->identifier());
        // File index 0 stands for a thread without a current position in the view, or one whose
        // position maps to no file.
        where_.source_file_index = file ? static_cast<std::uint32_t>(file->viewIdentifier()) : 0;
        where_.line_number = source_line_of(current);
        // The location is held twice, in where_ for the accessors and in the expression, so both
        // have to receive the stop place.
        expression().location = where_;
    }

    std::uint32_t length_ = 0;
    std::string info_;  // not used
    EStdView where_;
    std::uint32_t du_ = 0, id_ = 0;  // du: not used
};

class E_SetEventBreakpointReplyPacket : public E_BreakpointIdReplyPacket<35> {};

class E_SetEventBreakpointCommand
    : public E_CommandWith<E_SetEventBreakpointRequestPacket, E_SetEventBreakpointReplyPacket> {
public:
    static constexpr std::uint32_t _command_type = 35;
    // The limit is inclusive: a length of 128 passes, 129 is answered with message 113.
    static constexpr std::uint32_t longest = 128;
    // A bit of bp_attr(). It suppresses the message when the line maps to another file than the
    // one requested; the watch is not set either way.
    static constexpr std::uint16_t skipOtherFile = 0x4000;
    // A bit of bp_attr() that chooses the addWatch call taking a view and a position. Only _set
    // tests it, so it has no effect on a replace.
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

// Resolves part, view, file and line in that order and gives up at the first that fails, before a
// watch is touched. A replace passes the same checks as a set, although _replace makes no use of
// the view and file it is handed.
void E_SetEventBreakpointCommand::work() {
    // Written before the first check, so that each early return leaves a reply with identifier 0.
    reply().put(0);
    // Both actions hand the clause on to the model, so its absence ends the request here for
    // either of them.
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
    // An unknown part ends with the zero identifier and no message, whereas an unknown view is
    // reported with message 218.
    if (!mod) return;
    // Kept as numbers because the verification below looks the view and file up again; the
    // pointers found before it may differ afterwards or be null.
    const unsigned long viewNumber = request().bp_viewNumber();
    const unsigned long fileIndex = request().bp_sourceFileIndex();
    ModView* view = mod->findView(viewNumber);
    if (!view) {
        reply().set_return_data(1, 218u, ModView::viewTypeNames()[0]);
        return;
    }
    // A null file is not refused yet: it is tested only after the verification, which may still
    // find it.
    File* file = view->findFile(fileIndex);
    // Verified at the second try at most.
    for (int attempt = 0; attempt < 2; ++attempt)
        e_breaks::verify_and_find_again(*mod, viewNumber, fileIndex, view, file);
    if (!view) {
        reply().set_return_data(1, 218u, ModView::viewTypeNames()[0]);
        return;
    }
    if (!file) return;
    // Null when no position can be made for the line, which gets the same message as an excessive
    // length.
    std::unique_ptr<Position> position = _position(*view, *file);
    if (!position) {
        reply().set_return_data(1, 113u);
        return;
    }
    // The position may belong to another file than the one named, so the file it maps to is
    // compared by pointer with the one looked up.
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
    // The position is made anew, as work() does not pass its own. It belongs to this block and is
    // destroyed at its end, after addWatch has returned; addWatch gets a raw pointer.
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
    // This result is answered in the reply with message 214, while an existing watch or an unknown
    // result raises an exception.
    case BreakManager::addNotExecutable: reply().set_return_data(0, 214u); return nullptr;
    default:
        throw OstrelProcessingException("Invalid breakpoint add return code", __FILE__, __LINE__);
    }
}

// The watch is found by the request's identifier alone, and changeWatch receives no location,
// which is why the view and file have no names here.
Break* E_SetEventBreakpointCommand::_replace(ModView&, File&) {
    Break* watch = e_breaks::manager().find(static_cast<long>(request().bp_id()));
    if (!watch) throw OstrelFrontEndException(_command_type, 1, 307, __FILE__, __LINE__);
    const char* was = watch->watchExpression();
    // Copied before the change, because after result 3 the watch no longer exists and a pointer
    // obtained from it could not be used. Asking for b on a watch for a then gives message 115
    // with b and a.
    const std::string old = was ? was : "";
    switch (watch->changeWatch(request().bp_exp(), static_cast<long>(request().bp_exp_length()),
                               request().bp_clause())) {
    case 0: return watch;
    // The watch survives this result, so its expression is read again and reported next to the
    // requested one.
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
