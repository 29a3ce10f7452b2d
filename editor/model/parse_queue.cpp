// The live-parse queue of a document, the live and full parse, the TRIGGER parse and the
// elements waiting to be deleted after a parse.
#include "quiledit/parse_queue.h"

#include "hooks.h"
#include "internal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

constexpr uint8_t kQueued = ELEM_PEND_CH | ELEM_PEND_DEL | ELEM_PEND_PR;
constexpr uint8_t kAnyPending = kQueued | ELEM_PEND_PRONLY;
constexpr int kSlots = 50;

bool isBuiltin(const char* name, bool withQlr) {
  return modelhooks.builtinParser && modelhooks.builtinParser(name, withQlr);
}

ParseQueueBlock* oldest(Document* d) {
  ParseQueueBlock* b = d->parseQueue;
  while (b && b->older) b = b->older;
  return b;
}

bool trace() { return rp && (rp->flags & ROOT_TRACE); }

// Releases a parsed block (not the newest, which stays empty) and returns the newer one.
ParseQueueBlock* releaseBlock(Document* d, ParseQueueBlock* b, uint8_t clear) {
  for (int i = 0; i < b->count; ++i)
    if (b->slots[i]) b->slots[i]->flags &= static_cast<uint8_t>(~clear);
  b->count = 0;
  ParseQueueBlock* newer = b->newer;
  if (newer) {
    newer->older = b->older;
    if (b->older) b->older->newer = newer;
    std::free(b);
  } else {
    d->parseQueue = b;
  }
  return newer;
}

void parseFailed(DocView* view, Document* d, int rc) {
  char code[16], name[96];
  std::snprintf(code, sizeof code, "%d", rc);
  std::snprintf(name, sizeof name, "%.80s", d->parserName ? d->parserName : "");
  const char* ins[] = {code, name};
  lexmsgn(view, 163, 2, ins);
  d->docOptions &= ~DOC_AUTOPARSE;
}

// The view goes back to where it was before the parse, the cursor within the text.
void restorePlace(DocView* v) {
  Document* d = v->document;
  if (!v->savedElement) return;
  Element* e = v->savedElement;
  v->currentElement = e;
  int column = std::max(v->savedColumn, 1);
  v->cursorColumn = column;
  v->cursorPosition = std::min(column, static_cast<int>(e->text.length) + 1);
  if (d->textMode == 1) {
    int type = lexelembytetype(e, v->cursorPosition);
    if (type == 2 || type == 3) {
      ++v->cursorPosition;
      ++v->cursorColumn;
    }
  }
  v->savedElement = nullptr;
  v->savedColumn = 0;
}

}  // namespace

extern "C" int lexadd(int changed, int forParser, DocView* view, Element* element) {
  Document* d = view->document;
  if (element && (element->flags & ELEM_TOP)) element = element->next;
  if (!element) return 0;
  if (!(element->flags & kQueued)) {
    ParseQueueBlock* b = d->parseQueue;
    if (!b || b->count == kSlots) {
      auto* nb = static_cast<ParseQueueBlock*>(std::calloc(1, sizeof(ParseQueueBlock)));
      if (!nb) {
        const char* ins[] = {"LEXTRIG"};
        lexmsgn(view, 321, 1, ins);
        return -8;
      }
      nb->older = b;
      if (b) b->newer = nb;
      d->parseQueue = b = nb;
    }
    b->slots[b->count++] = element;
  }
  if (forParser) {
    if (!(element->flags & (ELEM_PEND_CH | ELEM_PEND_DEL))) element->flags |= ELEM_PEND_PRONLY;
    element->flags |= ELEM_PEND_PR;
  } else if (changed) {
    element->flags |= ELEM_PEND_CH;
  } else {
    element->flags |= ELEM_PEND_DEL;
  }
  if (trace()) {
    char insert[64];
    std::snprintf(insert, sizeof insert, "CH=%d, PR=%d DEL=%d", (element->flags >> 3) & 1,
                  (element->flags >> 6) & 1, (element->flags >> 4) & 1);
    const char* ins[] = {insert};
    lexmsgn(view, 325, 1, ins);
    lexmsg(view, lexstrc(element->text));
  }
  return 0;
}

extern "C" int lexdrop(Document* d, Element* element) {
  if (!element || !(element->flags & kQueued)) return 0;
  for (ParseQueueBlock* b = d->parseQueue; b; b = b->older)
    for (int i = 0; i < b->count; ++i)
      if (b->slots[i] == element) {
        b->slots[i] = nullptr;
        element->flags &= static_cast<uint8_t>(~kQueued);
        return 0;
      }
  element->flags &= static_cast<uint8_t>(~kQueued);
  return 0;
}

extern "C" int lextrig(const char* verb, DocView* view, Element* element) {
  const char* v = verb ? verb : "";
  if (!view || !view->document) return -1;
  Document* d = view->document;
  if (!std::strcmp(v, "CH")) return lexadd(1, 0, view, element);
  if (!std::strcmp(v, "DEL")) return lexadd(0, 0, view, element);
  if (!std::strcmp(v, "PR")) return lexadd(0, 1, view, element);
  if (!std::strcmp(v, "DROP")) return lexdrop(d, element);
  bool full = !std::strcmp(v, "FP");
  if (!full && !allblnk(v)) return -1;

  const char* parser = full ? d->fullParseCommand : d->parserName;
  if (!parser || allblnk(parser)) return -3;
  if (d->docOptions & DOC_PARSING) return 1;
  if (!full && (!d->parseQueue || d->parseQueue->count == 0)) return 0;
  if (trace()) {
    char count[16];
    std::snprintf(count, sizeof count, "%d", d->parseQueue ? d->parseQueue->count : 0);
    const char* ins[] = {count, full ? "Fullparse" : "Live parse"};
    lexmsgn(view, 162, 2, ins);
  }
  d->docOptions |= DOC_PARSING;

  int rc = 0;
  if (full) {
    rc = lexhookrunplain(view, parser);
    if (!lexviewalive(view)) return rc;
    if (!d->parseQueue) {
      d->docOptions &= ~DOC_PARSING;
      lexpendingdeleteflush(view);
      return 0;
    }
    if (trace()) lexmsgn(view, 326, 0, nullptr);
  }

  uint8_t level = 0;
  for (DocView* w = d->views; w; w = w->next) {
    w->savedElement = w->currentElement;
    w->savedColumn = w->cursorColumn;
    level = std::max(level, w->refreshLevel);
  }
  for (DocView* w = d->views; w; w = w->next) lexraise(w, static_cast<RefreshLevel>(level));

  // After a full parse the elements still queued get their own call, as in a live parse.
  for (ParseQueueBlock* b = oldest(d); b;) {
    for (int i = 0; i < b->count && rc >= 0; ++i) {
      Element* e = b->slots[i];
      if (!e || !(e->flags & kAnyPending)) continue;
      view->currentElement = e;
      if (trace() && !full) {
        char insert[64];
        std::snprintf(insert, sizeof insert, "%.50s", lexstrc(e->text));
        const char* ins[] = {insert};
        lexmsgn(view, 229, 1, ins);
      }
      const char* parms = d->parserParms ? d->parserParms : "";
      rc = isBuiltin(d->parserName, false) ? lexhookcall(view, d->parserName, parms)
                                           : lexhookextension(d->parserName, parms, view, e);
      if (!lexviewalive(view)) return rc;
    }
    b = releaseBlock(d, b, static_cast<uint8_t>(kAnyPending));
  }

  for (DocView* w = d->views; w; w = w->next) restorePlace(w);
  d->docOptions &= ~DOC_PARSING;
  if (rc < 0) {
    parseFailed(view, d, rc);
    rc = -2;
  }
  lexpendingdeleteflush(view);
  return rc;
}

extern "C" int lextrig2(DocView* view) {
  if (!view || !view->document) return -1;
  Document* d = view->document;
  if (!d->parseQueue) return 0;
  if (d->docOptions & DOC_PARSING) return 1;
  if (!d->parserName || allblnk(d->parserName)) return -3;
  d->docOptions |= DOC_PARSING;
  DocView* first = d->views;
  std::string name = d->parserName;
  std::string parms = d->parserParms ? d->parserParms : "";
  int rc = 0;
  for (ParseQueueBlock* b = oldest(d); b;) {
    for (int i = 0; i < b->count && rc >= 0; ++i) {
      Element* e = b->slots[i];
      if (!e || !(e->flags & (ELEM_PEND_CH | ELEM_PEND_DEL))) continue;
      first->savedElement = first->currentElement;
      first->savedColumn = first->cursorColumn;
      first->currentElement = e;
      if (isBuiltin(name.c_str(), true)) {
        rc = lexhookcall(first, name.c_str(), parms.c_str());
      } else {
        rc = lexhookextension(name.c_str(), parms.c_str(), first, e);
        if (rc == -10) rc = lexhookcall(first, name.c_str(), parms.c_str());
      }
      if (!lexviewalive(first)) return rc;
      restorePlace(first);
    }
    b = releaseBlock(d, b, static_cast<uint8_t>(kQueued));
  }
  d->docOptions &= ~DOC_PARSING;
  if (rc < 0) {
    parseFailed(first, d, rc);
    rc = -2;
  }
  lexpendingdeleteflush(first);
  return rc;
}

void lexfreeparsequeue(Document* d) {
  for (ParseQueueBlock* b = d->parseQueue; b;) {
    ParseQueueBlock* older = b->older;
    for (int i = 0; i < b->count; ++i)
      if (b->slots[i]) b->slots[i]->flags &= static_cast<uint8_t>(~kAnyPending);
    std::free(b);
    b = older;
  }
  d->parseQueue = nullptr;
}

ElementNode* lexpendingdeleteadd(DocView* view, Element* element) {
  Document* d = view->document;
  for (ElementNode* n = d->pendingDeletes; n; n = n->next)
    if (n->element == element) return n;
  auto* n = static_cast<ElementNode*>(std::malloc(sizeof(ElementNode)));
  if (!n) return nullptr;
  n->element = element;
  n->next = d->pendingDeletes;
  d->pendingDeletes = n;
  element->flags2 |= ELEM2_PENDDELETE;
  return n;
}

void lexpendingdeleteremove(DocView* view, Element* element) {
  Document* d = view->document;
  for (ElementNode** p = &d->pendingDeletes; *p; p = &(*p)->next)
    if ((*p)->element == element) {
      ElementNode* n = *p;
      *p = n->next;
      std::free(n);
      break;
    }
  element->flags2 &= ~ELEM2_PENDDELETE;
}

void lexpendingdeleteflush(DocView* view) {
  Document* d = view->document;
  if (!d->pendingDeletes) return;
  int recording = 0;
  if (d->undoStore) {
    recording = undorecordingon(d->undoStore);
    undosetrecording(d->undoStore, 0);
  }
  ElementNode* list = d->pendingDeletes;
  d->pendingDeletes = nullptr;
  while (list) {
    ElementNode* n = list;
    list = n->next;
    n->element->flags2 &= ~ELEM2_PENDDELETE;
    lexscra(view, n->element, 0);
    std::free(n);
  }
  if (d->undoStore) undosetrecording(d->undoStore, recording);
}
