#include <vector>

#include "model/evaluator.h"

namespace {
const char* text(const char* s) { return s ? s : ""; }
}  // namespace

using SE = ExpressionTree::subExpression;

SE::subExpression(const char* name, const char* type) : name_(text(name)), type_(text(type)) {}

SE::~subExpression() {
    // Iterative, so that deep trees and long arrays do not exhaust the stack: every node taken
    // from the pending list has its links cut before it is deleted, so its own destructor finds
    // nothing more to do.
    std::vector<subExpression*> pending;
    if (firstChild_) pending.push_back(firstChild_);
    if (nextSibling_) pending.push_back(nextSibling_);
    firstChild_ = nextSibling_ = nullptr;
    while (!pending.empty()) {
        subExpression* n = pending.back();
        pending.pop_back();
        if (n->firstChild_) pending.push_back(n->firstChild_);
        if (n->nextSibling_) pending.push_back(n->nextSibling_);
        n->firstChild_ = n->nextSibling_ = nullptr;
        delete n;
    }
}

ExpressionTree::scalarSubExpression::scalarSubExpression(const char* name, const char* type,
                                                         const char* value)
    : subExpression(name, type), value_(text(value)) {}

ExpressionTree::arraySubExpression::arraySubExpression(const char* name, const char* type,
                                                       const char* itemType, unsigned long base)
    : subExpression(name, type), itemType_(text(itemType)), base_(base) {}

ExpressionTree::pointerSubExpression::pointerSubExpression(const char* name, const char* type,
                                                           const char* value,
                                                           const char* derefType)
    : scalarSubExpression(name, type, value), derefType_(text(derefType)) {}

// ---- the tree --------------------------------------------------------------------------------

ExpressionTree::ExpressionTree(const ExpressionTree& other) : Watchable(other) {}

ExpressionTree& ExpressionTree::operator=(const ExpressionTree& other) {
    if (this != &other) {
        Watchable::operator=(other);
        clear();
    }
    return *this;
}

ExpressionTree::~ExpressionTree() { clear(); }

void ExpressionTree::clear() {
    delete root_;
    root_ = lastTop_ = open_ = nullptr;
    ready_ = false;
    nextId_ = 1;
}

void ExpressionTree::attach(subExpression* node, bool aggregate) {
    node->parent_ = open_;
    node->firstChild_ = node->lastChild_ = nullptr;
    node->nextSibling_ = nullptr;
    node->progeny_ = 0;
    node->tree_ = this;
    if (open_) {
        subExpression* last = open_->lastChild_;
        node->width_ = last ? last->width_ + 1 : 1;
        node->prevSibling_ = last;
        if (last)
            last->nextSibling_ = node;
        else
            open_->firstChild_ = node;
        open_->lastChild_ = node;
        node->depth_ = open_->depth_ + 1;
        ++open_->progeny_;
    } else {
        root_ = lastTop_ = node;
        node->width_ = 1;
        node->depth_ = 0;
        node->prevSibling_ = nullptr;
    }
    node->id_ = nextId_++;
    if (aggregate) {
        open_ = node;
        ready_ = false;
    } else {
        ready_ = open_ == nullptr;
    }
}

bool ExpressionTree::addTopLevelSubExpression(subExpression* node, bool aggregate) {
    if (!complete() || !node) return false;
    subExpression* root = root_;
    subExpression* last = lastTop_;
    attach(node, aggregate);  // attached as a new root: the old one stays, the node follows
    root_ = root;
    node->prevSibling_ = last;
    node->width_ = last->width_ + 1;
    last->nextSibling_ = node;
    lastTop_ = node;
    return true;
}

bool ExpressionTree::addScalarSubExpression(scalarSubExpression* node) {
    if (complete() || !node) return false;
    attach(node, false);
    return true;
}

bool ExpressionTree::addScalarSubExpression(const char* name, const char* type,
                                            const char* value) {
    if (complete()) return false;
    attach(new scalarSubExpression(name, type, value), false);
    return true;
}

bool ExpressionTree::addPointerSubExpression(pointerSubExpression* node) {
    if (complete() || !node) return false;
    attach(node, false);
    return true;
}

bool ExpressionTree::addStructSubExpression(structSubExpression* node) {
    if (complete() || !node) return false;
    attach(node, true);
    return true;
}

bool ExpressionTree::addStructSubExpression(const char* name, const char* type) {
    if (complete()) return false;
    attach(new structSubExpression(name, type), true);
    return true;
}

bool ExpressionTree::addArraySubExpression(arraySubExpression* node) {
    if (complete() || !node) return false;
    attach(node, true);
    return true;
}

bool ExpressionTree::addArraySubExpression(const char* name, unsigned long base,
                                           const char* type, const char* itemType) {
    if (complete()) return false;
    attach(new arraySubExpression(name, type, itemType, base), true);
    return true;
}

bool ExpressionTree::endStructSubExpression() {
    if (!open_) return false;
    open_ = open_->parent_;
    ready_ = open_ == nullptr;
    return true;
}

bool ExpressionTree::endArraySubExpression() { return endStructSubExpression(); }

SE* ExpressionTree::nextInWalk(const subExpression* n) {
    if (!n) return nullptr;
    if (n->firstChild_) return n->firstChild_;
    for (const subExpression* p = n; p; p = p->parent_)
        if (p->nextSibling_) return p->nextSibling_;
    return nullptr;
}

SE* ExpressionTree::getSubExpression(unsigned long id) const {
    for (subExpression* n = root_; n; n = nextInWalk(n))
        if (n->id_ == id) return n;
    return nullptr;
}

bool ExpressionTree::setValue(unsigned long, const char*) { return false; }

const char* ExpressionTree::getValue(unsigned long id) const {
    subExpression* n = getSubExpression(id);
    if (!n || (n->kind() != scalar && n->kind() != pointer)) return nullptr;
    return static_cast<scalarSubExpression*>(n)->value();
}

// ---- the cursor ------------------------------------------------------------------------------

ExpressionTree::subExpressionIndex::subExpressionIndex(const ExpressionTree& tree)
    : current_(tree.root()) {}

ExpressionTree::subExpressionIndex& ExpressionTree::subExpressionIndex::operator++() {
    current_ = nextInWalk(current_);
    return *this;
}

ExpressionTree::subExpressionIndex ExpressionTree::subExpressionIndex::operator++(int) {
    subExpressionIndex was(*this);
    ++*this;
    return was;
}

ExpressionTree::subExpressionIndex ExpressionTree::subExpressionIndex::operator+(
    unsigned long n) const {
    subExpressionIndex c(*this);
    c += n;
    return c;
}

ExpressionTree::subExpressionIndex& ExpressionTree::subExpressionIndex::operator+=(
    unsigned long n) {
    while (n-- && current_) ++*this;
    return *this;
}
