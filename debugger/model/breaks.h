#pragma once
// Breakpoints and watches (Break), the debugger's one BreakManager, and how often a break stops
// (BreakFrequency). The manager owns the breaks; frequencies from createFrequency belong to the
// caller, and a break keeps its own copy of the frequency it was given.
#include <cstdint>
#include <memory>

#include "model/model_fwd.h"
#include "model/watchable.h"

class BreakFrequency {
public:
    virtual ~BreakFrequency() = default;
    // The first hit that stops (at least 1).
    virtual std::uint32_t from() const = 0;
    // Stop on every n-th hit after that (at least 1).
    virtual std::uint32_t every() const = 0;
    // The last hit that may stop; 0 means no end.
    virtual std::uint32_t to() const = 0;

    // The stopping rule for hit number n: n equals from, or n lies after from and not after to
    // (any n when to is 0) and n - from is a multiple of every.
    static bool stopsAt(const BreakFrequency& f, std::uint32_t hit);
};

class Break : public Watchable {
public:
    enum Kind : unsigned char { lineBreak = 0, watch = 1 };

    virtual bool abled() const = 0;
    virtual void disable() = 0;
    virtual void enable() = 0;
    // Greater than 0.
    virtual long identifier() const = 0;
    virtual const char* name() const = 0;
    virtual BreakManager* manager() const = 0;
    virtual ModView* modView() const = 0;
    // Owned by the break.
    virtual const Position* pos() const = 0;
    // The condition of a conditional breakpoint, or null.
    virtual const char* trigger() const = 0;
    // Owned by the break.
    virtual const BreakFrequency* frequency() const = 0;
    virtual unsigned char type() const = 0;
    virtual const char* watchExpression() const = 0;
    virtual long watchAddress() const = 0;
    virtual long watchLength() const = 0;
    // 0 changed, 1 the host refused the new setting.
    virtual int change(const Position* position, ModView* view, const char* condition,
                       const BreakFrequency* frequency) = 0;
    // 0 changed, 2 refused and the old watch set again, 3 refused and the old one lost.
    virtual int changeWatch(const char* expression, long length,
                            const BreakFrequency* frequency) = 0;
};

class BreakManager : public Watchable {
public:
    enum Event : long {
        added = 0,
        deleted = 1,
        enabled = 2,
        disabled = 3,
        changed = 4,
        currentBreakChanged = 5
    };
    // Results of add: set, one already stands there, the line is not executable.
    enum AddResult : int { addSet = 0, addExists = 1, addNotExecutable = 2 };

    const char* eventName(long event) const override;

    // Null when not set (result 1 or 2); fires added.
    virtual Break* add(int& result, const Position* position, ModView* view,
                       const char* condition, const BreakFrequency* frequency) = 0;
    virtual Break* addWatch(int& result, ModView* view, const Position* position,
                            const char* expression, long length,
                            const BreakFrequency* frequency) = 0;
    virtual Break* addWatch(int& result, const char* expression, long length,
                            const BreakFrequency* frequency) = 0;
    // The break of the last notification.
    virtual Break* changedBreak() const = 0;
    virtual Break* currentBreak() const = 0;
    // Fires currentBreakChanged.
    virtual void debugBreak(Break* brk) = 0;
    virtual Break* find(long identifier) const = 0;
    virtual Break* find(const ModView* view, const Position* position) const = 0;
    virtual Break* findWatch(long watchNumber) const = 0;
    // A number not in use changes nothing.
    virtual void remove(long identifier) = 0;
    // Takes an enabled break off the host, drops and destroys it; fires deleted.
    virtual void remove(Break* brk) = 0;
    virtual void removeAll() = 0;
    virtual void enableAll() = 0;
    virtual void disableAll() = 0;
    // A new frequency owned by the caller, or null with result 1 (from 0), 3 (to not 0 and
    // below from) or 2 (every 0); result 0 on success.
    virtual std::unique_ptr<BreakFrequency> createFrequency(int& result, std::uint32_t from,
                                                            std::uint32_t every,
                                                            std::uint32_t to) = 0;

    // The checks of createFrequency in their order: the result it must give.
    static int frequencyResult(std::uint32_t from, std::uint32_t every, std::uint32_t to);
};
