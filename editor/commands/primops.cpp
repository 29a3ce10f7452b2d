// The primitive editing operations: the entry and exit every operation shares, the dispatch of
// key numbers and primitive numbers, and the operations that move the cursor, scroll or switch
// the view's modes.
#include "commands/primops.h"

#include "commands/interpreter.h"
#include "commands/keys.h"
#include "commands/navigation.h"
#include "model/internal.h"
#include "screen/screen.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"
#include "quiledit/undo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>


namespace primops {

constexpr int kColumnMax = 2499;

void alarm() {
  if (rp) rp->flags |= ROOT_ALARMPENDING;
}

bool isProtected(const DocView* v, const Element* e) {
  if (v->viewFlags & (VIEW_READONLY | VIEW_READONLYFILE | VIEW_BROWSE)) return true;
  if (!e || (e->flags & ELEM_TOP) || lexisshow(e)) return true;
  return (e->classMask & v->protectMask) && !(e->classMask & v->unprotectMask);
}

bool selectionHere(const DocView* v) {
  return rp && rp->blockType == 4 && rp->blockView == v && rp->blockDocument == v->document &&
         (rp->blockFirst != rp->blockLast || rp->blockFirstColumn != rp->blockLastColumn);
}

int prefixWidth(const DocView* v) { return v->prefixDisplayFormat.prefixWidth; }

bool insertMode(const DocView* v) { return (v->entryFlags & ENTRY_INSERTING) != 0; }

int length(const Element* e) { return e ? static_cast<int>(e->text.length) : 0; }

int command(DocView* v, const char* word, const char* parameters) {
  return lexcall(v, word, parameters ? parameters : "");
}

RowSegment* rowFirst(DocView* v) {
  int row = v->cursorScreenRow - 1;
  if (row < 0 || row >= LEX_ROWS || v->rowKinds[row] != ROWKIND_TEXT) return nullptr;
  return v->rowTables.segments[row];
}

namespace {
// The segment of element e in a row chain that holds 0-based offset k, else its last one.
RowSegment* segmentIn(RowSegment* s, Element* e, int k) {
  RowSegment* found = nullptr;
  for (; s; s = s->next) {
    if (s->element != e) continue;
    if (!found || k >= s->start) found = s;
    if (k >= s->start && k < s->start + s->length) return s;
  }
  return found;
}
}  // namespace

RowSegment* cursorSegment(DocView* v, bool rowOnly) {
  Element* e = v->currentElement;
  if (!e) return nullptr;
  int k = std::max(1, v->cursorColumn) - 1;
  if (RowSegment* s = segmentIn(rowFirst(v), e, k)) return s;
  if (rowOnly) return nullptr;
  int row = lexcurrentrow(v);
  if (row < 0) return nullptr;
  v->cursorScreenRow = row + 1;
  return segmentIn(v->rowTables.segments[row], e, k);
}

namespace {

// A piece of an element as a move sees it: the row segment when the rows show it, else the
// whole element with one display column a byte.
struct Piece {
  RowSegment* segment = nullptr;
  Element* element = nullptr;
  int start = 0, count = 0;
  // Display column (from 1) of offset k of the piece, k from 0 to count.
  int rel(int k) const {
    if (segment) return segment->columnMap[k] - segment->columnMap[0] + 1;
    return k + 1;
  }
  int width() const { return rel(count) - 1; }
};

Piece pieceOf(DocView* v) {
  Piece p;
  p.segment = cursorSegment(v, false);
  if (p.segment) {
    p.element = p.segment->element;
    p.start = p.segment->start;
    p.count = p.segment->length;
  } else {
    p.element = v->currentElement;
    p.count = length(p.element);
  }
  return p;
}

Piece pieceFrom(RowSegment* s) {
  Piece p;
  p.segment = s;
  p.element = s->element;
  p.start = s->start;
  p.count = s->length;
  return p;
}

// The cursor's display column on its piece; beyond the text the excess counts column for
// column.
int displayColumn(const Piece& p, int column) {
  int k = column - 1 - p.start;
  if (k < 0) return 1;
  if (k <= p.count) return p.rel(k);
  return p.rel(p.count) + (k - p.count);
}

// The element column of a display column on a piece: a run of display columns that one byte
// covers (an expanded tab) counts as its first column.
int columnOf(const Piece& p, int dc) {
  if (dc >= p.rel(p.count)) return p.start + p.count + 1 + (dc - p.rel(p.count));
  int k = 0;
  while (k < p.count && p.rel(k + 1) <= dc) ++k;
  return p.start + k + 1;
}

// The same for a move to the right: a display column inside such a run is passed, so that the
// run is crossed as one step rather than holding the cursor on its character.
int columnRightOf(const Piece& p, int dc) {
  int column = columnOf(p, dc);
  int k = column - 1 - p.start;
  if (k >= 0 && k < p.count && p.rel(k) < dc) ++column;
  return column;
}

bool shiftByte(const Document* d, const Element* e, int position) {
  if (d->textMode != 1 || position < 1 || position > length(e)) return false;
  char c = e->text.data[position - 1];
  return c == 0x1E || c == 0x1F;
}

void settle(DocView* v) {
  Element* e = v->currentElement;
  v->cursorColumn = std::clamp(v->cursorColumn, 1, kColumnMax + 1);
  v->cursorPosition = std::min(v->cursorColumn, length(e) + 1);
}
}  // namespace

void moveLeft(DocView* v, int n) {
  if (inPrefix(v)) {
    v->cursorWindowColumn = std::max(v->cursorWindowColumn - n, 1 - prefixWidth(v));
    lexraise(v, REFRESH_ROW);
    return;
  }
  Piece p = pieceOf(v);
  int dc = displayColumn(p, v->cursorColumn) - n;
  while (dc < 1 && p.segment && p.segment->prev) {
    p = pieceFrom(p.segment->prev);
    dc += p.width();
    v->currentElement = p.element;
  }
  if (dc < 1) {
    int window = std::max(dc, 1 - prefixWidth(v));
    dc = 1;
    v->cursorColumn = columnOf(p, dc);
    settle(v);
    if (window <= 0) v->cursorWindowColumn = window;
  } else {
    v->cursorColumn = columnOf(p, dc);
    settle(v);
  }
  Element* e = v->currentElement;
  Document* d = v->document;
  if (shiftByte(d, e, v->cursorPosition))
    v->cursorPosition += v->cursorPosition == 1 ? 1 : -1;
  if (v->cursorPosition <= length(e) && lexelembytetype(e, v->cursorPosition) == 4)
    --v->cursorPosition;
  if (v->cursorPosition <= length(e)) v->cursorColumn = v->cursorPosition;
  v->columnCarry = 0;
  lexraise(v, REFRESH_ROW);
  if (!inPrefix(v)) updatecursor(v);
}

void moveRight(DocView* v, int n) {
  int extra = n;
  if (inPrefix(v)) {
    int window = v->cursorWindowColumn + n;
    if (window <= 1) {
      v->cursorWindowColumn = window;
      lexraise(v, REFRESH_ROW);
      return;
    }
    // Out of the prefix area: text column 1 of the view, then the rest of the step.
    v->cursorWindowColumn = 1;
    v->cursorColumn = v->horizontalOffset + 1;
    settle(v);
    extra = window - 1;
  }
  Piece p = pieceOf(v);
  int dc = displayColumn(p, v->cursorColumn) + extra;
  while (dc > p.rel(p.count) && p.segment && p.segment->next) {
    dc -= p.width();
    p = pieceFrom(p.segment->next);
    v->currentElement = p.element;
  }
  v->cursorColumn = columnRightOf(p, dc);
  settle(v);
  Element* e = v->currentElement;
  Document* d = v->document;
  if (v->cursorPosition <= length(e) && lexelembytetype(e, v->cursorPosition) == 4)
    v->cursorPosition += v->cursorPosition > kColumnMax - 1 ? -1 : 1;
  if (shiftByte(d, e, v->cursorPosition)) ++v->cursorPosition;
  if (d->textMode == 1 && v->cursorPosition > kColumnMax) v->cursorPosition = kColumnMax - 2;
  if (v->cursorPosition <= length(e)) v->cursorColumn = v->cursorPosition;
  v->columnCarry = 0;
  lexraise(v, REFRESH_ROW);
  updatecursor(v);
}

// ---- tab stops ----------------------------------------------------------------------------
namespace {
int interval(const Document* d) { return d->tabInterval > 0 ? d->tabInterval : 8; }
int stopCount(const Document* d) { return d->tabStops ? d->tabStops[0] : 0; }

// A text column of the element as a display column when the view expands its tabs, and back.
bool expanding(const DocView* v) {
  Element* e = v->currentElement;
  return (v->viewFlags & VIEW_EXPANDTABS) && e && std::memchr(lexstrc(e->text), '\t', e->text.length);
}
}  // namespace

int nextTab(const DocView* v, int column) {
  Document* d = v->document;
  bool tabs = expanding(v);
  int c = column;
  if (tabs) c = tabexpandpos(d, v->currentElement, c);
  int n = stopCount(d), last = 0, next = -1;
  for (int i = 1; i <= n; ++i) {
    if (d->tabStops[i] > c) {
      next = d->tabStops[i];
      break;
    }
    last = d->tabStops[i];
  }
  if (next < 0) next = last + ((c - last) / interval(d) + 1) * interval(d);
  next = std::min(next, kColumnMax);
  // A stop inside the expanded tab under the cursor lies past that tab.
  if (tabs) next = std::min(std::max(tabcollapsepos(d, v->currentElement, next), column + 1), kColumnMax);
  return next;
}

int previousTab(const DocView* v, int c) {
  if (c <= 1 || inPrefix(v)) return 1 - prefixWidth(v);
  Document* d = v->document;
  bool tabs = expanding(v);
  if (tabs) c = tabexpandpos(d, v->currentElement, c);
  int n = stopCount(d);
  int result;
  if (n > 0 && c <= d->tabStops[n]) {
    result = 1;
    for (int i = 1; i <= n; ++i)
      if (d->tabStops[i] < c) result = d->tabStops[i];
  } else {
    int last = n > 0 ? d->tabStops[n] : 0;
    result = last + ((c - last - 1) / interval(d)) * interval(d);
  }
  result = std::max(result, 1);
  if (tabs) result = tabcollapsepos(d, v->currentElement, result);
  return result;
}

void beginLine(DocView* v) {
  if (inPrefix(v)) {
    v->cursorWindowColumn = 1 - prefixWidth(v);
  } else {
    if (v->horizontalOffset) {
      v->horizontalOffset = 0;
      lexraise(v, REFRESH_ROWS);
    }
    int position = 1;
    if (RowSegment* s = rowFirst(v)) {
      v->currentElement = s->element;
      position = s->start + 1;
    }
    Element* e = v->currentElement;
    if (shiftByte(v->document, e, position)) position = position + 1 > kColumnMax ? kColumnMax - 2 : position + 1;
    v->cursorColumn = v->cursorPosition = position;
    updatecursor(v);
  }
  v->columnCarry = 0;
  lexraise(v, REFRESH_ROW);
}

namespace {

void endLine(DocView* v) {
  RowSegment* s = rowFirst(v);
  while (s && s->next) s = s->next;
  if (s) v->currentElement = s->element;
  Element* e = v->currentElement;
  int n = length(e);
  int position = s && s->start + s->length < n ? s->start + s->length : n + 1;
  position = std::min(position, kColumnMax);
  if (position <= n && lexelembytetype(e, position) == 4) --position;
  if (shiftByte(v->document, e, position)) position = position + 1 > kColumnMax ? kColumnMax - 2 : position + 1;
  v->cursorColumn = v->cursorPosition = position;
  if (v->cursorWindowColumn < 1) v->cursorWindowColumn = 1;
  updatecursor(v);
  lexraise(v, REFRESH_ROW);
  v->columnCarry = 0;
}

void elementEnd(DocView* v, bool end) {
  int c = end ? length(v->currentElement) + 1 : 1;
  v->cursorPosition = v->cursorColumn = c;
  v->columnCarry = 0;
  lexraise(v, REFRESH_ROW);
  if (v->cursorWindowColumn < 1) v->cursorWindowColumn = 1;
  updatecursor(v);
  lexrefresh(v);
}

// The key-repeat step while the condition holds; otherwise 1, and a new press starts again.
int repeatStep(bool atEdge) {
  if (atEdge) return std::clamp<int>(keyRepeatStep, 1, 4);
  keyRepeatStep = 1;
  return 1;
}

int firstTextRow(const DocView* v) {
  int rows = lexwindowrows(v);
  for (int r = 0; r < rows; ++r)
    if (v->rowKinds[r] == ROWKIND_TEXT) return r + 1;
  return 1;
}
int lastTextRow(const DocView* v) {
  for (int r = lexwindowrows(v) - 1; r >= 0; --r)
    if (v->rowKinds[r] == ROWKIND_TEXT) return r + 1;
  return 1;
}

int scrollBy(DocView* v, const char* direction, int step) {
  char parameters[24];
  if (step > 1) std::snprintf(parameters, sizeof parameters, "%s %d", direction, step);
  else std::snprintf(parameters, sizeof parameters, "%s", direction);
  return lexscroll(v, parameters);
}

void down(DocView* v, bool newline, bool key) {
  int step = key ? repeatStep(v->cursorScreenRow >= lastTextRow(v)) : 1;
  if (scrollBy(v, "DOWN", step) != 0 || !lexviewalive(v)) return;
  if (!newline) {
    downtolastline = 0;
    return;
  }
  if (v->refreshLevel > REFRESH_ROW) lexrefresh(v);
  beginLine(v);
}

void jump(DocView* v) {
  Element* e = nullptr;
  int column = 1;
  if (!undolastchange(v->document->undoStore, &e, &column) || !e) return;
  lexrefresh(v);
  v->currentElement = e;
  v->cursorColumn = std::max(1, column);
  v->cursorPosition = std::min(v->cursorColumn, length(e) + 1);
  lexraise(v, REFRESH_ROW);
}

void togglePrefix(DocView* v) {
  v->cursorWindowColumn = inPrefix(v) ? 1 : 1 - prefixWidth(v);
  if (!inPrefix(v)) {
    v->cursorColumn = v->horizontalOffset + 1;
    settle(v);
  }
  lexraise(v, REFRESH_ROW);
}

void selectDrag(DocView* v) {
  v->columnCarry = 0;
  command(v, "BLOCK", "MARK");
  if (!lexviewalive(v)) return;
  int type = rp->blockType;
  rp->blockType = 0;
  if (commandhooks.cursorToMouse) commandhooks.cursorToMouse(v);
  rp->blockType = type;
  command(v, "BLOCK", "MARK");
}

int modeOf(const DocView* v) {
  if (!insertMode(v)) return 0;
  return (v->entryFlags2 & ENTRY2_AFTER) ? 2 : 1;
}

void setMode(DocView* v, int mode) {
  v->entryFlags = static_cast<uint8_t>(mode ? v->entryFlags | ENTRY_INSERTING
                                            : v->entryFlags & ~ENTRY_INSERTING);
  v->entryFlags2 = static_cast<uint8_t>(mode == 2 ? v->entryFlags2 | ENTRY2_AFTER
                                                  : v->entryFlags2 & ~ENTRY2_AFTER);
}

// Key numbers the primitives handle themselves.
enum Key : int {
  K_BACKSPACE = 304, K_TAB, K_BACKTAB, K_ENTER, K_ESC, K_PADENTER, K_PGUP, K_PGDN, K_END,
  K_HOME, K_LEFT, K_UP, K_RIGHT, K_DOWN, K_INS, K_DEL,
  K_CTRLEND = 616, K_CTRLHOME = 617,
};

// Runs one operation or key; 1 when it is not one the primitives handle.
int dispatch(Call& call, int value, int pair, bool charEntry) {
  DocView* v = call.view;
  if (charEntry) return enterChar(call, pair, true);
  if (value >= 1 && value <= 255) return enterChar(call, value, false);
  switch (value) {
    case BEGINELEMENT: elementEnd(v, false); break;
    case ENDELEMENT: elementEnd(v, true); break;
    case BEGINLINE: case K_HOME: beginLine(v); break;
    case ENDLINE: case K_END: endLine(v); break;
    case CURSORLEFT: moveLeft(v, 1); break;
    case K_LEFT: moveLeft(v, repeatStep(v->cursorWindowColumn == 1)); break;
    case CURSORRIGHT: moveRight(v, 1); break;
    case K_RIGHT:
      moveRight(v, repeatStep(v->cursorWindowColumn >= v->windowColumns - prefixWidth(v)));
      break;
    case CURSORUP: scrollBy(v, "UP", 1); break;
    case K_UP: scrollBy(v, "UP", repeatStep(v->cursorScreenRow <= firstTextRow(v))); break;
    case CURSORDOWN: down(v, false, false); break;
    case K_DOWN: down(v, false, true); break;
    case NEWLINE: down(v, true, false); break;
    case K_ENTER: down(v, true, true); break;
    case NEXTTAB:
      if (inPrefix(v)) {
        v->cursorWindowColumn = 1;
        beginLine(v);
      } else {
        moveRight(v, std::max(0, nextTab(v, v->cursorColumn) - v->cursorColumn));
      }
      break;
    case PREVIOUSTAB: case K_BACKTAB:
      moveLeft(v, std::max(0, v->cursorColumn - previousTab(v, v->cursorColumn)));
      break;
    case WORDLEFT: command(v, "PREV", "WORD"); break;
    case WORDRIGHT: command(v, "NEXT", "WORD"); break;
    case K_PGUP: command(v, "SCROLL", "SCREEN UP"); break;
    case K_PGDN: command(v, "SCROLL", "SCREEN"); break;
    case K_CTRLHOME: v->cursorWindowColumn = 1; command(v, "TOP", ""); break;
    case K_CTRLEND: v->cursorWindowColumn = 1; command(v, "BOTTOM", ""); break;
    case TOPLINE:
      v->focusNext = v->focusTop;
      lexraise(v, REFRESH_ROWS);
      break;
    case SETCURSOR:
      v->columnCarry = 0;
      if (commandhooks.cursorToMouse) commandhooks.cursorToMouse(v);
      break;
    case SETPOINTER:
      if (commandhooks.pointerToCursor) commandhooks.pointerToCursor(v);
      break;
    case SELECTDRAG: selectDrag(v); break;
    case JUMP: jump(v); break;
    case TOGGLEINSERT: case K_INS:
      setMode(v, insertMode(v) ? 0 : 1);
      call.mode = modeOf(v);
      lexraise(v, REFRESH_VIEW);
      v->viewFlags0 |= VIEW0_STATUS;
      break;
    case TOGGLEPREFIX: togglePrefix(v); break;
    case TOGGLECOMMAND: command(v, "QK_ISSUECMD", ""); break;
    case TOGGLEMESSAGE: case NUL: break;
    case CHAR: case INSERTCHAR: case REPLACECHAR: break;  // no character given
    case HARDTAB: hardTab(call); break;
    case SPACETAB: case K_TAB: spaceTab(call); break;
    case RUBOUT: case K_BACKSPACE: rubout(call); break;
    case DELETECHAR: case K_DEL: deleteChar(call); break;
    case TRUNCATE: return truncate(call);
    default:
      if (value == DELETEWORD || (value >= SELECTDOWN && value <= SELECTWORDUP)) {
        select(v, value);
        break;
      }
      return 1;
  }
  return 0;
}
}  // namespace
}  // namespace primops

using namespace primops;

extern "C" int lexprimop(DocView* view, int operation, int value) {
  if (commandhooks.primitive) return commandhooks.primitive(view, operation, value);
  if (!view || !view->document || !rp) return 1;
  operation &= 0xFFFF;
  value &= 0xFFFF;
  Call call{view, view->document, selectionHere(view), 0};
  if (!layoutcurrent) lexrefresh(view);
  if ((view->entryFlags & ENTRY_NOTHINGSHOWN) || !view->currentElement ||
      (view->currentElement->flags & ELEM_TOP)) {
    alarm();
    return 0;
  }
  if (view->checkpointElement && view->checkpointElement != view->currentElement) {
    if (view->document->docOptions & DOC_AUTOCHECK) command(view, "CHECK", "");
    if (!lexviewalive(view)) return 0;
    view->checkpointElement = nullptr;
  }
  call.mode = modeOf(view);
  bool charEntry = false;
  int pair = 0;
  if (operation == 0) {
    if (value > ACT_CHAR) {
      value -= ACT_CHAR;
    } else if (value > ACT_INSERTCHAR) {
      value -= ACT_INSERTCHAR;
      setMode(view, 1);
    } else if (value > ACT_REPLACECHAR) {
      value -= ACT_REPLACECHAR;
      setMode(view, 0);
    }
    if (value == 0) return 1;
  } else {
    // Only the three character operations carry a character here, and it is a double-byte
    // one: a zero byte would go into the text as it stands.
    bool typingOp = operation == CHAR || operation == INSERTCHAR || operation == REPLACECHAR;
    if (!typingOp || !(value & 0xFF) || !(value >> 8)) return 1;
    if (operation == INSERTCHAR) setMode(view, 1);
    if (operation == REPLACECHAR) setMode(view, 0);
    charEntry = true;
    pair = value;
    value = 0;
  }
  bool typing = charEntry || (value >= 1 && value <= 255);
  int rc = dispatch(call, value, pair, charEntry);
  if (!lexviewalive(view)) return rc;
  if (rc == 1) {
    // Not handled: the mode a character range chose goes with the key that did nothing.
    setMode(view, call.mode);
    return rc;
  }
  view->entryFlags2 &= static_cast<uint8_t>(~0x03);
  view->entryFlags &= static_cast<uint8_t>(~0x80);
  if (!typing) layoutcurrent = 0;
  setMode(view, call.mode);
  return rc;
}
