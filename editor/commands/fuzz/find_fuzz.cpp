// FIND parameters from outside (typed lines, macros, SET LASTFIND): any text through the option
// parser and the searches, regular expressions included, over a small document, then a bare
// FIND that repeats it.
#include "quiledit/find.h"
#include "quiledit/model.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {
DocView* view() {
  static DocView* v = [] {
    lexinit("Editor", "", 0);  // no macro log
    rp->flags &= ~ROOT_MSGON;  // messages go to the log only: no box waits for an answer
    lexnewdoc("fuzz", 0, nullptr, 0);
    DocView* v = rp->currentDocument->views;
    v->includeMask = 0xFFFFFFFFu;
    Element* after = v->document->top;
    for (const char* t : {"first line", "xx abc yy", "ABC\tdef", "", "colour 123 x{2}",
                          "\x1e\x81\x40\x1f tail", "^$.*[]()|\\"}) {
      lexinsert(t, v, after);
      after = after->next;
    }
    // Prefix searches have numbers and texts to look at, so that they show no box.
    v->document->prefixModulus = 1000;
    v->document->prefixTextLength = 2;
    uint32_t n = 0;
    for (Element* e = v->document->top->next; e; e = e->next) e->prefixNumber = n += 10;
    return v;
  }();
  return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DocView* v = view();
  if (size > 400) size = 400;
  std::string p(reinterpret_cast<const char*>(data), size);
  p = p.substr(0, p.find('\0'));
  v->currentElement = v->document->top->next;
  v->cursorColumn = v->cursorPosition = 1 + static_cast<int>(size % 7);
  std::string work = p;
  qlfind(v, work.data());
  char again[] = "";
  qlfind(v, again);
  valid_find(v, p.c_str());
  rp->blockType = 0;
  rp->blockDocument = nullptr;
  rp->blockFirst = rp->blockLast = nullptr;
  return 0;
}
