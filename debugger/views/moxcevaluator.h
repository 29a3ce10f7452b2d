#pragma once
// The host's evaluator of one expression. A local evaluator belongs to a place of a registered
// view; a current one to wherever the current thread of the job in debug stopped, found again
// at each evaluate. Evaluation is collective: evaluate only lists the evaluator, and one host
// request then serves every listed evaluator in list order, handing each the host's node array
// and its two texts, from which the evaluator builds its result tree. The evaluator also keeps
// the representation number of each data type and asks the host to change a shown item.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "model/containers.h"
#include "model/evaluator.h"
#include "model/position.h"
#include "transport/r7ksupp.h"

class Frame;
class KarnMachine;
class MoxExpressionTree;

class MoxCEvaluator : public Evaluator {
public:
    static constexpr int representationTotal = 10;

    // Finds the frame where the current thread of the job in debug stopped: NoItemsEcp without
    // a job, AlreadyIsEcp while the thread runs or has ended.
    using StopFinder = std::function<Frame*()>;

    // A current evaluator: the finder gives its place at each evaluate; the machine answers
    // its requests.
    MoxCEvaluator(const char* expression, StopFinder stop, KarnMachine* machine);
    // A local evaluator of the place of a view: NotInDebugEcp ("view", its name) when the view
    // is not in debug.
    MoxCEvaluator(const char* expression, const ModView* view, const Position* position,
                  KarnMachine* machine);
    // Tells its observers (evaluatorDestroyed) and leaves the evaluator list.
    ~MoxCEvaluator() override;
    MoxCEvaluator(const MoxCEvaluator&) = delete;
    MoxCEvaluator& operator=(const MoxCEvaluator&) = delete;

    const char* className() const override { return "MoxCEvaluator"; }

    // The evaluators waiting for the next collective evaluation, in the order they were listed
    // (one listed twice stands there twice); not owned.
    static PointerList<MoxCEvaluator>& evaluatorList();

    // ---- Evaluator -------------------------------------------------------------------------
    void setDataTypeRepresentations(const long* representations) override;
    // A current evaluator first takes the view and position of the current thread's stop
    // (NoItemsEcp without a job, AlreadyIsEcp while it runs); then the evaluator is listed.
    // Nothing is sent.
    void evaluate() override;
    ExpressionTree* tree() const override;
    const char* expression() const override { return xexpression.c_str(); }
    const char* failedEditString() const override;
    // 1 when the view's compiler identifier begins with 00 05, else 2.
    int languageType() const override;
    // False for a current evaluator.
    bool belongsToProg(unsigned long programId) const override;
    bool belongsToProg(const Prog* program) const override;

    // ---- what the host's answers fill ---------------------------------------------------------
    // A new tree from the host's results, then evaluationCompleted.
    void buildTree();
    const ModView* view() const { return xview; }
    const SourcePosition& position() const { return xposition; }
    const std::int32_t* representations() const { return xrepresentations; }
    int representationCount() const { return representationTotal; }
    bool isLocal() const { return xlocal; }
    // Gives the item a new value through the host; with containment 1 in a view of language 1
    // whose data type 7 is not shown as 9, the item goes as data type 7.
    void setExprValue(const char* internalName, const char* value, int dataType,
                      unsigned char containment);
    // Each frees (free) what it held and takes the given block (malloc) over; null for none.
    void setHostExprTree(_R7K_Expr_Tree_Node_T* nodes, long count);
    void setHostNameString(char* text);
    void setHostValueString(char* text);
    void setFailedEditString(char* text);
    const _R7K_Expr_Tree_Node_T* hostExprTree() const { return xhostTree; }
    long hostNodeCount() const { return xhostNodeCount; }
    const char* hostNameString() const { return xhostNames; }
    const char* hostValueString() const { return xhostValues; }

private:
    Frame* stopFrame() const;

    std::unique_ptr<MoxExpressionTree> xtree;
    _R7K_Expr_Tree_Node_T* xhostTree = nullptr;
    long xhostNodeCount = 0;
    char* xhostNames = nullptr;
    char* xhostValues = nullptr;
    char* xfailedEdit = nullptr;
    std::int32_t xrepresentations[representationTotal] = {};
    std::string xexpression;
    const ModView* xview = nullptr;
    SourcePosition xposition;
    bool xlocal;
    unsigned char xlanguage = 2;
    StopFinder xstop;
    KarnMachine* xmachine;
};
