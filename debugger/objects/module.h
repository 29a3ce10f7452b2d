#pragma once
// A module of a program, as far as the stop interpretation needs one: its name, its statement
// view and the breakpoints set in it.
#include "model/simple_name.h"

class Breakpoint;
class ModView;
class SourcePosition;

class Module {
public:
    explicit Module(const SimpleName& name, const ModView* statementView = nullptr)
        : xname(name), xstatementView(statementView) {}
    virtual ~Module() = default;

    const SimpleName& moduleName() const { return xname; }
    const ModView* statementView() const { return xstatementView; }
    // The line breakpoint of this module set at the position of the view; NoSuchItemEcp
    // ("breakpoint") when none.
    Breakpoint* findBreakpoint(const SourcePosition& position, const ModView* view) const;

private:
    SimpleName xname;
    const ModView* xstatementView;
};
