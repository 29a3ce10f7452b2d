#pragma once
// The job put into debug: made by the host machine from a listed job's name, user and number;
// its construction starts remote debugging of the job on the host. It owns the programs in
// debug in it (the current, the last changed and the main one among them) and its one thread,
// and it numbers the programs, modules and procedure entries that live in it.
#include <memory>

#include "hostapi/job.h"
#include "model/containers.h"

class MoxThread;

class JobInDebug : public Job {
public:
    // Sends StartRemoteDebug; a refusal raises and no job is made.
    JobInDebug(const SimpleName& name, const SimpleName& user, const JobNumber& number,
               const JobStatus& status, KarnMachine* machine);
    // Each program goes with event 2 after its breakpoints (reported deleted); the host is not
    // asked to forget anything.
    ~JobInDebug() override;

    const char* className() const override { return "JobInDebug"; }

    MoxThread* moxThread() const { return xthread.get(); }

    // ---- Process ---------------------------------------------------------------------------
    Prog* addProgram(const char* library, const char* program, pgmType type,
                     unsigned char& existed) override;
    // Never a removed program.
    Prog* changedProgram() const override;
    Prog* currentProg() const override;
    // Resolves "*LIBL" and "*CURLIB" on the host, finds or adds the program and makes it
    // current; the main program (type 2) must have debug data and gets its end reported.
    Prog* debugProgram(const char* library, const char* program, pgmType type,
                       unsigned char& existed) override;
    // Every program and a null entry; null while the job has no programs.
    std::unique_ptr<ProgList> listPrograms() const override;
    // 0 removed, 1 the main program, 2 the thread is stopped in it.
    int undebugProgram(unsigned long programId) override;
    Thread* currentThread() const override;
    void debugThread(Thread*) override {}
    std::unique_ptr<ThreadList> listThreads() const override { return nullptr; }
    Mod* findMod(unsigned long moduleId) const override;
    Prog* findMain() const override;

    // ---- the job's own ---------------------------------------------------------------------
    Program* addProgram(const SimpleName& library, const SimpleName& requestedLibrary,
                        const SimpleName& program, unsigned char& existed) override;
    Program* addServiceProgram(const SimpleName& library, const SimpleName& requestedLibrary,
                               const SimpleName& program, unsigned char& existed) override;
    Program* currentProgram() const override;
    Program* debugProgram(const SimpleName& library, const SimpleName& requestedLibrary,
                          const SimpleName& program, unsigned char& existed) override;
    Program* debugServiceProgram(const SimpleName& library, const SimpleName& requestedLibrary,
                                 const SimpleName& program, unsigned char& existed) override;
    void setCurrentProgram(Program* program) override;
    // "*", "*LIBL" or an empty library stand for any library.
    Program* findProgram(const SimpleName& library, const SimpleName& program,
                         const SimpleName& type) const override;
    Program* findProgram(const SimpleName& program) const override;
    const PointerList<Program>& programs() const override;
    bool hasPrograms() const override { return !xprograms.empty(); }
    void removeProgram(Program* program) override;
    // The unbound watches go first; then every program's breakpoints (NoItemsEcp without
    // programs), taken off the host too unless keepHost.
    void removeAllBreaks(unsigned char keepHost) override;
    void setUpdateProductionFiles(unsigned char update) const override;
    unsigned long grantUniqueModID(const Mod* module) override;
    void revokeModID(unsigned long moduleId) override;
    unsigned long assignProgID() override;
    unsigned long grantUniqueEntryId() override;

    // Adds a program object: reads its program information (event 3, then 1, or 5 and the
    // program destroyed when that fails).
    void addProgram(std::unique_ptr<Program> program);

private:
    [[noreturn]] void noPrograms(long line) const;
    Program* findOrAdd(const SimpleName& library, const SimpleName& requestedLibrary,
                       const SimpleName& program, unsigned char& existed, bool service, bool debug);
    // After a removal: a current, changed or main program that went becomes the first
    // remaining one (none for the main program).
    void forget(const Program* gone);
    void coherenceCheck(long line) const;

    std::unique_ptr<MoxThread> xthread;
    // The programs in debug, owned; PointerList form for callers that walk them.
    OwnedList<Program> xowned;
    PointerList<Program> xprograms;
    Program* xcurrent = nullptr;
    Program* xchanged = nullptr;
    Program* xmain = nullptr;
    // Module references by module id; entry 0 is never filled, so that ids start at 1.
    PointerList<const Mod> xmodules;
    unsigned long xnextProgramId = 1;
    unsigned long xlastEntryId = 0;
};
