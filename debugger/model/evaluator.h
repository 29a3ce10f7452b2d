#pragma once
// Expression evaluation: the abstract Evaluator (implemented by the back end) and the result
// tree ExpressionTree, a concrete base that holds, numbers and walks the nodes; the back end's
// tree adds setValue, dataType and the parsing of the host's reply.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/model_fwd.h"
#include "model/watchable.h"

class Evaluator : public Watchable {
public:
    enum Event : long { evaluatorDestroyed = -1, evaluationCompleted = 0 };

    // The back end's statics: a new evaluator for the current stop frame, or for a place of a
    // view (NotInDebugEcp when the view is not in debug); one host request for every evaluator
    // scheduled by evaluate(); the pseudo-expression of all local variables ("%LOCALVARS").
    static Evaluator* createCurrent(const char* expression);
    static Evaluator* createLocal(const char* expression, const ModView* view,
                                  const Position* position);
    static void evaluateList(std::uint32_t flag);
    static const char* localVarsString();

    const char* eventName(long event) const override;

    // Representation per data type, 10 entries indexed by data type.
    virtual void setDataTypeRepresentations(const long* representations) = 0;
    virtual void evaluate() = 0;
    // Before a successful evaluation raises StillIsExp ("evaluator", "an evaluator",
    // "not successfully evaluated").
    virtual ExpressionTree* tree() const = 0;
    virtual const char* expression() const = 0;
    // When the last edit did not fail raises StillIsExp (..., "previous edit did not fail").
    virtual const char* failedEditString() const = 0;
    virtual int languageType() const = 0;
    virtual bool belongsToProg(unsigned long programId) const = 0;
    virtual bool belongsToProg(const Prog* program) const = 0;
};

class ExpressionTree : public Watchable {
public:
    enum Kind : int { scalar = 0, structure = 1, array = 2, pointer = 3 };

    class subExpression {
    public:
        static constexpr unsigned long _RootSubExpressionID = 1;

        subExpression(const char* name, const char* type);
        subExpression(const subExpression&) = delete;
        subExpression& operator=(const subExpression&) = delete;

        virtual unsigned long id() const { return id_; }
        virtual unsigned long depth() const { return depth_; }
        virtual unsigned long width() const { return width_; }
        virtual unsigned long progeny() const { return progeny_; }
        virtual subExpression* parent() const { return parent_; }
        virtual subExpression* firstChild() const { return firstChild_; }
        virtual subExpression* lastChild() const { return lastChild_; }
        virtual subExpression* prevSibling() const { return prevSibling_; }
        virtual subExpression* nextSibling() const { return nextSibling_; }
        virtual int kind() const = 0;
        virtual const char* name() const { return name_.c_str(); }
        virtual const char* type() const { return type_.c_str(); }
        // Destroys the node's subtree and every later sibling.
        virtual ~subExpression();

        ExpressionTree* tree() const { return tree_; }

    private:
        friend class ExpressionTree;
        unsigned long id_ = 0, depth_ = 0, width_ = 1, progeny_ = 0;
        subExpression* parent_ = nullptr;
        subExpression* firstChild_ = nullptr;
        subExpression* lastChild_ = nullptr;
        subExpression* prevSibling_ = nullptr;
        subExpression* nextSibling_ = nullptr;
        std::string name_, type_;
        ExpressionTree* tree_ = nullptr;
    };

    class scalarSubExpression : public subExpression {
    public:
        scalarSubExpression(const char* name, const char* type, const char* value);
        int kind() const override { return scalar; }
        virtual const char* value() const { return value_.c_str(); }

    private:
        std::string value_;
    };

    class structSubExpression : public subExpression {
    public:
        using subExpression::subExpression;
        int kind() const override { return structure; }
    };

    class arraySubExpression : public subExpression {
    public:
        arraySubExpression(const char* name, const char* type, const char* itemType,
                           unsigned long base);
        int kind() const override { return array; }
        virtual const char* itemType() const { return itemType_.c_str(); }
        virtual unsigned long base() const { return base_; }

    private:
        std::string itemType_;
        unsigned long base_;
    };

    class pointerSubExpression : public scalarSubExpression {
    public:
        pointerSubExpression(const char* name, const char* type, const char* value,
                             const char* derefType);
        int kind() const override { return pointer; }
        virtual const char* derefType() const { return derefType_.c_str(); }
        // The expression that dereferences the pointer; given by the back end's tree.
        virtual std::optional<std::string> derefExpression() const { return std::nullopt; }

    private:
        std::string derefType_;
    };

    // A cursor over a tree in walk order: depth first, parents before children.
    class subExpressionIndex {
    public:
        explicit subExpressionIndex(const ExpressionTree& tree);
        subExpressionIndex(const subExpressionIndex&) = default;
        virtual ~subExpressionIndex() = default;
        subExpression* operator->() const { return current_; }
        subExpression& operator*() const { return *current_; }
        subExpression* get() const { return current_; }
        bool valid() const { return current_ != nullptr; }
        subExpressionIndex& operator=(const subExpressionIndex&) = default;
        subExpressionIndex& operator++();
        subExpressionIndex operator++(int);
        subExpressionIndex operator+(unsigned long n) const;
        subExpressionIndex& operator+=(unsigned long n);

    private:
        subExpression* current_;
    };

    ExpressionTree() = default;
    // Copies are empty and not ready: nodes are never copied.
    ExpressionTree(const ExpressionTree&);
    ExpressionTree& operator=(const ExpressionTree&);
    ~ExpressionTree() override;

    virtual bool ready() const { return ready_; }
    virtual subExpression* getSubExpression(unsigned long id) const;
    // Given by the back end's tree; the base has no host to ask and answers false.
    virtual bool setValue(unsigned long id, const char* value);
    // The value of a scalar or pointer node; null for aggregates and unknown ids.
    virtual const char* getValue(unsigned long id) const;
    virtual int dataType() const { return 0; }

    // Building. Each answers false, and takes nothing, when the tree is complete (it has a root
    // and no open node); a refused node given by address stays with the caller.
    bool addScalarSubExpression(scalarSubExpression* node);
    bool addScalarSubExpression(const char* name, const char* type, const char* value);
    bool addPointerSubExpression(pointerSubExpression* node);
    bool addStructSubExpression(structSubExpression* node);
    bool addStructSubExpression(const char* name, const char* type);
    bool addArraySubExpression(arraySubExpression* node);
    bool addArraySubExpression(const char* name, unsigned long base, const char* type,
                               const char* itemType);
    // Close the open aggregate; false when none is open.
    bool endStructSubExpression();
    bool endArraySubExpression();

    subExpression* root() const { return root_; }
    // The node after n in walk order, or null.
    static subExpression* nextInWalk(const subExpression* n);

protected:
    // For answers that list several top-level items (all local variables, say): once the tree
    // is complete, a node added here follows the last top-level node as its sibling (depth 0,
    // no parent) and, when it is an aggregate, is opened for its children as the add operations
    // open theirs. False, taking nothing, while a node is open or before the root.
    bool addTopLevelSubExpression(subExpression* node, bool aggregate);

private:
    bool complete() const { return root_ && !open_; }
    void attach(subExpression* node, bool aggregate);
    void clear();

    subExpression* root_ = nullptr;
    subExpression* lastTop_ = nullptr;
    subExpression* open_ = nullptr;
    bool ready_ = false;
    unsigned long nextId_ = 1;
};
