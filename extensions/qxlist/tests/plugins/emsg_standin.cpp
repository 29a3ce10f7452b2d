// A test-only stand-in for the compiler message extension, bound for EMSG: "EMSG D" deletes the
// message lines (show lines) of the current document, which is all the error list asks of it.
#include "quiledit/binding.h"
#include "quiledit/extension.h"
#include "quiledit/model.h"

#include <cctype>
#include <vector>

extern "C" __attribute__((visibility("default"))) int QuilEntry(char* parms) {
  const char* p = parms ? parms : "";
  while (*p == ' ') ++p;
  if (std::toupper(static_cast<unsigned char>(*p)) != 'D') return 0;
  EditorRoot* root = QuilRock();
  Document* d = root ? root->currentDocument : nullptr;
  if (!d || !d->top || !d->views) return 0;
  std::vector<Element*> shown;
  for (Element* e = d->top->next; e; e = e->next)
    if (EditIsShowLine(e)) shown.push_back(e);
  for (Element* e : shown) lexscra(d->views, e, 0);
  return 0;
}
