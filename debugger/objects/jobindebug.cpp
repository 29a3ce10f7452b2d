#include "objects/jobindebug.h"

#include "hostapi/karnmachine.h"
#include "model/dbg_exception.h"
#include "objects/moxthread.h"

JobInDebug::JobInDebug(const SimpleName& name, const SimpleName& user, const JobNumber& number,
                       const JobStatus& status, KarnMachine* machine)
    : Job(name, user, number, status, machine) {
    machine->startRemoteDebug(name, number, user);
    xthread = std::make_unique<MoxThread>(this, identifier());
}

JobInDebug::~JobInDebug() = default;

// Members of the host machine that stand on the job in debug.

JobInDebug* KarnMachine::currentJob() const {
    if (!connected()) throw ConnectionEcp(314, name(), __FILE__, __LINE__);
    if (!jobInDebug()) throw NoItemsEcp("jobs", "debug", "mode", __FILE__, __LINE__);
    return static_cast<JobInDebug*>(jobInDebug());
}

void KarnMachine::continueStarted(MoxThread* thread) {
    if (thread) thread->running();
}
