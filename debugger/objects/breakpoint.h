#pragma once
// A breakpoint or watch of the back end, as far as the stop interpretation needs one: the
// module and view it is set in, its position (a watch: its host number), whether it is enabled
// and active on the host, its hit frequency and hit count. Every breakpoint stands in one list
// of the process, from which a watch is found by its host number.
#include <cstdint>
#include <string>

#include "model/containers.h"
#include "model/position.h"
#include "objects/breakpointfrequency.h"

class Module;
class ModView;

class Breakpoint {
public:
    Breakpoint(Module* module, const ModView* view, const SourcePosition& position,
               const BreakPointFrequency& frequency = BreakPointFrequency(), bool watch = false,
               long watchNumber = 0);
    virtual ~Breakpoint();
    Breakpoint(const Breakpoint&) = delete;
    Breakpoint& operator=(const Breakpoint&) = delete;

    bool abled() const { return xenabled; }
    void enable() { xenabled = true; }
    void disable() { xenabled = false; }
    bool isWatch() const { return xwatch; }
    long watchNumber() const { return xwatchNumber; }
    Module* module() const { return xmodule; }
    const ModView* view() const { return xview; }
    const SourcePosition& position() const { return xposition; }
    const BreakPointFrequency& frequency() const { return xfrequency; }
    const std::string& watchExpression() const { return xwatchExpression; }
    void setWatchExpression(const std::string& e) { xwatchExpression = e; }

    // The watch the host numbers so; NoSuchItemEcp ("watch", the number) when none.
    static Breakpoint* findWatch(long watchNumber);
    static const PointerList<Breakpoint>& breakList() { return _breakList; }

    // Hits counted by the frequency test; set on the host.
    std::uint32_t xhitCount = 0;
    bool xactive = true;

private:
    static PointerList<Breakpoint> _breakList;
    Module* xmodule;
    const ModView* xview;
    SourcePosition xposition;
    BreakPointFrequency xfrequency;
    bool xwatch;
    long xwatchNumber;
    bool xenabled = true;
    std::string xwatchExpression;
};
