// The document and view switches belong to the layer above (editor/files), which the command
// language reaches through the model's hook table. A program of the command language alone
// does only the switch to a document or view by its number, which MULT, REPEAT and the macros
// make before they run.
#include "commands/handlers.h"
#include "commands/seams.h"
#include "model/hooks.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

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

extern "C" int lexgodoc(DocView* view, const char* parameters, int activate) {
  if (modelhooks.godoc) return modelhooks.godoc(view, parameters, activate);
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

extern "C" int lexgoview(DocView* view, const char* parameters) {
  if (modelhooks.goview) return modelhooks.goview(view, parameters);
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

extern "C" int qlgodoc(DocView* view, char* parameters) { return lexgodoc(view, parameters, 1); }
extern "C" int qlgoview(DocView* view, char* parameters) { return lexgoview(view, parameters); }
