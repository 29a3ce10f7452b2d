// The block operations that change the block in place: DELETE, FILL, SHIFT, UPPER and LOWER.
#include "commands/block.h"
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "model/internal.h"
#include "screen/screen.h"
#include "quiledit/mark.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <string>

namespace block {

// Lists e first and then the run of attached elements right behind it, in document order; the run
// ends at the first element that attached() does not accept.
std::vector<Element*> withAttached(Element* e) {
  std::vector<Element*> list{e};
  for (Element* n = e->next; attached(n); n = n->next) list.push_back(n);
  return list;
}

// Deletes the listed elements one after another. The first negative code ends the loop and is
// returned, with the earlier elements already gone; otherwise the caller gets the highest code
// seen.
int deleteElements(DocView* view, const std::vector<Element*>& gone) {
  Document* d = view->document;
  int rc = 0;
  for (Element* x : gone) {
    // The flag goes before either branch, so an element that is only emptied does not stay marked
    // as part of a block.
    x->flags &= static_cast<uint8_t>(~ELEM_INBLOCK);
    if (d->top->next == x && !x->next) {
      // The last element of a document stays, emptied.
      int r = replace(view, x, "", "");
      // The cursors are reset only once the text was really emptied; every view standing on the
      // element goes to column 1, as no other column has text any more.
      if (r < 0) return r;
      for (DocView* v = d->views; v; v = v->next)
        if (v->currentElement == x) v->cursorColumn = v->cursorPosition = 1;
      continue;
    }
    int r = lexscra(view, x, 0);
    if (r < 0) return r;
    rc = std::max(rc, r);
  }
  return rc;
}

}  // namespace block

using namespace block;

namespace {

// The block is gone: no type, no document, no elements flagged.
void dropBlock() {
  // The flags must be cleared while blockDocument is still set, since the walk over the elements
  // starts from it.
  if (rp->blockDocument)
    for (Element* e = rp->blockDocument->top; e; e = e->next)
      e->flags &= static_cast<uint8_t>(~ELEM_INBLOCK);
  rp->blockType = 0;
  rp->blockDocument = nullptr;
  rp->blockView = nullptr;
  rp->blockFirst = rp->blockLast = nullptr;
  anchor() = Anchor{};
}

// A block operation that reached the block's document through a view of another one.
bool notThisView(DocView* view, bool streamView) {
  // With streamView set, a block of type 4 also has to be used through the very view it was marked
  // in; for other types any view of the same document will do.
  return rp->blockDocument != view->document ||
         (streamView && rp->blockType == 4 && rp->blockView != view);
}

// A pad character of zero means none was set, and a blank is used; letterOf() falls back to font
// 'A' in the same way.
char padOf(const Document* d) { return d->padCharacter ? d->padCharacter : ' '; }
char letterOf(const Element* e) { return e->defaultFont ? e->defaultFont : 'A'; }

// Sets the document's limitError to 2 for the lifetime of the object and puts the old value back
// in the destructor, so early exits from the scope restore it too. The document must outlive the
// object.
struct LimitIgnored {
  Document* d;
  int16_t saved;
  explicit LimitIgnored(Document* doc) : d(doc), saved(doc->limitError) { d->limitError = 2; }
  ~LimitIgnored() { d->limitError = saved; }
};

// Cursor columns of the views on an element whose columns s..t went.
void cursorsAfterCut(Document* d, Element* e, int s, int t) {
  // Both ends are included in the cut. With columns 3 to 5 gone the width is 3: a cursor at 8
  // moves to 5, one at 4 lands on 3, and one at 2 stays.
  int width = t - s + 1;
  for (DocView* v = d->views; v; v = v->next) {
    if (v->currentElement != e) continue;
    if (v->cursorColumn > t)
      v->cursorColumn -= width;
    else if (v->cursorColumn >= s)
      v->cursorColumn = s;
    v->cursorPosition = v->cursorColumn;
  }
}

// Removes columns s..t of one element; a tab stop after them keeps the text behind it in place.
int cutColumns(DocView* view, Element* e, int s, int t) {
  Document* d = view->document;
  int length = static_cast<int>(e->text.length);
  // Text that ends before s has nothing to cut, which counts as success; a cut that reaches past
  // the end is shortened to the text.
  if (length < s) return 0;
  t = std::min(t, length);
  if (t < s) return 0;
  int width = t - s + 1;
  std::string text = textOf(e);
  std::string fonts = hasFonts(e) ? fontsOf(e) : "";
  // tabStops[0] holds the number of stops and the stops follow from index 1; at most 50 are looked
  // at.
  if (d->tabStops && d->tabStops[0] > 0) {
    for (int i = 1; i <= d->tabStops[0] && i <= 50; ++i) {
      int stop = d->tabStops[i];
      if (stop <= t) continue;
      if (stop <= length && !(lexisdbcs() && lexelembytetype(e, stop) == 1)) {
        // The blanks go in before the cut, and behind it, so that s and t still point at the right
        // columns. Cutting 3 to 4 from "abcdefghij" with a stop at 9 first gives "abcdefgh  ij"
        // and then "abefgh  ij": the "i" is still in column 9.
        text.insert(static_cast<size_t>(stop - 1), static_cast<size_t>(width), ' ');
        if (!fonts.empty())
          fonts.insert(static_cast<size_t>(stop - 1), static_cast<size_t>(width), letterOf(e));
      }
      // Only the first stop behind the cut matters; when it lies past the end of the text, no
      // blanks are added and later stops are not tried.
      break;
    }
  }
  text.erase(static_cast<size_t>(s - 1), static_cast<size_t>(width));
  if (!fonts.empty()) fonts.erase(static_cast<size_t>(s - 1), static_cast<size_t>(width));
  cursorsAfterCut(d, e, s, t);
  // The last three arguments describe the edit: start column, width and kind. In this file 2 goes
  // with removed columns, 1 with inserted ones and 0 with text changed in place.
  return replace(view, e, text, fonts, s, width, 2);
}

// Deletes a block that starts in one element and ends in another. What stands before the block in
// the first element and behind it in the last is joined into the first when both have the same
// ELEM2_SHOWKIND bits; otherwise both elements are trimmed separately. The elements between them
// are deleted.
int deleteAcross(DocView* view) {
  Document* d = view->document;
  int p = pad(view);
  if (p < 0) return p;
  Element* first = rp->blockFirst;
  Element* last = rp->blockLast;
  int fc = std::max(rp->blockFirstColumn, 1);
  // The last column belongs to the block except for type 4, where the block ends one column before
  // it.
  int e = rp->blockLastColumn - (rp->blockType == 4 ? 1 : 0);
  std::string ft = textOf(first), lt = textOf(last);
  // keep counts the characters that stay at the front of the first element, from is the offset of
  // those that stay in the last. With "abcdef" from column 4 and "uvwxyz" up to column 2, keep is
  // 3 and from is 2, so the join gives "abcwxyz".
  size_t keep = std::min(static_cast<size_t>(fc - 1), ft.size());
  size_t from = std::min(static_cast<size_t>(std::max(e, 0)), lt.size());
  bool join = (first->flags2 & ELEM2_SHOWKIND) == (last->flags2 & ELEM2_SHOWKIND);
  // A join that would be too long is refused here, before any cursor moves or either end is
  // rewritten.
  if (join && keep + (lt.size() - from) > static_cast<size_t>(kTextMax)) return -6;
  std::vector<Element*> between;
  for (Element* x = first->next; x && x != last; x = x->next) between.push_back(x);
  // Cursors are moved off the block first, while the elements they stand on still exist and carry
  // the flag that identifies them.
  for (DocView* v = d->views; v; v = v->next) {
    Element* c = v->currentElement;
    if (!c || !(c->flags & ELEM_INBLOCK)) continue;
    if (!join && c == last) {
      v->cursorColumn = v->cursorColumn > e ? v->cursorColumn - e : 1;
    } else if (join && c == last && v->cursorColumn > e) {
      v->currentElement = first;
      // The cursor stays on its character: in the example above the "w" moves from column 3 to 3 -
      // 2 + 3 = 4.
      v->cursorColumn = v->cursorColumn - e + static_cast<int>(keep);
    } else if (c == first && v->cursorColumn > fc) {
      v->cursorColumn = fc;
    } else {
      v->currentElement = first;
      v->cursorColumn = fc;
    }
    v->cursorPosition = v->cursorColumn;
  }
  int rc = 0;
  bool fonted = hasFonts(first) || hasFonts(last);
  if (join) {
    std::string text = ft.substr(0, keep) + lt.substr(from);
    // When either end has fonts, both font strings are taken, so that the joined string is as long
    // as the joined text.
    std::string fonts = fonted ? fontsOf(first).substr(0, keep) + fontsOf(last).substr(from) : "";
    rc = replace(view, first, text, fonts);
    if (rc < 0) return rc;
    // The shift passed on is the distance the kept tail moves, 3 - 2 = 1 in the example. The call
    // has to come while the last element still exists, as it is deleted below.
    lexmarkjoin(view, first, last, static_cast<int>(keep) - static_cast<int>(from));
    between.push_back(last);
  } else {
    rc = replace(view, first, ft.substr(0, keep), hasFonts(first) ? fontsOf(first).substr(0, keep) : "");
    if (rc < 0) return rc;
    int r = replace(view, last, lt.substr(from), hasFonts(last) ? fontsOf(last).substr(from) : "");
    if (r < 0) return r;
    rc = std::max(rc, r);
    // Without a join, a first element that kept no text is deleted along with those between.
    if (keep == 0) between.insert(between.begin(), first);
  }
  for (Element* x : between) x->flags &= static_cast<uint8_t>(~ELEM_INBLOCK);
  for (Element* x : between) {
    int r = deleteWithAttached(view, x);
    if (r < 0) return r;
  }
  // The first element is gone only if there was no join and nothing of it was kept; the change
  // point then goes to the last one.
  changePoint(view, join || keep ? first : last, fc);
  return rc;
}

}  // namespace

namespace block {

// DELETE takes no operands. Blocks of type 1 lose whole elements, type 2 and blocks within one
// element lose columns, and the rest goes through deleteAcross(). The block is dropped afterwards
// even if a deletion failed part of the way.
int remove(DocView* view, char* rest) {
  char w[40];
  if (!allblnk(rest)) return badOption(view, lexpars(rest, 'W', w), "DELETE");
  if (!rp->blockType || !rp->blockDocument) return noBlock(view, "DELETE");
  if (notThisView(view, true)) return fail(view, 219, {"DELETE"}, -6);
  if (readOnly(view)) return -5;
  pendingCheckpoint(view);
  Document* d = view->document;
  int rc = 0;
  if (rp->blockType == 1) {
    std::vector<Element*> list = elements();
    // The predecessor is noted before the deletion because it survives it; the element that then
    // follows it is where the change point goes, or the first of the document if none follows.
    Element* before = list.front()->prev;
    for (Element* e : list) e->flags &= static_cast<uint8_t>(~ELEM_INBLOCK);
    for (Element* e : list) {
      int r = deleteWithAttached(view, e);
      if (r < 0) {
        rc = r;
        break;
      }
      rc = std::max(rc, r);
    }
    if (rc >= 0) changePoint(view, before && before->next ? before->next : d->top->next, 1);
  } else if (rp->blockType == 2 || rp->blockFirst == rp->blockLast) {
    // The limit setting is suspended for the whole column branch, up to the change point.
    LimitIgnored ignore(d);
    bool failed = false;
    // After a failure the loop still runs on to take the block flag off the remaining elements,
    // but leaves their text alone.
    for (Element* e : elements()) {
      if (!failed) {
        int s, t;
        columns(e, s, t);
        int r = cutColumns(view, e, s, t);
        if (r < 0) {
          rc = r;
          failed = true;
        } else {
          rc = std::max(rc, r);
        }
      }
      e->flags &= static_cast<uint8_t>(~ELEM_INBLOCK);
    }
    if (!failed) changePoint(view, rp->blockFirst, rp->blockFirstColumn);
  } else {
    rc = deleteAcross(view);
  }
  // A DELETING command may have ended the view with its document.
  if (!lexviewalive(view)) return rc;
  dropBlock();
  refreshViews(d, REFRESH_VIEW);
  ++d->layoutGeneration;
  return rc;
}

// FILL overwrites the block with one character, the pad character by default. All operands are
// read and checked before the text is touched, and of several characters the last one given
// counts.
int fill(DocView* view, char* rest) {
  Document* d = view->document;
  int ch = -1;
  bool clear = false;
  char w[40];
  while (!allblnk(rest)) {
    lexpars(rest, 'M', w);
    size_t n = std::strlen(w);
    auto digits = [&](size_t from, int base) {
      for (size_t i = from; i < n; ++i)
        if (base == 10 ? !std::isdigit(static_cast<unsigned char>(w[i]))
                       : !std::isxdigit(static_cast<unsigned char>(w[i])))
          return false;
      return true;
    };
    if (strcasecmp(w, "CLEAR") == 0)
      clear = true;
    else if (n == 1)
      ch = static_cast<unsigned char>(w[0]);
    else if (n == 3 && digits(0, 10))
      ch = std::atoi(w) & 0xFF;
    else if (n == 3 && (w[0] == 'X' || w[0] == 'x') && digits(1, 16))
      ch = static_cast<int>(std::strtol(w + 1, nullptr, 16));
    else
      return badOption(view, w, "FILL");
  }
  // Zero is refused however it was written, 256 included, since 256 & 0xFF is 0. In text mode 1
  // the codes 0x1E and 0x1F cannot be filled in either.
  if (ch >= 0 && (ch == 0 || (lexisdbcs() && DBCStab[ch]) ||
                  (d->textMode == 1 && (ch == 0x1E || ch == 0x1F))))
    return fail(view, 194, {lexgetm(84), "BLOCK FILL"}, -1);
  if (!rp->blockType || !rp->blockDocument) return noBlock(view, "FILL");
  if (notThisView(view, true)) return fail(view, 219, {"FILL"}, -6);
  if (readOnly(view)) return -5;
  pendingCheckpoint(view);
  char c = ch >= 0 ? static_cast<char>(ch) : padOf(d);
  int rc = 0;
  auto put = [&](Element* e, std::string text, std::string fonts) {
    if (text.size() > static_cast<size_t>(kTextMax)) return fail(view, 224, {"FILL"}, -6);
    return replace(view, e, text, fonts);
  };
  int type = rp->blockType;
  if (type == 3 || type == 4) {
    if (rp->blockFirst != rp->blockLast) {
      int p = pad(view);
      if (p < 0) return p;
      // On this result the corner columns are pulled back to the texts: a first corner at column
      // 20 in a text of 5 becomes 6, just behind the text.
      if (p == 11) {
        rp->blockFirstColumn = std::min<int>(rp->blockFirstColumn, rp->blockFirst->text.length + 1);
        rp->blockLastColumn = std::min<int>(rp->blockLastColumn, rp->blockLast->text.length);
      }
    }
  }
  for (Element* e : elements()) {
    int s, t;
    columns(e, s, t);
    std::string text = textOf(e);
    std::string fonts = hasFonts(e) ? fontsOf(e) : "";
    if (type == 1 || ((type == 3 || type == 4) && rp->blockFirst != rp->blockLast)) {
      // Whole elements and blocks running over several elements are filled only as far as text
      // exists. If the text ends before s, the loop below does nothing.
      t = std::min<int>(t, static_cast<int>(text.size()));
    } else if (static_cast<int>(text.size()) < t) {
      if (!fonts.empty()) fonts.resize(static_cast<size_t>(t), letterOf(e));
      // Other blocks keep their full width, so short text is padded first: "abc" filled with "*"
      // in columns 2 to 5 becomes "abc  " and then "a****".
      text.resize(static_cast<size_t>(t), padOf(d));
    }
    for (int i = s; i <= t; ++i) {
      text[static_cast<size_t>(i - 1)] = c;
      if (!fonts.empty()) fonts[static_cast<size_t>(i - 1)] = letterOf(e);
    }
    int r = put(e, text, fonts);
    if (r < 0) return r;
    rc = std::max(rc, r);
  }
  for (DocView* v = d->views; v; v = v->next) {
    fixupDBCSpos(v);
    lexmarkblockrows(v);
    lexraise(v, (v->viewFlags & VIEW_FORMATTER) ? REFRESH_VIEW : REFRESH_ROW);
  }
  changePoint(view, rp->blockFirst, rp->blockType == 1 ? 1 : rp->blockFirstColumn);
  if (clear) blockclear();
  return rc;
}

// SHIFT moves the text of each element from the block's first column on, to the right by default
// and by one column. NOTRUNC holds the distance down so that no text is lost, separately for each
// element, so elements may move by different amounts.
int shift(DocView* view, char* rest) {
  Document* d = view->document;
  long count = 1;
  bool left = false, clear = false, notrunc = false;
  char w[40];
  while (!allblnk(rest)) {
    lexpars(rest, 'W', w);
    std::string s = w;
    bool number = !s.empty() && std::all_of(s.begin(), s.end(), [](char x) {
      return std::isdigit(static_cast<unsigned char>(x));
    });
    // The length test comes first and keeps atol() to numbers it can hold. Zero is accepted and
    // shifts nothing.
    if (number && s.size() <= 5 && std::atol(w) <= 32767)
      count = std::atol(w);
    else if (s == "LEFT")
      left = true;
    else if (s == "RIGHT")
      left = false;
    else if (s == "CLEAR")
      clear = true;
    else if (s == "NOTRUNC")
      notrunc = true;
    else
      return badOption(view, w, "SHIFT");
  }
  if (!rp->blockType || !rp->blockDocument) return noBlock(view, "SHIFT");
  if (rp->blockType == 3 || rp->blockType == 4) return fail(view, 221, {}, -6);
  if (notThisView(view, false)) return fail(view, 219, {"SHIFT"}, -6);
  // The longest element decides for the whole block, so a right shift that cannot fit is refused
  // before any element has moved.
  if (!left) {
    int longest = 0;
    for (Element* e : elements()) longest = std::max<int>(longest, e->text.length);
    int most = std::max(0, LEX_TEXTMAX - longest);
    if (count > most) return fail(view, 220, {std::to_string(most)}, -8);
  }
  if (readOnly(view)) return -5;
  int16_t savedLimit = d->limitError;
  // Only a left shift suspends the limit setting, as it makes text shorter; a right shift stays
  // subject to it. Failures in the loop leave by break, so that the restore behind it is reached.
  if (left) d->limitError = 2;
  pendingCheckpoint(view);
  int limit = d->textLimit ? d->textLimit : LEX_TEXTMAX;
  int rc = 0;
  for (Element* e : elements()) {
    int s = rp->blockType == 1 ? 1 : std::max(rp->blockFirstColumn, 1);
    if (lexisdbcs() && lexelembytetype(e, s) == 2) ++s;
    std::string text = textOf(e);
    int length = static_cast<int>(text.size());
    if (length < s) continue;
    std::string fonts = hasFonts(e) ? fontsOf(e) : "";
    if (!left) {
      int n = static_cast<int>(count);
      if (notrunc) {
        // Trailing blanks may be pushed past the limit, so only the text before them counts. With
        // a limit of 10, "abcd" plus four blanks and a count of 8, used is 4 and the shift becomes
        // min(8, 10 - 4) = 6.
        int used = d->textMode == 2 ? hostlinelength(text.data(), length) : length;
        while (d->textMode != 2 && used > 0 && text[static_cast<size_t>(used - 1)] == ' ') --used;
        n = std::max(0, std::min(n, limit - used));
      }
      if (length + n > kTextMax) {
        rc = fail(view, 224, {"SHIFT"}, -6);
        break;
      }
      if (n == 0) continue;
      text.insert(static_cast<size_t>(s - 1), static_cast<size_t>(n), padOf(d));
      if (!fonts.empty()) fonts.insert(static_cast<size_t>(s - 1), static_cast<size_t>(n), letterOf(e));
      int r = replace(view, e, text, fonts, s, n, 1);
      if (r < 0) {
        rc = r;
        break;
      }
      rc = std::max(rc, r);
    } else {
      int n;
      if (notrunc) {
        // Only blanks from column s on may go: "ab   cd" with s at 3 and a count of 5 loses 3
        // columns and becomes "abcd".
        n = 0;
        while (n < count && s - 1 + n < length && text[static_cast<size_t>(s - 1 + n)] == ' ') ++n;
      } else {
        // Without NOTRUNC the cut goes through text as well, but ends with the element.
        n = std::min<int>(static_cast<int>(count), length - s + 1);
        if (lexisdbcs() && s + n - 1 < length && lexelembytetype(e, s + n - 1) == 1) ++n;
      }
      if (n == 0) continue;
      text.erase(static_cast<size_t>(s - 1), static_cast<size_t>(n));
      if (!fonts.empty()) fonts.erase(static_cast<size_t>(s - 1), static_cast<size_t>(n));
      int r = replace(view, e, text, fonts, s, n, 2);
      if (r < 0) {
        rc = r;
        break;
      }
      rc = std::max(rc, r);
    }
  }
  d->limitError = savedLimit;
  for (DocView* v = d->views; v; v = v->next) {
    fixupDBCSpos(v);
    lexmarkblockrows(v);
    lexraise(v, (v->viewFlags & VIEW_FORMATTER) ? REFRESH_VIEW : REFRESH_ROW);
  }
  // After a failure the cursor and the block stay as they are, even with CLEAR; elements shifted
  // before it keep their new text.
  if (rc >= 0) {
    changePoint(view, rp->blockFirst, rp->blockType == 1 ? 1 : rp->blockFirstColumn);
    if (clear) blockclear();
  }
  return rc;
}

// UPPER and LOWER share this code and differ only in the table used and the name reported. Text
// length does not change, so the fonts are passed on as they were.
int changeCase(DocView* view, char* rest, bool upper) {
  bool clear = false;
  char w[40];
  while (!allblnk(rest)) {
    lexpars(rest, 'W', w);
    if (std::strcmp(w, "CLEAR") != 0) return badOption(view, w, "UPPER/LOWER");
    clear = true;
  }
  if (!rp->blockType || !rp->blockDocument) return noBlock(view, upper ? "UPPER" : "LOWER");
  // Unlike the other operations, this one works from a view of another document: it then uses the
  // first view of the block's own document for everything that follows.
  DocView* v = view->document == rp->blockDocument ? view : rp->blockDocument->views;
  if (!v || readOnly(v)) return -5;
  Document* d = v->document;
  pendingCheckpoint(v);
  int rc = 0;
  {
    LimitIgnored ignore(d);
    const uint8_t* table = upper ? lexuppertab : lexlowertab;
    for (Element* e : elements()) {
      int s, t;
      columns(e, s, t);
      std::string text = textOf(e);
      int length = static_cast<int>(text.size());
      t = std::min(t, length);
      if (length < s || t < s) continue;
      std::string before = text;
      for (int i = s; i <= t; ++i) {
        unsigned char c = static_cast<unsigned char>(text[static_cast<size_t>(i - 1)]);
        if (lexisdbcs() && DBCStab[c]) {
          ++i;  // a double-byte character keeps its bytes
          continue;
        }
        text[static_cast<size_t>(i - 1)] = static_cast<char>(table[c]);
      }
      // Elements the table leaves unchanged are not replaced, so they are not reported to
      // replace() as edited.
      if (text == before) continue;
      int r = replace(v, e, text, hasFonts(e) ? fontsOf(e) : "", s, t - s + 1, 0);
      if (r < 0) {
        rc = r;
        break;
      }
      rc = std::max(rc, r);
    }
  }
  if (rc >= 0) {
    changePoint(v, rp->blockFirst, rp->blockType == 1 ? 1 : rp->blockFirstColumn);
    if (clear) blockclear();
  }
  refreshViews(d, REFRESH_VIEW);
  return rc;
}

}  // namespace block
