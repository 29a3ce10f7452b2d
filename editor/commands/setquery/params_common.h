#pragma once
// Shapes that many parameters share: a switch bit of a view, a document or the editor block, a
// number field, a command text. Each parameter file instantiates them for its own fields.
#include <cstdlib>
#include <string>

#include "commands/setquery/setquery_internal.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

namespace setquery {

// ON/OFF of a bit in a field that `Field` finds for the call (view, document or editor).
template <typename Field, typename T, T Bit, int Redraw = 0>
int setBit(SetCall& c) {
  T* f = Field::get(c.view);
  int v;
  if (int rc = onoffSet(c, (*f & Bit) != 0, v)) return rc;
  if (v)
    *f = static_cast<T>(*f | Bit);
  else
    *f = static_cast<T>(*f & ~Bit);
  if (Redraw) raise(c.view, Redraw);
  return 0;
}

template <typename Field, typename T, T Bit>
bool queryBit(QueryCall& q) {
  q.value = qonoff((*Field::get(q.view) & Bit) != 0);
  return true;
}

struct ViewFlags {
  static uint16_t* get(DocView* v) { return &v->viewFlags; }
};
struct DocOptions {
  static uint8_t* get(DocView* v) { return &v->document->docOptions; }
};
struct DocOptions2 {
  static uint8_t* get(DocView* v) { return &v->document->docOptions2; }
};
struct RootFlags {
  static uint8_t* get(DocView*) { return &rp->flags; }
};
struct RootFlags2 {
  static uint8_t* get(DocView*) { return &rp->flags2; }
};
struct RootWindowFlags {
  static uint16_t* get(DocView*) { return &rp->windowFlags; }
};
struct EntryFlags {
  static uint8_t* get(DocView* v) { return &v->entryFlags; }
};

// A number field with limits.
template <typename Field, long Low, long High, int Redraw = 0>
int setNumber(SetCall& c) {
  long v;
  if (int rc = numberSet(c, Low, High, v)) return rc;
  *Field::get(c.view) = static_cast<std::remove_pointer_t<decltype(Field::get(c.view))>>(v);
  if (Redraw) raise(c.view, Redraw);
  return 0;
}

template <typename Field>
bool queryNumber(QueryCall& q) {
  q.value = std::to_string(*Field::get(q.view));
  return true;
}

// A command text (row 1: the whole rest of the value); blank removes it.
template <typename Field>
int setText(SetCall& c) {
  std::string t = c.value;
  if (blank(t))
    setOwned(Field::get(c.view), nullptr);
  else
    setOwned(Field::get(c.view), &t);
  return 0;
}

template <typename Field>
bool queryText(QueryCall& q) {
  char* t = *Field::get(q.view);
  q.value = t ? t : "";
  return true;
}

#define SQ_FIELD(Name, expr)                                         \
  struct Name {                                                      \
    static auto get([[maybe_unused]] DocView* v) { return &(expr); } \
  }

}  // namespace setquery
