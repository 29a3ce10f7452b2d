// Trees: lists whose tree elements know their parent.
#include "transport/r7ktree.h"

#include <cstring>

namespace {
// The table's address doubles as the class mark: tree_of recognizes a tree by its go_ pointer
// being equal to it.
tree_go tree_table;
bool tree_ready = false;

// Ends a SEED_TRY block: whatever landed there is raised again as exception 2 of the named method,
// with a description of the original. It needs a variable called self in scope.
#define CONVERT(method)                                      \
  SEED_LANDED(obj) {                                         \
    SEED_RAISE(self, method, 2, seed_describe_landing(obj)); \
  }                                                          \
  SEED_END

// After the list links the node, it takes its parent from a neighbour, the right one first. The
// left is asked only if the right is missing or not a tree; with no tree on either side the parent
// is unchanged.
void t_put_between(list* self, list* left, list* right) {
  SEED_ROUTINE;
  SEED_TRY {
    list_methods()->put_between(self, left, right);
    if (tree* node = tree_of(self)) {
      if (tree* r = right ? tree_of(right) : nullptr)
        node->pdata()->parent = r->pdata()->parent;
      else if (tree* l = left ? tree_of(left) : nullptr)
        node->pdata()->parent = l->pdata()->parent;
    }
    SEED_POP;
    return;
  }
  CONVERT("put_between")
}

void t_update_after_insertion(list* self, list* element, int32_t position) {
  SEED_ROUTINE;
  SEED_TRY {
    list_methods()->update_after_insertion(self, element, position);
    // Wherever it lands, even between plain elements, which pass on no parent.
    if (tree* node = tree_of(element)) node->pdata()->parent = static_cast<tree*>(self);
    SEED_POP;
    return;
  }
  CONVERT("update_after_insertion")
}

void t_detach_child(list* s, list* child_element) {
  SEED_ROUTINE;
  auto* self = static_cast<tree*>(s);
  tree* child = child_element ? tree_of(child_element) : nullptr;
  // A null or plain list element yields a null child and is refused like a tree from elsewhere.
  // Callers therefore detach through the node's recorded parent, not through just any tree.
  if (!child || child->pdata()->parent != self) {
    SEED_RAISE(self, "detach_child", 1,
               "detected failure to satisfy the entrypoint precondition child->pdata->parent == "
               "self");
    return;
  }
  SEED_TRY {
    child->pdata()->parent = nullptr;
    list_methods()->detach_element(self, child);
    SEED_POP;
    return;
  }
  CONVERT("detach_child")
}

// A node that still belongs to a tree leaves it first, as in a transplant, so that no two trees
// link it; a node the insertion would refuse stays where it is.
void leave_parent_for(list* self, list* element, bool to_left) {
  SEED_ROUTINE;
  tree* node = tree_of(element);
  if (!node || !node->pdata()->parent) return;
  // An empty tree accepts a node on either side. Otherwise, with the cursor before the first
  // element, a left insertion is refused but a right one is not, so the test depends on the side.
  const bool refused = !self->go()->is_leaf(self) &&
                       (to_left ? self->go()->offleft(self) : self->go()->offright(self));
  if (refused) return;
  SEED_TRY {
    tree* old = node->pdata()->parent;
    old->go()->detach_element(old, node);
    SEED_POP;
    return;
  }
  CONVERT(to_left ? "insert_element_left" : "insert_element_right")
}

void t_insert_element_left(list* self, list* element) {
  // This has to come before the list insertion, which would otherwise link a node that its old
  // parent still links. Plain elements and parentless nodes pass through untouched.
  leave_parent_for(self, element, true);
  list_methods()->insert_element_left(self, element);
}

void t_insert_element_right(list* self, list* element) {
  leave_parent_for(self, element, false);
  list_methods()->insert_element_right(self, element);
}

tree* t_parent(tree* self) { return self->pdata()->parent; }

// A node that has been detached or never inserted also counts as a root.
int t_is_root(tree* self) { return self->pdata()->parent ? 0 : 1; }

void t_transplant(tree* self, tree* new_parent) {
  SEED_ROUTINE;
  // Under itself or one of its own descendants the node would leave the tree for a ring of
  // nodes that no root reaches.
  for (tree* up = new_parent; up; up = up->pdata()->parent) {
    // If A holds B and B holds C, moving A under C walks C, B, A and is refused. A null new_parent
    // skips the walk and simply detaches the node.
    if (up == self) {
      SEED_RAISE(self, "transplant", 1,
                 "detected failure to satisfy the entrypoint precondition new_parent is neither "
                 "self nor below it");
      return;
    }
  }
  SEED_TRY {
    if (self->pdata()->parent != new_parent) {
      // The old parent is left first, which clears the node's parent, so the insertion below finds
      // nothing more to detach. A move to the current parent does nothing and keeps the node's
      // position.
      if (tree* old = self->pdata()->parent) old->go()->detach_element(old, self);
      if (new_parent) new_parent->go()->insert_element_right(new_parent, self);
    }
    SEED_POP;
    return;
  }
  CONVERT("transplant")
}

// Provided with a workable entry condition: the cursor on an element, which the node replaces.
void t_change_child(tree* self, list* node) {
  SEED_ROUTINE;
  if (!node || self->go()->offleft(self) || self->go()->offright(self)) {
    SEED_RAISE(self, "change_child", 1,
               "detected failure to satisfy the entrypoint precondition node != NULL && "
               "!self->go->offleft(self) && !self->go->offright(self)");
    return;
  }
  // Insertion comes before deletion so that the cursor's element still marks the place. With A B C
  // and the cursor on B, adding X gives A B X C, and deleting at the cursor leaves A X C.
  SEED_TRY {
    self->go()->insert_element_right(self, node);
    self->go()->delete_at(self);
    SEED_POP;
    return;
  }
  CONVERT("change_child")
}

int t_equal(seed* s, seed* o) {
  if (!o) return 0;
  if (!list_methods()->equal(s, o)) return 0;
  tree* a = static_cast<tree*>(s);
  tree* b = static_cast<tree*>(o);
  if (!tree_of(b)) return 0;
  // Parents are compared by identity, not by content, so two roots match here because both have
  // null.
  return a->pdata()->parent == b->pdata()->parent ? 1 : 0;
}
}  // namespace

seed_classdesc_t tree_classdesc = {&list_classdesc, &tree_table};

tree* tree_of(list* element) {
  if (!element) return nullptr;
  tree_initclass();
  // The match is exact: an object whose class has a table of its own gives null, even if that
  // class derives from tree.
  return element->go_ == &tree_table ? static_cast<tree*>(element) : nullptr;
}

int tree_initclass() {
  if (tree_ready) return 0;
  const list_go* base = list_methods();
  // The list's methods are copied first and the overrides set after; in the other order the copy
  // would overwrite them.
  seed_inherit_table(&tree_table, base, sizeof(list_go));
  tree_go& t = tree_table;
  t.class_name = "tree";
  t.equal = t_equal;
  t.pdata_size = sizeof(tree_pd);
  t.finalizeobj = [](seed* s) { return tree_finalizeobj(static_cast<tree*>(s)); };
  t.put_between = t_put_between;
  t.update_after_insertion = t_update_after_insertion;
  // Replacing the inherited slot makes every detach through the table check and clear the parent.
  t.detach_element = t_detach_child;
  t.insert_element_left = t_insert_element_left;
  t.insert_element_right = t_insert_element_right;
  t.parent = t_parent;
  t.change_child = t_change_child;
  t.is_root = t_is_root;
  t.transplant = t_transplant;
  tree_ready = true;
  return 0;
}

int tree_initobj(tree* self) {
  list_initobj(self);
  self->pdata()->parent = nullptr;
  return 0;
}

// The node leaves its parent before its list part is torn down, so the parent does not keep a link
// to a finalized element.
int tree_finalizeobj(tree* self) {
  SEED_ROUTINE;
  SEED_TRY {
    if (tree* parent = self->pdata()->parent) parent->go()->detach_element(parent, self);
    list_finalizeobj(self);
    SEED_POP;
    return 0;
  }
  CONVERT("finalizeobj")
  return 0;
}

tree* tree_new() {
  // The table must be filled before the allocation, which is given it and would otherwise see no
  // pdata_size.
  tree_initclass();
  auto* t = static_cast<tree*>(seed_alloc_object(&tree_table, "tree_new"));
  if (!t) return nullptr;
  tree_initobj(t);
  return t;
}
