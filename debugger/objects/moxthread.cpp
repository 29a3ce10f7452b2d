#include "objects/moxthread.h"

void MoxThread::stop(unsigned char state, Breakpoint* brk, std::unique_ptr<SourcePosition> position) {
    xstate = state;
    xbreak = brk;
    xposition = std::move(position);
}

void MoxThread::unmonitoredExceptionHit(Module*, SourcePosition* position) {
    stop(Thread::stoppedAtException, nullptr, std::unique_ptr<SourcePosition>(position));
}

void MoxThread::stepCompleted(Module*, SourcePosition* position) {
    stop(Thread::stoppedAtStepCompletion, nullptr, std::unique_ptr<SourcePosition>(position));
}

void MoxThread::breakpointHit(Breakpoint* breakpoint) {
    stop(Thread::stoppedAtBreak, breakpoint, nullptr);
}

void MoxThread::breakConditionFailure(Breakpoint* breakpoint) {
    stop(Thread::stoppedAtBreakFailure, breakpoint, nullptr);
}

void MoxThread::watchHit(Breakpoint* watch, const ModView*, const SourcePosition& position) {
    stop(Thread::stoppedAtWatch, watch, std::make_unique<SourcePosition>(position));
}

void MoxThread::watchExpressionFailure(Breakpoint* watch, const ModView*,
                                       const SourcePosition& position) {
    stop(Thread::stoppedAtWatchFailure, watch, std::make_unique<SourcePosition>(position));
}

void MoxThread::boundpgmEnded() { stop(Thread::ended, nullptr, nullptr); }

void MoxThread::running() { stop(Thread::running, nullptr, nullptr); }
