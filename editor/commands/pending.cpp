// Stand-ins for the commands of the table that are not built yet. Each says so (message 990
// with the command word) and fails with -1; it has shown its own message, so the interpreter
// logs its failure report instead of showing it a second time. The module that builds a
// command defines the handler under the same name and deletes its line here; the stand-ins are
// weak symbols, so that a module's own handler takes their place even before that.
#include "commands/handlers.h"
#include "quiledit/model.h"

int lexnotavailable(DocView* view, const char* word) {
  const char* ins[] = {word};
  lexmsgn(view, 990, 1, ins);
  if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
  return -1;
}

#define PENDING(handler, word) \
  extern "C" __attribute__((weak)) int handler(DocView* view, char*) { \
    return lexnotavailable(view, word);                                 \
  }

PENDING(qladd, "ADD")
PENDING(qlall, "ALL")
PENDING(qlblock, "BLOCK")
PENDING(qlchange, "CHANGE")
PENDING(qlclip, "CLIP")
PENDING(qlcompare, "COMPARE")
PENDING(qldelete, "DELETE")
PENDING(qldump, "DUMP")
PENDING(qldup, "DUP")
PENDING(qlextract, "EXTRACT")
PENDING(qlfile, "FILE")
PENDING(qlget, "GET")
PENDING(qlgml, "GML")
PENDING(qlgodoc, "GODOC")
PENDING(qlgoring, "GORING")
PENDING(qlgoview, "GOVIEW")
PENDING(qlload, "LOAD")
PENDING(qlloadfonts, "LOADFONTS")
PENDING(qllock, "LOCK")
PENDING(qlopenclose, "OPENCLOSE")
PENDING(qlprc, "PRC")
PENDING(qlpreserve, "PRESERVE")
PENDING(qlprgml, "PRGML")
PENDING(qlprint, "PRINT")
PENDING(qlprql, "PRQL")
PENDING(qlprrexx, "PRREXX")
PENDING(qlql, "QL")
PENDING(qlquit, "QUIT")
PENDING(qlquitview, "QUITVIEW")
PENDING(qlrepeat, "REPEAT")
PENDING(qlreset, "RESET")
PENDING(qlrestore, "RESTORE")
PENDING(qlsave, "SAVE")
PENDING(qlsaveall, "SAVEALL")
PENDING(qlsort, "SORT")
PENDING(qlsplitjoin, "SPLITJOIN")
PENDING(qlstart, "START")
PENDING(qlstop, "STOP")
PENDING(qlsubmit, "SUBMIT")
