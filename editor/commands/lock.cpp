// LOCK: takes or releases the view's document lock for reading or writing.
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "quiledit/binding.h"
#include "quiledit/extension.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <strings.h>

#include <string>

namespace {
// Consumes `word` at the start of `p`, compared without regard to case.
bool take(const char*& p, const char* word) {
  size_t n = std::char_traits<char>::length(word);
  // The pointer moves only on a match, so after a failed try the next word is tested at the same
  // place.
  if (strncasecmp(p, word, n) != 0) return false;
  p = SkipLeadingBlanks(p + n);
  return true;
}
}  // namespace

// Both words are optional and READ or WRITE comes first: an empty line takes the write lock, "READ
// OFF" releases the read lock. Text left over is refused before any lock is touched.
extern "C" int qllock(DocView* view, char* parameters) {
  const char* p = SkipLeadingBlanks(parameters ? parameters : "");
  bool read = false, on = true;
  if (take(p, "READ"))
    read = true;
  else
    take(p, "WRITE");
  if (take(p, "OFF"))
    on = false;
  else
    take(p, "ON");
  if (*p) {
    const char* ins[] = {p};
    QulShowMsg(view, 520, 1, ins, QUL_MB_OK, nullptr);
    if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
    return -1;
  }
  int flags = read ? LOCK_SHARED : 0;
  int answer = on ? lexlockdoc(flags, view->document) : lexunlockdoc(flags, view->document);
  if (answer == 0) return 0;
  // A busy lock is an ordinary outcome: it answers 1 and, unlike the other messages here, does not
  // mark a failure as reported.
  if (answer == LOCK_BUSY) {
    QulShowMsg(view, 507, 0, nullptr, QUL_MB_OK, nullptr);
    return 1;
  }
  QulShowMsg(view, 502, 0, nullptr, QUL_MB_OK, nullptr);
  if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
  return -8;
}
