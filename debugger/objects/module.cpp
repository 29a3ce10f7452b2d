#include "objects/module.h"

#include "model/dbg_exception.h"
#include "model/position.h"
#include "objects/breakpoint.h"

Breakpoint* Module::findBreakpoint(const SourcePosition& position, const ModView* view) const {
    for (Breakpoint* b : Breakpoint::breakList())
        if (!b->isWatch() && b->module() == this && b->view() == view &&
            SourcePosition::match(b->position(), position))
            return b;
    throw NoSuchItemEcp("breakpoint", xname.text(), __FILE__, __LINE__);
}
