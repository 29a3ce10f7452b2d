// The command language's side of the model's hook table.
#include "commands/rings.h"
#include "commands/hooks.h"
#include "commands/setquery/toolbar_list.h"
#include "commands/block.h"
#include "commands/handlers.h"
#include "commands/compare.h"
#include "commands/host_views.h"
#include "commands/defaults.h"
#include "commands/interpreter.h"
#include "commands/macros.h"
#include "commands/menu_model.h"
#include "commands/record.h"
#include "commands/setquery/setquery.h"
#include "quiledit/find.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "screen/screen.h"

#include <strings.h>

// constinit makes the table zero before any dynamic initializer runs, so entries that other source
// files fill at start cannot be wiped by a later construction of the table.
constinit CommandHooks commandhooks{};

int windowactionid(const char* name, int kindMask, int exclusionMask) {
  return commandhooks.actionId ? commandhooks.actionId(name, kindMask, exclusionMask) : 0;
}
int windowrunaction(DocView* view, int action) {
  return commandhooks.runAction ? commandhooks.runAction(view, action) : 0;
}
int windowshowdialog(DocView* view, int id) {
  return commandhooks.showDialog ? commandhooks.showDialog(view, id)
                                 : lexnotavailable(view, "DIALOG");
}
int windowpopupmenu(DocView* view) {
  return commandhooks.popupMenu ? commandhooks.popupMenu(view) : 1;
}
int windowmenuitemchecked(MenuList* list, uint32_t id, DocView* view) {
  // Without a window entry the answer comes from the menu list itself, so a caller must pass a
  // usable list either way.
  return commandhooks.menuItemChecked ? commandhooks.menuItemChecked(list, id, view)
                                      : menulistchecked(list, id, view);
}
int windowmenuitemenabled(MenuList* list, uint32_t id, DocView* view) {
  return commandhooks.menuItemEnabled ? commandhooks.menuItemEnabled(list, id, view)
                                      : menulistenabled(list, id, view);
}

void lexfillcommandhooks(ModelHooks& h) {
  h.call = lexcall;
  h.run = qlqli;
  h.runPlain = qlqlr;
  h.checkpoint = [](DocView* view) { lexcall(view, "CHECK", ""); };
  h.save = [](DocView* view, const char* name) { return lexcall(view, "SAVE", name); };
  // Names compare without regard to case. QLR counts as built in only when the caller asks for it.
  h.builtinParser = [](const char* name, bool withQlr) {
    for (const char* b : {"PRC", "PRGML", "PRQL", "PRREXX"})
      if (strcasecmp(name, b) == 0) return true;
    return withQlr && strcasecmp(name, "QLR") == 0;
  };
  // From here on the entries tie documents and views to recording, find history and settings.
  h.newDocumentDefaults = lexnewdocdefaults;
  // A recording into a document that ends stops, and goes on into the file once it is gone.
  h.pauseRecording = [](Document* d) {
    // True means that this call stopped a running recording. The answer is what resumeRecording
    // needs as wasRecording, or the recording would stay stopped.
    KeyRecorder* r = rp ? rp->keyRecorder : nullptr;
    if (!r || r->document != d || !r->isRecording()) return false;
    r->stop();
    return true;
  };
  h.resumeRecording = [](Document* d, bool wasRecording) {
    KeyRecorder* r = rp ? rp->keyRecorder : nullptr;
    if (!r || r->document != d) return;
    // The view is dropped even when nothing was being recorded, so the recorder keeps no pointer
    // to a view of the ending document.
    r->setView(nullptr);
    if (wasRecording) r->resume();
  };
  h.forgetFoundElement = findhistoryforget;
  h.freeFindHistory = [](DocView* view) { setfindhistory(view, 0); };
  h.freeSettings = lexfreesetquery;
  h.endSettings = [] {
    lexterm();
    rexxterm();
  };
  h.showBox = lexmsgbox;
  h.showMessageBox = [](DocView* view, int number) {
    return QulShowMsg(view, number, 0, nullptr, QUL_MB_OK, nullptr);
  };
  // A view that ends takes its rows and its PRESERVE stack with it, ends the comparison it shows
  // and its host object's hold on it, and leaves its ring window however it ended (a whole
  // document's end frees its views without QUITVIEW).
  h.freeRows = [](DocView* view) {
    // The rows are freed last, so the comparison, the host object and the ring window let go of
    // the view while its rows still exist.
    gfcviewends(view);
    if (view->hostView && hostviewevents().ends) hostviewevents().ends(view);
    qulunringview(view);
    lexfreepreserved(view);
    lexfreerows(view);
  };
  h.blockFollow = blockfollow;
  h.copyViewMenus = [](DocView* view, const DocView* source) {
    // A document may have no menu list; the toolbars are copied in either case.
    if (view->document && view->document->menuList) view->document->menuList->copyView(view, source);
    toolbars::copy(view, source);
  };
}

// Needs rp to exist already. The hooks go in before lexsetup, and a failure there returns -2 with
// the hooks filled but no ring made.
int lexcommandsinit(int runDefaults) {
  lexfillcommandhooks(modelhooks);
  if (lexsetup() != 0) return -2;
  // ROOT_USEREXX is made to follow ROOT_REXXBOUND both ways, so a bit left set from before is
  // cleared when REXX is not bound.
  if (rp->flags & ROOT_REXXBOUND)
    rp->flags |= ROOT_USEREXX;
  else
    rp->flags &= ~ROOT_USEREXX;

  // The ring is made whether or not the defaults run, and before them.
  lexcreatering(12, 0x01);

  if (!runDefaults) {
    rp->profinitRun = 0;
    return 0;
  }
  // The defaults do not affect the answer: past lexsetup the start returns 0.
  lexeditordefaults();
  return 0;
}
