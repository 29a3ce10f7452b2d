#pragma once
// A breakpoint or watch of the back end: the module and view it is set in, its position (a
// watch: its host number), its condition, whether it is enabled and active on the host, its hit
// frequency and hit count. Every breakpoint stands in one list of the process, in the order of
// creation, and takes the next number of the process (never reused); the list is the index by
// number, by position and by the host's watch number.
#include <cstdint>
#include <cstdlib>
#include <iosfwd>
#include <string>

#include "model/breaks.h"
#include "model/containers.h"
#include "model/position.h"
#include "objects/breakpointfrequency.h"

class KarnMachine;
class Module;
class ModView;
class View;

class Breakpoint : public Break {
public:
    // A line breakpoint of a view (its module is the view's); reported set unless hidden.
    Breakpoint(View* view, const SourcePosition& position, const std::string& condition,
               const BreakPointFrequency& frequency, bool noTrigger, bool hidden);
    // A watch the host set on a view, with the host's number, length and address text.
    Breakpoint(View* view, const SourcePosition& position, long watchNumber, const char* expression,
               long length, const std::string& address, const BreakPointFrequency& frequency);
    // A watch not bound to a view yet: disabled and not on the host until it is enabled.
    Breakpoint(const char* expression, long length, const BreakPointFrequency& frequency);
    // A record of a module's view as it stands on the host, with no condition (a watch with the
    // host's number).
    Breakpoint(Module* module, const ModView* view, const SourcePosition& position,
               const BreakPointFrequency& frequency = BreakPointFrequency(), bool watch = false,
               long watchNumber = 0);
    ~Breakpoint() override;
    Breakpoint(const Breakpoint&) = delete;
    Breakpoint& operator=(const Breakpoint&) = delete;

    const char* className() const override { return "Breakpoint"; }

    // ---- Break ---------------------------------------------------------------------------
    bool abled() const override { return xenabled; }
    // Sets it on the host again unless it is active or used up; a watch the host refuses shows
    // message 128 (129 for an OPM program) and stays disabled. Reported enabled.
    void enable() override;
    // Reported disabled first; a watch on a view is then cleared on the host.
    void disable() override;
    long identifier() const override { return xidentifier; }
    // The printed form, built on the first call and kept.
    const char* name() const override;
    BreakManager* manager() const override;
    ModView* modView() const override { return const_cast<ModView*>(xview); }
    const Position* pos() const override { return &xposition; }
    // The condition; none when the creator gave none.
    const char* trigger() const override { return xnoTrigger ? nullptr : xtrigger.c_str(); }
    const BreakPointFrequency* frequency() const override { return &xfrequency; }
    unsigned char type() const override { return xwatch ? Break::watch : Break::lineBreak; }
    const char* watchExpression() const override { return xwatchExpression.c_str(); }
    long watchAddress() const override { return std::strtol(xwatchAddress.c_str(), nullptr, 16); }
    long watchLength() const override { return xwatchLength; }
    // 1 when the new line cannot take a breakpoint (nothing changes); else moved or given the
    // new condition on the host, the breakpoint at the new line replaced, the hit count reset.
    int change(const Position* position, ModView* view, const char* condition,
               const BreakFrequency* frequency) override;
    // 2 refused (the old watch set again), 3 refused twice (the watch is gone).
    int changeWatch(const char* expression, long length, const BreakFrequency* frequency) override;

    // ---- the record ------------------------------------------------------------------------
    bool isWatch() const { return xwatch; }
    bool hidden() const { return xhidden; }
    long watchNumber() const { return xwatchNumber; }
    const std::string& watchAddressText() const { return xwatchAddress; }
    Module* module() const { return xmodule; }
    const ModView* view() const { return xview; }
    const SourcePosition& position() const { return xposition; }
    void setWatchExpression(const std::string& e) { xwatchExpression = e; }

    // Sets a line breakpoint on the host for the view: "BREAK n WHEN c" with a condition, else
    // a plain one. A condition holding a line end is refused (BadArgumentEcp) before anything
    // is sent.
    static void setBreak(const View* view, const std::string& condition, const SourcePosition& position);
    // Sets the watch on the host again and takes the host's number, address and length; an
    // unbound watch is bound first to where the thread stopped, and unbound again on failure.
    void resetWatch(const char* expression, long length);

    // NoSuchItemEcp when nothing matches.
    static Breakpoint* find(long number);
    // The first listed breakpoint at the position of the view, in any view of the same module
    // whose lines map to it.
    static Breakpoint* find(View& view, const SourcePosition& position);
    static Breakpoint* findActive(View& view, const SourcePosition& position);
    static Breakpoint* findWatch(long watchNumber);
    static void remove(long number);
    // Reported deleted unless hidden, then destroyed; nothing is sent to the host.
    static void remove(Breakpoint* breakpoint);
    static bool anyWatches() { return _xwatchCount > 0; }
    static const PointerList<Breakpoint>& breakList() { return _breakList; }

    // Hits counted by the frequency test; set on the host.
    std::uint32_t xhitCount = 0;
    bool xactive = true;

private:
    static Breakpoint* lookup(View& view, const SourcePosition& position, bool activeOnly);
    void enter();
    KarnMachine* machine() const;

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
    std::string xwatchAddress;
    long xwatchLength = 0;
    long xidentifier;
    mutable std::string xprintName;
};

std::ostream& operator<<(std::ostream& out, const Breakpoint& breakpoint);
