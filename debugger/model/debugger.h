#pragma once
// The upper half of the abstract debugger model: the root Debugger, the user interface callback
// object, one Machine per host connection, the debugged job (Process) and its programs (Prog).
// The host back end implements them; the request engine works only through them. Failures are
// DbgException family exceptions, never return values.
#include <cstdint>
#include <memory>
#include <string>

#include "model/model_fwd.h"
#include "model/watchable.h"

// The request engine makes one and hands it to Debugger::create.
class DebuggerUserInterface : public Watchable {
public:
    DebuggerUserInterface() = default;
    // Tells the observers with event 0; true.
    virtual bool quitPlease();
};

class Debugger : public Watchable {
public:
    enum Event : long { machineAdded = 0, machineRemoved = 1 };

    // The back end's factory; null when it cannot make a debugger.
    static Debugger* create(DebuggerUserInterface* ui);

    const char* eventName(long event) const override;

    // The last argument names the host; "-dontconnect" keeps start() from connecting; fewer than
    // two arguments raise BadUsage.
    virtual bool parseArgs(int argc, const char* const* argv) = 0;
    virtual bool start() = 0;
    // The single break manager, made on first use; never null.
    virtual BreakManager* breakManager() = 0;
    virtual const char* name() const = 0;
    virtual DebuggerUserInterface* userInterface() const = 0;
    virtual const char* version() const = 0;
    // Makes the machine the current one; fires machineAdded.
    virtual void addMachine(Machine* machine) = 0;
    virtual Machine* currentMachine() const = 0;
    // Fires machineRemoved, then forgets the current machine; 0.
    virtual int removeMachine(const char* machineName) = 0;
};

class Machine : public Watchable {
public:
    enum Event : long {
        startingConnect = 0,
        connectCompleted = 1,
        startingDisconnect = 2,
        disconnectCompleted = 3,
        connectionDropped = 4,
        processAdded = 5,
        processRemoved = 6
    };

    const char* eventName(long event) const override;

    virtual void connect() = 0;
    virtual bool connected() const = 0;
    virtual void disconnect() = 0;
    virtual std::unique_ptr<ModList> listModules(const char* qualifier) = 0;
    virtual std::unique_ptr<ProgList> listPrograms(const char* qualifier) = 0;
    virtual const char* name() const = 0;
    virtual bool ping() = 0;
    // Bits of the optional debug server functions; 0x80000000: watches are offered.
    virtual std::uint32_t SupportedServerFunctions() const = 0;
    // The job under debug, null when none.
    virtual Process* currentProcess() const = 0;
    virtual void debugProcess(Process* process) = 0;
    // The host's jobs that can be debugged, each a new object owned by the list.
    virtual std::unique_ptr<ProcessList> listProcesses() = 0;
    virtual void undebugProcess(Process* process) = 0;
};

class Process : public Watchable {
public:
    enum Event : long {
        currentProgramChanged = 0,
        programAdded = 1,
        programRemoved = 2,
        startingProgramAdd = 3,
        startingProgramRemove = 4,
        programAddFailed = 5,
        programRemoveFailed = 6,
        currentThreadChanged = 7
    };
    // 1 a service program ("*SRVPGM"), 2 the main program the debugger starts, else a program.
    enum pgmType : int { program = 0, serviceProgram = 1, mainProgram = 2 };

    const char* eventName(long event) const override;

    // The job number read as a decimal number.
    virtual long identifier() const = 0;
    virtual Machine* mashine() const = 0;
    virtual const char* name() const = 0;
    virtual const char* userName() const = 0;
    // library null stands for the job's library list; existed is set to 1 when the program was
    // already in debug. Fires startingProgramAdd, then programAdded or programAddFailed.
    virtual Prog* addProgram(const char* library, const char* program, pgmType type,
                             unsigned char& existed) = 0;
    // The program of the last programAdded or programRemoved notification.
    virtual Prog* changedProgram() const = 0;
    virtual Prog* currentProg() const = 0;
    // Prepares the program for debugging; no debug data raises NoDebugDataEcp.
    virtual Prog* debugProgram(const char* library, const char* program, pgmType type,
                               unsigned char& existed) = 0;
    // Null while no program is debugged.
    virtual std::unique_ptr<ProgList> listPrograms() const = 0;
    // 0 removed, 1 kept (the program the job was prepared with), 2 kept (the thread is stopped
    // in it); an unknown identifier raises NoSuchItemEcp.
    virtual int undebugProgram(unsigned long programId) = 0;
    virtual Thread* currentThread() const = 0;
    virtual void debugThread(Thread* thread) = 0;
    virtual Thread* findThread(long threadId) const = 0;
    virtual std::unique_ptr<ThreadList> listThreads() const = 0;
    // Null for 0 or an identifier not granted.
    virtual Mod* findMod(unsigned long moduleId) const = 0;
    virtual Prog* findMain() const = 0;
    // When the job's program was started, as the host gave it (twelve characters).
    virtual const char* applicationTimeStamp() const = 0;
};

class Prog : public Watchable {
public:
    enum Event : long {
        currentModuleChanged = 0,
        startingModuleAdd = 1,
        moduleAdded = 2,
        moduleAddFailed = 3,
        startingModuleRemove = 4,
        moduleRemoved = 5,
        moduleRemoveFailed = 6
    };

    const char* eventName(long event) const override;

    virtual std::unique_ptr<EntryList> listFunctions() const = 0;
    virtual const char* fullName() const = 0;
    virtual const char* qualifiedName() const = 0;
    virtual Process* process() const = 0;
    virtual void addModule(const char* moduleName) = 0;
    virtual Mod* changedModule() const = 0;
    virtual Mod* currentMod() const = 0;
    virtual void debugModule(const char* moduleName) = 0;
    virtual Mod* getModule(const char* moduleName) const = 0;
    virtual std::unique_ptr<ModList> listModules() const = 0;
    virtual void undebugModule(Mod* module) = 0;
    virtual unsigned long identifier() const = 0;
    virtual bool isDebuggable() const = 0;
    virtual int modCount() const = 0;
    virtual Mod* findMod(unsigned long moduleId) const = 0;
    // The first module whose main() is true, null when none.
    virtual Mod* findMain() const = 0;
    virtual bool isOPM() const = 0;
};
