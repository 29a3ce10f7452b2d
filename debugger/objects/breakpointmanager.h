#pragma once
// The debugger's one breakpoint manager: it sets line breakpoints and watches on the host and
// makes their records, finds, removes, enables and disables them, and makes frequencies. Every
// change of a breakpoint is announced through it (notify): its observers see the event of the
// status with changedBreak() naming the breakpoint.
#include "model/breaks.h"
#include "model/containers.h"

class Breakpoint;

class BreakpointManager : public BreakManager {
public:
    enum BreakStatusNotification : int {
        statusSet = 0,
        statusDeleted = 1,
        statusEnabled = 2,
        statusDisabled = 3,
        statusChanged = 4
    };

    BreakpointManager();
    ~BreakpointManager() override;
    BreakpointManager(const BreakpointManager&) = delete;
    BreakpointManager& operator=(const BreakpointManager&) = delete;
    const char* className() const override { return "BreakpointManager"; }

    // Result 2 for a line outside the view or not executable, 1 when a line breakpoint stands
    // there already (in any view of the module); else set on the host first, then made.
    Break* add(int& result, const Position* position, ModView* view, const char* condition,
               const BreakFrequency* frequency) override;
    // Set on the host at the line (executable or not; 2 outside the view), then made.
    Break* addWatch(int& result, ModView* view, const Position* position, const char* expression,
                    long length, const BreakFrequency* frequency) override;
    // Made unbound and disabled; nothing is sent.
    Break* addWatch(int& result, const char* expression, long length,
                    const BreakFrequency* frequency) override;
    Break* changedBreak() const override;
    Break* currentBreak() const override;
    void debugBreak(Break* brk) override;
    Break* find(long identifier) const override;
    Break* find(const ModView* view, const Position* position) const override;
    Break* findWatch(long watchNumber) const override;
    void remove(long identifier) override;
    void remove(Break* brk) override;
    void removeAll() override;
    void enableAll() override;
    void disableAll() override;
    std::unique_ptr<BreakFrequency> createFrequency(int& result, std::uint32_t from,
                                                    std::uint32_t every, std::uint32_t to) override;

    // Removes every unbound watch, sending nothing.
    static void removeAllUnqualified();

    // Tells every manager: each records the breakpoint and notifies its observers with the
    // status as event. An unknown status raises InternalErrorException.
    static void notify(Breakpoint* breakpoint, int status);
    // The first manager made and not destroyed; null without one.
    static BreakpointManager* first();
    // A breakpoint being destroyed is no longer the changed or the current break.
    static void forget(const Breakpoint* breakpoint);

private:
    Breakpoint* xchangedBreak = nullptr;
    Break* xcurrentBreak = nullptr;
    static PointerList<BreakpointManager> _managers;
};
