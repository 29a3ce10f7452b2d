// CHANGE replaces one string by another over a range of elements; ALL shows only the elements a
// command lands on.
#include "commands/block.h"
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "model/internal.h"
#include "screen/screen.h"
#include "quiledit/find.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

using block::fail;

namespace {

// Translates byte by byte through lexuppertab, so the result is as long as the input; change()
// relies on this when it steps over a keyword by its length.
std::string upperWord(const std::string& s) {
  std::string u = s;
  for (char& c : u) c = static_cast<char>(lexuppertab[static_cast<unsigned char>(c)]);
  return u;
}

// The next blank-delimited word of `p` from `at`, without moving.
std::string peekWord(const std::string& p, size_t at) {
  // Text that holds only blanks from `at` on gives an empty word, which matches no keyword.
  size_t b = p.find_first_not_of(' ', at);
  if (b == std::string::npos) return "";
  size_t e = p.find(' ', b);
  return p.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// A field up to the next delimiter (double-byte characters kept whole); `found` tells whether
// the delimiter closed it.
std::string field(const std::string& p, size_t& at, char delimiter, bool& found) {
  // On a hit `at` ends up just behind the delimiter, ready for the next field. Without one it ends
  // at the end of the string and the rest is returned as the field.
  size_t start = at;
  found = false;
  while (at < p.size()) {
    unsigned char c = static_cast<unsigned char>(p[at]);
    if (p[at] == delimiter) {
      found = true;
      std::string f = p.substr(start, at - start);
      ++at;
      return f;
    }
    // Stepping over both bytes keeps a second byte that happens to equal the delimiter from
    // closing the field. A lead byte at the very end counts as one.
    at += (lexisdbcs() && DBCStab[c] && at + 1 < p.size()) ? 2 : 1;
  }
  return p.substr(start);
}

// Strips blanks at both ends, so a field of blanks only counts as left out.
std::string trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// Compares addresses only and does not look into e, so it can be asked about an element that may
// have been deleted in the meantime.
bool inDocument(const Document* d, const Element* e) {
  for (const Element* x = d->top; x; x = x->next)
    if (x == e) return true;
  return false;
}

// One element to search and the columns allowed in it. The element pointer is borrowed from the
// document.
struct Range {
  Element* element;
  int first, last;  // columns, 1-based; last 0: to the end of the text
};

// Where string1 occurs in `text` at or after offset `from` (0-based), or npos.
size_t occurrence(std::string_view text, std::string_view s1, const std::string& upperS1,
                  size_t from, bool any) {
  // The exact search ignores upperS1. The other one folds only the text, so upperS1 must already
  // be in upper case. Both find an empty string1 at `from` itself, as long as that is not past the
  // end of the text.
  if (!any) return text.find(s1, from);
  for (size_t i = from; i + s1.size() <= text.size(); ++i) {
    size_t j = 0;
    while (j < s1.size() &&
           lexuppertab[static_cast<unsigned char>(text[i + j])] ==
               static_cast<unsigned char>(upperS1[j]))
      ++j;
    if (j == s1.size()) return i;
  }
  return std::string_view::npos;
}

// Reads the operands, builds the list of elements and columns to search, then replaces element by
// element. In "ANY /cat/dog/5/2" case is ignored, "/" is the delimiter, and up to 2 occurrences of
// "cat" in each of 5 elements become "dog". The count applies to each element, not to the whole
// run.
int change(DocView* view, const char* parameters) {
  Document* d = view->document;
  if (block::readOnly(view)) return -5;
  if (!d->top || !d->top->next) return -2;
  std::string p = SkipLeadingBlanks(parameters ? parameters : "");
  size_t at = 0;
  bool visibleOnly = false, any = false;
  if (upperWord(peekWord(p, at)) == "VISIBLE") {
    visibleOnly = true;
    // 7 is the length of VISIBLE; the search goes on from there to the next operand, or to the end
    // of the string if there is none.
    at = p.find_first_not_of(' ', p.find_first_not_of(' ', at) + 7);
    if (at == std::string::npos) at = p.size();
  }
  std::string w = upperWord(peekWord(p, at));
  if (w == "ASIS" || w == "ANY") {
    any = w == "ANY";
    at = p.find_first_not_of(' ', p.find_first_not_of(' ', at) + w.size());
    if (at == std::string::npos) at = p.size();
  }
  at = p.find_first_not_of(' ', at);
  if (at == std::string::npos) return fail(view, 230, {}, -7);
  // The first character behind the keywords is the delimiter, whatever it is.
  char delimiter = p[at++];
  bool closed;
  std::string s1 = field(p, at, delimiter, closed);
  // string1 must be closed by the delimiter, while string2 may run to the end: "/a/b" is complete,
  // and all later fields are then empty.
  if (!closed) return fail(view, 230, {}, -7);
  if (s1.size() > 255) s1.resize(255);
  bool more;
  std::string s2 = field(p, at, delimiter, more);
  std::string target, countText, last;
  if (more) target = trimmed(field(p, at, delimiter, more));
  if (more) countText = trimmed(field(p, at, delimiter, more));
  if (more) last = peekWord(p, at);
  bool confirm = false;
  // A question mark in any of the three last fields asks for confirmation. The field then counts
  // as left out, so a "?" in place of the count still leaves the default.
  for (std::string* f : {&target, &countText, &last})
    if (*f == "?") {
      confirm = true;
      f->clear();
    }
  if (target == "*") target = "bottom";
  // An empty string1 matches at every column, so without a count it inserts string2 just once.
  long count = s1.empty() ? 1 : 32767;
  if (!countText.empty()) {
    char* end = nullptr;
    count = std::strtol(countText.c_str(), &end, 10);
    // The whole field has to be a number from 1 to 32767; "3x" is refused because *end is then not
    // the closing zero.
    if (*end || count < 1 || count > 32767) return fail(view, 186, {"CHANGE"}, -4);
  }

  std::vector<Range> range;
  Element* start = view->currentElement;
  if (!target.empty() && target.find_first_not_of("0123456789") == std::string::npos) {
    long n = std::atol(target.c_str());
    // A number includes the current element: 3 means this one and the next two, or fewer at the
    // end of the document.
    for (Element* e = start; e && n > 0; e = e->next, --n) range.push_back({e, 1, 0});
  } else if (!target.empty()) {
    int startColumn = view->cursorColumn, startPosition = view->cursorPosition;
    // Any other target is run as a command, and the element it lands on ends the range. The cursor
    // it moved is put back afterwards.
    int rc = qlqli(view, target.c_str());
    // The target command may have ended the view and its document: neither is touched then.
    bool alive = lexviewalive(view);
    DocView* shownIn = alive ? view : nullptr;
    if (rc < 0) return fail(shownIn, 48, {std::to_string(rc), target}, -3);
    // The order of the tests matters: d may be walked only if the view is alive. The command may
    // also have deleted the starting element, and the range would then have no beginning.
    if (!alive || !inDocument(d, start)) return fail(shownIn, 526, {"CHANGE"}, -3);
    Element* reached = view->currentElement;
    view->currentElement = start;
    view->cursorColumn = startColumn;
    view->cursorPosition = startPosition;
    // The comparison below needs current numbers to tell whether the target lies ahead of the
    // start; a target before it is refused.
    if (!(d->docOptions2 & DOC2_NUMBERED)) number_elements(d);
    if (reached && start && reached->number < start->number) return fail(view, 49, {}, -9);
    for (Element* e = start; e; e = e->next) {
      range.push_back({e, 1, 0});
      if (e == reached) break;
    }
  } else if (rp->blockType && rp->blockDocument) {
    // A block is used only when no target was given, and one in another document is an error, not
    // a reason to fall back on the current element.
    if (rp->blockDocument != d) return fail(view, 50, {}, -1);
    for (Element* e : block::elements()) {
      Range r{e, 1, 0};
      if (rp->blockType == 2 || rp->blockType == 4) {
        r.first = rp->blockFirstColumn;
        r.last = rp->blockLastColumn;
      } else if (rp->blockType == 3) {
        // For this type only the two end elements are bounded; those between are searched in full,
        // and a block within one element gets both bounds.
        if (e == rp->blockFirst) r.first = rp->blockFirstColumn;
        if (e == rp->blockLast) r.last = rp->blockLastColumn;
      }
      range.push_back(r);
    }
  } else {
    range.push_back({start, 1, 0});
  }

  std::string upperS1 = upperWord(s1);
  Element* homeElement = view->currentElement;
  int homeColumn = view->cursorColumn;
  long changes = 0;
  int result = 0;
  bool cancelled = false;
  std::string text, fonts;
  for (const Range& r : range) {
    Element* e = r.element;
    // The top element is passed over, although it has used up one of a numeric target.
    if (!e || (e->flags & ELEM_TOP)) continue;
    if (visibleOnly && !isvisible(view, e)) continue;
    std::string_view old(lexstrc(e->text), e->text.length);
    size_t first = static_cast<size_t>(std::max(r.first, 1) - 1);
    size_t end = r.last > 0 ? std::min<size_t>(static_cast<size_t>(r.last), old.size()) : old.size();
    // A start right behind the last character is allowed, so that an empty string1 can append
    // string2 there.
    if (first > old.size()) continue;
    bool fonted = block::hasFonts(e);
    std::string oldFonts = fonted ? block::fontsOf(e) : "";
    char letter = e->defaultFont ? e->defaultFont : 'A';
    text.clear();
    fonts.clear();
    // `copied` is the end of the old text already carried over, `from` the place to search next.
    // Changing "-" to "++" in "a-b-c" adds "a++" and then "b++", and the tail "c" completes
    // "a++b++c". The search runs on the old text, so string2 is not searched again.
    size_t copied = 0, from = first;
    long made = 0, here = 0;
    while (here < count) {
      size_t hit = occurrence(old, s1, upperS1, from, any);
      // An occurrence must lie wholly within the columns; one that starts inside and ends beyond
      // them finishes the element.
      if (hit == std::string_view::npos || hit + s1.size() > end) break;
      // Occurrences the user turns down count towards the limit too.
      ++here;
      bool take = true;
      if (confirm) {
        view->currentElement = e;
        int column = static_cast<int>(hit) + 1;
        if (d->textMode == 1 && (old[hit] == 0x1E || old[hit] == 0x1F)) ++column;
        view->cursorColumn = view->cursorPosition = column;
        char emphasis[32];
        std::snprintf(emphasis, sizeof emphasis, "EMPHASIS %zu", s1.size());
        lexcall(view, "SET", emphasis);
        lexsshow(view);
        int answer = QulShowMsg(view, 397, 0, nullptr, QUL_MB_YESNOCANCEL, nullptr);
        lexcall(view, "SET", "EMPHASIS 0");
        // An answer of 0 is handled as a cancel. Changes already accepted, in this element as
        // well, are still carried out, since the loop is left before the text is put together.
        if (answer == QUL_ID_CANCEL || answer == 0) {
          cancelled = true;
          take = false;
        } else if (answer == QUL_ID_NO) {
          take = false;
        }
      }
      if (take) {
        text.append(old.substr(copied, hit - copied));
        text.append(s2);
        if (fonted) {
          fonts.append(oldFonts, copied, hit - copied);
          fonts.append(s2.size(), letter);
        }
        copied = hit + s1.size();
        ++made;
      }
      // An empty string1 matches again one column on.
      from = hit + std::max<size_t>(s1.size(), 1);
      if (cancelled || from > old.size()) break;
    }
    if (made) {
      text.append(old.substr(copied));
      if (fonted) fonts.append(oldFonts, copied, std::string::npos);
      int rc = block::replace(view, e, text, fonts);
      // A refused replacement stops the run; elements changed before it stay changed, and the
      // negative code is returned.
      if (rc < 0) {
        result = rc;
        break;
      }
      result = std::max(result, rc);
      changes += made;
    }
    if (cancelled) break;
  }
  if (confirm) {
    view->currentElement = homeElement;
    view->cursorColumn = view->cursorPosition = homeColumn;
    for (DocView* v = d->views; v; v = v->next) fixupDBCSpos(v);
  }
  if (changes) fixupDBCSpos(view);
  if (!changes) {
    lexmsgn(view, 51, 0, nullptr);
    // No change at all gives 1, unless an error code has to be passed on.
    if (result >= 0) result = 1;
  } else if (changes == 1) {
    lexmsgn(view, 52, 0, nullptr);
  } else {
    std::string n = std::to_string(changes);
    const char* ins[] = {n.c_str()};
    lexmsgn(view, 53, 1, ins);
  }
  lexraise(view, REFRESH_VIEW);
  return result;
}

}  // namespace

extern "C" int qlchange(DocView* view, char* parameters) {
  return block::guarded(view, "QLCHNG", [&] { return change(view, parameters); });
}

namespace {

// Marks every element the argument command lands on with the class ALL.SEL, then has the view
// include only that class. An empty argument ends this selection. The command is run again and
// again from the top, and the walk has to move forward each time in order to end.
int all(DocView* view, const char* parameters) {
  Document* d = view->document;
  bool failureWas = (rp->windowFlags & WIN_FAILUREREPORTED) != 0;
  auto restoreFailure = [&] {
    rp->windowFlags = static_cast<uint16_t>(failureWas ? rp->windowFlags | WIN_FAILUREREPORTED
                                                       : rp->windowFlags & ~WIN_FAILUREREPORTED);
  };
  // Both copies of the old argument are freed and cleared first, so the early returns below leave
  // no pointer to freed memory.
  std::free(d->allArgument);
  d->allArgument = nullptr;
  std::free(view->allArgument);
  view->allArgument = nullptr;
  int index = -1;
  for (int i = 0; i < d->classCount && i < LEX_CLASSES; ++i)
    if (d->classNames[i] && std::strcmp(d->classNames[i], "ALL.SEL") == 0) index = i;
  bool existed = index >= 0;
  if (!existed) {
    if (d->classCount >= LEX_CLASSES) return fail(view, 42, {}, -3);
    index = d->classCount;
    d->classNames[index] = lexstrdup("ALL.SEL");
    if (!d->classNames[index]) return fail(view, 321, {"QLALL"}, -8);
    ++d->classCount;
  }
  // Class 0 has the highest bit: index 2 gives 0x20000000.
  uint32_t bit = 0x80000000u >> index;
  d->allSelBit = bit;
  uint32_t include = view->includeMask, exclude = view->excludeMask;
  Element* home = view->currentElement;
  int homeColumn = view->cursorColumn;
  if (existed) {
    for (Element* e = d->top->next; e; e = e->next)
      if (e->classMask & bit) {
        const uint32_t rest = e->classMask & ~bit;
        // Marks of an earlier run are removed. An element with no other class gets the bit of
        // class 0, so that its mask does not become zero.
        lexsetclass(d, e, rest ? rest : 0x80000000u);
      }
  }
  std::string argument = SkipLeadingBlanks(parameters ? parameters : "");
  if (argument.empty()) {
    lexcall(view, "SET", "INCLUDE");
    // The exclude mask and the cursor are put back as they were at entry.
    view->excludeMask = exclude;
    view->viewFlags = static_cast<uint16_t>((view->viewFlags | VIEW_CONTEXT) & ~VIEW_SUBGROUP);
    view->boundColumn = 0;
    view->depth = 9999;
    view->currentElement = home;
    view->cursorColumn = view->cursorPosition = homeColumn;
    lexraise(view, REFRESH_VIEW);
    restoreFailure();
    return 0;
  }
  (void)include;
  lexcall(view, "SET", "INCLUDE");
  lexcall(view, "TOP", "");
  int32_t history = d->findHistorySize;
  // The history size is zero during the walk and gets its value back after it.
  d->findHistorySize = 0;
  findFromCurrent = 1;
  uint32_t selected = 0;
  int32_t elementsBefore = d->elementCount;
  for (;;) {
    Element* noted = view->currentElement;
    int notedColumn = view->cursorColumn;
    int rc = qlqli(view, argument.c_str());
    if (!lexviewalive(view)) {
      // Only the global flag is reset here; the view, and perhaps its document, are gone.
      findFromCurrent = 0;
      return 0;
    }
    // A FIND that finds nothing more answers 1.
    if (rc < 0 || rc == 1 || d->elementCount > elementsBefore) break;
    Element* now = view->currentElement;
    if (!now || (now->flags & ELEM_TOP)) break;
    if (!(now->classMask & bit)) {
      // An element is marked and counted once, however many hits it holds.
      lexsetclass(d, now, now->classMask | bit);
      ++selected;
    }
    if (!(d->docOptions2 & DOC2_NUMBERED)) number_elements(d);
    // A command that jumped back still marks its element, but the walk returns to where it was, so
    // that it does not go round in circles.
    if (noted && !(noted->flags & ELEM_TOP) && noted->number > now->number) {
      view->currentElement = noted;
      view->cursorColumn = view->cursorPosition = notedColumn;
    }
    if (!view->currentElement->next) break;
    // Without progress past the noted column the walk steps to the next element by itself. This
    // also follows each return from a backward jump.
    if (view->currentElement == noted && view->cursorColumn <= notedColumn) {
      lexcall(view, "NEXT", "");
      // Elements the view cannot reach (excluded ones at the end) end the walk.
      if (view->currentElement == noted) break;
    }
  }
  d->findHistorySize = history;
  findFromCurrent = 0;
  lexcall(view, "SET", "INCLUDE ALL.SEL");
  lexcall(view, "SET", "EXCLUDE");
  // Document and view each get a copy of their own, because the two are freed separately.
  d->allArgument = lexstrdup(argument.c_str());
  view->allArgument = lexstrdup(argument.c_str());
  if (!selected) {
    lexmsgn(view, 43, 0, nullptr);
  } else {
    lexmsgn(view, 45, 0, nullptr);
    std::string n = std::to_string(selected);
    const char* ins[] = {n.c_str()};
    lexmsgn(view, 44, 1, ins);
  }
  // The argument command may have deleted the element the cursor came from, so it is looked up
  // before use.
  if (home && inDocument(d, home)) {
    view->currentElement = home;
    view->cursorColumn = view->cursorPosition = homeColumn;
  } else if (!view->currentElement) {
    view->currentElement = d->top;
  }
  fixupDBCSpos(view);
  lexraise(view, REFRESH_VIEW);
  restoreFailure();
  return 0;
}

}  // namespace

extern "C" int qlall(DocView* view, char* parameters) {
  int rc = block::guarded(view, "QLALL", [&] { return all(view, parameters); });
  // This code may come from a run that left all() before its own reset of the flag, which would
  // otherwise stay on for later searches.
  if (rc == -8) findFromCurrent = 0;
  return rc;
}
