// Stand-ins for services of editor modules not built yet (see seams.h). None claims work it did
// not do: a service that needs its module answers "not available" or "not found".
#include "commands/seams.h"
#include "commands/handlers.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

extern "C" __attribute__((weak)) int actionid(const char*, int, int) { return 0; }

extern "C" __attribute__((weak)) int runaction(DocView*, int) { return -10; }

extern "C" __attribute__((weak)) int showDialogById(DocView* view, int) {
  return lexnotavailable(view, "DIALOG");
}

// Views have no window until the editor window exists, so POPUP never reaches this.
extern "C" __attribute__((weak)) int qulpopupmenu(DocView*) { return 1; }

extern "C" __attribute__((weak)) const char* qulmenuitemtext(DocView*, int) {
  return nullptr;
}

namespace {
// "DOCNUM n" or "VIEWNUM n": the number, or -1.
long numberAfter(const char* parameters, const char* keyword) {
  const char* p = SkipLeadingBlanks(parameters ? parameters : "");
  size_t n = std::strlen(keyword);
  if (strncasecmp(p, keyword, n) != 0 || !IsBlankAt(p + n)) return -1;
  p = SkipLeadingBlanks(p + n);
  char* end = nullptr;
  long v = std::strtol(p, &end, 10);
  if (end == p || *SkipLeadingBlanks(end)) return -1;
  return v;
}
}  // namespace

extern "C" __attribute__((weak)) int lexgodoc(DocView*, const char* parameters, int) {
  long number = numberAfter(parameters, "DOCNUM");
  if (number < 0 || !rp) return -1;
  std::lock_guard<std::mutex> guard(lexchainlock());
  Document* first = rp->currentDocument;
  if (!first) return 1;
  Document* d = first;
  do {
    if (d->docNum == static_cast<uint32_t>(number)) {
      if (d == first) return 3;
      rp->currentDocument = d;
      return 0;
    }
    d = d->next;
  } while (d && d != first);
  return 1;
}

extern "C" __attribute__((weak)) int lexgoview(DocView* view, const char* parameters) {
  // NOACT (do not activate) changes nothing while views have no windows.
  const char* p = SkipLeadingBlanks(parameters ? parameters : "");
  if (strncasecmp(p, "NOACT", 5) == 0 && IsBlankAt(p + 5)) parameters = p + 5;
  long number = numberAfter(parameters, "VIEWNUM");
  if (number < 0 || !view || !view->document) return -1;
  Document* d = view->document;
  DocView** link = &d->views;
  while (*link && (*link)->viewNum != static_cast<uint32_t>(number)) link = &(*link)->next;
  if (!*link) return 1;
  if (*link == d->views) return 3;
  // The document's current view is the first of its list.
  DocView* v = *link;
  *link = v->next;
  v->next = d->views;
  d->views = v;
  return 0;
}
