#include "objects/breakpoint.h"

#include <algorithm>
#include <string>

#include "model/dbg_exception.h"

PointerList<Breakpoint> Breakpoint::_breakList;

const BreakPointFrequency& BreakPointFrequency::defaultFrequency() {
    static const BreakPointFrequency every(1, 1, 0);
    return every;
}

Breakpoint::Breakpoint(Module* module, const ModView* view, const SourcePosition& position,
                       const BreakPointFrequency& frequency, bool watch, long watchNumber)
    : xmodule(module), xview(view), xposition(position), xfrequency(frequency), xwatch(watch),
      xwatchNumber(watchNumber) {
    _breakList.push_back(this);
}

Breakpoint::~Breakpoint() {
    _breakList.erase(std::remove(_breakList.begin(), _breakList.end(), this), _breakList.end());
}

Breakpoint* Breakpoint::findWatch(long watchNumber) {
    for (Breakpoint* b : _breakList)
        if (b->xwatch && b->xwatchNumber == watchNumber) return b;
    throw NoSuchItemEcp("watch", std::to_string(watchNumber).c_str(), __FILE__, __LINE__);
}
