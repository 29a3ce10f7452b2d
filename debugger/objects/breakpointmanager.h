#pragma once
// The debugger's one breakpoint manager. Setting breakpoints and watches on the host comes with
// the host breakpoints; until then the manager holds none, answers lookups with none, makes
// frequencies, and refuses to set a break with UnimplementedEcp.
#include "model/breaks.h"

class BreakpointManager : public BreakManager {
public:
    BreakpointManager() = default;
    const char* className() const override { return "BreakpointManager"; }

    Break* add(int& result, const Position* position, ModView* view, const char* condition,
               const BreakFrequency* frequency) override;
    Break* addWatch(int& result, ModView* view, const Position* position, const char* expression,
                    long length, const BreakFrequency* frequency) override;
    Break* addWatch(int& result, const char* expression, long length,
                    const BreakFrequency* frequency) override;
    Break* changedBreak() const override { return xchanged; }
    Break* currentBreak() const override { return xcurrent; }
    void debugBreak(Break* brk) override;
    Break* find(long) const override { return nullptr; }
    Break* find(const ModView*, const Position*) const override { return nullptr; }
    Break* findWatch(long) const override { return nullptr; }
    void remove(long) override {}
    void remove(Break*) override {}
    void removeAll() override {}
    void enableAll() override {}
    void disableAll() override {}
    std::unique_ptr<BreakFrequency> createFrequency(int& result, std::uint32_t from,
                                                    std::uint32_t every, std::uint32_t to) override;

private:
    Break* xchanged = nullptr;
    Break* xcurrent = nullptr;
};
