#include "objects/breakpoint.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>

#include "hostapi/karnmachine.h"
#include "model/dbg_exception.h"
#include "model/message_handler.h"
#include "objects/breakpointmanager.h"
#include "objects/jobindebug.h"
#include "objects/moxthread.h"
#include "requests/e_brenta_cooperative_debugger.h"
#include "objects/module.h"
#include "objects/program.h"
#include "views/view.h"
#include "views/viewlineinfo.h"

PointerList<Breakpoint> Breakpoint::_breakList;
long Breakpoint::_nextBreakpointNumber = 0;
long Breakpoint::_xwatchCount = 0;

const BreakPointFrequency& BreakPointFrequency::defaultFrequency() {
    static const BreakPointFrequency every(1, 1, 0);
    return every;
}

Breakpoint::Breakpoint(View* view, const SourcePosition& position, const std::string& condition,
                       const BreakPointFrequency& frequency, bool noTrigger, bool hidden)
    : xmodule(view ? dynamic_cast<Module*>(view->mod()) : nullptr), xview(view), xposition(position),
      xfrequency(frequency), xwatch(false), xwatchNumber(0), xnoTrigger(noTrigger), xhidden(hidden),
      xtrigger(condition), xidentifier(++_nextBreakpointNumber) {
    enter();
}

Breakpoint::Breakpoint(View* view, const SourcePosition& position, long watchNumber, const char* expression,
                       long length, const std::string& address, const BreakPointFrequency& frequency)
    : xmodule(view ? dynamic_cast<Module*>(view->mod()) : nullptr), xview(view), xposition(position),
      xfrequency(frequency), xwatch(true), xwatchNumber(watchNumber), xnoTrigger(false),
      xtrigger(expression ? expression : ""), xwatchExpression(expression ? expression : ""),
      xwatchAddress(address), xwatchLength(length), xidentifier(++_nextBreakpointNumber) {
    enter();
}

Breakpoint::Breakpoint(const char* expression, long length, const BreakPointFrequency& frequency)
    : xmodule(nullptr), xview(nullptr), xfrequency(frequency), xwatch(true), xwatchNumber(0),
      xenabled(false), xnoTrigger(false), xtrigger(expression ? expression : ""),
      xwatchExpression(expression ? expression : ""), xwatchLength(length), xidentifier(++_nextBreakpointNumber) {
    xactive = false;
    enter();
}

Breakpoint::Breakpoint(Module* module, const ModView* view, const SourcePosition& position,
                       const BreakPointFrequency& frequency, bool watch, long watchNumber)
    : xmodule(module), xview(view), xposition(position), xfrequency(frequency), xwatch(watch),
      xwatchNumber(watchNumber), xidentifier(++_nextBreakpointNumber) {
    enter();
}

void Breakpoint::enter() {
    _breakList.push_back(this);
    if (xwatch) ++_xwatchCount;
    if (!xhidden) BreakpointManager::notify(this, BreakpointManager::statusSet);
}

Breakpoint::~Breakpoint() {
    _breakList.erase(std::remove(_breakList.begin(), _breakList.end(), this), _breakList.end());
    if (xwatch) --_xwatchCount;
    BreakpointManager::forget(this);
}

BreakManager* Breakpoint::manager() const { return BreakpointManager::first(); }

KarnMachine* Breakpoint::machine() const {
    if (!xmodule || !xmodule->program() || !xmodule->program()->job())
        throw NotInDebugEcp("breakpoint", name(), __FILE__, __LINE__);
    return xmodule->program()->job()->hostMachine();
}

void Breakpoint::setBreak(const View* view, const std::string& condition, const SourcePosition& position) {
    Module* module = view ? dynamic_cast<Module*>(view->mod()) : nullptr;
    if (!module || !module->program() || !module->program()->job())
        throw NotInDebugEcp("view", view ? view->typeName().text() : "", __FILE__, __LINE__);
    KarnMachine* m = module->program()->job()->hostMachine();
    if (condition.empty()) {
        m->addBreakpoint(view, position);
        return;
    }
    // The condition goes inside a debug command of one line: a line end would start another.
    if (condition.find_first_of("\r\n") != std::string::npos)
        throw InternalErrorException("a breakpoint condition of one line", __FILE__, __LINE__);
    // The results are not needed: the breakpoint stands at the line asked for.
    SubmitResult result = m->submitDebugCommand(view, "BREAK " + std::to_string(position.line(0)) + " WHEN " + condition);
    std::free(result.block());
}

void Breakpoint::resetWatch(const char* expression, long length) {
    const bool bind = xview == nullptr;
    if (bind) {
        KarnMachine* host = KarnMachine::current();
        JobInDebug* job = host ? host->currentJob() : nullptr;
        MoxFrame* stop = job ? job->moxThread()->stoppedAt() : nullptr;
        if (!stop) throw NoItemsEcp("threads", "a stopped", "state", __FILE__, __LINE__);
        ModView* view = stop->view();
        xview = view;
        xmodule = stop->module();
        const Position* at = static_cast<View*>(view)->currentPosition();
        xposition = SourcePosition(view, at ? at->line(0) : 1, 1);
    }
    try {
        const KarnMachine::WatchReply& reply = machine()->addWatch(xview, xposition, expression, length);
        if (reply.watchNumber == xwatchNumber && reply.address == xwatchAddress && reply.length == xwatchLength)
            return;
        xwatchNumber = reply.watchNumber;
        xwatchAddress = reply.address;
        xwatchLength = reply.length;
        xwatchExpression = expression ? expression : "";
    } catch (...) {
        if (bind) {
            xview = nullptr;
            xmodule = nullptr;
            xposition = SourcePosition();
        }
        throw;
    }
}

void Breakpoint::enable() {
    const bool usedUp = xfrequency.to() != 0 && xhitCount >= xfrequency.to();
    if (!xactive && !usedUp) {
        if (!xwatch) {
            setBreak(static_cast<const View*>(xview), xtrigger, xposition);
            xactive = true;
        } else {
            // The program and module the message names: the watch's, else where the thread stopped.
            Module* module = xmodule;
            if (!module)
                if (KarnMachine* host = KarnMachine::current())
                    if (MoxFrame* stop = host->currentJob()->moxThread()->stoppedAt()) module = stop->module();
            try {
                resetWatch(xwatchExpression.c_str(), xwatchLength);
                xactive = true;
            } catch (const BackendErrorEcp&) {
                const Program* program = module ? module->program() : nullptr;
                MessageHandler& messages = E_BrentaCooperativeDebugger::message_handler();
                if (program && program->isOPM())
                    messages.show(129, xwatchExpression.c_str(), program->fullName());
                else
                    messages.show(128, xwatchExpression.c_str(), program ? program->fullName() : "",
                                  module ? module->name() : "");
                return;
            }
        }
    }
    xenabled = true;
    BreakpointManager::notify(this, BreakpointManager::statusEnabled);
}

void Breakpoint::disable() {
    xenabled = false;
    BreakpointManager::notify(this, BreakpointManager::statusDisabled);
    if (xwatch && xview) {
        machine()->removeWatch(xview, xwatchNumber);
        xactive = false;
    }
}

namespace {
BreakPointFrequency frequencyOr(const BreakFrequency* f) {
    return f ? BreakPointFrequency(f->from(), f->every(), f->to()) : BreakPointFrequency::defaultFrequency();
}
}  // namespace

int Breakpoint::change(const Position* position, ModView* modView, const char* condition,
                       const BreakFrequency* frequency) {
    const bool noTrigger = condition == nullptr;
    std::string text = condition ? condition : "";
    if (text.find_first_not_of(' ') == std::string::npos) text.clear();
    View* view = static_cast<View*>(modView);
    View* own = const_cast<View*>(static_cast<const View*>(xview));
    const long line = position && position->numberOfPositions() ? position->line(0) : 0;
    bool takeOldOff = true;
    bool ended = false;
    if (view == own && line == xposition.line(0)) {
        if (!xactive || text != xtrigger) setBreak(own, text, xposition);
        takeOldOff = false;
    } else {
        SourcePosition place(view, line, 1);
        Breakpoint* there = nullptr;
        try {
            there = find(*view, place);
        } catch (const NoSuchItemEcp&) {
        }
        if (there) {
            if (!there->xactive || there->xtrigger != text) setBreak(view, text, place);
            if (there != this)
                remove(there);
            else
                takeOldOff = false;
        } else {
            bool executable = false;
            if (line >= 1 && line <= view->numberOfLines()) try {
                    ViewLineInfo* info = view->viewLineInfo();
                    executable = info && info->LineExecutable(line);
                } catch (const RangeErrorEcp&) {
                }
            if (!executable) return 1;
            setBreak(view, text, place);
        }
        if (takeOldOff && xactive) {
            try {
                machine()->removeBreakpoint(xview, xposition);
            } catch (const BackendErrorEcp&) {
            } catch (const ProgramEndedEcp&) {
                ended = true;
            }
        }
        xview = view;
        xmodule = dynamic_cast<Module*>(view->mod());
        xposition = place;
    }
    xenabled = true;
    xactive = true;
    xhitCount = 0;
    xtrigger = text;
    xnoTrigger = noTrigger;
    xfrequency = frequencyOr(frequency);
    BreakpointManager::notify(this, BreakpointManager::statusChanged);
    if (ended) throw ProgramEndedEcp(__FILE__, __LINE__);
    return 0;
}

int Breakpoint::changeWatch(const char* expression, long length, const BreakFrequency* frequency) {
    const std::string wanted = expression ? expression : "";
    if (wanted != xwatchExpression || length != xwatchLength) {
        const bool wasActive = xactive;
        if (xactive && xview) machine()->removeWatch(xview, xwatchNumber);
        try {
            resetWatch(expression, length);
            xenabled = true;
            xactive = true;
            xhitCount = 0;
        } catch (const BackendErrorEcp&) {
            if (!wasActive) return 2;
            try {
                resetWatch(xwatchExpression.c_str(), xwatchLength);
                return 2;
            } catch (const BackendErrorEcp&) {
                remove(this);
                return 3;
            }
        }
    }
    xfrequency = frequencyOr(frequency);
    BreakpointManager::notify(this, BreakpointManager::statusChanged);
    return 0;
}

namespace {
// A name up to its first blank, at most ten characters.
std::string upToBlank(const char* text) {
    std::string s(text ? text : "");
    return s.substr(0, std::min<std::size_t>(10, s.find(' ')));
}

// Both views belong to modules of one name in programs of one type, name and library.
bool sameModule(const Module* a, const Module* b) {
    if (!a || !b) return false;
    if (a == b) return true;
    const Program* p = a->program();
    const Program* q = b->program();
    return a->moduleName() == b->moduleName() && p && q && p->type() == q->type() && p->name() == q->name() &&
           p->library() == q->library();
}
}  // namespace

std::ostream& operator<<(std::ostream& out, const Breakpoint& b) {
    out << b.identifier() << ": ";
    const Module* m = b.module();
    const Program* p = m ? m->program() : nullptr;
    if (p) out << upToBlank(p->library().text()) << "/" << upToBlank(p->name().text());
    out << " " << upToBlank(m ? m->name() : "") << ":" << (b.position().numberOfPositions() ? b.position().line(0) : 0);
    const char* condition = b.trigger();
    if (condition && *condition) out << " WHEN " << condition;
    const View* v = static_cast<const View*>(b.view());
    if (v) out << " " << upToBlank(v->typeName().text()) << " view";
    return out;
}

const char* Breakpoint::name() const {
    if (xprintName.empty()) {
        std::ostringstream s;
        s << *this;
        xprintName = s.str();
    }
    return xprintName.c_str();
}

Breakpoint* Breakpoint::find(long number) {
    for (Breakpoint* b : _breakList)
        if (b->identifier() == number) return b;
    throw NoSuchItemEcp("Breakpoint", std::to_string(number).c_str(), __FILE__, __LINE__);
}

Breakpoint* Breakpoint::lookup(View& view, const SourcePosition& position, bool activeOnly) {
    Module* module = dynamic_cast<Module*>(view.mod());
    for (Breakpoint* b : _breakList) {
        if (!b->xview || !sameModule(b->xmodule, module)) continue;
        if (activeOnly && !b->xactive) continue;
        const View* from = static_cast<const View*>(b->xview);
        SourcePosition mapped = from == &view ? b->xposition : module->mapViewToView(from, &view, b->xposition);
        if (SourcePosition::match(mapped, position)) return b;
    }
    std::string name = "on line" + std::to_string(position.numberOfPositions() ? position.line(0) : 0);
    throw NoSuchItemEcp(activeOnly ? "Active breakpoint" : "breakpoint", name.c_str(), __FILE__, __LINE__);
}

Breakpoint* Breakpoint::find(View& view, const SourcePosition& position) { return lookup(view, position, false); }

Breakpoint* Breakpoint::findActive(View& view, const SourcePosition& position) {
    return lookup(view, position, true);
}

Breakpoint* Breakpoint::findWatch(long watchNumber) {
    for (Breakpoint* b : _breakList)
        if (b->xwatch && b->xwatchNumber == watchNumber) return b;
    throw NoSuchItemEcp("Watch number", std::to_string(watchNumber).c_str(), __FILE__, __LINE__);
}

void Breakpoint::remove(long number) { remove(find(number)); }

void Breakpoint::remove(Breakpoint* breakpoint) {
    if (!breakpoint) return;
    if (!breakpoint->xhidden) BreakpointManager::notify(breakpoint, BreakpointManager::statusDeleted);
    delete breakpoint;
}
