#pragma once
// Execution control and the call stack of the debugged job: Thread, Stack, Frame and the
// procedure entries of a module (Entry).
#include <memory>
#include <optional>
#include <string>

#include "model/model_fwd.h"
#include "model/watchable.h"

class Thread : public Watchable {
public:
    // The thread's events; state() answers one of them. The back end's thread takes 6 while it
    // takes in a stop report.
    enum Event : long {
        running = 0,
        stoppedAtBreak = 1,
        stoppedAtBreakFailure = 2,
        stoppedAtStepCompletion = 3,
        stoppedAtException = 4,
        halted = 5,
        refreshed = 6,
        currentFrameChanged = 7,
        ended = 8,
        runToSuccessful = 9,
        stoppedAtWatch = 10,
        stoppedAtWatchFailure = 11,
        stoppedAtEntry = 12,
        stoppedAtExit = 13,
        stoppedAtCall = 14,
        stoppedAtLabel = 15
    };

    const char* eventName(long event) const override;

    // Run and step operations, stoppedAt and stoppedAtWatchNumber raise AlreadyIsEcp ("job",
    // the job's name, "running or has ended") on a running or ended thread.
    virtual void continu() = 0;
    virtual long identifier() const = 0;
    virtual Process* process() const = 0;
    // Negative, without running, when the position's line is not executable.
    virtual int runTo(ModView* view, const Position* position) = 0;
    virtual unsigned char state() const = 0;
    // The host message of the last exception stop; none before one.
    virtual std::optional<std::string> unmonMessageID() const = 0;
    virtual std::optional<std::string> unmonMessageText() const = 0;
    virtual void stepInto(ModView* view, int count) = 0;
    virtual void stepIntoDelayedWait() = 0;
    virtual void stepOver(ModView* view, int count) = 0;
    virtual void run() = 0;
    virtual void waitForStop() = 0;
    // Owned by the thread.
    virtual Stack* getStack() = 0;
    virtual Frame* currentFrame() const = 0;
    // Fires currentFrameChanged.
    virtual void debugFrame(Frame* frame) = 0;
    virtual Frame* stoppedAt() = 0;
    virtual long stoppedAtWatchNumber() = 0;
    // 1 after a step, 0 after run or runTo.
    virtual int executionMode() const = 0;
};

class Stack : public Watchable {
public:
    // The call-stack column headings, fetched from the host once (back end).
    static const char* const* getColumnHeadings();
    static int numberColumns();

    // The frames of the last stop, newest first; a disabled stack raises NoSuchItemEcp with
    // "call stack" as kind and name.
    virtual std::unique_ptr<FrameList> listFrames() const = 0;
    // 0 while disabled.
    virtual int countTotalFrames() const = 0;
    virtual int countChangedFrames() const = 0;
    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual bool isEnabled() const = 0;
};

class Frame : public Watchable {
public:
    enum Event : long { refreshed = 0 };

    // Keeps the count and the array itself (not a copy: it must stay alive) for all frames; 0.
    static int setColumnHeadings(int count, const char* const* headings);
    static int columnHeadingCount();
    static const char* const* columnHeadings();

    const char* eventName(long event) const override;

    virtual const char* name() const = 0;
    // Owned by the frame; null when the frame has no position.
    virtual const Position* position() const = 0;
    virtual ModView* view() const = 0;
    virtual bool isViewable() const = 0;
    virtual bool makeViewable() = 0;
    // 1-based column; null when the frame has no text for it.
    virtual const char* columnData(int column) const = 0;

private:
    static int headingCount_;
    static const char* const* headings_;
};

class Entry : public Watchable {
public:
    virtual const char* name() const = 0;
    virtual const char* procedureName() const = 0;
    virtual const char* mangledName() const = 0;
    // The first (last) statement in the view, or in the module's current view when view is null;
    // null when unknown. New positions owned by the caller.
    virtual std::unique_ptr<Position> startingPosition(const ModView* view) = 0;
    virtual std::unique_ptr<Position> endingPosition(const ModView* view) = 0;
    virtual unsigned long modIdentifier() const = 0;
    virtual long processIdentifier() const = 0;
    virtual Mod* mod() const = 0;
    virtual bool isMain() const = 0;
};
