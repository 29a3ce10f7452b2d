#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/evaluator.h"

namespace {

using SE = ExpressionTree::subExpression;

std::vector<std::string> walk(const ExpressionTree& t) {
    std::vector<std::string> names;
    for (ExpressionTree::subExpressionIndex i(t); i.valid(); ++i) names.push_back(i->name());
    return names;
}

TEST(ExpressionTree, SingleScalarIsReadyAndRefusesMore) {
    ExpressionTree t;
    EXPECT_FALSE(t.ready());
    EXPECT_TRUE(t.addScalarSubExpression("i", "int", "5"));
    EXPECT_TRUE(t.ready());
    EXPECT_FALSE(t.addScalarSubExpression("j", "int", "6"));
    EXPECT_FALSE(t.addStructSubExpression("s", "struct"));
    auto* refused = new ExpressionTree::scalarSubExpression("k", "int", "7");
    EXPECT_FALSE(t.addScalarSubExpression(refused));
    delete refused;  // a refused node stays with the caller
    SE* root = t.getSubExpression(SE::_RootSubExpressionID);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->depth(), 0u);
    EXPECT_EQ(root->width(), 1u);
    EXPECT_STREQ(t.getValue(1), "5");
    EXPECT_EQ(t.getSubExpression(2), nullptr);
}

TEST(ExpressionTree, StructureNumbersAndLinksItsMembers) {
    ExpressionTree t;
    ASSERT_TRUE(t.addStructSubExpression("s", "struct S"));
    ASSERT_TRUE(t.addScalarSubExpression("a", "int", "1"));
    EXPECT_FALSE(t.ready());
    ASSERT_TRUE(t.addScalarSubExpression("b", "char", "x"));
    EXPECT_FALSE(t.ready());
    ASSERT_TRUE(t.endStructSubExpression());
    EXPECT_TRUE(t.ready());
    EXPECT_FALSE(t.endStructSubExpression());

    SE* s = t.getSubExpression(1);
    SE* a = t.getSubExpression(2);
    SE* b = t.getSubExpression(3);
    ASSERT_TRUE(s && a && b);
    EXPECT_EQ(s->kind(), ExpressionTree::structure);
    EXPECT_EQ(s->progeny(), 2u);
    EXPECT_EQ(s->firstChild(), a);
    EXPECT_EQ(s->lastChild(), b);
    EXPECT_EQ(a->depth(), 1u);
    EXPECT_EQ(b->depth(), 1u);
    EXPECT_EQ(a->width(), 1u);
    EXPECT_EQ(b->width(), 2u);
    EXPECT_EQ(a->nextSibling(), b);
    EXPECT_EQ(b->prevSibling(), a);
    EXPECT_EQ(a->parent(), s);
    EXPECT_EQ(a->tree(), &t);
    EXPECT_EQ(t.getValue(1), nullptr);  // aggregates have no value
    EXPECT_STREQ(t.getValue(3), "x");
}

TEST(ExpressionTree, WalkOrderIsParentsBeforeChildren) {
    ExpressionTree t;
    t.addStructSubExpression("struct", "S");
    t.addScalarSubExpression("a", "int", "1");
    t.addArraySubExpression("b", 0, "int[2]", "int");
    t.addScalarSubExpression("c", "int", "2");
    t.addScalarSubExpression("d", "int", "3");
    t.endArraySubExpression();
    t.addScalarSubExpression("e", "int", "4");
    t.endStructSubExpression();
    EXPECT_EQ(walk(t), (std::vector<std::string>{"struct", "a", "b", "c", "d", "e"}));
    for (unsigned long id = 1; id <= 6; ++id) EXPECT_EQ(t.getSubExpression(id)->id(), id);
    auto* b = static_cast<ExpressionTree::arraySubExpression*>(t.getSubExpression(3));
    EXPECT_EQ(b->kind(), ExpressionTree::array);
    EXPECT_STREQ(b->itemType(), "int");
    EXPECT_EQ(b->base(), 0u);
    EXPECT_EQ(t.getSubExpression(4)->depth(), 2u);
    EXPECT_EQ(t.getSubExpression(6)->width(), 3u);

    ExpressionTree::subExpressionIndex i(t);
    ExpressionTree::subExpressionIndex was = i++;
    EXPECT_STREQ(was->name(), "struct");
    EXPECT_STREQ(i->name(), "a");
    EXPECT_STREQ((i + 3)->name(), "d");
    i += 10;
    EXPECT_FALSE(i.valid());
    ExpressionTree empty;
    EXPECT_FALSE(ExpressionTree::subExpressionIndex(empty).valid());
}

TEST(ExpressionTree, PointerNodesAndNodesGivenByAddress) {
    ExpressionTree t;
    ASSERT_TRUE(t.addStructSubExpression(new ExpressionTree::structSubExpression("s", "S")));
    ASSERT_TRUE(t.addPointerSubExpression(
        new ExpressionTree::pointerSubExpression("p", "char *", "0x10", "char")));
    ASSERT_TRUE(t.addArraySubExpression(new ExpressionTree::arraySubExpression("v", "int[3]", "int", 1)));
    ASSERT_TRUE(t.endArraySubExpression());
    ASSERT_TRUE(t.endStructSubExpression());
    auto* p = static_cast<ExpressionTree::pointerSubExpression*>(t.getSubExpression(2));
    EXPECT_EQ(p->kind(), ExpressionTree::pointer);
    EXPECT_STREQ(p->derefType(), "char");
    EXPECT_STREQ(t.getValue(2), "0x10");
    EXPECT_FALSE(p->derefExpression().has_value());
    EXPECT_EQ(static_cast<ExpressionTree::arraySubExpression*>(t.getSubExpression(3))->base(), 1u);
    EXPECT_FALSE(t.setValue(2, "0x20"));  // the base tree has no host to ask
}

TEST(ExpressionTree, CopiesAreEmptyAndNotReady) {
    ExpressionTree t;
    t.addScalarSubExpression("i", "int", "5");
    ExpressionTree copy(t);
    EXPECT_FALSE(copy.ready());
    EXPECT_EQ(copy.root(), nullptr);
    EXPECT_TRUE(copy.addScalarSubExpression("j", "int", "1"));
    EXPECT_EQ(copy.getSubExpression(1)->id(), 1u);
    copy = t;
    EXPECT_EQ(copy.root(), nullptr);
    EXPECT_TRUE(t.ready());
}

TEST(ExpressionTree, DeepAndWideTreesAreFreedWhole) {
    // Under the leak check: every node must go, without exhausting the stack.
    ExpressionTree t;
    for (int i = 0; i < 20000; ++i) ASSERT_TRUE(t.addStructSubExpression("s", "S"));
    t.addArraySubExpression("wide", 0, "int[]", "int");
    for (int i = 0; i < 100000; ++i) t.addScalarSubExpression("e", "int", "0");
    for (int i = 0; i <= 20000; ++i) ASSERT_TRUE(t.endStructSubExpression());
    EXPECT_TRUE(t.ready());
    EXPECT_EQ(t.getSubExpression(20001)->progeny(), 100000u);
}

// A tree of several top-level items, as an answer listing all local variables builds it.
struct Forest : ExpressionTree {
    using ExpressionTree::addTopLevelSubExpression;
};

TEST(ExpressionTree, TopLevelItemsFollowTheRootInOrder) {
    Forest t;
    auto* early = new ExpressionTree::scalarSubExpression("x", "", "0");
    EXPECT_FALSE(t.addTopLevelSubExpression(early, false));  // before the root
    delete early;
    ASSERT_TRUE(t.addScalarSubExpression("i", "", "1"));
    ASSERT_TRUE(t.addTopLevelSubExpression(new ExpressionTree::structSubExpression("s", ""), true));
    EXPECT_FALSE(t.ready());
    auto* inside = new ExpressionTree::scalarSubExpression("y", "", "0");
    EXPECT_FALSE(t.addTopLevelSubExpression(inside, false));  // while s is open
    delete inside;
    ASSERT_TRUE(t.addScalarSubExpression("a", "", "2"));
    ASSERT_TRUE(t.endStructSubExpression());
    EXPECT_TRUE(t.ready());
    ASSERT_TRUE(t.addTopLevelSubExpression(new ExpressionTree::scalarSubExpression("j", "", "3"), false));
    EXPECT_TRUE(t.ready());
    EXPECT_EQ(walk(t), (std::vector<std::string>{"i", "s", "a", "j"}));
    SE* s = t.getSubExpression(2);
    SE* j = t.getSubExpression(4);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(t.root()->name(), std::string("i"));
    EXPECT_EQ(s->parent(), nullptr);
    EXPECT_EQ(s->depth(), 0u);
    EXPECT_EQ(s->width(), 2u);
    EXPECT_EQ(j->width(), 3u);
    EXPECT_EQ(j->prevSibling(), s);
    EXPECT_EQ(s->nextSibling(), j);
    EXPECT_EQ(t.getSubExpression(3)->parent(), s);
    EXPECT_STREQ(t.getValue(4), "3");
}

}  // namespace
