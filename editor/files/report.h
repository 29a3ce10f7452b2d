#pragma once
// How the file commands report: a message with its inserts, and a failure marked as shown so
// that the interpreter does not show it again.
#include "quiledit/model.h"

#include <initializer_list>

namespace files {

inline int failed(int rc) {
  if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
  return rc;
}

inline void message(DocView* view, int number, std::initializer_list<const char*> inserts) {
  const char* ins[9] = {};
  int n = 0;
  for (const char* s : inserts)
    if (n < 9) ins[n++] = s;
  lexmsgn(view, number, n, ins);
}

}  // namespace files
