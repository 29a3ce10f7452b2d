// ExecuteProgram (2) steps, runs or runs to a line the thread of the debugged job, waits for
// its next stop and answers why it stopped, with the location, the monitored expressions' new
// values and, when monitored, the stack behind the reply; TerminateProgram (25) ends the
// debugging of the job with the expressions that stand on it.
#include <memory>
#include <string>

#include "model/breaks.h"
#include "model/debugger.h"
#include "model/module.h"
#include "model/position.h"
#include "model/thread.h"
#include "requests/engine.h"
#include "requests/e_expression_collector_manager.h"
#include "requests/e_break_support.h"
#include "requests/e_command_support.h"
#include "requests/e_stack_change_packet.h"
#include "requests/e_stop_reason.h"
#include "requests/e_thread_change_packet.h"

// ---- ExecuteProgram ------------------------------------------------------------------------

class E_ExecuteProgramRequestPacket : public E_RequestPacket {
public:
    explicit E_ExecuteProgramRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        ByteReverseVariableCommandString& r = string();
        r.skip_header();
        du_ = r.read_unsigned();
        how_ = r.read_char();
        // The byte still has to be read: without it read_std_view would start one byte early and
        // the step count would be wrong too.
        r.read_char();  // ignored
        where_ = read_std_view();
        steps_ = r.read_unsigned();
    }
    std::uint32_t du() const { return du_; }
    unsigned char how() const { return how_; }
    std::uint16_t part_id() const { return where_.part_id; }
    std::uint16_t view_number() const { return where_.view_number; }
    std::uint32_t source_file_index() const { return where_.source_file_index; }
    std::uint32_t line_number() const { return where_.line_number; }
    std::uint32_t step_count() const { return steps_; }

private:
    std::uint32_t du_;  // not used: the debugged job has one thread
    unsigned char how_;
    EStdView where_;
    std::uint32_t steps_;
};

// The fixed part of the reply can be written repeatedly, because put() goes back to the same
// offset each time; the work of the command relies on this.
class E_ExecuteProgramReplyPacket : public E_TypedReplyPacket<2> {
public:
    // Kind 0 is also what is written when nothing was hit. The word before the identifier tells
    // the two apart: 1 with a hit, 0 without.
    static constexpr unsigned char breakpointKind = 0;
    static constexpr unsigned char watchKind = 6;

    // The thread, why it stopped and, at a breakpoint or a watch, which one; all zero for no
    // thread.
    void put(Thread* thread) {
        std::uint16_t reason = 0;
        Break* hit = nullptr;
        unsigned char kind = breakpointKind;
        if (thread) {
            reason = e_stops::stop_reason(*thread, *this);
            switch (thread->state()) {
            case Thread::stoppedAtBreak:
            // A failure state is looked up like a plain stop, so the breakpoint is named in both
            // cases.
            case Thread::stoppedAtBreakFailure: hit = _breakpoint(*thread); break;
            case Thread::stoppedAtWatch:
            case Thread::stoppedAtWatchFailure:
                // Replaces what stop_reason answered, so that both watch states are reported with
                // the same reason.
                reason = e_stops::watch;
                kind = watchKind;
                hit = _watch(*thread);
                break;
            default: break;
            }
        }
        ByteReverseVariableCommandString& s = string();
        // Twenty-two bytes follow from here: thread 4, reason 2, a zero word 4, hit flag 4,
        // identifier 4, kind 1 and three filler bytes. A second call therefore overwrites exactly
        // what the first one wrote.
        s.set_pointer(24);
        s.write_unsigned(thread ? static_cast<std::uint32_t>(thread->identifier()) : 0);
        s.write_short(static_cast<std::int16_t>(reason));
        s.write_unsigned(0);
        s.write_unsigned(hit ? 1 : 0);
        s.write_unsigned(hit ? static_cast<std::uint32_t>(hit->identifier()) : 0);
        s.write_char(hit ? kind : 0);
        for (int i = 0; i < 3; ++i) s.write_char(0);
    }

private:
    // A breakpoint is identified by where the frame stands, its view and position. A break stop
    // without one there is an internal error and raises, so put() gets no null from here.
    static Break* _breakpoint(Thread& thread) {
        Frame* frame = thread.stoppedAt();
        Break* brk = frame ? e_breaks::manager().find(frame->view(), frame->position()) : nullptr;
        if (!brk)
            throw OstrelProcessingException("No breakpoint for break stop", __FILE__, __LINE__);
        return brk;
    }

    // Finds the watch by the number the thread kept and sets the message that goes with the stop.
    // Unlike _breakpoint it tolerates a missing watch: the trigger text is then empty and put()
    // writes no hit.
    Break* _watch(Thread& thread) {
        Break* watch = e_breaks::manager().findWatch(thread.stoppedAtWatchNumber());
        // The trigger of a watch is its expression.
        const char* trigger = watch && watch->trigger() ? watch->trigger()
                              : watch && watch->watchExpression() ? watch->watchExpression()
                                                                    : "";
        // Message 112 carries the trigger alone, so the failure is answered before the frame and
        // program are looked at.
        if (thread.state() == Thread::stoppedAtWatchFailure) {
            set_return_data(0, 112u, trigger);
            return watch;
        }
        // Any link of this chain may be missing; the names then become empty strings and the
        // message is still set.
        Frame* frame = thread.stoppedAt();
        ModView* view = frame ? frame->view() : nullptr;
        Mod* mod = view ? view->mod() : nullptr;
        Prog* program = mod ? mod->prog() : nullptr;
        const char* programName = program && program->fullName() ? program->fullName() : "";
        // The two messages differ in their inserts: 122 takes the trigger and the program, 121
        // also the module.
        if (program && program->isOPM())
            set_return_data(0, 122u, trigger, programName);
        else
            set_return_data(0, 121u, trigger, programName, mod && mod->name() ? mod->name() : "");
        return watch;
    }
};

class E_ExecuteProgramCommand
    : public E_CommandWith<E_ExecuteProgramRequestPacket, E_ExecuteProgramReplyPacket> {
public:
    static constexpr std::uint32_t _command_type = 2;
    using E_CommandWith::E_CommandWith;

    void work() override;

private:
    void _act(Thread& thread);
    void _stepInto(Thread* thread) { _step(*thread, true); }
    void _stepOver(Thread* thread) { _step(*thread, false); }
    void _run(Thread* thread) { thread->run(); }
    void _runToCursor(Thread* thread);
    void _step(Thread& thread, bool into);
};
E_REGISTER_COMMAND(E_ExecuteProgramCommand);

// The order matters: the thread has to be at its new stop before its location, the expression
// values and the stack are taken, or the reply would describe the place it left.
void E_ExecuteProgramCommand::work() {
    Thread* thread = e_commands::current_thread();
    if (!thread) throw OstrelProcessingException("No current thread", __FILE__, __LINE__);
    // Sets the thread fields to zero, so that they are defined should the run raise an exception.
    // The real values overwrite them after the stop.
    reply().put(nullptr);
    try {
        _act(*thread);
    } catch (const DebuggerException& e) {
        // A DebuggerException raised while stepping or running leaves as an OstrelDbgAPIException
        // with code 301.
        throw OstrelDbgAPIException(e, 301, __FILE__, __LINE__);
    }
    reply().put(thread);
    // An ended thread has no place to show, so the reply stays with the fields put() wrote, and no
    // expression is evaluated.
    if (thread->state() == Thread::ended) return;
    reply().add_change_information(std::make_unique<E_LocationChangePacket>(*thread));
    // Evaluates with the thread at the new stop, before the stack is added.
    engine::expressions().express(E_Expressor::programRan);
    Stack* stack = thread->getStack();
    if (stack && stack->isEnabled())
        reply().add_change_information(
            std::make_unique<E_StackChangePacket>(*thread, E_StackChangePacket::changed));
}

// Values 1 and 3 both step into; 2 steps over, 5 runs and 8 runs to a line. Any other value raises
// a front end exception before the thread moves.
void E_ExecuteProgramCommand::_act(Thread& thread) {
    switch (request().how()) {
    case 1:
    case 3: _stepInto(&thread); break;
    case 2: _stepOver(&thread); break;
    case 5: _run(&thread); break;
    case 8: _runToCursor(&thread); break;
    default: throw OstrelFrontEndException(_command_type, 5, 1, __FILE__, __LINE__);
    }
}

// The module comes from the frame the thread stands in, and only the view number from the request.
// A part number sent with a step is therefore ignored.
void E_ExecuteProgramCommand::_step(Thread& thread, bool into) {
    Frame* frame = thread.currentFrame();
    ModView* here = frame ? frame->view() : nullptr;
    Mod* mod = here ? here->mod() : nullptr;
    if (!mod) throw OstrelProcessingException("No current module", __FILE__, __LINE__);
    ModView* view = mod->findView(request().view_number());
    // The second argument tells the two steps apart: 2 for into, 1 for over.
    if (!view) throw OstrelFrontEndException(_command_type, into ? 2 : 1, 11, __FILE__, __LINE__);
    const int count = static_cast<int>(request().step_count());
    if (into)
        thread.stepInto(view, count);
    else
        thread.stepOver(view, count);
}

// Takes the module from the request, unlike a step, because the target line may lie in another
// module than the current frame.
void E_ExecuteProgramCommand::_runToCursor(Thread* thread) {
    Mod* mod = e_commands::current_process().findMod(request().part_id());
    if (!mod) throw OstrelFrontEndException(_command_type, 4, 5, __FILE__, __LINE__);
    ModView* view = mod->findView(request().view_number());
    if (!view) throw OstrelFrontEndException(_command_type, 3, 11, __FILE__, __LINE__);
    // Owned here, so the position lives until runTo returns. Both a null position and a negative
    // result set message 212 without raising, and work() goes on to report the thread; with no
    // position it has not moved.
    std::unique_ptr<Position> position =
        view->getPosition(static_cast<unsigned long>(request().source_file_index()),
                          static_cast<long>(request().line_number()), 1);
    // A line the view does not have cannot be run to either.
    if (!position || thread->runTo(view, position.get()) < 0) reply().set_return_data(0, 212u);
}

// ---- TerminateProgram ----------------------------------------------------------------------

class E_TerminateProgramCommand
    : public E_CommandWith<E_GenericRequestPacket, E_TypedReplyPacket<25>> {
public:
    static constexpr std::uint32_t _command_type = 25;
    using E_CommandWith::E_CommandWith;

    void work() override {
        Machine* machine = e_commands::debugger().currentMachine();
        // There must be a job to end; the expressions are left alone when there is none.
        if (!machine || !machine->currentProcess())
            throw OstrelProcessingException("Not active state", __FILE__, __LINE__);
        E_ExpressionCollectorManager& expressions = engine::expressions();
        // The expressions go while the job still exists, since the evaluators they own were made
        // for its views and positions.
        expressions.stopFrame();
        expressions.general().removeAll();
        machine->undebugProcess(nullptr);
        // Confirms the result: a process still current after undebugProcess is an internal error.
        if (machine->currentProcess())
            throw OstrelProcessingException("Not inactive state", __FILE__, __LINE__);
    }
};
E_REGISTER_COMMAND(E_TerminateProgramCommand);
