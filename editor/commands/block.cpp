// BLOCK: marking, extending, finding and clearing the editor's one block, and the dispatch of
// its operations; the steps the operations share.
#include "commands/block.h"
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/seams.h"
#include "model/internal.h"
#include "screen/screen.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace block {

Anchor& anchor() {
  static Anchor a;
  return a;
}

Element* anchorElement() {
  if (!rp || !rp->blockType || !rp->blockDocument) return nullptr;
  return anchor().atLast ? rp->blockLast : rp->blockFirst;
}

bool readOnly(const DocView* v) {
  return (v->viewFlags & (VIEW_READONLY | VIEW_READONLYFILE)) != 0;
}

int fail(DocView* view, int number, const std::vector<std::string>& inserts, int rc) {
  std::vector<const char*> ins;
  for (const std::string& s : inserts) ins.push_back(s.c_str());
  lexmsgn(view, number, static_cast<int>(ins.size()), ins.data());
  if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
  return rc;
}

int badOption(DocView* view, const char* word, const char* subcommand) {
  std::string w(word);
  if (w.size() > 50) w.resize(50);
  return fail(view, 194, {w, std::string("BLOCK ") + subcommand}, -1);
}

int noBlock(DocView* view, const char* subcommand) { return fail(view, 198, {subcommand}, -2); }

void pendingCheckpoint(DocView* view) { lexpendingcheck(view, true); }

std::string textOf(const Element* e) { return std::string(lexstrc(e->text), e->text.length); }

bool hasFonts(const Element* e) { return e->fonts.length != 0; }

std::string fontsOf(const Element* e) {
  std::string f(lexstrc(e->fonts), e->fonts.length);
  char letter = e->defaultFont ? e->defaultFont : 'A';
  if (f.size() < e->text.length) f.append(e->text.length - f.size(), letter);
  f.resize(e->text.length);
  return f;
}

int replace(DocView* view, Element* e, std::string_view text, std::string_view fonts,
            int column, int count, int kind) {
  Document* d = view->document;
  bool detach = d->textMode != 1;
  MarkNode* marks = detach ? static_cast<MarkNode*>(e->markList) : nullptr;
  if (detach) e->markList = nullptr;
  int rc = lexputtextn(text.data() ? text.data() : "", text.size(), view, e, 0, 0);
  if (rc >= 0 && (!fonts.empty() || e->fonts.length)) {
    // The font string follows the text as the text operation kept it.
    std::string f(fonts);
    if (!f.empty()) f.resize(e->text.length, e->defaultFont ? e->defaultFont : 'A');
    int frc = lexputfont(nullptr, f.c_str(), view, e);
    if (frc < 0) rc = frc;
  }
  if (detach) {
    e->markList = marks;
    if (marks && count > 0) lexmarkshift(view, e, column, count, kind);
  }
  return rc;
}

void changePoint(DocView* view, Element* e, int column) {
  if (view->document->undoStore && e) undorecordcursor(view, e, column);
}

void columns(Element* e, int& first, int& last) {
  int length = static_cast<int>(e->text.length);
  switch (rp->blockType) {
    case 1:
      first = 1;
      last = length;
      break;
    case 2:
      first = rp->blockFirstColumn;
      last = rp->blockLastColumn;
      break;
    default:
      first = e == rp->blockFirst ? rp->blockFirstColumn : 1;
      last = e == rp->blockLast ? rp->blockLastColumn - (rp->blockType == 4 ? 1 : 0) : length;
      break;
  }
  if (first < 1) first = 1;
  if (rp->blockType != 1 && lexisdbcs()) {
    if (lexelembytetype(e, first) == 2) ++first;
    if (last <= length && lexelembytetype(e, last) == 1) ++last;
  }
}

void repaintRows() {
  if (!rp || !rp->blockDocument) return;
  for (DocView* v = rp->blockDocument->views; v; v = v->next) lexmarkblockrows(v);
}

void refreshViews(Document* d, uint8_t level) {
  for (DocView* v = d->views; v; v = v->next) {
    fixupDBCSpos(v);
    lexmarkblockrows(v);
    lexraise(v, static_cast<RefreshLevel>(level));
  }
}

int pad(DocView* view) {
  if (rp->blockType != 3 && rp->blockType != 4) return 0;
  int a = lexepad(view, rp->blockFirst, rp->blockFirstColumn - 1);
  if (a < 0) return a;
  int last = rp->blockLastColumn - (rp->blockType == 4 ? 1 : 0);
  int b = lexepad(view, rp->blockLast, last);
  if (b < 0) return b;
  return std::max(a, b);
}

std::vector<Element*> elements() {
  std::vector<Element*> list;
  if (!rp || !rp->blockType || !rp->blockFirst) return list;
  for (Element* e = rp->blockFirst; e; e = e->next) {
    list.push_back(e);
    if (e == rp->blockLast) break;
  }
  return list;
}

}  // namespace block

using namespace block;

namespace {

void setFlags(Element* first, Element* last, bool on) {
  for (Element* e = first; e; e = e->next) {
    if (on)
      e->flags |= ELEM_INBLOCK;
    else
      e->flags &= static_cast<uint8_t>(~ELEM_INBLOCK);
    if (e == last) break;
  }
}

bool hasElements(const Document* d) { return d->top && d->top->next; }

// A type word of MARK: at least four characters and a leading part of the keyword.
bool typeWord(const std::string& word, const char* keyword) {
  return word.size() >= 4 && word.size() <= std::strlen(keyword) &&
         std::strncmp(word.c_str(), keyword, word.size()) == 0;
}

bool wordChar(const Document* d, unsigned char c) { return d->wordCharacters[c] != 0; }

// MARK WORD on a new block: the word at or after the cursor, else the one before it.
int markWord(DocView* view, int type) {
  Document* d = view->document;
  Element* e = view->currentElement;
  const char* t = lexstrc(e->text);
  int length = static_cast<int>(e->text.length);
  int at = std::min(std::max(view->cursorColumn, 1), length + 1);  // 1-based
  int first = 0;
  for (int i = at; i <= length; ++i)
    if (wordChar(d, static_cast<unsigned char>(t[i - 1]))) {
      first = i;
      break;
    }
  if (first) {
    // The cursor may stand inside the word: its start lies further left.
    while (first > 1 && wordChar(d, static_cast<unsigned char>(t[first - 2]))) --first;
  } else {
    int i = std::min(at - 1, length);
    while (i >= 1 && !wordChar(d, static_cast<unsigned char>(t[i - 1]))) --i;
    if (i < 1) return fail(view, 590, {}, -6);
    while (i > 1 && wordChar(d, static_cast<unsigned char>(t[i - 2]))) --i;
    first = i;
  }
  int last = first;
  while (last < length && wordChar(d, static_cast<unsigned char>(t[last]))) ++last;
  if (lexisdbcs() && lexbytetype(t, length, last) == 1 && last < length) ++last;
  e->flags |= ELEM_INBLOCK;
  rp->blockType = type;
  rp->blockDocument = d;
  rp->blockView = view;
  rp->blockFirst = rp->blockLast = e;
  rp->blockFirstColumn = first;
  rp->blockLastColumn = type == 4 ? last + 1 : last;
  rp->blockAnchorColumn = rp->blockLastColumn;
  anchor().set = true;
  anchor().atLast = false;
  view->cursorColumn = view->cursorPosition = first;
  lexraise(view, REFRESH_ROW);
  return 0;
}

// GROUP: the element and those that belong to its group by their true numbers.
Element* groupEnd(DocView* view, Element* start) {
  constexpr uint32_t ABSOLUTE = 0x01, AFTER = 0x02, BEFORE = 0x04;  // format bits
  int32_t base = lextrue2(view, start);
  int32_t running = base;
  Element* last = start;
  for (Element* e = start; e->next;) {
    if (e->flags4 & AFTER) running += e->trueStep;
    Element* n = e->next;
    if (n->flags4 & BEFORE) running += n->trueNumber;
    if (n->flags4 & ABSOLUTE) running = n->trueNumber;
    bool joins = running > base || !(n->flags4 & (ABSOLUTE | BEFORE | AFTER));
    if (!joins) break;
    last = e = n;
  }
  return last;
}

int mark(DocView* view, char* rest, bool toggle) {
  Document* d = view->document;
  if (!hasElements(d)) return -4;
  int type = 0;
  bool group = false, word = false, all = false, clear = false;
  char w[40];
  while (!allblnk(rest)) {
    lexpars(rest, 'W', w);
    std::string s = w;
    if (typeWord(s, "ELEMENT")) {
      type = 1;
    } else if (typeWord(s, "RECTANGLE")) {
      type = 2;
    } else if (typeWord(s, "CHARACTER")) {
      type = 3;
    } else if (typeWord(s, "STREAM")) {
      type = 4;
    } else if (typeWord(s, "CLEAR")) {
      clear = true;
    } else if (s == "GROUP") {
      type = 1;
      group = true;
    } else if (s == "WORD") {
      word = true;
      type = rp->blockDefaultType == 3 ? 3 : 4;
    } else if (s == "ALL") {
      all = true;
    } else {
      if (s.size() > 50) s.resize(50);
      return fail(view, 194, {s, "BLOCK SET/MARK"}, -1);
    }
  }
  repaintRows();
  if (clear || word) blockclear();
  if (!type) {
    type = rp->blockType ? rp->blockType : rp->blockDefaultType;
    if (type < 1 || type > 4) type = 4;
  }
  if (type == 2 && (view->viewFlags & VIEW_FORMATTER)) return fail(view, 214, {}, -6);
  Element* current = view->currentElement;
  // The top sentinel holds no text to mark.
  if (!all && (!current || (current->flags & ELEM_TOP))) return -4;
  int column = std::max(view->cursorColumn, 1);
  bool exists = rp->blockType && rp->blockDocument;
  if (exists && (rp->blockDocument != d || rp->blockType != type ||
                 (type == 4 && rp->blockView != view))) {
    blockclear();
    exists = false;
  }
  if (!exists) {
    rp->blockAnchorColumn = column;
    anchor().set = true;
    anchor().atLast = false;
  }
  if (all) {
    if (exists) setFlags(rp->blockFirst, rp->blockLast, false);
    rp->blockType = 1;
    rp->blockDocument = d;
    rp->blockView = view;
    rp->blockFirst = d->top->next;
    rp->blockLast = d->bottom;
    rp->blockFirstColumn = rp->blockLastColumn = rp->blockAnchorColumn = 0;
    anchor() = Anchor{true, false};
    blockprep(view);
  } else if (!exists) {
    if (word) {
      int rc = markWord(view, type);
      if (rc < 0) return rc;
    } else {
      current->flags |= ELEM_INBLOCK;
      rp->blockType = type;
      rp->blockDocument = d;
      rp->blockView = view;
      rp->blockFirst = rp->blockLast = current;
      rp->blockFirstColumn = rp->blockLastColumn = type == 1 ? 0 : column;
      if (type == 1) rp->blockAnchorColumn = 0;
      if (group) rp->blockLast = groupEnd(view, current);
      blockprep(view);
    }
  } else {
    Element* a = anchorElement();
    if (toggle && (current == rp->blockFirst || current == rp->blockLast) &&
        (type == 1 || (current == rp->blockFirst && column == rp->blockFirstColumn) ||
         (current == rp->blockLast && column == rp->blockLastColumn))) {
      blockclear();
      return 0;
    }
    if (!(d->docOptions2 & DOC2_NUMBERED)) number_elements(d);
    setFlags(rp->blockFirst, rp->blockLast, false);
    int ac = rp->blockAnchorColumn;
    bool cursorFirst = current->number < a->number;
    rp->blockFirst = cursorFirst ? current : a;
    rp->blockLast = cursorFirst ? a : current;
    if (type == 1) {
      rp->blockFirstColumn = rp->blockLastColumn = rp->blockAnchorColumn = 0;
    } else if (type == 2 || current == a) {
      rp->blockFirstColumn = std::min(column, ac);
      rp->blockLastColumn = std::max(column, ac);
    } else if (cursorFirst) {
      rp->blockFirstColumn = column;
      rp->blockLastColumn = ac;
    } else {
      rp->blockFirstColumn = ac;
      rp->blockLastColumn = column;
    }
    anchor().atLast = cursorFirst && rp->blockFirst != rp->blockLast;
    blockprep(view);
  }
  view->viewFlags0 |= VIEW0_BLOCK;
  return 0;
}

int find(DocView* view, char* rest) {
  char w[40];
  bool end = false;
  while (!allblnk(rest)) {
    lexpars(rest, 'W', w);
    if (std::strcmp(w, "END") != 0) {
      std::string s = w;
      if (s.size() > 50) s.resize(50);
      return fail(view, 194, {s, "BLOCK FIND"}, -1);
    }
    end = true;
  }
  if (!rp->blockType || !rp->blockDocument) return noBlock(view, "FIND");
  if (rp->blockDocument != view->document) {
    char line[32];
    std::snprintf(line, sizeof line, "DOCNUM %u", rp->blockDocument->docNum);
    lexgodoc(view, line, 1);
    view = rp->blockDocument->views;
  }
  if (rp->blockType == 4 && lexviewalive(rp->blockView) && rp->blockView != view &&
      rp->blockView->document == view->document) {
    char line[32];
    std::snprintf(line, sizeof line, "VIEWNUM %u", rp->blockView->viewNum);
    lexgoview(view, line);
    view = rp->blockView;
  }
  Element* e = end ? rp->blockLast : rp->blockFirst;
  int column;
  if (rp->blockType == 1)
    column = end ? static_cast<int>(e->text.length) + 1 : 1;
  else
    column = end ? rp->blockLastColumn : rp->blockFirstColumn;
  view->currentElement = e;
  view->cursorColumn = view->cursorPosition = std::max(column, 1);
  fixupDBCSpos(view);
  lexraise(view, REFRESH_ROW);
  return 0;
}

}  // namespace

extern "C" Element* blockprep(DocView* view) {
  if (!rp || !rp->blockType || !rp->blockFirst) return nullptr;
  setFlags(rp->blockFirst, rp->blockLast, true);
  if (!anchor().set) {
    anchor().set = true;
    bool atEnd = view && view->currentElement == rp->blockFirst &&
                 view->cursorColumn == rp->blockFirstColumn;
    anchor().atLast = atEnd && rp->blockFirst != rp->blockLast;
    rp->blockAnchorColumn = atEnd ? rp->blockLastColumn : rp->blockFirstColumn;
  }
  return rp->blockFirst;
}

extern "C" void blockclear() {
  if (!rp || !rp->blockType) return;
  repaintRows();
  if (rp->blockDocument && rp->blockFirst) setFlags(rp->blockFirst, rp->blockLast, false);
  rp->blockType = 0;
  rp->blockDocument = nullptr;
  rp->blockView = nullptr;
  rp->blockFirst = rp->blockLast = nullptr;
  rp->blockAnchorColumn = 0;
  anchor() = Anchor{};
}

extern "C" void blockfollow(DocView* view) {
  if (!rp || rp->blockType != 4 || rp->blockView != view || !view) return;
  Element* a = anchorElement();
  Element* moving = a == rp->blockFirst ? rp->blockLast : rp->blockFirst;
  if (rp->blockFirst == rp->blockLast) moving = rp->blockFirst;
  int column = rp->blockAnchorColumn == rp->blockFirstColumn ? rp->blockLastColumn
                                                              : rp->blockFirstColumn;
  if (view->currentElement != moving || view->cursorColumn != column ||
      (view->window && view->cursorWindowColumn < 1)) {
    blockclear();
    lexraise(view, REFRESH_VIEW);
  }
}

extern "C" int qlblock(DocView* view, char* parameters) {
  try {
    std::string copy = parameters ? parameters : "";
    std::vector<char> work(copy.begin(), copy.end());
    work.push_back(0);
    char* rest = work.data();
    char w[40];
    lexpars(rest, 'W', w);
    std::string sub = w;
    int rc;
    if (sub.empty() || sub == "MARK")
      rc = mark(view, rest, false);
    else if (sub == "SET")
      rc = mark(view, rest, true);
    else if (sub == "COPY" || sub == "MOVE")
      rc = block::copy(view, rest, sub == "MOVE");
    else if (sub == "DELETE")
      rc = block::remove(view, rest);
    else if (sub == "FILL")
      rc = block::fill(view, rest);
    else if (sub == "FIND")
      rc = find(view, rest);
    else if (sub == "OVERLAY")
      rc = block::overlay(view, rest);
    else if (sub == "SHIFT")
      rc = block::shift(view, rest);
    else if (sub == "UPPER" || sub == "LOWER")
      rc = block::changeCase(view, rest, sub == "UPPER");
    else if (sub == "CLEAR") {
      if (!rp->blockType) return 2;
      blockclear();
      rc = 0;
    } else {
      if (sub.size() > 50) sub.resize(50);
      return fail(view, 194, {sub, "BLOCK"}, -1);
    }
    if (rc >= 0) repaintRows();
    return rc;
  } catch (const std::bad_alloc&) {
    return fail(view, 321, {"QLBLOCK"}, -8);
  }
}
