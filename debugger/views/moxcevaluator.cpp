#include "views/moxcevaluator.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "hostapi/karnmachine.h"
#include "model/dbg_exception.h"
#include "model/module.h"
#include "model/thread.h"
#include "views/moxexpressiontree.h"
#include "views/view.h"

namespace {
// Language 1 belongs to the compilers whose identifier begins with 00 05.
unsigned char languageOf(const ModView* view) {
    const View* v = dynamic_cast<const View*>(view);
    if (!v) return 2;
    const char* id = v->compilerId().bytes();
    return id[0] == 0x00 && id[1] == 0x05 ? 1 : 2;
}

void take(char*& field, char* text) {
    std::free(field);
    field = text;
}
}  // namespace

PointerList<MoxCEvaluator>& MoxCEvaluator::evaluatorList() {
    static PointerList<MoxCEvaluator> list;
    return list;
}

MoxCEvaluator::MoxCEvaluator(const char* expression, StopFinder stop, KarnMachine* machine)
    : xexpression(expression ? expression : ""), xlocal(false), xstop(std::move(stop)), xmachine(machine) {}

MoxCEvaluator::MoxCEvaluator(const char* expression, const ModView* view, const Position* position,
                             KarnMachine* machine)
    : xexpression(expression ? expression : ""), xview(view), xlocal(true), xmachine(machine) {
    if (!view || !view->inDebug())
        throw NotInDebugEcp("view", view ? view->name() : "", __FILE__, __LINE__);
    if (const auto* p = dynamic_cast<const SourcePosition*>(position)) {
        xposition = *p;
    } else if (position) {
        for (int i = 0; i < position->numberOfPositions(); ++i)
            xposition.addPair(position->line(i), position->column(i));
        xposition.setView(view);
    }
    xlanguage = languageOf(view);
}

MoxCEvaluator::~MoxCEvaluator() {
    notifyObservers(evaluatorDestroyed);
    // A destroyed evaluator must not be served by the next evaluation.
    auto& list = evaluatorList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    xtree.reset();
    std::free(xhostTree);
    std::free(xhostNames);
    std::free(xhostValues);
    std::free(xfailedEdit);
}

void MoxCEvaluator::setDataTypeRepresentations(const long* representations) {
    if (!representations) return;
    for (int i = 0; i < representationTotal; ++i)
        xrepresentations[i] = static_cast<std::int32_t>(representations[i]);
}

Frame* MoxCEvaluator::stopFrame() const {
    if (!xstop) throw NoItemsEcp("jobs", "debug", "mode", __FILE__, __LINE__);
    return xstop();
}

void MoxCEvaluator::evaluate() {
    if (!xlocal) {
        Frame* frame = stopFrame();
        SourcePosition at;
        const Position* p = frame ? frame->position() : nullptr;
        if (const auto* sp = dynamic_cast<const SourcePosition*>(p)) {
            at = *sp;
        } else if (p) {
            for (int i = 0; i < p->numberOfPositions(); ++i) at.addPair(p->line(i), p->column(i));
        }
        xview = frame ? frame->view() : nullptr;
        if (!dynamic_cast<const SourcePosition*>(p)) at.setView(xview);
        xposition = at;
    }
    evaluatorList().push_back(this);
}

ExpressionTree* MoxCEvaluator::tree() const {
    if (!xhostTree || !xhostNames || !xhostValues)
        throw StillIsExp("evaluator", "an evaluator", "not successfully evaluated", __FILE__, __LINE__);
    return xtree.get();
}

const char* MoxCEvaluator::failedEditString() const {
    if (!xfailedEdit)
        throw StillIsExp("evaluator", "an evaluator", "previous edit did not fail", __FILE__, __LINE__);
    return xfailedEdit;
}

int MoxCEvaluator::languageType() const {
    if (xlocal) return xlanguage;
    Frame* frame = stopFrame();
    return languageOf(frame ? frame->view() : nullptr);
}

bool MoxCEvaluator::belongsToProg(unsigned long programId) const {
    if (!xlocal || !xview) return false;
    Mod* module = xview->mod();
    Prog* program = module ? module->prog() : nullptr;
    return program && program->identifier() == programId;
}

bool MoxCEvaluator::belongsToProg(const Prog* program) const {
    return program && belongsToProg(program->identifier());
}

void MoxCEvaluator::buildTree() {
    xtree.reset();
    try {
        xtree = std::make_unique<MoxExpressionTree>(this, xhostTree, xhostNodeCount, xhostNames, xhostValues);
    } catch (...) {
        // Results that build no tree are no evaluation.
        setHostExprTree(nullptr, 0);
        setHostNameString(nullptr);
        setHostValueString(nullptr);
        throw;
    }
    notifyObservers(evaluationCompleted);
}

void MoxCEvaluator::setExprValue(const char* internalName, const char* value, int dataType,
                                 unsigned char containment) {
    if (containment == 1 && languageType() == 1 && xrepresentations[7] != 9) dataType = 7;
    if (!xmachine) throw NoItemsEcp("jobs", "debug", "mode", __FILE__, __LINE__);
    xmachine->changeVariable(internalName, value, dataType, *this);
}

void MoxCEvaluator::setHostExprTree(_R7K_Expr_Tree_Node_T* nodes, long count) {
    std::free(xhostTree);
    xhostTree = nodes;
    xhostNodeCount = nodes && count > 0 ? count : 0;
}

void MoxCEvaluator::setHostNameString(char* text) { take(xhostNames, text); }
void MoxCEvaluator::setHostValueString(char* text) { take(xhostValues, text); }
void MoxCEvaluator::setFailedEditString(char* text) { take(xfailedEdit, text); }
