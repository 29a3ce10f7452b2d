// The block operations that put the block somewhere else: COPY, MOVE and OVERLAY.
#include "commands/block.h"
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "model/internal.h"
#include "screen/screen.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace block;

namespace {

char padOf(const Document* d) { return d->padCharacter ? d->padCharacter : ' '; }
char letterOf(const Element* e) { return e->defaultFont ? e->defaultFont : 'A'; }

bool sharedParser(const Document* target, const Document* source) {
  return target->parserName && !allblnk(target->parserName) && source->parserName &&
         std::strcmp(target->parserName, source->parserName) == 0;
}

// The properties a copy takes from its source when both documents share a parser.
void carry(DocView* view, Element* from, Element* to) {
  to->defaultFont = from->defaultFont;
  if (hasFonts(from)) lexputfont(nullptr, fontsOf(from).c_str(), view, to);
  to->flags3 = static_cast<uint8_t>((to->flags3 & ~ELEM3_MESSAGE) | (from->flags3 & ELEM3_MESSAGE));
  to->trueNumber = from->trueNumber;
  to->trueStep = from->trueStep;
  to->flags4 = (to->flags4 & ~0x3FFu) | (from->flags4 & 0x3FFu);
  if (lexisshow(from)) {
    lexsetclass(view->document, to, from->classMask);
    to->flags2 = static_cast<uint8_t>((to->flags2 & ~ELEM2_SHOWKIND) | (from->flags2 & ELEM2_SHOWKIND));
    lexshowchanged(view->document, to);
  }
}

// The view in which the source block is deleted after a MOVE.
DocView* sourceView(DocView* view) {
  if (rp->blockDocument == view->document && (rp->blockType != 4 || rp->blockView == view))
    return view;
  if (rp->blockType == 4 && lexviewalive(rp->blockView)) return rp->blockView;
  return rp->blockDocument->views;
}

// The copy becomes the block.
void becomeBlock(DocView* view, Element* first, Element* last, int fc, int lc, bool anchorAtEnd) {
  int type = rp->blockType;
  for (Element* e : elements()) e->flags &= static_cast<uint8_t>(~ELEM_INBLOCK);
  rp->blockType = type;
  rp->blockDocument = view->document;
  rp->blockView = view;
  rp->blockFirst = first;
  rp->blockLast = last;
  rp->blockFirstColumn = fc;
  rp->blockLastColumn = lc;
  anchor() = Anchor{true, anchorAtEnd && first != last};
  rp->blockAnchorColumn = anchorAtEnd ? lc : fc;
  blockprep(view);
}

void dropAll() {
  for (Element* e : elements()) e->flags &= static_cast<uint8_t>(~ELEM_INBLOCK);
  rp->blockType = 0;
  rp->blockDocument = nullptr;
  rp->blockView = nullptr;
  rp->blockFirst = rp->blockLast = nullptr;
  anchor() = Anchor{};
}

// The target rows from `current` on, one per source element; the document's end gets empty
// elements where it has too few.
int targetRows(DocView* view, Element* current, size_t count, std::vector<Element*>& rows) {
  Document* td = view->document;
  Element* row = current;
  for (size_t i = 0; i < count; ++i) {
    if (!row) {
      int r = lexinsert2("", view, td->bottom, 0, nullptr, 0);
      if (r < 0) return r;
      row = td->bottom;
      lexraise(view, REFRESH_VIEW);
    }
    rows.push_back(row);
    row = row->next;
  }
  return 0;
}

// Columns s .. s + width - 1 of each source element with their font letters, the block
// document's pad character where an element is shorter. Taken before any row is written, so
// that rows of the block that are also target rows give their old text.
void columnStrips(const std::vector<Element*>& source, int s, int width, char pad,
                  std::vector<std::string>& strips, std::vector<std::string>& stripFonts) {
  for (Element* e : source) {
    std::string text = textOf(e), fonts = fontsOf(e);
    std::string strip, pf;
    for (int c = s; c < s + width; ++c) {
      bool in = c <= static_cast<int>(text.size());
      strip.push_back(in ? text[static_cast<size_t>(c - 1)] : pad);
      pf.push_back(in ? fonts[static_cast<size_t>(c - 1)] : letterOf(e));
    }
    strips.push_back(strip);
    stripFonts.push_back(pf);
  }
}

int copyElements(DocView* view, bool move, bool before, bool clear, bool shared, bool atEnd) {
  Document* td = view->document;
  Element* current = view->currentElement;
  Element* after = !current ? nullptr : before ? current->prev : current;
  if (before && current && (current->flags & ELEM_TOP)) after = nullptr;
  if (!after || (td == rp->blockDocument && (after->flags & ELEM_INBLOCK) && after->next &&
                 (after->next->flags & ELEM_INBLOCK)))
    return fail(view, 197, {}, -3);
  DocView* sv = sourceView(view);
  Element* src = rp->blockFirst;
  Element* end = rp->blockLast;
  Element* prevNew = after;
  Element* firstNew = nullptr;
  int rc = 0;
  while (src) {
    bool isEnd = src == end;
    // What goes with a moved element is known before its copy lands after it.
    std::vector<Element*> gone = move ? withAttached(src) : std::vector<Element*>{src};
    Element* next = gone.back()->next;
    if (move && std::find(gone.begin(), gone.end(), end) != gone.end()) isEnd = true;
    src->flags &= static_cast<uint8_t>(~ELEM_INBLOCK);
    int r = lexinsert2(textOf(src).c_str(), view, prevNew, 0, nullptr, 0);
    // A CREATING command may have ended the document: nothing of it is touched then.
    if (r < 0 && !lexviewalive(view)) return r;
    if (r < 0) {
      src->flags |= ELEM_INBLOCK;
      rp->blockFirst = src;
      return r;
    }
    rc = std::max(rc, r);
    Element* n = prevNew->next;
    n->flags &= static_cast<uint8_t>(~ELEM_INBLOCK);
    if (shared) carry(view, src, n);
    if (!firstNew) firstNew = n;
    prevNew = n;
    if (move) {
      for (Element* g : gone) g->flags &= static_cast<uint8_t>(~ELEM_INBLOCK);
      r = deleteElements(sv, gone);
      if (r < 0) {
        rp->blockType = 0;
        rp->blockDocument = nullptr;
        return r;
      }
    }
    src = isEnd ? nullptr : next;
  }
  changePoint(view, firstNew, 1);
  if (clear) {
    rp->blockFirst = firstNew;
    rp->blockLast = prevNew;
    dropAll();
  } else {
    rp->blockFirst = rp->blockLast = nullptr;
    rp->blockDocument = td;
    becomeBlock(view, firstNew, prevNew, 0, 0, atEnd);
  }
  return rc;
}

// RECTANGLE, or CHARACTER and STREAM within one element: the columns are inserted at the cursor
// of as many rows as the block has.
int copyColumns(DocView* view, bool move, bool before, bool clear, bool shared, bool atEnd,
                const char* sub) {
  Document* td = view->document;
  Document* sd = rp->blockDocument;
  Element* current = view->currentElement;
  std::vector<Element*> source = elements();
  int type = rp->blockType;
  int s, t;
  columns(source.front(), s, t);
  int width = t - s + 1;
  if (lexisshow(current)) return fail(view, 192, {sub}, -5);
  if (static_cast<int>(current->text.length) + width > kTextMax) return fail(view, 224, {sub}, -6);
  int k = view->cursorColumn;
  if (!before) k += (lexisdbcs() && lexelembytetype(current, k) == 1) ? 2 : 1;
  bool sameDoc = td == sd;
  if (move && sameDoc && source.size() == 1 && current == source.front() && k >= s && k <= t)
    return fail(view, 222, {}, -3);
  if (move && sameDoc && source.size() > 1) {
    // Refused before any missing target row is added: a refusal changes nothing. A row still
    // to be added is never a block row.
    Element* last = current;
    for (size_t i = 1; i < source.size() && last; ++i) last = last->next;
    if ((current->flags & ELEM_INBLOCK) || (last && (last->flags & ELEM_INBLOCK)))
      return fail(view, 222, {}, -3);
  }
  std::vector<Element*> rows;
  if (int r = targetRows(view, current, source.size(), rows); r < 0) return r;
  std::vector<std::string> strips, stripFonts;
  columnStrips(source, s, width, padOf(sd), strips, stripFonts);
  int rc = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    Element* e = rows[i];
    std::string text = textOf(e);
    bool fonted = hasFonts(e) || (shared && hasFonts(source[i]));
    std::string fonts = fonted ? fontsOf(e) : "";
    if (static_cast<int>(text.size()) < k - 1) {
      if (fonted) fonts.resize(static_cast<size_t>(k - 1), letterOf(e));
      text.resize(static_cast<size_t>(k - 1), padOf(td));
    }
    text.insert(static_cast<size_t>(k - 1), strips[i]);
    if (fonted)
      fonts.insert(static_cast<size_t>(k - 1),
                   shared ? stripFonts[i] : std::string(strips[i].size(), letterOf(e)));
    if (text.size() > static_cast<size_t>(kTextMax)) {
      rc = fail(view, 224, {sub}, -6);
      break;
    }
    int r = replace(view, e, text, fonts, k, width, 1);
    if (r < 0) {
      rc = r;
      break;
    }
    rc = std::max(rc, r);
  }
  for (Element* e : source) e->flags &= static_cast<uint8_t>(~ELEM_INBLOCK);
  if (rc < 0) {
    blockprep(view);
    return rc;
  }
  if (move) {
    if (sameDoc && source.size() == 1 && current == source.front() && k < s) {
      rp->blockFirstColumn += width;
      rp->blockLastColumn += width;
    }
    for (Element* e : source) e->flags |= ELEM_INBLOCK;
    char none[1] = "";
    int r = remove(sourceView(view), none);
    if (r < 0) return r;
    // Moved to its right within one element: the removed columns pulled the copy left.
    if (sameDoc && source.size() == 1 && current == source.front() && k > t) k -= width;
  }
  changePoint(view, current, k);
  int lc = k + width - 1;
  if (lexisdbcs() && lexelembytetype(current, lc) == 2) --lc;
  if (type == 4) ++lc;
  if (clear) {
    dropAll();
  } else {
    rp->blockType = type;
    becomeBlock(view, current, rows.back(), k, lc, atEnd);
    view->currentElement = current;
    view->cursorColumn = view->cursorPosition = k;
  }
  return rc;
}

// CHARACTER or STREAM over two or more elements: the target element is split at the cursor
// and the block's text goes between its parts.
int copyStream(DocView* view, bool move, bool before, bool clear, bool shared, bool atEnd,
               const char* sub) {
  Document* td = view->document;
  Document* sd = rp->blockDocument;
  Element* target = view->currentElement;
  int type = rp->blockType;
  int e = rp->blockLastColumn - (type == 4 ? 1 : 0);
  int c = before ? view->cursorColumn - 1
                 : view->cursorColumn + ((lexisdbcs() && lexelembytetype(target, view->cursorColumn) == 1) ? 1 : 0);
  c = std::max(c, 0);
  if (td == sd && (target->flags & ELEM_INBLOCK) &&
      (target != rp->blockFirst || c >= rp->blockFirstColumn) &&
      (target != rp->blockLast || c < e))
    return fail(view, 196, {}, -3);
  if (lexisshow(target)) return fail(view, 192, {sub}, -5);
  int after = std::max(0, static_cast<int>(target->text.length) - c);
  if (c + 1 + static_cast<int>(rp->blockFirst->text.length) > kTextMax ||
      static_cast<int>(rp->blockLast->text.length) + after > kTextMax)
    return fail(view, 224, {sub}, -6);
  DocView* sv = sourceView(view);
  int p = pad(sv);
  if (p < 0) return p;
  bool targetWasLast = td == sd && target == rp->blockLast;
  bool joins = (rp->blockFirst->flags2 & ELEM2_SHOWKIND) == (rp->blockLast->flags2 & ELEM2_SHOWKIND);
  int oldFirstColumn = rp->blockFirstColumn;
  int r = lexepad(view, target, c);
  if (r < 0) return r;
  r = splitelement(view, target, c);
  if (r < 0) return r;
  Element* split = target->next;
  // The split may have moved the block's ends: read them again.
  std::vector<Element*> source = elements();
  Element* first = rp->blockFirst;
  Element* last = rp->blockLast;
  int fc = rp->blockFirstColumn;
  e = rp->blockLastColumn - (type == 4 ? 1 : 0);
  std::string ft = textOf(first), ff = fontsOf(first);
  std::string lt = textOf(last), lf = fontsOf(last);
  size_t from = std::min(static_cast<size_t>(fc - 1), ft.size());
  size_t upto = std::min(static_cast<size_t>(std::max(e, 0)), lt.size());
  struct Strip {
    std::string text, fonts;
    Element* from;
  };
  std::vector<Strip> middle;
  for (size_t i = 1; i + 1 < source.size(); ++i)
    middle.push_back({textOf(source[i]), fontsOf(source[i]), source[i]});
  int rc = 0;
  {
    std::string tt = textOf(target);
    bool fonted = hasFonts(target) || (shared && hasFonts(first));
    std::string tf = fonted ? fontsOf(target) : "";
    tt += ft.substr(from);
    if (fonted) tf += shared ? ff.substr(from) : std::string(ft.size() - from, letterOf(target));
    rc = replace(view, target, tt, tf);
    if (rc < 0) return rc;
  }
  {
    std::string st = lt.substr(0, upto) + textOf(split);
    bool fonted = hasFonts(split) || (shared && hasFonts(last));
    std::string sf;
    if (fonted) sf = (shared ? lf.substr(0, upto) : std::string(upto, letterOf(split))) + fontsOf(split);
    r = replace(view, split, st, sf);
    if (r < 0) return r;
    rc = std::max(rc, r);
    // Split off the block's first element, the block now starts after the copied last part.
    if (split == rp->blockFirst) rp->blockFirstColumn += static_cast<int>(upto);
    if (shared) carry(view, last, split);
  }
  Element* prev = target;
  for (Strip& m : middle) {
    r = lexinsert2(m.text.c_str(), view, prev, 0, nullptr, 0);
    if (r < 0) return r;
    prev = prev->next;
    prev->flags &= static_cast<uint8_t>(~ELEM_INBLOCK);
    if (shared) carry(view, m.from, prev);
  }
  target->flags &= static_cast<uint8_t>(~ELEM_INBLOCK);
  split->flags &= static_cast<uint8_t>(~ELEM_INBLOCK);
  for (Element* x : source) x->flags |= ELEM_INBLOCK;
  Element* newFirst = target;
  int newFirstColumn = c + 1;
  if (move) {
    char none[1] = "";
    Element* sourceFirst = rp->blockFirst;
    r = remove(sv, none);
    if (r < 0) return r;
    if (targetWasLast) {
      // The target was the block's last element: joined into the first, it starts there.
      newFirst = joins ? sourceFirst : target;
      newFirstColumn = joins ? oldFirstColumn + (c - e) : c - e + 1;
    }
  }
  changePoint(view, newFirst, newFirstColumn);
  if (clear) {
    dropAll();
  } else {
    if (!rp->blockType) rp->blockType = type;
    rp->blockFirst = rp->blockLast = nullptr;
    becomeBlock(view, newFirst, split, newFirstColumn, e + (type == 4 ? 1 : 0), atEnd);
  }
  return rc;
}

}  // namespace

namespace block {

int copy(DocView* view, char* rest, bool move) {
  const char* sub = move ? "MOVE" : "COPY";
  bool before = false, afterGiven = false, clear = false;
  char w[40];
  while (!allblnk(rest)) {
    lexpars(rest, 'W', w);
    if (!std::strcmp(w, "BEFORE"))
      before = true, afterGiven = false;
    else if (!std::strcmp(w, "AFTER"))
      afterGiven = true, before = false;
    else if (!std::strcmp(w, "CLEAR"))
      clear = true;
    else
      return badOption(view, w, sub);
  }
  if (!rp->blockType || !rp->blockDocument || !rp->blockFirst) return noBlock(view, sub);
  repaintRows();
  if (readOnly(view) || (move && rp->blockDocument->views && readOnly(rp->blockDocument->views)))
    return -5;
  if (rp->blockType == 2 && (view->viewFlags & VIEW_FORMATTER)) return fail(view, 214, {}, -6);
  if (rp->blockType != 1 && !before && !afterGiven) before = true;
  if (rp->blockDocument->views) pendingCheckpoint(rp->blockDocument->views);
  pendingCheckpoint(view);
  Document* td = view->document;
  Document* sd = rp->blockDocument;
  if (rp->blockType != 1 && (!td->top->next)) {
    int r = lexinsert2("", view, td->top, 0, nullptr, 0);
    if (r < 0) return r;
    view->currentElement = td->top->next;
    view->cursorColumn = view->cursorPosition = 1;
    before = true;
  }
  Element* current = view->currentElement;
  if (rp->blockType != 1 && (!current || (current->flags & ELEM_TOP)))
    return fail(view, 142, {std::string("BLOCK ") + sub}, -99);
  bool atEnd = anchorElement() == rp->blockLast &&
               rp->blockAnchorColumn == rp->blockLastColumn && rp->blockFirst != rp->blockLast;
  bool shared = sharedParser(td, sd);
  int rc;
  if (rp->blockType == 1)
    rc = copyElements(view, move, before, clear, shared, atEnd);
  else if (rp->blockType == 2 || rp->blockFirst == rp->blockLast)
    rc = copyColumns(view, move, before, clear, shared, atEnd, sub);
  else
    rc = copyStream(view, move, before, clear, shared, atEnd, sub);
  // A CREATING or DELETING command may have ended the view with its document.
  if (!lexviewalive(view)) return rc;
  ++td->layoutGeneration;
  if (move && sd != td) ++sd->layoutGeneration;
  refreshViews(td, REFRESH_VIEW);
  if (sd != td) refreshViews(sd, REFRESH_VIEW);
  if (rc == -6 && !(rp->windowFlags & WIN_FAILUREREPORTED)) fail(view, 224, {sub}, -6);
  return rc;
}

int overlay(DocView* view, char* rest) {
  bool transparent = false, clear = false, retain = false;
  char w[40];
  while (!allblnk(rest)) {
    lexpars(rest, 'W', w);
    if (!std::strcmp(w, "TRANSPARENT"))
      transparent = true;
    else if (!std::strcmp(w, "CLEAR"))
      clear = true;
    else if (!std::strcmp(w, "RETAIN"))
      retain = true;
    else
      return badOption(view, w, "OVERLAY");
  }
  if (!rp->blockType || !rp->blockDocument || !rp->blockFirst) return noBlock(view, "OVERLAY");
  if (rp->blockType == 3 || rp->blockType == 4) return fail(view, 136, {}, -6);
  repaintRows();
  if (rp->blockType == 2 && (view->viewFlags & VIEW_FORMATTER)) return fail(view, 214, {}, -6);
  Element* current = view->currentElement;
  if (!current || (current->flags & ELEM_TOP)) return fail(view, 142, {"BLOCK OVERLAY"}, -99);
  if (readOnly(view)) return -5;
  Document* td = view->document;
  Document* sd = rp->blockDocument;
  std::vector<Element*> source = elements();
  int s = 1, width = 0;
  if (rp->blockType == 2) {
    s = rp->blockFirstColumn;
    width = rp->blockLastColumn - rp->blockFirstColumn + 1;
  } else {
    for (Element* e : source) width = std::max<int>(width, e->text.length);
  }
  int k = rp->blockType == 2 ? view->cursorColumn : 1;
  if (k + width - 1 > 2501) return fail(view, 224, {"OVERLAY"}, -6);
  pendingCheckpoint(view);
  bool shared = sharedParser(td, sd);
  bool atEnd = anchorElement() == rp->blockLast && rp->blockFirst != rp->blockLast;
  std::vector<std::string> strips, stripFonts;
  if (rp->blockType == 1) {
    for (Element* e : source) {
      strips.push_back(textOf(e));
      stripFonts.push_back(fontsOf(e));
    }
  } else {
    columnStrips(source, s, width, padOf(sd), strips, stripFonts);
  }
  std::vector<Element*> rows;
  if (int r = targetRows(view, current, source.size(), rows); r < 0) return r;
  int rc = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    Element* e = rows[i];
    if (!retain) source[i]->flags &= static_cast<uint8_t>(~ELEM_INBLOCK);
    if (rc < 0) continue;
    std::string text = textOf(e);
    bool fonted = hasFonts(e) || (shared && hasFonts(source[i]));
    std::string fonts = fonted ? fontsOf(e) : "";
    const std::string& strip = strips[i];
    size_t need = static_cast<size_t>(k - 1) + strip.size();
    int padded = 0;
    if (text.size() < need) {
      padded = static_cast<int>(need - text.size());
      if (fonted) fonts.resize(need, letterOf(e));
      text.resize(need, padOf(td));
    }
    for (size_t j = 0; j < strip.size(); ++j) {
      size_t at = static_cast<size_t>(k - 1) + j;
      if (transparent && text[at] != ' ') continue;
      text[at] = strip[j];
      if (fonted && shared) fonts[at] = stripFonts[i][j];
    }
    int r = replace(view, e, text, fonts, static_cast<int>(text.size()) - padded + 1, padded, 1);
    if (r < 0) {
      rc = i == 0 ? r : rc;
      if (i == 0) break;
      rc = r;
      continue;
    }
    rc = std::max(rc, r);
  }
  if (rc < 0 && !retain)
    for (Element* e : source) e->flags &= static_cast<uint8_t>(~ELEM_INBLOCK);
  if (rc < 0) return rc;
  changePoint(view, current, k);
  if (clear) {
    for (Element* e : source) e->flags |= ELEM_INBLOCK;
    blockclear();
  } else if (!retain) {
    int lc = k + width - 1;
    if (lexisdbcs() && lexelembytetype(current, lc) == 2) --lc;
    int fc = rp->blockType == 1 ? 0 : k;
    if (rp->blockType == 1) lc = 0;
    becomeBlock(view, current, rows.back(), fc, lc, atEnd);
    view->currentElement = current;
    view->cursorColumn = view->cursorPosition = k;
  }
  for (DocView* v = td->views; v; v = v->next) {
    fixupDBCSpos(v);
    lexraise(v, REFRESH_VIEW);
  }
  return rc;
}

}  // namespace block
