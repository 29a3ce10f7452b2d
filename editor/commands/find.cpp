// FIND: parsing the options, text and regular-expression searches over elements, the element,
// line, prefix and history searches, and the find history ring of a document.
#include "quiledit/find.h"

#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/seams.h"
#include "model/internal.h"
#include "screen/screen.h"
#include "quiledit/model.h"
#include "quiledit/prefix.h"
#include "quiledit/textutil.h"

#include <emmintrin.h>
#include <regex.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern "C" {
int32_t findFromCurrent = 0;
}

namespace {

// The state of one FIND, passed down its routines: a FIND that an exit runs while another one
// is under way has its own.
struct FindCall {
  int columnFrom = 1, columnTo = LEX_TEXTMAX;  // COLUMNS, narrowed by a rectangle block
  bool inBlock = false;                        // BLOCK with a block in the view's document
  int startColumn = 0;                         // where the search starts in its first element
  bool fromCurrent = false;                    // the cursor position itself may match (ALL)
};

constexpr uint32_t kTextKinds = FIND_ASIS | FIND_ANY | FIND_MATCH;

void reported() { rp->windowFlags |= WIN_FAILUREREPORTED; }
void alarm() { rp->flags |= ROOT_ALARMPENDING; }

std::string cut(const char* text, size_t n) {
  std::string s = text ? text : "";
  if (s.size() > n) s.resize(n);
  return s;
}

void message(DocView* view, int number, std::initializer_list<std::string> inserts) {
  std::vector<const char*> ins;
  for (const auto& s : inserts) ins.push_back(s.c_str());
  lexmsgn(view, number, static_cast<int>(ins.size()), ins.data());
}

void boxMessage(DocView* view, int number) { QulShowMsg(view, number, 0, nullptr, QUL_MB_OK, nullptr); }

bool isNumberWord(const char* w) {
  if (!*w) return false;
  for (const char* p = w; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

bool isLead(const Element* e, int i) {
  return lexisdbcs() && i < static_cast<int>(e->text.length) &&
         DBCStab[static_cast<unsigned char>(e->text.data[i])];
}

bool elementText(const Element* e) { return !(e->flags & ELEM_TOP); }

int textLength(const Element* e) { return static_cast<int>(e->text.length); }

void setCursor(DocView* v, Element* e, int column) {
  v->currentElement = e;
  v->cursorColumn = v->cursorPosition = column;
}

Element* firstElement(Document* d) { return d->top ? d->top->next : nullptr; }

// ---- columns and blocks ---------------------------------------------------------------------
Element* findblockstart(const FindCall& c, Document* d, Element* e, bool up, bool nowrap) {
  if (!c.inBlock || !e) return e;
  Element* first = rp->blockFirst;
  Element* last = rp->blockLast;
  int32_t n = lexelementnumber(d, e);
  if (n < lexelementnumber(d, first)) return up && nowrap ? nullptr : first;
  if (n > lexelementnumber(d, last)) return !up && nowrap ? nullptr : last;
  return e;
}

// First and last 0-based columns of an element's search range; false when it is empty.
bool findcolumns(const FindCall& c, const Element* e, int start, bool up, int& first, int& last) {
  if (up || start < c.columnFrom) {
    first = c.columnFrom;
  } else if (c.fromCurrent) {
    first = start;
  } else {
    first = start + 1;
    if (isLead(e, start - 1)) ++first;
  }
  last = std::min(c.columnTo, textLength(e));
  if (up && start > 0 && start <= last) {
    last = start - 1;
    if (last >= 1 && lexelembytetype(const_cast<Element*>(e), last) == 2) --last;
  }
  if (c.inBlock && rp->blockType == 3) {
    if (e == rp->blockFirst) first = std::max(first, rp->blockFirstColumn);
    if (e == rp->blockLast) last = std::min(last, rp->blockLastColumn);
  }
  first -= 1;
  last -= 1;
  return first <= last;
}

// ---- plain text -----------------------------------------------------------------------------
// Double-byte text: every column from the first on, stepping over double-byte characters whole,
// so that no hit starts on a second byte; bytes compared exactly. Forward: the first hit; UP:
// the last hit in the range.
int findinelement(const char* text, const std::string& what, int first, int last, bool up,
                  const Element* e) {
  const int n = static_cast<int>(what.size());
  const int end = last + 1;  // the hit must end at or before this
  int found = -1;
  for (int i = first; i + n <= end; i += isLead(e, i) ? 2 : 1)
    if (std::memcmp(text + i, what.data(), n) == 0) {
      if (!up) return i;
      found = i;
    }
  return found;
}

// The plain text searcher of single-byte text, ASIS or without regard to case (the text then
// upper case, each element byte compared through an upper-case table), straight on the element
// text. Sixteen places at a time it keeps those whose byte could begin a hit and whose byte at
// the hit's last place could end it, and compares only those in full.
class TextSearcher {
 public:
  // `fold`: the upper-case table for a search without regard to case, none for ASIS.
  TextSearcher(const std::string& what, const uint8_t* fold) : what_(what), fold_(fold) {
    const auto* w = reinterpret_cast<const unsigned char*>(what_.data());
    bool a = setOf(w[0], firstSet_, firstOk_);
    bool b = setOf(w[what_.size() - 1], lastSet_, lastOk_);
    vector_ = a && b;
  }

  // The 0-based column of a hit that lies within [first, last], or -1.
  int find(const char* text, int first, int last, bool up) const {
    const int n = static_cast<int>(what_.size());
    const int stop = last + 1 - n;  // the last place a hit can start
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    int found = -1;
    if (vector_ && stop - first + 1 >= 16) {
      // Both loads stay within the range: at + 15 <= stop, so at + n - 1 + 15 <= last. The
      // last sixteen places overlap those before them; the places seen already are left out.
      for (int i = first;; i += 16) {
        const int at = std::min(i, stop - 15);
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at + n - 1));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(inSet(a, firstSet_), inSet(b, lastSet_))));
        mask &= 0xFFFFu << (i - at);
        while (mask) {
          int p = at + __builtin_ctz(mask);
          if (matchesAt(t + p)) {
            if (!up) return p;
            found = p;
          }
          mask &= mask - 1;
        }
        if (at + 15 >= stop) return found;
      }
    }
    for (int i = first; i <= stop; ++i)
      if (firstOk_[t[i]] && lastOk_[t[i + n - 1]] && matchesAt(t + i)) {
        if (!up) return i;
        found = i;
      }
    return found;
  }

 private:
  // The bytes that compare equal to `c`: `c` itself ASIS, every byte the table folds to `c`
  // otherwise. False when there are too many to test side by side.
  struct ByteSet {
    __m128i bytes[4];
    int count = 0;
  };
  bool setOf(unsigned char c, ByteSet& set, bool* ok) {
    bool fits = true;
    for (int b = 0; b < 256; ++b) {
      if (fold_ ? fold_[b] != c : b != c) continue;
      ok[b] = true;
      if (set.count == 4) {
        fits = false;
        continue;
      }
      set.bytes[set.count++] = _mm_set1_epi8(static_cast<char>(b));
    }
    return fits;
  }
  static __m128i inSet(__m128i v, const ByteSet& set) {
    __m128i m = _mm_setzero_si128();
    for (int k = 0; k < set.count; ++k) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, set.bytes[k]));
    return m;
  }
  bool matchesAt(const unsigned char* p) const {
    const auto* w = reinterpret_cast<const unsigned char*>(what_.data());
    const size_t n = what_.size();
    if (!fold_) return std::memcmp(p, w, n) == 0;
    for (size_t k = 0; k < n; ++k)
      if (fold_[p[k]] != w[k]) return false;
    return true;
  }

  std::string what_;
  const uint8_t* fold_;
  bool vector_;
  ByteSet firstSet_, lastSet_;
  bool firstOk_[256] = {}, lastOk_[256] = {};  // the same sets as tables
};

// ---- regular expressions --------------------------------------------------------------------
// A literal that every match must contain, to pass over elements before running regexec; empty
// when the expression has none that is safe to take (alternatives, groups made optional, ...).
std::string requiredLiteral(const std::string& re, bool icase) {
  if (re.find('|') != std::string::npos) return "";
  std::string best, run;
  int depth = 0;
  auto endRun = [&] {
    if (run.size() > best.size()) best = run;
    run.clear();
  };
  for (size_t i = 0; i < re.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(re[i]);
    char next = i + 1 < re.size() ? re[i + 1] : 0;
    bool optionalNext = next == '?' || next == '*' || next == '{';
    if (c == '[') {
      endRun();
      size_t j = i + 1;
      if (j < re.size() && re[j] == '^') ++j;
      if (j < re.size() && re[j] == ']') ++j;
      while (j < re.size() && re[j] != ']') {
        // [:class:], [.symbol.] and [=equivalent=] hold a "]" of their own.
        if (re[j] == '[' && j + 1 < re.size() && std::strchr(":.=", re[j + 1])) {
          size_t close = re.find(std::string(1, re[j + 1]) + "]", j + 2);
          if (close == std::string::npos) return "";
          j = close + 2;
          continue;
        }
        ++j;
      }
      if (j >= re.size()) return "";
      i = j;
      continue;
    }
    if (c == '(') {
      endRun();
      ++depth;
      continue;
    }
    if (c == ')') {
      endRun();
      if (depth) --depth;
      continue;
    }
    if (std::strchr(".^$*+?{}", c)) {
      endRun();
      if (c == '{')
        while (i < re.size() && re[i] != '}') ++i;
      continue;
    }
    char literal = static_cast<char>(c);
    if (c == '\\') {
      if (!next || std::isalnum(static_cast<unsigned char>(next)) || next == '<' || next == '>' ||
          next == '`' || next == '\'') {
        endRun();
        ++i;
        continue;
      }
      literal = next;
      ++i;
      next = i + 1 < re.size() ? re[i + 1] : 0;
      optionalNext = next == '?' || next == '*' || next == '{';
    }
    if (optionalNext || depth > 0 || (icase && (static_cast<unsigned char>(literal) >= 0x80))) {
      endRun();
      continue;
    }
    run.push_back(icase ? static_cast<char>(std::toupper(static_cast<unsigned char>(literal)))
                        : literal);
  }
  endRun();
  return best;
}

// The size an expression grows to once its repetitions are written out, as regcomp builds it:
// a bound {n,m} copies what it repeats m times, "+" once more. regcomp's storage grows with it,
// so an expression such as "(a{200}){200}" or "a" with forty "+" after it would take gigabytes.
double expandedSize(const std::string& re, size_t& i, int depth) {
  double total = 0;
  while (i < re.size()) {
    char c = re[i];
    if (c == ')') {
      if (depth > 0) return total;
      ++i;
      continue;
    }
    double atom = 1;
    if (c == '(') {
      ++i;
      atom = expandedSize(re, i, depth + 1) + 1;
      if (i < re.size()) ++i;  // ")"
    } else if (c == '[') {
      size_t j = i + 1;
      if (j < re.size() && re[j] == '^') ++j;
      if (j < re.size() && re[j] == ']') ++j;
      while (j < re.size() && re[j] != ']') {
        if (re[j] == '[' && j + 1 < re.size() && std::strchr(":.=", re[j + 1])) {
          size_t close = re.find(std::string(1, re[j + 1]) + "]", j + 2);
          j = close == std::string::npos ? re.size() : close + 2;
          continue;
        }
        ++j;
      }
      i = j < re.size() ? j + 1 : j;
    } else if (c == '\\') {
      i += 2;
    } else {
      ++i;
    }
    // The repetitions that follow the atom multiply it.
    while (i < re.size()) {
      char q = re[i];
      if (q == '*' || q == '+' || q == '?') {
        atom *= 2;
        ++i;
      } else if (q == '{') {
        size_t close = re.find('}', i);
        if (close == std::string::npos) break;
        std::string bound = re.substr(i + 1, close - i - 1);
        // Bounds above RE_DUP_MAX do not compile anyway: any large number counts as that.
        auto limit = [](const char* t) { return std::min(std::strtod(t, nullptr), 1e6); };
        double n = limit(bound.c_str());
        size_t comma = bound.find(',');
        double m = comma == std::string::npos       ? n
                   : comma + 1 < bound.size() ? limit(bound.c_str() + comma + 1)
                                              : n + 1;
        if (!(n >= 0)) n = 0;
        if (!(m >= 0)) m = 0;
        atom *= std::max(n, m) + 1;
        i = close + 1;
      } else {
        break;
      }
      if (atom > 1e9) atom = 1e9;
    }
    total += atom;
    if (total > 1e9) total = 1e9;
  }
  return total;
}

bool tooLarge(const std::string& re) {
  size_t i = 0;
  return expandedSize(re, i, 0) > 20000;
}

struct Pattern {
  regex_t re;
  bool compiled = false;
  bool caret = false, dollar = false;
  bool icase = false;
  std::string literal;  // upper case when icase
  std::optional<TextSearcher> literalSearcher;  // none when there is no literal
};

// The C library's upper case, as REG_ICASE folds: the literal of such an expression is upper
// case by it.
const uint8_t* cUpperTable() {
  static const auto table = [] {
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = static_cast<uint8_t>(std::toupper(b));
    return t;
  }();
  return table.data();
}

// Whether the text holds the pattern's literal: the elements that cannot match are passed over
// before regexec.
bool containsLiteral(const Pattern& p, const char* text, int length) {
  if (!p.literalSearcher) return true;
  return p.literalSearcher->find(text, 0, length - 1, false) >= 0;
}

int matchinelement(const Element* e, const Pattern& p, int first, int last, bool up, int& length) {
  const char* text = lexstrc(e->text);
  const int size = textLength(e);
  if (p.caret && first > 0) return -1;
  if (size == 0) {
    // An empty text holds one place, its start: an expression that matches nothing ("^$")
    // finds it there, as grep finds an empty line.
    if (!p.literal.empty()) return -1;
    regmatch_t m[1];
    m[0].rm_so = m[0].rm_eo = 0;
    if (regexec(&p.re, text, 1, m, REG_STARTEND) != 0) return -1;
    length = 0;
    return 0;
  }
  if (p.dollar && !(last == size - 1 && first <= last)) return -1;
  if (!containsLiteral(p, text + first, size - first)) return -1;
  int found = -1;
  for (int from = first; from <= last;) {
    regmatch_t m[1];
    m[0].rm_so = from;
    m[0].rm_eo = size;
    int eflags = REG_STARTEND | (from > 0 ? REG_NOTBOL : 0);
    if (regexec(&p.re, text, 1, m, eflags) != 0) break;
    int start = static_cast<int>(m[0].rm_so), end = static_cast<int>(m[0].rm_eo);
    if (start > last) break;
    if (end <= last + 1) {
      found = start;
      length = end - start;
      if (!up || p.caret) break;
    } else if (!up) {
      break;
    }
    from = start + (isLead(e, start) ? 2 : 1);
  }
  return found;
}

// ---- one document ---------------------------------------------------------------------------
struct Search {
  std::string text;  // upper case unless ASIS or MATCH
  uint32_t flags;
  Pattern* pattern;
  const TextSearcher* searcher;  // plain text on a single-byte system
};

// Whole texts from `e` on (backwards with UP) with the plain text searcher, until `stop`
// (inclusive) or the end: the elements after the first of a search without columns, block or
// VISIBLE, kept lean. Answers the element of the hit with its column in `hit`, or none.
Element* findwhole(Element* e, Element* stop, bool up, const TextSearcher& t, uint32_t n,
                   int& hit) {
  for (; e && elementText(e); e = up ? e->prev : e->next) {
    if (Element* next = up ? e->prev : e->next) __builtin_prefetch(next->text.data);
    if (e->text.length >= n) {
      hit = t.find(e->text.data, 0, static_cast<int>(e->text.length) - 1, up);
      if (hit >= 0) return e;
    }
    if (e == stop) break;
  }
  return nullptr;
}

// Walks from `from` (backwards with UP) until `stop` (inclusive) or the end; 1 on a hit.
int findindocument(const FindCall& c, DocView* view, Element* from, Element* stop, const Search& s,
                   int& length) {
  const bool up = s.flags & FIND_UP;
  const bool any = !(s.flags & (FIND_ASIS | FIND_MATCH));
  const bool whole = s.searcher && !(s.flags & FIND_VISIBLE) && !c.inBlock &&
                     c.columnFrom == 1 && c.columnTo >= LEX_TEXTMAX;
  std::string upper;
  int start = c.startColumn;
  for (Element* e = from; e && elementText(e); e = up ? e->prev : e->next, start = 0) {
    if (whole && e != from) {
      int hit = -1;
      Element* h = findwhole(e, stop, up, *s.searcher, static_cast<uint32_t>(s.text.size()), hit);
      if (!h) return 0;
      setCursor(view, h, hit + 1);
      length = static_cast<int>(s.text.size());
      return 1;
    }
    bool last = e == stop || (c.inBlock && e == (up ? rp->blockFirst : rp->blockLast));
    if (!(s.flags & FIND_VISIBLE) || isvis(view, e)) {
      int first, lastCol;
      bool inRange = findcolumns(c, e, start, up, first, lastCol);
      // An empty element is searched by an expression when the search covers its start: not
      // where the cursor already stands on it (forwards past it, or backwards before it).
      bool emptyText = !inRange && (s.flags & FIND_MATCH) && textLength(e) == 0 && first == 0 &&
                       !(up && start > 0);
      if (inRange || emptyText) {
        int hit;
        int found = 0;
        if (s.flags & FIND_MATCH) {
          hit = matchinelement(e, *s.pattern, first, lastCol, up, found);
        } else {
          const char* text = lexstrc(e->text);
          if (s.searcher) {
            hit = s.searcher->find(text, first, lastCol, up);
          } else {
            if (any) {
              upper.assign(text, e->text.length);
              for (char& c : upper)
                c = static_cast<char>(lexuppertab[static_cast<unsigned char>(c)]);
              text = upper.c_str();
            }
            hit = findinelement(text, s.text, first, lastCol, up, e);
          }
          found = static_cast<int>(s.text.size());
        }
        if (hit >= 0) {
          setCursor(view, e, hit + 1);
          length = found;
          return 1;
        }
      }
    }
    if (last) break;
  }
  return 0;
}

Element* wrapStart(const FindCall& c, Document* d, bool up, bool nowrap) {
  Element* e = up ? d->bottom : firstElement(d);
  if (e && (e->flags & ELEM_TOP)) e = nullptr;
  return findblockstart(c, d, e, up, nowrap);
}

int findstring(FindCall& c, DocView*& view, const char* what, uint32_t flags, int& length) {
  Document* d = view->document;
  findsettings();
  c.inBlock = (flags & FIND_BLOCK) && rp->blockType && rp->blockDocument == d && rp->blockFirst;
  if (!(flags & FIND_COLUMNS)) {
    c.columnFrom = 1;
    c.columnTo = LEX_TEXTMAX;
  }
  if (c.inBlock && rp->blockType == 2) {
    c.columnFrom = std::max(c.columnFrom, rp->blockFirstColumn);
    c.columnTo = std::min(c.columnTo, rp->blockLastColumn);
  }

  Search s{what, flags, nullptr, nullptr};
  if (!(flags & (FIND_ASIS | FIND_MATCH))) UpStrNls(s.text.data());
  if (d->textMode == 1) {
    std::vector<char> buffer(s.text.begin(), s.text.end());
    buffer.resize(s.text.size() * 2 + 4, 0);
    EditAddSOSI(buffer.data(), static_cast<int>(buffer.size()) - 1);
    s.text = buffer.data();
  }
  if (s.text.empty()) {
    length = 0;
    return 0;
  }
  std::optional<TextSearcher> searcher;
  if (!(flags & FIND_MATCH) && !lexisdbcs()) {
    searcher.emplace(s.text, (flags & FIND_ASIS) ? nullptr : lexuppertab);
    s.searcher = &*searcher;
  }
  Pattern pattern;
  if (flags & FIND_MATCH) {
    pattern.icase = !(flags & FIND_ASIS);
    int cflags = REG_EXTENDED | REG_NEWLINE | (pattern.icase ? REG_ICASE : 0);
    // An expression too large to compile finds nothing, as one that does not compile.
    pattern.compiled = !tooLarge(s.text) && regcomp(&pattern.re, s.text.c_str(), cflags) == 0;
    pattern.caret = s.text[0] == '^';
    pattern.dollar = s.text.back() == '$';
    pattern.literal = requiredLiteral(s.text, pattern.icase);
    if (!pattern.literal.empty())
      pattern.literalSearcher.emplace(pattern.literal, pattern.icase ? cUpperTable() : nullptr);
    s.pattern = &pattern;
  }
  struct Free {
    Pattern& p;
    ~Free() {
      if (p.compiled) regfree(&p.re);
    }
  } release{pattern};

  const bool up = flags & FIND_UP, nowrap = flags & FIND_NOWRAP;
  Element* const origin = view->currentElement;
  const int originColumn = view->cursorColumn;
  int hit = 0;
  bool wrapped = false;
  auto searchFromCursor = [&](DocView* v) {
    Element* start = findblockstart(c, v->document, v->currentElement, up, nowrap);
    if (start && start->flags & ELEM_TOP) start = up ? nullptr : start->next;
    c.startColumn = 0;
    if (start == v->currentElement)
      c.startColumn = v->cursorColumn - ((flags & FIND_CHECKCURRENT) ? 1 : 0);
    return start ? findindocument(c, v, start, nullptr, s, length) : 0;
  };
  auto wrapWithin = [&](DocView* v, Element* through) {
    Element* w = wrapStart(c, v->document, up, nowrap);
    c.startColumn = 0;
    if (!w) return 0;
    wrapped = true;
    return findindocument(c, v, w, through, s, length);
  };

  if (pattern.compiled || !(flags & FIND_MATCH)) {
    Element* through = origin && !(origin->flags & ELEM_TOP) ? origin : nullptr;
    hit = searchFromCursor(view);
    if (!hit && (flags & FIND_ALLDOCS)) {
      for (Document* o = d->next; !hit && o && o != d; o = o->next) {
        DocView* ov = o->views;
        if (!ov || (o->docOptions & DOC_NOELEMENTS)) continue;
        Element* from = up ? o->bottom : firstElement(o);
        Element* savedCurrent = ov->currentElement;
        int savedColumn = ov->cursorColumn, savedPosition = ov->cursorPosition;
        // The block is in the view's document: the others are searched whole.
        FindCall other = c;
        other.startColumn = 0;
        other.inBlock = false;
        hit = from && !(from->flags & ELEM_TOP) ? findindocument(other, ov, from, nullptr, s, length)
                                                : 0;
        if (hit) {
          view = ov;
        } else {
          ov->currentElement = savedCurrent;
          ov->cursorColumn = savedColumn;
          ov->cursorPosition = savedPosition;
        }
      }
    }
    if (!hit && !nowrap) hit = wrapWithin(view, through);
  }

  if (!hit) {
    if (!(flags & FIND_QUIET)) {
      message(view, 141, {cut(what, 200)});
      alarm();
    }
    return 1;
  }
  if (!wrapped) return 0;
  return view->currentElement == origin && view->cursorColumn == originColumn ? 2 : 3;
}

// ---- element, line and prefix searches ------------------------------------------------------
void moveTo(DocView* view, Element* e, int& length) {
  setCursor(view, e, lexstartcolumn(view->document, e));
  length = -1;
}

int notVisible(DocView* view, uint32_t flags, long n) {
  if (!(flags & FIND_QUIET)) {
    alarm();
    char number[24];
    std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(n));
    message(view, 225, {number});
  }
  return 1;
}

int findelement(DocView* view, long n, uint32_t flags, int& length) {
  Document* d = view->document;
  if (n > d->elementCount) n = d->elementCount;
  Element* e = lexGetElement(d, static_cast<int32_t>(n));
  if (!e || (e->flags & ELEM_TOP)) return 1;
  if ((flags & FIND_VISIBLE) && !isvis(view, e)) return notVisible(view, flags, n);
  moveTo(view, e, length);
  return 0;
}

int findline(DocView* view, long n, uint32_t flags, int& length) {
  Document* d = view->document;
  Element* found = lextextelement(d, static_cast<int32_t>(std::clamp<long>(n, 0, INT32_MAX)));
  if (!found) found = firstElement(d);
  if (!found) return 1;
  if ((flags & FIND_VISIBLE) && !isvis(view, found)) return notVisible(view, flags, n);
  moveTo(view, found, length);
  return 0;
}

int findoldline(DocView* view, long n, int& length) {
  for (Element* e = firstElement(view->document); e; e = e->next)
    if (e->oldLineNumber == n) {
      moveTo(view, e, length);
      return 0;
    }
  return 1;
}

int findprefixnumber(DocView* view, long n, int& length) {
  Document* d = view->document;
  if (d->prefixModulus < 2) {
    boxMessage(view, 365);
    return 4;
  }
  if (!(d->docOptions3 & DOC3_PREFIXASCENDING)) {
    bool have = false;
    uint32_t previous = 0;
    for (Element* e = firstElement(d); e; e = e->next) {
      if (lexisshow(e)) continue;
      if (have && e->prefixNumber <= previous) {
        boxMessage(view, 366);
        return 5;
      }
      previous = e->prefixNumber;
      have = true;
    }
    d->docOptions3 |= DOC3_PREFIXASCENDING;
  }
  Element* found = nullptr;
  for (Element* e = firstElement(d); e; e = e->next) {
    if (lexisshow(e)) continue;
    if (e->prefixNumber > static_cast<uint32_t>(n)) break;
    found = e;
  }
  if (!found) return 1;
  moveTo(view, found, length);
  return 0;
}

// The element after the current one where PREFIXTEXT and PREFIXENTRY begin, and the scan over
// the rest of the document and then from the top up to the start.
template <typename Test>
int scanFromCurrent(DocView* view, uint32_t flags, Test test, int& length) {
  Document* d = view->document;
  Element* current = view->currentElement;
  Element* start = current;
  if (!findFromCurrent || !start || (start->flags & ELEM_TOP))
    start = start ? start->next : firstElement(d);
  for (Element* e = start; e; e = e->next)
    if ((!(flags & FIND_VISIBLE) || isvis(view, e)) && test(e)) {
      moveTo(view, e, length);
      return 0;
    }
  for (Element* e = firstElement(d); e && e != start; e = e->next)
    if ((!(flags & FIND_VISIBLE) || isvis(view, e)) && test(e)) {
      moveTo(view, e, length);
      return 3;
    }
  return 1;
}

int findprefixtext(DocView* view, const char* parameters, uint32_t flags, int& length) {
  Document* d = view->document;
  if (!d->prefixTextLength) {
    boxMessage(view, 365);
    return 4;
  }
  std::string work = parameters;
  char low[40], to[40], high[40], more[40];
  lexpars(work.data(), 'M', low);
  lexpars(work.data(), 'W', to);
  lexpars(work.data(), 'M', high);
  lexpars(work.data(), 'M', more);
  if (!*low || (*to && std::strcmp(to, "TO")) || (*to && !*high) || *more) return -1;
  std::string lo = low, hi = *to ? high : low;
  if (hi < lo) std::swap(lo, hi);
  int rc = scanFromCurrent(view, flags, [&](Element* e) {
    std::string t = e->prefixText ? e->prefixText : "";
    return t >= lo && t <= hi;
  }, length);
  if (rc == 1 && !(flags & FIND_QUIET)) {
    message(view, 141, {cut(parameters, 200)});
    alarm();
  }
  return rc;
}

int findprefixentry(DocView* view, const char* text, uint32_t flags, int& length) {
  char wanted[21];
  bool empty = !*text;
  prefixsignature(text, wanted);
  int rc = scanFromCurrent(view, flags, [&](Element* e) {
    if (!e->prefixEntry) return false;
    if (empty) return true;
    char signature[21];
    prefixsignature(e->prefixEntry, signature);
    return std::strcmp(signature, wanted) == 0;
  }, length);
  if (rc == 1 && !(flags & FIND_QUIET) && !empty) {
    message(view, 141, {cut(text, 200)});
    alarm();
  }
  return rc;
}

int findhistorystep(DocView* view, bool previous, int& length) {
  Document* d = view->document;
  FindHistoryEntry* head = d->findHistory;
  FindHistoryEntry* cur = d->findHistoryCurrent ? d->findHistoryCurrent : head;
  if (!head) return 1;
  FindHistoryEntry* e = nullptr;
  if (previous) {
    for (e = cur->previous; e != head && !e->element; e = e->previous) {}
    if (e == head) e = nullptr;
  } else if (cur != head) {
    for (e = cur->next; e != head && !e->element; e = e->next) {}
    if (!e->element) e = nullptr;
  }
  if (!e) return 1;
  setCursor(view, e->element, std::max<int>(e->column, 1));
  length = e->length;
  d->findHistoryCurrent = e;
  return 0;
}

long numberOf(const char* text) {
  std::string work = text;
  char number[16];
  lexpars(work.data(), 'I', number);
  return atonuml(number);
}

void freeRing(Document* d) {
  FindHistoryEntry* head = d->findHistory;
  if (!head) return;
  head->previous->next = nullptr;
  for (FindHistoryEntry* e = head; e;) {
    FindHistoryEntry* next = e->next;
    std::free(e);
    e = next;
  }
  d->findHistory = d->findHistoryCurrent = nullptr;
}

}  // namespace

void findhistoryforget(Document* d, Element* e) {
  FindHistoryEntry* head = d->findHistory;
  if (!head) return;
  FindHistoryEntry* h = head;
  do {
    if (h->element == e) h->element = nullptr;
    h = h->next;
  } while (h != head);
}

extern "C" int setfindhistory(DocView* view, int size) {
  Document* d = view->document;
  if (size <= 0) {
    freeRing(d);
    d->findHistorySize = 0;
    return 0;
  }
  int have = 0;
  if (FindHistoryEntry* head = d->findHistory) {
    FindHistoryEntry* e = head;
    do {
      ++have;
      e = e->next;
    } while (e != head);
  }
  while (have < size) {
    auto* e = static_cast<FindHistoryEntry*>(std::calloc(1, sizeof(FindHistoryEntry)));
    if (!e) {
      const char* ins[] = {"QLFIND"};
      lexmsgn(view, 321, 1, ins);
      return -8;
    }
    if (FindHistoryEntry* head = d->findHistory) {
      e->previous = head;
      e->next = head->next;
      head->next->previous = e;
      head->next = e;
    } else {
      e->next = e->previous = e;
      d->findHistory = e;
    }
    ++have;
  }
  while (have > size) {
    FindHistoryEntry* head = d->findHistory;
    FindHistoryEntry* e = head->next;
    head->next = e->next;
    e->next->previous = head;
    std::free(e);
    --have;
  }
  d->findHistorySize = size;
  d->findHistoryCurrent = d->findHistory;
  return 0;
}

namespace {
// Parses FIND parameters as findoptions does; the columns of COLUMNS go into `c`.
int parseoptions(FindCall& c, DocView* view, const char* parameters, uint32_t* flagsOut,
                 char* textOut) {
  const char* params = parameters ? parameters : "";
  *flagsOut = 0;
  if (textOut) *textOut = 0;
  if (std::strlen(params) > 255) {
    message(view, 137, {"255"});
    reported();
    return -1;
  }
  if (allblnk(params)) {
    lexmsgline(view, "");
    return 1;
  }
  std::string work = params;
  char* rest = work.data();
  char word[40];
  lexpars(rest, 'W', word);
  if (!std::strcmp(word, "UP") && allblnk(rest)) return 2;
  if (!std::strcmp(word, "DOWN") && allblnk(rest)) return 3;

  static const struct {
    const char* word;
    uint32_t bit;
  } kOptions[] = {{"UP", FIND_UP},           {"VISIBLE", FIND_VISIBLE}, {"MARK", FIND_MARK},
                  {"COLUMNS", FIND_COLUMNS}, {"BLOCK", FIND_BLOCK},     {"ALLDOCS", FIND_ALLDOCS},
                  {"NOWRAP", FIND_NOWRAP},   {"CHECKCURRENT", FIND_CHECKCURRENT},
                  {"NOSAVE", FIND_NOSAVE},   {"EMPHASIS", FIND_EMPHASIS},
                  {"QUIET", FIND_QUIET}};
  uint32_t flags = 0;
  for (;;) {
    uint32_t bit = 0;
    for (const auto& o : kOptions)
      if (!std::strcmp(word, o.word)) bit = o.bit;
    if (!bit) break;
    if (bit == FIND_COLUMNS) {
      char from[40], to[40];
      lexpars(rest, 'W', from);
      if (!isNumberWord(from)) {
        std::strcpy(word, from);
        continue;
      }
      lexpars(rest, 'W', to);
      if (!isNumberWord(to)) {
        std::strcpy(word, to);
        continue;
      }
      long a = std::clamp(std::atol(from), 1L, static_cast<long>(LEX_TEXTMAX));
      long b = std::clamp(std::atol(to), 1L, static_cast<long>(LEX_TEXTMAX));
      c.columnFrom = static_cast<int>(std::min(a, b));
      c.columnTo = static_cast<int>(std::max(a, b));
    }
    flags |= bit;
    lexpars(rest, 'W', word);
  }
  if (rp->flags2 & ROOT2_EDITSYSTEM) flags |= FIND_MARK;

  auto failWith = [&](int number, std::initializer_list<std::string> inserts) {
    message(view, number, inserts);
    reported();
    return -1;
  };
  if (!std::strcmp(word, "PREVIOUS") || !std::strcmp(word, "NEXT")) {
    flags |= word[0] == 'P' ? FIND_PREVIOUS : FIND_NEXT;
    if (!allblnk(rest)) return failWith(194, {cut(SkipLeadingBlanks(rest), 50), "FIND"});
    // Without a view (SET LASTFIND) there is no history to check yet.
    if (view && view->document && !view->document->findHistorySize) return failWith(157, {word});
  } else if (!std::strcmp(word, "MATCH")) {
    flags |= FIND_MATCH;
    std::string saved = rest;
    char next[40];
    lexpars(rest, 'W', next);
    if (!std::strcmp(next, "ASIS")) {
      flags |= FIND_ASIS;
    } else {
      if (std::strcmp(next, "ANY")) std::strcpy(rest, saved.c_str());
      flags |= FIND_ANY;
    }
  } else if (!std::strcmp(word, "ASIS")) {
    flags |= FIND_ASIS;
  } else if (!std::strcmp(word, "ANY")) {
    flags |= FIND_ANY;
  } else if (!std::strcmp(word, "ELEMENT") || !std::strcmp(word, "LINE") ||
             !std::strcmp(word, "PREFIXNUMBER") || !std::strcmp(word, "OLDLINE")) {
    flags |= word[0] == 'E' ? FIND_ELEMENT
             : word[0] == 'L' ? FIND_LINE
             : word[0] == 'P' ? FIND_PREFIXNUMBER
                              : FIND_OLDLINE;
    const char* p = SkipLeadingBlanks(rest);
    char* end = nullptr;
    long n = std::strtol(p, &end, 10);
    if (end == p || n <= 0 || !allblnk(end) || *p == '-' || *p == '+')
      return failWith(186, {std::string("FIND ") + word});
  } else if (!std::strcmp(word, "PREFIXTEXT")) {
    flags |= FIND_PREFIXTEXT;
  } else if (!std::strcmp(word, "PREFIXENTRY")) {
    flags |= FIND_PREFIXENTRY;
  } else {
    return failWith(194, {cut(word, 50), "FIND"});
  }
  if (textOut) {
    std::snprintf(textOut, FIND_TEXTMAX + 1, "%s", rest);
  }
  lexmsgline(view, "");
  *flagsOut = flags;
  return 0;
}
}  // namespace

extern "C" int findoptions(DocView* view, const char* parameters, uint32_t* flagsOut, char* textOut) {
  FindCall c;
  return parseoptions(c, view, parameters, flagsOut, textOut);
}

extern "C" int valid_find(DocView* view, const char* text) {
  uint32_t flags;
  char buffer[FIND_TEXTMAX + 1];
  return findoptions(view, text, &flags, buffer);
}

extern "C" int qlfind(DocView* view, char* parameters) {
  Document* d = view->document;
  if ((d->docOptions & DOC_NOELEMENTS) && (d->next == d || findsettings().scope != 0)) {
    lexmsgn(view, 589, 0, nullptr);
    reported();
    return -2;
  }
  FindCall call;
  call.fromCurrent = findFromCurrent != 0;
  uint32_t flags = 0;
  char text[FIND_TEXTMAX + 1];
  int parsed = parseoptions(call, view, parameters, &flags, text);
  if (parsed < 0) return parsed;
  if (parsed > 0) {
    if (!rp->lastFind) {
      lexmsgn(view, 138, 0, nullptr);
      reported();
      return -3;
    }
    std::string last = rp->lastFind;
    int again = parseoptions(call, view, last.c_str(), &flags, text);
    if (again > 0) {
      lexmsgn(view, 138, 0, nullptr);
      reported();
      return -3;
    }
    if (again < 0) return again;
    if (parsed == 2) flags |= FIND_UP;
    if (parsed == 3) flags &= ~FIND_UP;
  } else if (!(flags & FIND_NOSAVE)) {
    char* copy = lexstrdup(parameters ? parameters : "");
    if (copy) {
      std::free(rp->lastFind);
      rp->lastFind = copy;
    }
  }

  DocView* sv = view;
  int length = 0;
  int rc = 0;
  if (flags & kTextKinds) rc = findstring(call, sv, text, flags, length);
  else if (flags & FIND_ELEMENT) rc = findelement(sv, numberOf(text), flags, length);
  else if (flags & FIND_LINE) rc = findline(sv, numberOf(text), flags, length);
  else if (flags & FIND_PREFIXNUMBER) rc = findprefixnumber(sv, numberOf(text), length);
  else if (flags & FIND_OLDLINE) rc = findoldline(sv, numberOf(text), length);
  else if (flags & FIND_PREFIXTEXT) rc = findprefixtext(sv, text, flags, length);
  else if (flags & (FIND_PREVIOUS | FIND_NEXT)) rc = findhistorystep(sv, flags & FIND_PREVIOUS, length);
  else if (flags & FIND_PREFIXENTRY) rc = findprefixentry(sv, text, flags, length);

  fixupDBCSpos(sv);
  if (rc < 0) return rc;
  Document* found = sv->document;
  bool otherDocument = found != d;

  if (!(flags & (FIND_NOSAVE | FIND_PREVIOUS | FIND_NEXT)) && found->findHistorySize) {
    if (!found->findHistory && setfindhistory(sv, found->findHistorySize) < 0) return -8;
    FindHistoryEntry* h = found->findHistory->next;
    found->findHistory = found->findHistoryCurrent = h;
    h->element = sv->currentElement;
    h->column = static_cast<int16_t>(sv->cursorColumn);
    h->length = static_cast<int16_t>(length);
  }

  if (rc != 2) {
    lexraise(sv, sv->refreshLevel == REFRESH_CURSOR ? REFRESH_ROWS : REFRESH_ROW);
    updatecursor(sv);
    if (rc != 1 && otherDocument) {
      rc = 4;
      char line[32];
      std::snprintf(line, sizeof line, "DOCNUM %u", found->docNum);
      lexgodoc(sv, line, 1);
    }
  }
  bool hit = rc == 0 || rc == 2 || rc == 3 || rc == 4;
  if (flags & FIND_EMPHASIS) {
    char value[32];
    if (hit) std::snprintf(value, sizeof value, "EMPHASIS %d", length);
    else std::snprintf(value, sizeof value, "EMPHASIS");
    lexcall(sv, "SET", value);
  }
  if ((flags & FIND_MARK) && hit) {
    if (rp->blockType) {
      if (int b = lexcall(sv, "BLOCK", "CLEAR")) return b;
    }
    if (int b = lexcall(sv, "BLOCK", length < 0 ? "SET ELEM" : "SET CHAR")) return b;
    if (length > 0) {
      int column = sv->cursorColumn, position = sv->cursorPosition;
      sv->cursorColumn += length - 1;
      sv->cursorPosition += length - 1;
      int b = lexcall(sv, "BLOCK", "MARK");
      sv->cursorColumn = column;
      sv->cursorPosition = position;
      if (b) return b;
    }
  }
  if (!(flags & FIND_QUIET)) {
    if (rc == 2) lexmsgn(view, 140, 0, nullptr);
    if (rc == 3) lexmsgn(view, 139, 0, nullptr);
    if (rc) alarm();
  }
  return rc;
}
