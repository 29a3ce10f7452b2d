// Lists with a cursor, and trees that keep their parent links.
#include "log_capture.h"
#include "transport/r7ktree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Lists : ::testing::Test {
  LogCapture log;
  list* l = nullptr;
  void SetUp() override { l = list_new(); }
  void TearDown() override {
    l->go_->destroy(l);
    EXPECT_EQ(seed_exc_trap_stack.top, 0);
  }
  list_go* go() { return l->go(); }
  // Appends titled elements, as the call tables do.
  void append(std::initializer_list<const char*> titles) {
    for (const char* t : titles) {
      go()->moveto(l, go()->count(l) + 1);
      go()->insert_left(l, nullptr, t, nullptr);
    }
  }
  std::string titles() {
    std::string out;
    for (list* e = go()->first_element(l); e; e = e->go()->next_element(e)) {
      if (!out.empty()) out += ',';
      out += e->go()->own_title(e);
    }
    return out;
  }
  // Raises land in a trap here and leave their number.
  template <class F>
  int raised(F&& f) {
    seed* landed = seed_trapped(SEED_FILE, __LINE__, f);
    return landed ? last_number(landed) : 0;
  }
};

TEST_F(Lists, EmptyListIsOffBothEnds) {
  EXPECT_EQ(go()->offleft(l), 1);
  EXPECT_EQ(go()->offright(l), 1);
  EXPECT_EQ(go()->is_leaf(l), 1);
  EXPECT_EQ(go()->index(l), 0);
  EXPECT_EQ(raised([&] { go()->forth(l); }), 1);
  EXPECT_EQ(raised([&] { go()->first(l, 1); }), 1);
  EXPECT_EQ(raised([&] { go()->delete_at(l); }), 1);
}

TEST_F(Lists, InsertingOnAnEmptyListPlacesTheCursor) {
  go()->insert_left(l, nullptr, "a", nullptr);
  EXPECT_EQ(go()->index(l), 2);
  EXPECT_EQ(go()->offright(l), 1);
  list* other = list_new();
  other->go()->insert_right(other, nullptr, "b", nullptr);
  EXPECT_EQ(other->go()->index(other), 0);
  EXPECT_EQ(other->go()->offleft(other), 1);
  EXPECT_EQ(other->go()->count(other), 1);
  other->go_->destroy(other);
}

TEST_F(Lists, InsertLeftOffRightAppendsInOrder) {
  go()->insert_left(l, nullptr, "a", nullptr);
  go()->insert_left(l, nullptr, "b", nullptr);
  go()->insert_left(l, nullptr, "c", nullptr);
  EXPECT_EQ(titles(), "a,b,c");
  EXPECT_STREQ(reinterpret_cast<const char*>(go()->last(l, 1)), "c");
  EXPECT_EQ(go()->index(l), 4);
}

TEST_F(Lists, CursorMovesAndDeletes) {
  append({"a", "b", "c", "d", "e"});
  go()->go_offleft(l);
  go()->forth(l);
  EXPECT_STREQ(go()->title(l), "a");
  go()->moveto(l, go()->count(l) + 1);
  go()->back(l);
  EXPECT_STREQ(go()->title(l), "e");
  for (int i : {3, 1, 5, 2, 4, 0, 6}) {
    go()->moveto(l, i);
    EXPECT_EQ(go()->index(l), i);
    if (i >= 1 && i <= 5) {
      EXPECT_EQ(go()->title(l), std::string(1, char('a' + i - 1)));
    }
  }
  EXPECT_EQ(raised([&] { go()->moveto(l, 7); }), 1);
  go()->moveto(l, 5);
  go()->delete_at(l);  // the last element: the cursor goes off right
  EXPECT_EQ(go()->offright(l), 1);
  EXPECT_EQ(titles(), "a,b,c,d");
  go()->moveto(l, 2);
  go()->delete_left(l);
  EXPECT_EQ(titles(), "b,c,d");
  EXPECT_EQ(go()->index(l), 1);
  go()->delete_right(l);
  EXPECT_EQ(titles(), "b,d");
  EXPECT_STREQ(reinterpret_cast<const char*>(go()->first(l, 1)), "b");
  go()->moveto(l, 2);
  go()->delete_at(l);
  go()->moveto(l, 1);
  go()->delete_at(l);  // the only element
  EXPECT_EQ(go()->is_leaf(l), 1);
  EXPECT_EQ(go()->index(l), 0);
}

TEST_F(Lists, SearchesCountMatchesAndKeepTheCursorWhereAsked) {
  append({"x", "y", "x", "z"});
  go()->search(l, 1, "x", 2);
  EXPECT_EQ(go()->index(l), 3);
  go()->search(l, 1, "z", 2);
  EXPECT_EQ(go()->offright(l), 1);
  go()->moveto(l, 2);
  EXPECT_EQ(go()->index_of(l, 1, "z", 1), 4);
  EXPECT_EQ(go()->index(l), 2);  // index_of leaves the cursor where it was
  EXPECT_EQ(go()->present(l, 1, "w"), 0);
  EXPECT_EQ(go()->present(l, 1, "y"), 1);
  EXPECT_EQ(raised([&] { go()->search(l, 1, "x", 0); }), 1);
  go()->delete_all_occurances(l, 1, "x");
  EXPECT_EQ(titles(), "y,z");
}

TEST_F(Lists, KeysCompareAsIntegersOfTheKindsWidth) {
  int32_t minus_one = -1, seven = 7;
  go()->insert_left(l, nullptr, "k", &minus_one);
  go()->insert_left(l, nullptr, "s", &seven);
  int16_t short_minus_one = -1;
  int32_t wide_seven = 7;
  EXPECT_EQ(go()->index_of(l, 3, &short_minus_one, 1), 1);
  EXPECT_EQ(go()->index_of(l, 2, &wide_seven, 1), 2);
  EXPECT_EQ(go()->index_of(l, 25, &wide_seven, 1), 2);
  EXPECT_EQ(go()->index_of(l, 51, &wide_seven, 1), 0);  // not a kind: matches nothing
  EXPECT_EQ(go()->index_of(l, 0, nullptr, 1), 1);       // both refs are null
}

TEST_F(Lists, MarksNestAndRefuseAfterAChange) {
  append({"a", "b", "c"});
  go()->moveto(l, 1);
  go()->mark(l);
  go()->moveto(l, 3);
  go()->mark(l);
  go()->moveto(l, 2);
  go()->pop_mark(l);
  EXPECT_EQ(go()->index(l), 3);
  go()->pop_mark(l);
  EXPECT_EQ(go()->index(l), 1);
  go()->mark(l);
  go()->insert_right(l, nullptr, "n", nullptr);
  EXPECT_EQ(raised([&] { go()->pop_mark(l); }), 1);
  EXPECT_NE(log.text().find("self->pdata->backup != NULL && self->pdata->no_change_since_mark"),
            std::string::npos);
}

TEST_F(Lists, ItemsAndPositionalAccess) {
  append({"a", "b", "c"});
  go()->change_i_th(l, 2, 7, 700);
  EXPECT_EQ(go()->i_th(l, 2, 7), 700);
  go()->moveto(l, 1);
  go()->change_item(l, 7, 100);
  go()->swap(l, 2, 7);
  EXPECT_EQ(go()->item(l, 7), 700);
  EXPECT_EQ(go()->i_th(l, 2, 7), 100);
  EXPECT_EQ(go()->index(l), 1);
  EXPECT_EQ(raised([&] { go()->i_th(l, 4, 1); }), 1);
  std::vector<std::string> seen;
  static std::vector<std::string>* sink;
  sink = &seen;
  go()->iterate(l, [](list*, void*, const char* t, void*, int32_t i) {
    sink->push_back(std::string(t) + std::to_string(i));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b2", "c3"}));
}

TEST_F(Lists, EqualIgnoresTheFurtherItemSlots) {
  append({"a"});
  list* copy = static_cast<list*>(l->go_->shallow_copy(l));
  copy->go()->set_own_item(copy, 10, 99);
  EXPECT_EQ(l->go_->equal(l, copy), 1);
  copy->go()->set_own_title(copy, "other");
  EXPECT_EQ(l->go_->equal(l, copy), 0);
  EXPECT_EQ(l->go_->equal(l, nullptr), 0);
  copy->go_->shallow_free(copy);
}

TEST_F(Lists, DetachingLeavesTheElementAlive) {
  append({"a", "b", "c", "d"});
  go()->moveto(l, 2);
  list* far = go()->last_element(l);
  go()->detach_element(l, far);
  EXPECT_EQ(titles(), "a,b,c");
  EXPECT_STREQ(go()->title(l), "b");
  list* here = go()->active(l);
  go()->detach_element(l, here);
  EXPECT_EQ(titles(), "a,c");
  far->go_->destroy(far);
  here->go_->destroy(here);
}

TEST_F(Lists, DuplicateCopiesFromTheCursorAndFailsWithoutLeavingTheCopy) {
  append({"a", "b", "c"});
  go()->moveto(l, 1);
  list* copy = go()->duplicate(l, 2);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->go()->count(copy), 2);
  EXPECT_STREQ(copy->go()->title(copy), "a");  // at the copied list's index
  EXPECT_STREQ(reinterpret_cast<const char*>(copy->go()->last(copy, 1)), "b");
  EXPECT_EQ(go()->index(l), 1);
  copy->go_->destroy(copy);
  // From the last element the copy is one element long and has no index 3: the call raises 2,
  // and the sanitizer reports the copy if it is left behind.
  go()->moveto(l, 3);
  EXPECT_EQ(raised([&] { go()->duplicate(l, 5); }), 2);
  EXPECT_EQ(go()->index(l), 3);
}

// ---- trees ----------------------------------------------------------------------------------
struct Trees : ::testing::Test {
  LogCapture log;
  void TearDown() override { EXPECT_EQ(seed_exc_trap_stack.top, 0); }
  // A tree whose elements are the given new tree nodes, in order.
  template <size_t N>
  static tree* with_children(tree* (&kids)[N]) {
    tree* root = tree_new();
    for (tree*& k : kids) {
      k = tree_new();
      root->go()->moveto(root, root->go()->count(root) + 1);
      root->go()->insert_element_left(root, k);
    }
    return root;
  }
};

TEST_F(Trees, TreeNodesGetTheTreeAsParentWhereverInserted) {
  tree* root = tree_new();
  tree* first = tree_new();
  root->go()->insert_element_left(root, first);  // into an empty tree
  EXPECT_EQ(first->go()->parent(first), root);
  tree* front = tree_new();
  root->go()->go_offleft(root);
  root->go()->insert_element_right(root, front);  // at the front
  tree* middle = tree_new();
  root->go()->moveto(root, 2);
  root->go()->insert_element_left(root, middle);  // in the middle
  tree* end = tree_new();
  root->go()->moveto(root, root->go()->count(root) + 1);
  root->go()->insert_element_left(root, end);  // at the end
  for (tree* t : {front, middle, end}) EXPECT_EQ(t->go()->parent(t), root);
  EXPECT_EQ(root->go()->count(root), 4);
  EXPECT_EQ(root->go()->is_root(root), 1);
  // A plain element made by the tree carries no parent.
  root->go()->insert_left(root, nullptr, "plain", nullptr);
  EXPECT_EQ(tree_of(root->go()->last_element(root)), nullptr);
  root->go_->destroy(root);
}

TEST_F(Trees, DetachTransplantAndFinalizeKeepTheLinks) {
  tree* a = tree_new();
  tree* b = tree_new();
  tree* n = tree_new();
  tree* m = tree_new();
  a->go()->insert_element_left(a, n);
  a->go()->insert_element_left(a, m);
  a->go()->detach_element(a, m);  // detach_child
  EXPECT_EQ(m->go()->is_root(m), 1);
  EXPECT_EQ(a->go()->count(a), 1);
  seed* landed = SEED_TRAPPED({ b->go()->detach_element(b, n); });
  EXPECT_EQ(landed, b);
  EXPECT_NE(last_text(b).find("child->pdata->parent == self"), std::string::npos);
  n->go()->transplant(n, a);  // under its present parent: nothing changes
  EXPECT_EQ(a->go()->count(a), 1);
  n->go()->transplant(n, b);
  EXPECT_EQ(a->go()->count(a), 0);
  EXPECT_EQ(b->go()->count(b), 1);
  EXPECT_EQ(n->go()->parent(n), b);
  // Equal lists under different parents are not equal trees.
  tree* m_copy = static_cast<tree*>(m->go_->shallow_copy(m));
  EXPECT_EQ(m->go_->equal(m, m_copy), 1);
  m_copy->pdata()->parent = b;
  EXPECT_EQ(m->go_->equal(m, m_copy), 0);
  m_copy->go_->shallow_free(m_copy);
  n->go_->destroy(n);  // finalizing a child removes it from its parent first
  EXPECT_EQ(b->go()->count(b), 0);
  for (tree* t : {a, b, m}) t->go_->destroy(t);
}

TEST_F(Trees, ATransplantUnderItselfOrItsOwnDescendantRaisesAndChangesNothing) {
  tree* root = tree_new();
  tree* n = tree_new();
  tree* child = tree_new();
  tree* grandchild = tree_new();
  root->go()->insert_element_left(root, n);
  n->go()->insert_element_left(n, child);
  child->go()->insert_element_left(child, grandchild);
  for (tree* under : {n, child, grandchild}) {
    SCOPED_TRACE(under == n ? "itself" : under == child ? "its child" : "its grandchild");
    seed* landed = SEED_TRAPPED({ n->go()->transplant(n, under); });
    EXPECT_EQ(landed, n);
    EXPECT_EQ(last_number(n), 1);
    EXPECT_NE(last_text(n).find("precondition"), std::string::npos) << last_text(n);
    EXPECT_EQ(n->go()->parent(n), root);
    EXPECT_EQ(root->go()->count(root), 1);
    EXPECT_EQ(n->go()->count(n), 1);
    EXPECT_EQ(child->go()->parent(child), n);
    EXPECT_EQ(child->go()->count(child), 1);
    EXPECT_EQ(grandchild->go()->parent(grandchild), child);
  }
  // Under a node beside it, or out of every tree, it goes as before.
  tree* sibling = tree_new();
  root->go()->insert_element_left(root, sibling);
  n->go()->transplant(n, sibling);
  EXPECT_EQ(n->go()->parent(n), sibling);
  n->go()->transplant(n, nullptr);
  EXPECT_EQ(n->go()->is_root(n), 1);
  EXPECT_EQ(sibling->go()->count(sibling), 0);
  n->go_->destroy(n);
  root->go_->destroy(root);
}

TEST_F(Trees, ChangeChildReplacesTheNodeAtTheCursor) {
  tree* kids[3];
  tree* root = with_children(kids);
  tree* fresh = tree_new();
  root->go()->moveto(root, 2);
  root->go()->change_child(root, fresh);  // kids[1] goes with the change
  EXPECT_EQ(root->go()->count(root), 3);
  EXPECT_EQ(root->go()->active(root), fresh);
  EXPECT_EQ(fresh->go()->parent(fresh), root);
  EXPECT_EQ(kids[0]->go()->next_element(kids[0]), fresh);
  EXPECT_EQ(fresh->go()->next_element(fresh), kids[2]);
  root->go()->moveto(root, 4);
  tree* other = tree_new();
  seed* landed = SEED_TRAPPED({ root->go()->change_child(root, other); });
  EXPECT_EQ(landed, root);
  EXPECT_EQ(last_number(root), 1);
  EXPECT_EQ(root->go()->count(root), 3);
  other->go_->destroy(other);
  root->go_->destroy(root);
}

// Where the cursor stands, checked against the elements themselves: "" when the index, the
// active element and both neighbours agree with the chain, else what disagrees.
std::string cursor_fault(list* l) {
  list_pd* p = l->pdata();
  std::vector<list*> chain;
  for (list* e = p->nb_elements ? p->first : nullptr; e && chain.size() <= 100; e = e->pdata()->next)
    chain.push_back(e);
  const int nb = p->nb_elements, i = p->index;
  if (int(chain.size()) != nb) return "the chain holds " + std::to_string(chain.size());
  if (nb == 0) return i == 0 && !p->active ? "" : "an empty list off its place";
  if (i < 0 || i > nb + 1) return "index " + std::to_string(i) + " of " + std::to_string(nb);
  list* active = i >= 1 && i <= nb ? chain[i - 1] : nullptr;
  list* left = i >= 2 ? chain[i - 2] : nullptr;
  list* right = i < nb ? chain[i] : nullptr;
  if (p->active != active) return p->active ? "another active element" : "no active element";
  if (p->left != left || p->right != right) return "stale neighbours";
  return "";
}

// Each call that takes a node out of a tree (or moves it to another) while the cursor stands
// right of it, off right or on the last element.
TEST_F(Trees, TakingANodeOutLeftOfTheCursorKeepsTheCursorOnItsElement) {
  using Call = std::function<void(tree* from, tree* to, tree* node)>;
  const struct {
    const char* call;
    Call run;
  } calls[] = {
      {"list detach_element", [](tree* from, tree*, tree* node) {
         list_methods()->detach_element(from, node);
         node->pdata()->parent = nullptr;
       }},
      {"detach_child", [](tree* from, tree*, tree* node) { from->go()->detach_element(from, node); }},
      {"transplant", [](tree*, tree* to, tree* node) { node->go()->transplant(node, to); }},
      {"destroy", [](tree*, tree*, tree* node) { node->go_->destroy(node); }},
      {"insert_element_left", [](tree*, tree* to, tree* node) { to->go()->insert_element_left(to, node); }},
      {"insert_element_right",
       [](tree*, tree* to, tree* node) { to->go()->insert_element_right(to, node); }},
  };
  for (const auto& c : calls) {
    for (int at : {5, 4}) {  // off right, on the last element
      SCOPED_TRACE(std::string(c.call) + (at == 5 ? ", cursor off right" : ", cursor on the last"));
      tree* kids[4];
      tree* from = with_children(kids);
      tree* to = tree_new();
      from->go()->moveto(from, at);
      list* was = from->go()->active(from);
      c.run(from, to, kids[1]);  // not a neighbour of the cursor
      EXPECT_EQ(cursor_fault(from), "");
      EXPECT_EQ(cursor_fault(to), "");
      EXPECT_EQ(from->go()->count(from), 3);
      EXPECT_EQ(from->go()->active(from), was);
      EXPECT_EQ(from->go()->index(from), at - 1);
      // The cursor goes on from where it stands: back to the first element, then all off.
      while (!from->go()->offleft(from)) from->go()->back(from);
      from->go()->forth(from);
      EXPECT_EQ(from->go()->active(from), kids[0]);
      while (from->go()->count(from)) {
        from->go()->start(from);
        from->go()->delete_at(from);
      }
      for (tree* t : {from, to}) t->go_->destroy(t);
      if (std::string(c.call) == "list detach_element" || std::string(c.call) == "detach_child")
        kids[1]->go_->destroy(kids[1]);
    }
  }
}

TEST_F(Lists, DeleteAtOnACursorHoldingNoElementRaisesInsteadOfFollowingIt) {
  append({"a", "b", "c"});
  go()->moveto(l, 2);
  list_pd* p = l->pdata();
  list* saved = p->active;
  p->active = nullptr;  // a cursor on no element that is neither off left nor off right
  EXPECT_EQ(raised([&] { go()->delete_at(l); }), 2);
  EXPECT_NE(log.text().find("self->pdata->active != NULL"), std::string::npos);
  EXPECT_EQ(raised([&] { go()->title(l); }), 2);
  EXPECT_EQ(go()->count(l), 3);
  p->active = saved;
  EXPECT_EQ(cursor_fault(l), "");
}

TEST_F(Trees, ATreeNodeAmongPlainElementsHasTheTreeAsParent) {
  tree* root = tree_new();
  root->go()->insert_left(root, nullptr, "plain", nullptr);
  root->go()->insert_left(root, nullptr, "plain", nullptr);
  tree* node = tree_new();
  root->go()->moveto(root, 2);
  root->go()->insert_element_left(root, node);  // between two plain elements
  EXPECT_EQ(node->go()->parent(node), root);
  node->go_->destroy(node);  // leaves its parent, which keeps no link to it
  EXPECT_EQ(root->go()->count(root), 2);
  EXPECT_EQ(cursor_fault(root), "");
  root->go_->destroy(root);
}

}  // namespace
