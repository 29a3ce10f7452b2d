// Views: one view of a document with its own current element, cursor, filters and layout.
#include "internal.h"
#include "hooks.h"

#include <cstdlib>
#include <cstring>

namespace {
// Copies the layout, format and display settings of a source view; owned texts are copied.
bool copySettings(DocView* v, const DocView* s) {
  v->entryFlags = s->entryFlags;
  v->entryFlags2 = s->entryFlags2;
  v->displayFlags = static_cast<uint8_t>(s->displayFlags & ~0x04);
  v->viewFlags3 = static_cast<uint8_t>(s->viewFlags3 & 0x04);
  v->includeMask = s->includeMask;
  v->excludeMask = s->excludeMask;
  v->protectMask = s->protectMask;
  v->unprotectMask = s->unprotectMask;
  v->showMask = s->showMask;
  v->indent = s->indent;
  v->formWidth = s->formWidth;
  v->spillColumn = s->spillColumn;
  v->boundColumn = s->boundColumn;
  v->depth = s->depth;
  v->flowColumn = s->flowColumn;
  v->overhang = s->overhang;
  v->viewFlags = s->viewFlags;
  v->horizontalOffset = s->horizontalOffset;
  v->windowColumns = s->windowColumns;
  v->windowRows = s->windowRows;
  v->horizScroll = s->horizScroll;
  v->fitRows = s->fitRows;
  v->fitColumns = s->fitColumns;
  v->pointSize = s->pointSize;
  std::memcpy(v->fontSlots, s->fontSlots, sizeof v->fontSlots);
  std::memcpy(v->classAttributes, s->classAttributes, sizeof v->classAttributes);
  std::memcpy(v->fontFaces, s->fontFaces, sizeof v->fontFaces);
  v->fillClass = s->fillClass;
  v->backgroundClass = s->backgroundClass;
  v->spaceClass = s->spaceClass;
  v->windowParts = s->windowParts;
  v->currentElement = s->currentElement;
  v->cursorPosition = s->cursorPosition;
  v->cursorColumn = s->cursorColumn;
  v->cursorWindowColumn = s->cursorWindowColumn;
  v->prefixDisplayFormat.modulus = s->prefixDisplayFormat.modulus;
  v->prefixDisplayFormat.prefixWidth = s->prefixDisplayFormat.prefixWidth;
  v->prefixDisplayFormat.digits = s->prefixDisplayFormat.digits;
  if (s->prefixDisplayFormat.text &&
      !(v->prefixDisplayFormat.text = lexstrdup(s->prefixDisplayFormat.text)))
    return false;
  if (s->rulerText && !(v->rulerText = lexstrdup(s->rulerText))) return false;
  return true;
}
}  // namespace

extern "C" int initview(Document* d, DocView* source, const char* viewName, int windowFlag,
                        ViewWindow* hostWindow, int hostFlag) {
  auto* v = static_cast<DocView*>(std::calloc(1, sizeof(DocView)));
  char* name = v ? lexstrdup(viewName ? viewName : "") : nullptr;
  if (!v || !name) {
    std::free(v);
    const char* ins[] = {"QLGOVIEW"};
    lexmsgn(nullptr, 321, 1, ins);
    return -8;
  }
  if (!source) source = d->views;

  v->next = d->views;
  d->views = v;
  v->viewName = name;
  v->viewNum = static_cast<uint32_t>(++d->lastViewNumber);
  v->document = d;

  if (!source) {
    // A document's first view shows every class until a filter says otherwise; with no class
    // included its elements would be read in classless and SAVE would write none of them.
    v->includeMask = 0xFFFFFFFFu;
    v->entryFlags = 0x01 | 0x40;
    v->cursorColumn = 1;
    v->cursorWindowColumn = 1;
    if (rp->windowFlags & WIN_PREFIXNUMBERS) v->entryFlags2 |= 0x04;
    if (rp->windowFlags & WIN_PREFIXTEXT) v->displayFlags |= 0x01;
    v->windowColumns = 350;
    v->windowRows = 96;
    v->horizScroll = 1;
    v->fitRows = 96;
    v->fitColumns = 350;
    d->longestText = v->formWidth;
    v->prefixDisplayFormat.text = nullptr;
    v->prefixDisplayFormat.modulus = 1;
  } else if (!copySettings(v, source)) {
    return -8;
  }
  if (source && source->document == d && modelhooks.copyViewMenus)
    modelhooks.copyViewMenus(v, source);

  for (int i = 0; i < v->windowRows && i < LEX_ROWS; ++i) {
    v->rowTables.segments[i] = nullptr;
    v->rowTables.start[i] = 0;
    v->rowTables.repaint[i] = 0;
  }
  // The row segment pool belongs to the screen layout, which sets it up on first use.
  v->rowSegmentPool = nullptr;

  if (windowFlag && !rp->noWindows) {
    // View windows and the ring windows that host them come with the editor window; until it
    // exists a window cannot be made, and the view stays linked without one.
    (void)hostWindow;
    (void)hostFlag;
    v->refreshLevel = 3;
    return -4;
  }

  if (source) {
    if (source->viewHelp && !(v->viewHelp = lexstrdup(source->viewHelp))) return -8;
    // Font slots 1 to 3 are loaded from the source's faces by the window's font loading.
  }
  v->refreshLevel = 3;
  return 1;
}
