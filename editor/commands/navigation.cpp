// Navigation commands: TOP, BOTTOM, BEGIN, END, NEXT, PREV, SCROLL and FOCUS move a view's
// current element and cursor without changing text. Each returns 0 when it moved, 1 when there
// was nothing to move to, negative on a bad parameter.
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/navigation.h"
#include "model/internal.h"
#include "screen/screen.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {
constexpr uint32_t kAbsolute = 1u << 0, kStepAfter = 1u << 1, kStepBefore = 1u << 2,
                   kBreak = 1u << 3, kFlow = 1u << 4, kPreSpace = 1u << 5,
                   kPostSpace = 1u << 6, kFinal = 1u << 8;

void reportFailure() {
  if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
}

void message(DocView* view, int number, std::initializer_list<const char*> inserts) {
  lexmsgn(view, number, static_cast<int>(inserts.size()), inserts.begin());
  reportFailure();
}

Element* firstElement(Document* d) { return d->top ? d->top->next : nullptr; }
Element* lastElement(Document* d) {
  Element* e = d->top;
  if (!e || !e->next) return nullptr;
  if (d->bottom && d->bottom != d->top) return d->bottom;
  while (e->next) e = e->next;
  return e;
}

bool noElements(Document* d) { return (d->docOptions & DOC_NOELEMENTS) || !firstElement(d); }

void moveTo(DocView* v, Element* e) {
  v->currentElement = e;
  v->cursorColumn = v->cursorPosition = lexstartcolumn(v->document, e);
}

bool isAbbrev(const std::string& word, const char* keyword) {
  return !word.empty() && word.size() <= std::strlen(keyword) &&
         std::strncmp(keyword, word.c_str(), word.size()) == 0;
}

bool flowsOn(const Element* e) { return (e->flags4 & kFlow) && !(e->flags4 & (kBreak | kPreSpace)); }
bool endsParagraph(const Element* e) { return (e->flags4 & (kPostSpace | kFinal)) != 0; }

Element* step(Element* e, bool forward) {
  if (!e) return nullptr;
  Element* n = forward ? e->next : e->prev;
  return n && !(n->flags & ELEM_TOP) ? n : nullptr;
}

bool isWordChar(Document* d, Element* e, int k) {
  return k >= 0 && k < static_cast<int>(e->text.length) &&
         d->wordCharacters[static_cast<unsigned char>(e->text.data[k])];
}

// NEXT WORD / WORDEND and PREV WORD / WORDEND.
int wordMove(DocView* v, bool forward, bool toEnd, bool visibleOnly) {
  Document* d = v->document;
  Element* e = v->currentElement;
  if (!e || (e->flags & ELEM_TOP)) return 1;
  int k = std::max(1, v->cursorColumn) - 1;
  auto shown = [&](Element* x) { return !visibleOnly || isvis(v, x); };
  // Positions run over the elements; an element end separates words.
  auto advance = [&](Element*& x, int& p) -> bool {
    if (forward) {
      if (p < static_cast<int>(x->text.length)) {
        ++p;
        return true;
      }
      for (Element* n = step(x, true); n; n = step(n, true))
        if (shown(n)) {
          x = n;
          p = -1;  // before the first character: a separator
          return true;
        }
      return false;
    }
    if (p > -1) {
      --p;
      return true;
    }
    for (Element* n = step(x, false); n; n = step(n, false))
      if (shown(n)) {
        x = n;
        p = static_cast<int>(n->text.length);  // after the last character: a separator
        return true;
      }
    return false;
  };
  auto word = [&](Element* x, int p) { return isWordChar(d, x, p); };
  Element* x = e;
  int p = k;
  if (forward && !toEnd) {
    while (word(x, p))
      if (!advance(x, p)) return 1;
    while (!word(x, p))
      if (!advance(x, p)) return 1;
  } else if (forward && toEnd) {
    if (!advance(x, p)) return 1;
    while (!word(x, p))
      if (!advance(x, p)) return 1;
    Element* y = x;
    int q = p;
    while (advance(y, q) && y == x && word(y, q)) p = q;
  } else if (!forward && !toEnd) {
    if (!advance(x, p)) return 1;
    while (!word(x, p))
      if (!advance(x, p)) return 1;
    Element* y = x;
    int q = p;
    while (advance(y, q) && y == x && word(y, q)) p = q;
  } else {
    while (word(x, p))
      if (!advance(x, p)) return 1;
    while (!word(x, p))
      if (!advance(x, p)) return 1;
  }
  int column = p + 1;
  if (d->textMode == 1 && lexelembytetype(x, column) == 4) --column;
  v->currentElement = x;
  v->cursorColumn = v->cursorPosition = column;
  return 0;
}

// The true number of the element before `e`, from the true number `t` of `e`.
int32_t trueBefore(DocView* v, Element* e, Element* before, int32_t t) {
  if (e->flags4 & kAbsolute) return lextrue2(v, before);
  if (e->flags4 & kStepBefore) t -= e->trueNumber;
  if (before->flags4 & kStepAfter) t -= before->trueStep;
  return t;
}
int32_t trueAfter(Element* e, Element* after, int32_t t) {
  if (e->flags4 & kStepAfter) t += e->trueStep;
  if (after->flags4 & kAbsolute) return after->trueNumber;
  if (after->flags4 & kStepBefore) t += after->trueNumber;
  return t;
}

int nextPrev(DocView* v, char* parameters, bool forward) {
  const char* command = forward ? "NEXT" : "PREV";
  Document* d = v->document;
  std::string work;
  try {
    work = parameters ? parameters : "";
  } catch (const std::bad_alloc&) {
    message(v, 321, {forward ? "QLNEXT" : "QLPREV"});
    return -8;
  }
  char buffer[40];
  auto nextWord = [&]() {
    lexpars(work.data(), 'W', buffer);
    work.resize(std::strlen(work.c_str()));
    return std::string(buffer);
  };
  std::string w = nextWord();
  bool visibleOnly = false;
  if (isAbbrev(w, "VISIBLE")) {
    visibleOnly = true;
    w = nextWord();
  }
  Element* cur = v->currentElement;
  if (!cur || noElements(d)) return 1;
  auto acceptable = [&](Element* e) { return !visibleOnly || isvis(v, e); };
  int rc = 1;
  if (w.empty() || isAbbrev(w, "ELEMENT")) {
    for (Element* e = step(cur, forward); e; e = step(e, forward))
      if (acceptable(e)) {
        moveTo(v, e);
        rc = 0;
        break;
      }
  } else if (isAbbrev(w, "ABOVE") || isAbbrev(w, "BELOW") || isAbbrev(w, "SAME") ||
             isAbbrev(w, "LEVEL")) {
    char kind = w[0];
    int32_t reference;
    if (kind == 'L') {
      std::string n = nextWord();
      numerr = 0;
      reference = n.empty() ? 0 : atonum(n.c_str());
      if (n.empty() || numerr) {
        message(v, 187, {"LEVEL", command});
        return -1;
      }
    } else {
      reference = lextrue2(v, cur);
    }
    int32_t t = lextrue2(v, cur);
    for (Element* e = cur, *n = step(cur, forward); n; e = n, n = step(n, forward)) {
      t = forward ? trueAfter(e, n, t) : trueBefore(v, e, n, t);
      bool match;
      if (kind == 'L') {
        match = t == reference;
      } else {
        bool entry = (n->flags4 & (kAbsolute | kStepAfter | kStepBefore)) || t == 0;
        match = entry && (kind == 'S' ? t <= reference : kind == 'A' ? t < reference : t != reference);
      }
      if (match && acceptable(n)) {
        moveTo(v, n);
        rc = 0;
        break;
      }
    }
  } else if (w.size() >= 5 && isAbbrev(w, "WORDEND")) {
    rc = wordMove(v, forward, true, visibleOnly);
  } else if (w.size() <= 4 && isAbbrev(w, "WORD")) {
    rc = wordMove(v, forward, false, visibleOnly);
  } else {
    if (isAbbrev(w, "CLASS")) w = nextWord();
    int index = -1;
    for (int i = 0; i < d->classCount && i < LEX_CLASSES; ++i)
      if (d->classNames[i] && !strcasecmp(d->classNames[i], w.c_str())) index = i;
    if (index < 0) {
      message(v, 153, {command});
      return -1;
    }
    uint32_t bit = 1u << (31 - index);
    for (Element* e = step(cur, forward); e; e = step(e, forward))
      if ((e->classMask & bit) && acceptable(e)) {
        moveTo(v, e);
        rc = 0;
        break;
      }
  }
  if (rc == 0) {
    v->columnCarry = 0;
    lexraise(v, REFRESH_ROW);
  }
  return rc;
}

// One item of the sequence a window scrolls over: the row above the first element, the
// elements shown, the row below the last; `element` is none for the two edge rows.
struct Item {
  Element* element;
  int edge;  // -1 above the first element, 1 below the last, 0 an element
  bool operator==(const Item& o) const { return element == o.element && edge == o.edge; }
};

Item forwardItem(DocView* v, Item i) {
  if (i.edge > 0) return i;
  Element* e = i.edge < 0 ? v->document->top : i.element;
  for (e = e ? e->next : nullptr; e; e = e->next)
    if (isvisible(v, e)) return {e, 0};
  return {nullptr, 1};
}
Item backwardItem(DocView* v, Item i) {
  if (i.edge < 0) return i;
  Element* e = i.edge > 0 ? v->document->bottom : i.element->prev;
  if (i.edge > 0 && e && !(e->flags & ELEM_TOP) && isvisible(v, e)) return {e, 0};
  if (i.edge > 0 && e) e = e->prev;
  for (; e && !(e->flags & ELEM_TOP); e = e->prev)
    if (isvisible(v, e)) return {e, 0};
  return {nullptr, -1};
}
Element* nearestElement(DocView* v, Item i) {
  if (i.element) return i.element;
  Item n = i.edge < 0 ? forwardItem(v, i) : backwardItem(v, i);
  return n.element;
}

// The item a row shows: its element, or the edge row its start value names.
Item rowItem(DocView* v, int row, bool topRow) {
  if (Element* e = lexrowelement(v, row)) return {e, 0};
  intptr_t start = v->rowTables.start[row];
  if (start == ROW_BELOW) return {nullptr, 1};
  if (start == ROW_ABOVE) return {nullptr, -1};
  return {nullptr, topRow ? -1 : 2};  // an empty row past the end
}

int vertical(DocView* v, bool down, int count, bool screen, bool keepRow) {
  lexrefresh(v);
  int rows = lexwindowrows(v);
  std::vector<int> text;
  for (int r = 0; r < rows; ++r)
    if (v->rowKinds[r] == '1') text.push_back(r);
  int n = static_cast<int>(text.size());
  if (n < 2) {
    message(v, 55, {});
    return -2;
  }
  int amount = screen ? std::max(1, n - count) : count;
  Element* oldElement = v->currentElement;
  int oldColumn = v->cursorColumn, oldPosition = v->cursorPosition;
  int cursorText = 0;  // the cursor's text row
  for (int k = 0; k < n; ++k)
    if (text[static_cast<size_t>(k)] == v->cursorScreenRow - 1) cursorText = k;
  Item top = rowItem(v, text.front(), true);
  Item bottom = rowItem(v, text.back(), false);
  for (int i = 0; i < amount; ++i) {
    if (down) {
      if (bottom.edge > 0) break;
      top = forwardItem(v, top);
      bottom = forwardItem(v, bottom);
    } else {
      if (top.edge < 0) break;
      top = backwardItem(v, top);
      bottom = bottom.edge == 2 ? Item{nullptr, 2} : backwardItem(v, bottom);
    }
  }
  // The window's items from the new top.
  std::vector<Item> shownItems;
  for (Item i = top; static_cast<int>(shownItems.size()) < n; i = forwardItem(v, i)) {
    shownItems.push_back(i);
    if (i.edge > 0) break;
  }
  // SCROLL itself leaves the cursor on the edge row it scrolled towards; the result says
  // whether that moved it.
  int row = std::min(down ? n - 1 : 0, static_cast<int>(shownItems.size()) - 1);
  Element* target = nearestElement(v, shownItems[static_cast<size_t>(row)]);
  if (!target) return 1;
  bool unchanged = target == oldElement;
  if (keepRow) {
    // The cursor keeps its window row, or stays on its element while that is still shown.
    row = std::min(cursorText, static_cast<int>(shownItems.size()) - 1);
    target = nearestElement(v, shownItems[static_cast<size_t>(row)]);
    for (size_t k = 0; k < shownItems.size(); ++k)
      if (oldElement && shownItems[k].element == oldElement) target = oldElement;
  }
  for (size_t k = 0; k < shownItems.size(); ++k)
    if (shownItems[k].element == target) row = static_cast<int>(k);
  v->currentElement = target;
  v->cursorPosition = std::min<int>(v->cursorColumn, static_cast<int>(target->text.length) + 1);
  v->focusNext = text[static_cast<size_t>(row)] + 1;
  lexraise(v, REFRESH_ROWS);
  if (unchanged && v->cursorColumn == oldColumn && v->cursorPosition == oldPosition) {
    if (down && target == lastElement(v->document)) downtolastline = 1;
    return 1;
  }
  return 0;
}

int scroll(DocView* v, char* parameters, bool keepRow) {
  downtolastline = 0;
  Document* d = v->document;
  if (noElements(d) || (v->entryFlags & 0x10)) return -4;
  std::string work;
  try {
    work = parameters ? parameters : "";
  } catch (const std::bad_alloc&) {
    message(v, 321, {"QLSCROLL"});
    return -8;
  }
  char direction = 0;
  bool screen = false;
  int count = 1;
  for (;;) {
    const char* p = SkipLeadingBlanks(work.c_str());
    if (!*p) break;
    std::string word(p, SkipToNextBlank(p));
    std::string upperWord = word;
    UpStrNls(upperWord.data());
    work = SkipLeadingBlanks(SkipToNextBlank(p));
    if (upperWord == "UP" || upperWord == "DOWN" || upperWord == "LEFT" || upperWord == "RIGHT") {
      if (direction) {
        std::string given = parameters ? parameters : "";
        message(v, 238, {given.c_str(), "SCROLL"});
        return -1;
      }
      direction = upperWord[0];
    } else if (upperWord == "SCREEN") {
      screen = true;
    } else {
      numerr = 0;
      bool digits = word.find_first_not_of("0123456789") == std::string::npos;
      long value = digits ? atonuml(word.c_str()) : 0;
      if (!digits || numerr || value < 1 || value > 1000000) {
        std::string w = word.substr(0, 30);
        message(v, 54, {w.c_str()});
        return -1;
      }
      count = static_cast<int>(value);
    }
  }
  if (!direction) direction = 'D';
  if (direction == 'L' || direction == 'R') {
    int textCols = v->windowColumns - v->prefixDisplayFormat.prefixWidth;
    int amount = screen ? std::max(1, textCols - count) : count;
    if (direction == 'L') amount = -amount;
    amount *= std::max(1, v->horizScroll);
    int windowColumn = std::max(1, v->cursorWindowColumn);
    int offset = std::max(0, v->horizontalOffset + amount);
    Element* e = v->currentElement;
    int oldColumn = v->cursorColumn, oldPosition = v->cursorPosition;
    if (windowColumn + offset > 2500) {
      message(v, 25, {"SCROLL", "2500"});
      v->horizontalOffset = std::max(0, 2499 - windowColumn);
      lexraise(v, REFRESH_ROWS);
      return -1;
    }
    v->horizontalOffset = offset;
    v->cursorColumn = std::min(2500, windowColumn + offset);
    v->cursorPosition = std::min<int>(v->cursorColumn, e ? static_cast<int>(e->text.length) + 1 : 1);
    v->columnCarry = 0;
    lexraise(v, REFRESH_ROWS);
    return v->currentElement == e && v->cursorColumn == oldColumn && v->cursorPosition == oldPosition
               ? 1
               : 0;
  }
  return vertical(v, direction == 'D', count, screen, keepRow);
}
}  // namespace

extern "C" int qltop(DocView* v, char*) {
  Document* d = v->document;
  Element* first = firstElement(d);
  if (!first || noElements(d)) return 0;
  v->columnCarry = 0;
  int start = lexstartcolumn(d, first);
  if (v->currentElement == first && v->cursorColumn == start) return 1;
  v->currentElement = first;
  v->cursorColumn = v->cursorPosition = start;
  lexraise(v, REFRESH_ROWS);
  return 0;
}

extern "C" int qlbotto(DocView* v, char*) {
  Document* d = v->document;
  Element* last = lastElement(d);
  if (!last || noElements(d)) return 0;
  v->columnCarry = 0;
  int end = static_cast<int>(last->text.length) + 1;
  if (v->currentElement == last && v->cursorColumn == end) return 1;
  v->currentElement = last;
  v->cursorColumn = v->cursorPosition = end;
  lexraise(v, REFRESH_ROWS);
  return 0;
}

extern "C" int qlbegin(DocView* v, char*) {
  Document* d = v->document;
  if (noElements(d) || !v->currentElement) return 1;
  v->entryFlags |= 0x01;
  Element* e = v->currentElement;
  if (e->flags & ELEM_TOP) e = firstElement(d);
  while (flowsOn(e) && e->prev && !(e->prev->flags & ELEM_TOP) && !endsParagraph(e->prev))
    e = e->prev;
  moveTo(v, e);
  lexraise(v, REFRESH_VIEW);
  return 0;
}

extern "C" int qlend(DocView* v, char*) {
  Document* d = v->document;
  if (noElements(d) || !v->currentElement) return 1;
  v->entryFlags |= 0x01;
  Element* e = v->currentElement;
  if (e->flags & ELEM_TOP) e = firstElement(d);
  if (!endsParagraph(e))
    while (e->next && flowsOn(e->next)) {
      e = e->next;
      if (endsParagraph(e)) break;
    }
  v->currentElement = e;
  v->cursorColumn = v->cursorPosition = static_cast<int>(e->text.length) + 1;
  lexraise(v, REFRESH_ROWS);
  return 0;
}

extern "C" int qlnext(DocView* v, char* parameters) { return nextPrev(v, parameters, true); }
extern "C" int qlprev(DocView* v, char* parameters) { return nextPrev(v, parameters, false); }

extern "C" int lexscroll(DocView* v, char* parameters) { return scroll(v, parameters, false); }

extern "C" int qlscroll(DocView* v, char* parameters) { return scroll(v, parameters, true); }

extern "C" int qlfocus(DocView* v, char*) {
  lexrefresh(v);
  int rows = lexwindowrows(v);
  std::vector<int> text;
  for (int r = 0; r < rows; ++r)
    if (v->rowKinds[r] == '1') text.push_back(r);
  if (text.empty()) {
    for (int r = 0; r < rows; ++r) text.push_back(r);
  }
  int n = static_cast<int>(text.size());
  int k = v->focusRow > 0 ? v->focusRow - 1 : v->focusRow < 0 ? n + v->focusRow : (n - 1) / 2;
  k = std::clamp(k, 0, std::max(0, n - 1));
  if (n) v->focusNext = text[static_cast<size_t>(k)] + 1;
  v->entryFlags |= 0x01;
  lexraise(v, REFRESH_VIEW);
  return 0;
}

extern "C" int qlsshow(DocView* view, char*) { return lexsshow(view); }
