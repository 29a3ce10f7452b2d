// CHECK and UNDO: checkpoints of the undo history and stepping through it.
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "quiledit/model.h"
#include "quiledit/parse_queue.h"
#include "quiledit/textutil.h"
#include "quiledit/undo.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
bool readOnly(const DocView* v) { return (v->viewFlags & (VIEW_READONLY | VIEW_READONLYFILE)) != 0; }

void reported() {
  if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
}
}  // namespace

extern "C" int qlcheck(DocView* view, char* parameters) {
  Document* d = view->document;
  if ((d->docOptions & DOC_AUTOPARSE) && d->parseQueue && d->parseQueue->count > 0)
    lextrig2(view);
  char* work = lexstrdup(parameters ? parameters : "");
  if (!work) {
    const char* ins[] = {"QLCHECK"};
    lexmsgn(view, 321, 1, ins);
    return -8;
  }
  char word[40];
  lexpars(work, 'W', word);
  std::free(work);
  if (!*word || !std::strcmp(word, "NOREC")) {
    if (readOnly(view)) return 3;
    UndoStore* st = undostore(d);
    if (!st) return -8;
    undocheckpoint(st);
    return 0;
  }
  if (!std::strcmp(word, "CLEAR")) {
    undodeletestore(d);
    for (Element* e = d->top; e; e = e->next) {
      e->flags &= static_cast<uint8_t>(~ELEM_UNDO_OPEN);
      e->flags2 &= static_cast<uint8_t>(~0x0F);
    }
    return undostore(d) ? 0 : -8;
  }
  char w[64];
  std::snprintf(w, sizeof w, "%.50s", word);
  const char* ins[] = {w, "check"};
  lexmsgn(view, 194, 2, ins);
  reported();
  return -1;
}

extern "C" int qlundo(DocView* view, char* parameters) {
  Document* d = view->document;
  if (readOnly(view)) return -5;
  if (d->docOptions & DOC_PARSING) return -4;
  if (!d->undoStore || !undorecordingon(d->undoStore)) {
    lexmsgn(view, 57, 0, nullptr);
    return 1;
  }
  const char* p = SkipLeadingBlanks(parameters ? parameters : "");
  long n = 1;
  if (*p) {
    char* end = nullptr;
    n = std::strtol(p, &end, 10);
    if (end == p || *SkipLeadingBlanks(end)) {
      const char* ins[] = {"UNDO", p};
      lexmsgn(view, 187, 2, ins);
      reported();
      return -1;
    }
  }
  // A count past the int range is "all of them" in its own direction, never the other one.
  n = std::clamp(n, static_cast<long>(-INT_MAX), static_cast<long>(INT_MAX));
  return undosteps(view, static_cast<int>(n));
}
