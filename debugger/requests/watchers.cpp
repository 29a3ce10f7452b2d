/*
 * Turns notifications from the debugged job, the break manager and the expression manager into
 * change packets appended to the reply of the request in flight. Each observedChanged runs its
 * body inside guarded, reduces the event to its signed low byte and maps it to a packet kind. The
 * event carries only a number, so the notifying object is then asked which program, break or
 * expression it means; that answer is read during the notification. ProcessWatcher alone keeps a
 * pointer to what it follows, does not own it, and drops it when the job announces -1.
 */
#include "requests/watchers.h"

#include <algorithm>
#include <vector>

#include "model/breaks.h"
#include "model/debugger.h"
#include "model/module.h"
#include "requests/engine.h"
#include "requests/e_reply_packet.h"
#include "requests/e_break_change_packet.h"
#include "requests/e_expression_change_packet.h"
#include "requests/e_expression_collector_manager.h"
#include "requests/e_module_change_packet.h"
#include "requests/e_part_change_packet.h"

namespace {
E_ReplyPacket* replyInFlight() {
    return engine::reply_in_flight();
}
// Masking and then narrowing makes -1 and 255 both come out as -1, while 0x101 comes out as 1.
signed char lowByte(long event) { return static_cast<signed char>(event & 0xFF); }

// A watcher is told from inside the object it follows, which may be in its destructor (a job
// announces its programs' removal as it goes): what the watcher fails at cannot travel back
// through the notifier. It becomes the answer of the request in flight, as at the request
// boundary (outside a request it is dropped, as the news is), and the notifier carries on.
template <class Work>
void guarded(Work&& work) {
    try {
        work();
    } catch (...) {
        try {
            // Called from within the handler, so the exception being answered is still the current
            // one; the inner try stops a failure in writing the answer itself.
            if (replyInFlight()) engine::answer_current_exception();
        } catch (...) {
        }
    }
}
}  // namespace

void ProcessWatcher::watch(Process* process) {
    watched_ = process;
    // The isObserver test keeps a repeated watch of the same job from registering this watcher
    // twice.
    if (process && !process->isObserver(this)) process->addObserver(this);
}

void ProcessWatcher::unwatch(Process* current) {
    // watched_ is only compared, and the call goes through current, so a pointer to a job already
    // gone is not followed.
    if (watched_ && watched_ == current) current->removeObserver(this);
    watched_ = nullptr;
}

void ProcessWatcher::addProgram(Prog& program, int moduleKind, int partKind) {
    E_ReplyPacket* reply = replyInFlight();
    if (!reply) return;
    auto module = std::make_unique<E_ModuleChangePacket>(1);
    module->add_module(program, moduleKind);
    reply->add_change_information(std::move(module));

    // Null entries are left out before counting, because each packet below is opened with the
    // exact number of parts it will receive. With 23 parts the packets hold 10, 10 and 3.
    std::vector<Mod*> parts;
    if (std::unique_ptr<ModList> l = program.listModules())
        for (Mod* m : *l)
            if (m) parts.push_back(m);
    std::unique_ptr<E_PartChangePacket> open;
    std::size_t placed = 0;
    for (Mod* part : parts) {
        if (!open) {
            std::size_t left = parts.size() - placed;
            open = std::make_unique<E_PartChangePacket>(
                static_cast<std::uint32_t>(std::min<std::size_t>(10, left)));
        }
        open->add_part(*part, partKind);
        ++placed;
        // Moving the full packet out leaves open null, so the next part starts another. The last
        // packet is handed over here too, since its capacity equals the parts that were left.
        if (open->full()) reply->add_change_information(std::move(open));
    }
}

void ProcessWatcher::observedChanged(Watchable* source, long event) {
    guarded([&] {
        signed char e = lowByte(event);
        if (e == -1) {
            // The job is going, so the pointer is just cleared, with no removeObserver call.
            if (source == watched_) watched_ = nullptr;
            return;
        }
        if (source != watched_ || (e != Process::programAdded && e != Process::programRemoved))
            return;
        if (!replyInFlight()) return;
        Prog* program = watched_->changedProgram();
        if (!program) return;
        if (e == Process::programAdded) {
            addProgram(*program, E_ModuleChangePacket::added, E_PartChangePacket::added);
            return;
        }
        addProgram(*program, E_ModuleChangePacket::removed, E_PartChangePacket::removed);
        if (engine::expressions().general().removeWithProgram(program) > 0)
            if (E_ReplyPacket* reply = replyInFlight()) reply->set_return_data(0, 109u);
    });
}

void BreakManagerWatcher::observedChanged(Watchable* source, long event) {
    guarded([&] {
        int what;
        switch (lowByte(event)) {
        case BreakManager::added: what = E_BreakChangePacket::added; break;
        case BreakManager::deleted: what = E_BreakChangePacket::deleted; break;
        case BreakManager::enabled:
        case BreakManager::disabled:
        case BreakManager::changed: what = E_BreakChangePacket::changed; break;
        default: return;
        }
        E_ReplyPacket* reply = replyInFlight();
        // A source of another type gives null here and is dropped below, like a manager that names
        // no changed break.
        auto* manager = dynamic_cast<BreakManager*>(source);
        Break* brk = manager ? manager->changedBreak() : nullptr;
        if (!reply || !brk) return;
        reply->add_change_information(std::make_unique<E_BreakChangePacket>(*brk, what));
    });
}

void ExpressionManagerWatcher::observedChanged(Watchable* source, long event) {
    guarded([&] {
        int what;
        switch (lowByte(event)) {
        case E_ExpressionCollector::expressionEnablement: what = E_ExpressionChangePacket::enablementChanged; break;
        case E_ExpressionCollector::expressionValue: what = E_ExpressionChangePacket::valueChanged; break;
        case E_ExpressionCollector::expressionNew: what = E_ExpressionChangePacket::newExpression; break;
        case E_ExpressionCollector::expressionRemoved: what = E_ExpressionChangePacket::removed; break;
        default: return;
        }
        E_ReplyPacket* reply = replyInFlight();
        auto* manager = dynamic_cast<E_ExpressionCollectorManager*>(source);
        // The expression is reached in two steps, manager to collector and collector to
        // expression; a null at either one ends the matter without a packet.
        E_ExpressionCollector* collector = manager ? manager->interestingExpressionCollector() : nullptr;
        E_Expression* expression = collector ? collector->interestingExpression() : nullptr;
        if (!reply || !expression) return;
        auto packet = std::make_unique<E_ExpressionChangePacket>(1);
        if (packet->add_expression(*expression, what))
            reply->add_change_information(std::move(packet));
        else
            reply->set_return_data(16, 219u, expression->expression());
    });
}
