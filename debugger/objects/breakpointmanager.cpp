/*
 * Turns requests for line breakpoints and watches into host calls and Breakpoint records, and
 * spreads news of their changes to observers. Setting goes to the host first and a record is built
 * after that call returns, so a host call that throws leaves no record behind. Removal likewise
 * asks the host before the record goes. Records live in the process-wide list of Breakpoint. A
 * manager holds just two plain pointers into it, the changed and the current break, which forget
 * must clear before a record dies.
 */
#include "objects/breakpointmanager.h"

#include <algorithm>
#include <string>
#include <vector>

#include "hostapi/karnmachine.h"
#include "model/dbg_exception.h"
#include "objects/breakpoint.h"
#include "objects/breakpointfrequency.h"
#include "objects/jobindebug.h"
#include "objects/module.h"
#include "objects/program.h"
#include "views/view.h"
#include "views/viewlineinfo.h"

// Plain pointers in order of creation, entered by the constructor and taken out by the destructor;
// the static notify and forget reach the managers through it.
PointerList<BreakpointManager> BreakpointManager::_managers;

namespace {
BreakPointFrequency frequencyOf(const BreakFrequency* f) {
    // The three numbers are copied, so the caller's frequency object need not outlive the call.
    return f ? BreakPointFrequency(f->from(), f->every(), f->to()) : BreakPointFrequency::defaultFrequency();
}

// None: the flag set and no text; blanks only: an empty text; any other text as it stands.
std::string reduced(const char* condition, bool& noTrigger) {
    // Flag and text are kept apart because null and "  " both end as empty text; with the flag,
    // trigger() can still return null for the first and "" for the second.
    noTrigger = condition == nullptr;
    std::string c = condition ? condition : "";
    if (c.find_first_not_of(' ') == std::string::npos) c.clear();
    return c;
}

// The line lies in the view and, when asked, is executable; false for either failure.
bool lineFits(View* view, long line, bool executable) {
    // Lines count from 1: a view of 10 lines takes 1 to 10. Callers pass 0 for a missing position,
    // which is refused here. The view itself must not be null.
    if (line < 1 || line > view->numberOfLines()) return false;
    ViewLineInfo* info = view->viewLineInfo();
    if (!executable) return true;
    try {
        // A view without line information counts as not executable, as does a line for which the
        // lookup raises RangeErrorEcp.
        return info && info->LineExecutable(line);
    } catch (const RangeErrorEcp&) {
        return false;
    }
}

// Walks from view to module, program and job to reach the host; a null view or a missing link up
// to the job raises NotInDebugEcp, so callers get no null for those.
KarnMachine* machineOf(const View* view) {
    Module* module = view ? dynamic_cast<Module*>(view->mod()) : nullptr;
    if (!module || !module->program() || !module->program()->job())
        throw NotInDebugEcp("view", view ? view->typeName().text() : "", __FILE__, __LINE__);
    return module->program()->job()->hostMachine();
}
}  // namespace

BreakpointManager::BreakpointManager() { _managers.push_back(this); }

BreakpointManager::~BreakpointManager() {
    // The order of the remaining managers is kept, so first() still gives the oldest one.
    _managers.erase(std::remove(_managers.begin(), _managers.end(), this), _managers.end());
}

BreakpointManager* BreakpointManager::first() { return _managers.empty() ? nullptr : _managers.front(); }

void BreakpointManager::forget(const Breakpoint* breakpoint) {
    for (BreakpointManager* m : _managers) {
        if (m->xchangedBreak == breakpoint) m->xchangedBreak = nullptr;
        if (m->xcurrentBreak == breakpoint) m->xcurrentBreak = nullptr;
    }
}

void BreakpointManager::notify(Breakpoint* breakpoint, int status) {
    if (status < statusSet || status > statusChanged)
        throw InternalErrorException("newStatus == known value", __FILE__, __LINE__);
    // Runs over a copy, so a manager created by an observer does not upset the loop; it is not
    // told of this event.
    for (BreakpointManager* m : PointerList<BreakpointManager>(_managers)) {
        // Set before the observers run, since they read changedBreak(). It stays set afterwards,
        // which is why a destroyed breakpoint has to pass through forget.
        m->xchangedBreak = breakpoint;
        m->notifyObservers(status);
    }
}

Break* BreakpointManager::changedBreak() const { return xchangedBreak; }
Break* BreakpointManager::currentBreak() const { return xcurrentBreak; }

void BreakpointManager::debugBreak(Break* brk) {
    // Unlike notify, this touches this manager alone.
    xcurrentBreak = brk;
    notifyObservers(currentBreakChanged);
}

Break* BreakpointManager::add(int& result, const Position* position, ModView* modView, const char* condition,
                              const BreakFrequency* frequency) {
    View* view = static_cast<View*>(modView);
    const long line = position ? position->line(0) : 0;
    if (!lineFits(view, line, true)) {
        result = addNotExecutable;
        return nullptr;
    }
    SourcePosition place(view, line, 1);
    try {
        // A free place is reported by NoSuchItemEcp, so the empty handler below is the normal way
        // on. A watch found here does not refuse the line breakpoint.
        Breakpoint* there = Breakpoint::find(*view, place);
        if (!there->isWatch()) {
            result = addExists;
            return nullptr;
        }
    } catch (const NoSuchItemEcp&) {
    }
    bool noTrigger = false;
    std::string text = reduced(condition, noTrigger);
    // May throw, for instance on a condition holding a line end; then neither result nor the list
    // of records has changed.
    Breakpoint::setBreak(view, text, place);
    result = addSet;
    // The caller must not delete the returned record: it stands in the process list and goes
    // through Breakpoint::remove.
    return new Breakpoint(view, place, text, frequencyOf(frequency), noTrigger, false);
}

Break* BreakpointManager::addWatch(int& result, ModView* modView, const Position* position, const char* expression,
                                   long length, const BreakFrequency* frequency) {
    View* view = static_cast<View*>(modView);
    const long line = position ? position->line(0) : 0;
    if (!lineFits(view, line, false)) {
        result = addNotExecutable;
        return nullptr;
    }
    SourcePosition place(view, line, 1);
    const KarnMachine::WatchReply& reply = machineOf(view)->addWatch(view, place, expression, length);
    result = addSet;
    // Length and address come from the host's reply, not from the request, so the recorded length
    // can differ from the one asked for.
    return new Breakpoint(view, place, reply.watchNumber, expression, reply.length, reply.address,
                          frequencyOf(frequency));
}

Break* BreakpointManager::addWatch(int& result, const char* expression, long length, const BreakFrequency* frequency) {
    result = addSet;
    return new Breakpoint(expression, length, frequencyOf(frequency));
}

Break* BreakpointManager::find(long identifier) const {
    // Breakpoint's lookups throw when nothing matches; the find methods here turn that into null.
    try {
        return Breakpoint::find(identifier);
    } catch (const NoSuchItemEcp&) {
        return nullptr;
    }
}

Break* BreakpointManager::find(const ModView* view, const Position* position) const {
    if (!view || !position) return nullptr;
    try {
        SourcePosition at(view, position->line(0), position->column(0));
        return Breakpoint::find(*const_cast<View*>(static_cast<const View*>(view)), at);
    } catch (const NoSuchItemEcp&) {
        return nullptr;
    }
}

Break* BreakpointManager::findWatch(long watchNumber) const {
    try {
        return Breakpoint::findWatch(watchNumber);
    } catch (const NoSuchItemEcp&) {
        return nullptr;
    }
}

void BreakpointManager::remove(long identifier) {
    if (Break* b = find(identifier)) remove(b);
}

void BreakpointManager::remove(Break* brk) {
    auto* b = dynamic_cast<Breakpoint*>(brk);
    if (!b) return;
    // An inactive or unbound breakpoint has nothing to clear on the host, so just its record goes.
    if (b->xactive && b->view()) {
        const View* view = static_cast<const View*>(b->view());
        if (b->isWatch())
            machineOf(view)->removeWatch(view, b->watchNumber());
        else
            machineOf(view)->removeBreakpoint(view, b->position());
    }
    Breakpoint::remove(b);
}

void BreakpointManager::removeAllUnqualified() {
    // Numbers are collected first because removing changes the list being walked.
    std::vector<long> unbound;
    for (Breakpoint* b : Breakpoint::breakList())
        if (!b->view()) unbound.push_back(b->identifier());
    for (long n : unbound) Breakpoint::remove(n);
}

void BreakpointManager::removeAll() {
    // Must come first: afterwards each remaining breakpoint has a view, which machineOf needs for
    // the representative below.
    removeAllUnqualified();
    if (Breakpoint::breakList().empty()) return;
    Breakpoint* representative = Breakpoint::breakList().front();
    const View* view = static_cast<const View*>(representative->view());
    KarnMachine* machine = machineOf(view);
    if (Breakpoint::anyWatches()) machine->removeAllWatches(view);
    // Program by program: one request for the view of its first active breakpoint, then its
    // breakpoints go.
    while (!Breakpoint::breakList().empty()) {
        Breakpoint* first = Breakpoint::breakList().front();
        const Program* program = first->module() ? first->module()->program() : nullptr;
        // Gathered apart because the removals shrink the list. With breakpoints of programs A, B,
        // A, the first round takes both of A and the second takes B. Each round removes at least
        // the front one, so the loop ends.
        std::vector<Breakpoint*> ofProgram;
        for (Breakpoint* b : Breakpoint::breakList())
            if ((b->module() ? b->module()->program() : nullptr) == program) ofProgram.push_back(b);
        for (Breakpoint* b : ofProgram)
            if (b->xactive && b->view()) {
                machineOf(static_cast<const View*>(b->view()))->removeAllBreakpoints(b->view());
                break;
            }
        for (Breakpoint* b : ofProgram) Breakpoint::remove(b);
    }
}

void BreakpointManager::enableAll() {
    for (Breakpoint* b : PointerList<Breakpoint>(Breakpoint::breakList())) b->enable();
}

void BreakpointManager::disableAll() {
    // Those already disabled are skipped, so they are not reported disabled a second time.
    for (Breakpoint* b : PointerList<Breakpoint>(Breakpoint::breakList()))
        if (b->abled()) b->disable();
}

std::unique_ptr<BreakFrequency> BreakpointManager::createFrequency(int& result, std::uint32_t from,
                                                                   std::uint32_t every, std::uint32_t to) {
    result = frequencyResult(from, every, to);
    // A refused combination gives null with the reason in result; otherwise the caller owns the
    // new frequency.
    if (result != 0) return nullptr;
    return std::make_unique<BreakPointFrequency>(from, every, to);
}
