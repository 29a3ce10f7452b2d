// The SELECT primitives and DELETEWORD: they start or extend the editor's block from the cursor,
// as shifted cursor keys select text, doing all their work through command lines (cursor
// scrolls, FIND, CURSORPOS and BLOCK) so that the block commands stay the block's only owner.
#include "commands/primops.h"

#include "commands/interpreter.h"
#include "commands/navigation.h"
#include "model/hooks.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace primops {
namespace {

enum Type { NONE = 0, ELEMENT = 1, RECTANGLE = 2, CHARACTER = 3, STREAM = 4 };

struct Position {
  int column;
  int32_t element;
};

int32_t numberOf(Document* d, Element* e) { return e ? lexelementnumber(d, e) : 0; }

Position here(DocView* v) { return {v->cursorColumn, numberOf(v->document, v->currentElement)}; }

// A command as the user would have typed it, so that "=" repeats it; a program of the command
// language alone, without the layer that types commands, runs it plainly.
int typed(DocView* v, const char* word, const std::string& parameters) {
  if (modelhooks.issueTyped) return modelhooks.issueTyped(v, word, parameters.c_str());
  return qlqli(v, (std::string(word) + " " + parameters).c_str());
}

// Goes to a position and marks it with the type (NONE marks nothing).
void goMark(DocView* v, Position p, int type) {
  if (!lexviewalive(v)) return;
  if (p.element != numberOf(v->document, v->currentElement)) {
    uint8_t level = v->refreshLevel;
    v->refreshLevel = REFRESH_ROW;
    typed(v, "find", "element " + std::to_string(p.element));
    if (!lexviewalive(v)) return;
    v->refreshLevel = std::max(level, v->refreshLevel);
  }
  int column = std::max(1, p.column);
  if (column != v->cursorColumn) typed(v, "cursorpos", std::to_string(column));
  static const char* const kMarks[] = {"", "MARK ELEMENT", "MARK RECTANGLE", "MARK CHARACTER",
                                       "MARK STREAM"};
  if (type >= ELEMENT && type <= STREAM && lexviewalive(v)) typed(v, "block", kMarks[type]);
}

bool plainFonts(const Element* e) {
  for (uint32_t k = 0; k < e->fonts.length; ++k)
    if (e->fonts.data[k] != '!') return false;
  return true;
}

bool hasWordChar(const Document* d, const Element* e) {
  for (uint32_t k = 0; k < e->text.length; ++k)
    if (d->wordCharacters[static_cast<unsigned char>(e->text.data[k])]) return true;
  return false;
}

bool blank(const Document* d, const Element* e) { return plainFonts(e) && !hasWordChar(d, e); }

// Moves with a command; true when the current element changed.
bool moved(DocView* v, const char* word, const char* parameters) {
  Element* before = v->currentElement;
  command(v, word, parameters);
  return lexviewalive(v) && v->currentElement != before;
}

bool shiftByteAt(const Document* d, const Element* e, int column) {
  if (d->textMode != 1 || column < 1 || column > length(e)) return false;
  char c = e->text.data[column - 1];
  return c == 0x1E || c == 0x1F;
}

struct Plan {
  bool clear = false;
  int type = NONE;
  Position anchor{}, target{};
  bool deleting = false;
};

// Clears, anchors and extends as the plan says; DELETEWORD then deletes the block.
void tail(DocView* v, const Plan& plan) {
  if (plan.clear) typed(v, "block", "CLEAR");
  if (!lexviewalive(v)) return;
  if (rp->blockType == NONE) goMark(v, plan.anchor, plan.type);
  if (plan.target.column != plan.anchor.column || plan.target.element != plan.anchor.element)
    goMark(v, plan.target, plan.type);
  if (plan.deleting && lexviewalive(v)) command(v, "BLOCK", "DELETE");
}

// The word of a font-coloured element from a column: its start is the previous word start,
// its end the end of the run of its font letter.
void colouredWord(DocView* v, Plan& plan, int column, Element* e) {
  Document* d = v->document;
  goMark(v, {column + 1, numberOf(d, e)}, NONE);
  CodeTokenPrev(d, v, 0);
  plan.anchor = here(v);
  // The word ends where the anchor's font letter does, in a later element when words run on.
  Element* at = v->currentElement;
  const int from = v->cursorColumn;
  const char letter = from >= 1 && from <= static_cast<int>(at->fonts.length)
                          ? at->fonts.data[from - 1]
                          : at->defaultFont;
  int end = FindWordEnd(v, at, from, letter);
  plan.target = {end + (plan.type == STREAM ? 1 : 0), numberOf(d, v->currentElement)};
  goMark(v, plan.anchor, NONE);
  tail(v, plan);
}

void selectWord(DocView* v, Plan& plan, Position old) {
  Document* d = v->document;
  Element* e = v->currentElement;
  int column = v->cursorColumn;
  while (blank(d, e) && moved(v, "PREV", "VISIBLE")) e = v->currentElement;
  if (!lexviewalive(v)) return;
  if (v->cursorColumn != column) column = length(e);
  while (blank(d, e) && moved(v, "NEXT", "VISIBLE")) {
    e = v->currentElement;
    column = 1;
  }
  if (!lexviewalive(v)) return;
  if (blank(d, e)) {
    goMark(v, old, NONE);
    return;
  }
  if (plainFonts(e)) {
    goMark(v, {column, numberOf(d, e)}, NONE);
    command(v, "BLOCK", "MARK WORD");
    return;
  }
  colouredWord(v, plan, column, e);
}

void deleteWord(DocView* v, Plan& plan, Position old) {
  Document* d = v->document;
  Element* first = v->currentElement;
  Element* e = first;
  int column = v->cursorColumn;
  if (plainFonts(e)) {
    while (!hasWordChar(d, e)) {
      if (!moved(v, "NEXT", "VISIBLE")) command(v, "TOP", "");
      if (!lexviewalive(v) || v->currentElement == first) break;
      e = v->currentElement;
      if (!plainFonts(e)) break;
    }
  }
  if (!lexviewalive(v)) return;
  e = v->currentElement;
  if (v->cursorColumn != column) column = 1;
  if (blank(d, e)) {
    goMark(v, old, NONE);
    return;
  }
  if (plainFonts(e)) {
    goMark(v, {column, numberOf(d, e)}, NONE);
    if (command(v, "BLOCK", "MARK WORD") == 0 && lexviewalive(v)) command(v, "BLOCK", "DELETE");
    return;
  }
  colouredWord(v, plan, column, e);
}

// The word end a word step reaches from the cursor (PREV or NEXT WORDEND).
Position wordEnd(DocView* v, bool forward, bool sameElement) {
  Position start = here(v);
  command(v, forward ? "NEXT" : "PREV", "WORDEND");
  Position p = here(v);
  if (sameElement && p.element != start.element) return start;
  return p;
}
}  // namespace

void select(DocView* v, int op) {
  Document* d = v->document;
  if ((d->docOptions & DOC_AUTOPARSE) && !(d->docOptions & DOC_PARSING)) {
    command(v, "TRIGGER", "");
    if (!lexviewalive(v)) return;
  }
  number_elements(d);
  const Position old = here(v);
  Element* e = v->currentElement;
  const int blockType = rp->blockType;
  const bool exists = blockType != NONE && rp->blockDocument;
  const bool other = exists && (rp->blockDocument != d || (blockType == STREAM && rp->blockView != v));
  Plan plan;
  plan.anchor = old;
  plan.target = old;
  auto fromBlock = [&](bool cleared) -> int {
    return !cleared && exists && blockType ? blockType : rp->blockDefaultType;
  };
  auto pageType = [&](bool cleared) -> int { return !cleared && exists && blockType ? blockType : ELEMENT; };
  auto wordType = [&](bool cleared) -> int {
    if (!cleared && (blockType == CHARACTER || blockType == STREAM)) return blockType;
    return rp->blockDefaultType == CHARACTER ? CHARACTER : STREAM;
  };
  switch (op) {
    case SELECTLEFT: case SELECTRIGHT: case SELECTHOME: case SELECTEND: {
      plan.clear = other || (exists && blockType == ELEMENT);
      plan.type = fromBlock(plan.clear);
      if (plan.type == ELEMENT || plan.type == NONE || plan.type > STREAM) plan.type = STREAM;
      int column = old.column;
      if (op == SELECTHOME) {
        column = 1;
      } else if (op == SELECTEND) {
        column = length(e) + (plan.type == STREAM ? 1 : 0);
      } else if (op == SELECTLEFT) {
        column -= 1;
        if (shiftByteAt(d, e, column)) --column;
        if (column < 1) {
          if (plan.type == RECTANGLE) {
            column = 1;
          } else {
            // With no element before, the selection stays at column 1 rather than turn
            // round onto the character right of the cursor.
            bool reached = moved(v, "PREV", "VISIBLE");
            column = reached ? length(v->currentElement) + (plan.type == STREAM ? 1 : 0) : 1;
          }
        }
      } else {
        column = std::min(column + 1, LEX_TEXTMAX);
        if (column <= length(e) &&
            (lexelembytetype(e, column) == 4 || shiftByteAt(d, e, column)))
          ++column;
        if (column > length(e) + 1 && plan.type != RECTANGLE && moved(v, "NEXT", "VISIBLE"))
          column = 1;
      }
      if (!lexviewalive(v)) return;
      plan.target = {column, numberOf(d, v->currentElement)};
      break;
    }
    case SELECTUP: case SELECTDOWN: {
      plan.clear = other;
      plan.type = fromBlock(plan.clear);
      if (plan.type == NONE) plan.type = STREAM;
      char direction[8];
      std::snprintf(direction, sizeof direction, "%s", op == SELECTUP ? "UP" : "DOWN");
      lexscroll(v, direction);
      if (!lexviewalive(v)) return;
      plan.target = here(v);
      break;
    }
    case SELECTPAGEUP: case SELECTPAGEDOWN:
      plan.clear = other;
      plan.type = pageType(plan.clear);
      command(v, "SCROLL", op == SELECTPAGEUP ? "SCREEN UP" : "SCREEN DOWN");
      if (!lexviewalive(v)) return;
      plan.target = {old.column, numberOf(d, v->currentElement)};
      break;
    case SELECTPAGELEFT: case SELECTPAGERIGHT:
      plan.clear = exists && (rp->blockDocument != d || blockType == ELEMENT ||
                              blockType == CHARACTER || blockType == STREAM);
      plan.type = RECTANGLE;
      plan.target = {op == SELECTPAGELEFT ? std::max(1, old.column - v->windowColumns)
                                          : std::min(LEX_TEXTMAX, old.column + v->windowColumns),
                     old.element};
      break;
    case SELECTFILEHOME: case SELECTFILEEND: {
      plan.clear = other;
      plan.type = pageType(plan.clear);
      Element* last = d->bottom && !(d->bottom->flags & ELEM_TOP) ? d->bottom : nullptr;
      if (op == SELECTFILEHOME) plan.target = {1, 1};
      else if (last)
        plan.target = {length(last) + (plan.type == STREAM ? 1 : 0), numberOf(d, last)};
      break;
    }
    case SELECTWORDLEFT: case SELECTWORDRIGHT:
      plan.clear = other || (exists && (blockType == ELEMENT || blockType == RECTANGLE));
      plan.type = wordType(plan.clear);
      plan.target = wordEnd(v, op == SELECTWORDRIGHT, false);
      break;
    case SELECTWORDUP: case SELECTWORDDOWN: {
      plan.clear = other || (exists && (blockType == ELEMENT || blockType == RECTANGLE));
      plan.type = wordType(plan.clear);
      char direction[8];
      std::snprintf(direction, sizeof direction, "%s", op == SELECTWORDUP ? "UP" : "DOWN");
      lexscroll(v, direction);
      if (!lexviewalive(v)) return;
      plan.target = wordEnd(v, op == SELECTWORDDOWN, true);
      break;
    }
    case SELECTWORD: case DELETEWORD:
      plan.clear = exists;
      plan.type = rp->blockDefaultType == CHARACTER ? CHARACTER : STREAM;
      plan.deleting = op == DELETEWORD;
      if (op == SELECTWORD) selectWord(v, plan, old);
      else deleteWord(v, plan, old);
      return;
    default:
      return;
  }
  if (!lexviewalive(v)) return;
  tail(v, plan);
}

}  // namespace primops
