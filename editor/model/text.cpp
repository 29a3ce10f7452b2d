// Element texts and font strings: the text limit, padding, the shown form of a text (tabs and
// symbols) and true numbers.
#include "internal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Stores element texts and font strings under the document's text limit, and derives from them the
// widths, the shown form and the true numbers. A text change runs through lexputtextn, which first
// settles how much is kept, then records undo and shifts marks, then assigns the string, and last
// adjusts cursors, parser trigger and widest lines. lexmovetexts follows the same order for texts
// that only change places. Font strings are kept apart from the texts: lexfont2 stores them only
// at the text's length, and displaytext falls back to the default font when the lengths differ.
int widthIn(DocView* v, const Element* e) {
  return (v->viewFlags & VIEW_EXPANDTABS) ? e->displayWidth : static_cast<int>(e->text.length);
}

// A document limit above LEX_TEXTMAX has no effect, because the smaller of the two counts.
int effectiveLimit(const Document* d) {
  return std::min<int>(d->textLimit, LEX_TEXTMAX);
}

// Keeps no half of a double-byte character at a cut after `keep` bytes.
size_t wholeCut(const char* text, size_t length, size_t keep) {
  if (keep == 0 || keep >= length) return keep;
  // lexbytetype counts from 1, so position `keep` is the last byte kept. With the bytes a, 82, A0,
  // 82, A1 and a cut at 4, that byte is a lead byte and the cut moves to 3.
  if (lexbytetype(text, static_cast<int>(length), static_cast<int>(keep)) == 1) return keep - 1;
  return keep;
}

// Gives the length up to the last byte that is not a blank, and 0 for a text of blanks only.
size_t withoutTrailingBlanks(const char* text, size_t length) {
  size_t n = length;
  while (n && text[n - 1] == ' ') --n;
  // A blank right after a lead byte is that character's second byte.
  if (n < length && n && lexbytetype(text, static_cast<int>(length), static_cast<int>(n)) == 1)
    ++n;
  return n;
}

}  // namespace

// While this points to an element, lexputtextn stores that element's text with lexstrassignnew
// instead of lexstrassign.
thread_local Element* lexnewelementtext = nullptr;

// Negative results are errors: -5 read-only, -6 refused by the limit, -8 a failed step. After -8
// the text may already be in, when only its width could not be stored. 10 means kept over the
// limit and 11 means cut, but a nonzero trigger result is returned before either. `force` passes
// VIEW_READONLY, not VIEW_READONLYFILE.
extern "C" int lexputtextn(const char* text, size_t length, DocView* view, Element* e, int force,
                           int noUndo) {
  Document* d = view->document;
  if ((view->viewFlags & VIEW_READONLYFILE) || (!force && (view->viewFlags & VIEW_READONLY)))
    return -5;

  const int limit = effectiveLimit(d);
  int limitResult = 0;  // 1 kept over the limit, 2 truncated, 3 refused
  std::string work;     // host-form cuts may have to add a closing shift-in
  const char* src = text;
  size_t keep = length;

  if (d->textMode == 0) {
    if (length > static_cast<size_t>(limit)) {
      size_t trimmed = withoutTrailingBlanks(text, length);
      if (trimmed <= static_cast<size_t>(limit)) {
        // Blanks beyond the limit go without a report, but those within it stay: with a limit of
        // 10, a text of 8 letters and 4 blanks is stored as 10 bytes with result 0.
        keep = static_cast<size_t>(limit);
      } else if (d->limitError == 0) {
        limitResult = 3;
      } else if (d->limitError == 2) {
        // A limitError of 2 lets the text pass the document's limit, up to LEX_TEXTMAX.
        if (length <= static_cast<size_t>(LEX_TEXTMAX)) {
          limitResult = 1;
        } else {
          keep = wholeCut(text, length, LEX_TEXTMAX);
          limitResult = 2;
        }
      } else {
        keep = wholeCut(text, length, limit);
        limitResult = 2;
      }
    }
  } else {
    // In the other modes the host form is measured, with its shift bytes: a, 82, A0, 82, A1 is 5
    // bytes but has a host length of 7.
    int host = hostlinelength(text, static_cast<int>(length));
    if (host > limit) {
      size_t trimmed = withoutTrailingBlanks(text, length);
      int trimmedHost = hostlinelength(text, static_cast<int>(trimmed));
      // Unlike the branch above, this drops all trailing blanks once the text is too long, even
      // those that would fit.
      keep = trimmed;
      if (trimmedHost > limit) {
        if (d->limitError == 0) {
          limitResult = 3;
        } else if (d->limitError == 2 && trimmedHost <= LEX_TEXTMAX) {
          limitResult = 1;
        } else {
          int to = d->limitError == 2 ? LEX_TEXTMAX : limit;
          int closeRun = 0;
          keep = static_cast<size_t>(lexhostcut(text, static_cast<int>(trimmed), to, &closeRun));
          // The cut fell inside a double-byte run, so a shift-in is added to end it. data() is
          // taken after push_back, which may move the buffer, and `work` has to live until the
          // text is assigned.
          if (closeRun) {
            work.assign(text, keep);
            work.push_back(0x1F);
            src = work.data();
            keep = work.size();
          }
          limitResult = 2;
        }
      }
    }
  }

  // Refusal comes before undo, marks and text are touched, so the element stays as it was.
  if (limitResult == 3) {
    d->lastLimitResult = 3;
    lexmsgn(view, 231, 0, nullptr);
    return -6;
  }

  if (view->checkpointElement && view->checkpointElement != e)
    lexpendingcheck(view, noUndo == 0);
  // Has to run while the element still holds its old text, since that is what the undo store
  // keeps.
  if (d->undoStore && !noUndo) undorecordchange(view, e);
  if (e->markList) lexmarkshift(view, e, 1, std::max<int>(static_cast<int>(keep), 1), 0);
  if ((d->docOptions3 & DOC3_AUTOPREFIX) && lexPrefixChange(d, e) < 0) return -8;

  // The widths before, one a view: on the stack for the usual few views.
  int fewWidths[8];
  std::vector<int> manyWidths;
  int* oldWidths = fewWidths;
  size_t viewCount = 0;
  for (DocView* v = d->views; v; v = v->next) ++viewCount;
  if (viewCount > 8) {
    manyWidths.resize(viewCount);
    oldWidths = manyWidths.data();
  }
  {
    // Widths are stored in the order of the view list, and the loop after the change pairs them by
    // that position.
    size_t k = 0;
    for (DocView* v = d->views; v; v = v->next) oldWidths[k++] = widthIn(v, e);
  }

  bool stored = e == lexnewelementtext ? lexstrassignnew(e->text, src, keep)
                                        : lexstrassign(e->text, src, keep);
  if (!stored) return -8;
  // The document remembers the most severe result: a cut (2) replaces an overrun (1), never the
  // other way round.
  if (limitResult && limitResult > d->lastLimitResult) d->lastLimitResult = limitResult;
  if (static_cast<int>(keep) > d->longestText) d->longestText = static_cast<int>(keep);

  // A cursor may stand one past the last byte but no further: with 3 bytes kept, position 9
  // becomes 4.
  for (DocView* v = d->views; v; v = v->next)
    if (v->currentElement == e && v->cursorPosition > static_cast<int>(keep) + 1)
      v->cursorPosition = static_cast<int>(keep) + 1;

  // No trigger is queued while the document is being parsed, for an element that already has one
  // pending, or for the top element. The result is held back until the widths are done.
  int queued = 0;
  if (d->parserName && !allblnk(d->parserName) && !(d->docOptions & DOC_PARSING) &&
      !(e->flags & ELEM_PEND_CH) && !(e->flags & ELEM_TOP))
    queued = lextrig("CH", view, e);

  // Comes before widthIn is asked again, because views that expand tabs read the stored
  // displayWidth.
  const bool widthStored = tabwidth(d, e) == 0;
  size_t i = 0;
  for (DocView* v = d->views; v && i < viewCount; v = v->next, ++i) {
    int w = widthIn(v, e);
    if (w == oldWidths[i] || !isvisible(v, e)) continue;
    if (w > v->widestLine) v->widestLine = w;
    // A line that was the widest and shrinks only sets a flag; from 80 to 60, widestLine stays at
    // 80.
    if (oldWidths[i] == v->widestLine && w < oldWidths[i]) v->viewFlags3 |= 0x01;
  }

  if (!widthStored) return -8;  // the text is in; its width reads as its length
  if (queued) return queued;
  return limitResult == 1 ? 10 : limitResult == 2 ? 11 : 0;
}

// Element i receives the text that elements[from[i]] held: texts A, B, C with from = {2, 0, 1} end
// as C, A, B. `from` must name each index exactly once, or two elements would share one string. A
// false result means nothing was changed and the caller has to move the texts some other way.
bool lexmovetexts(DocView* view, Element* const* elements, const uint32_t* from, size_t count) {
  Document* d = view->document;
  if (d->textMode != 0 || (d->docOptions3 & DOC3_AUTOPREFIX)) return false;
  const size_t limit = static_cast<size_t>(effectiveLimit(d));
  std::vector<LexString> texts(count);
  // Which texts hold a tab, looked at here in the elements' order, where the texts still lie
  // in the order they were read: a moved text without one is as wide as it is long.
  std::vector<bool> tabs(count);
  for (size_t i = 0; i < count; ++i) {
    const Element* e = elements[i];
    // This test covers the whole list before the first change. Elements with fonts are turned down
    // because only the text handle moves, and the font string would stay behind.
    if (e->fonts.length || e->text.length > limit) return false;
    texts[i] = e->text;
    tabs[i] = e->text.length && std::memchr(e->text.data, '\t', e->text.length);
  }
  const bool parser = d->parserName && !allblnk(d->parserName) && !(d->docOptions & DOC_PARSING);
  // The store copies the old texts, in one entry for them all; the handles themselves only
  // change hands, each ending with exactly one element. A pending checkpoint would fall between
  // two of the changes: then each is recorded as it happens.
  const bool onePiece = !view->checkpointElement;
  if (d->undoStore && onePiece) {
    std::vector<Element*> moved;
    moved.reserve(count);
    for (size_t i = 0; i < count; ++i)
      if (from[i] != i) moved.push_back(elements[i]);
    undorecordchanges(view, moved.data(), moved.size());
  }
  std::vector<int> oldWidths;
  // The texts are taken in another order than they lie: those a few places on are asked for
  // while this one moves.
  constexpr size_t kAhead = 16;
  for (size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) __builtin_prefetch(&texts[from[i + kAhead]]);
    if (from[i] == i) continue;
    Element* e = elements[i];
    if (view->checkpointElement && view->checkpointElement != e) lexpendingcheck(view, true);
    if (d->undoStore && !onePiece) undorecordchange(view, e);
    oldWidths.clear();
    for (DocView* v = d->views; v; v = v->next) oldWidths.push_back(widthIn(v, e));
    // The old handle is overwritten without being freed: it is still held in `texts` and belongs
    // to the element that takes it.
    e->text = texts[from[i]];
    const int keep = static_cast<int>(e->text.length);
    if (keep > d->longestText) d->longestText = keep;
    for (DocView* v = d->views; v; v = v->next)
      if (v->currentElement == e && v->cursorPosition > keep + 1) v->cursorPosition = keep + 1;
    if (parser && !(e->flags & ELEM_PEND_CH) && !(e->flags & ELEM_TOP)) lextrig("CH", view, e);
    if (tabs[from[i]]) {
      tabwidth(d, e);
    } else {
      // Without a tab the width is the length, so tabwidth need not go through the text.
      e->flags3 &= ~ELEM3_TABS;
      e->displayWidth = keep;
    }
    size_t k = 0;
    for (DocView* v = d->views; v; v = v->next, ++k) {
      int w = widthIn(v, e);
      if (w == oldWidths[k] || !isvisible(v, e)) continue;
      if (w > v->widestLine) v->widestLine = w;
      if (oldWidths[k] == v->widestLine && w < oldWidths[k]) v->viewFlags3 |= 0x01;
    }
  }
  return true;
}

// The length ends at the first zero byte; a text that holds one has to go through lexputtextn.
extern "C" int lexputtext(const char* text, DocView* view, Element* e, int force, int noUndo) {
  if (!text) text = "";
  return lexputtextn(text, std::strlen(text), view, e, force, noUndo);
}

extern "C" int lextext2(const char* text, DocView* view, Element* e, int noUndo) {
  return lexputtext(text, view, e, 0, noUndo);
}

extern "C" int lexsettext(const char* text, DocView* view, Element* e) {
  uint32_t before = e->text.length;
  int rc = lexputtext(text, view, e, 0, 0);
  // A font string must match the text byte for byte, so it is dropped when the length changes. At
  // equal length the old letters stay.
  if (rc >= 0 && e->text.length != before) lexstrfree(e->fonts);
  return rc;
}

// A change of the font string alone is an undo step's change like a change of the text: the
// store keeps the old font string (and text) before it goes.
static void recordFontChange(DocView* view, Element* e) {
  // Callers run this before they change e->fonts; without a view or an undo store nothing is
  // recorded.
  if (view && view->document && view->document->undoStore) undorecordchange(view, e);
}

extern "C" int lexfont2(const char* fonts, DocView* view, Element* e) {
  if (!fonts) fonts = "";
  size_t n = std::strlen(fonts);
  if (n == e->fonts.length && std::memcmp(fonts, lexstrc(e->fonts), n) == 0) return 0;
  // A string of default letters only is stored as no font string at all, and so is an empty or
  // null one. This comes before the length check, so with default 'A' the string "AAA" is accepted
  // even for a text of 5 bytes.
  size_t k = 0;
  while (k < n && fonts[k] == e->defaultFont) ++k;
  if (k == n) {
    recordFontChange(view, e);
    lexstrfree(e->fonts);
    if (rp && (rp->flags & ROOT_TRACE)) lexmsgn(view, 167, 0, nullptr);
    return 0;
  }
  if (n != e->text.length) {
    char a[16], b[16];
    std::snprintf(a, sizeof a, "%u", static_cast<unsigned>(n));
    std::snprintf(b, sizeof b, "%u", static_cast<unsigned>(e->text.length));
    const char* ins[] = {a, b};
    lexmsgn(view, 165, 2, ins);
    if (rp && (rp->flags & ROOT_TRACE)) {
      lexmsgn(view, 322, 0, nullptr);
      lexmsg(view, lexstrc(e->text));
      lexmsg(view, fonts);
    }
    return -2;
  }
  std::string f(fonts, n);
  if (lexisdbcs()) {
    const char* t = lexstrc(e->text);
    // Both bytes of a double-byte character get the lead byte's letter, and the extra step keeps
    // the second byte from being tested as a lead byte itself.
    for (size_t i = 0; i + 1 < n; ++i)
      if (lexbytetype(t, static_cast<int>(n), static_cast<int>(i + 1)) == 1) {
        f[i + 1] = f[i];
        ++i;
      }
  }
  if (rp && (rp->flags & ROOT_TRACE)) lexmsgn(view, 176, 0, nullptr);
  recordFontChange(view, e);
  if (!lexstrassign(e->fonts, f.data(), f.size())) return -8;
  return 0;
}

extern "C" int lexfont(const char* fonts, DocView* view, Element* e) {
  return lexfont2(fonts, view, e);
}

// Cuts the fonts where lexputtextn would cut the same text, so that lexfont2 finds equal lengths.
// `text` therefore has to be the text before its cut; null stands for the element's own.
extern "C" int lexputfont(const char* text, const char* fonts, DocView* view, Element* e) {
  Document* d = view->document;
  if (!text) text = lexstrc(e->text);
  if (!fonts) fonts = "";
  size_t tl = std::strlen(text), fl = std::strlen(fonts);
  int limit = d->limitError == 2 ? LEX_TEXTMAX : effectiveLimit(d);
  std::string f(fonts, fl);
  if (d->textMode == 0) {
    if (fl > static_cast<size_t>(limit)) f.resize(wholeCut(text, tl, limit));
  } else {
    int closeRun = 0;
    size_t keep = static_cast<size_t>(lexhostcut(text, static_cast<int>(tl), limit, &closeRun));
    if (closeRun) ++keep;  // the closing shift-in has a letter too
    if (f.size() > keep) f.resize(keep);
  }
  return lexfont2(f.c_str(), view, e);
}

extern "C" int lexepad(DocView* view, Element* e, int column) {
  Document* d = view->document;
  int have = d->textMode == 2 ? hostlinelength(lexstrc(e->text), e->text.length)
                              : static_cast<int>(e->text.length);
  if (have >= column) return 0;
  if (view->viewFlags & (VIEW_READONLY | VIEW_READONLYFILE)) return -5;
  // Under limitError 1 a column past the limit adds no padding at all, instead of padding first
  // and cutting afterwards.
  if (d->limitError == 1 && column > effectiveLimit(d)) {
    d->lastLimitResult = 2;
    return 11;
  }
  size_t oldLength = e->text.length;
  // The missing columns are added as bytes. In mode 2 a text of 3 bytes with host length 5, padded
  // to column 8, grows by 3 to 6 bytes.
  size_t newLength = oldLength + static_cast<size_t>(column - have);
  std::string text(lexstrc(e->text), oldLength);
  text.append(newLength - oldLength, d->padCharacter ? d->padCharacter : ' ');
  std::string fonts;
  if (e->fonts.length) {
    fonts.assign(lexstrc(e->fonts), e->fonts.length);
    fonts.append(newLength > fonts.size() ? newLength - fonts.size() : 0, e->defaultFont);
  }
  // The marks are taken off so that lexputtextn does not shift them over the whole text, and are
  // put back before the result is looked at, so an error does not lose them.
  MarkNode* marks = e->markList;
  e->markList = nullptr;
  int rc = lexputtextn(text.data(), text.size(), view, e, 0, 0);
  e->markList = marks;
  if (rc < 0) {
    if (rc == -8) {
      const char* ins[] = {"LEXPAD"};
      lexmsgn(view, 321, 1, ins);
    }
    return rc;
  }
  // Only the added part is reported to the marks: growing from 5 to 8 bytes gives start 6 and
  // length 3.
  if (marks && e->text.length > oldLength)
    lexmarkshift(view, e, static_cast<int>(oldLength) + 1,
                 static_cast<int>(e->text.length - oldLength), 1);
  if (!fonts.empty()) {
    // Sized to the text as stored, which the limit may have made shorter than planned. No further
    // undo record is needed, as lexputtextn has already dealt with that.
    fonts.resize(e->text.length, e->defaultFont);
    if (!lexstrassign(e->fonts, fonts.data(), fonts.size())) return -8;
  }
  lexraise(view, REFRESH_VIEW);
  return rc;
}

// ---------------------------------------------------------------------------------------------
// The shown form of a text.
// ---------------------------------------------------------------------------------------------
extern "C" int displaytext(DocView* view, Element* e, int* outLength, int reorder, char* outText,
                           char* outFonts, int* displayToText, int* textToDisplay) {
  Document* d = view->document;
  const char* t = lexstrc(e->text);
  const int n = static_cast<int>(e->text.length);
  const bool haveFonts = e->fonts.length == e->text.length && e->fonts.length > 0;
  const char* f = haveFonts ? e->fonts.data : nullptr;
  const bool symbols = haveFonts && (view->viewFlags & VIEW_RAWTEXT) &&
                       (view->viewFlags & VIEW_FORMATTER) && d->symbolList && d->symbolTable;
  const bool tabs = (view->viewFlags & VIEW_EXPANDTABS) && (e->flags3 & ELEM3_TABS);
  // outText, outFonts and displayToText need room for LEX_DISPLAYMAX + 1 entries and textToDisplay
  // for the text length + 1, because each gets an end entry. Each of them may be null.
  constexpr int kMax = LEX_DISPLAYMAX;

  int col = 0;  // shown columns so far
  bool differs = false;
  // Past the last column `put` does nothing, so bytes further on map to the end column.
  auto put = [&](char c, char font, int from) {
    if (col >= kMax) return;
    if (outText) outText[col] = c;
    if (outFonts) outFonts[col] = font;
    if (displayToText) displayToText[col] = from;
    ++col;
  };
  for (int i = 0; i < n; ++i) {
    char font = f ? f[i] : e->defaultFont;
    if (textToDisplay) textToDisplay[i] = col;
    const unsigned char c = static_cast<unsigned char>(t[i]);
    // Both bytes are copied as they are, so a second byte is never taken for a tab or a symbol. A
    // lead byte at the very end counts as a single byte.
    if (DBCStab[c] && i + 1 < n && lexisdbcs()) {
      put(t[i], font, i);
      if (textToDisplay) textToDisplay[i + 1] = col;
      put(t[i + 1], f ? f[i + 1] : font, i + 1);
      ++i;
      continue;
    }
    if (symbols) {
      const SymbolEntry* s = d->symbolTable[c];
      while (s && s->attr1 != font && s->attr2 != font) s = s->nextInBucket;
      if (s && s->name) {
        // Each character of the name maps back to the one byte it stands for.
        for (const char* p = s->name; *p; ++p) put(*p, 0x0E, i);
        differs = true;
        continue;
      }
    }
    if (tabs && c == '\t') {
      // With 2 columns shown and the next stop at column 9, 6 blanks are put and 8 columns are
      // filled. The loop puts at least one blank.
      int next = lexnexttab(d, col + 1);  // columns are 1-based
      do put(' ', font, i);
      while (col + 1 < next && col < kMax);
      differs = true;
      continue;
    }
    put(t[i], font, i);
  }
  // The end entries let a cursor behind the last byte be converted in both directions.
  if (textToDisplay) textToDisplay[n] = col;
  if (displayToText) displayToText[col] = n;
  if (outText) outText[col] = 0;
  if (outFonts) outFonts[col] = 0;
  // Bidirectional reordering belongs to the view's window; a view without one shows the
  // logical order.
  (void)reorder;
  if (outLength) *outLength = col;
  return differs ? 1 : 0;
}

extern "C" int lexrawtext(DocView* view, Element* e, char* out, size_t size) {
  uint16_t saved = view->viewFlags;
  // The flags are changed on the view itself, because displaytext reads them there, and are put
  // back straight after the call.
  view->viewFlags = static_cast<uint16_t>((view->viewFlags | VIEW_RAWTEXT) & ~VIEW_EXPANDTABS);
  std::vector<char> buf(LEX_DISPLAYMAX + 1);
  int n = 0;
  displaytext(view, e, &n, 0, buf.data(), nullptr, nullptr, nullptr);
  view->viewFlags = saved;
  n = std::min<int>(n, 2500);
  // Has to come before the next line: a size of 0 would make the count -1, which memcpy would take
  // as a huge length.
  if (size == 0) return -1;
  n = std::min<int>(n, static_cast<int>(size) - 1);
  std::memcpy(out, buf.data(), n);
  out[n] = 0;
  return n;
}

// Walks back to the nearest element with an absolute number (flag 0x01), adding adjustments (0x04)
// and the steps (0x02) of the elements before this one. If the first element has number 100 and
// step 10, and the second has step 1, the third gets 1 + 10 + 100 = 111. An element's own step
// counts only for those after it.
extern "C" int32_t lextrue2(DocView* view, Element* e) {
  Document* d = view->document;
  if (e && (e->flags & ELEM_TOP)) {
    const char* ins[] = {"LEXTRUE"};
    lexmsgn(view, 142, 1, ins);
    return 0;
  }
  if (!e || (d->docOptions & DOC_NOELEMENTS)) return 0;
  int32_t sum = 0;
  while (!(e->flags4 & 0x01)) {
    if (e->flags4 & 0x04) sum += e->trueNumber;
    e = e->prev;
    // No absolute number was found before the start of the document, so counting begins at 0.
    if (!e || (e->flags & ELEM_TOP)) return sum;
    if (e->flags4 & 0x02) sum += e->trueStep;
  }
  return sum + e->trueNumber;
}

extern "C" int32_t lextrue(DocView* view) { return lextrue2(view, view->currentElement); }
