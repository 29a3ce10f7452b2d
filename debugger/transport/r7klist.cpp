// Two-way linked list with a cursor.
#include "transport/r7klist.h"

#include "transport/r7ktree.h"

#include <cstdlib>
#include <cstring>

namespace {
// Method table shared by each list object; list_initclass fills it once, and list_new and
// list_methods run that first. Most steps inside the routines below go through self->go(), so a
// table with replaced entries changes their behaviour too, while the l_ functions called directly
// stay fixed.
list_go list_table;
bool list_ready = false;

// One list object plays two parts: as a container it uses first, last, nb_elements and the cursor
// (index, active, left, right), and as an element of another list it uses previous, next and
// items.
#define PD(l) ((l)->pdata())
#define EMPTY(l) (PD(l)->nb_elements == 0)
// The cursor runs from 0 (before the first element) to nb_elements + 1 (past the last). With 3
// elements, 1 to 3 are on an element and 4 is off right. An empty list counts as off both ends
// whatever its index, which is why the insert preconditions test EMPTY separately.
#define OFFLEFT(l) (EMPTY(l) || PD(l)->index == 0)
#define OFFRIGHT(l) (EMPTY(l) || PD(l)->index == PD(l)->nb_elements + 1)
#define PRE "detected failure to satisfy the entrypoint precondition "

// A routine's landing is passed on as exception 2 under its own method name.
#define CONVERT(method)                                          \
  SEED_LANDED(obj) {                                             \
    SEED_RAISE(self, method, 2, seed_describe_landing(obj));     \
  }                                                              \
  SEED_END

// An element that goes with its list has no parent left to detach it from.
void destroy_element(list* e) {
  if (tree* t = tree_of(e)) t->pdata()->parent = nullptr;
  e->go_->destroy(e);
}

// Puts the cursor before the first element. Position 0 still needs right set to the first element,
// because insert_element_right and unlink_right work from the cached neighbours and not from the
// index.
void l_go_offleft(list* self) {
  list_pd* p = PD(self);
  p->active = nullptr;
  p->left = nullptr;
  p->right = p->nb_elements ? p->first : nullptr;
  p->index = 0;
}

// Links the element to both neighbours and them to it; either neighbour may be null at an end of
// the list. Count, first, last and cursor are left to the caller.
void l_put_between(list* element, list* left, list* right) {
  PD(element)->previous = left;
  PD(element)->next = right;
  if (left) PD(left)->next = element;
  if (right) PD(right)->previous = element;
}

// Runs after nb_elements has been raised, with i as the new element's position. The first element
// put into an empty list has i = 1 = nb_elements, so it becomes both first and last.
void l_update_after_insertion(list* self, list* element, int32_t i) {
  SEED_ROUTINE;
  // Preconditions are tested ahead of any SEED_TRY, so a breach reaches the caller as exception 1
  // under this method's name; a failure inside a SEED_TRY block is turned into exception 2 by
  // CONVERT.
  if (!element || i < 1 || i > PD(self)->nb_elements) {
    SEED_RAISE(self, "update_after_insertion", 1,
               PRE "element != NULL && i >= 1 && i <= self->pdata->nb_elements");
    return;
  }
  if (i == 1) PD(self)->first = element;
  if (i == PD(self)->nb_elements) PD(self)->last = element;
}

list* l_active(list* self) { return PD(self)->active; }
// Gives null for an empty list, unlike l_first, which raises because it has to read a slot of the
// element.
list* l_first_element(list* self) { return PD(self)->nb_elements ? PD(self)->first : nullptr; }
list* l_last_element(list* self) { return PD(self)->nb_elements ? PD(self)->last : nullptr; }
list* l_next_element(list* self) { return PD(self)->next; }
list* l_previous_element(list* self) { return PD(self)->previous; }
// Items slots 0, 1 and 2 hold the ref, the title and the key. The own_ routines act on the object
// itself, whereas ref, title, key and item act on the element under the cursor.
void* l_own_ref(list* self) { return reinterpret_cast<void*>(PD(self)->items[0]); }
const char* l_own_title(list* self) { return reinterpret_cast<const char*>(PD(self)->items[1]); }
void* l_own_key(list* self) { return reinterpret_cast<void*>(PD(self)->items[2]); }
intptr_t l_own_item(list* self, int slot) {
  // A slot outside 0 to LIST_ITEMS - 1 reads as 0, and the matching setter ignores it; neither
  // raises.
  return slot >= 0 && slot < LIST_ITEMS ? PD(self)->items[slot] : 0;
}
void l_set_own_ref(list* self, void* v) { PD(self)->items[0] = reinterpret_cast<intptr_t>(v); }
// Only the pointer is kept, so the text must outlive its use by this element; matches reads it
// later through strcmp.
void l_set_own_title(list* self, const char* v) {
  PD(self)->items[1] = reinterpret_cast<intptr_t>(v);
}
void l_set_own_key(list* self, void* v) { PD(self)->items[2] = reinterpret_cast<intptr_t>(v); }
void l_set_own_item(list* self, int slot, intptr_t v) {
  if (slot >= 0 && slot < LIST_ITEMS) PD(self)->items[slot] = v;
}

// Inserts between the cursor and its right neighbour and leaves the cursor where it is. With the
// cursor at 2 of 3, the new element takes position 3 and the count becomes 4. At position 0, the
// new element becomes the first.
void l_insert_element_right(list* self, list* element) {
  SEED_ROUTINE;
  if (!element || !(EMPTY(self) || !OFFRIGHT(self))) {
    SEED_RAISE(self, "insert_element_right", 1,
               PRE "element != NULL && (EMPTY(self) || !OFFRIGHT(self))");
    return;
  }
  // Each successful path out of a SEED_TRY block runs SEED_POP before its return; keep the two
  // together when adding an exit.
  SEED_TRY {
    list_pd* p = PD(self);
    element->go()->put_between(element, p->active, p->right);
    p->right = element;
    p->nb_elements++;
    p->no_change_since_mark = 0;
    self->go()->update_after_insertion(self, element, p->index + 1);
    SEED_POP;
    return;
  }
  CONVERT("insert_element_right")
}

// Inserts before the cursor and moves the index up by one, so the cursor keeps its element. On an
// empty list the index goes to 1 and then 2, which is off right with one element; repeated calls
// from there append in order, the next giving index 3 with two elements.
void l_insert_element_left(list* self, list* element) {
  SEED_ROUTINE;
  if (!element || !(EMPTY(self) || !OFFLEFT(self))) {
    SEED_RAISE(self, "insert_element_left", 1,
               PRE "element != NULL && (EMPTY(self) || !OFFLEFT(self))");
    return;
  }
  SEED_TRY {
    list_pd* p = PD(self);
    if (p->nb_elements == 0) p->index = 1;
    element->go()->put_between(element, p->left, p->active);
    p->left = element;
    p->nb_elements++;
    p->index++;
    p->no_change_since_mark = 0;
    self->go()->update_after_insertion(self, element, p->index - 1);
    SEED_POP;
    return;
  }
  CONVERT("insert_element_left")
}

// Here left and right are the neighbours of the gap, and position is the number of elements before
// it, counted after nb_elements was lowered. Deleting the third of 3 gives position 2 with 2 left,
// so last becomes the left neighbour.
void l_update_after_deletion(list* self, list* left, list* right, int32_t position) {
  list_pd* p = PD(self);
  if (p->nb_elements == 0) {
    p->first = p->last = nullptr;
    // An emptied list always returns to index 0, wherever the cursor stood, so that a later
    // insertion starts counting from there.
    p->index = 0;
    return;
  }
  if (position == 0) p->first = right;
  if (position == p->nb_elements) p->last = left;
}

int32_t l_count(list* self) { return PD(self)->nb_elements; }
int l_is_leaf(list* self) { return EMPTY(self) ? 1 : 0; }
int32_t l_index(list* self) { return PD(self)->index; }
int l_offright(list* self) { return OFFRIGHT(self) ? 1 : 0; }
int l_offleft(list* self) { return OFFLEFT(self) ? 1 : 0; }
int l_isfirst(list* self) { return PD(self)->index == 1 ? 1 : 0; }
int l_islast(list* self) {
  // The count is tested first because an empty list has index 0 equal to its count of 0.
  return PD(self)->nb_elements && PD(self)->index == PD(self)->nb_elements ? 1 : 0;
}

// The cursor is on an element; a cursor that claims one but holds none is an internal fault,
// raised rather than followed.
bool on_element(list* self, const char* method, const void* marker) {
  if (OFFLEFT(self) || OFFRIGHT(self)) {
    self->go_->raise(self, marker, SEED_FILE, __LINE__, method, 1,
                     PRE "!OFFLEFT(self) && !OFFRIGHT(self)");
    return false;
  }
  if (!PD(self)->active) {
    self->go_->raise(self, marker, SEED_FILE, __LINE__, method, 2,
                     "detected failure to satisfy the internal condition self->pdata->active != "
                     "NULL");
    return false;
  }
  return true;
}

intptr_t l_item(list* self, int slot) {
  SEED_ROUTINE;
  if (!on_element(self, "item", &seed_marker_)) return 0;
  return l_own_item(PD(self)->active, slot);
}
void* l_ref(list* self) {
  SEED_ROUTINE;
  if (!on_element(self, "ref", &seed_marker_)) return nullptr;
  return l_own_ref(PD(self)->active);
}
const char* l_title(list* self) {
  SEED_ROUTINE;
  if (!on_element(self, "title", &seed_marker_)) return nullptr;
  return l_own_title(PD(self)->active);
}
void* l_key(list* self) {
  SEED_ROUTINE;
  if (!on_element(self, "key", &seed_marker_)) return nullptr;
  return l_own_key(PD(self)->active);
}
// Changing an item value leaves no_change_since_mark alone: only insertion, removal and wiping out
// clear it, so a value may be changed between mark and pop_mark.
void l_change_ref(list* self, void* v) {
  SEED_ROUTINE;
  if (on_element(self, "change_ref", &seed_marker_)) l_set_own_ref(PD(self)->active, v);
}
void l_change_title(list* self, const char* v) {
  SEED_ROUTINE;
  if (on_element(self, "change_title", &seed_marker_)) l_set_own_title(PD(self)->active, v);
}
void l_change_key(list* self, void* v) {
  SEED_ROUTINE;
  if (on_element(self, "change_key", &seed_marker_)) l_set_own_key(PD(self)->active, v);
}
void l_change_item(list* self, int slot, intptr_t v) {
  SEED_ROUTINE;
  if (on_element(self, "change_item", &seed_marker_)) l_set_own_item(PD(self)->active, slot, v);
}

// Saves the cursor by keeping a shallow copy of the whole object. The copy is taken before backup
// and the flag are overwritten, so it holds the earlier backup and flag, and nested marks form a
// chain.
void l_mark(list* self) {
  SEED_ROUTINE;
  SEED_TRY {
    list* copy = static_cast<list*>(self->go_->shallow_copy(self));
    PD(self)->backup = copy;
    PD(self)->no_change_since_mark = 1;
    SEED_POP;
    return;
  }
  CONVERT("mark")
}

// Restores the cursor from the newest mark. It refuses once elements were added or removed,
// because the saved active, left and right could then point to elements that are gone or no longer
// adjacent.
void l_pop_mark(list* self) {
  SEED_ROUTINE;
  list_pd* p = PD(self);
  if (!p->backup || !p->no_change_since_mark) {
    SEED_RAISE(self, "pop_mark", 1,
               PRE "self->pdata->backup != NULL && self->pdata->no_change_since_mark");
    return;
  }
  SEED_TRY {
    list* saved = p->backup;
    list_pd* s = PD(saved);
    p->index = s->index;
    p->active = s->active;
    p->left = s->left;
    p->right = s->right;
    p->no_change_since_mark = s->no_change_since_mark;
    p->backup = s->backup;
    saved->go_->shallow_free(saved);
    SEED_POP;
    return;
  }
  CONVERT("pop_mark")
}

// Does nothing on an empty list, so the cursor stays at 0; loops that start here end at once
// because OFFRIGHT holds for an empty list.
void l_start(list* self) {
  list_pd* p = PD(self);
  if (!p->nb_elements) return;
  p->left = nullptr;
  p->active = p->first;
  p->right = PD(p->first)->next;
  p->index = 1;
}

void l_finish(list* self) {
  list_pd* p = PD(self);
  if (!p->nb_elements) return;
  p->active = p->last;
  p->left = PD(p->last)->previous;
  p->right = nullptr;
  p->index = p->nb_elements;
}

// Shifts the three cached pointers one step right. From the last element, active becomes null,
// left keeps the last element and the index becomes nb_elements + 1; one more call raises.
void l_forth(list* self) {
  SEED_ROUTINE;
  if (OFFRIGHT(self)) {
    SEED_RAISE(self, "forth", 1, PRE "!OFFRIGHT(self)");
    return;
  }
  SEED_TRY {
    list_pd* p = PD(self);
    if (p->index == 0) {
      if (EMPTY(self)) {
        SEED_RAISE(self, "forth", 2, "detected failure to satisfy the internal condition !EMPTY(self)");
        return;
      }
      l_start(self);
    } else {
      p->left = p->active;
      p->active = p->right;
      p->right = p->active ? PD(p->active)->next : nullptr;
      p->index++;
    }
    SEED_POP;
    return;
  }
  CONVERT("forth")
}

// Mirror of l_forth. From the first element it ends at index 0 with active and left null and right
// on the first element, the same state l_go_offleft builds.
void l_back(list* self) {
  SEED_ROUTINE;
  if (OFFLEFT(self)) {
    SEED_RAISE(self, "back", 1, PRE "!OFFLEFT(self)");
    return;
  }
  SEED_TRY {
    list_pd* p = PD(self);
    if (p->index == p->nb_elements + 1) {
      if (EMPTY(self)) {
        SEED_RAISE(self, "back", 2, "detected failure to satisfy the internal condition !EMPTY(self)");
        return;
      }
      l_finish(self);
    } else {
      p->right = p->active;
      p->active = p->left;
      p->left = p->active ? PD(p->active)->previous : nullptr;
      p->index--;
    }
    SEED_POP;
    return;
  }
  CONVERT("back")
}

// Takes any cursor position from 0 to nb_elements + 1 and picks the shortest walk to it: from the
// left end, from the right end or from where the cursor stands.
void l_moveto(list* self, int32_t i) {
  SEED_ROUTINE;
  list_pd* p = PD(self);
  if (i < 0 || i > p->nb_elements + 1) {
    SEED_RAISE(self, "moveto", 1, PRE "(i >= 0) && (i <= self->pdata->nb_elements + 1)");
    return;
  }
  SEED_TRY {
    const int32_t nb = p->nb_elements;
    if (i == nb + 1) {
      p->active = nullptr;
      p->right = nullptr;
      p->left = nb ? p->last : nullptr;
      // On an empty list position 1 is accepted, but the index stays 0, the only index an empty
      // list has.
      if (nb) p->index = nb + 1;
    } else {
      const int32_t index = p->index;
      // With 10 elements and the cursor at 6: target 4 steps back twice, target 2 restarts at the
      // first element and steps forward once, target 9 jumps to the last and steps back once, and
      // target 7 steps forward once. The halves index / 2 = 3 and (index + nb) / 2 = 8 are the
      // turning points.
      if (index / 2 < i && (i < index || (index + nb) / 2 < i)) {
        if (index < i) l_finish(self);
        while (p->index != i) self->go()->back(self);
      } else if (nb && i != 0) {
        if (i < index) l_start(self);
        while (p->index != i) self->go()->forth(self);
      } else {
        l_go_offleft(self);
      }
    }
    SEED_POP;
    return;
  }
  CONVERT("moveto")
}

// Kind selects what is compared: 0 the ref by address, 1 the title by text (two null titles
// match), and the higher kinds the integer the key points to. An unlisted kind matches nothing.
bool matches(list* element, int kind, const void* value) {
  list_pd* e = PD(element);
  if (kind == 0) return reinterpret_cast<const void*>(e->items[0]) == value;
  if (kind == 1) {
    const char* t = reinterpret_cast<const char*>(e->items[1]);
    const char* v = static_cast<const char*>(value);
    if (!t || !v) return t == v;
    return std::strcmp(t, v) == 0;
  }
  const int32_t* key = reinterpret_cast<const int32_t*>(e->items[2]);
  if (!key || !value) return false;
  if (kind == 2 || (kind >= 19 && kind <= 50)) return *key == *static_cast<const int32_t*>(value);
  // For these kinds the value is read as 16 bits and widened with its sign, while the stored key
  // is read as 32 bits; a 16-bit -1 therefore matches a stored 32-bit -1.
  if (kind >= 3 && kind <= 18) return *key == static_cast<int32_t>(*static_cast<const int16_t*>(value));
  return false;
}

// Leaves the cursor on the i-th match, counted from the first element and not from the cursor, or
// off right when there are fewer matches. For keys 7, 3, 7 and value 7, i = 2 stops at index 3 and
// i = 3 ends at index 4.
void l_search(list* self, int kind, const void* value, int32_t i) {
  SEED_ROUTINE;
  if (i <= 0) {
    SEED_RAISE(self, "search", 1, PRE "i > 0");
    return;
  }
  SEED_TRY {
    l_start(self);
    int32_t found = 0;
    while (!OFFRIGHT(self)) {
      if (matches(PD(self)->active, kind, value) && ++found == i) break;
      self->go()->forth(self);
    }
    SEED_POP;
    return;
  }
  CONVERT("search")
}

// Runs search under a mark so that the caller's cursor survives. The index must be read before
// pop_mark, which overwrites it; 0 means not found, as no element has position 0.
int32_t l_index_of(list* self, int kind, const void* value, int32_t i) {
  SEED_ROUTINE;
  if (i <= 0) {
    SEED_RAISE(self, "index_of", 1, PRE "i > 0");
    return 0;
  }
  SEED_TRY {
    self->go()->mark(self);
    self->go()->search(self, kind, value, i);
    int32_t result = OFFRIGHT(self) ? 0 : PD(self)->index;
    self->go()->pop_mark(self);
    SEED_POP;
    return result;
  }
  CONVERT("index_of")
  return 0;
}

int l_present(list* self, int kind, const void* value) {
  SEED_ROUTINE;
  SEED_TRY {
    int r = self->go()->index_of(self, kind, value, 1) >= 1 ? 1 : 0;
    SEED_POP;
    return r;
  }
  CONVERT("present")
  return 0;
}

// Reads a slot by position, moving the cursor there and back under a mark. The range test keeps
// moveto from ending off the list, where active would be null.
intptr_t l_i_th(list* self, int32_t i, int slot) {
  SEED_ROUTINE;
  if (i < 1 || i > PD(self)->nb_elements) {
    SEED_RAISE(self, "i_th", 1, PRE "i >= 1 && i <= self->pdata->nb_elements");
    return 0;
  }
  SEED_TRY {
    self->go()->mark(self);
    self->go()->moveto(self, i);
    intptr_t v = l_own_item(PD(self)->active, slot);
    self->go()->pop_mark(self);
    SEED_POP;
    return v;
  }
  CONVERT("i_th")
  return 0;
}

void l_change_i_th(list* self, int32_t i, int slot, intptr_t value) {
  SEED_ROUTINE;
  if (i < 1 || i > PD(self)->nb_elements) {
    SEED_RAISE(self, "change_i_th", 1, PRE "i >= 1 && i <= self->pdata->nb_elements");
    return;
  }
  SEED_TRY {
    self->go()->mark(self);
    self->go()->moveto(self, i);
    l_set_own_item(PD(self)->active, slot, value);
    self->go()->pop_mark(self);
    SEED_POP;
    return;
  }
  CONVERT("change_i_th")
}

intptr_t l_first(list* self, int slot) {
  SEED_ROUTINE;
  if (EMPTY(self)) {
    SEED_RAISE(self, "first", 1, PRE "!EMPTY(self)");
    return 0;
  }
  return l_own_item(PD(self)->first, slot);
}

intptr_t l_last(list* self, int slot) {
  SEED_ROUTINE;
  if (EMPTY(self)) {
    SEED_RAISE(self, "last", 1, PRE "!EMPTY(self)");
    return 0;
  }
  return l_own_item(PD(self)->last, slot);
}

// Exchanges one slot's value between the current element and the i-th; the elements keep their
// places and links. The current element is remembered in here, since moveto takes the cursor off
// it.
void l_swap(list* self, int32_t i, int slot) {
  SEED_ROUTINE;
  if (OFFLEFT(self) || OFFRIGHT(self) || i < 1 || i > PD(self)->nb_elements) {
    SEED_RAISE(self, "swap", 1,
               PRE "!OFFLEFT(self) && !OFFRIGHT(self) && i >= 1 && i <= self->pdata->nb_elements");
    return;
  }
  SEED_TRY {
    list* here = PD(self)->active;
    intptr_t mine = l_own_item(here, slot);
    self->go()->mark(self);
    self->go()->moveto(self, i);
    intptr_t theirs = l_own_item(PD(self)->active, slot);
    l_set_own_item(PD(self)->active, slot, mine);
    self->go()->pop_mark(self);
    l_set_own_item(here, slot, theirs);
    SEED_POP;
    return;
  }
  CONVERT("swap")
}

// Copies elements from the cursor onwards, at most n of them but at least one, so n = 0 still
// gives one. Items 0 to 2 are copied as plain values, so both lists share what they point to.
list* l_duplicate(list* self, int32_t n) {
  SEED_ROUTINE;
  if (OFFLEFT(self) || OFFRIGHT(self) || n < 0) {
    SEED_RAISE(self, "duplicate", 1, PRE "!OFFLEFT(self) && !OFFRIGHT(self) && n >= 0");
    return nullptr;
  }
  list* copy = nullptr;
  SEED_TRY {
    self->go()->mark(self);
    copy = list_new();
    list* prev = nullptr;
    int32_t made = 0;
    for (list* e = PD(self)->active; e && (made < n || made == 0); e = PD(e)->next) {
      list* c = list_new();
      PD(c)->items[0] = PD(e)->items[0];
      PD(c)->items[1] = PD(e)->items[1];
      PD(c)->items[2] = PD(e)->items[2];
      l_put_between(c, prev, nullptr);
      if (!prev) PD(copy)->first = c;
      prev = c;
      ++made;
    }
    PD(copy)->last = prev;
    PD(copy)->nb_elements = made;
    l_go_offleft(copy);
    int32_t at = PD(self)->index;
    self->go()->pop_mark(self);
    copy->go()->moveto(copy, at);
    SEED_POP;
    return copy;
  }
  SEED_LANDED(obj) {
    // The copy that cannot take the index goes again, elements and all; it may be the object
    // that raised, so the description is taken first.
    const char* text = seed_describe_landing(obj);
    if (copy) copy->go_->destroy(copy);
    SEED_RAISE(self, "duplicate", 2, text);
  }
  SEED_END
  return nullptr;
}

// Destroys the elements and resets the cursor, but keeps the list's own items and its chain of
// marks; with the flag cleared, those marks can no longer be popped.
void l_wipe_out(list* self) {
  SEED_ROUTINE;
  SEED_TRY {
    list_pd* p = PD(self);
    list* e = p->nb_elements ? p->first : nullptr;
    int32_t left = p->nb_elements;
    while (e && left-- > 0) {
      // The link must be read before the element is destroyed.
      list* next = PD(e)->next;
      destroy_element(e);
      e = next;
    }
    p->index = 0;
    p->nb_elements = 0;
    p->first = p->last = p->active = p->left = p->right = nullptr;
    p->no_change_since_mark = 0;
    SEED_POP;
    return;
  }
  CONVERT("wipe_out")
}

// Wraps the three values in a new element and hands it to insert_element_right, so the cursor
// stays where it is and the new element is its right neighbour.
void l_insert_right(list* self, void* ref, const char* title, void* key) {
  SEED_ROUTINE;
  if (!(EMPTY(self) || !OFFRIGHT(self))) {
    SEED_RAISE(self, "insert_right", 1, PRE "EMPTY(self) || !OFFRIGHT(self)");
    return;
  }
  SEED_TRY {
    list* e = list_new();
    if (!e) {
      SEED_RAISE(self, "insert_right", 2, "detected failure to satisfy the internal condition element != NULL");
      return;
    }
    l_set_own_ref(e, ref);
    l_set_own_title(e, title);
    l_set_own_key(e, key);
    self->go()->insert_element_right(self, e);
    SEED_POP;
    return;
  }
  CONVERT("insert_right")
}

void l_insert_left(list* self, void* ref, const char* title, void* key) {
  SEED_ROUTINE;
  if (!(EMPTY(self) || !OFFLEFT(self))) {
    SEED_RAISE(self, "insert_left", 1, PRE "EMPTY(self) || !OFFLEFT(self)");
    return;
  }
  SEED_TRY {
    list* e = list_new();
    if (!e) {
      SEED_RAISE(self, "insert_left", 2, "detected failure to satisfy the internal condition element != NULL");
      return;
    }
    l_set_own_ref(e, ref);
    l_set_own_title(e, title);
    l_set_own_key(e, key);
    self->go()->insert_element_left(self, e);
    SEED_POP;
    return;
  }
  CONVERT("insert_left")
}

// Unlinking shared by deleting and detaching; `destroy` says whether the element goes too.
void unlink_active(list* self, bool destroy) {
  list_pd* p = PD(self);
  list* old = p->active;
  if (p->left) PD(p->left)->next = p->right;
  if (p->right) PD(p->right)->previous = p->left;
  PD(old)->previous = PD(old)->next = nullptr;
  // The right neighbour moves under the cursor and the index stays the same. Removing element 3 of
  // 3 leaves index 3 with 2 elements, which is off right.
  p->active = p->right;
  p->right = p->active ? PD(p->active)->next : nullptr;
  p->nb_elements--;
  p->no_change_since_mark = 0;
  // The count is already lowered and active already advanced, so the gap lies between left and
  // active with index - 1 elements before it.
  self->go()->update_after_deletion(self, p->left, p->active, p->index - 1);
  if (destroy) destroy_element(old);
}

void unlink_right(list* self, bool destroy) {
  list_pd* p = PD(self);
  list* old = p->right;
  // With the cursor on the last element there is no right neighbour, and delete_right then removes
  // nothing and raises nothing.
  if (!old) return;
  p->right = PD(old)->next;
  if (p->active) PD(p->active)->next = p->right;
  if (p->right) PD(p->right)->previous = p->active;
  PD(old)->previous = PD(old)->next = nullptr;
  p->nb_elements--;
  p->no_change_since_mark = 0;
  self->go()->update_after_deletion(self, p->active, p->right, p->index);
  if (destroy) destroy_element(old);
}

void unlink_left(list* self, bool destroy) {
  list_pd* p = PD(self);
  list* old = p->left;
  // On the first element there is nothing to the left, so delete_left quietly does nothing.
  if (!old || p->index == 1) return;
  p->left = PD(old)->previous;
  if (p->left) PD(p->left)->next = p->active;
  if (p->active) PD(p->active)->previous = p->left;
  PD(old)->previous = PD(old)->next = nullptr;
  p->nb_elements--;
  // One element fewer stands before the cursor. Removing the left neighbour at index 3 of 3 gives
  // index 2 of 2 with the same active element, and the gap position passed on is 1.
  p->index--;
  p->no_change_since_mark = 0;
  self->go()->update_after_deletion(self, p->left, p->active, p->index - 1);
  if (destroy) destroy_element(old);
}

void l_delete_at(list* self) {
  SEED_ROUTINE;
  if (!on_element(self, "delete_at", &seed_marker_)) return;
  SEED_TRY {
    unlink_active(self, true);
    SEED_POP;
    return;
  }
  CONVERT("delete_at")
}

void l_delete_right(list* self) {
  SEED_ROUTINE;
  if (OFFRIGHT(self)) {
    SEED_RAISE(self, "delete_right", 1, PRE "!OFFRIGHT(self)");
    return;
  }
  SEED_TRY {
    unlink_right(self, true);
    SEED_POP;
    return;
  }
  CONVERT("delete_right")
}

void l_delete_left(list* self) {
  SEED_ROUTINE;
  if (OFFLEFT(self)) {
    SEED_RAISE(self, "delete_left", 1, PRE "!OFFLEFT(self)");
    return;
  }
  SEED_TRY {
    unlink_left(self, true);
    SEED_POP;
    return;
  }
  CONVERT("delete_left")
}

void l_delete_all_occurances(list* self, int kind, const void* value) {
  SEED_ROUTINE;
  SEED_TRY {
    l_start(self);
    while (!OFFRIGHT(self)) {
      // Deleting already brings the next element under the cursor, so forth is called only on a
      // mismatch; otherwise the second of two adjacent matches would be skipped. If all go, the
      // empty list counts as off right and the loop ends.
      if (matches(PD(self)->active, kind, value))
        self->go()->delete_at(self);
      else
        self->go()->forth(self);
    }
    SEED_POP;
    return;
  }
  CONVERT("delete_all_occurances")
}

// Walks with the list's own cursor, so the cursor is on the element during the callback and off
// right afterwards. A callback that moves the cursor changes where the walk goes on.
void l_iterate(list* self, list_iterate_fn fn) {
  SEED_ROUTINE;
  SEED_TRY {
    l_start(self);
    while (!OFFRIGHT(self)) {
      list* e = PD(self)->active;
      fn(self, l_own_ref(e), l_own_title(e), l_own_key(e), PD(self)->index);
      self->go()->forth(self);
    }
    SEED_POP;
    return;
  }
  CONVERT("iterate")
}

// Takes an element out without destroying it, so it then belongs to the caller. It must be an
// element of this list; null does nothing. The cursor's own three pointers are handled first,
// because the cached pointers have to be renewed along with the links.
void l_detach_element(list* self, list* element) {
  SEED_ROUTINE;
  SEED_TRY {
    list_pd* p = PD(self);
    if (element == p->active && element) {
      if (OFFLEFT(self) || OFFRIGHT(self)) {
        SEED_RAISE(self, "detach_element", 2,
                   "detected failure to satisfy the internal condition !OFFLEFT(self) && "
                   "!OFFRIGHT(self)");
        return;
      }
      unlink_active(self, false);
    } else if (element == p->right && element) {
      if (OFFRIGHT(self)) {
        SEED_RAISE(self, "detach_element", 2,
                   "detected failure to satisfy the internal condition !OFFRIGHT(self)");
        return;
      }
      unlink_right(self, false);
    } else if (element == p->left && element) {
      if (OFFLEFT(self)) {
        SEED_RAISE(self, "detach_element", 2,
                   "detected failure to satisfy the internal condition !OFFLEFT(self)");
        return;
      }
      unlink_left(self, false);
    } else if (element) {
      // An element left of the cursor takes one off the cursor's position with it.
      bool left_of_cursor = OFFRIGHT(self) && !EMPTY(self);
      // Follows the links from the element to see whether the active one comes after it. With the
      // cursor at 4 of 5, detaching element 1 reaches the active element and lowers the index to
      // 3. Off right, each element is left of the cursor, and off left none is, so no walk is
      // needed.
      for (list* e = PD(element)->next; e && !left_of_cursor && p->active; e = PD(e)->next)
        left_of_cursor = e == p->active;
      list* prev = PD(element)->previous;
      list* next = PD(element)->next;
      if (prev) PD(prev)->next = next;
      if (next) PD(next)->previous = prev;
      PD(element)->previous = PD(element)->next = nullptr;
      p->nb_elements--;
      p->no_change_since_mark = 0;
      if (p->nb_elements == 0) {
        p->first = p->last = nullptr;
        p->index = 0;
      } else {
        if (!prev) p->first = next;
        if (!next) p->last = prev;
        if (left_of_cursor) p->index--;
      }
    }
    SEED_POP;
    return;
  }
  CONVERT("detach_element")
}

// Compares links and cursor by address, so two lists with equal contents in separate elements are
// not equal.
int l_equal(seed* s, seed* o) {
  if (!o) return 0;
  if (!seed_equal(s, o)) return 0;
  list_pd* a = static_cast<list_pd*>(s->pdata_);
  list_pd* b = static_cast<list_pd*>(o->pdata_);
  if (a->items[0] != b->items[0] || a->items[1] != b->items[1] || a->items[2] != b->items[2])
    return 0;
  return a->index == b->index && a->nb_elements == b->nb_elements && a->first == b->first &&
                 a->last == b->last && a->previous == b->previous && a->next == b->next &&
                 a->active == b->active && a->left == b->left && a->right == b->right &&
                 a->backup == b->backup && a->no_change_since_mark == b->no_change_since_mark
             ? 1
             : 0;
}
}  // namespace

seed_classdesc_t list_classdesc = {&seed_classdesc, &list_table};

const list_go* list_methods() {
  list_initclass();
  return &list_table;
}

// The base class must be ready before its table is copied into the front of this one, and the
// list's own entries must follow the copy, which would otherwise overwrite class_name, equal,
// pdata_size and finalizeobj.
int list_initclass() {
  if (list_ready) return 0;
  seed_initclass();
  seed_inherit_table(&list_table, seed_classdesc.methods, sizeof(seed_go));
  list_go& t = list_table;
  t.class_name = "list";
  t.equal = l_equal;
  t.pdata_size = sizeof(list_pd);
  t.finalizeobj = [](seed* s) { return list_finalizeobj(static_cast<list*>(s)); };
  t.go_offleft = l_go_offleft;
  t.put_between = l_put_between;
  t.update_after_insertion = l_update_after_insertion;
  t.active = l_active;
  t.first_element = l_first_element;
  t.last_element = l_last_element;
  t.next_element = l_next_element;
  t.previous_element = l_previous_element;
  t.own_ref = l_own_ref;
  t.own_title = l_own_title;
  t.own_key = l_own_key;
  t.own_item = l_own_item;
  t.set_own_ref = l_set_own_ref;
  t.set_own_title = l_set_own_title;
  t.set_own_key = l_set_own_key;
  t.set_own_item = l_set_own_item;
  t.insert_element_right = l_insert_element_right;
  t.insert_element_left = l_insert_element_left;
  t.update_after_deletion = l_update_after_deletion;
  t.count = l_count;
  t.is_leaf = l_is_leaf;
  t.index = l_index;
  t.offright = l_offright;
  t.offleft = l_offleft;
  t.isfirst = l_isfirst;
  t.islast = l_islast;
  t.ref = l_ref;
  t.title = l_title;
  t.key = l_key;
  t.item = l_item;
  t.change_ref = l_change_ref;
  t.change_title = l_change_title;
  t.change_key = l_change_key;
  t.change_item = l_change_item;
  t.mark = l_mark;
  t.pop_mark = l_pop_mark;
  t.i_th = l_i_th;
  t.change_i_th = l_change_i_th;
  t.first = l_first;
  t.last = l_last;
  t.swap = l_swap;
  t.start = l_start;
  t.finish = l_finish;
  t.forth = l_forth;
  t.back = l_back;
  t.moveto = l_moveto;
  t.search = l_search;
  t.index_of = l_index_of;
  t.present = l_present;
  t.duplicate = l_duplicate;
  t.wipe_out = l_wipe_out;
  t.insert_right = l_insert_right;
  t.insert_left = l_insert_left;
  t.delete_at = l_delete_at;
  t.delete_right = l_delete_right;
  t.delete_left = l_delete_left;
  t.delete_all_occurances = l_delete_all_occurances;
  t.iterate = l_iterate;
  t.detach_element = l_detach_element;
  list_ready = true;
  return 0;
}

int list_initobj(list* self) {
  seed_initobj(self);
  list_pd* p = PD(self);
  p->items[0] = p->items[1] = 0;
  p->index = p->nb_elements = 0;
  p->first = p->last = p->previous = p->next = p->active = p->left = p->right = nullptr;
  p->backup = nullptr;
  p->no_change_since_mark = 0;
  return 0;
}

// Elements are destroyed once, through wipe_out. The saved marks are shallow copies that hold
// pointers to those same elements, so they are released with shallow_free, each after its own
// backup has been taken over.
int list_finalizeobj(list* self) {
  SEED_ROUTINE;
  SEED_TRY {
    self->go()->wipe_out(self);
    while (list* b = PD(self)->backup) {
      PD(self)->backup = PD(b)->backup;
      b->go_->shallow_free(b);
    }
    SEED_POP;
    return seed_finalizeobj(self);
  }
  CONVERT("finalizeobj")
  return 0;
}

// Gives an empty list with the cursor at 0, usable as a container or as an element to insert, or
// null when allocation yields nothing.
list* list_new() {
  list_initclass();
  auto* l = static_cast<list*>(seed_alloc_object(&list_table, "list_new"));
  if (!l) return nullptr;
  list_initobj(l);
  return l;
}
