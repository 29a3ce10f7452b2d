#pragma once
// A host job as the host lists it: name, user and number, its status and the machine that
// listed it. A plain Job is not in debug: every debugging operation raises NotInDebugEcp
// ("The job <name> is not in debug."). JobInDebug derives from it and makes them work.
#include <memory>

#include "hostapi/jobnumber.h"
#include "hostapi/jobstatus.h"
#include "model/debugger.h"
#include "model/simple_name.h"

class KarnMachine;
class Program;
class MoxThread;

class Job : public Process {
public:
    Job(const SimpleName& name, const SimpleName& user, const JobNumber& number,
        const JobStatus& status, KarnMachine* machine);
    // Empty name and user, number "000000", no machine.
    Job();
    ~Job() override;

    const char* className() const override { return "Job"; }

    // ---- Process ---------------------------------------------------------------------------
    // The job number read as a decimal number: its digits up to the first other character.
    long identifier() const override;
    Machine* mashine() const override;
    const char* name() const override { return xname.text(); }
    const char* userName() const override { return xuserName.text(); }
    Prog* addProgram(const char* library, const char* program, pgmType type,
                     unsigned char& existed) override;
    Prog* changedProgram() const override;
    Prog* currentProg() const override;
    Prog* debugProgram(const char* library, const char* program, pgmType type,
                       unsigned char& existed) override;
    std::unique_ptr<ProgList> listPrograms() const override;
    int undebugProgram(unsigned long programId) override;
    Thread* currentThread() const override;
    void debugThread(Thread* thread) override;
    // Raises for a job in debug too: a job has its one thread only.
    Thread* findThread(long threadId) const override;
    std::unique_ptr<ThreadList> listThreads() const override;
    Mod* findMod(unsigned long moduleId) const override;
    Prog* findMain() const override;
    const char* applicationTimeStamp() const override { return xappTimeStamp; }

    // ---- the job's own ---------------------------------------------------------------------
    virtual Program* addProgram(const SimpleName& library, const SimpleName& requestedLibrary,
                                const SimpleName& program, unsigned char& existed);
    virtual Program* addServiceProgram(const SimpleName& library, const SimpleName& requestedLibrary,
                                       const SimpleName& program, unsigned char& existed);
    virtual Program* currentProgram() const;
    virtual Program* debugProgram(const SimpleName& library, const SimpleName& requestedLibrary,
                                  const SimpleName& program, unsigned char& existed);
    virtual Program* debugServiceProgram(const SimpleName& library,
                                         const SimpleName& requestedLibrary,
                                         const SimpleName& program, unsigned char& existed);
    virtual void setCurrentProgram(Program* program);
    virtual Program* findProgram(const SimpleName& library, const SimpleName& program,
                                 const SimpleName& type) const;
    virtual Program* findProgram(const SimpleName& program) const;
    KarnMachine* hostMachine() const { return xmachine; }
    virtual const PointerList<Program>& programs() const;
    virtual bool hasPrograms() const { return false; }
    virtual void removeAllBreaks(unsigned char flag);
    virtual void removeProgram(Program* program);
    virtual void setUpdateProductionFiles(unsigned char flag) const;
    virtual unsigned long grantUniqueModID(const Mod* module);
    virtual void revokeModID(unsigned long moduleId);
    virtual unsigned long assignProgID();
    virtual unsigned long grantUniqueEntryId();
    // Keeps exactly the first 12 characters of the text (fewer when it is shorter).
    void setStartPgmTimeStamp(const char* text);

    const SimpleName& jobName() const { return xname; }
    const SimpleName& user() const { return xuserName; }
    const JobNumber& number() const { return xnumber; }
    const JobStatus& status() const { return xstatus; }

protected:
    [[noreturn]] void notInDebug(long line) const;

private:
    char xappTimeStamp[13] = {};
    SimpleName xname;
    JobNumber xnumber;
    SimpleName xuserName;
    JobStatus xstatus;
    KarnMachine* xmachine = nullptr;
};
