// The screen refresh: commands only raise a view's refresh level or set its update requests; the
// refresh walks the documents and the views on the screen once and brings titles, lines, rows
// and cursor up to date, drawing only the rows that changed.
#include "screen/screen.h"
#include "model/hooks.h"
#include "model/internal.h"
#include "screen/text_window.h"
#include "quiledit/undo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>


namespace {
struct Shown {
  DocView* view;
  TextWindow* text;
  ViewWindowParts* parts;
};

std::vector<Shown>& windows() {
  static std::vector<Shown> all;
  return all;
}

// What the refresh remembers of a view between runs (compared, never followed).
struct ScreenState {
  const Element* builtFor = nullptr;
  bool rebuild = false;
  int builtLevel = 0;
  int32_t seenChanges = 0;
};
std::unordered_map<const DocView*, ScreenState>& states() {
  static std::unordered_map<const DocView*, ScreenState> all;
  return all;
}

// The window a view is shown in now: a command run during the refresh may have closed it.
bool registration(const DocView* v, Shown& out) {
  for (const Shown& s : windows())
    if (s.view == v) {
      out = s;
      return true;
    }
  return false;
}

bool g_refreshing = false;
bool g_toolbarsStale = false;

int structureLevel(DocView* v, Element* e) { return (e && (e->flags4 & 0x07)) ? lextrue2(v, e) : 0; }

bool visible(DocView* v, Element* e) { return e && !(e->flags & ELEM_TOP) && isvisible(v, e); }

void resetRowKinds(DocView* v, int rows) {
  for (int r = 0; r < rows; ++r) v->rowKinds[r] = ROWKIND_TEXT;
  v->rowKinds[rows] = 0;
}

void freeRow(DocView* v, int row) {
  // A given-up row shows nothing; its segments go back to the pool on its next set-up.
  v->rowTables.start[row] = ROW_EMPTY;
  v->rowTables.repaint[row] = 1;
}

// The cursor row (from 0) clamped into the view's cursor-row limits.
int clampCursorRow(DocView* v, int row, int rows) {
  auto limit = [&](int value, int fallback) {
    if (value == 0) return fallback;
    return value > 0 ? value - 1 : rows + value;
  };
  int top = std::clamp(limit(v->focusTop, 0), 0, rows - 1);
  int bottom = std::clamp(limit(v->focusBottom, rows - 1), top, rows - 1);
  return std::clamp(row, top, bottom);
}

int leadingEmpty(DocView* v, int rows) {
  int n = 0;
  for (int r = 0; r < rows && v->rowTables.start[r] == ROW_EMPTY && v->rowKinds[r] == ROWKIND_TEXT; ++r) ++n;
  return n;
}
int trailingEmpty(DocView* v, int rows) {
  int n = 0;
  for (int r = rows - 1; r >= 0 && v->rowTables.start[r] == ROW_EMPTY && v->rowKinds[r] == ROWKIND_TEXT; --r)
    ++n;
  return n;
}

void viewUpdate(DocView* v) {
  Document* d = v->document;
  int rows = lexwindowrows(v);
  if (!v->currentElement || rows <= 0) return;
  ScreenState& st = states()[v];
  if (d->top && !d->top->next) {
    int32_t changes = d->changeCount;
    uint8_t changed = d->docOptions3 & DOC3_CHANGED;
    lexinsert2("", v, d->top, 1, nullptr, 1);
    d->changeCount = changes;
    d->docOptions3 = static_cast<uint8_t>((d->docOptions3 & ~DOC3_CHANGED) | changed);
  }
  updatecursor(v);
  Element* cur = v->currentElement;
  if (cur != st.builtFor && st.rebuild) {
    lexraise(v, REFRESH_ROWS);
    st.rebuild = false;
  }
  if (cur != st.builtFor && (v->viewFlags & VIEW_CONTEXT) && v->depth > 0 && v->refreshLevel < REFRESH_ROWS) {
    int level = structureLevel(v, cur);
    if (level != st.builtLevel && level <= v->depth) lexraise(v, REFRESH_ROWS);
  }
  if (v->refreshLevel) v->viewFlags0 |= VIEW0_CURSOR;
  if (v->refreshLevel < REFRESH_CURSOR) {
    // The current row alone: its text changed in place.
    if (v->entryFlags & ENTRY_ROWCHANGED) {
      v->entryFlags &= ~ENTRY_ROWCHANGED;
      if (v->viewFlags & VIEW_FORMATTER) {
        lexraise(v, REFRESH_ROWS);
      } else {
        uint8_t saved = v->refreshLevel;
        v->refreshLevel = REFRESH_CURSOR;
        int row = lexcurrentrow(v);
        if (row >= 0) lexbuild(v, rows, row, cur);
        v->refreshLevel = saved;
        v->viewFlags0 |= VIEW0_REPAINT;
      }
    }
    if (v->refreshLevel < REFRESH_CURSOR) {
      v->refreshLevel = REFRESH_NONE;
      return;
    }
  }
  v->entryFlags &= ~ENTRY_ROWCHANGED;
  st.builtFor = cur;
  if (v->cursorColumn < v->cursorPosition) v->cursorColumn = v->cursorPosition;

  int requested = -1;
  if (v->refreshLevel >= REFRESH_ROWS) {
    resetRowKinds(v, rows);
    lexmakevisible(v);
    if (v->focusNext > 0) {
      requested = v->focusNext - 1;
      v->focusNext = 0;
    }
  }
  int textRows = lexcounttextrows(v);
  if (textRows == 0) {
    v->entryFlags |= ENTRY_NOTHINGSHOWN;
  } else {
    lexmakevisible(v);
    cur = v->currentElement;
    bool nothing = (v->entryFlags & ENTRY_NOTHINGSHOWN) || !visible(v, cur);
    if (!nothing && !(d->docOptions & DOC_NOELEMENTS)) {
      int row;
      if (requested >= 0) {
        row = requested;
      } else if (v->refreshLevel == REFRESH_CURSOR && lexcurrentrow(v) >= 0) {
        row = lexcurrentrow(v);
      } else {
        row = v->cursorScreenRow > 0 ? v->cursorScreenRow - 1 : 0;
      }
      row = clampCursorRow(v, std::min(row, rows - 1), rows);
      if (v->refreshLevel == REFRESH_CURSOR && lexcurrentrow(v) != row) {
        v->refreshLevel = REFRESH_ROWS;
        resetRowKinds(v, rows);
      }
      st.builtFor = cur;
      st.builtLevel = structureLevel(v, cur);
      if (lexbuild(v, rows, row, cur) >= 0 && v->refreshLevel >= REFRESH_ROWS) {
        // Rows left empty at the top or bottom: move the cursor row so the window fills.
        if (int top = leadingEmpty(v, rows)) {
          row = std::max(0, row - top);
          lexbuild(v, rows, row, cur);
        } else if (int bottom = trailingEmpty(v, rows);
                   bottom && v->rowTables.start[0] >= 1) {
          lexbuild(v, rows, std::min(rows - 1, row + bottom), cur);
          if (int top2 = leadingEmpty(v, rows))
            lexbuild(v, rows, std::max(0, std::min(rows - 1, row + bottom) - top2), cur);
        }
      }
      v->viewFlags0 |= VIEW0_REPAINT;
      updatecursor(v);
    } else {
      bool first = true;
      for (int r = 0; r < rows; ++r) {
        if (v->rowKinds[r] != ROWKIND_TEXT) continue;
        v->rowKinds[r] = first ? ROWKIND_PLACEHOLDER : ROWKIND_UNUSED;
        freeRow(v, r);
        first = false;
      }
      v->viewFlags0 |= VIEW0_PLACEHOLDER | VIEW0_REPAINT;
    }
  }
  v->refreshLevel = REFRESH_NONE;
  st.seenChanges = d->changeCount;
}

void paintView(Shown w) {
  DocView* v = w.view;
  TextWindow* tw = w.text;
  ViewWindowParts* parts = w.parts;
  if (parts && (v->viewFlags1 & VIEW1_TITLE)) parts->setTitleText(v->windowTitle ? v->windowTitle : "");
  v->viewFlags1 &= ~VIEW1_TITLE;
  if (parts && (v->viewFlags0 & VIEW0_MENUS) && v->document->menuList) parts->bindMenus();
  v->viewFlags0 &= ~VIEW0_MENUS;
  if (parts && ((v->viewFlags1 & VIEW1_TOOLBAR) || g_toolbarsStale)) parts->showToolBar();
  v->viewFlags1 &= ~VIEW1_TOOLBAR;
  if (parts && (v->viewFlags1 & VIEW1_LINES)) parts->updateLines();
  v->viewFlags1 &= ~VIEW1_LINES;

  lexrefresh(v);
  if (!lexviewalive(v)) return;

  if (v->elementChangeExit && v->currentElement != v->elementChangeLast) {
    v->elementChangeLast = v->currentElement;
    std::string exitCommand = v->elementChangeExit;
    lexhookrun(v, exitCommand.c_str());
    if (!lexviewalive(v) || !registration(v, w)) return;
    tw = w.text;
    parts = w.parts;
  }
  // A status line compares what it is given with what it shows, so it is fed every time.
  if (((v->viewFlags0 & VIEW0_STATUS) || v->statusLine) && v->currentElement) {
    lextextnumber(v->document, v->currentElement);
    if (parts)
      parts->updateStatusLine((v->entryFlags & ENTRY_INSERTING) != 0, std::abs(v->document->changeCount),
                              (v->viewFlags & VIEW_READONLY) != 0);
  }
  v->viewFlags0 &= ~VIEW0_STATUS;
  if ((v->viewFlags0 & VIEW0_MESSAGE) && ((rp->windowFlags & WIN_MSGLINEMODE) >> 4) != 2 && parts)
    parts->setMessageText(v->messageText);
  v->viewFlags0 &= ~VIEW0_MESSAGE;
  if (parts) parts->fitScrollBars();

  int rows = lexwindowrows(v);
  int painting = tw ? tw->beginPaint() : 0;
  v->viewFlags0 &= ~VIEW0_OVERLAYROWS;  // overlay rows: none are kept by this layout
  if (painting) {
    if (v->viewFlags0 & VIEW0_PLACEHOLDER)
      for (int r = 0; r < rows; ++r)
        if (v->rowKinds[r] == ROWKIND_PLACEHOLDER) lexpaintrow(v, r);
    if (v->viewFlags0 & VIEW0_BLOCK) {
      lexmarkblockrows(v);
      tw->paintBlock();
    }
    if (v->viewFlags0 & VIEW0_REPAINT)
      for (int r = 0; r < rows; ++r)
        if (v->rowTables.repaint[r]) lexpaintrow(v, r);
    v->viewFlags0 &= ~(VIEW0_PLACEHOLDER | VIEW0_BLOCK | VIEW0_REPAINT);
    tw->repaintRows();
  }
  if (v->viewFlags0 & VIEW0_CURSOR) {
    if (tw && painting)
      tw->placeCursor(std::max(0, v->cursorScreenRow - 1),
                      v->prefixDisplayFormat.prefixWidth + std::max(1, v->cursorWindowColumn) - 1);
    if (parts) {
      parts->updateFormatLine(v->horizontalOffset + 1,
                              v->windowColumns - v->prefixDisplayFormat.prefixWidth);
      parts->updateScrollBars();
    }
    if (painting) v->viewFlags0 &= ~VIEW0_CURSOR;
    if (tw && painting) layoutcurrent = 1;
  }
  if (tw && painting) tw->endPaint();
}
}  // namespace

void lexsettextwindow(DocView* view, TextWindow* window, ViewWindowParts* parts) {
  auto& all = windows();
  all.erase(std::remove_if(all.begin(), all.end(), [&](const Shown& s) { return s.view == view; }),
            all.end());
  if (!window && !parts) {
    states().erase(view);
    return;
  }
  all.push_back({view, window, parts});
}

extern "C" void settoolbarsstale() { g_toolbarsStale = true; }
extern "C" int toolbarsstale() { return g_toolbarsStale ? 1 : 0; }

TextWindow* lextextwindow(const DocView* view) {
  for (const Shown& s : windows())
    if (s.view == view) return s.text;
  return nullptr;
}

extern "C" void lexmakevisible(DocView* v) {
  Document* d = v->document;
  Element* cur = v->currentElement;
  if (cur && (cur->flags & ELEM_TOP) && cur->next) v->currentElement = cur = cur->next;
  if (!cur || (d->docOptions & DOC_NOELEMENTS) || visible(v, cur)) {
    if (cur && visible(v, cur)) v->entryFlags &= ~ENTRY_NOTHINGSHOWN;
    return;
  }
  if (v->viewFlags & VIEW_SHOWCURRENT) {
    ScreenState& st = states()[v];
    st.rebuild = true;
    if (cur != st.builtFor) lexraise(v, REFRESH_VIEW);
    return;
  }
  int level = structureLevel(v, cur);
  Element* found = nullptr;
  for (Element* e = cur->next; e && !found; e = e->next) {
    if ((e->flags4 & 0x07) && structureLevel(v, e) != level) break;
    if (visible(v, e)) found = e;
  }
  for (Element* e = cur->prev; e && !(e->flags & ELEM_TOP) && !found; e = e->prev)
    if (visible(v, e)) found = e;
  for (Element* e = cur->next; e && !found; e = e->next)
    if (visible(v, e)) found = e;
  if (!found) {
    v->entryFlags |= ENTRY_NOTHINGSHOWN;
    return;
  }
  v->entryFlags &= ~ENTRY_NOTHINGSHOWN;
  v->currentElement = found;
  v->cursorColumn = v->cursorPosition = lexstartcolumn(d, found);
}

extern "C" int lexrefresh(DocView* view) {
  if (!view || !view->document) return 0;
  Document* d = view->document;
  int highest = 0, atCursor = 0;
  for (DocView* v = d->views; v; v = v->next) {
    highest = std::max<int>(highest, v->refreshLevel);
    if (v->refreshLevel == REFRESH_CURSOR) ++atCursor;
  }
  // One view's level lifts the others (see RefreshLevel): a whole-view refresh rebuilds the rows
  // of every view of the document, and a cursor move is enough only for a view that is alone at
  // that level with none below it.
  for (DocView* v = d->views; v; v = v->next)
    if (highest == REFRESH_VIEW ||
        (highest == REFRESH_CURSOR && (atCursor > 1 || v->refreshLevel < REFRESH_CURSOR)))
      v->refreshLevel = REFRESH_ROWS;
  viewUpdate(view);
  return 0;
}

extern "C" int lexsshow(DocView* view) {
  if (g_refreshing || !rp) return 0;
  // Cleared however the refresh ends: a window that throws must not stop every later refresh.
  struct Guard {
    Guard() { g_refreshing = true; }
    ~Guard() { g_refreshing = false; }
  } guard;
  if (modelhooks.refreshStart) modelhooks.refreshStart();
  Document* current = rp->currentDocument;
  DocView* reference = view ? view : (current ? current->views : nullptr);
  if (reference && reference->document) rp->idleCountdown = reference->document->autosaveIdleSeconds;
  if (Document* first = rp->currentDocument) {
    Document* d = first;
    do {
      // An open undo step with user changes counts before a checkpoint closes it.
      bool changes = d->changeCount != 0 || (d->undoStore && undochanged(d->undoStore));
      bool marked = (d->docOptions3 & DOC3_CHANGED) != 0;
      if (changes != marked && modelhooks.setChanged && d->views) {
        // The titles' star follows the mark.
        modelhooks.setChanged(d->views, changes);
      } else if (changes != marked) {
        d->docOptions3 = static_cast<uint8_t>(changes ? d->docOptions3 | DOC3_CHANGED
                                                      : d->docOptions3 & ~DOC3_CHANGED);
        for (DocView* v = d->views; v; v = v->next) v->viewFlags1 |= VIEW1_TITLE;
      }
      d = d->next;
    } while (d && d != first);
  }
  // A stream block lives only while the cursor stays at its moving end.
  if (modelhooks.blockFollow && rp->blockType == 4 && lexviewalive(rp->blockView))
    modelhooks.blockFollow(rp->blockView);
  // Every view window once, starting at the reference view's.
  std::vector<Shown> order = windows();
  auto start = std::find_if(order.begin(), order.end(),
                            [&](const Shown& s) { return s.view == reference; });
  if (start != order.end()) std::rotate(order.begin(), start, order.end());
  for (const Shown& w : order) {
    Shown now;
    if (lexviewalive(w.view) && registration(w.view, now)) paintView(now);
  }
  // Windows that a ring command made current come up once they are painted.
  for (const Shown& w : order) {
    Shown now;
    if (lexviewalive(w.view) && registration(w.view, now) && now.parts) now.parts->activate();
  }
  g_toolbarsStale = false;
  if (modelhooks.refreshEnd) modelhooks.refreshEnd(reference && lexviewalive(reference) ? reference : nullptr);
  if (rp->flags & ROOT_ALARMPENDING) {
    if ((rp->flags & ROOT_BEEPON) && modelhooks.soundAlarm) modelhooks.soundAlarm(rp->alarmTone, rp->alarmDuration);
    rp->flags &= ~ROOT_ALARMPENDING;
  }
  return 0;
}
