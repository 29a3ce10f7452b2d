// Screen rows of a view: the segment pool, the plain builder (one row per visible element,
// scrolled sideways), the formatter (texts flowed into rows of a width by structure level), the
// painting of a row through the view's text window, and the cursor's place on the rows.
#include "screen/screen.h"
#include "model/internal.h"
#include "screen/text_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

extern "C" {
int32_t downtolastline = 0;
int32_t layoutcurrent = 0;
}

constinit ScreenHooks screenhooks{};

// Fixed-size nodes from blocks of 4092 bytes; a node goes back to the free list, never to the
// heap, while the view lives.
struct RowSegmentPool {
  std::vector<RowSegment*> blocks;
  RowSegment* free = nullptr;
  // Number of nodes carved from one block, at least 1. With 80-byte nodes it is 4092 / 80 = 51.
  // lexfreerows walks the blocks by this count, so it must not change once a block has been
  // allocated.
  int perBlock = 0;
};

namespace {
constexpr int kBlockBytes = 4092;
constexpr int kMaxPainted = 350;

// Every pool stays reachable from here until its view releases it.
std::vector<RowSegmentPool*>& pools() {
  static auto* all = new std::vector<RowSegmentPool*>;  // outlives every view
  return *all;
}

RowSegmentPool* poolOf(DocView* v) {
  if (!v->rowSegmentPool) {
    auto* p = new (std::nothrow) RowSegmentPool;
    if (!p) return nullptr;
    p->perBlock = std::max<int>(1, kBlockBytes / static_cast<int>(sizeof(RowSegment)));
    pools().push_back(p);
    v->rowSegmentPool = p;
  }
  return v->rowSegmentPool;
}

RowSegment* takeSegment(DocView* v) {
  RowSegmentPool* p = poolOf(v);
  if (!p) return nullptr;
  if (!p->free) {
    // The block must come zeroed. A fresh node then has null buffers and capacity 0, which makes
    // reserve allocate on first use, and lexfreerows can free the buffers of nodes that were never
    // filled.
    auto* block = static_cast<RowSegment*>(std::calloc(static_cast<size_t>(p->perBlock),
                                                       sizeof(RowSegment)));
    if (!block) return nullptr;
    p->blocks.push_back(block);
    // Linking from the last node to the first leaves block[0] at the head, so nodes are handed out
    // in address order.
    for (int i = p->perBlock - 1; i >= 0; --i) {
      block[i].next = p->free;
      p->free = &block[i];
    }
  }
  RowSegment* s = p->free;
  p->free = s->next;
  s->next = s->prev = nullptr;
  s->element = nullptr;
  s->length = s->start = s->displayLength = 0;
  s->flags = 0;
  s->displayColumn = 1;
  return s;  // its buffers stay for reuse
}

// Hands a row's segments back to the free list with their buffers still attached. The row's start
// value and repaint mark stay as they were, so a caller that empties a row has to set them itself.
// The next pointer is read before the node is relinked, because the free list reuses that same
// field.
void releaseRow(DocView* v, int row) {
  RowSegment* s = v->rowTables.segments[row];
  v->rowTables.segments[row] = nullptr;
  RowSegmentPool* p = v->rowSegmentPool;
  while (s) {
    RowSegment* next = s->next;
    s->element = nullptr;
    if (p) {
      s->next = p->free;
      p->free = s;
    }
    s = next;
  }
}

// Makes room for `length` entries and a terminator. Capacity counts entries: bytes in the two text
// buffers, int32_t values in columnMap. Old contents are not carried over. The three new buffers
// are obtained before the old ones are freed, so a failed allocation leaves the segment as it was.
bool reserve(RowSegment* s, int length) {
  if (s->capacity >= length + 1 && s->displayText) return true;
  int cap = std::max(length + 1, 64);
  char* t = static_cast<char*>(std::malloc(static_cast<size_t>(cap)));
  char* f = static_cast<char*>(std::malloc(static_cast<size_t>(cap)));
  auto* m = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(cap)));
  if (!t || !f || !m) {
    std::free(t), std::free(f), std::free(m);
    return false;
  }
  std::free(s->displayText), std::free(s->displayFonts), std::free(s->columnMap);
  s->displayText = t, s->displayFonts = f, s->columnMap = m;
  s->capacity = cap;
  return true;
}

// Process-wide work buffers: they only grow.
struct WorkBuffers {
  std::vector<char> text, fonts, rowText, rowAttr;
  // toDisplay maps a 0-based text position to a 0-based display offset. Its entry at the text
  // length is the width of the whole display text, and the layout code subtracts two entries to
  // get the width of a piece.
  std::vector<int> toText, toDisplay;
  WorkBuffers()
      : text(LEX_DISPLAYMAX + 1), fonts(LEX_DISPLAYMAX + 1), rowText(kMaxPainted + 400),
        rowAttr(kMaxPainted + 400), toText(LEX_DISPLAYMAX + 1), toDisplay(LEX_TEXTMAX + 2) {}
};
WorkBuffers& work() {
  static WorkBuffers w;
  return w;
}

// The display text of an element into the work buffers; its shown length.
int elementDisplay(DocView* v, Element* e) {
  WorkBuffers& w = work();
  // The map needs an entry for each text position and one for the end. Each call overwrites the
  // buffers, so results must be used or copied before another element is displayed.
  if (w.toDisplay.size() < e->text.length + 2) w.toDisplay.resize(e->text.length + 2);
  int n = 0;
  displaytext(v, e, &n, 1, w.text.data(), w.fonts.data(), w.toText.data(), w.toDisplay.data());
  return n;
}

// Fills a segment with the piece [start, start + length) of the element, shown from display
// column `column` of its row. Uses the work buffers of the last elementDisplay call.
bool fillPiece(RowSegment* s, Element* e, int start, int length, int column) {
  WorkBuffers& w = work();
  int textLength = static_cast<int>(e->text.length);
  start = std::clamp(start, 0, textLength);
  length = std::clamp(length, 0, textLength - start);
  // Widths come from the map because a character may take several columns. If toDisplay holds 0,
  // 1, 8, 9 and the piece has start 1, length 2 and column 5, then from = 1, to = 9, shown = 8,
  // and columnMap becomes 5, 12, 13. The extra last entry is the column just behind the piece,
  // which the cursor code relies on.
  int from = w.toDisplay[static_cast<size_t>(start)];
  int to = w.toDisplay[static_cast<size_t>(start + length)];
  int shown = std::max(0, to - from);
  // columnMap needs length + 1 entries even when fewer characters are displayed than the text
  // holds, so the larger of the two needs decides the size.
  if (!reserve(s, std::max(shown, length + 1))) return false;
  std::memcpy(s->displayText, w.text.data() + from, static_cast<size_t>(shown));
  std::memcpy(s->displayFonts, w.fonts.data() + from, static_cast<size_t>(shown));
  s->displayText[shown] = 0;
  s->displayFonts[shown] = 0;
  for (int k = 0; k <= length; ++k)
    s->columnMap[k] = column + w.toDisplay[static_cast<size_t>(start + k)] - from;
  s->element = e;
  s->start = start;
  s->length = length;
  s->displayLength = shown;
  s->displayColumn = column;
  return true;
}

// Row set-up: the row shows the whole element (or nothing) from `startValue`.
int rowSetup(DocView* v, int row, Element* e, int startValue) {
  // The old segments go back first so that this set-up can reuse them. The start value and repaint
  // mark are set before anything can fail, so after an error the row has no segment and
  // lexpaintrow draws it as background.
  releaseRow(v, row);
  v->rowTables.start[row] = startValue;
  v->rowTables.repaint[row] = 1;
  if (!e) return 0;
  RowSegment* s = takeSegment(v);
  if (!s) return -8;
  elementDisplay(v, e);
  if (!fillPiece(s, e, 0, static_cast<int>(e->text.length), 1)) {
    // The segment is not linked into the row yet, so releaseRow would not find it; it has to be
    // returned to the pool by hand.
    s->next = v->rowSegmentPool->free;
    v->rowSegmentPool->free = s;
    return -8;
  }
  v->rowTables.segments[row] = s;
  return 0;
}

// The element flagged ELEM_TOP is an anchor at the head of the list and does not count as shown,
// whatever isvisible would say of it.
bool shown(DocView* v, Element* e) { return e && !(e->flags & ELEM_TOP) && isvisible(v, e); }

Element* nextShown(DocView* v, Element* e) {
  for (e = e ? e->next : nullptr; e; e = e->next)
    if (shown(v, e)) return e;
  return nullptr;
}
Element* prevShown(DocView* v, Element* e) {
  for (e = e ? e->prev : nullptr; e && !(e->flags & ELEM_TOP); e = e->prev)
    if (shown(v, e)) return e;
  return nullptr;
}

int textColumns(const DocView* v) {
  int prefix = v->prefixDisplayFormat.prefixWidth;
  // A prefix as wide as the window or wider still leaves one text column, so the scrolling and
  // painting code never works with a zero or negative width.
  return std::max(1, v->windowColumns - prefix);
}

// The cursor's display column (1-based) in a row set of the current element.
int cursorDisplayColumn(DocView* v) {
  Element* e = v->currentElement;
  if (!e) return 1;
  int n = static_cast<int>(e->text.length);
  int col = std::max(1, v->cursorColumn);
  int row = lexcurrentrow(v);
  RowSegment* s = nullptr;
  if (row >= 0)
    for (s = v->rowTables.segments[row]; s && s->element != e; s = s->next) {
    }
  if (s) {
    // Within the piece the column map answers directly; before it, the first column is used.
    // Behind it each position counts one column: with start 10, length 5, columnMap[5] = 8 and
    // cursor column 18, k is 7 and the result is 8 + 2 = 10.
    int k = col - 1 - s->start;
    if (k <= s->length) return s->columnMap[std::max(0, k)];
    return s->columnMap[s->length] + (k - s->length);
  }
  // No row shows the element, so the column is worked out as if its whole text stood in one row
  // starting at column 1.
  if (col <= n + 1) {
    elementDisplay(v, e);
    return work().toDisplay[static_cast<size_t>(col - 1)] + 1;
  }
  // Behind the text end, the extra width of the display text is added. A text of 3 characters
  // shown in 9 columns puts cursor column 6 at display column 12.
  int shownLength = elementDisplay(v, e);
  return col + (shownLength - n);
}

// Scrolls sideways so that the cursor lies within `width` columns; true when it scrolled.
bool keepCursorInside(DocView* v, int width) {
  if (v->cursorColumn <= 0) return false;
  int dc = cursorDisplayColumn(v);
  int offset = v->horizontalOffset;
  // The offset moves just far enough. With width 80 and offset 0, display column 100 gives offset
  // 20 and the cursor stands in the last column; with offset 20, display column 5 gives offset 4
  // and the cursor stands in the first.
  if (dc - offset > width) offset = dc - width;
  if (dc - offset < 1) offset = dc - 1;
  offset = std::clamp(offset, 0, 2499);
  if (offset == v->horizontalOffset) return false;
  v->horizontalOffset = offset;
  return true;
}

// A sideways scroll shifts the contents of every text row but leaves the segments valid, since the
// offset is applied only at painting. Marking the rows is therefore enough.
void markTextRows(DocView* v, int rows) {
  for (int r = 0; r < rows; ++r)
    if (v->rowKinds[r] == ROWKIND_TEXT) v->rowTables.repaint[r] = 1;
  v->viewFlags0 |= VIEW0_REPAINT;
}

// ---- the plain builder --------------------------------------------------------------------------
int plainBuild(DocView* v, int rows, int cursorRow, Element* cur) {
  // At cursor level or below, the assignment of elements to rows is kept and only rows already
  // showing the current element are set up again. A change in which elements are shown needs a
  // higher level.
  if (v->refreshLevel <= REFRESH_CURSOR) {
    for (int r = 0; r < rows; ++r)
      if (lexrowelement(v, r) == cur && v->rowKinds[r] == ROWKIND_TEXT)
        if (int rc = rowSetup(v, r, cur, 1)) return rc;
  } else {
    Element* e = cur;
    // The first free row behind the last element becomes ROW_BELOW and later ones ROW_EMPTY. With
    // four elements, the second on row 4 of 10, rows 4 to 6 hold elements 2 to 4, row 7 is
    // ROW_BELOW and rows 8 and 9 are ROW_EMPTY. The refresh counts just the ROW_EMPTY rows when it
    // decides whether to shift the window.
    bool ended = false;
    for (int r = cursorRow; r < rows; ++r) {
      if (v->rowKinds[r] != ROWKIND_TEXT) continue;
      int rc;
      if (e) {
        rc = rowSetup(v, r, e, 1);
        e = nextShown(v, e);
        if (!e) ended = true;
      } else if (ended) {
        rc = rowSetup(v, r, nullptr, ROW_BELOW);
        ended = false;
      } else {
        rc = rowSetup(v, r, nullptr, ROW_EMPTY);
      }
      if (rc) return rc;
    }
    e = prevShown(v, cur);
    // Starts true when nothing shown precedes the current element, so that the row directly above
    // it already gets ROW_ABOVE. In the example of four elements, row 3 holds element 1, row 2 is
    // ROW_ABOVE and rows 1 and 0 are ROW_EMPTY.
    bool top = e == nullptr;
    for (int r = cursorRow - 1; r >= 0; --r) {
      if (v->rowKinds[r] != ROWKIND_TEXT) continue;
      int rc;
      if (e) {
        rc = rowSetup(v, r, e, 1);
        e = prevShown(v, e);
        if (!e) top = true;
      } else if (top) {
        rc = rowSetup(v, r, nullptr, ROW_ABOVE);
        top = false;
      } else {
        rc = rowSetup(v, r, nullptr, ROW_EMPTY);
      }
      if (rc) return rc;
    }
  }
  if (keepCursorInside(v, textColumns(v))) markTextRows(v, rows);
  v->cursorScreenRow = cursorRow + 1;
  return 0;
}

// ---- the formatter --------------------------------------------------------------------------
// Layout bits of elements (set by the markup parser).
constexpr uint32_t kBreak = 1u << 3, kFlow = 1u << 4, kPreSpace = 1u << 5, kPostSpace = 1u << 6,
                   kFinal = 1u << 8, kSolid = 1u << 9;

// A stretch of one element placed in a formatted row: `start` is a 0-based text offset, `length`
// counts text characters, and `column` is the 1-based display column in the row, before any
// sideways scroll.
struct Piece {
  Element* element;
  int start, length, column;
};
// A row as laid out, before it is tied to a screen row. One without pieces is a spacing row.
// `indent` is a 1-based column, so 1 means no indentation.
struct FRow {
  std::vector<Piece> pieces;
  int indent = 1;
};

// Whether `e` continues the paragraph of the element before it.
bool continuesParagraph(DocView* v, Element* e, int level) {
  Element* p = e->prev;
  if (!p || (p->flags & ELEM_TOP)) return false;
  if (e->flags4 & kBreak) return false;
  if (p->flags4 & (kFinal | kPostSpace)) return false;
  // Joining also needs a level deeper than flowColumn. With flowColumn 0, a level 0 element starts
  // its own paragraph, while one at level 1 may flow on behind its predecessor.
  return level > v->flowColumn;
}

int levelOf(DocView* v, Element* e) { return (e->flags4 & 0x07) ? lextrue2(v, e) : 0; }

// Whether the double-byte character at 0-based `at` is one of the pairs of `list`.
bool listedPair(const char* list, const char* text, int length, int at) {
  if (!list || at < 0 || at + 1 >= length) return false;
  for (const char* p = list; p[0] && p[1]; p += 2)
    if (p[0] == text[at] && p[1] == text[at + 1]) return true;
  return false;
}

// Whether a row may end before 0-based position `pos`: never inside a double-byte character,
// never before a character listed in DBCS.NOSTART or after one listed in DBCS.NOEND.
bool breakAllowed(const Document* d, const char* text, int length, int pos) {
  if (!lexisdbcs() || pos <= 0 || pos >= length) return true;
  // lexbytetype takes 1-based positions, so pos + 1 asks about the byte at 0-based `pos`, the
  // first one of the next row. Type 4 is the second byte of a pair and type 1 the first.
  if (lexbytetype(text, length, pos + 1) == 4) return false;
  if (lexbytetype(text, length, pos + 1) == 1 && listedPair(d->dbcsNoStart, text, length, pos))
    return false;
  // The character before the break occupies pos - 2 and pos - 1. Asking at 1-based `pos` tests its
  // second byte, and the pair is then compared from its first byte.
  if (pos >= 2 && lexbytetype(text, length, pos) == 4 &&
      listedPair(d->dbcsNoEnd, text, length, pos - 2))
    return false;
  return true;
}

// Whether 0-based `pos` falls between the two bytes of a double-byte character.
bool insideCharacter(const char* text, int length, int pos) {
  return lexisdbcs() && pos > 0 && pos < length && lexbytetype(text, length, pos + 1) == 4;
}

// The length of the blank at 0-based `pos` (1 single, 2 the double-byte blank), 0 when none.
int blankAt(const char* text, int length, int pos) {
  if (pos < 0 || pos >= length || insideCharacter(text, length, pos)) return 0;
  int b = IsBlankAt(text + pos);
  // A double-byte blank counts only if both bytes lie inside the text, so callers that step by the
  // result cannot run past the end.
  return pos + b <= length ? b : 0;
}

// Lays out one paragraph from `first`; returns the element after it.
Element* layoutParagraph(DocView* v, Element* first, int width, std::vector<FRow>& out) {
  // Rows are filled from left to right, and elements join as long as continuesParagraph allows. An
  // element's first piece uses the indent of its level, later pieces add the overhang: with S = 3,
  // level 2 and V = 1 they start at columns 7 and 10.
  int S = std::max(0, v->indent), V = std::max(0, v->overhang);
  // Indents are capped so that deep levels keep some room for text. At width 80 the cap is column
  // 66, leaving 15 columns; at width 15 or less nothing is indented.
  int maxIndent = std::max(1, width - 14);
  FRow row;
  int col = 0;  // columns used in the current row (0: row empty)
  bool open = false;
  // Closes the current row. Calling it with no open row adds nothing, so the final call after the
  // loop cannot produce a stray blank row; spacing rows are pushed explicitly instead.
  auto emit = [&]() {
    if (open) out.push_back(row);
    row = FRow();
    col = 0;
    open = false;
  };
  bool compact = (v->viewFlags & VIEW_COMPACT) != 0;
  Element* e = first;
  int level = levelOf(v, e);
  bool firstElement = true;
  for (; e; e = e->next) {
    if (!firstElement) {
      if (e->flags4 & kFlow) {
        // a relative level carried by the element
      }
      level = levelOf(v, e);
      // This test comes before the visibility test, so a hidden element that starts a new
      // paragraph still ends this one, and the caller resumes from it.
      if (!continuesParagraph(v, e, level)) break;
    }
    firstElement = false;
    if (e->flags4 & kPreSpace && !compact && e == first) out.push_back(FRow());
    if (!shown(v, e)) continue;
    int firstIndent = std::clamp(S * level + 1, 1, maxIndent);
    int nextIndent = std::clamp(S * (level + V) + 1, 1, maxIndent);
    const char* t = lexstrc(e->text);
    int n = static_cast<int>(e->text.length);
    elementDisplay(v, e);
    const std::vector<int>& map = work().toDisplay;
    int pos = 0;
    bool firstPiece = true;
    do {
      if (!open) {
        row.indent = firstPiece ? firstIndent : nextIndent;
        col = row.indent - 1;
        open = true;
      } else if (firstPiece && col > row.indent - 1) {
        col += 1;  // a blank between joined elements
      }
      int room = width - col;
      int restWidth = map[static_cast<size_t>(n)] - map[static_cast<size_t>(pos)];
      // The rest fits, so the row stays open for the next element to join. An empty element also
      // takes this path when there is room, and its zero-length piece gives the cursor a row to
      // stand on.
      if (restWidth <= room) {
        row.pieces.push_back({e, pos, n - pos, col + 1});
        col += restWidth;
        pos = n;
        break;
      }
      if ((e->flags4 & kSolid) && firstPiece && col > row.indent - 1) {
        // An element marked kSolid is moved to a fresh row rather than split. firstPiece stays
        // true, so the new row gets the first indent. If the element is too wide even there, it is
        // cut at the width further down.
        emit();
        continue;
      }
      // The last blank before the width, moved left while a break is not allowed there.
      int limit = pos;
      // `limit` ends as the furthest position whose text still fits. For "hello big world" at
      // width 10 it is 10; the search back from there finds the blank at 9, so the row holds
      // "hello big" and the next one starts at 10 with "world". The search begins at `limit`
      // itself, so a blank just behind a full row also serves as the break.
      while (limit < n && map[static_cast<size_t>(limit + 1)] - map[static_cast<size_t>(pos)] <= room)
        ++limit;
      int brk = -1;
      if (!(e->flags4 & kSolid))
        for (int k = limit; k > pos; --k)
          if (blankAt(t, n, k) && breakAllowed(v->document, t, n, k)) {
            brk = k;
            break;
          }
      int end, next;
      if (brk > pos) {
        end = brk;
        // Blanks in front of the break are trimmed and those from the break on are skipped, so a
        // run of blanks at a row change is shown in neither row.
        while (end > pos) {
          if (t[end - 1] == ' ' && !insideCharacter(t, n, end - 1)) --end;
          else if (end - 2 >= pos && blankAt(t, n, end - 2) == 2) end -= 2;
          else break;
        }
        next = brk;
        while (int b = blankAt(t, n, next)) next += b;
        if (end == pos) {  // only blanks before the break
          // Trimming left nothing, so the blanks that fit are shown as the piece. This also moves
          // `pos` forward, without which the loop would not end.
          end = limit;
          next = limit;
        }
      } else if (limit > pos && firstPiece && col > row.indent - 1) {
        emit();  // the blank that joins this element to the row is the break
        continue;
      } else if (limit > pos) {
        end = limit;  // no break position: the text spills at the width
        while (end > pos + 1 && !breakAllowed(v->document, t, n, end)) --end;
        // A row too narrow for one double-byte character still takes it whole.
        if (insideCharacter(t, n, end)) ++end;
        next = end;
      } else if (col > row.indent - 1) {
        emit();  // nothing fits behind what the row holds: start a new row
        continue;
      } else {
        // Even an empty row has no room for the next character, for example one that expands to
        // more columns than the width. It is placed anyway, both bytes of a pair together, so that
        // each pass consumes text.
        end = next = std::min(n, pos + 1);
        if (insideCharacter(t, n, end)) end = next = end + 1;
      }
      row.pieces.push_back({e, pos, end - pos, col + 1});
      emit();
      pos = next;
      firstPiece = false;
    } while (pos < n);
    // The row is closed here, and continuesParagraph sees the same flags on the predecessor and
    // ends the paragraph at the next element.
    if (e->flags4 & (kFinal | kPostSpace)) {
      emit();
      if ((e->flags4 & kPostSpace) && !compact) out.push_back(FRow());
    }
  }
  emit();
  return e;
}

// The first element of the paragraph that holds `e`.
Element* paragraphStart(DocView* v, Element* e) {
  while (e && e->prev && !(e->prev->flags & ELEM_TOP) && continuesParagraph(v, e, levelOf(v, e)))
    e = e->prev;
  return e;
}

int rowWidth(const DocView* v) {
  // Without wrapping the width is 2500 columns. Otherwise the form width, or the window width if
  // none is set, loses the prefix and may be narrowed by spillColumn: window 80, prefix 8 and
  // spillColumn 60 give 60. The result can drop below 1, in which case lexbuild uses the plain
  // builder.
  if (v->viewFlags & VIEW_NOWRAP) return 2500;
  int w = (v->formWidth > 0 ? v->formWidth : v->windowColumns) - v->prefixDisplayFormat.prefixWidth;
  if (v->spillColumn > 0 && v->spillColumn < w) w = v->spillColumn;
  return w;
}

int setRow(DocView* v, int row, const FRow* f, int startValue) {
  releaseRow(v, row);
  v->rowTables.repaint[row] = 1;
  if (!f) {
    v->rowTables.start[row] = startValue;
    return 0;
  }
  // A spacing row has no segment and is stored as ROW_EMPTY, so it is painted as background.
  // `startValue` matters only for rows given without a layout.
  v->rowTables.start[row] = f->pieces.empty() ? ROW_EMPTY : std::max(1, f->indent);
  RowSegment* last = nullptr;
  for (const Piece& p : f->pieces) {
    RowSegment* s = takeSegment(v);
    if (!s) return -8;
    // fillPiece reads the shared work buffers, so the element's display text has to be produced
    // again for each piece; the piece before it may belong to another element.
    elementDisplay(v, p.element);
    if (!fillPiece(s, p.element, p.start, p.length, p.column)) return -8;
    if (last) {
      last->next = s;
      s->prev = last;
    } else {
      v->rowTables.segments[row] = s;
    }
    last = s;
  }
  return 0;
}

bool holdsCursor(const Piece& p, Element* cur, int position, bool lastPiece) {
  if (p.element != cur) return false;
  int k = position - 1;
  // The last piece of the element also takes positions at or behind its end, so a cursor standing
  // after the text still finds a row.
  return (k >= p.start && k < p.start + p.length) || (lastPiece && k >= p.start);
}

int formatBuild(DocView* v, int rows, int cursorRow, Element* cur) {
  int width = rowWidth(v);
  std::vector<FRow> below;
  Element* start = paragraphStart(v, cur);
  Element* after = start;
  // Rows from the paragraph of the current element down.
  while (after && static_cast<int>(below.size()) < rows * 2 + 2) after = layoutParagraph(v, after, width, below);
  // The row that holds the cursor.
  int at = -1;
  for (size_t r = 0; r < below.size() && at < 0; ++r)
    for (size_t k = 0; k < below[r].pieces.size(); ++k) {
      // Looks through the rest of this row and the later rows for another piece of the current
      // element; a further one means this piece must not claim positions behind its end.
      bool lastPiece = true;
      for (size_t q = r; q < below.size() && lastPiece; ++q)
        for (size_t j = (q == r ? k + 1 : 0); j < below[q].pieces.size(); ++j)
          if (below[q].pieces[j].element == cur) {
            lastPiece = false;
            break;
          }
      if (holdsCursor(below[r].pieces[k], cur, std::max(1, v->cursorPosition), lastPiece)) {
        at = static_cast<int>(r);
        break;
      }
    }
  if (at < 0) at = 0;
  // Rows above: earlier paragraphs, laid out one by one.
  std::vector<FRow> above(below.begin(), below.begin() + at);
  // Rows of the paragraph that come before the cursor's row were copied to `above`, so below[0] is
  // now the row to be placed at cursorRow.
  below.erase(below.begin(), below.begin() + at);
  Element* up = start;
  // Layout can start only at the beginning of a paragraph, so whole paragraphs are put in front
  // until there are enough rows. Surplus rows at the front are simply not used when filling
  // upwards.
  while (static_cast<int>(above.size()) < cursorRow) {
    Element* p = up ? up->prev : nullptr;
    if (!p || (p->flags & ELEM_TOP)) break;
    Element* ps = paragraphStart(v, p);
    std::vector<FRow> par;
    layoutParagraph(v, ps, width, par);
    above.insert(above.begin(), par.begin(), par.end());
    up = ps;
  }
  bool atTop = !(up && up->prev && !(up->prev->flags & ELEM_TOP));
  // Fill the rows.
  int r = cursorRow;
  // `r` walks the screen rows and `k` the laid-out rows; k moves on only when a text row was
  // filled, so rows of other kinds swallow no text. Once the document has ended, the first row
  // after it gets ROW_BELOW and the next ones ROW_EMPTY.
  for (size_t k = 0; r < rows; ++r) {
    if (v->rowKinds[r] != ROWKIND_TEXT) continue;
    int rc = k < below.size() ? setRow(v, r, &below[k], 0)
                              : setRow(v, r, nullptr, k == below.size() && !after ? ROW_BELOW : ROW_EMPTY);
    if (rc) return rc;
    ++k;
  }
  r = cursorRow - 1;
  // Filled from the cursor upwards. With two rows in `above` and cursorRow 5, rows 4 and 3 take
  // them, row 2 becomes ROW_ABOVE if the document starts there, and rows 1 and 0 become ROW_EMPTY.
  for (int k = static_cast<int>(above.size()) - 1; r >= 0; --r) {
    if (v->rowKinds[r] != ROWKIND_TEXT) continue;
    int rc = k >= 0 ? setRow(v, r, &above[static_cast<size_t>(k)], 0)
                    : setRow(v, r, nullptr, k == -1 && atTop ? ROW_ABOVE : ROW_EMPTY);
    if (rc) return rc;
    --k;
  }
  if (keepCursorInside(v, textColumns(v))) markTextRows(v, rows);
  v->cursorScreenRow = cursorRow + 1;
  return 0;
}

int writeFormatted(DocView* v) {
  // Output has no prefix area and does not depend on the window, so the form width is used in
  // full, or 2500 columns when none is set.
  int width = v->formWidth > 0 ? v->formWidth : 2500;
  Document* d = v->document;
  Element* e = d->top ? d->top->next : nullptr;
  std::string line;
  while (e) {
    std::vector<FRow> rowsOut;
    e = layoutParagraph(v, e, width, rowsOut);
    for (const FRow& f : rowsOut) {
      line.assign(static_cast<size_t>(std::max(0, f.indent - 1)), ' ');
      for (const Piece& p : f.pieces) {
        // Fills the gap up to the piece's column. After "abc" at column 1, a joined element at
        // column 5 first gets one blank.
        if (static_cast<int>(line.size()) < p.column - 1) line.resize(static_cast<size_t>(p.column - 1), ' ');
        line.append(lexstrc(p.element->text) + p.start, static_cast<size_t>(p.length));
      }
      if (f.pieces.empty()) line.clear();
      if (screenhooks.formatOutput &&
          screenhooks.formatOutput(line.c_str(), static_cast<int>(line.size())) < 0)
        return -1;
    }
  }
  return 0;
}

// The prefix area text of a row's element.
std::string prefixText(DocView* v, Element* e, int width) {
  std::string out;
  if (e->prefixText) {
    out = e->prefixText;
  } else {
    const char* fmt = v->prefixDisplayFormat.text;
    // The element's number as it stands now: a stored number may be stale after edits.
    std::string number = std::to_string(
        e->prefixNumber ? e->prefixNumber
                        : static_cast<uint32_t>(lexelementnumber(v->document, e)));
    if (fmt && *fmt) {
      int digits = 0;
      // The digit places are counted first so the number can be padded or cut to fit. A backslash
      // makes the next character literal, so an escaped 9 is no digit place.
      for (const char* p = fmt; *p; ++p)
        if (*p == '\\' && p[1]) ++p;
        else if (*p == '9') ++digits;
      while (static_cast<int>(number.size()) < digits) number.insert(number.begin(), '0');
      // The low digits are kept: 1234 in the format 999 shows as 234.
      if (static_cast<int>(number.size()) > digits) number = number.substr(number.size() - static_cast<size_t>(digits));
      size_t next = 0;
      // Number 7 in the format 99-X gives "07- ": each 9 takes the next digit, X gives a blank,
      // and other characters are copied.
      for (const char* p = fmt; *p; ++p) {
        if (*p == '\\' && p[1]) out += *++p;
        else if (*p == '9') out += next < number.size() ? number[next++] : '0';
        else if (*p == 'X') out += ' ';
        else out += *p;
      }
    } else {
      out = number;
    }
  }
  out.resize(static_cast<size_t>(width), ' ');
  return out;
}

bool inBlock(Document* d, Element* e) {
  return rp && rp->blockDocument == d && rp->blockType && (e->flags & ELEM_INBLOCK);
}
}  // namespace

extern "C" int lexwindowrows(const DocView* v) {
  int rows = std::min(v->windowRows, v->fitRows);
  // The cap of LEX_ROWS - 1 keeps the index `rows` itself below LEX_ROWS; the refresh writes a
  // closing 0 into the row kinds at that index.
  return std::clamp(rows, 0, LEX_ROWS - 1);
}

extern "C" int lexcounttextrows(const DocView* v) {
  int rows = lexwindowrows(v), n = 0;
  for (int r = 0; r < rows; ++r)
    if (v->rowKinds[r] == ROWKIND_TEXT) ++n;
  return n;
}

extern "C" Element* lexrowelement(const DocView* v, int row) {
  if (row < 0 || row >= LEX_ROWS) return nullptr;
  RowSegment* s = v->rowTables.segments[row];
  return s ? s->element : nullptr;
}

extern "C" int lexcurrentrow(const DocView* v) {
  Element* cur = v->currentElement;
  if (!cur) return -1;
  int rows = lexwindowrows(v);
  // A row whose piece contains the cursor wins at once. Otherwise the last row whose piece starts
  // at or before the cursor is taken, or failing that the first row with the element. With pieces
  // 0 to 8 on row 3 and 10 to 14 on row 4, cursor column 10 (k = 9, a skipped blank) gives row 3
  // and column 20 gives row 4.
  int k = std::max(1, v->cursorColumn) - 1, found = -1;
  for (int r = 0; r < rows; ++r) {
    if (v->rowKinds[r] != ROWKIND_TEXT) continue;
    for (RowSegment* s = v->rowTables.segments[r]; s; s = s->next) {
      if (s->element != cur) continue;
      if (found < 0 || k >= s->start) found = r;
      if (k >= s->start && k < s->start + s->length) return r;
    }
  }
  return found;
}

extern "C" int lexbuild(DocView* v, int rows, int cursorRow, Element* element) {
  if (!v || !v->document) return -1;
  if (rows < 0) return writeFormatted(v);
  if (!element) return 0;
  rows = std::min(rows, LEX_ROWS - 1);
  cursorRow = std::clamp(cursorRow, 0, std::max(0, rows - 1));
  int width = rowWidth(v);
  try {
    if (!(v->viewFlags & VIEW_FORMATTER) || width < 1) return plainBuild(v, rows, cursorRow, element);
    return formatBuild(v, rows, cursorRow, element);
  } catch (const std::bad_alloc&) {
    // The formatter's vectors and the work buffers can throw when memory runs out. The exception
    // ends here as a return code, at which point some rows may already be set up anew.
    return -8;
  }
}

extern "C" void lexmarkblockrows(DocView* v) {
  if (!v || !rp || rp->blockDocument != v->document) return;
  // A block of type 4 that is tied to a view is emphasized in that view alone, so other views of
  // the document have nothing to repaint.
  if (rp->blockType == 4 && rp->blockView && rp->blockView != v) return;
  int rows = lexwindowrows(v);
  for (int r = 0; r < rows; ++r)
    for (RowSegment* s = v->rowTables.segments[r]; s; s = s->next)
      if (s->element && (s->element->flags & ELEM_INBLOCK)) v->rowTables.repaint[r] = 1;
  v->viewFlags0 |= VIEW0_REPAINT;
}

extern "C" void lextabrows(DocView* v) {
  if (!v) return;
  int rows = lexwindowrows(v);
  for (int r = 0; r < rows; ++r) {
    RowSegment* s = v->rowTables.segments[r];
    if (!s || !s->element || !(s->element->flags3 & ELEM3_TABS)) continue;
    // Segments store display text and column maps, so a row showing a whole element is set up
    // again to take in new tab positions. Other rows are repainted from the segments they hold.
    if (!(v->viewFlags & VIEW_FORMATTER) && !s->next) rowSetup(v, r, s->element, 1);
    v->rowTables.repaint[r] = 1;
    v->viewFlags0 |= VIEW0_REPAINT;
  }
}

extern "C" int lexpaintrow(DocView* v, int row) {
  TextWindow* tw = lextextwindow(v);
  if (!v || row < 0 || row >= LEX_ROWS) return 0;
  int prefix = v->prefixDisplayFormat.prefixWidth;
  int textCols = std::min(textColumns(v), kMaxPainted);
  int width = prefix + textCols;
  WorkBuffers& w = work();
  if (static_cast<int>(w.rowText.size()) < width + 1) {
    w.rowText.resize(static_cast<size_t>(width) + 1);
    w.rowAttr.resize(static_cast<size_t>(width) + 1);
  }
  char* text = w.rowText.data();
  char* attr = w.rowAttr.data();
  char kind = v->rowKinds[row];
  v->rowTables.repaint[row] = 0;
  if (kind == ROWKIND_PLACEHOLDER) {
    Document* d = v->document;
    const char* m = lexgetm((d->docOptions & DOC_NOELEMENTS) ? 256 : 154);
    std::string s = m ? m : "";
    s.resize(static_cast<size_t>(width), ' ');
    std::memcpy(text, s.data(), static_cast<size_t>(width));
    std::memset(attr, TEXT_ATTR_PLACEHOLDER, static_cast<size_t>(width));
  } else if (v->rowTables.start[row] < 0 || kind != ROWKIND_TEXT || !v->rowTables.segments[row]) {
    char fill = v->backgroundClass ? static_cast<char>(v->backgroundClass) : ' ';
    std::memset(text, fill, static_cast<size_t>(width));
    std::memset(attr, TEXT_ATTR_BACKGROUND, static_cast<size_t>(width));
  } else {
    RowSegment* first = v->rowTables.segments[row];
    Element* e = first->element;
    bool message = (e->classMask & v->showMask) != 0;
    std::memset(text, ' ', static_cast<size_t>(width));
    std::memset(attr, message ? v->fillClass : v->spaceClass, static_cast<size_t>(width));
    if (prefix > 0) {
      std::string p = prefixText(v, e, prefix);
      std::memcpy(text, p.data(), static_cast<size_t>(prefix));
      std::memset(attr, e->prefixText ? TEXT_ATTR_PREFIXTEXT : TEXT_ATTR_PREFIXNUMBER,
                  static_cast<size_t>(prefix));
    }
    int offset = v->horizontalOffset;
    Document* d = v->document;
    for (RowSegment* s = first; s; s = s->next) {
      bool block = inBlock(d, s->element);
      for (int k = 0; k < s->displayLength; ++k) {
        // The sideways scroll is applied here and cells outside the text area are dropped. With
        // offset 20 and prefix 8, character k = 24 of a piece at column 1 lands in text column 5,
        // which is buffer index 12.
        int col = s->displayColumn + k - offset;  // 1-based in the text area
        if (col < 1 || col > textCols) continue;
        size_t at = static_cast<size_t>(prefix + col - 1);
        text[at] = s->displayText[k];
        attr[at] = s->displayFonts[k];
      }
      if (!block) continue;
      // Block emphasis: the whole row for an element block, the block's columns otherwise.
      int fromCol = 1, toCol = textCols + offset;
      int type = rp->blockType;
      if (type == 2) {
        fromCol = rp->blockFirstColumn;
        toCol = rp->blockLastColumn;
      } else if (type == 3 || (type == 4 && (!rp->blockView || rp->blockView == v))) {
        auto displayOf = [&](int position) {
          // Block positions are 1-based text positions. Clamping to the piece keeps the index
          // within the length + 1 entries of columnMap.
          int k = std::clamp(position - 1 - s->start, 0, s->length);
          return s->columnMap[k];
        };
        // Only the end elements narrow the range. In a block from position 5 of one element to
        // position 3 of another, the first is emphasized from position 5 to the right edge, those
        // between in full width, and the last from column 1 to position 3.
        if (s->element == rp->blockFirst) fromCol = displayOf(rp->blockFirstColumn);
        if (s->element == rp->blockLast) toCol = displayOf(rp->blockLastColumn);
      } else if (type == 4) {
        continue;
      }
      for (int c = fromCol; c <= toCol; ++c) {
        int col = c - offset;
        if (col < 1 || col > textCols) continue;
        size_t at = static_cast<size_t>(prefix + col - 1);
        // One mode replaces the font attribute outright; the other adds the emphasis bit and
        // leaves the remaining attribute bits of the cell as they were.
        if (rp->flags2 & ROOT2_BLOCKSHOWFONT)
          attr[at] = static_cast<char>(TEXT_ATTR_BLOCK);
        else
          attr[at] = static_cast<char>(static_cast<unsigned char>(attr[at]) | TEXT_ATTR_EMPHASIS);
      }
    }
  }
  text[width] = 0;
  attr[width] = 0;
  if (tw) tw->drawRow(row, 0, width, text, attr);
  return 0;
}

extern "C" int updatecursor(DocView* v) {
  if (!v || !v->currentElement) return 1;
  int row = lexcurrentrow(v);
  if (row < 0) {
    lexraise(v, REFRESH_ROWS);
    return 1;
  }
  v->cursorScreenRow = row + 1;
  // A cursor in the prefix area stays there: only its row follows the element.
  if (v->cursorWindowColumn <= 0 && v->cursorWindowColumn > -v->prefixDisplayFormat.prefixWidth)
    return 0;
  int dc = cursorDisplayColumn(v);
  int cols = textColumns(v);
  // The scroll offset is corrected before the window column is computed below, so the column is
  // already right for the new offset; the raised level gets the rows drawn to match.
  if (dc - v->horizontalOffset < 1 || dc - v->horizontalOffset > cols) {
    keepCursorInside(v, cols);
    lexraise(v, REFRESH_ROWS);
  }
  v->cursorWindowColumn = dc - v->horizontalOffset;
  return 0;
}

extern "C" void updateposition(DocView* v) {
  if (!v) return;
  int rows = lexwindowrows(v);
  int want = std::clamp(v->cursorScreenRow - 1, 0, std::max(0, rows - 1));
  int row = -1;
  // Searches outwards from the wanted row, trying the lower row first at each distance: from row 5
  // it looks at 5, 6, 4, 7, 3. This steps over rows without an element, such as those above or
  // below the document.
  for (int d = 0; d < rows && row < 0; ++d) {
    for (int r : {want + d, want - d})
      if (r >= 0 && r < rows && v->rowKinds[r] == ROWKIND_TEXT && v->rowTables.segments[r] &&
          v->rowTables.segments[r]->element) {
        row = r;
        break;
      }
  }
  if (row < 0) {
    v->entryFlags |= ENTRY_NOTHINGSHOWN;
    return;
  }
  v->entryFlags &= ~ENTRY_NOTHINGSHOWN;
  int dc = std::max(1, v->cursorWindowColumn) + v->horizontalOffset;
  RowSegment* s = v->rowTables.segments[row];
  RowSegment* hit = s;
  for (RowSegment* q = s; q; q = q->next)
    if (q->displayColumn <= dc) hit = q;
  int position = hit->start + 1;
  // Ends as the last position whose column is not beyond the cursor. With columnMap 5, 12, 13 and
  // display column 9, k stays 0, so a cursor in the middle of a wide character lands on that
  // character.
  int k = 0;
  while (k < hit->length && hit->columnMap[k + 1] <= dc) ++k;
  position = hit->start + k + 1;
  // Behind the piece, extra columns count as one position each. With the same map and display
  // column 16, k is 2, `beyond` is 3 and the column is start + 6.
  int beyond = dc - hit->columnMap[hit->length];
  int column = beyond > 0 && k == hit->length ? hit->start + hit->length + 1 + beyond : position;
  if (column < 1) column = 1;
  Element* e = hit->element;
  // Never on the second byte of a double-byte character.
  if (lexisdbcs() && column > 1 && column <= static_cast<int>(e->text.length) &&
      lexelembytetype(e, column) == 4)
    --column;
  v->currentElement = e;
  v->cursorColumn = column;
  // cursorColumn may stand behind the text, but cursorPosition stops one past its last character.
  v->cursorPosition = std::min<int>(column, static_cast<int>(e->text.length) + 1);
  v->cursorScreenRow = row + 1;
  // Recomputes the window column from the position chosen, so the cursor moves to the start of a
  // wide character it was inside.
  updatecursor(v);
}

extern "C" void lexfreerows(DocView* v) {
  if (!v) return;
  // Covers the full table, not just the rows now in the window, since a window that has shrunk may
  // leave segments in rows further down. This must come before the blocks are freed, because it
  // still writes to the nodes.
  for (int r = 0; r < LEX_ROWS; ++r) releaseRow(v, r);
  // A view shown in a window but never laid out has no pool, and still leaves the refresh.
  lexsettextwindow(v, nullptr, nullptr);
  RowSegmentPool* p = v->rowSegmentPool;
  if (!p) return;
  // Each node lies in one of these blocks whether it was last in a row or on the free list, so
  // walking the blocks reaches every text buffer without following any links.
  for (RowSegment* block : p->blocks) {
    for (int i = 0; i < p->perBlock; ++i) {
      std::free(block[i].displayText);
      std::free(block[i].displayFonts);
      std::free(block[i].columnMap);
    }
    std::free(block);
  }
  auto& all = pools();
  all.erase(std::remove(all.begin(), all.end(), p), all.end());
  delete p;
  // With the pointer cleared, a second call returns early, and a view laid out again would get a
  // new pool.
  v->rowSegmentPool = nullptr;
}
