// Whether a document holds text.
#include "window/document_text.h"

// Reads no element past the one after `top`; a null document is empty.
extern "C" int qulIsDocEmpty(const Document* d) {
  if (!d) return 1;
  if (d->docOptions & DOC_NOELEMENTS) return 1;
  Element* first = d->top ? d->top->next : nullptr;
  if (!first) return 1;
  // Two empty elements already count as text.
  if (!first->next && first->text.length == 0) return 1;
  return 0;
}
