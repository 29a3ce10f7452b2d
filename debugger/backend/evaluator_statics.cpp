// The evaluation statics the engine calls: evaluators of the host back end, evaluated all at
// once by the current machine.
#include "backend/moxdebugger.h"
#include "hostapi/karnmachine.h"
#include "model/dbg_exception.h"
#include "model/evaluator.h"
#include "objects/jobindebug.h"
#include "objects/moxthread.h"
#include "views/moxcevaluator.h"

namespace {
KarnMachine* hostMachine() { return dynamic_cast<KarnMachine*>(MoxDebugger::host()); }

// Where the thread of the current machine's job in debug stopped.
Frame* currentStop() {
    KarnMachine* machine = hostMachine();
    if (!machine) throw NoItemsEcp("jobs", "debug", "mode", __FILE__, __LINE__);
    MoxThread* thread = machine->currentJob()->moxThread();
    if (!thread) throw NoItemsEcp("threads", "job", machine->currentJob()->name(), __FILE__, __LINE__);
    return thread->stoppedAt();
}
}  // namespace

Evaluator* Evaluator::createCurrent(const char* expression) {
    return new MoxCEvaluator(expression, currentStop, hostMachine());
}

Evaluator* Evaluator::createLocal(const char* expression, const ModView* view, const Position* position) {
    return new MoxCEvaluator(expression, view, position, hostMachine());
}

void Evaluator::evaluateList(std::uint32_t flag) {
    auto& list = MoxCEvaluator::evaluatorList();
    if (list.empty()) return;
    // The list is emptied however the evaluation ends.
    struct Emptied {
        ~Emptied() { MoxCEvaluator::evaluatorList().clear(); }
    } emptied;
    KarnMachine* machine = hostMachine();
    if (!machine) throw NoItemsEcp("machines", "debugger", "", __FILE__, __LINE__);
    machine->evaluateExpr(flag);
}

const char* Evaluator::localVarsString() {
    static const char text[] = "%LOCALVARS";
    return text;
}
