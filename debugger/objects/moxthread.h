#pragma once
// The one thread of the job in debug, as far as the host machine tells it of stops: each
// notification records the thread's new state (a Thread event number) and what it stopped at.
// Positions handed in are the thread's from then on.
#include <memory>

#include "model/position.h"
#include "model/thread.h"

class JobInDebug;
class Module;
class Breakpoint;
class ModView;

class MoxThread {
public:
    MoxThread(JobInDebug* job, long identifier) : xjob(job), xidentifier(identifier) {}
    virtual ~MoxThread() = default;
    MoxThread(const MoxThread&) = delete;
    MoxThread& operator=(const MoxThread&) = delete;

    JobInDebug* job() const { return xjob; }
    long identifier() const { return xidentifier; }
    unsigned char state() const { return xstate; }
    // 1 while stepping, 0 after a run.
    virtual int executionMode() const { return xexecutionMode; }
    void setExecutionMode(int mode) { xexecutionMode = mode; }

    virtual void unmonitoredExceptionHit(Module* module, SourcePosition* position);
    virtual void stepCompleted(Module* module, SourcePosition* position);
    virtual void breakpointHit(Breakpoint* breakpoint);
    virtual void breakConditionFailure(Breakpoint* breakpoint);
    virtual void watchHit(Breakpoint* watch, const ModView* view, const SourcePosition& position);
    virtual void watchExpressionFailure(Breakpoint* watch, const ModView* view,
                                        const SourcePosition& position);
    virtual void boundpgmEnded();
    // The program runs again: the stop is over.
    virtual void running();

    Breakpoint* stoppedBreak() const { return xbreak; }
    const SourcePosition* stoppedPosition() const { return xposition.get(); }

private:
    void stop(unsigned char state, Breakpoint* brk, std::unique_ptr<SourcePosition> position);

    JobInDebug* xjob;
    long xidentifier;
    unsigned char xstate = Thread::running;
    int xexecutionMode = 0;
    Breakpoint* xbreak = nullptr;
    std::unique_ptr<SourcePosition> xposition;
};
