// The engine's start: the global block, the hook table through which the model reaches the
// layers above it, the settings store and the built-in defaults.
#include "commands/hooks.h"
#include "files/commands.h"
#include "model/hooks.h"
#include "model/internal.h"
#include "quiledit/binding.h"
#include "quiledit/extension.h"
#include "screen/screen.h"

namespace {
void fillHooks() {
  ModelHooks h = {};
  h.freeRows = lexfreerows;
  h.closeEventWindow = closeeventwindow;
  h.onWindowThread = [](void (*work)(void*), void* context) {
    return lexrunonwindow(work, context) == 0;
  };
  h.serveWindow = [] { return lexservewindow() != 0; };
  h.extensionCommand = loxecmd2;
  h.extensionsEnd = loxecmdterm;
  h.removeMessages = [](DocView* view, Element* element) {
    Document* d = view->document;
    EditHandle handle{rp, view, d, d->workspace, 0, 0, 0};
    EditRemoveMessage(&handle, nullptr, element, nullptr, element);
  };
  h.extensionCommandName = loxqecmd;
  lexfillfilehooks(h);
  modelhooks = h;
  lexfillcommandhooks(modelhooks);
}
}  // namespace

extern "C" int lexinit(const char* instanceName, const char* macroLogName, int runDefaults) {
  if (rp) {
    // The event window belongs to the editor window; it is made there once the block exists.
    return 0;
  }
  fillHooks();
  if (int rc = lexrootinit(instanceName, macroLogName); rc != 0) return rc;

  return lexcommandsinit(runDefaults);
}
