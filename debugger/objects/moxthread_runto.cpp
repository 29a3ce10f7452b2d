// Running the stopped thread to a line: the host has no such request, so a hidden breakpoint of
// the thread's own stands at the line for one continue, and the user's breakpoint there is put
// back into its former state afterwards.
#include <cstdlib>
#include <string>

#include "hostapi/karnmachine.h"
#include "model/dbg_exception.h"
#include "objects/breakpoint.h"
#include "objects/moxthread.h"
#include "views/view.h"
#include "views/viewlineinfo.h"

namespace {
// The line is tested against 1 .. numberOfLines() before the line information is asked. A view
// without that information, or a RangeErrorEcp from it, counts as not executable, so runTo answers
// -1 instead of raising.
bool executable(const View* view, long line) {
    if (line < 1 || line > view->numberOfLines()) return false;
    ViewLineInfo* info = view->viewLineInfo();
    try {
        return info && info->LineExecutable(line);
    } catch (const RangeErrorEcp&) {
        return false;
    }
}

// A position can hold several lines, and one in common is enough: {10, 12} and {12} match, {10}
// and {12} do not. An empty position matches nothing.
bool shareALine(const Position& a, const Position& b) {
    for (int i = 0; i < a.numberOfPositions(); ++i)
        for (int k = 0; k < b.numberOfPositions(); ++k)
            if (a.line(i) == b.line(k)) return true;
    return false;
}
}  // namespace

int MoxThread::runTo(ModView* modView, const Position* position) {
    if (!isStopped()) wrongState("running or has ended");
    View* view = static_cast<View*>(modView);
    if (!view || !position || position->numberOfPositions() == 0) return -1;
    const long line = position->line(0);
    SourcePosition at(view, line, position->column(0));
    if (!executable(view, line)) return -1;
    Breakpoint* existing = nullptr;
    // When find raises NoSuchItemEcp, existing stays null, which everything below takes as no
    // user's breakpoint at the line.
    try {
        existing = Breakpoint::find(*view, at);
    } catch (const NoSuchItemEcp&) {
    }
    if (existing && existing->isWatch()) existing = nullptr;
    const BreakPointFrequency& every = BreakPointFrequency::defaultFrequency();
    const std::string condition = existing && existing->trigger() ? existing->trigger() : "";
    const bool needed =
        !(existing && existing->xactive && condition.empty() && *existing->frequency() == every);
    KarnMachine* host = machine();
    bool restore = false, resubmit = false, removeAfter = false, deactivated = false;
    Breakpoint* temporary = nullptr;
    if (needed) {
        temporary = new Breakpoint(view, at, "", every, false, true);
        try {
            if (existing && existing->xactive) {
                // The flag is dropped for the run and decides nothing about the host's own
                // breakpoint. An enabled breakpoint gets it back in putBack; for a disabled one
                // the host's breakpoint is removed instead.
                existing->xactive = false;
                deactivated = true;
                (existing->abled() ? restore : removeAfter) = true;
                // Only a condition needs the host's breakpoint set anew, without it. If just the
                // frequency differs, the host is not called here and nothing is resubmitted later.
                if (!condition.empty()) {
                    host->addBreakpoint(view, at);
                    resubmit = restore;
                }
            } else {
                host->addBreakpoint(view, at);
                removeAfter = true;
            }
        } catch (const BackendErrorEcp&) {
            // putBack does not run on this path, so the flag is restored and the temporary
            // breakpoint removed before the error goes on.
            if (deactivated) existing->xactive = true;
            Breakpoint::remove(temporary);
            throw;
        }
    } else if (!existing->abled()) {
        temporary = new Breakpoint(view, at, "", every, false, true);
        existing->xactive = false;
        removeAfter = true;
    }

    // At most one of restore and removeAfter is set.
    auto putBack = [&] {
        if (restore) {
            existing->xactive = true;
            if (resubmit) {
                try {
                    SubmitResult r = host->submitDebugCommand(
                        view, "BREAK " + std::to_string(line) + " WHEN " + condition);
                    std::free(r.block());
                } catch (const BackendErrorEcp&) {
                }
            }
        } else if (removeAfter) {
            try {
                host->removeBreakpoint(view, at);
            } catch (const BackendErrorEcp&) {
            }
        }
    };
    // Puts the breakpoints at the line back, however the run ended; the thread's own goes also
    // when the host cannot be asked any more.
    auto cleanUp = [&] {
        try {
            putBack();
        } catch (...) {
            if (temporary) Breakpoint::remove(temporary);
            throw;
        }
        if (temporary) Breakpoint::remove(temporary);
    };
    xexecutionMode = 0;
    try {
        continu();
    } catch (...) {
        try {
            cleanUp();
        } catch (...) {
            // The run's own failure is the one to report.
        }
        throw;
    }
    // A stop at another breakpoint keeps stoppedAtBreak. The 0 returned below therefore means that
    // the run was made, not that the line was reached.
    if (xstate == Thread::stoppedAtBreak && view->currentPosition() && shareALine(*view->currentPosition(), at))
        xstate = Thread::runToSuccessful;
    cleanUp();
    return 0;
}
