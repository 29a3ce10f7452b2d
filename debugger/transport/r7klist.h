// The transport's container (class "list"): a two-way linked list with a cursor that stands off
// left, on an element, or off right. A list is also an element of another list, carrying item
// slots 0..50 of which 0 is `ref`, 1 `title` (a text) and 2 `key` (a pointer to an integer).
#pragma once

#include "transport/r7kseed.h"

struct list;

enum { LIST_ITEMS = 51 };

struct list_pd : seed_pd {
  intptr_t items[LIST_ITEMS];
  int32_t index;
  int32_t nb_elements;
  list* first;
  list* last;
  list* previous;
  list* next;
  list* active;
  list* left;
  list* right;
  list* backup;
  int32_t no_change_since_mark;
};

typedef void (*list_iterate_fn)(list* self, void* ref, const char* title, void* key, int32_t index);

struct list_go : seed_go {
  void (*go_offleft)(list* self);
  void (*put_between)(list* element, list* left, list* right);
  void (*update_after_insertion)(list* self, list* element, int32_t position);
  list* (*active)(list* self);
  list* (*first_element)(list* self);
  list* (*last_element)(list* self);
  list* (*next_element)(list* self);
  list* (*previous_element)(list* self);
  void* (*own_ref)(list* self);
  const char* (*own_title)(list* self);
  void* (*own_key)(list* self);
  intptr_t (*own_item)(list* self, int slot);
  void (*set_own_ref)(list* self, void* ref);
  void (*set_own_title)(list* self, const char* title);
  void (*set_own_key)(list* self, void* key);
  void (*set_own_item)(list* self, int slot, intptr_t value);
  void (*insert_element_right)(list* self, list* element);
  void (*insert_element_left)(list* self, list* element);
  void (*update_after_deletion)(list* self, list* left, list* right, int32_t position);
  int32_t (*count)(list* self);
  int (*is_leaf)(list* self);
  int32_t (*index)(list* self);
  int (*offright)(list* self);
  int (*offleft)(list* self);
  int (*isfirst)(list* self);
  int (*islast)(list* self);
  void* (*ref)(list* self);
  const char* (*title)(list* self);
  void* (*key)(list* self);
  intptr_t (*item)(list* self, int slot);
  void (*change_ref)(list* self, void* ref);
  void (*change_title)(list* self, const char* title);
  void (*change_key)(list* self, void* key);
  void (*change_item)(list* self, int slot, intptr_t value);
  void (*mark)(list* self);
  void (*pop_mark)(list* self);
  intptr_t (*i_th)(list* self, int32_t i, int slot);
  void (*change_i_th)(list* self, int32_t i, int slot, intptr_t value);
  intptr_t (*first)(list* self, int slot);
  intptr_t (*last)(list* self, int slot);
  void (*swap)(list* self, int32_t i, int slot);
  void (*start)(list* self);
  void (*finish)(list* self);
  void (*forth)(list* self);
  void (*back)(list* self);
  void (*moveto)(list* self, int32_t i);
  void (*search)(list* self, int kind, const void* value, int32_t i);
  int32_t (*index_of)(list* self, int kind, const void* value, int32_t i);
  int (*present)(list* self, int kind, const void* value);
  list* (*duplicate)(list* self, int32_t n);
  void (*wipe_out)(list* self);
  void (*insert_right)(list* self, void* ref, const char* title, void* key);
  void (*insert_left)(list* self, void* ref, const char* title, void* key);
  void (*delete_at)(list* self);
  void (*delete_right)(list* self);
  void (*delete_left)(list* self);
  void (*delete_all_occurances)(list* self, int kind, const void* value);
  void (*iterate)(list* self, list_iterate_fn fn);
  void (*detach_element)(list* self, list* element);
};

struct list : seed {
  list_go* go() const { return static_cast<list_go*>(go_); }
  list_pd* pdata() const { return static_cast<list_pd*>(pdata_); }
};

extern seed_classdesc_t list_classdesc;

list* list_new();
int list_initclass();
int list_initobj(list* self);
int list_finalizeobj(list* self);

// For the tree: the list's own table, whose slots a subclass keeps or overrides.
const list_go* list_methods();
