// Views of documents: their liveness and their window titles.
#include "files/views.h"

#include "model/internal.h"
#include "quiledit/model.h"

#include <cstdlib>
#include <string>

namespace {
// The text of an untitled document. The editor's resource texts cannot be read yet, so the
// text is the one used when they cannot be.
const char* untitledText() { return "Untitled Document"; }
}  // namespace

extern "C" int CheckView(DocView* view) {
  if (!view) return 1;
  return lexviewalive(view) ? 1 : 0;
}

extern "C" int qulsettitle(DocView* view) {
  if (!view || !view->document) return 0;
  Document* d = view->document;
  std::string title = rp && rp->instanceName ? rp->instanceName : "";
  title += " - ";
  if (d->name && *d->name)
    title += d->name;
  else
    title += std::string(untitledText()) + " " + std::to_string(d->docNum);
  if (view->viewName && *view->viewName) title += std::string(": ") + view->viewName;
  if (d->docOptions3 & DOC3_CHANGED) title += "   *";
  char* text = lexstrdup(title.c_str());
  if (!text) return 0;
  std::free(view->windowTitle);
  view->windowTitle = text;
  view->viewFlags1 |= VIEW1_TITLE;
  return 1;
}
