// Every stand-in of the editor in one place: the commands of the table that have no handler of
// their own yet, and the services of the window and the macros they would reach. A command says
// that it is not available (message 990 with the command word) and fails with -1; it has shown
// its own message, so the interpreter logs its failure report instead of showing it a second
// time. The change that builds one deletes its line here.
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/seams.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

int lexnotavailable(DocView* view, const char* word) {
  const char* ins[] = {word};
  lexmsgn(view, 990, 1, ins);
  if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
  return -1;
}

#define PENDING(handler, word) \
  extern "C" int handler(DocView* view, char*) {                         \
    return lexnotavailable(view, word);                                 \
  }

PENDING(qlclip, "CLIP")
PENDING(qlcompare, "COMPARE")
PENDING(qlget, "GET")
PENDING(qlgodoc, "GODOC")
PENDING(qlgoring, "GORING")
PENDING(qlgoview, "GOVIEW")
PENDING(qlloadfonts, "LOADFONTS")
PENDING(qlprint, "PRINT")
PENDING(qlql, "QL")

// The file commands and the built-in parsers live in the layers above (editor/files,
// editor/parsers); a program of the command language alone links none of them, so these answer
// there as stand-ins and give way to the real ones.
#define PENDING_ABOVE(handler, word) \
  extern "C" __attribute__((weak)) int handler(DocView* view, char*) { \
    return lexnotavailable(view, word);                                  \
  }
PENDING_ABOVE(qlload, "LOAD")
PENDING_ABOVE(qlprc, "PRC")
PENDING_ABOVE(qlprgml, "PRGML")
PENDING_ABOVE(qlprql, "PRQL")
PENDING_ABOVE(qlprrexx, "PRREXX")
PENDING_ABOVE(qlsave, "SAVE")
PENDING_ABOVE(qlsaveall, "SAVEALL")



// The double-byte simulation: refused without a message.
extern "C" int dbcssim(DocView*, char*) { return -1; }

// ---- the window's actions, dialogs and menus, and GODOC and GOVIEW by number only ----------
extern "C" int actionid(const char*, int, int) { return 0; }

extern "C" int runaction(DocView*, int) { return -10; }

extern "C" int showDialogById(DocView* view, int) {
  return lexnotavailable(view, "DIALOG");
}

// Views have no window until the editor window exists, so POPUP never reaches this.
extern "C" int qulpopupmenu(DocView*) { return 1; }

extern "C" const char* qulmenuitemtext(DocView*, int) {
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

extern "C" int lexgodoc(DocView*, const char* parameters, int) {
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
