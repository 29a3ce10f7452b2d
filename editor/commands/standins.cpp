// Every stand-in of the editor's command table in one place: the commands that have no handler
// of their own yet, and those whose layer above has not installed its own. A command says
// that it is not available (message 990 with the command word) and fails with -1; it has shown
// its own message, so the interpreter logs its failure report instead of showing it a second
// time. The change that builds one deletes its line here.
#include "commands/handlers.h"
#include "commands/hooks.h"
#include "commands/interpreter.h"
#include "commands/seams.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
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


// The commands whose layer lies above the command language hold these in the table until that
// layer installs its own rows (installcommands): a program of the command language alone has
// none of them. The built-in parsers say that they are not available; the file commands,
// PRINT and UNLINK answer -10, as an unknown command does.
#define PENDING_ABOVE(standin, word) \
  int standin(DocView* view, char*) { return lexnotavailable(view, word); }
PENDING_ABOVE(standinprc, "PRC")
PENDING_ABOVE(standinprgml, "PRGML")
PENDING_ABOVE(standinprql, "PRQL")
PENDING_ABOVE(standinprrexx, "PRREXX")

int standinabove(DocView*, char*) { return -10; }

// The double-byte simulation: refused without a message.
extern "C" int dbcssim(DocView*, char*) { return -1; }

extern "C" const char* qulmenuitemtext(DocView* view, int id) {
  thread_local std::string text;
  if (!view || !commandhooks.menuItemText || !commandhooks.menuItemText(view, id, text))
    return nullptr;
  return text.c_str();
}
