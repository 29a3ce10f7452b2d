// The command recall ring: recent command lines in a fixed-size circular list kept in the
// editor's global block. The ring itself is made at start (lexcreatering).
#include "commands/interpreter.h"
#include "quiledit/model.h"
#include "model/internal.h"

#include <cstdlib>
#include <cstring>

namespace {
RecallNode* newNode() { return static_cast<RecallNode*>(std::calloc(1, sizeof(RecallNode))); }
}  // namespace

extern "C" int setrecallsize(DocView* view, int count) {
  if (!rp || !rp->recallNext) return -1;
  if (count < 1 || count > 1000) {
    const char* ins[] = {"1001"};
    lexmsgn(view, 286, 1, ins);
    if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
    return -2;
  }
  int size = rp->recallSize;
  while (size < count) {
    RecallNode* n = newNode();
    if (!n) {
      lexmsgn(view, 111, 0, nullptr);
      rp->windowFlags |= WIN_FAILUREREPORTED;
      return -1;  // the nodes made so far stay; the recorded size is the old one
    }
    RecallNode* at = rp->recallNext;
    n->prev = at;
    n->next = at->next;
    at->next->prev = n;
    at->next = n;
    ++size;
  }
  while (size > count) {
    RecallNode* at = rp->recallNext;
    RecallNode* gone = at->next;
    at->next = gone->next;
    gone->next->prev = at;
    if (rp->recallCurrent == gone) rp->recallCurrent = at;
    std::free(gone->text);
    std::free(gone);
    --size;
  }
  rp->recallSize = count;
  return 0;
}

extern "C" void setrecallmodes(int commandLine, int actionKey, int pullDown) {
  if (!rp) return;
  rp->recallModes = static_cast<uint8_t>((commandLine & 1) | ((actionKey & 1) << 1) |
                                         ((pullDown & 1) << 2));
}

extern "C" int putring(const char* text) {
  if (!rp || !rp->recallNext || !text) return 0;
  RecallNode* n = rp->recallNext;
  do {
    if (n->text && std::strcmp(n->text, text) == 0) {
      rp->recallCurrent = n;
      return 0;
    }
    n = n->next;
  } while (n != rp->recallNext);
  char* copy = lexstrdup(text);
  if (!copy) return 0;
  std::free(rp->recallNext->text);
  rp->recallNext->text = copy;
  rp->recallCurrent = rp->recallNext;
  rp->recallNext = rp->recallNext->next;
  return 0;
}

// The buffer holds RECALL_LINE_MAX + 1 bytes (a command line of the editor is at most that
// long); a longer recorded line is given cut.
extern "C" int getring(char* buffer) {
  if (!buffer) return 0;
  buffer[0] = 0;
  if (rp && rp->recallCurrent && rp->recallCurrent->text) {
    size_t n = std::strlen(rp->recallCurrent->text);
    if (n > RECALL_LINE_MAX) n = RECALL_LINE_MAX;
    std::memcpy(buffer, rp->recallCurrent->text, n);
    buffer[n] = 0;
  }
  return 0;
}

extern "C" int prevring() {
  if (!rp || !rp->recallCurrent) return 0;
  RecallNode* start = rp->recallCurrent;
  RecallNode* n = start->prev;
  while (n != start && !n->text) n = n->prev;
  rp->recallCurrent = n;
  return 0;
}

extern "C" int countring() {
  if (!rp || !rp->recallNext) return 0;
  int count = 0;
  RecallNode* n = rp->recallNext;
  do {
    if (n->text) ++count;
    n = n->next;
  } while (n != rp->recallNext);
  return count;
}
