#pragma once
// The observers that turn notifications of the debugger model into change packets behind the
// reply of the request in flight. Only the low byte of an event number counts, taken as a
// signed value, so the destruction event -1 never adds anything. A notification that arrives
// while there is no request in flight has no reply to join and is dropped.
#include "model/watchable.h"

class Process;
class Prog;

// Follows the debugged job: a program added or removed becomes one module change packet and
// part change packets of at most 10 parts each; a removed program's monitored expressions go
// with it (message 109 tells that some did).
class ProcessWatcher : public Watchable {
public:
    void observedChanged(Watchable* source, long event) override;

    // Follows this job from now on. A job followed before is only forgotten: it may be gone
    // already (not every back end announces its jobs' end), and one that lives on is ignored.
    void watch(Process* process);
    // Stops following; `current` is the machine's current job, the only one known to be alive,
    // which is told to let the watcher go when it is the one followed.
    void unwatch(Process* current);
    Process* watched() const { return watched_; }

    // One module packet for the program, then its parts in packets of min(10, parts left).
    static void addProgram(Prog& program, int moduleKind, int partKind);

private:
    Process* watched_ = nullptr;
};

// Follows the back end's break manager: added, deleted, enabled, disabled and changed breaks
// become breakpoint change packets.
class BreakManagerWatcher : public Watchable {
public:
    void observedChanged(Watchable* source, long event) override;
};

// Follows the engine's expression manager: an expression whose enablement changed, that has a
// new value, that is new or that is being removed becomes an expression change packet; one
// whose item cannot be written answers return code 16 with message 219 instead.
class ExpressionManagerWatcher : public Watchable {
public:
    void observedChanged(Watchable* source, long event) override;
};
