// The Quil API: what kind-1 extensions call. Each function works on the editor's current view
// (the current document's first view) and its current element.
#include "model/internal.h"
#include "commands/interpreter.h"
#include "commands/seams.h"
#include "commands/setquery.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Answers null until the editor block exists and a document is current. The functions below either
// test for that or pass the null view on to the command layer.
DocView* currentView() { return rp && rp->currentDocument ? rp->currentDocument->views : nullptr; }
Element* currentElement() {
  DocView* v = currentView();
  return v ? v->currentElement : nullptr;
}

bool tracing() { return rp && (rp->apiFlags & API_COMMANDTRACE); }

// The trace message `number` with one insert on the current view's message line.
void trace(int number, const char* format = nullptr, const char* a = nullptr,
           const char* b = nullptr) {
  // Formatting is skipped entirely unless the trace flag is on, so a call costs one test. Null
  // strings become empty ones, which lets the callers trace their arguments before checking them.
  if (!tracing()) return;
  char insert[256] = "";
  if (format) std::snprintf(insert, sizeof insert, format, a ? a : "", b ? b : "");
  const char* ins[] = {insert};
  lexmsgn(currentView(), number, format ? 1 : 0, ins);
}

// Copies at most LEX_TEXTMAX characters and adds the terminator, so the caller's buffer must hold
// LEX_TEXTMAX + 1 bytes. Longer text is cut without any sign to the caller.
size_t copyText(const Element* e, char* buffer) {
  size_t n = e->text.length > LEX_TEXTMAX ? LEX_TEXTMAX : e->text.length;
  std::memcpy(buffer, lexstrc(e->text), n);
  buffer[n] = 0;
  return n;
}

// An element is protected when at least one of its classes is in protectMask and not lifted by
// unprotectMask. With classMask 6 and protectMask 4 the result is true; setting unprotectMask to 4
// as well makes it false.
bool protectedIn(const DocView* v, const Element* e) {
  return (e->classMask & v->protectMask & ~v->unprotectMask) != 0;
}

// Runs QUERY only while tracing and otherwise answers 0, so the callers that return this value can
// give a nonzero code only when the trace is on.
int traceQuery(const char* name) {
  if (!tracing()) return 0;
  return lexcall(currentView(), "QUERY", name);
}

// The cursor goes to the element's start column along with the move, because a position kept from
// the previous element need not suit this one.
void makeElementCurrent(DocView* v, Element* e) {
  v->currentElement = e;
  v->cursorPosition = v->cursorColumn = lexstartcolumn(v->document, e);
  lexraise(v, REFRESH_ROW);
}
}  // namespace

extern "C" {

int QuilCommand(const char* line) {
  trace(327, " %.80s", line);
  return qlqlr(currentView(), line ? line : "");
}

int QuilCall(const char* word, const char* parms) {
  trace(328, "%s %.70s", word, parms);
  return lexcall(currentView(), word ? word : "", parms ? parms : "");
}

char* QuilQuery(const char* name, char* buffer) {
  trace(329, "%.80s", name);
  if (!name || !buffer) return nullptr;
  // UpStrNls changes its argument in place, so the caller's const name is copied first.
  // SkipLeadingBlanks then gets the copy, and word keeps the start of the block for free.
  char* word = lexstrdup(name);
  if (!word) {
    const char* ins[] = {"LEXECMD"};
    lexmsgn(currentView(), 321, 1, ins);
    return nullptr;
  }
  UpStrNls(word);
  buffer[0] = 0;
  char* rc = lexquer(currentView(), SkipLeadingBlanks(word), buffer);
  std::free(word);
  return rc;
}

int QuilNext(const char* parms) {
  trace(333);
  return lexcall(currentView(), "NEXT", parms ? parms : "");
}

int QuilPrev(const char* parms) {
  trace(334);
  return lexcall(currentView(), "PREV", parms ? parms : "");
}

int QuilInsert(const char* text) {
  trace(344, "%.200s", text);
  return lexcall(currentView(), "INSERT", text ? text : "");
}

int QuilQueryText(char* buffer) {
  Element* e = currentElement();
  if (e && buffer) {
    copyText(e, buffer);
    trace(335, "%.200s", buffer);
  }
  return 0;
}

// The whole buffer is cleared first, so it must be QUIL_RAWTEXT_BUFFER bytes long even for a short
// element. When lexrawtext answers a negative value, the plain text is given instead.
int QuilQueryRawText(char* buffer) {
  if (!buffer) return 0;
  std::memset(buffer, 0, QUIL_RAWTEXT_BUFFER);
  DocView* v = currentView();
  Element* e = v ? v->currentElement : nullptr;
  if (!e) return 0;
  int n = lexrawtext(v, e, buffer, QUIL_RAWTEXT_BUFFER);
  if (n < 0) copyText(e, buffer);
  buffer[QUIL_RAWTEXT_BUFFER - 1] = 0;
  trace(336, "%.200s", buffer);
  return 0;
}

int QuilSetText(const char* text) {
  trace(337, "%.200s", text);
  DocView* v = currentView();
  Element* e = currentElement();
  if (!v || !e) return 0;
  int rc = lextext2(text ? text : "", v, e, 0);
  // Fonts are redone only after the text was accepted. A negative font code replaces rc, while any
  // other font result leaves the code from lextext2 as the answer. The refresh is raised in both
  // cases.
  if (rc >= 0) {
    int f = lexfont2("", v, e);
    if (f < 0) rc = f;
    fixupDBCSpos(v);
  }
  lexraise(v, REFRESH_VIEW);
  return rc;
}

int QuilQueryFonts(char* buffer) {
  if (!buffer) return 0;
  buffer[0] = 0;
  Element* e = currentElement();
  if (!e) return 0;
  size_t n = e->text.length > LEX_TEXTMAX ? LEX_TEXTMAX : e->text.length;
  // With stored fonts the shorter length wins: text of 10 characters with 4 fonts gives 4 font
  // characters. Without them every text position gets the default font, or '!' when that is 0.
  if (e->fonts.data && e->fonts.length) {
    n = e->fonts.length < n ? e->fonts.length : n;
    std::memcpy(buffer, e->fonts.data, n);
  } else {
    std::memset(buffer, e->defaultFont ? e->defaultFont : '!', n);
  }
  buffer[n] = 0;
  trace(338, "%.200s", buffer);
  return 0;
}

int QuilSetFonts(const char* fonts) {
  trace(339, "%.200s", fonts);
  DocView* v = currentView();
  Element* e = currentElement();
  if (!v || !e) return 0;
  // The font string is upper-cased in a private copy, since the caller's is const. The copy is
  // made before the refresh is raised, so running out of memory returns -8 with the element
  // untouched.
  char* copy = lexstrdup(fonts ? fonts : "");
  if (!copy) {
    const char* ins[] = {"LEXECMD"};
    lexmsgn(v, 321, 1, ins);
    return -8;
  }
  UpStrNls(copy);
  lexraise(v, REFRESH_VIEW);
  int rc = lexfont(copy, v, e);
  std::free(copy);
  return rc;
}

int QuilQueryCharModes(char* buffer) {
  if (!buffer) return 0;
  buffer[0] = 0;
  Element* e = currentElement();
  // Text over LEX_TEXTMAX gives an empty string here, not a cut one as in copyText, because
  // lexelembytemask is given no limit for the buffer.
  if (!e || e->text.length > LEX_TEXTMAX) return 0;
  lexelembytemask(e, buffer);
  buffer[e->text.length] = 0;
  trace(340, "%.200s", buffer);
  return 0;
}

int QuilQueryClass(uint32_t* mask) {
  trace(341);
  Element* e = currentElement();
  if (e && mask) *mask = e->classMask;
  return traceQuery("CLASS");
}

int QuilSetClass(uint32_t mask) {
  trace(342);
  DocView* v = currentView();
  Element* e = currentElement();
  if (!v || !e) return 0;
  if (mask == 0) return -2;
  if (v->viewFlags & VIEW_READONLY) return -5;
  if (e->flags & ELEM_TOP) return 0;
  int n = v->document->classCount;
  // Classes fill the mask from the top bit down, so only the first classCount bits are kept: 3
  // classes give 0xE0000000. The counts 0 and 32 are handled apart because shifting a 32-bit value
  // by 32 is undefined.
  uint32_t keep = n <= 0 ? 0 : n >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> n);
  lexsetclass(v->document, e, mask & keep);
  lexraise(v, REFRESH_VIEW);
  if (int rc = traceQuery("CLASS")) return rc;
  return 0;
}

int QuilQueryElementState(uint8_t* state) {
  trace(343);
  DocView* v = currentView();
  Element* e = currentElement();
  if (!v || !e || !state) return 0;
  // The caller supplies four bytes and the flags go in the last one: 0x80 visible, 0x40 for
  // lexisshow, 0x20 protected. A visible, protected element for which lexisshow is false gives
  // 0xA0.
  std::memset(state, 0, 4);
  if (isvisible(v, e)) state[3] |= 0x80;
  if (lexisshow(e)) state[3] |= 0x40;
  if (protectedIn(v, e)) state[3] |= 0x20;
  return traceQuery("ELESTATE");
}

int QuilAddGMLFonts(const char* text) {
  trace(346, "%.200s", text);
  Document* d = rp ? rp->currentDocument : nullptr;
  if (!d) return -12;
  std::string joined;
  try {
    joined = std::string(d->gmlFonts ? d->gmlFonts : "") + (text ? text : "");
  } catch (const std::bad_alloc&) {
    joined.clear();
  }
  char* copy = lexstrdup(joined.c_str());
  if (!copy) {
    const char* ins[] = {"LEXECMD"};
    lexmsgn(currentView(), 321, 1, ins);
    return -8;
  }
  // The old string is released only once the new one exists, so the -8 return above leaves the
  // document's fonts as they were.
  std::free(d->gmlFonts);
  d->gmlFonts = copy;
  return 0;
}

int QuilQueryGMLFonts(char* buffer) {
  Document* d = rp ? rp->currentDocument : nullptr;
  if (!d) return -12;
  if (buffer) {
    const char* f = d->gmlFonts ? d->gmlFonts : "";
    std::memcpy(buffer, f, std::strlen(f) + 1);
    trace(345, "%.200s", buffer);
  }
  return 0;
}

// Types 1, 2 and 3 select the document, its first view and that view's current element. The answer
// is 1 when a nonzero link replaces a nonzero one and 0 for other successful stores; negative
// values are refusals.
int QuilSetUserLink(int type, uintptr_t value) {
  trace(347);
  Document* d = rp ? rp->currentDocument : nullptr;
  if (!d) return -10;
  DocView* v = d->views;
  uintptr_t* field = nullptr;
  uint32_t elementLink = 0;
  switch (type) {
    case 1: field = &d->userLink; break;
    case 2:
      if (!v) return -11;
      field = &v->userLink;
      break;
    case 3: {
      if (!v) return -11;
      if (!v->currentElement) return -12;
      elementLink = v->currentElement->lsUser;
      // A nonzero link is stored only after lexelementcoldtry succeeds; on failure the old link
      // stays. Clearing a link skips that step, so it cannot fail with -8.
      if (value && !lexelementcoldtry(v->currentElement)) return -8;
      v->currentElement->lsUser = static_cast<uint32_t>(value);
      return value && elementLink ? 1 : 0;
    }
    default: return -2;
  }
  uintptr_t old = *field;
  *field = value;
  return value && old ? 1 : 0;
}

// The checks run from the document down to the element, so the code tells which level is absent:
// -10, -11, then -12. Only then is the null pointer refused with -13.
int QuilQueryUserLink(int type, uintptr_t* value) {
  trace(348);
  Document* d = rp ? rp->currentDocument : nullptr;
  if (!d) return -10;
  DocView* v = d->views;
  if (type < 1 || type > 3) return -2;
  if (type >= 2 && !v) return -11;
  if (type == 3 && !v->currentElement) return -12;
  if (!value) return -13;
  *value = type == 1 ? d->userLink : type == 2 ? v->userLink : v->currentElement->lsUser;
  return 0;
}

// The search starts after the current item and tests the current one last, so repeated calls step
// through several matches. A value found only on the current item gives 2, and one found nowhere
// gives 1.
int QuilFindUserLink(int type, uintptr_t value) {
  trace(349);
  Document* cur = rp ? rp->currentDocument : nullptr;
  if (!cur) return -10;
  DocView* v = cur->views;
  if (type < 1 || type > 3) return -2;
  if (type >= 2 && !v) return -11;
  if (type == 3 && !v->currentElement) return -12;
  if (value == 0) return -13;
  char parms[300];
  if (type == 1) {
    for (Document* d = cur->next; d && d != cur; d = d->next)
      if (d->userLink == value) {
        std::snprintf(parms, sizeof parms, "DOCNUM %u", d->docNum);
        // From the current view: GODOC makes the view it is given current first, and the
        // switch would then answer "already current".
        return lexgodoc(v, parms, 1);
      }
    return cur->userLink == value ? 2 : 1;
  }
  if (type == 2) {
    // v is the document's first view, so walking on from v->next covers all its other views.
    for (DocView* w = v->next; w; w = w->next)
      if (w->userLink == value) {
        std::snprintf(parms, sizeof parms, "VIEWNUM %u", w->viewNum);
        return lexgoview(v, parms);
      }
    return v->userLink == value ? 2 : 1;
  }
  Element* here = v->currentElement;
  // An element's link is 32 bits: a wider value matches no element (its low half must not).
  auto matches = [value](const Element* e) { return static_cast<uintptr_t>(e->lsUser) == value; };
  for (Element* e = here->next; e; e = e->next)
    if (matches(e)) {
      makeElementCurrent(v, e);
      return 0;
    }
  // The second pass wraps to the element after top and stops at the starting one. With links 7, 5,
  // 7 and the middle element current, a search for 7 finds the last one and returns 0; were that
  // one 9, the first would be found with 3.
  for (Element* e = cur->top ? cur->top->next : nullptr; e && e != here; e = e->next)
    if (matches(e)) {
      makeElementCurrent(v, e);
      return 3;
    }
  return matches(here) ? 2 : 1;
}

// Calls nest: two with a nonzero flag and one with zero leave the count at 1. A surplus zero call
// does not take it below zero.
void QuilDialogUp(int flag) {
  if (!rp) return;
  if (flag)
    rp->dialogUpCount++;
  else if (rp->dialogUpCount > 0)
    rp->dialogUpCount--;
}

EditorRoot* QuilRock() {
  trace(330);
  return rp;
}

// A request for 0 bytes becomes 1, since malloc(0) may return null; a null answer therefore means
// that memory ran out. QuilFree is the matching release.
void* QuilAlloc(size_t size) {
  trace(331);
  return std::malloc(size ? size : 1);
}

int QuilFree(void* block) {
  trace(332);
  std::free(block);
  return 0;
}

// The editor's window system has no anchor block: the value is none.
void* QuilHab() { return nullptr; }

const char* QuilProfile() { return "ZVX"; }

}  // extern "C"
