#pragma once
// The one thread of the job in debug. Its run operations check the state, have the host machine
// send the request and wait for the next stop; the host machine reports each stop back through
// a notification, which records the stop frame, notifies the observers (the state reads 6
// meanwhile) and then takes the stop's state. Positions handed in are the thread's from then on.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "model/position.h"
#include "model/thread.h"
#include "model/watchable.h"
#include "objects/moxstack.h"

class JobInDebug;
class Module;
class Breakpoint;
class ModView;
class View;
class KarnMachine;
class MoxThread;

// Where the thread stopped: a position of the module's statement view, shown in its current view.
class MoxFrame : public Frame {
public:
    MoxFrame(MoxThread* thread, Module* module, std::unique_ptr<SourcePosition> stop, std::string text = "");
    const char* className() const override { return "MoxThread::MoxFrame"; }
    const char* name() const override;
    const Position* position() const override;
    ModView* view() const override;
    bool isViewable() const override { return true; }
    bool makeViewable() override { return true; }
    const char* columnData(int) const override { return nullptr; }
    Module* module() const { return xmodule; }
    const SourcePosition& stopPosition() const { return *xstop; }

private:
    MoxThread* xthread;
    Module* xmodule;
    std::unique_ptr<SourcePosition> xstop;
    mutable SourcePosition xviewPosition;
    mutable std::string xname;
    std::string xtext;
};

class MoxThread : public Thread {
public:
    MoxThread(JobInDebug* job, long identifier)
        : xjob(job), xidentifier(identifier), xstack(std::make_unique<MoxStack>(this)) {}
    ~MoxThread() override;
    MoxThread(const MoxThread&) = delete;
    MoxThread& operator=(const MoxThread&) = delete;

    const char* className() const override { return "MoxThread"; }

    JobInDebug* job() const { return xjob; }
    long identifier() const override { return xidentifier; }
    Process* process() const override;
    unsigned char state() const override { return xstate; }
    // Neither running, recording a stop nor ended.
    bool isStopped() const;
    // 1 while stepping, 0 after a run.
    int executionMode() const override { return xexecutionMode; }
    void setExecutionMode(int mode) { xexecutionMode = mode; }

    // ---- run operations: AlreadyIsEcp ("job", the job's name, a state text) in a wrong state
    void continu() override;
    void run() override;
    void stepInto(ModView* view, int count) override;
    void stepOver(ModView* view, int count) override;
    // A one-statement step into the current view of the current program's module, in any state
    // and without waiting.
    void stepIntoDelayedWait() override;
    void waitForStop() override;
    // Runs until the line of the view, with a breakpoint of the thread's own there for one
    // continue: 0 when run (state 9 when it stopped there), -1 for a line that is not
    // executable (nothing sent). The breakpoints at the line are put back afterwards, also when
    // the run ends with an exception.
    int runTo(ModView* view, const Position* position) override;

    // ---- queries of a stopped thread ---------------------------------------------------------
    MoxFrame* stoppedAt() const;
    long stoppedAtWatchNumber() const;
    MoxFrame* stoppedAt() override { return std::as_const(*this).stoppedAt(); }
    long stoppedAtWatchNumber() override { return std::as_const(*this).stoppedAtWatchNumber(); }
    Frame* currentFrame() const override { return xcurrentFrame; }
    void debugFrame(Frame* frame) override;
    // Only at an exception stop.
    std::optional<std::string> unmonMessageID() const override;
    std::optional<std::string> unmonMessageText() const override;

    // ---- told by the host machine ------------------------------------------------------------
    virtual void unmonitoredExceptionHit(Module* module, SourcePosition* position);
    virtual void stepCompleted(Module* module, SourcePosition* position);
    virtual void breakpointHit(Breakpoint* breakpoint);
    virtual void breakConditionFailure(Breakpoint* breakpoint);
    virtual void watchHit(Breakpoint* watch, const ModView* view, const SourcePosition& position);
    virtual void watchExpressionFailure(Breakpoint* watch, const ModView* view,
                                        const SourcePosition& position);
    virtual void boundpgmEnded();
    // The machine is about to resume the program: the stop is over.
    virtual void continueStarted();

    Breakpoint* stoppedBreak() const { return xbreak; }
    // The call stack, owned by the thread.
    MoxStack* getStack() const { return xstack.get(); }
    MoxStack* getStack() override { return xstack.get(); }

private:
    KarnMachine* machine() const;
    const char* jobName() const;
    void wrongState(const char* text) const;
    void statementStop(unsigned char event, Module* module, SourcePosition* position);
    void viewStop(unsigned char event, Breakpoint* brk, const ModView* view, const SourcePosition& position,
                  long stopNumber);

    JobInDebug* xjob;
    long xidentifier;
    unsigned char xstate = Thread::running;
    int xexecutionMode = 1;
    Breakpoint* xbreak = nullptr;
    std::unique_ptr<MoxFrame> xstopFrame;
    Frame* xcurrentFrame = nullptr;
    long xstopNumber = 0;
    std::unique_ptr<MoxStack> xstack;
};
