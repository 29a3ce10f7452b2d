#pragma once
// The host back end's debugger: the root object the request engine gets from Debugger::create.
// It holds, for the whole process, the user interface, the one host machine and the one
// breakpoint manager.
#include <string>

#include "model/dbg_exception.h"
#include "model/debugger.h"

class BreakpointManager;

class MoxDebugger : public Debugger {
public:
    class BadUsage : public MoxDebuggerException {
    public:
        BadUsage(const char* file, long line);
    };

    MoxDebugger(DebuggerUserInterface* ui, const char* name, const char* version);
    ~MoxDebugger() override;

    const char* className() const override { return "MoxDebugger"; }

    // The last word names the host; a word beginning with "-dontconnect" keeps start from
    // connecting. Fewer than two words raise BadUsage.
    bool parseArgs(int argc, const char* const* argv) override;
    bool start() override;
    BreakManager* breakManager() override;
    const char* name() const override { return xname.c_str(); }
    DebuggerUserInterface* userInterface() const override { return _xdui; }
    const char* version() const override { return xversion.c_str(); }
    void addMachine(Machine* machine) override;
    Machine* currentMachine() const override { return _xhost; }
    int removeMachine(const char* machineName) override;

    // The manager, made on first use.
    static BreakpointManager* breakman();
    // The one host machine of the process; null before one is added.
    static Machine* host() { return _xhost; }

private:
    std::string xname;
    std::string xversion;
    bool xconnectOnStart = true;

    static DebuggerUserInterface* _xdui;
    static Machine* _xhost;
    static BreakpointManager* _xbreaker;
};

int debuggerAPIVersionMajor();
int debuggerAPIVersionMinor();

namespace BrunnetVersion {
extern const char* const _currentVersion;
}
