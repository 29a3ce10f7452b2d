// SPLITJOIN with the element split and join that the block operations share, ADD and REPEAT.
#include "commands/block.h"
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/seams.h"
#include "model/internal.h"
#include "screen/screen.h"
#include "quiledit/mark.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

using namespace block;

namespace {
// Format bits of an element.
constexpr uint32_t F_BREAK = 1u << 3, F_FLOW = 1u << 4, F_PRESPACE = 1u << 5, F_SPILL = 1u << 7,
                   F_FINAL = 1u << 8;

// A show element counts here just when its class is among those the view shows; split and join
// then change flags around it and leave its text alone.
bool shownShow(const DocView* view, const Element* e) {
  return lexisshow(e) && (e->classMask & view->showMask);
}

int outOfStorage(DocView* view, const char* where) { return fail(view, 321, {where}, -8); }

// A count word of ADD and REPEAT: a decimal number of at least 1, or 0.
long countOf(const std::string& word) {
  // Nine digits at most keep the value inside even a 32-bit long: 999999999 passes, ten digits
  // give 0. Signs and blanks are refused too, so "+3" gives 0, while "007" gives 7.
  if (word.empty() || word.size() > 9 ||
      !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  return std::atol(word.c_str());
}
}  // namespace

// Cuts e after its first c characters: the tail goes into a new element behind e, then e is
// replaced by the head. With "abcdef" and c = 2, e keeps "ab" and the new element gets "cdef".
// Marks, fonts, block ends and each view's cursor follow the cut.
extern "C" int splitelement(DocView* view, Element* e, int c) {
  Document* d = view->document;
  lexraise(view, REFRESH_VIEW);
  int length = static_cast<int>(e->text.length);
  if (shownShow(view, e)) {
    // A shown show element is not cut. -4 tells the caller that the break belongs before e, 0 that
    // it belongs after it; a position inside the text raises the alarm and fails with -5.
    if (c <= 0) return -4;
    if (c >= length) return 0;
    rp->flags |= ROOT_ALARMPENDING;
    return -5;
  }
  // substr throws when its start lies past the end, so c must not exceed the length.
  c = std::clamp(c, 0, length);
  std::string text = textOf(e);
  bool fonted = hasFonts(e);
  std::string fonts = fonted ? fontsOf(e) : "";
  int16_t savedLimit = d->limitError;
  d->limitError = 2;
  // The marks are off the element while its text is inserted and replaced, and must be back on
  // before lexmarksplit divides them at c. The failure exit puts them back as well, together with
  // limitError.
  MarkNode* marks = e->markList;
  e->markList = nullptr;
  int rc = lexinsert2(text.substr(static_cast<size_t>(c)).c_str(), view, e, 0, nullptr, 0);
  if (rc < 0) {
    e->markList = marks;
    d->limitError = savedLimit;
    return rc;
  }
  Element* n = e->next;
  // The new element starts outside the block; the code below puts it in when the block reaches it.
  n->flags &= static_cast<uint8_t>(~ELEM_INBLOCK);
  if (rp->blockDocument == d && rp->blockType && (e->flags & ELEM_INBLOCK)) {
    bool columnsMove = rp->blockType == 3 || rp->blockType == 4 ||
                       (rp->blockType == 2 && rp->blockFirst == rp->blockLast);
    if (columnsMove) {
      bool wasLast = rp->blockLast == e;
      // Columns count from 1, so column c is the last one of the head and stays on e. With c = 4,
      // a block start in column 7 becomes column 3 of n.
      if (rp->blockFirst == e && rp->blockFirstColumn > c) {
        rp->blockFirst = n;
        rp->blockFirstColumn -= c;
        if (!anchor().atLast) rp->blockAnchorColumn -= rp->blockAnchorColumn > c ? c : 0;
      }
      if (wasLast && rp->blockLastColumn > c) {
        rp->blockLast = n;
        rp->blockLastColumn -= c;
        if (anchor().atLast || rp->blockFirst == n)
          rp->blockAnchorColumn -= rp->blockAnchorColumn > c ? c : 0;
      }
      if (rp->blockFirst == n) e->flags &= static_cast<uint8_t>(~ELEM_INBLOCK);
      if (rp->blockLast == n || rp->blockFirst == n) n->flags |= ELEM_INBLOCK;
    } else if (rp->blockType == 1) {
      // For type 1 both halves stay in the block, and n becomes its last element if e was.
      n->flags |= ELEM_INBLOCK;
      if (rp->blockLast == e) rp->blockLast = n;
    }
  }
  n->defaultFont = e->defaultFont;
  // The font string runs parallel to the text, so it is cut at the same c.
  if (fonted) lexputfont(nullptr, fonts.substr(static_cast<size_t>(c)).c_str(), view, n);
  rc = std::max(rc, replace(view, e, text.substr(0, static_cast<size_t>(c)),
                            fonted ? fonts.substr(0, static_cast<size_t>(c)) : ""));
  e->markList = marks;
  lexmarksplit(view, e, c);
  d->limitError = savedLimit;
  for (DocView* v = d->views; v; v = v->next) {
    updatealtpos(v, e, n, 0, c);
    if (v->currentElement == e) v->cursorColumn = v->cursorPosition = c + 1;
  }
  changePoint(view, e, c + 1);
  return rc;
}

// Appends the text of n to e and deletes n. Marks and block ends are carried over before the
// deletion, while n still exists. Returns -6 when the result would be too long.
extern "C" int joinelements(DocView* view, Element* e, Element* n) {
  Document* d = view->document;
  lexraise(view, REFRESH_VIEW);
  if (shownShow(view, e)) {
    // Text is not merged into a shown show element; n just flows on instead of starting with a
    // break.
    n->flags4 = (n->flags4 | F_FLOW) & ~F_BREAK;
    return 0;
  }
  size_t el = e->text.length;
  // Checked before anything changes: 2504 characters together still pass, 2505 do not.
  if (el + n->text.length >= 2505) return fail(view, 224, {"JOIN"}, -6);
  std::string text = textOf(e) + textOf(n);
  // One element has one default font, so differing defaults also require the fonts to be written
  // out per character.
  bool fonted = hasFonts(e) || hasFonts(n) || e->defaultFont != n->defaultFont;
  std::string fonts = fonted ? fontsOf(e) + fontsOf(n) : "";
  int rc = replace(view, e, text, fonts);
  if (rc < 0) return rc;
  lexmarkjoin(view, e, n, static_cast<int>(el));
  if (rp->blockDocument == d && rp->blockType && (n->flags & ELEM_INBLOCK)) {
    bool columnsMove = rp->blockType == 3 || rp->blockType == 4 ||
                       (rp->blockType == 2 && rp->blockFirst == rp->blockLast);
    if (columnsMove && rp->blockLast == n) {
      int most = static_cast<int>(e->text.length);
      rp->blockLast = e;
      // Columns of n move right by the old length of e: with 5 characters in e, column 3 becomes
      // 8. The limit is one past the joined text.
      rp->blockLastColumn = std::min(rp->blockLastColumn + static_cast<int>(el), most + 1);
      if (rp->blockFirst == n) {
        rp->blockFirst = e;
        rp->blockFirstColumn = std::min(rp->blockFirstColumn + static_cast<int>(el), most + 1);
      }
      e->flags |= ELEM_INBLOCK;
      n->flags &= static_cast<uint8_t>(~ELEM_INBLOCK);
    }
  }
  int gone = lexscra(view, n, 0);
  if (gone < 0) return gone;
  for (DocView* v = d->views; v; v = v->next) fixupDBCSpos(v);
  changePoint(view, e, static_cast<int>(el) + 1);
  return rc;
}

// Without a word, or with ANY, the text at the cursor decides between split and join; SPLIT and
// JOIN force one. ANY also allows a join with an element the view does not show. Returns 1 when
// there is nothing to join.
extern "C" int qlsplitjoin(DocView* view, char* parameters) {
  std::string copy;
  try {
    copy = parameters ? parameters : "";
  } catch (const std::bad_alloc&) {
    return outOfStorage(view, "QLSPLJO");
  }
  Document* d = view->document;
  Element* e = view->currentElement;
  // The top sentinel holds no text to split or join.
  if (!d->top || !d->top->next || !e || (e->flags & ELEM_TOP)) return -1;
  if (readOnly(view)) return -5;
  pendingCheckpoint(view);
  // A positive code from the padding is kept and returned at the end unless the split or join
  // gives a larger one.
  int padded = lexepad(view, e, view->cursorColumn - 1);
  if (padded < 0) return padded;
  // Keeps the position within the text or one past it, as the blank test and the split below need.
  view->cursorPosition = std::min<int>(view->cursorColumn, static_cast<int>(e->text.length) + 1);
  std::vector<char> work(copy.begin(), copy.end());
  work.push_back(0);
  char w[40];
  lexpars(work.data(), 'W', w);
  std::string word = w;
  bool byText = word.empty() || word == "ANY";
  bool any = word == "ANY";
  bool split;
  if (byText) {
    // Text after the cursor means split, blanks alone mean join: in "ab   " position 3 joins, in
    // "ab cd" it splits.
    split = !allblnk(lexstrc(e->text) + std::min<size_t>(e->text.length,
                                                         static_cast<size_t>(view->cursorPosition - 1)));
  } else if (word == "SPLIT") {
    split = true;
  } else if (word == "JOIN") {
    split = false;
    // The second call on the same buffer takes the word after JOIN.
    lexpars(work.data(), 'W', w);
    any = std::strcmp(w, "ANY") == 0;
  } else {
    if (word.size() > 50) word.resize(50);
    return fail(view, 194, {word, "SPLITJOIN"}, -1);
  }
  if (split) {
    // Must be read before the split, which gives e a successor.
    bool down = view->cursorColumn == 1 && !e->next && downtolastline == 1;
    int rc = splitelement(view, e, view->cursorPosition - 1);
    if (rc < 0 && rc != -4) return rc;
    // On -4 the break goes on e itself. Otherwise it goes on the following element, which is null
    // when a show element at the end of the document was split at its end.
    Element* flagged = rc == -4 ? e : e->next;
    if (rc == -4) rc = 0;
    if (flagged) {
      flagged->flags4 = (flagged->flags4 & ~F_FLOW) | F_BREAK;
      flagged->flags4 = (flagged->flags4 & ~F_SPILL) | (e->flags4 & F_SPILL);
    }
    if (down && e->next) {
      // The request is used up by one split; views on e, and the calling view, move to the new
      // line.
      downtolastline = 0;
      for (DocView* v = d->views; v; v = v->next)
        if (v->currentElement == e || v == view) {
          v->currentElement = e->next;
          v->cursorColumn = v->cursorPosition = 1;
        }
    }
    return std::max(rc, padded);
  }
  Element* n = e->next;
  while (n && lexisshow(n)) n = n->next;
  if (!n) return 1;
  if (!any && !isvisible(view, n)) return 1;
  if (byText && (e->flags4 & F_FLOW) && !(e->flags4 & (F_PRESPACE | F_BREAK)) &&
      !(n->flags4 & F_FINAL)) {
    // Joining flowing text shows nothing new: an empty element parts the paragraphs instead.
    int rc = lexinsert2("", view, e, 0, nullptr, 0);
    if (rc < 0) return rc;
    n->flags4 &= ~F_FLOW;
    return std::max(rc, padded);
  }
  int rc = joinelements(view, e, n);
  if (rc < 0) return rc;
  return std::max(rc, padded);
}

// Adds the given number of empty elements, one by default, below the current one and puts the
// cursor on the first.
extern "C" int qladd(DocView* view, char* parameters) {
  if (readOnly(view)) return -5;
  std::string p = SkipLeadingBlanks(parameters ? parameters : "");
  while (!p.empty() && p.back() == ' ') p.pop_back();
  long count = p.empty() ? 1 : countOf(p);
  if (count < 1) return fail(view, 186, {"ADD"}, -1);
  char none[1] = "";
  qlend(view, none);
  Document* d = view->document;
  Element* after = view->currentElement ? view->currentElement : d->top;
  Element* first = nullptr;
  for (long i = 0; i < count; ++i) {
    // A failure partway leaves the elements already added in place and the current element
    // unchanged.
    int rc = lexinsert2("", view, after, 0, nullptr, 0);
    if (rc < 0) return rc;
    after = after->next;
    if (!first) first = after;
  }
  view->currentElement = first;
  view->cursorColumn = view->cursorPosition = 1;
  lexraise(view, REFRESH_ROW);
  changePoint(view, first, 1);
  return 0;
}

// Runs the rest of the line count times, stopping at the first negative code. Otherwise the last
// positive code is returned: 0, 2, 0 gives 2.
extern "C" int qlrepeat(DocView* view, char* parameters) {
  std::string line = SkipLeadingBlanks(parameters ? parameters : "");
  if (line.empty()) return fail(view, 41, {}, -1);
  size_t end = line.find(' ');
  std::string word = line.substr(0, end);
  std::string command = end == std::string::npos ? "" : line.substr(end + 1);
  long count = countOf(word);
  if (count < 1) return fail(view, 186, {"REPEAT"}, -1);
  lexgotoview(view);
  int last = 0;
  for (long i = 0; i < count; ++i) {
    // The command may close or switch documents, so the current one is looked up again on each
    // pass instead of using view.
    if (!rp->currentDocument || !rp->currentDocument->views) return last;
    int rc = qlqli(rp->currentDocument->views, command.c_str());
    if (rc < 0) return rc;
    if (rc > 0) last = rc;
  }
  return last;
}

// On a blank line, deletes it unless OPEN is given; otherwise opens a new line below and places
// the cursor at a matching indent.
extern "C" int qlopenclose(DocView* view, char* parameters) {
  Document* d = view->document;
  // Read before qlend, since it serves as the indent below.
  int windowColumn = view->cursorWindowColumn;
  char none[1] = "";
  qlend(view, none);
  Element* e = view->currentElement;
  std::string p = SkipLeadingBlanks(parameters ? parameters : "");
  for (char& c : p) c = static_cast<char>(lexuppertab[static_cast<unsigned char>(c)]);
  while (!p.empty() && p.back() == ' ') p.pop_back();
  auto firstNonBlank = [](const Element* x) {
    const char* t = lexstrc(x->text);
    for (uint32_t i = 0; i < x->text.length; ++i)
      if (t[i] != ' ') return static_cast<int>(i) + 1;
    return 0;
  };
  int width = view->windowColumns > 0 ? view->windowColumns : LEX_TEXTMAX;
  if (e && !(e->flags & ELEM_TOP) && allblnk(lexstrc(e->text)) && p != "OPEN") {
    int rc = lexcall(view, "DELETE", "");
    if (rc < 0) return rc;
    // The deletion may have freed e, so the current element is fetched anew.
    Element* now = view->currentElement;
    if (!now || (now->flags & ELEM_TOP)) return 0;
    int column = firstNonBlank(now);
    if (column < 1 || column > width) column = 1;
    view->cursorColumn = view->cursorPosition = column;
    fixupDBCSpos(view);
    return 0;
  }
  if (readOnly(view)) return -5;
  Element* after = e ? e : d->top;
  int rc = lexinsert2(" ", view, after, 0, nullptr, 0);
  if (rc < 0) return rc;
  int indent = std::max(windowColumn, 1);
  // A line that does not flow passes on its own indent: "   abc" gives column 4. Flowing or blank
  // lines leave the window column in force.
  if (e && !(e->flags & ELEM_TOP) && !(e->flags4 & F_FLOW)) {
    int column = firstNonBlank(e);
    if (column > 0) indent = column;
  }
  if (indent > width) indent = 1;
  view->currentElement = after->next;
  // The new line holds a single blank, so the position stays at 1 while the column may stand
  // further right.
  view->cursorPosition = 1;
  view->cursorColumn = indent;
  lexraise(view, REFRESH_VIEW);
  return 0;
}
