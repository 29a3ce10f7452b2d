#pragma once
// The result tree of one host evaluation, built from the host's flat node array and its two
// texts: each node names its first child and next sibling by index, its name and value by
// offset and length in the name and value texts. Node 0 is the root; its sibling chain gives
// further top-level items. Each node keeps the internal name by which the host knows the item
// (members of a structure of data type 7 are qualified by it: "s.a"), its data type and whether
// it lies inside an array or such a structure (its containment); setValue sends a change back
// through the evaluator. Indices outside the array or back to a parsed node, and names or values
// outside their texts, raise InternalErrorException: nothing is read outside the reply.
#include <optional>
#include <string>

#include "model/evaluator.h"
#include "transport/r7ksupp.h"

class MoxCEvaluator;

class MoxExpressionTree : public ExpressionTree {
public:
    class moxScalarSE : public scalarSubExpression {
    public:
        moxScalarSE(const char* name, const char* value, std::string internalName, int dataType,
                    unsigned char containment)
            : scalarSubExpression(name, "", value), xinternalName(std::move(internalName)),
              xdataType(dataType), xcontainment(containment) {}
        const std::string& internalName() const { return xinternalName; }
        int dataType() const { return xdataType; }
        unsigned char containment() const { return xcontainment; }

    private:
        std::string xinternalName;
        int xdataType;
        unsigned char xcontainment;
    };

    class moxStructSE : public structSubExpression {
    public:
        moxStructSE(const char* name, std::string internalName, int dataType)
            : structSubExpression(name, ""), xinternalName(std::move(internalName)), xdataType(dataType) {}
        const std::string& internalName() const { return xinternalName; }
        int dataType() const { return xdataType; }

    private:
        std::string xinternalName;
        int xdataType;
    };

    class moxArraySE : public arraySubExpression {
    public:
        moxArraySE(const char* name, unsigned long items, std::string internalName, int dataType)
            : arraySubExpression(name, "", "", items), xinternalName(std::move(internalName)),
              xdataType(dataType) {}
        const std::string& internalName() const { return xinternalName; }
        int dataType() const { return xdataType; }

    private:
        std::string xinternalName;
        int xdataType;
    };

    class moxPointerSE : public pointerSubExpression {
    public:
        moxPointerSE(const char* name, const char* value, std::string internalName, int dataType,
                     unsigned char containment)
            : pointerSubExpression(name, "", value, ""), xinternalName(std::move(internalName)),
              xdataType(dataType), xcontainment(containment) {}
        const std::string& internalName() const { return xinternalName; }
        int dataType() const { return xdataType; }
        unsigned char containment() const { return xcontainment; }
        // "(*(" internal name "))": the request engine evaluates it to show what it points to.
        std::optional<std::string> derefExpression() const override {
            return "(*(" + xinternalName + "))";
        }

    private:
        std::string xinternalName;
        int xdataType;
        unsigned char xcontainment;
    };

    // Builds the whole tree from count nodes and the two NUL-ended texts (held by the
    // evaluator, not kept); no nodes give an empty tree of data type 0.
    MoxExpressionTree(MoxCEvaluator* evaluator, const _R7K_Expr_Tree_Node_T* nodes, long count,
                      const char* names, const char* values);
    MoxExpressionTree(const MoxExpressionTree&) = delete;
    MoxExpressionTree& operator=(const MoxExpressionTree&) = delete;

    const char* className() const override { return "MoxExpressionTree"; }

    int dataType() const override { return xdataType; }
    // Asks the host, through the evaluator, to give the node the value; false (nothing sent)
    // for a node without an internal name. Host refusals come as exceptions.
    bool setValue(unsigned long id, const char* value) override;

    // By node kind: a node's internal name (null for none), its data type (a scalar's own,
    // 9 for the others) and containment (a scalar's or pointer's, 0 for the others).
    static const std::string* getInternalName(const subExpression* node);
    static int getDataType(const subExpression* node);
    static unsigned char getContainment(const subExpression* node);

private:
    // Adds the node and its following siblings and, below them, their children; iterative, so
    // that neither depth nor width reaches the stack.
    void parseTree(long node, const std::string* parentName, int level, unsigned char containment);
    // The display name and the internal name of a node.
    void setName(const _R7K_Expr_Tree_Node_T& node, const std::string* parentName, int level,
                 std::string& display, std::string& internalName) const;
    std::string slice(const char* text, std::size_t textLength, std::int32_t offset,
                      std::int32_t length, const char* what) const;
    bool add(subExpression* node, bool aggregate);

    MoxCEvaluator* xevaluator;
    const _R7K_Expr_Tree_Node_T* xhostTree = nullptr;
    long xcount = 0;
    const char* xnames = nullptr;
    const char* xvalues = nullptr;
    std::size_t xnamesLength = 0, xvaluesLength = 0;
    int xdataType = 0;
    long xopen = 0;  // aggregates open while parsing
};
