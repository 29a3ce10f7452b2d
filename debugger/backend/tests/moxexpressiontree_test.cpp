// The result tree built from the host's node array: names, internal names and containment by
// node kind, further top-level items, and replies whose indices or texts do not hold together.
#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <vector>

#include "model/dbg_exception.h"
#include "views/moxexpressiontree.h"

namespace {

using Tree = MoxExpressionTree;
using SE = ExpressionTree::subExpression;

// Nodes named by their text; names and values are gathered as the host gathers them.
struct Reply {
    // Nodes refer to each other by index, and 0 in FirstChild or NextSibling means none, since the
    // root can be neither. Names and values lie end to end without separators and are found by
    // offset and length.
    std::vector<_R7K_Expr_Tree_Node_T> nodes;
    std::string names, values;
    // Returns the new node's index, which callers use to link it. The node starts unlinked.
    int add(const std::string& name, int type, int kind, const std::string& value = "", int items = 0) {
        // The offsets are the lengths before the texts are appended, so this must come first:
        // after "s", the name "a" starts at 1.
        _R7K_Expr_Tree_Node_T n{0, 0, static_cast<int32_t>(names.size()), static_cast<int32_t>(name.size()),
                                type, kind, static_cast<int32_t>(values.size()), static_cast<int32_t>(value.size()), 0};
        // An array node has no value text; its number of items travels in ValueOffset, and any
        // value passed in is ignored.
        if (kind == 2) {
            n.ValueOffset = items;
            n.ValueLength = 0;
        } else {
            values += value;
        }
        names += name;
        nodes.push_back(n);
        return static_cast<int>(nodes.size()) - 1;
    }
    // The children of a node, chained in order.
    void children(int parent, std::vector<int> kids) {
        // There must be at least one child. The last child's NextSibling stays as it is, 0, which
        // ends the chain.
        nodes[parent].FirstChild = kids.front();
        for (size_t i = 0; i + 1 < kids.size(); ++i) nodes[kids[i]].NextSibling = kids[i + 1];
    }
    // The tree is given pointers into this reply, so the tests keep the reply alive for as long as
    // the tree.
    std::unique_ptr<Tree> build() const {
        return std::make_unique<Tree>(nullptr, nodes.data(), static_cast<long>(nodes.size()), names.c_str(),
                                      values.c_str());
    }
};

const std::string& internal(const SE* n) { return *Tree::getInternalName(n); }

TEST(HostExpressionTree, AScalarIsTheRootWithItsOwnName) {
    Reply r;
    r.add("i", 5, 0, "42");
    auto t = r.build();
    SE* root = t->root();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(t->ready());
    EXPECT_EQ(root->kind(), ExpressionTree::scalar);
    EXPECT_STREQ(root->name(), "i");
    EXPECT_EQ(internal(root), "i");
    // Ids start at 1 with the root, unlike the node indices, which start at 0.
    EXPECT_STREQ(t->getValue(1), "42");
    EXPECT_EQ(Tree::getContainment(root), 0);
    EXPECT_EQ(Tree::getDataType(root), 5);
    EXPECT_EQ(t->dataType(), 5);
}

TEST(HostExpressionTree, MembersOfAType7StructureAreQualifiedAndContained) {
    // The same reply is built with both types, so the difference in internal names and containment
    // comes from the type alone.
    for (int type : {7, 4}) {
        Reply r;
        int s = r.add("s", type, 1);
        // A braced list is evaluated from left to right, so "a" is certain to be added before "b".
        r.children(s, {r.add("a", 5, 0, "1"), r.add("b", 5, 0, "2")});
        auto t = r.build();
        SE* a = t->root()->firstChild();
        ASSERT_NE(a, nullptr);
        SE* b = a->nextSibling();
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(a->name(), "a");
        EXPECT_STREQ(b->name(), "b");
        EXPECT_EQ(internal(a), type == 7 ? "s.a" : "a") << type;
        EXPECT_EQ(internal(b), type == 7 ? "s.b" : "b") << type;
        EXPECT_EQ(Tree::getContainment(a), type == 7 ? 1 : 0) << type;
        EXPECT_EQ(Tree::getContainment(b), type == 7 ? 1 : 0) << type;
        EXPECT_EQ(internal(t->root()), "s");
        EXPECT_EQ(Tree::getDataType(t->root()), 9);  // aggregates change as type 9
        EXPECT_EQ(Tree::getContainment(t->root()), 0);
        // The tree keeps the type the host sent, even though the root itself reports 9.
        EXPECT_EQ(t->dataType(), type);
    }
}

TEST(HostExpressionTree, NestedType7StructuresQualifyByEveryLevel) {
    Reply r;
    int s = r.add("s", 7, 1);
    int u = r.add("u", 7, 1);
    r.children(s, {u});
    r.children(u, {r.add("x", 5, 0, "9")});
    auto t = r.build();
    SE* x = t->root()->firstChild()->firstChild();
    EXPECT_EQ(internal(x), "s.u.x");
    // The root has depth 0, so s, u and x stand at 0, 1 and 2.
    EXPECT_EQ(x->depth(), 2u);
}

TEST(HostExpressionTree, ArrayItemsArePointersAreOneNodeAndUnknownKindsAreScalars) {
    Reply r;
    int v = r.add("v", 5, 2, "", 3);
    r.children(v, {r.add("v[1]", 5, 0, "10"), r.add("v[2]", 5, 0, "20"), r.add("v[3]", 5, 0, "30")});
    int p = r.add("p", 3, 3, "SPP:1000");
    r.children(p, {r.add("*p", 5, 0, "7")});
    // Linking the array to the pointer gives the reply a second top-level item; q is then chained
    // behind it.
    r.nodes[v].NextSibling = p;
    int odd = r.add("q", 5, 7, "x");
    r.nodes[p].NextSibling = odd;
    auto t = r.build();
    SE* array = t->root();
    ASSERT_EQ(array->kind(), ExpressionTree::array);
    EXPECT_EQ(static_cast<ExpressionTree::arraySubExpression*>(array)->base(), 3u);
    EXPECT_EQ(array->progeny(), 3u);
    for (SE* item = array->firstChild(); item; item = item->nextSibling()) {
        EXPECT_EQ(Tree::getContainment(item), 1) << item->name();
        // An item's own name already carries its index, as in "v[1]", so nothing is put before it.
        EXPECT_EQ(internal(item), item->name());
    }
    // Node 0's siblings are further top-level items.
    SE* pointer = array->nextSibling();
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->kind(), ExpressionTree::pointer);
    EXPECT_EQ(pointer->parent(), nullptr);
    // The host sent "*p" as a child, but the tree leaves it out and offers an expression made from
    // the pointer's name instead.
    EXPECT_EQ(pointer->firstChild(), nullptr);
    auto deref = static_cast<ExpressionTree::pointerSubExpression*>(pointer)->derefExpression();
    ASSERT_TRUE(deref.has_value());
    EXPECT_EQ(*deref, "(*(p))");
    EXPECT_STREQ(t->getValue(pointer->id()), "SPP:1000");
    SE* q = pointer->nextSibling();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->kind(), ExpressionTree::scalar);
    EXPECT_STREQ(t->getValue(q->id()), "x");
    EXPECT_TRUE(t->ready());
    // Seven nodes came in and six were added: v, its three items, p and q.
    EXPECT_EQ(t->getSubExpression(7), nullptr);  // the pointed-to node was not added
}

TEST(HostExpressionTree, ANodeWithoutANameAtTheTopHasNoNames) {
    Reply r;
    r.add("", 5, 0, "1");
    auto t = r.build();
    EXPECT_STREQ(t->root()->name(), "");
    EXPECT_EQ(internal(t->root()), "");
}

TEST(HostExpressionTree, RepliesThatDoNotHoldTogetherBuildNothing) {
    struct Case {
        const char* what;
        void (*spoil)(Reply&);
    };
    // Each case spoils a valid reply with s, a and b at 0, 1 and 2, names "sab" and values "12".
    // Sibling 3 is thus just past the last node, name offset 3 with length 1 ends at 4 of 3
    // characters, and value length 3 from offset 1 ends at 4 of 2.
    const Case cases[] = {
        {"a child past the array", [](Reply& r) { r.nodes[0].FirstChild = 9; }},
        {"a sibling past the array", [](Reply& r) { r.nodes[1].NextSibling = 3; }},
        {"a sibling back to a parsed node", [](Reply& r) { r.nodes[2].NextSibling = 1; }},
        {"a child loop", [](Reply& r) { r.nodes[1].FirstChild = 1; r.nodes[1].NodeKind = 1; }},
        {"a name past its text", [](Reply& r) { r.nodes[1].NameOffset = 3; }},
        {"a negative name length", [](Reply& r) { r.nodes[1].NameLength = -1; }},
        {"a value past its text", [](Reply& r) { r.nodes[2].ValueLength = 3; }},
        {"a negative value offset", [](Reply& r) { r.nodes[2].ValueOffset = -1; }},
        {"a negative number of items", [](Reply& r) { r.nodes[0].NodeKind = 2; r.nodes[0].ValueOffset = -2; }},
    };
    for (const Case& c : cases) {
        // A fresh reply for each case keeps one case's damage out of the next.
        Reply r;
        int s = r.add("s", 7, 1);
        r.children(s, {r.add("a", 5, 0, "1"), r.add("b", 5, 0, "2")});
        c.spoil(r);
        EXPECT_THROW(r.build(), InternalErrorException) << c.what;
    }
    // No nodes: an empty tree.
    Tree empty(nullptr, nullptr, 0, "", "");
    // A null node array is accepted when the count is 0.
    EXPECT_EQ(empty.root(), nullptr);
    EXPECT_FALSE(empty.ready());
    EXPECT_EQ(empty.dataType(), 0);
}

// Builds a tree on a thread with a small stack, as the engine's threads may have.
template <class F>
void onSmallStack(F f) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // With 256 KiB, a recursion over 20000 nodes would have about 13 bytes for each level, so it
    // could not get through.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t t;
    // pthread_create takes a plain function, so a lambda without captures calls f through the
    // pointer it is given.
    auto run = [](void* p) -> void* {
        (*static_cast<F*>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&t, &attr, run, &f), 0);
    // f lives in this function's frame, so the thread has to end before the function returns.
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(HostExpressionTree, DeepAndWideRepliesNeedNoStack) {
    Reply deep;
    // Type 4 keeps internal names unqualified. With type 7 each would repeat all the names above
    // it, about 400 million characters over 20000 levels.
    for (int i = 0; i < 20000; ++i) deep.add("s", 4, 1);
    for (int i = 0; i + 1 < 20000; ++i) deep.nodes[i].FirstChild = i + 1;
    Reply wide;
    int v = wide.add("v", 5, 2, "", 20000);
    std::vector<int> items;
    for (int i = 0; i < 20000; ++i) items.push_back(wide.add("e", 5, 0, "0"));
    wide.children(v, items);
    size_t deepest = 0, widest = 0;
    // Both trees are built, walked and destroyed inside the thread, so their destructors are held
    // to the small stack too. The two results are read after the join.
    onSmallStack([&] {
        auto d = deep.build();
        auto w = wide.build();
        for (SE* n = d->root(); n; n = n->firstChild()) deepest = n->depth();
        widest = w->root()->progeny();
    });
    // The root counts as depth 0, so the last of 20000 nested nodes is at 19999.
    EXPECT_EQ(deepest, 19999u);
    EXPECT_EQ(widest, 20000u);
}

}  // namespace
