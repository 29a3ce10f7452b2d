// Scroll bars: when the window's own bars show, how both bars follow the view, and how the user's
// scroll actions become SCROLL commands. The vertical bar counts visible elements, scaled down
// so that its positions stay within what the platform's bars take.
#include "window/view_window.h"

#include "commands/handlers.h"
#include "commands/keys.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"
#include "screen/screen.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr long kPositions = 32767;
// Limit for the cursor's place in the text, used in updateScrollBars to hold the horizontal box
// just short of its end.
constexpr long kLongestText = 2500;

bool wrapOn(const DocView* v) { return !(v->viewFlags & VIEW_NOWRAP); }

// The element of the first screen row that shows one, and how many rows show elements.
Element* firstRowElement(const DocView* v, int* rowsWithElements) {
  // Rows without an element are skipped and not counted; the result is null when no row shows one.
  // The count may be left out by passing null.
  Element* first = nullptr;
  int n = 0;
  for (int r = 0; r < lexwindowrows(v); ++r)
    if (Element* e = lexrowelement(v, r)) {
      if (!first) first = e;
      ++n;
    }
  if (rowsWithElements) *rowsWithElements = n;
  return first;
}

bool elementShown(DocView* v, Element* e) { return e && !(e->flags & ELEM_TOP) && isvisible(v, e); }

int runScroll(DocView* v, const char* parameters) {
  // The command gets a local copy, so it does not work on the constant words in kWords; anything
  // past 47 characters is cut off.
  char text[48];
  std::snprintf(text, sizeof text, "%s", parameters);
  return qlscroll(v, text);
}

void setBar(corvel::IScrollBar* bar, long low, long high, unsigned long visible, long position) {
  const corvel::IScrollBar::Range r{low, high};
  // Properties are touched only when they differ, which avoids needless bar updates. The range
  // goes first, so that the position is set against the new limits.
  if (bar->scrollBoxRange() != r) bar->setScrollBoxRange(r);
  if (bar->visibleCount() != visible) bar->setVisibleCount(visible);
  if (bar->scrollBoxPosition() != position) bar->moveScrollBoxTo(position);
}
}  // namespace

ScrollScale verticalscale(long n) {
  n = std::max(1L, n);
  // Rounds up, so that n / d never exceeds kPositions. 32767 elements keep factor 1; 100000 give
  // factor 4 and a highest position of 25000.
  const long d = (n + kPositions - 1) / kPositions;
  return {d, n / d};
}

long verticaldragtarget(long n, long high, long q) {
  if (high <= 0 || n <= high) return q;
  // The end of the bar must reach the last element, which the division can miss: with n 100001 and
  // high 25000, position 25000 gives 100001 where multiplying by 4 would give 100000. Position 100
  // gives 400.
  if (q == high) return n;
  return q * std::max(1L, n / high);
}

bool ViewWindow::setVerticalBarNeeded(bool on) {
  const bool changed = verticalBarNeeded != on;
  verticalBarNeeded = on;
  // The need is recorded in any case, but a change counts only when the window owns the bar, since
  // only then does the layout have to be done again.
  return changed && ownVerticalScrollBar;
}

bool ViewWindow::setHorizontalBarNeeded(bool on) {
  const bool changed = horizontalBarNeeded != on;
  horizontalBarNeeded = on;
  return changed && ownHorizontalScrollBar;
}

void ViewWindow::fitScrollBars() {
  if (!view) return;
  const corvel::IRectangle before = textWindow->rect();
  bool laidOut = false;
  // Showing or hiding a bar changes the room for text, which can change the need for the other
  // bar. The passes repeat until nothing changes; the limit of 8 ends a layout that would keep
  // switching.
  for (int pass = 0; pass < 8; ++pass) {
    lexrefresh(view);
    bool changed;
    if (wrapOn(view)) {
      changed = setVerticalBarNeeded(true);
      if (!changed) changed = setHorizontalBarNeeded(true);
    } else {
      number_visible_elements(view);
      updatemaxwidth(view);
      changed = setVerticalBarNeeded(view->visibleCount > lexwindowrows(view));
      const int textWidth = std::min(view->windowColumns, view->fitColumns) - view->prefixDisplayFormat.prefixWidth;
      // The |= makes the call happen even when the vertical bar already changed. A scrolled view
      // keeps its bar although its lines would fit, so that the user can scroll back.
      changed |= setHorizontalBarNeeded(view->horizontalOffset != 0 || view->widestLine > textWidth);
    }
    if (!changed) break;
    // Repainting is held back during the trial layouts, and the earlier value is restored, so a
    // caller's own hold stays in force. One refresh follows at the end if the text area really
    // changed.
    const bool saved = noTextRefresh;
    noTextRefresh = true;
    layout();
    noTextRefresh = saved;
    laidOut = true;
  }
  if (!noTextRefresh && laidOut && textWindow->rect() != before) textWindow->refresh();
}

void ViewWindow::updateScrollBars() {
  // While the user drags the box, the bar must not be moved under the pointer.
  if (!view || thumbTracking) return;
  DocView* v = view;
  if (corvel::IScrollBar* bar = verticalScrollBar(); bar && (bar == ownVerticalScrollBar || scrollBarsTaken)) {
    number_visible_elements(v);
    const long n = std::max(1, static_cast<int>(v->visibleCount));
    const ScrollScale s = verticalscale(n);
    Element* ref;
    long visible;
    if (wrapOn(v)) {
      ref = v->currentElement;
      visible = 1;
    } else {
      int rows = 0;
      ref = firstRowElement(v, &rows);
      visible = rows;
    }
    if (!ref) ref = v->currentElement;
    long p = elementShown(v, ref) ? static_cast<long>(ref->visibleNumber) : 1;
    // Scaled positions keep both ends for the true first and last element. With n 100001, factor 4
    // and high 25000, element 100000 would land on 25000 and is put at 24999; element 5 would land
    // on 1 and is put at 2.
    if (s.high < n) {
      const bool last = p == n, first = p == 1;
      p /= s.factor;
      if (!last && p == s.high) p = s.high - 1;
      if (!first && p <= 1) p = 2;
      visible = std::max(1L, visible / s.factor);
    }
    // When everything fits, the visible count covers the whole range and the box stays where it
    // is.
    if (v->visibleCount != 0 && visible < s.high)
      setBar(bar, 1, s.high, static_cast<unsigned long>(visible), p);
    else
      setBar(bar, 1, s.high, static_cast<unsigned long>(s.high), bar->scrollBoxPosition());
  }
  if (corvel::IScrollBar* bar = horizontalScrollBar(); bar && (bar == ownHorizontalScrollBar || scrollBarsTaken)) {
    const long offset = v->horizontalOffset;
    long high = offset, visible = 0;
    if (wrapOn(v)) {
      // Wrapped rows show their whole text: the bar spans the cursor row's pieces.
      const int row = v->cursorScreenRow - 1;
      // Cursor row and start column both count from 1; a row without a start leaves the visible
      // width 0, which shows the bar as full.
      if (row >= 0 && row < LEX_ROWS && v->rowTables.start[row] >= 1) {
        long width = static_cast<long>(v->rowTables.start[row]) - 1;
        for (const RowSegment* s = v->rowTables.segments[row]; s; s = s->next) width += s->displayLength;
        visible = width;
        high += std::max(0L, width - 1);
      }
    } else if (elementShown(v, v->currentElement)) {
      updatemaxwidth(v);
      high = std::max<long>(offset, v->widestLine);
      // Offset 20 and a widest line of 100 give high 100 and visible 81; a text width of 72 then
      // cuts visible to 72.
      visible = high + 1 - offset;
    }
    const long textWidth = std::min(v->windowColumns, v->fitColumns) - v->prefixDisplayFormat.prefixWidth;
    visible = std::min(visible, std::max(0L, textWidth));
    long position = offset;
    if (std::max(1, static_cast<int>(v->cursorColumn)) + offset + 1 > kLongestText) position = high - 1;
    if (visible != 0 && visible < high + 1)
      setBar(bar, 0, high, static_cast<unsigned long>(visible), position);
    else
      setBar(bar, 0, high, static_cast<unsigned long>(high + 1), position);
  }
}

corvel::IScrollBar* ViewWindow::verticalScrollBar() const { return bars.verticalScrollBar; }
corvel::IScrollBar* ViewWindow::horizontalScrollBar() const { return bars.horizontalScrollBar; }

void ViewWindow::scrollAction(int kind, corvel::IScrollBar* bar, long position) {
  using K = corvel::IScrollEvent;
  DocView* v = view;
  if (kind == K::scrollBoxPosition) {
    // The flag is cleared first, or updateScrollBars would return at once and leave the box where
    // it was dropped.
    thumbTracking = false;
    if (v) updateScrollBars();
    return;
  }
  if (!v) return;
  static const char* const kWords[] = {"UP", "DOWN", "LEFT", "RIGHT", "SCREEN UP", "SCREEN DOWN",
                                       "SCREEN LEFT", "SCREEN RIGHT"};
  // The kind is the index into kWords, so the order of the words must match the event constants.
  if (kind >= K::lineUp && kind <= K::pageRight) {
    lexcheckpt(v);
    runScroll(v, kWords[kind]);
    lexpostcmd(v);
    return;
  }
  // The box is dragged.
  thumbTracking = true;
  lexcheckpt(v);
  char text[48];
  if (bar != bars.verticalScrollBar) {
    const long offset = v->horizontalOffset;
    if (position == offset) return;
    if (position > offset)
      std::snprintf(text, sizeof text, "RIGHT %lu", static_cast<unsigned long>(position - offset));
    else
      std::snprintf(text, sizeof text, "LEFT %lu", static_cast<unsigned long>(offset - position));
    qlscroll(v, text);
    lexpostcmd(v);
    return;
  }
  number_visible_elements(v);
  if (!v->currentElement || v->visibleCount == 0) return;
  const long n = v->visibleCount;
  const long q = verticaldragtarget(n, bar->scrollBoxRange().high, position);
  if (wrapOn(v)) {
    if (elementShown(v, v->currentElement) && v->currentElement->visibleNumber == q) return;
    // The forward walk finds the first shown element at or after the target, the backward walk
    // corrects an overshoot. From element 10 with target 4, the first stops at 10 at once and the
    // second goes back to 4; with target 15 the first does the work.
    const long want = std::max(1L, q);
    Element* e = v->currentElement;
    while (e && !(elementShown(v, e) && e->visibleNumber >= want)) e = e->next;
    if (!e) e = v->document->bottom;
    while (e && !(e->flags & ELEM_TOP) && !(elementShown(v, e) && e->visibleNumber <= want)) e = e->prev;
    if (elementShown(v, e)) v->currentElement = e;
    lexraise(v, REFRESH_ROWS);
  } else {
    Element* top = firstRowElement(v, nullptr);
    if (!top || !elementShown(v, top)) return;
    // Without wrapping, the distance counts from the top row's element: top 30 and target 42 give
    // "DOWN 12".
    const long at = top->visibleNumber;
    if (at == q) return;
    if (q < at)
      std::snprintf(text, sizeof text, "UP %ld", at - q);
    else
      std::snprintf(text, sizeof text, "DOWN %ld", q - at);
    qlscroll(v, text);
  }
  lexpostcmd(v);
}
