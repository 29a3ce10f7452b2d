/*
 * Creates the debugger and keeps its user interface, host machine and breakpoint manager in
 * statics shared by the whole process. parseArgs makes the machine and start connects it, so start
 * called first connects nothing yet still returns true. The destructor ends the job, then frees
 * manager and machine.
 */
#include "backend/moxdebugger.h"

#include <cctype>
#include <cstring>
#include <new>

#include "backend/karnbackend.h"
#include "objects/breakpointmanager.h"

namespace BrunnetVersion {
const char* const _currentVersion = "2.0.1";
}

DebuggerUserInterface* MoxDebugger::_xdui = nullptr;
Machine* MoxDebugger::_xhost = nullptr;
BreakpointManager* MoxDebugger::_xbreaker = nullptr;

int debuggerAPIVersionMajor() { return 1; }
int debuggerAPIVersionMinor() { return 0; }

Debugger* Debugger::create(DebuggerUserInterface* ui) {
    return new (std::nothrow) MoxDebugger(ui, "BRUNNET", BrunnetVersion::_currentVersion);
}

MoxDebugger::BadUsage::BadUsage(const char* file, long line)
    : MoxDebuggerException(
          "Usage: brunnet [-h] [-rold | -rcur | -rnew | -ralpha] [-commandline] karn-hostname\n",
          "MoxDebugger::BadUsage", file, line, 304) {}

MoxDebugger::MoxDebugger(DebuggerUserInterface* ui, const char* name, const char* version)
    : xname(name ? name : ""), xversion(version ? version : "") {
    _xdui = ui;
    // tolower is undefined for negative values, hence the unsigned char cast; "BRUNNET" becomes
    // "brunnet".
    for (char& c : xname) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

MoxDebugger::~MoxDebugger() {
    Machine* host = _xhost;
    // The job goes first: its breakpoints go with its programs and are reported to the manager,
    // which must still stand.
    if (auto* karn = dynamic_cast<KarnBackend*>(host)) karn->endJob();
    delete _xbreaker;
    // breakman() tests this pointer, so leaving it set would hand out the freed manager.
    _xbreaker = nullptr;
    // The machine's destructor ends debugging and disconnects.
    delete host;
    _xhost = nullptr;
}

bool MoxDebugger::parseArgs(int argc, const char* const* argv) {
    if (argc < 2) throw BadUsage(__FILE__, __LINE__);
    addMachine(new KarnBackend(argv[argc - 1]));
    // Skips the program name; comparing 12 characters accepts any word that begins with the
    // option.
    for (int i = 1; i < argc && argv[i]; ++i)
        if (std::strncmp(argv[i], "-dontconnect", 12) == 0) xconnectOnStart = false;
    return true;
}

bool MoxDebugger::start() {
    if (xconnectOnStart && _xhost) _xhost->connect();
    return true;
}

BreakManager* MoxDebugger::breakManager() { return breakman(); }

BreakpointManager* MoxDebugger::breakman() {
    if (!_xbreaker) _xbreaker = new BreakpointManager();
    return _xbreaker;
}

void MoxDebugger::addMachine(Machine* machine) {
    // Set before notifying, so observers asking currentMachine() get the new machine.
    _xhost = machine;
    notifyObservers(machineAdded);
}

int MoxDebugger::removeMachine(const char*) {
    // Observers are told while _xhost still points at the departing machine.
    notifyObservers(machineRemoved);
    _xhost = nullptr;
    return 0;
}
