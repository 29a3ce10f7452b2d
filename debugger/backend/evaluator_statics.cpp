// The evaluation statics the engine calls: the host back end evaluates expressions. It is not
// part of this library yet, so no evaluator can be made (and none waits to be evaluated).
#include "model/dbg_exception.h"
#include "model/evaluator.h"

Evaluator* Evaluator::createCurrent(const char*) {
    throw UnimplementedEcp("Evaluator::createCurrent(const char *expression) method", __FILE__,
                           __LINE__);
}

Evaluator* Evaluator::createLocal(const char*, const ModView*, const Position*) {
    throw UnimplementedEcp("Evaluator::createLocal(const char *expression) method", __FILE__,
                           __LINE__);
}

void Evaluator::evaluateList(std::uint32_t) {}

const char* Evaluator::localVarsString() { return "%LOCALVARS"; }
