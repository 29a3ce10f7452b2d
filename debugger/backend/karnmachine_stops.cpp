// The host machine's members that stand on the debug objects: putting a job into debug and
// taking it out, and the interpretation of a host stop (which breakpoint or watch stopped,
// whether its hit frequency stops this time, what the thread is told).
#include <memory>

#include "backend/karnbackend.h"
#include "model/dbg_exception.h"
#include "model/position.h"
#include "objects/breakpoint.h"
#include "objects/jobindebug.h"
#include "objects/module.h"
#include "objects/moxthread.h"
#include "objects/program.h"

void KarnMachine::debugJob(const SimpleName& jobName, const SimpleName& user, const JobNumber& number) {
    coherenceCheck(__FILE__, __LINE__);
    if (!connected()) throw ConnectionEcp(314, name(), __FILE__, __LINE__);
    if (jobInDebug()) throw AlreadyIsEcp("job", jobInDebug()->name(), "in debug mode", __FILE__, __LINE__);
    setJobInDebug(new JobInDebug(jobName, user, number, JobStatus(), this));
    notifyObservers(processAdded);
    coherenceCheck(__FILE__, __LINE__);
}

void KarnMachine::unDebugJob() {
    coherenceCheck(__FILE__, __LINE__);
    if (!connected()) throw ConnectionEcp(314, name(), __FILE__, __LINE__);
    if (!jobInDebug()) throw AlreadyIsEcp("job", "", "undebugged", __FILE__, __LINE__);
    notifyObservers(processRemoved);
    // The job goes even when ending its debugging on the host fails.
    std::unique_ptr<Job> job(jobInDebug());
    try {
        endRemoteDebug();
    } catch (...) {
        setJobInDebug(nullptr);
        throw;
    }
    setJobInDebug(nullptr);
}

void KarnBackend::debugProcess(Process* process) {
    if (!process) throw NoSuchItemEcp("job", "", __FILE__, __LINE__);
    debugJob(SimpleName(process->name()), SimpleName(process->userName()),
             JobNumber(process->identifier()));
}

void KarnBackend::undebugProcess(Process* process) {
    if (!connected()) throw ConnectionEcp(314, name(), __FILE__, __LINE__);
    if (!process || process == currentProcess()) {
        unDebugJob();
        return;
    }
    throw AlreadyIsEcp("job", "", "undebugged", __FILE__, __LINE__);
}

void KarnMachine::pgmEnded(MoxThread* thread) {
    JobInDebug* job = currentJob();
    if (!thread || thread != job->moxThread())
        throw InternalErrorException("stopped thread!=xjobInDebug->currentThread()", __FILE__, __LINE__);
    thread->boundpgmEnded();
}

namespace {
// The frequency test of a breakpoint or watch whose frequency is not the default: counts the
// hit and answers whether this hit stops.
bool frequencyStops(Breakpoint& b) {
    std::uint32_t n = ++b.xhitCount;
    const BreakPointFrequency& f = *b.frequency();
    if (n == f.from()) return true;
    return n > f.from() && (f.to() == 0 || n <= f.to()) && (n - f.from()) % f.every() == 0;
}

bool endReached(const Breakpoint& b) { return b.frequency()->to() != 0 && b.xhitCount >= b.frequency()->to(); }
}  // namespace

void KarnMachine::handleStop(MoxThread* thread, Program* program, const SimpleName& moduleName,
                             unsigned char reason, const long* statements, int statementCount,
                             long watchNumber) {
    Module* module = program->findModule(moduleName);
    const ModView* view = module->statementView();
    SourcePosition position;
    position.setView(view);
    for (int i = 0; i < statementCount; ++i) position.addPair(statements[i], 1);

    Breakpoint* b = nullptr;
    try {
        if (reason == stopBreakpoint || reason == stopBreakConditionFailure)
            b = module->findBreakpoint(position, view);
        else if (reason == stopWatch || reason == stopWatchExpressionFailure)
            b = Breakpoint::findWatch(watchNumber);
    } catch (const NoSuchItemEcp&) {
        // A stop at a breakpoint the engine does not know is not reported.
        xstopNotReported = true;
        return;
    }

    // Takes the breakpoint (watch) off the host; a refusal leaves it as it is.
    auto takeOff = [&](bool watch) {
        try {
            if (watch)
                removeWatch(b->view(), b->watchNumber());
            else
                removeBreakpoint(b->view(), b->position());
            b->xactive = false;
        } catch (const BackendErrorEcp&) {
        }
    };
    auto takeOffAtEnd = [&](bool watch) {
        if (!endReached(*b)) return;
        try {
            takeOff(watch);
        } catch (const ProgramEndedEcp&) {
            xstopNotReported = false;
            throw;
        }
    };
    const bool everyHit = b && *b->frequency() == BreakPointFrequency::defaultFrequency();
    if (b && b->isWatch() && !b->abled() && (reason == stopWatch || reason == stopWatchExpressionFailure)) {
        // A disabled watch the host kept (its clearing was refused): taken off again, not shown.
        takeOff(true);
        xstopNotReported = true;
        return;
    }

    switch (reason) {
        case stopUnmonitoredException:
            thread->unmonitoredExceptionHit(module, new SourcePosition(position));
            break;
        case stopStepCompleted:
            thread->stepCompleted(module, new SourcePosition(position));
            break;
        case stopBreakpoint:
            if (!b->abled()) {
                takeOff(false);
                xstopNotReported = true;
            } else if (everyHit) {
                thread->breakpointHit(b);
            } else {
                if (frequencyStops(*b))
                    thread->breakpointHit(b);
                else
                    xstopNotReported = true;
                takeOffAtEnd(false);
            }
            break;
        case stopBreakConditionFailure:
            if (b->abled()) {
                thread->breakConditionFailure(b);
            } else {
                takeOff(false);
                xstopNotReported = true;
            }
            break;
        case stopWatch:
            if (everyHit) {
                thread->watchHit(b, view, position);
            } else {
                if (frequencyStops(*b))
                    thread->watchHit(b, view, position);
                else if (thread->executionMode() == 1)
                    thread->stepCompleted(module, new SourcePosition(position));
                else
                    xstopNotReported = true;
                takeOffAtEnd(true);
            }
            break;
        case stopWatchExpressionFailure:
            thread->watchExpressionFailure(b, view, position);
            break;
        default:
            throw InternalErrorException("Unknown stop reason hit", __FILE__, __LINE__);
    }
}

Program* KarnMachine::stoppedAt(MoxThread* thread, const SimpleName& library, const SimpleName& programName,
                                const SimpleName& type, const SimpleName& moduleName) {
    JobInDebug* job = currentJob();
    if (!thread || thread != job->moxThread())
        throw InternalErrorException("stopped thread!=xjobInDebug->currentThread()", __FILE__, __LINE__);
    Program* program = nullptr;
    try {
        program = job->findProgram(library, programName, type);
    } catch (const NoSuchItemEcp&) {
    } catch (const NoItemsEcp&) {
    }
    if (!program) {
        // A program the engine has not seen yet: it is put into debug (and made current).
        unsigned char existed = 0;
        if (type == SimpleName("*PGM"))
            job->debugProgram(library, library, programName, existed);
        else
            job->debugServiceProgram(library, library, programName, existed);
        program = job->findProgram(library, programName, type);
    } else {
        job->setCurrentProgram(program);
    }
    program->findModule(moduleName)->registerAllViews();
    return program;
}
