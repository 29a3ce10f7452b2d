#include "objects/breakpoint.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>

#include "model/dbg_exception.h"
#include "objects/module.h"
#include "objects/program.h"
#include "views/view.h"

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
    _breakList.push_back(this);
}

Breakpoint::Breakpoint(Module* module, const ModView* view, const SourcePosition& position,
                       const BreakPointFrequency& frequency, bool watch, long watchNumber)
    : xmodule(module), xview(view), xposition(position), xfrequency(frequency), xwatch(watch),
      xwatchNumber(watchNumber), xidentifier(++_nextBreakpointNumber) {
    _breakList.push_back(this);
    if (xwatch) ++_xwatchCount;
}

Breakpoint::~Breakpoint() {
    _breakList.erase(std::remove(_breakList.begin(), _breakList.end(), this), _breakList.end());
    if (xwatch) --_xwatchCount;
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

void Breakpoint::remove(Breakpoint* breakpoint) { delete breakpoint; }
