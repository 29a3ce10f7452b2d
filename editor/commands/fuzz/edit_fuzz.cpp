// CHANGE, SORT, BLOCK and SPLITJOIN parameters from outside (typed lines, macros): the first
// byte chooses the command, the rest is its parameter text, run over a small document that is
// put back after each input.
#include "commands/handlers.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "commands/fuzz/editor_alone.h"

#include <corvel/test_responder.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {
const char* const kLines[] = {"first line", "xx abc yy", "ABC\tdef", "", "colour 123 x{2}",
                              "\x81\x40 tail", "  indented", "last"};
constexpr int kCount = sizeof kLines / sizeof *kLines;

// The fuzzed document's view; a new document when a command ended the last one.
DocView* view() {
  static bool started = [] {
    // Boxes (CHANGE's questions, the failures of target commands) answer at once.
    corvel::testkit::ensureApplication();
    static corvel::testkit::TestResponder answers;
    lexinit("Editor", "", 0);  // no macro log
    rp->flags &= ~ROOT_MSGON;  // messages go to the log only: no box waits for an answer
    return true;
  }();
  static DocView* v = nullptr;
  return started ? fuzzing::liveView(v) : nullptr;
}

// The document of kLines again, without a block.
void reset(DocView* v) {
  Document* d = v->document;
  rp->blockType = 0;
  rp->blockDocument = nullptr;
  rp->blockFirst = rp->blockLast = nullptr;
  while (d->top->next) lexscra(v, d->top->next, 0);
  Element* after = d->top;
  for (const char* t : kLines) {
    lexinsert(t, v, after);
    after = after->next;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DocView* v = view();
  reset(v);
  if (size < 2) return 0;
  if (size > 300) size = 300;
  std::string p(reinterpret_cast<const char*>(data) + 1, size - 1);
  p = p.substr(0, p.find('\0'));
  // A block first for half the inputs, so that the operations have one to work on.
  Element* e = v->document->top->next;
  for (int i = 0; i < data[0] % kCount && e->next; ++i) e = e->next;
  v->currentElement = e;
  v->cursorColumn = v->cursorPosition = 1 + static_cast<int>(size % 9);
  if (data[0] & 0x80) {
    char mark[] = "MARK RECTANGLE";
    std::memcpy(mark + 5, (data[0] & 0x40) ? "CHARACTER" : "RECTANGLE", 9);
    qlblock(v, mark);
    v->currentElement = v->document->bottom;
    char extend[] = "MARK";
    qlblock(v, extend);
    v->currentElement = v->document->top->next;
  }
  std::string work = p;
  switch (data[0] % 4) {
    case 0: qlchange(v, work.data()); break;
    case 1: qlsort(v, work.data()); break;
    case 2: qlblock(v, work.data()); break;
    default: qlsplitjoin(v, work.data()); break;
  }
  return 0;
}
