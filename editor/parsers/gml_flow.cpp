// PRGML's handling of each classified element: the stack of open tags, the classes, fonts and
// format bits each element gets, the splits after tags and control words, the joining of
// flowing text into paragraphs, tags that run over several elements and the show lines that
// prompt for a tag's content.
#include "parsers/gml_parser.h"

#include "model/internal.h"
#include "quiledit/model.h"
#include "quiledit/parse_queue.h"
#include "quiledit/textutil.h"

#include "commands/block.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace gml {
namespace {

// The half of flags4 that the handlers rebuild: each clears these bits first and sets its own, so
// format left from an earlier run cannot linger, while the upper half survives.
constexpr uint32_t kFormatBits = 0xFFFFu;
// Counted without the bottom entry of the stack: with 49 tags open, the next tag that needs an
// entry makes handleTag give up with -3.
constexpr int kMaxOpen = 49;

// Null counts as the top, so walks back through prev need no separate test at the start of the
// document.
bool isTop(const Element* e) { return !e || (e->flags & ELEM_TOP); }
// setDefaultFont overwrites the '!' while an element is handled, so the answer holds only until
// then.
bool isNew(const Element* e) { return e->defaultFont == '!'; }
bool isShow(const Element* e) { return (e->flags2 & ELEM2_SHOWKIND) != 0; }
std::string textOf(const Element* e) { return std::string(lexstrc(e->text), e->text.length); }

// Reparsing is asked for only in a live run; a null element is allowed, since callers pass
// e->next.
void queuePR(Run& run, Element* e) {
  if (run.live && e) lextrig("PR", run.view, e);
}

// Deletes e; a view that was to come back to it comes back to `to` (none: the element after
// e, or before it when e is the last), `shift` columns further on.
void deleteForParser(Run& run, Element* e, Element* to = nullptr, int shift = 0) {
  if (e == run.returnTo) run.returnTo = e->next ? e->next : e->prev;
  // The run's loop ends by comparing with this pointer, so a deleted stop must move on or the loop
  // would miss it and go on to the end of the document.
  if (e == run.stop) run.stop = e->next;
  for (Place& p : run.places)
    if (p.element == e) {
      // When the text moved into `to`, the column moves with it: column 3 of an element joined
      // behind 8 bytes becomes column 11. Without `to` the old column means nothing and becomes 1.
      p.element = to ? to : e->next ? e->next : e->prev;
      p.column = to ? p.column + shift : 1;
    }
  // Views resting on e step back while e->prev can still be read, before the element goes.
  for (DocView* w = run.doc->views; w; w = w->next)
    if (w->currentElement == e) w->currentElement = e->prev;
  // Kept for comparison only: at the end of the run prgml refuses to return a cursor to a pointer
  // found in this list.
  run.deleted.push_back(e);
  lexscra(run.view, e, 0);
}

// The callers give pos as the number of bytes that stay in e; the rest becomes e->next and is
// queued for parsing in a live run. Only negative codes count as failure.
int splitForParser(Run& run, Element* e, int pos) {
  int rc = splitelement(run.view, e, pos);
  if (rc < 0) return rc;
  queuePR(run, e->next);
  return 0;
}

// An unchanged letter queues nothing, so a live run over an element that already has its letter
// does not ask for another one.
void setDefaultFont(Run& run, Element* e, char letter) {
  if (e->defaultFont == letter) return;
  e->defaultFont = letter;
  queuePR(run, e);
}

// Returns early when there are no fonts for the same reason as setDefaultFont: only a real change
// queues a reparse.
void clearFonts(Run& run, Element* e) {
  if (!e->fonts.length) return;
  lexfont2("", run.view, e);
  queuePR(run, e);
}

// The stack must hold an entry here. prgml pushes a bottom one before the run, and the closing
// functions refuse to pop it.
StackEntry& innermost(Run& run) { return run.stack.back(); }

// Both modes are taken from the entry that becomes innermost, whatever the tags since then did to
// them.
void close(Run& run) {
  if (run.stack.size() <= 1) return;
  run.stack.pop_back();
  run.textMode = innermost(run).textTaking;
  run.heading = innermost(run).heading;
}
// Heading ends only with the entry that opened it. With a heading tag open, a plain tag in it and
// another in that, closing the last keeps heading on, where close() would take the middle entry's
// false.
void closeByEndTag(Run& run) {
  if (run.stack.size() <= 1) return;
  bool had = run.stack.back().heading;
  run.stack.pop_back();
  run.textMode = innermost(run).textTaking;
  if (had) run.heading = false;
}
void closeByLevel(Run& run) {
  if (run.stack.size() <= 1) return;
  run.stack.pop_back();
  run.textMode = innermost(run).textTaking;
  if (innermost(run).heading) run.heading = false;
}
// Run before a control word or another tag is handled: a one-line tag that got no text must not
// stay open and claim later text.
void closeOneLine(Run& run) {
  if (run.stack.size() > 1 && innermost(run).oneLine) close(run);
}

// Looks past show lines and empty elements, so that the caller judges the next real text; null
// when none is left.
Element* nextWithText(Element* e) {
  for (Element* n = e->next; n; n = n->next)
    if (!isShow(n) && n->text.length) return n;
  return nullptr;
}
Element* nextNotShow(Element* e) {
  Element* n = e->next;
  while (n && isShow(n)) n = n->next;
  return n;
}

// Joins a text element to the element before it; the element goes once all of it is taken.
int join(Run& run, Element* e, bool unsettled, Element*& next) {
  Element* p = e->prev;
  std::string before = textOf(p), text = textOf(e);
  size_t P = before.size(), N = text.size(), b = 0;
  // A blank on either side of the seam is enough, and none is wanted behind an empty element.
  bool needed = !(text.size() && text[0] == ' ') && !(P && before.back() == ' ');
  // "the cat" and "sat" become "the cat sat". Two blanks follow a sentence end, which reaches this
  // point only under PARA, as handleText otherwise leaves the new sentence on its own line.
  if (unsettled && (run.view->entryFlags & ENTRY_AUTOBLANKS) && needed)
    b = endsSentence(run, p) ? 2 : 1;
  size_t take = N;
  // The joined text stays at 2499 bytes or less: with P 2000, b 1 and N 600, 498 bytes are taken
  // and 102 stay. The caller's limit of P below 2498 keeps this unsigned subtraction from going
  // under zero.
  if (P + N + b >= 2500) {
    take = 2499 - P - b;
    ++run.cutJoins;
  }
  bool fonted = p->fonts.length || e->fonts.length;
  std::string pf, ef;
  // If either side has fonts, both are spelled out, so that the two strings line up with the
  // joined text. An element without its own gets p's default letter, because its text now lives in
  // p.
  if (fonted) {
    pf = p->fonts.length ? std::string(p->fonts.data, p->fonts.length)
                         : std::string(P, p->defaultFont);
    ef = e->fonts.length ? std::string(e->fonts.data, e->fonts.length)
                         : std::string(N, p->defaultFont);
  }
  std::string joined = before + std::string(b, ' ') + text.substr(0, take);
  run.view->currentElement = p;
  int rc = lextext2(joined.c_str(), run.view, p, 0);
  if (rc < 0) return rc;
  // Set after the text and cut by the same `take`, so that the font string is as long as the
  // joined text.
  if (fonted) {
    std::string f = pf + std::string(b, p->defaultFont) + ef.substr(0, take);
    lexfont2(f.c_str(), run.view, p);
  }
  // Read before e may be deleted. When e stays with the bytes that did not fit, the run also goes
  // on behind it and does not handle that rest again.
  next = e->next;
  if (take == N) {
    updatealtpos(run.view, e, p, -1, static_cast<int>(P + b));
    deleteForParser(run, e, p, static_cast<int>(P + b));
    if (run.live) {
      lextrig("DEL", run.view, p);
      p->flags |= ELEM_PEND_PR;
    }
  } else {
    // The bytes that do not fit stay in the element, which goes on as a line of its own.
    std::string rest = text.substr(take);
    std::string restFonts = fonted ? ef.substr(take) : "";
    lextext2(rest.c_str(), run.view, e, 0);
    if (fonted) lexfont2(restFonts.c_str(), run.view, e);
    e->flags4 = (e->flags4 & ~F_FLOW) | F_BREAK;
  }
  return 0;
}

// Gives a text element its font, classes and flow, or joins it to the text before it. The first
// `split` bytes are the text; what follows is split off for the next turn. The branches at the end
// are tried in order, and the first that fits decides the flow and the pending break.
int handleText(Run& run, Element* e, int split, bool unsettled, Element*& next) {
  Document* d = run.doc;
  // Real text cancels the self-closing of the innermost tag; blank text does not, so a following
  // tag can still close it.
  if (!allblnk(lexstrc(e->text))) innermost(run).selfClose = false;
  if (split < static_cast<int>(e->text.length)) {
    if (int rc = splitForParser(run, e, split); rc < 0) return rc;
    // Tells handleElement that the next element is the rest of a line already looked at, and so
    // counts as settled.
    run.splitPiece = true;
  }
  next = e->next;
  // Saved before the format bits are cleared, because the branch for a pending break puts it back.
  uint32_t breakBefore = e->flags4 & F_BREAK;
  e->flags4 &= ~kFormatBits;
  run.view->currentElement = e;
  char letter = innermost(run).textFont;
  setDefaultFont(run, e, letter);
  // Only letters that belong to the parser change to the current text font; other letters in the
  // string stay as they are.
  if (e->fonts.length) {
    std::string f(e->fonts.data, e->fonts.length);
    const char* own = d->gmlFonts ? d->gmlFonts : "";
    for (char& c : f)
      if (std::strchr(own, c)) c = letter;
    lexfont2(f.c_str(), run.view, e);
  }
  if (!run.opt.nosym) lexsubst(run.view, "");
  // Flowing is the starting point, and spilling is added where text is expected; the branches
  // below take either back.
  e->flags4 |= F_FLOW;
  if (run.textMode) e->flags4 |= F_SPILL;
  run.setClasses(e, run.kept(e) | C_TEXT | (run.heading ? static_cast<uint32_t>(C_HEADER) : 0u));

  const char* t = lexstrc(e->text);
  Element* p = e->prev;
  if (unsettled && (run.elementNew || split == 1) && run.textMode && t[0] == ' ') {
    // New or unsettled text that starts with a blank keeps a line of its own, and the pending
    // break makes what follows it start a line too. It also uses up an open one-line tag.
    e->flags4 &= ~F_FLOW;
    if (split > 1) e->flags4 |= F_BREAK;
    run.breakPending = true;
    closeOneLine(run);
  } else if (run.stack.size() > 1 && innermost(run).oneLine) {
    e->flags4 &= ~F_SPILL;
    // The text of a one-line tag ends with this element. What follows starts a new line unless the
    // next element with text is already marked as flowing.
    Element* n = nextWithText(e);
    run.breakPending = !(n && (n->flags4 & F_FLOW));
    if (!isTop(p) && (p->flags4 & F_ABSOLUTE)) {
      // Text after an absolute tag goes one level below it.
      e->flags4 |= F_BEFORE;
      e->trueNumber = 1;
    } else if (!isTop(p) && (p->flags4 & F_AFTER)) {
      // The text takes back the step of the tag before it and makes it again after itself: after a
      // tag with step 2 it gets number -2 and step 2, so the step shows only behind the text.
      e->flags4 |= F_BEFORE | F_AFTER;
      e->trueNumber = -p->trueStep;
      e->trueStep = p->trueStep;
    }
    // Comes last, since the checks above still need the one-line entry to be the innermost.
    close(run);
  } else if (!run.textMode && unsettled) {
    // Unsettled text where no text is expected stands alone and does not flow into what came
    // before.
    e->flags4 = (e->flags4 | F_BREAK) & ~F_FLOW;
    run.breakPending = false;
  } else if (run.breakPending) {
    // The pending break is used up by this element: it does not flow, but keeps a break it had
    // before.
    e->flags4 = (e->flags4 & ~(F_FLOW | F_BREAK)) | breakBefore;
    run.breakPending = false;
  } else if (!isTop(p) && (p->classMask & C_TEXT) && e->text.length) {
    run.breakPending = false;
    // Without PARA a new sentence starts its own line, so text behind "It works." is not joined to
    // it.
    if (endsSentence(run, p) && !run.opt.para) {
      e->flags4 &= ~F_FLOW;
    } else if (p->text.length < 2498) {
      // At 2498 bytes or more the element before is left alone, and this text goes on as a flowing
      // element of its own.
      return join(run, e, unsettled, next);
    }
  } else {
    run.breakPending = false;
  }
  return 0;
}

int handleScript(Run& run, Element* e, Kind kind, int split, Element*& next) {
  closeOneLine(run);
  int length = static_cast<int>(e->text.length);
  // A ".*" comment owns the whole line, so a ";" in it does not split it as it does after a
  // control word.
  bool star = length >= 2 && e->text.data[1] == '*';
  if (split < length && !star) {
    if (int rc = splitForParser(run, e, split); rc < 0) return rc;
    run.splitPiece = true;
  }
  next = e->next;
  // Nothing is set in place of the cleared bits, so a control word or comment neither flows nor
  // keeps an old break.
  e->flags4 &= ~kFormatBits;
  run.view->currentElement = e;
  clearFonts(run, e);
  bool comment = kind == K_COMMENT;
  run.setClasses(e, run.kept(e) | (comment ? C_COMMENT : C_SCRIPT));
  setDefaultFont(run, e, comment ? 'C' : 'S');
  // The byte before the split position, which a ".*" comment keeps inside its text.
  int end = std::min(split, static_cast<int>(e->text.length));
  // ".sp;Text" is split after the ";", and no break is left pending for "Text"; after a plain
  // ".sp" the next element starts a new line.
  run.breakPending = !(end > 0 && e->text.data[end - 1] == ';');
  return 0;
}

// Where a tag that did not end goes on in element e (0: it does not).
int scanAttributes(Run& run, Element* e) {
  const unsigned char* t = reinterpret_cast<const unsigned char*>(lexstrc(e->text));
  int n = static_cast<int>(e->text.length);
  // Bytes past the font string have the default letter. The scans below pass over bytes in another
  // font, so a delimiter shown in such a font does not end the tag.
  auto font = [&](int i) {
    return i < static_cast<int>(e->fonts.length) ? e->fonts.data[i] : e->defaultFont;
  };
  if (rp && (rp->flags & ROOT_TRACE)) {
    std::string a(reinterpret_cast<const char*>(t), std::min(n, 50));
    const char* ins[] = {a.c_str()};
    lexmsgn(run.view, 370, 1, ins);
  }
  // RIGID accepts anything as part of the tag up to the end delimiter outside single quotes. A new
  // start delimiter ends the tag just before itself, and one in the first byte means that nothing
  // here belongs to the tag.
  if (run.opt.rigid) {
    if (n == 0) return 0;
    bool quoted = false;
    for (int i = 0; i < n; ++i) {
      if (t[i] == '\'') quoted = !quoted;
      if (quoted || font(i) != e->defaultFont) continue;
      if (t[i] == static_cast<unsigned char>(run.opt.tagEnd)) return i + 1;
      if (t[i] == static_cast<unsigned char>(run.opt.tagStart)) return i ? i : 0;
    }
    return n;
  }
  // Outside RIGID the element must read as name=value pairs. With ">" as end delimiter,
  // "id=fig1>Text" goes through NAME, EQUALS and PLAIN and returns 8, the bytes up to and
  // including the ">". A name broken by a byte that is neither "=" nor a word character gives 0,
  // which leaves ordinary text alone.
  enum { BETWEEN, NAME, EQUALS, PLAIN, SINGLE, DOUBLE, AFTER } state = BETWEEN;
  const bool dbcs = lexisdbcs();
  for (int i = 0; i < n; ++i) {
    unsigned char c = t[i];
    if (dbcs && lexbytetype(reinterpret_cast<const char*>(t), n, i + 1) == 1) return 0;
    if (font(i) != e->defaultFont) continue;
    switch (state) {
      case BETWEEN:
        state = c == ' ' ? BETWEEN : NAME;
        break;
      case NAME:
        if (c == '=')
          state = EQUALS;
        else if (!run.doc->wordCharacters[c])
          return 0;
        break;
      case EQUALS:
        if (c == ' ') return 0;
        state = c == '\'' ? SINGLE : c == '"' ? DOUBLE : PLAIN;
        break;
      case PLAIN:
        if (c == static_cast<unsigned char>(run.opt.tagEnd)) return i + 1;
        if (c == ' ') state = AFTER;
        break;
      case SINGLE:
        if (c == '\'') state = AFTER;
        break;
      case DOUBLE:
        if (c == '"') state = AFTER;
        break;
      case AFTER:
        if (c == static_cast<unsigned char>(run.opt.tagEnd)) return i + 1;
        if (c != ' ') state = NAME;
        break;
    }
  }
  // Without an end delimiter the whole element belongs to the tag only if it stops within or after
  // a complete value. A bare name, an open quote or blanks alone give 0.
  return state == PLAIN || state == AFTER ? n : 0;
}

// The elements a tag runs on over; answers the tag's last element.
Element* continuation(Run& run, Element* tag, const MarkupTag& entry, int pos) {
  Element* prev = tag;
  bool first = true;
  for (;;) {
    // Show lines between the pieces go, because they would otherwise part the tag from its
    // continuation; handleTag makes a new one behind the last piece.
    Element* c = prev->next;
    while (c && isShow(c)) {
      Element* n = c->next;
      deleteForParser(run, c);
      c = n;
    }
    if (!c) return prev;
    if (rp && (rp->flags & ROOT_TRACE)) {
      std::string a = std::string(lexstrc(c->text)).substr(0, 20);
      std::string p = std::to_string(pos);
      const char* ins[] = {a.c_str(), p.c_str()};
      lexmsgn(run.view, 371, 1, ins);
    }
    // The piece is handled here and not by the run's loop. If the stop stayed on it, the loop
    // would jump past its stop.
    if (c == run.stop) run.stop = c->next;
    int length = static_cast<int>(c->text.length);
    bool last = true;
    int nextPos = 0;
    // A position inside the element means that the tag ends there: the rest is split off as an
    // element to be parsed. Otherwise the whole element is tag, and unless it ends with the end
    // delimiter the next one is scanned.
    if (pos < length) {
      if (splitForParser(run, c, pos) < 0) return prev;
    } else if (!(length && c->text.data[length - 1] == run.opt.tagEnd)) {
      Element* n = nextNotShow(c);
      nextPos = n ? scanAttributes(run, n) : 0;
      last = nextPos == 0;
    }
    // Each piece starts with a blank, which keeps its attribute apart from the piece before it.
    if (!c->text.length || c->text.data[0] != ' ') {
      std::string t = " " + textOf(c);
      if (lextext2(t.c_str(), run.view, c, 0) < 0) return prev;
    }
    run.setClasses(c, run.kept(c) | C_MARKUP);
    if (first) {
      // handleTag marked the tag's element as both start and end; now that the tag runs on, the
      // end mark moves to the last piece.
      run.setClasses(prev, prev->classMask & ~C_ENDMARKUP);
      // Under RIGID a flowing first piece joins the tag's element, which then stands for it;
      // a piece that would not fit whole stays a line of its own.
      size_t P = prev->text.length;
      if (run.opt.rigid && (c->flags4 & F_FLOW) && !(c->flags4 & F_BREAK) && P < 2498 &&
          P + c->text.length <= LEX_TEXTMAX) {
        run.view->currentElement = prev;
        if (lextext2((textOf(prev) + textOf(c)).c_str(), run.view, prev, 0) < 0) return prev;
        run.setClasses(prev, prev->classMask | c->classMask);
        updatealtpos(run.view, c, prev, -1, static_cast<int>(P));
        deleteForParser(run, c, prev, static_cast<int>(P));
        if (run.live) {
          lextrig("DEL", run.view, prev);
          prev->flags |= ELEM_PEND_PR;
        }
        // From here the tag's own element stands for the piece, so the later steps see c equal to
        // prev and move nothing.
        c = prev;
      }
    }
    first = false;
    if (last) run.setClasses(c, c->classMask | C_ENDMARKUP);
    c->flags4 = (c->flags4 | F_SOLID) & ~F_SPILL;
    // The element that took a piece in keeps what it had.
    if (c != prev) {
      // What takes effect behind the tag must sit on its last piece only, so each piece hands it
      // on to the next and loses its own, the step included.
      uint32_t moving = prev->flags4 & (F_FINAL | F_AFTER | F_POSTSPACE);
      prev->flags4 &= ~(F_FINAL | F_AFTER | F_POSTSPACE);
      c->flags4 |= moving;
      c->trueStep = prev->trueStep;
      prev->trueStep = 0;
      run.setClasses(c, c->classMask | (prev->classMask & (C_HEADER | run.table->extraMask())));
    }
    setDefaultFont(run, c, entry.markupFont);
    clearFonts(run, c);
    if (prev->flags4 & F_FLOW) c->flags4 |= F_FLOW;
    prev = c;
    if (last) return c;
    pos = nextPos;
  }
}

// Puts a show line behind `after` and makes it current. With `carry` it also takes over what takes
// effect behind the tag, such as the step, so that this happens after the show line and not
// between the two.
int insertShowLine(Run& run, const std::string& text, Element* after, bool carry) {
  int rc = lexinsert(text.c_str(), run.view, after);
  if (rc < 0) return rc;
  Element* s = after->next;
  run.view->currentElement = s;
  run.setClasses(s, (s->classMask & run.table->keptMask) | C_REPRESENT |
                       (after->classMask & C_HEADER));
  s->flags4 |= F_FLOW;
  s->defaultFont = 'B';
  // A first kind for the line; handleTag changes it, to tell lines behind a start tag from lines
  // before an end tag.
  s->flags2 = static_cast<uint8_t>((s->flags2 & ~ELEM2_SHOWKIND) | ELEM2_SHOWMSG);
  if (carry) {
    uint32_t moving = after->flags4 & (F_FINAL | F_POSTSPACE | F_AFTER);
    after->flags4 &= ~(F_FINAL | F_POSTSPACE);
    s->flags4 |= moving;
    if (moving & F_AFTER) {
      after->flags4 &= ~F_AFTER;
      s->trueStep = after->trueStep;
    }
  }
  if (!run.opt.nosym) lexsubst(run.view, "");
  return 0;
}

// The show line of a tag's template after `after`: the template itself, or for a list
// template the label and the number its attribute gives.
int showLineFromTemplate(Run& run, const MarkupTag& tag, Element* after, bool carry,
                         Element*& show) {
  char name[17] = "", label[33] = "";
  long number = 0;
  // A list template needs all three parts, with a number from 1 to 65535; anything else is shown
  // as it stands. For a tag "ol" with "{LIST,start,Item,1}", the attribute start=5 gives "[ol 5]",
  // and without it the line is "[Item ol]".
  bool list = std::sscanf(tag.templ.c_str(), "{LIST,%16[^,],%32[^,],%ld}", name, label,
                          &number) == 3 &&
              *name && *label && number >= 1 && number <= 65535;
  show = nullptr;
  if (!list) {
    int rc = insertShowLine(run, tag.templ, after, carry);
    if (rc >= 0) show = after->next;
    return rc;
  }
  // The texts from the tag's STARTMARKUP element through `after`, earlier ones first.
  std::string joined;
  // The attribute may stand in any piece of a tag that runs over several elements, so the texts
  // are collected back to the start of the tag.
  for (Element* e = after; !isTop(e); e = e->prev) {
    joined.insert(0, textOf(e));
    if (e->classMask & C_STARTMARKUP) break;
    joined.insert(0, 1, ' ');
  }
  long found = 0;
  std::string attribute = std::string(name) + "=";
  size_t i = 0;
  while (i < joined.size()) {
    while (i < joined.size() && joined[i] == ' ') ++i;
    size_t start = i;
    bool quoted = false, dot = false;
    // Blanks inside single quotes do not end a word, so a quoted value cannot pass for an
    // attribute.
    while (i < joined.size() && (quoted || joined[i] != ' ')) {
      if (joined[i] == '\'') quoted = !quoted;
      if (!quoted && joined[i] == '.') dot = true;
      ++i;
    }
    std::string word = joined.substr(start, i - start);
    if (word.compare(0, attribute.size(), attribute) == 0) {
      char* end = nullptr;
      long v = std::strtol(word.c_str() + attribute.size(), &end, 10);
      // Counts only if digits were read; a later match replaces an earlier one, and a value of 0
      // falls back to the label.
      if (end != word.c_str() + attribute.size()) found = v;
    }
    // The word with an unquoted "." has still been looked at, but nothing behind it is.
    if (dot) break;
  }
  char text[128];
  if (found)
    std::snprintf(text, sizeof text, "[%s %ld]", tag.name.c_str(), found);
  else
    std::snprintf(text, sizeof text, "[%s %s]", label, tag.name.c_str());
  int rc = insertShowLine(run, text, after, carry);
  if (rc < 0) return rc;
  show = after->next;
  show->flags2 |= 0x10;
  run.setClasses(show, show->classMask | (1u << 22));
  if (found) run.setClasses(show, show->classMask | (1u << 21));
  return 0;
}

// Inserts an element of one blank behind the tag, unless the document ends there or the next text
// already starts with a blank. `next` moves past it, so this run does not handle it, and its
// letter 'R' keeps it from counting as new later. A failed insert is ignored.
void blankAfter(Run& run, Element* after, Element*& next) {
  Element* n = after->next;
  if (!n || (n->text.length && n->text.data[0] == ' ')) return;
  if (lexinsert(" ", run.view, after) < 0) return;
  Element* b = after->next;
  b->flags4 |= F_FLOW | F_SPILL;
  b->defaultFont = 'R';
  next = b->next;
}

// Settles where the tag ends, looks it up, sets classes and format, and then takes one of two
// ways: a start tag changes the stack and gets its show line behind it, an end tag closes its
// entry and gets the line before it. Anything that turns out not to be a tag goes to handleText.
int handleTag(Run& run, Element* e, int split, bool unsettled, bool wasSplitPiece,
              Element*& next) {
  const MarkupTable& table = *run.table;
  closeOneLine(run);
  int length = static_cast<int>(e->text.length);
  // Number of bytes of the next element that still belong to this tag; 0 when the tag ends here.
  int continues = 0;
  if (split < length) {
    if (int rc = splitForParser(run, e, split); rc < 0) return rc;
    run.splitPiece = true;
  } else if (!(length && e->text.data[length - 1] == run.opt.tagEnd)) {
    Element* n = nextNotShow(e);
    continues = n ? scanAttributes(run, n) : 0;
  }
  run.view->currentElement = e;
  clearFonts(run, e);
  const char* t = lexstrc(e->text);
  int index = lookupTag(run, t, static_cast<int>(e->text.length), 0);
  // A lone end-tag marker stands for the end tag of the innermost open tag.
  std::string name;
  for (int i = 1; i < static_cast<int>(e->text.length) && name.size() < 9; ++i) {
    if (t[i] == run.opt.tagEnd || t[i] == run.opt.tagStart || t[i] == ' ') break;
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(t[i])));
  }
  // With "<", ">" and "/" as delimiters and "ul" innermost, "</>" is looked up and rewritten as
  // "</ul>". With nothing open, or no such end tag in the table, it stays text.
  if (name.size() == 1 && (name[0] == run.opt.endPrefix || name[0] == run.opt.endMarker)) {
    std::string full;
    full += run.opt.tagStart;
    full += run.opt.endPrefix;
    full += innermost(run).name;
    full += run.opt.tagEnd;
    index = lookupTag(run, full.c_str(), static_cast<int>(full.size()), 0);
    if (index < 0 || run.stack.size() <= 1) {
      if (run.opt.test) {
        char s[2] = {run.opt.tagStart, 0}, p[2] = {run.opt.endPrefix, 0};
        std::string endCode = std::to_string(static_cast<unsigned char>(run.opt.tagEnd));
        const char* ins[] = {s, p, endCode.c_str()};
        lexmsgn(run.view, 217, 3, ins);
      }
      return handleText(run, e, static_cast<int>(e->text.length), unsettled, next);
    }
    // Cuts off the typed marker, and its end delimiter if that follows directly, because the full
    // name brings its own.
    std::string rest = textOf(e).substr(name.size() + 1 + (e->text.length > name.size() + 1 &&
                                                                   t[name.size() + 1] == run.opt.tagEnd
                                                               ? 1
                                                               : 0));
    if (lextext2((full + rest).c_str(), run.view, e, 0) < 0) return -8;
  }
  if (index < 0) return handleText(run, e, static_cast<int>(e->text.length), unsettled, next);
  const MarkupTag& tag = table.tags[static_cast<size_t>(index)];
  run.setClasses(e, run.kept(e) | tag.classMask | C_MARKUP | C_STARTMARKUP | C_ENDMARKUP);
  e->trueNumber = tag.before;
  e->trueStep = tag.after;
  // Text mode as it was before this tag: the format below and the types that leave the mode alone
  // still need it.
  bool remembered = run.textMode;
  run.textMode = (tag.properties & P_TEXT) != 0;
  if (tag.properties & P_HEADING) run.heading = true;
  setDefaultFont(run, e, tag.markupFont);
  uint32_t breakBefore = e->flags4 & F_BREAK;
  // A break or spill from the table is not used here: the break is the one the element had, and
  // spilling belongs to text.
  uint32_t format = (tag.format & ~(F_BREAK | F_SPILL)) | breakBefore | F_SOLID;
  if (run.breakPending || (unsettled && !remembered)) format &= ~F_FLOW;
  e->flags4 = (e->flags4 & ~kFormatBits) | format;
  run.breakPending = false;
  Element* lastOfTag = e;
  next = e->next;

  if (!(tag.properties & P_END)) {
    // An absolute tag closes the open tags at its own level or deeper: with levels 1, 2 and 3
    // open, a tag of level 2 closes 3 and 2 and leaves 1.
    if (e->flags4 & F_ABSOLUTE)
      while (run.stack.size() > 1 && innermost(run).level >= e->trueNumber) {
        if (run.opt.test) {
          std::string without = tag.name.substr(1);
          const char* ins[] = {innermost(run).name.c_str(), without.c_str()};
          lexmsgn(run.view, 201, 2, ins);
        }
        closeByLevel(run);
      }
    if (run.heading) run.setClasses(e, e->classMask | C_HEADER);
    // A self-closing tag ends at the next tag that is not pushed, provided that no real text came
    // in between, as handleText clears the mark then.
    if (!(tag.properties & P_PUSH) && run.stack.size() > 1 && innermost(run).selfClose)
      close(run);
    if (tag.properties & (P_PUSH | P_SELFCLOSE | P_ONELINE)) {
      if (static_cast<int>(run.stack.size()) - 1 >= kMaxOpen) {
        lexmsgn(run.view, 205, 0, nullptr);
        for (size_t i = run.stack.size(); i-- > 1;) {
          char line[64];
          std::snprintf(line, sizeof line, ": %s %c", run.stack[i].name.c_str(),
                        run.stack[i].textFont);
          lexmsg(run.view, line);
        }
        return -3;
      }
      StackEntry entry;
      entry.name = tag.name;
      entry.index = index;
      // Read before push_back, which may move the stack's storage and leave this reference
      // dangling; the new entry must be complete by then.
      const StackEntry& below = innermost(run);
      // A LOCAL run starts inside the document and its stack lacks the tags opened earlier, so the
      // level is asked for. Other runs work it out: an absolute tag gives its own, and a tag with
      // number 1 over an entry of level 2 gets 3.
      if (run.opt.scope == 0)
        entry.level = lextrue2(run.view, run.view->currentElement);
      else if (e->flags4 & F_ABSOLUTE)
        entry.level = e->trueNumber;
      else
        entry.level = below.level + ((e->flags4 & F_BEFORE) ? e->trueNumber : 0);
      entry.textFont = tag.textFont == '?' ? below.textFont : tag.textFont;
      entry.textTaking = (tag.properties & P_TEXT) != 0;
      entry.oneLine = (tag.properties & P_ONELINE) != 0;
      entry.heading = (tag.properties & P_HEADING) != 0;
      entry.selfClose = (tag.properties & P_SELFCLOSE) != 0;
      run.stack.push_back(entry);
    } else if (tag.type == 'N') {
      // Type N leaves the text mode as it was before the tag.
      run.textMode = remembered;
    } else {
      // A tag without an entry of its own changes the innermost one, so its font lasts until that
      // entry is closed.
      if (tag.textFont != '?') innermost(run).textFont = tag.textFont;
      if (tag.type == 'M' || tag.type == 'X') {
        innermost(run).textTaking = (tag.properties & P_TEXT) != 0;
        run.textMode = innermost(run).textTaking;
      }
    }
    if (innermost(run).textFont == '?' && run.stack.size() > 1)
      innermost(run).textFont = run.stack[run.stack.size() - 2].textFont;
    if (tag.type == 'C') {
      run.textMode = remembered;
      innermost(run).textTaking = remembered;
    }
    Element* p = e->prev;
    if (remembered && unsettled && (tag.properties & P_BLANKS) && !isTop(p) &&
        (p->classMask & C_TEXT) && (!p->text.length || p->text.data[p->text.length - 1] != ' ')) {
      // Copied before the text changes; the added blank then gets a letter of its own, so that
      // fonts and text stay equally long.
      std::string fonts = p->fonts.length ? std::string(p->fonts.data, p->fonts.length) : "";
      if (lextext2((textOf(p) + " ").c_str(), run.view, p, 0) < 0) {
        const char* ins[] = {"QLPRGML"};
        lexmsgn(run.view, 321, 1, ins);
        return -8;
      }
      if (!fonts.empty()) lexfont2((fonts + p->defaultFont).c_str(), run.view, p);
    }
    if (continues) lastOfTag = continuation(run, e, tag, continues);
    next = lastOfTag->next;
    if (!run.opt.norep && tag.templ != "-") {
      Element* show = nullptr;
      int rc = showLineFromTemplate(run, tag, lastOfTag, true, show);
      if (rc < 0) return rc;
      show->flags2 = static_cast<uint8_t>((show->flags2 & ~ELEM2_SHOWKIND) | ELEM2_SHOWOTHER);
      lastOfTag = show;
      next = show->next;
    }
    if (run.elementNew && !wasSplitPiece && run.textMode && (tag.properties & P_BLANKS) &&
        !(tag.properties & (P_PUSH | P_SELFCLOSE)))
      blankAfter(run, lastOfTag, next);
    // Inserting show lines and blanks moved the current element; it goes back to the tag.
    run.view->currentElement = e;
    return 0;
  }

  if (!(e->flags4 & F_FLOW)) run.breakPending = true;
  if (run.heading) run.setClasses(e, e->classMask | C_HEADER);
  // Drops the end marker: "/ul" closes an entry named "ul". Only the innermost entry is compared,
  // so an end tag out of order closes nothing and is reported under TEST.
  std::string without = tag.name.substr(1);
  if (run.stack.size() > 1 && innermost(run).name == without) {
    closeByEndTag(run);
  } else if (run.opt.test) {
    char p[2] = {run.opt.endPrefix, 0};
    const char* ins[] = {p, without.c_str(), innermost(run).name.c_str()};
    lexmsgn(run.view, 200, 3, ins);
  }
  // Left out for the first element of the run, since the line would go in before the range being
  // parsed.
  if (!run.opt.norep && tag.templ != "-" && e != run.first && !isTop(e->prev)) {
    Element* show = nullptr;
    int rc = showLineFromTemplate(run, tag, e->prev, false, show);
    if (rc < 0) return rc;
    // Both kind bits together mark a line made before an end tag; pastShowLines relies on this to
    // step over that end tag too.
    show->flags2 = static_cast<uint8_t>(show->flags2 | ELEM2_SHOWKIND);
  }
  if (run.elementNew && !wasSplitPiece && run.textMode && (tag.properties & P_BLANKS))
    blankAfter(run, lastOfTag, next);
  if (continues) {
    lastOfTag = continuation(run, e, tag, continues);
    next = lastOfTag->next;
  }
  run.view->currentElement = e;
  return 0;
}

}  // namespace

// Blanks and one closing parenthesis at the end are ignored: "(See it.)" ends a sentence. A last
// word that starts with "&" does not, so the "." of "&ver." is taken as part of the name. An empty
// element counts as an end, a blank one does not.
bool endsSentence(const Run& run, const Element* e) {
  if (run.opt.nostops) return false;
  std::string t = textOf(e);
  if (t.empty()) return true;
  if (allblnk(t.c_str())) return false;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  while (t.size() >= 2 && static_cast<unsigned char>(t[t.size() - 2]) == 0x81 &&
         static_cast<unsigned char>(t.back()) == 0x40 && lexisdbcs())
    t.resize(t.size() - 2);
  if (!t.empty() && t.back() == ')') t.pop_back();
  if (t.empty() || !std::strchr(".?!", t.back())) return false;
  for (size_t k = t.size() - 1; k-- > 0;) {
    if (t[k] == ' ' || t[k] == '.') break;
    if (t[k] == '&') return false;
  }
  return true;
}

// Show lines and empty elements are deleted; the rest goes to the handler of its kind. `next` is
// where the run goes on, which the handler moves when it joins, splits or inserts.
int handleElement(Run& run, Element* e, Kind kind, int split, Element*& next) {
  if (isShow(e) || kind == K_EMPTY) {
    next = e->next;
    Element* after = e->next;
    deleteForParser(run, e);
    if (kind == K_EMPTY && run.live && after) {
      lextrig("DEL", run.view, after);
      after->flags |= ELEM_PEND_PR;
    }
    return 0;
  }
  Element* p = e->prev;
  bool unsettled;
  if ((e->flags4 & F_FLOW) && !isTop(p) && (p->classMask & (C_COMMENT | C_SCRIPT))) {
    unsettled = true;
  } else {
    bool flowing = (e->flags4 & F_FLOW) && !(e->flags4 & F_BREAK);
    // Settled means that the layout of an earlier run may stand: the rest of a split line, or a
    // flowing element that is neither new nor a former comment or control word.
    bool settled = run.splitPiece ||
                   (flowing && !isNew(e) && !(e->classMask & (C_COMMENT | C_SCRIPT)));
    unsettled = !settled;
  }
  if (e->flags4 & F_BREAK) run.breakPending = true;
  if (e->flags & (ELEM_PEND_CH | ELEM_PEND_DEL)) e->flags |= ELEM_PEND_PR;
  // Taken and cleared before the handler runs, because the handler sets it again when it splits
  // the element itself.
  bool wasSplitPiece = run.splitPiece;
  run.splitPiece = false;
  // The handling gives the element its default letter, so its newness is taken first.
  run.elementNew = isNew(e);
  switch (kind) {
    case K_TEXT:
      return handleText(run, e, split, unsettled, next);
    case K_CONTROL:
    case K_COMMENT:
      return handleScript(run, e, kind, split, next);
    case K_TAG:
      return handleTag(run, e, split, unsettled, wasSplitPiece, next);
    default:
      return 0;
  }
}

}  // namespace gml
