/*
 * Evaluates expressions through the evaluators they own and tells observers when a value changes.
 * A derived constructor hands its evaluator to own(), which follows it and evaluates once; later
 * evaluations arrive through express(). As long as no representation is known, evaluate()
 * determines the data type, takes that type's current representation and notifies by itself. After
 * that it only starts the evaluator, and the completion event that comes back through
 * observedChanged() notifies the observers.
 */
#include "requests/e_expression.h"

#include "model/debugger.h"
#include "model/evaluator.h"
#include "model/module.h"
#include "model/position.h"
#include "model/thread.h"
#include "requests/engine.h"
#include "requests/brenta_database.h"
#include "requests/source_line.h"

namespace {
std::uint16_t lastId = 0;

EStdView placeOf(const ModView* view, const Position* position) {
    EStdView v;
    if (!view || !position) return v;
    Mod* m = view->mod();
    v.part_id = static_cast<std::uint16_t>(m ? m->identifier() : 0);
    v.view_number = static_cast<std::uint16_t>(view->identifier());
    File* f = view->mapPositionToFile(position);
    v.source_file_index = f ? static_cast<std::uint32_t>(f->viewIdentifier()) : 0;
    v.line_number = source_line_of(position);
    return v;
}

DataTypeDatabase& dataTypes() { return engine::database().data_type_database(); }
RepresentationDatabase& representations() {
    return engine::database().representation_database();
}
}  // namespace

void E_Expressor::enable() {
    // Enabling what is already enabled does nothing, so observers hear only of real changes.
    if (enabled_) return;
    enabled_ = 1;
    notifyObservers(enablementChanged);
}

void E_Expressor::disable() {
    if (!enabled_) return;
    enabled_ = 0;
    notifyObservers(enablementChanged);
}

E_Expression::E_Expression(bool enabled) : E_Expressor(enabled), id_(++lastId) {}

// Exists only to raise: the evaluator has a single owner and the identifier belongs to one
// expression.
E_Expression::E_Expression(const E_Expression& o) : E_Expressor(o), id_(0) {
    throw OstrelProcessingException("Tried to copy an Expression", __FILE__, __LINE__);
}

E_Expression::~E_Expression() {
    // The evaluator is destroyed after this body, with the members, so it must stop reporting to
    // this object first.
    if (evaluator_) evaluator_->removeObserver(this);
}

// Called from the derived constructors, not from the base one: evaluate() asks the pure virtual
// maskExceptions(), which has an override only once the derived part is being built.
void E_Expression::own(std::unique_ptr<Evaluator> evaluator) {
    evaluator_ = std::move(evaluator);
    if (evaluator_) evaluator_->addObserver(this);
    evaluate(programRan);
}

const char* E_Expression::expression() const {
    return evaluator_ ? evaluator_->expression() : nullptr;
}

ExpressionTree* E_Expression::tree() const { return evaluator_ ? evaluator_->tree() : nullptr; }

std::uint32_t E_Expression::dataType() const { return dataTypes().index(dataType_); }

std::uint32_t E_Expression::representationType() const {
    return representation_ ? representations().index(representation_) : 0;
}

void E_Expression::setRepresentationType(std::uint32_t representationId) {
    // Only the evaluator's table is updated here. The value is shown in the new representation
    // after the next evaluation.
    representation_ = representations().transform(representationId);
    _primeRepresentations();
}

bool E_Expression::belongsToProgram(const Prog* program) const {
    return evaluator_ && evaluator_->belongsToProg(program);
}

const char* E_Expression::failedEditString() const {
    return evaluator_ ? evaluator_->failedEditString() : nullptr;
}

void E_Expression::_primeRepresentations() {
    long reps[10];
    // The evaluator takes a table for all ten data types. It is filled with the current defaults,
    // then the expression's own choice replaces one entry: for data type 3, only slot 3 differs.
    for (tDataType t = 0; t < 10; ++t) reps[t] = static_cast<long>(dataTypes().cur(t));
    if (representation_ && dataType_ < 10) reps[dataType_] = static_cast<long>(representation_);
    if (evaluator_) evaluator_->setDataTypeRepresentations(reps);
}

// The argument is ignored, so programRan and inPlace evaluate alike.
void E_Expression::evaluate(int) {
    if (!evaluator_) return;
    if (representation_) {
        evaluated_ = 1;
        evaluator_->evaluate();
        return;
    }
    // Keeps observedChanged() quiet while the type and representation are still being worked out;
    // one notification follows at the end.
    evaluated_ = 0;
    _primeRepresentations();
    evaluator_->evaluate();
    Evaluator::evaluateList(maskExceptions() ? 0 : 1);
    // An evaluation that failed leaves no tree: the expression keeps the last data type, and
    // whoever reports it finds no tree to write.
    ExpressionTree* t = nullptr;
    try {
        t = evaluator_->tree();
    } catch (const DbgException&) {
        t = nullptr;
    }
    int type = t ? t->dataType() : static_cast<int>(dataType_);
    // A type outside 0 to 9 becomes 9, which keeps the index valid for the table of ten: both -1
    // and 12 give 9.
    dataType_ = type >= 0 && type <= 9 ? static_cast<tDataType>(type) : 9;
    representation_ = dataTypes().cur(dataType_);
    evaluated_ = 1;
    notifyObservers(valueChanged);
}

void E_Expression::observedChanged(Watchable* source, long event) {
    if (source == evaluator_.get() && event == Evaluator::evaluationCompleted && evaluated_)
        notifyObservers(valueChanged);
}

E_MonitoredExpression::E_MonitoredExpression(const char* text, std::uint16_t monitorType,
                                             const ModView* view, const Position* position,
                                             bool enabled)
    : E_Expression(enabled), type_(monitorType), context_(placeOf(view, position)) {
    own(std::unique_ptr<Evaluator>(Evaluator::createLocal(text, view, position)));
}

E_LocalVarExpression::E_LocalVarExpression(const char* text, bool enabled) : E_Expression(enabled) {
    own(std::unique_ptr<Evaluator>(Evaluator::createCurrent(text)));
}

// Worked out at each call, so it follows the thread, while a monitored expression keeps the place
// it was made with.
EStdView E_LocalVarExpression::context() const {
    Debugger* d = engine::backend();
    Machine* m = d ? d->currentMachine() : nullptr;
    Process* p = m ? m->currentProcess() : nullptr;
    Thread* t = p ? p->currentThread() : nullptr;
    if (!t || t->state() == Thread::ended) return EStdView{};
    Frame* f = t->stoppedAt();
    return f ? placeOf(f->view(), f->position()) : EStdView{};
}
