// The Edit API: the functions through which kind-2 extensions and other programs of the toolset
// read and change documents, given the EditHandle of their call.
#include "model/hooks.h"
#include "model/internal.h"
#include "quiledit/mark.h"
#include "commands/interpreter.h"
#include "window/event_window.h"
#include "window/system.h"


#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <utility>


namespace {
DocView* viewOf(EditHandle* h) { return h ? h->view : nullptr; }
Document* docOf(EditHandle* h) { return h ? h->document : nullptr; }
// The view to work in for a document-wide call: the handle's, else the document's first.
DocView* workView(EditHandle* h) {
  if (!h) return nullptr;
  if (h->view) return h->view;
  return h->document ? h->document->views : nullptr;
}

// The index also fixes the class's mask bit, counted from the top: 0 stands for 0x80000000, 3 for
// 0x10000000. The name is compared without regard to case, and -1 means the document has no such
// class yet.
int messageClass(Document* d) {
  for (int i = 0; i < d->classCount && i < LEX_CLASSES; ++i)
    if (d->classNames[i] && strcasecmp(d->classNames[i], "MESSAGE") == 0) return i;
  return -1;
}

// Accepts null, so loops that follow next can run off the end of the document without a test of
// their own.
bool isMessageLine(const Element* e) { return e && (e->flags3 & ELEM3_MESSAGE); }

// Change recording is off while message lines come and go: they are not the user's changes.
struct RecordingOff {
  UndoStore* store;
  int was;
  // Remembers whether recording was on, so that a guard made while it is already off does not turn
  // it on when it ends. store is declared before was because was is computed from it.
  explicit RecordingOff(Document* d) : store(d->undoStore), was(store ? undorecordingon(store) : 0) {
    if (store && was) undosetrecording(store, 0);
  }
  ~RecordingOff() {
    if (store && was) undosetrecording(store, 1);
  }
};

// Queues an element for deletion after the next parse (the document's pending deletes).
void queueDelete(Document* d, Element* e) {
  // The flag keeps an element from entering the list twice, which would have it deleted twice. It
  // is set last, so when malloc fails the element stays unmarked and a later call can queue it
  // again.
  if (e->flags2 & ELEM2_PENDDELETE) return;
  auto* n = static_cast<ElementNode*>(std::malloc(sizeof(ElementNode)));
  if (!n) return;
  n->element = e;
  n->next = d->pendingDeletes;
  d->pendingDeletes = n;
  e->flags2 |= ELEM2_PENDDELETE;
}

// Returns 1 for success and 0 for failure, the reverse of most calls here. Id 12 with item
// MENUCHECK and a nonzero flag sends "MENUCHECK.12 ON" to the views in turn; the first refusal
// ends the loop, and views already set keep the new state.
int setMenuState(EditHandle* h, int16_t id, int flag, const char* item) {
  Document* d = docOf(h);
  if (!d || id == 0) return 0;
  char parms[64];
  std::snprintf(parms, sizeof parms, "%s.%hd %s", item, id, flag ? "ON" : "OFF");
  for (DocView* v = d->views; v; v = v->next)
    if (lexcall(v, "SET", parms) != 0) return 0;
  return 1;
}

// The buffer needs LEX_TEXTMAX + 1 bytes. A text of 10 with 6 stored style bytes yields 6; with no
// stored styles it yields 10 copies of the default font, or of '!' when that is zero.
size_t copyFonts(const Element* e, char* buffer) {
  size_t n = e->text.length;
  if (n > LEX_TEXTMAX) n = LEX_TEXTMAX;
  if (e->fonts.length && e->fonts.data) {
    n = e->fonts.length < n ? e->fonts.length : n;
    std::memcpy(buffer, e->fonts.data, n);
  } else {
    std::memset(buffer, e->defaultFont ? e->defaultFont : '!', n);
  }
  buffer[n] = 0;
  return n;
}
}  // namespace

extern "C" {

// ---- handles, documents and views -----------------------------------------------------------
EditHandle* EditGetContext(Document* d) {
  if (!d) return nullptr;
  // The handle comes from the document's workspace, not the C heap, so it must not be passed to
  // free(). It starts with the document's first view, which may be null.
  auto* h = static_cast<EditHandle*>(MemAllocate(d->workspace, sizeof(EditHandle)));
  if (!h) return nullptr;
  *h = EditHandle{d->root ? d->root : rp, d->views, d, d->workspace, 0, 0, 0};
  return h;
}

EditorRoot* EditQueryRockPtr() { return rp; }

// Gives the view's window handle, not the DocView; EditViewPointer turns that handle back into the
// view.
void* EditQueryCurrentView(EditHandle* h) {
  DocView* v = viewOf(h);
  return v ? v->windowHandle : nullptr;
}

DocView* EditViewPointer(void* windowHandle) {
  if (!windowHandle || !rp) return nullptr;
  // The lock covers the walk through the chain, not the later use of the view returned. The loop
  // ends when it meets the first document again or a null link.
  std::lock_guard<std::mutex> guard(lexchainlock());
  Document* first = rp->currentDocument;
  if (!first) return nullptr;
  Document* d = first;
  do {
    for (DocView* v = d->views; v; v = v->next)
      if (v->windowHandle == windowHandle) return v;
    d = d->next;
  } while (d && d != first);
  return nullptr;
}

void* EditQueryClient(EditHandle* h) {
  DocView* v = viewOf(h);
  return v ? v->clientWindow : nullptr;
}

int EditQueryParent(void*** address) {
  if (!address || !rp) return 1;
  *address = rp->parentWindowSlot;
  return 0;
}

int EditSetFileDataPtr(EditHandle* h, void* data) {
  Document* d = docOf(h);
  if (!d) return 1;
  d->fileData = data;
  return 0;
}

int EditQueryFileDataPtr(EditHandle* h, void** data) {
  Document* d = docOf(h);
  if (!d || !data) return 1;
  *data = d->fileData;
  return 0;
}

int EditSetAutosaveExit(const char* command) {
  // The pointer itself is kept, not a copy of the text, so the caller's string must live as long
  // as it is registered.
  if (rp) rp->autosaveExitCommand = command;
  return 0;
}

int EditQueryAutosaveExit(const char** command) {
  if (!command || !rp) return 1;
  *command = rp->autosaveExitCommand;
  return 0;
}

void EditSetFilters(EditHandle* h, int flag) {
  Document* d = docOf(h);
  if (!d) return;
  // Bit 0 alone decides: 3 turns the filters on, 2 turns them off.
  if (flag & 1)
    d->docOptions4 |= DOC4_FILTERS;
  else
    d->docOptions4 &= ~DOC4_FILTERS;
}

int EditRedrawDoc(EditHandle* h) {
  DocView* v = viewOf(h);
  if (!v) return 1;
  lexraise(v, REFRESH_VIEW);
  return 0;
}

// Returns 1 only when the closeSession hook was called. A call without a handle is turned down
// while a document is still open; a call with one goes on regardless.
int EditCloseSession(EditHandle* h) {
  if (!qulstandalone || !rp) return 0;
  if (!h && rp->currentDocument) return 0;
  if (!modelhooks.closeSession) return 0;
  modelhooks.closeSession();
  return 1;
}

int EditQueryCloseRequest() { return 0; }

// ---- commands and queries ---------------------------------------------------------------------
int EditInvokeCommand(EditHandle* h, const char* word, const char* parms) {
  void* w = lexeventhandle();
  if (!w) return -8;
  DocView* view = viewOf(h);
  Document* document = nullptr;
  // The command receives the addresses of local copies and may set them to another view and
  // document. The document starts as null, not as the handle's own.
  int rc = uicommandfor(w, &view, &document, word, parms);
  // A failed call leaves the handle as it was: its view may be one that has gone.
  if (h && rc >= 0) {
    h->view = view;
    h->document = document;
  }
  return rc;
}

int EditPostCommand(EditHandle* h, const char* word, const char* parms) {
  void* w = lexeventhandle();
  if (!w) return -8;
  return postcommand(w, viewOf(h), word, parms);
}

char* EditQueryParameter(EditHandle* h, Element* element, const char* name, char* buffer) {
  void* w = lexeventhandle();
  if (!name || !buffer || !w) return nullptr;
  if (!uiquery(w, viewOf(h), element, name, buffer)) return nullptr;
  // The query leaves the name and then the value in the buffer, so the first word is skipped: from
  // "LIMIT 80" the result points at "80". It points into the caller's buffer and lasts no longer
  // than that.
  const char* value = SkipLeadingBlanks(SkipToNextBlank(SkipLeadingBlanks(buffer)));
  // Adding the offset to buffer gives the same place as a writable pointer without a cast.
  return buffer + (value - buffer);
}

int EditUpdateMessageLine(EditHandle* h) {
  DocView* v = viewOf(h);
  if (!v) return 1;
  v->viewFlags0 |= 0x02;
  return 0;
}

void EditDisplayMessage(EditHandle* h, const char* format, ...) {
  if (!format) return;
  // Longer messages are cut to 255 characters by vsnprintf.
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  DocView* v = viewOf(h);
  // A view that has ended is replaced by null before the message is issued, so its memory is not
  // touched.
  lexmsg(v && lexviewalive(v) ? v : nullptr, text);
}

int EditPutMessage(EditHandle* h, void* owner, const char* prefix, int number,
                   const char* messageFile, int style, uint16_t count, ...) {
  const char* inserts[10] = {};
  va_list args;
  va_start(args, count);
  // At most ten arguments are read and at most nine are passed on: a count of 12 reads ten and
  // hands over nine. Each one counted must be a const char*, since va_arg cannot check it.
  int n = count < 10 ? count : 10;
  for (int i = 0; i < n; ++i) inserts[i] = va_arg(args, const char*);
  va_end(args);
  // Style codes 1 to 6 are the button sets; any other code is the plain OK box.
  static const unsigned kStyles[] = {QUL_MB_OK, QUL_MB_OK, QUL_MB_OKCANCEL,
                                     QUL_MB_ABORTRETRYIGNORE, QUL_MB_YESNOCANCEL, QUL_MB_YESNO,
                                     QUL_MB_RETRYCANCEL};
  // Entry 0 of the table is filler that lets the style code be the index: style 2 gives OK and
  // Cancel, style 7 falls back to OK.
  unsigned s = style >= 1 && style <= 6 ? kStyles[style] : QUL_MB_OK;
  int button = qulmsgbox(viewOf(h), owner, prefix, number, messageFile, s, n < 9 ? n : 9, inserts);
  // Buttons 1 to 7 are returned as they are. Zero from the box becomes 9, and any other value
  // becomes 0xFFFF.
  if (button == 0) return 9;
  if (button >= 1 && button <= 7) return button;
  return 0xFFFF;
}

int EditAddLogMessage(EditHandle*, const char* text) {
  lexlogfromthread(text);
  return 0;
}

int EditEnableMenuItem(EditHandle* h, int16_t id, int flag) {
  return setMenuState(h, id, flag, "MENUACTIVE");
}

int EditCheckMenuItem(EditHandle* h, int16_t id, int flag) {
  return setMenuState(h, id, flag, "MENUCHECK");
}

int EditSearchPath(const char* path, const char* file, char* result, size_t size,
                   int currentDirFirst, int pathIsVariable) {
  return findonpath(path, file, result, size, currentDirFirst, pathIsVariable);
}

// ---- elements ---------------------------------------------------------------------------------
Element* EditPreviousLine(EditHandle* h, Element* e) {
  // The top element is the head of the list, not a line, so the first line has no previous one.
  if (!h || !e || !e->prev || (e->prev->flags & ELEM_TOP)) return nullptr;
  return e->prev;
}

int EditIsShowLine(Element* e) { return e && (e->flags2 & ELEM2_SHOWKIND) ? 1 : 0; }

int32_t EditQueryLineNumber(EditHandle* h, Element* e) {
  Document* d = docOf(h);
  if (!d || !e) return 0;
  return lexelementnumber(d, e);
}

int EditQueryText(EditHandle* h, Element* e, uint16_t* length, const char** text) {
  if (!h || !e || !length || !text) return 1;
  *length = static_cast<uint16_t>(e->text.length);
  *text = lexstrc(e->text);
  return 0;
}

int EditSetText(EditHandle* h, Element* e, uint16_t length, const char* text) {
  if (!h || !e) return -9;
  DocView* v = workView(h);
  if (!v) return 1;
  // The text is cut at `length` in a copy: the caller's buffer is never written.
  size_t n = text ? strnlen(text, length) : 0;
  Document* d = v->document;
  uint32_t owner = lexlockowner(d);
  // Force is given only when the document is locked by the calling thread itself. An owner of 0,
  // or another thread's id, leaves it off, so that lexputtextn can apply its usual checks.
  int force = owner != 0 && owner == lexthreadid();
  int rc = lexputtextn(text ? text : "", n, v, e, force, 0);
  lexraise(v, REFRESH_VIEW);
  return rc;
}

int EditQueryHostLineLength(EditHandle* h, Element* e, uint16_t* length) {
  Document* d = docOf(h);
  if (!d || !e || !length) return 1;
  int n = static_cast<int>(e->text.length);
  // In text mode 2 a line is measured by hostlinelength rather than by its stored length.
  // EditSetTextLimit measures the same way, so the two agree on which line is too long.
  if (d->textMode == 2) n = hostlinelength(lexstrc(e->text), n);
  *length = static_cast<uint16_t>(n);
  return 0;
}

int EditSetTextLimit(EditHandle* h, uint16_t limit, int apply, int32_t* firstLonger) {
  Document* d = docOf(h);
  if (!d || !firstLonger || limit > LEX_TEXTMAX) return 1;
  *firstLonger = 0;
  // Both values ask for the largest limit, so no line needs to be measured.
  if (limit == 0 || limit == LEX_TEXTMAX) {
    if (apply) d->textLimit = LEX_TEXTMAX;
    return 0;
  }
  for (Element* e = d->top ? d->top->next : nullptr; e; e = e->next) {
    int n = static_cast<int>(e->text.length);
    if (d->textMode == 2) n = hostlinelength(lexstrc(e->text), n);
    // The first longer line stops the call before the limit is set, even with apply on. With limit
    // 80 and lines of 72 and 95, firstLonger gets the number of the second line and the result is
    // still 0, so callers must look at firstLonger and not at the result.
    if (n > limit) {
      *firstLonger = lexelementnumber(d, e);
      return 0;
    }
  }
  if (apply) d->textLimit = limit;
  return 0;
}

int EditQueryStyle(EditHandle* h, Element* e, uint16_t* length, char* buffer) {
  if (!h || !e || !length || !buffer) return 1;
  *length = static_cast<uint16_t>(copyFonts(e, buffer));
  return 0;
}

int EditSetStyle(EditHandle* h, Element* e, uint16_t length, const char* style) {
  // The style is set for the handle's own view: a handle that has lost its view is refused.
  DocView* v = viewOf(h);
  if (!v) return -9;
  if (!e || !style) return 1;
  lexraise(v, REFRESH_VIEW);
  // Copies up to length bytes or the first zero byte, so the caller's style need not be
  // terminated.
  std::string copy(style, strnlen(style, length));
  return lexfont(copy.c_str(), v, e);
}

int EditResetStyles(EditHandle* h) {
  Document* d = docOf(h);
  if (!d) return 1;
  for (Element* e = d->top; e; e = e->next)
    if (e->fonts.data) lexstrfree(e->fonts);
  // Styles are held by the elements, which the document's views share, so each view has to be
  // redrawn.
  for (DocView* v = d->views; v; v = v->next) lexraise(v, REFRESH_VIEW);
  return 0;
}

int EditQueryMode(EditHandle* h, Element* e, uint16_t* length, char* buffer) {
  if (!h || !e || !length || !buffer) return 1;
  // The check comes before the mask is written, since the mask takes one byte for each byte of
  // text and a zero at its end. A buffer of LEX_TEXTMAX + 1 bytes is therefore enough.
  if (e->text.length > LEX_TEXTMAX) {
    *length = 0;
    buffer[0] = 0;
    return 1;
  }
  lexelembytemask(e, buffer);
  buffer[e->text.length] = 0;
  *length = static_cast<uint16_t>(e->text.length);
  return 0;
}

int EditQueryClass(EditHandle* h, Element* e, uint32_t* mask) {
  if (!h || !e || !mask) return 1;
  *mask = e->classMask;
  return 0;
}

int EditSetClass(EditHandle* h, Element* e, uint32_t mask) {
  if (!h || !e) return 1;
  DocView* v = workView(h);
  // A document without views still gets the new class; there is just nothing to redraw.
  lexsetclass(v ? v->document : h->document, e, mask);
  if (v) lexraise(v, REFRESH_VIEW);
  return 0;
}

int EditQueryLSUser(EditHandle* h, Element* e, uint32_t* value) {
  if (!h || !e || !value) return 1;
  *value = e->lsUser;
  return 0;
}

int EditSetLSUser(EditHandle* h, Element* e, uint32_t value) {
  if (!h || !e) return 1;
  // Zero asks for no room, so clearing the value cannot fail with -8.
  if (value && !lexelementcoldtry(e)) return -8;  // no room for the element's rarely set fields
  e->lsUser = value;
  return 0;
}

int EditQueryTextMods(EditHandle* h, Element* e, uint16_t* mods) {
  if (!h || !e || !mods) return 1;
  // 0x10 stands for a pending delete and 0x08 for a pending change, so an element with both gives
  // 0x18. EditSetTextMods takes the same codes.
  uint16_t m = 0;
  if (e->flags & ELEM_PEND_DEL) m |= 0x10;
  if (e->flags & ELEM_PEND_CH) m |= 0x08;
  *mods = m;
  return 0;
}

int EditSetTextMods(EditHandle* h, Element* e, uint16_t mods) {
  DocView* v = workView(h);
  if (!v || !e) return 1;
  switch (mods) {
    case 0: return lextrig("DROP", v, e) != 0 ? 1 : 0;
    case 0x08: return lextrig("CH", v, e) != 0 ? 1 : 0;
    case 0x10: return lextrig("DEL", v, e) != 0 ? 1 : 0;
    // Both triggers run even when the first fails, so a result of 1 may still leave one of them
    // carried out.
    case 0x18: {
      int a = lextrig("DEL", v, e);
      int b = lextrig("CH", v, e);
      return a != 0 || b != 0 ? 1 : 0;
    }
    default: return 1;
  }
}

int EditFreeLineRange(EditHandle* h, Element* first, Element* end) {
  Document* d = docOf(h);
  if (!d || !first) return 1;
  // Outside a parse there is nothing to do, and that counts as success.
  if (!(d->docOptions & DOC_PARSING)) return 0;
  // The end element is not part of the range, and a null end runs to the end of the document. A
  // failure stops the loop with the earlier elements already dropped.
  for (Element* e = first; e && e != end; e = e->next)
    if (lexdrop(d, e) != 0) return 1;
  return 0;
}

int EditQueryCursor(EditHandle* h, Element** element, uint16_t* column) {
  DocView* v = viewOf(h);
  if (!v || !element || !column) return 1;
  *element = v->currentElement;
  *column = static_cast<uint16_t>(v->cursorColumn);
  return 0;
}

int EditSetCursor(EditHandle* h, Element* e, uint16_t column) {
  DocView* v = viewOf(h);
  if (!v || !e) return 1;
  // The element is written directly and the column goes through the SET command, so when SET
  // refuses the column the cursor still stays on the new element.
  v->currentElement = e;
  lexraise(v, REFRESH_ROWS);
  char parms[32];
  std::snprintf(parms, sizeof parms, "CURSORPOS %u", static_cast<unsigned>(column));
  return lexcall(v, "SET", parms) == 0 ? 0 : 1;
}

int EditQueryTextSelection(EditHandle* h, Element** first, uint16_t* firstColumn, Element** last,
                           uint16_t* lastColumn) {
  Document* d = docOf(h);
  if (!d || !first || !firstColumn || !last || !lastColumn) return 1;
  // The editor root holds a single block for all documents. A block type of 0 means there is none,
  // and a block in another document is reported here as no selection.
  if (!rp || !rp->blockType || rp->blockDocument != d) return 1;
  *first = rp->blockFirst;
  *last = rp->blockLast;
  *firstColumn = static_cast<uint16_t>(rp->blockFirstColumn);
  int lc = rp->blockLastColumn;
  // For block type 4 the column reported is one less than the one stored: 12 gives 11.
  if (rp->blockType == 4) --lc;
  *lastColumn = static_cast<uint16_t>(lc);
  return 0;
}

int EditSetTextSelection(EditHandle* h, uint16_t type, Element* first, uint16_t firstColumn,
                         Element* last, uint16_t lastColumn) {
  Document* d = docOf(h);
  if (!d || !first || !last || !rp) return 1;
  if (rp->blockType && rp->blockDocument) {
    if (rp->blockDocument != d) {
      // The block is leaving another document, so that one must be redrawn too; the loop at the
      // end of this call reaches only the views of d.
      lexraise(rp->blockDocument->views, REFRESH_VIEW);
      lexraise(d->views, REFRESH_VIEW);
    }
    // The old block goes: its elements leave it.
    for (Element* e = rp->blockDocument->top; e; e = e->next) e->flags &= ~ELEM_INBLOCK;
  }
  // The block's ends are kept in document order: an extension may give them bottom up.
  if (first != last) {
    if (lexelementnumber(d, last) < lexelementnumber(d, first)) {
      std::swap(first, last);
      std::swap(firstColumn, lastColumn);
    }
  }
  rp->blockDocument = d;
  rp->blockView = workView(h);
  rp->blockType = type;
  rp->blockFirst = first;
  rp->blockLast = last;
  rp->blockFirstColumn = firstColumn;
  rp->blockLastColumn = lastColumn;
  rp->blockAnchorColumn = firstColumn;
  // Both ends are marked. ELEM_INBLOCK must match the stored ends, since the next selection clears
  // it throughout the block's document.
  for (Element* e = first; e; e = e->next) {
    e->flags |= ELEM_INBLOCK;
    if (e == last) break;
  }
  for (DocView* v = d->views; v; v = v->next) lexraise(v, REFRESH_VIEW);
  return 0;
}

// ---- message lines ----------------------------------------------------------------------------
int EditAddMessage(EditHandle* h, void*, Element* element, void*, Element* after, void*,
                   const char* prefix, uint16_t number, char severity, const char* text) {
  Document* d = docOf(h);
  if (!d) return 1;
  // The new line goes after `after` when that is given, otherwise after `element`; with neither
  // there is no place for it, and the call does nothing.
  Element* anchor = after ? after : element;
  if (!anchor) return 0;
  DocView* view = workView(h);
  if (!view) return 1;

  int cls = messageClass(d);
  if (cls < 0) {
    // With all classes taken the message is left out and the call still returns 0, so callers
    // cannot tell this from success.
    if (d->classCount >= LEX_CLASSES) return 0;
    char* name = lexstrdup("MESSAGE");
    if (!name) return 1;
    cls = d->classCount;
    d->classNames[cls] = name;
    d->classCount++;
    // Message lines are protected and shown in every view.
    uint32_t bit = 0x80000000u >> cls;
    for (DocView* v = d->views; v; v = v->next) {
      v->protectMask |= bit;
      v->showMask |= bit;
    }
    lexrex(view, "MFOPRF", "", 0);
    // The extension run by lexrex can end the view or change the classes. The view is tested
    // first, because the document may be looked at only if its view still lives.
    if (!lexviewalive(view) || messageClass(d) != cls) return 1;
  }
  const uint32_t bit = 0x80000000u >> cls;

  // Lasts until the function returns, so the insertion and the flag changes after it all happen
  // with recording off.
  RecordingOff quiet(d);
  while (isMessageLine(anchor->next)) anchor = anchor->next;

  // The anchor now stands on the last message line of its run, so several messages for one line
  // appear in the order they were added.
  char line[LEX_TEXTMAX + 1];
  // Prefix "ABCD", number 42, severity 'E' and text "Bad name" give "ABC0042E Bad name". A
  // severity of zero becomes a blank, and the line is cut at LEX_TEXTMAX.
  std::snprintf(line, sizeof line, "%.3s%04d%c %s", prefix ? prefix : "", number,
                severity ? severity : ' ', text ? text : "");

  // These three settings are changed just for the insertion: no automatic prefix, no read-only
  // refusal and limitError 2. A return added before they are put back would leave the user's
  // document with them.
  uint8_t prefixNumbering = d->docOptions3 & DOC3_AUTOPREFIX;
  uint16_t readOnlyFile = view->viewFlags & VIEW_READONLYFILE;
  int16_t limitError = d->limitError;
  d->docOptions3 &= ~DOC3_AUTOPREFIX;
  view->viewFlags &= ~VIEW_READONLYFILE;
  d->limitError = 2;

  int rc = lexinsert2(line, view, anchor, 1, nullptr, 1);
  if (rc >= 0 && anchor->next) {
    Element* e = anchor->next;
    lexsetclass(d, e, bit);
    // The element's whole show kind is replaced, not added to, so no earlier kind remains beside
    // ELEM2_SHOWMSG. lexshowchanged comes last, when class and flags are final.
    e->flags2 = static_cast<uint8_t>((e->flags2 & ~ELEM2_SHOWKIND) | ELEM2_SHOWMSG);
    e->flags3 |= ELEM3_MESSAGE;
    lexshowchanged(d, e);
  }

  // OR is enough to restore the two flags: the bits were cleared above, and the saved values hold
  // either that bit or zero.
  d->docOptions3 |= prefixNumbering;
  view->viewFlags |= readOnlyFile;
  d->limitError = limitError;
  d->docOptions4 &= ~DOC4_INSERTED;
  return 0;
}

// Removes the message lines between from and to, and the run directly after to. With A, m1, B, m2,
// D, m3, m4 and the range A to D, m1 and m2 are queued for the next parse, then m4 and m3 are
// taken out. A null from starts at the first line, and a null to stops after the queued part.
int EditRemoveMessage(EditHandle* h, void*, Element* from, void*, Element* to) {
  Document* d = docOf(h);
  if (!d) return 1;
  if (messageClass(d) < 0 || !d->top) return 0;
  DocView* view = workView(h);
  if (!view) return 1;

  RecordingOff quiet(d);
  Element* start = from ? from : d->top->next;
  if (start != to) {
    // Message lines at the very start of the range are passed over and stay. If that reaches `to`,
    // the call ends without removing the run after it either.
    while (isMessageLine(start)) {
      start = start->next;
      if (start == to) return 0;
    }
    if (!start) return 0;
    // Message lines up to `to` wait for the next parse.
    for (Element* e = start; e && e != to; e = e->next)
      if (isMessageLine(e)) queueDelete(d, e);
  }
  if (!to) return 0;

  // The run directly after `to` goes now (or after a parse that is running), last first, so
  // that deleting one finds no further message lines after it.
  Element* last = to;
  while (isMessageLine(last->next)) last = last->next;
  while (last != to) {
    // Taken before the deletion, because last may no longer be read once lexscra has removed it.
    Element* before = last->prev;
    if (d->docOptions & DOC_PARSING)
      queueDelete(d, last);
    else
      lexscra(view, last, 0);
    last = before;
  }
  return 0;
}

// ---- labels -----------------------------------------------------------------------------------
int EditSetLabel(EditHandle* h, EditLabel* label) {
  Document* d = docOf(h);
  if (!d || !label || !d->views) return 1;
  DocView* v = d->views;
  // The first call creates the mark and stores it in the label; later calls with the same label
  // move that mark.
  if (!label->mark) {
    label->mark = lexAddMark(v, nullptr, label->firstElement, label->firstColumn,
                             label->lastElement, label->lastColumn);
    if (!label->mark) return 1;
  } else if (!lexSetMark(v, label->mark, label->firstElement, label->firstColumn,
                         label->lastElement, label->lastColumn)) {
    return 1;
  }
  Mark* m = label->mark;
  m->user1 = label->user1;
  m->user2 = label->user2;
  // The ends are read back from the mark, so the label shows the positions the mark really holds,
  // which need not be those asked for.
  label->firstElement = m->firstElement;
  label->lastElement = m->lastElement;
  label->firstColumn = m->firstColumn;
  label->lastColumn = m->lastColumn;
  return 0;
}

int EditQueryLabel(EditHandle* h, EditLabel* label) {
  if (!h || !label || !label->mark) return 1;
  Mark* m = label->mark;
  label->firstElement = m->firstElement;
  label->lastElement = m->lastElement;
  label->firstColumn = m->firstColumn;
  label->lastColumn = m->lastColumn;
  // A first column of 0 marks whole lines and is reported as real columns: with a last line of 30
  // characters the label gets 1 and 30. The mark itself keeps its 0.
  if (m->firstColumn == 0) {
    label->firstColumn = 1;
    label->lastColumn = static_cast<int16_t>(m->lastElement ? m->lastElement->text.length : 0);
  }
  label->user1 = m->user1;
  label->user2 = m->user2;
  return 0;
}

int EditDestroyLabel(EditHandle* h, Mark* mark) {
  Document* d = docOf(h);
  if (!d || !mark) return 1;
  // The caller's label still holds the old pointer. It must be set to null before the label goes
  // to EditSetLabel again, which would otherwise try to move the freed mark.
  lexFreeMark(d, mark);
  return 0;
}

// ---- help, double-byte support ---------------------------------------------------------------
// The editor has no help window of its own; the help viewer is an outside program.
int EditQueryHelp() { return 0; }
int EditDisplayHelp() { return 1; }
int EditAddHelp(const char*) { return 1; }

int EditIsDBCSSystem() { return lexisdbcs(); }

int EditQueryDBCSRange(char* buffer) {
  if (!buffer) return 0;
  size_t n = 0;
  if (rp)
    for (int i = 0; i + 1 < 10 && rp->dbcsRanges[i]; i += 2) {
      // Each range is a pair of first and last byte, and a first byte of 0 ends the table. At most
      // five pairs are copied, so with the two closing zeros the caller's buffer needs 12 bytes.
      buffer[n++] = static_cast<char>(rp->dbcsRanges[i]);
      buffer[n++] = static_cast<char>(rp->dbcsRanges[i + 1]);
    }
  buffer[n] = 0;
  buffer[n + 1] = 0;
  return lexisdbcs();
}

// The system test comes first, so on a system without double-byte support the result is 0 whatever
// the table holds.
int EditIsCharDBCS(unsigned char byte) { return lexisdbcs() && DBCStab[byte] ? 1 : 0; }

}  // extern "C"
