#include "views/moxexpressiontree.h"

#include <cstring>
#include <memory>
#include <vector>

#include "model/dbg_exception.h"
#include "views/moxcevaluator.h"

namespace {
[[noreturn]] void bad(const char* condition, long line) {
    throw InternalErrorException(condition, "moxexpressiontree.cpp", line);
}
}  // namespace

MoxExpressionTree::MoxExpressionTree(MoxCEvaluator* evaluator, const _R7K_Expr_Tree_Node_T* nodes,
                                     long count, const char* names, const char* values)
    : xevaluator(evaluator), xhostTree(nodes), xcount(nodes && count > 0 ? count : 0), xnames(names),
      xvalues(values), xnamesLength(names ? std::strlen(names) : 0),
      xvaluesLength(values ? std::strlen(values) : 0) {
    if (xcount > 0) {
        parseTree(0, nullptr, 0, 0);
        xdataType = nodes[0].DataType;
    }
    // The evaluator keeps the host's results; the tree keeps only what it built.
    xhostTree = nullptr;
    xnames = xvalues = nullptr;
}

std::string MoxExpressionTree::slice(const char* text, std::size_t textLength, std::int32_t offset,
                                     std::int32_t length, const char* what) const {
    if (length == 0) return std::string();
    if (!text || length < 0 || offset < 0 ||
        static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(length) > textLength)
        bad(what, __LINE__);
    return std::string(text + offset, static_cast<std::size_t>(length));
}

void MoxExpressionTree::setName(const _R7K_Expr_Tree_Node_T& node, const std::string* parentName, int level,
                                std::string& display, std::string& internalName) const {
    std::string name = slice(xnames, xnamesLength, node.NameOffset, node.NameLength,
                             "node name inside the name text");
    if (level != 0) {
        display = name;
        internalName = parentName ? *parentName + "." + name : name;
    } else if (node.NameLength > 0) {
        display = internalName = name;
    } else {
        display.clear();
        internalName.clear();
    }
}

bool MoxExpressionTree::add(subExpression* node, bool aggregate) {
    std::unique_ptr<subExpression> held(node);
    bool taken = false;
    if (root() && xopen == 0) {
        // Node 0's later siblings: further top-level items.
        taken = addTopLevelSubExpression(node, aggregate);
    } else if (auto* s = dynamic_cast<structSubExpression*>(node)) {
        taken = addStructSubExpression(s);
    } else if (auto* a = dynamic_cast<arraySubExpression*>(node)) {
        taken = addArraySubExpression(a);
    } else if (auto* p = dynamic_cast<pointerSubExpression*>(node)) {
        taken = addPointerSubExpression(p);
    } else {
        taken = addScalarSubExpression(static_cast<scalarSubExpression*>(node));
    }
    if (!taken) bad("node taken by the tree", __LINE__);
    held.release();
    if (aggregate) ++xopen;
    return taken;
}

void MoxExpressionTree::parseTree(long first, const std::string* parentName, int level,
                                  unsigned char containment) {
    struct Step {
        long node;  // -1: close the open aggregate
        const std::string* parent;
        int level;
        unsigned char containment;
    };
    auto index = [this](std::int32_t i) -> long {
        if (i <= 0) return -1;
        if (i >= xcount) bad("node index inside the node array", __LINE__);
        return i;
    };
    std::vector<char> seen(static_cast<std::size_t>(xcount), 0);
    std::vector<Step> todo{{first, parentName, level, containment}};
    // Last in, first out: a node's children, then its closing, then its next sibling.
    while (!todo.empty()) {
        const Step s = todo.back();
        todo.pop_back();
        if (s.node < 0) {
            endStructSubExpression();
            --xopen;
            continue;
        }
        if (seen[static_cast<std::size_t>(s.node)]) bad("each node reached once", __LINE__);
        seen[static_cast<std::size_t>(s.node)] = 1;
        const _R7K_Expr_Tree_Node_T& n = xhostTree[s.node];
        const long next = index(n.NextSibling);
        if (next >= 0) todo.push_back({next, s.parent, s.level, s.containment});
        std::string display, internal;
        setName(n, s.parent, s.level, display, internal);
        switch (n.NodeKind) {
        case structure: {
            auto* node = new moxStructSE(display.c_str(), internal, n.DataType);
            add(node, true);
            todo.push_back({-1, nullptr, 0, 0});
            const long child = index(n.FirstChild);
            if (child < 0) break;
            if (n.DataType == 7) {
                const std::string* mine = node->internalName().empty() ? nullptr : &node->internalName();
                todo.push_back({child, mine, s.level + 1, 1});
            } else {
                todo.push_back({child, s.parent, s.level, s.containment});
            }
            break;
        }
        case array: {
            if (n.ValueOffset < 0) bad("number of array items", __LINE__);
            add(new moxArraySE(display.c_str(), static_cast<unsigned long>(n.ValueOffset), internal, n.DataType),
                true);
            todo.push_back({-1, nullptr, 0, 0});
            const long child = index(n.FirstChild);
            if (child >= 0) todo.push_back({child, s.parent, s.level, 1});
            break;
        }
        case pointer: {
            // What it points to is evaluated apart, through its dereference expression.
            std::string value = slice(xvalues, xvaluesLength, n.ValueOffset, n.ValueLength,
                                      "node value inside the value text");
            add(new moxPointerSE(display.c_str(), value.c_str(), internal, n.DataType, s.containment), false);
            break;
        }
        default: {
            std::string value = slice(xvalues, xvaluesLength, n.ValueOffset, n.ValueLength,
                                      "node value inside the value text");
            add(new moxScalarSE(display.c_str(), value.c_str(), internal, n.DataType, s.containment), false);
        }
        }
    }
}

const std::string* MoxExpressionTree::getInternalName(const subExpression* node) {
    if (const auto* p = dynamic_cast<const moxPointerSE*>(node)) return &p->internalName();
    if (const auto* s = dynamic_cast<const moxScalarSE*>(node)) return &s->internalName();
    if (const auto* s = dynamic_cast<const moxStructSE*>(node)) return &s->internalName();
    if (const auto* a = dynamic_cast<const moxArraySE*>(node)) return &a->internalName();
    return nullptr;
}

int MoxExpressionTree::getDataType(const subExpression* node) {
    if (const auto* s = dynamic_cast<const moxScalarSE*>(node)) return s->dataType();
    return 9;
}

unsigned char MoxExpressionTree::getContainment(const subExpression* node) {
    if (const auto* p = dynamic_cast<const moxPointerSE*>(node)) return p->containment();
    if (const auto* s = dynamic_cast<const moxScalarSE*>(node)) return s->containment();
    return 0;
}

bool MoxExpressionTree::setValue(unsigned long id, const char* value) {
    const subExpression* node = getSubExpression(id);
    const std::string* name = getInternalName(node);
    if (!name) return false;
    xevaluator->setExprValue(name->c_str(), value, getDataType(node), getContainment(node));
    return true;
}
