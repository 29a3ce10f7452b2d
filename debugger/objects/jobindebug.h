#pragma once
// The job put into debug: made by the host machine from a listed job's name, user and number;
// its construction starts remote debugging of the job on the host. It owns the job's one thread.
#include <memory>

#include "hostapi/job.h"

class MoxThread;

class JobInDebug : public Job {
public:
    // Sends StartRemoteDebug; a refusal raises and no job is made.
    JobInDebug(const SimpleName& name, const SimpleName& user, const JobNumber& number,
               const JobStatus& status, KarnMachine* machine);
    ~JobInDebug() override;

    const char* className() const override { return "JobInDebug"; }

    MoxThread* moxThread() const { return xthread.get(); }

private:
    std::unique_ptr<MoxThread> xthread;
};
