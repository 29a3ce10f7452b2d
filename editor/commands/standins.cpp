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

PENDING(qlget, "GET")

// The built-in parsers live in the layer above (editor/parsers); a program of the command
// language alone links none of them, so these answer there as stand-ins and give way to the
// real ones.
#define PENDING_ABOVE(handler, word) \
  extern "C" __attribute__((weak)) int handler(DocView* view, char*) { \
    return lexnotavailable(view, word);                                  \
  }
PENDING_ABOVE(qlprc, "PRC")
PENDING_ABOVE(qlprgml, "PRGML")
PENDING_ABOVE(qlprql, "PRQL")
PENDING_ABOVE(qlprrexx, "PRREXX")

// The double-byte simulation: refused without a message.
extern "C" int dbcssim(DocView*, char*) { return -1; }

// ---- the window's actions, dialogs and menus ------------------------------------------------
// The editor window (the layer above) has the real ones; a program of the command language
// alone knows no action and shows no dialog.
extern "C" __attribute__((weak)) int actionid(const char*, int, int) { return 0; }

extern "C" __attribute__((weak)) int runaction(DocView*, int) { return 0; }

extern "C" __attribute__((weak)) int showDialogById(DocView* view, int) {
  return lexnotavailable(view, "DIALOG");
}

// Without the editor window no view has a window, so POPUP never reaches this.
extern "C" __attribute__((weak)) int qulpopupmenu(DocView*) { return 1; }

extern "C" const char* qulmenuitemtext(DocView*, int) {
  return nullptr;
}
