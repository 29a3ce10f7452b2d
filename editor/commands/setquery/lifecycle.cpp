// What SET keeps beside the model's own records: freed when a document or view ends, and the
// editor end's part for the settings store.
#include <cstdlib>

#include "commands/recent_files.h"
#include "commands/rings.h"
#include "commands/setquery/setquery.h"
#include "commands/setquery/setquery_internal.h"
#include "quiledit/model.h"

namespace setquery {

void freeViewSettings(DocView* view) {
  if (!view) return;
  while (Overlay* o = view->overlays) {
    view->overlays = o->next;
    freeOverlay(o);
  }
  viewEnded(view);
}

void freeDocumentSettings(Document* d) {
  if (!d) return;
  if (d->prefixCommands) {
    for (int b = 0; b < 97; ++b)
      while (PrefixCommandChain* p = d->prefixCommands[b]) {
        d->prefixCommands[b] = p->next;
        std::free(p->name);
        std::free(p->command);
        std::free(p);
      }
    std::free(d->prefixCommands);
    d->prefixCommands = nullptr;
  }
  for (DocView* v = d->views; v; v = v->next) freeViewSettings(v);
  freeDocumentMenus(d);
}

}  // namespace setquery

extern "C" void lexfreesetquery(Document* document) { setquery::freeDocumentSettings(document); }

extern "C" void lexfreesetqueryview(DocView* view) { setquery::freeViewSettings(view); }

// The editor end: the frame rectangle is written, the ring manager closed and the store closed; the editor path and the
// macro-log directory are freed.
extern "C" void lexterm() {
  if (rp && rp->macroLogFile) {
    std::fclose(rp->macroLogFile);
    rp->macroLogFile = nullptr;
  }
  endRecentFiles();
  rings::editorEnds();
  lextermstore();
  if (rp) {
    std::free(rp->libraryPath);
    rp->libraryPath = nullptr;
    std::free(rp->macroLogDirectory);
    rp->macroLogDirectory = nullptr;
  }
}
