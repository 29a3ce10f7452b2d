#pragma once
// A breakpoint or watch of the back end: the module and view it is set in, its position (a
// watch: its host number), its condition, whether it is enabled and active on the host, its hit
// frequency and hit count. Every breakpoint stands in one list of the process, in the order of
// creation, and takes the next number of the process (never reused); the list is the index by
// number, by position and by the host's watch number.
#include <cstdint>
#include <iosfwd>
#include <string>

#include "model/containers.h"
#include "model/position.h"
#include "objects/breakpointfrequency.h"

class Module;
class ModView;
class View;

class Breakpoint {
public:
    // A line breakpoint of a view (its module is the view's).
    Breakpoint(View* view, const SourcePosition& position, const std::string& condition,
               const BreakPointFrequency& frequency, bool noTrigger, bool hidden);
    Breakpoint(Module* module, const ModView* view, const SourcePosition& position,
               const BreakPointFrequency& frequency = BreakPointFrequency(), bool watch = false,
               long watchNumber = 0);
    virtual ~Breakpoint();
    Breakpoint(const Breakpoint&) = delete;
    Breakpoint& operator=(const Breakpoint&) = delete;

    long identifier() const { return xidentifier; }
    bool abled() const { return xenabled; }
    void enable() { xenabled = true; }
    void disable() { xenabled = false; }
    bool isWatch() const { return xwatch; }
    bool hidden() const { return xhidden; }
    long watchNumber() const { return xwatchNumber; }
    Module* module() const { return xmodule; }
    const ModView* view() const { return xview; }
    const SourcePosition& position() const { return xposition; }
    const BreakPointFrequency& frequency() const { return xfrequency; }
    // The condition; none when the creator gave none.
    const char* trigger() const { return xnoTrigger ? nullptr : xtrigger.c_str(); }
    const std::string& watchExpression() const { return xwatchExpression; }
    void setWatchExpression(const std::string& e) { xwatchExpression = e; }
    // The printed form, built on the first call and kept.
    const char* name() const;

    // NoSuchItemEcp when nothing matches.
    static Breakpoint* find(long number);
    // The first listed breakpoint at the position of the view, in any view of the same module
    // whose lines map to it.
    static Breakpoint* find(View& view, const SourcePosition& position);
    static Breakpoint* findActive(View& view, const SourcePosition& position);
    static Breakpoint* findWatch(long watchNumber);
    static void remove(long number);
    static void remove(Breakpoint* breakpoint);
    static bool anyWatches() { return _xwatchCount > 0; }
    static const PointerList<Breakpoint>& breakList() { return _breakList; }

    // Hits counted by the frequency test; set on the host.
    std::uint32_t xhitCount = 0;
    bool xactive = true;

private:
    static Breakpoint* lookup(View& view, const SourcePosition& position, bool activeOnly);

    static PointerList<Breakpoint> _breakList;
    static long _nextBreakpointNumber;
    static long _xwatchCount;
    Module* xmodule;
    const ModView* xview;
    SourcePosition xposition;
    BreakPointFrequency xfrequency;
    bool xwatch;
    long xwatchNumber;
    bool xenabled = true;
    bool xnoTrigger = true;
    bool xhidden = false;
    std::string xtrigger;
    std::string xwatchExpression;
    long xidentifier;
    mutable std::string xprintName;
};

std::ostream& operator<<(std::ostream& out, const Breakpoint& breakpoint);
