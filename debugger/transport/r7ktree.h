// Tree of the transport (class "tree"): a list that knows the tree whose elements hold it.
#pragma once

#include "transport/r7klist.h"

struct tree;

struct tree_pd : list_pd {
  tree* parent;
};

struct tree_go : list_go {
  tree* (*parent)(tree* self);
  void (*change_child)(tree* self, list* node);
  int (*is_root)(tree* self);
  void (*transplant)(tree* node, tree* new_parent);
};

struct tree : list {
  tree_go* go() const { return static_cast<tree_go*>(go_); }
  tree_pd* pdata() const { return static_cast<tree_pd*>(pdata_); }
};

extern seed_classdesc_t tree_classdesc;

tree* tree_new();
int tree_initclass();
int tree_initobj(tree* self);
int tree_finalizeobj(tree* self);

// The tree node that an element is, or null for a plain list element.
tree* tree_of(list* element);
