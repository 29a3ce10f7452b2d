// PRREXX and PRQL: one parser for REXX programs and for the editor's macro and profile files,
// whose lines are quoted editor commands. Each parsed element gets a font string (one letter a
// byte) and the parser's class bits; reserved words come from "QUILCRX.DAT". PRC names a parser
// that does not exist.
#include "parsers/parsers.h"
#include "commands/tables.h"

#include "commands/interpreter.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "quiledit/parse_queue.h"
#include "quiledit/textutil.h"

#include <platform/system/paths.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr uint32_t CODE = 1u << 31, SPACE = 1u << 30, COMMENT = 1u << 29,
                   OPENCOMMENT = 1u << 28, ERROR = 1u << 27, LABEL = 1u << 26,
                   ACTION = 1u << 25, FONT = 1u << 24, GLOBAL = 1u << 23, KEY = 1u << 22,
                   PARM = 1u << 21, SET = 1u << 20, SYNONYM = 1u << 19, TABS = 1u << 18;
// The class bits each parser may replace: PRREXX the top six, CODE to LABEL, and PRQL all
// fourteen, down to TABS. parseElement leaves the other bits of an element as they were.
constexpr uint32_t kRexxOwned = 0xFC000000u, kQlOwned = 0xFFFC0000u;
constexpr int kMaxKeywords = 60;

struct Keyword {
  std::string word;
  uint16_t flag;
};

// One table serves the whole process. It is filled in a single step after the file has been read
// without failure, so a failed load leaves it empty and the next command tries again.
struct KeywordTable {
  bool loaded = false;
  std::vector<Keyword> entries;
};
KeywordTable& keywords() {
  static KeywordTable t;
  return t;
}

// Whether the first element of the document parsed by the previous command did not begin
// with "/*": a change of that answer reparses the whole document.
bool g_previousNotRexx = false;
uint64_t g_parsed = 0;

void reported() {
  if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
}

int keywordFailure(DocView* view, int message, int rc) {
  lexmsgn(view, message, 0, nullptr);
  reported();
  return rc;
}

// Reads one keyword a line: a word, blanks, then text whose first T or F, in either case, gives
// the flag. Returns 0, also when the table is already loaded, or a negative code after showing a
// message.
int loadKeywords(DocView* view) {
  KeywordTable& t = keywords();
  if (t.loaded) return 0;
  if (!rp || !rp->libraryPath || !*rp->libraryPath) return keywordFailure(view, 386, -14);
  std::string list = rp->libraryPath;
  // A ";" anywhere in the path list makes it the separator; otherwise the list is split at ":".
  char sep = list.find(';') != std::string::npos ? ';' : ':';
  auto found = platform::system::findOnPathList("QUILCRX.DAT", list, sep, false);
  if (!found) return keywordFailure(view, 383, -11);
  std::ifstream in(*found, std::ios::binary);
  if (!in) return keywordFailure(view, 384, -12);
  std::vector<Keyword> entries;
  bool started = false;
  std::string line;
  while (parsers::readLine(in, line, 2500)) {
    size_t p = line.find_first_not_of(" \t");
    bool empty = p == std::string::npos || line[p] == '*' || line[0] == '*';
    // Blank lines and lines starting with "*" are passed over before the first keyword, but the
    // first one after a keyword ends the table, and the rest of the file is not read.
    if (empty) {
      if (started) break;
      continue;
    }
    started = true;
    size_t end = line.find_first_of(" \t", p);
    std::string word = line.substr(p, end == std::string::npos ? std::string::npos : end - p);
    size_t flag = end == std::string::npos ? std::string::npos : line.find_first_of("TtFf", end);
    if (flag == std::string::npos) return keywordFailure(view, 382, -10);
    if (entries.size() == kMaxKeywords) return keywordFailure(view, 385, -13);
    entries.push_back({word, static_cast<uint16_t>(line[flag] == 'T' || line[flag] == 't')});
  }
  if (in.bad() || entries.empty()) return keywordFailure(view, 382, -10);
  t.entries = std::move(entries);
  t.loaded = true;
  return 0;
}

// A binary search by strcmp, so the file must list its words in ascending byte order; the loader
// keeps the file's order. Callers pass the word in upper case, so the entries must be in upper
// case to match.
bool isKeyword(const std::string& word) {
  const auto& e = keywords().entries;
  size_t lo = 0, hi = e.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    int c = std::strcmp(e[mid].word.c_str(), word.c_str());
    if (c == 0) return true;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return false;
}

bool symbolChar(unsigned char c) {
  return (c < 128 && std::isalnum(c)) || c == '!' || c == '.' || c == '?' || c == '_';
}
// The test for zero is needed because strchr also finds the string's terminator, and at() gives 0
// past the end of the text.
bool operatorChar(unsigned char c) { return c && (std::strchr("%&*+-/:<=>\\^|", c) || c == 0xAA); }
// The operator characters that can be the second or later part of one operator. "+", "-", "^" and
// 0xAA are left out, so in "a=-1" the "=" stands alone and "-" starts a new token.
bool continuesOperator(unsigned char c) { return c && std::strchr("%&*/:<=>\\|", c); }
bool relational(unsigned char c) { return c && std::strchr("<>=", c); }

// One element being parsed.
struct Parse {
  DocView* view;
  const unsigned char* text;
  int length;
  const char* mask;  // byte types, or none on a single-byte text
  char* fonts;
  bool ql;
  bool notRexx;
  uint32_t classes;
  // Refers to the counter in prrexx, which carries open comments from one element to the next.
  int& depth;
  // Set while the last significant token is a symbol starting at symbolStart, so that a following
  // ":" can turn it into a label. Blanks and comments leave it set, so "loop :" is a label too.
  bool symbolFlag = false;
  int symbolStart = 0;

  // Gives 0 past the end, which is no symbol, digit or operator character, so the scanners can
  // look ahead without checking the length.
  unsigned char at(int i) const { return i < length ? text[i] : 0; }
  void paint(int from, int to, char letter) {
    for (int i = from; i < to && i < length; ++i) fonts[i] = letter;
  }

  // Bytes of a comment from position i, until it closes or the element ends.
  int comment(int i) {
    classes |= COMMENT | OPENCOMMENT;
    bool opened = false;
    while (i < length) {
      if (at(i) == '/' && at(i + 1) == '*') {
        ++depth;
        opened = true;
        paint(i, i + 2, 'C');
        i += 2;
      } else if (at(i) == '*' && at(i + 1) == '/') {
        --depth;
        if (opened) classes &= ~OPENCOMMENT;
        paint(i, i + 2, 'C');
        i += 2;
      } else {
        fonts[i++] = 'C';
      }
      if (depth > 0)
        classes |= OPENCOMMENT;
      else
        break;
    }
    return i;
  }

  // Tries a number first and falls back to a symbol if a symbol character follows it. "12E+3" is a
  // number; "12ab" is rescanned from its start as a symbol; in "1E+" the exponent has no digits,
  // so "1E" becomes a symbol and "+" an operator.
  int symbolOrNumber(int i) {
    classes |= CODE;
    int start = i;
    symbolStart = start;
    if (std::isdigit(at(i)) || (at(i) == '.' && std::isdigit(at(i + 1)))) {
      while (std::isdigit(at(i))) ++i;
      if (at(i) == '.') {
        ++i;
        while (std::isdigit(at(i))) ++i;
      }
      if (at(i) == 'E' || at(i) == 'e') {
        int k = i + 1;
        if (at(k) == '+' || at(k) == '-') ++k;
        if (std::isdigit(at(k))) {
          while (std::isdigit(at(k))) ++k;
          i = k;
        }
      }
      if (!symbolChar(at(i))) {
        paint(start, i, 'N');
        symbolFlag = false;
        return i;
      }
      i = start;
    }
    symbolFlag = true;
    std::string word;
    while (i < length && symbolChar(at(i))) {
      // Only the first 30 characters are kept for the keyword lookup, while the whole symbol is
      // painted.
      if (word.size() < 30) word += static_cast<char>(std::toupper(at(i)));
      ++i;
    }
    // A "(" directly after the symbol marks a function call, painted like a keyword: "foo(x)" but
    // not "foo (x)".
    paint(start, i, isKeyword(word) || at(i) == '(' ? 'K' : 'A');
    return i;
  }

  // The string ends at the next quote of the same kind. A doubled quote is not joined, so 'it''s'
  // is taken as two strings, one after the other.
  int string(int i) {
    classes |= CODE;
    symbolFlag = false;
    unsigned char quote = at(i);
    int close = i + 1;
    while (close < length && at(close) != quote) ++close;
    if (close >= length) {
      classes |= ERROR;
      paint(i, length, 'E');
      return length;
    }
    paint(i, close + 1, 'L');
    unsigned char after = at(close + 1);
    // An X directly after the quote makes a hex string unless the symbol goes on, as in 'FF'xy.
    // Only hex digits and blanks may stand inside; anything else repaints it all as an error.
    if ((after == 'x' || after == 'X') && !symbolChar(at(close + 2))) {
      bool hex = true;
      for (int k = i + 1; k < close; ++k)
        if (!std::isxdigit(at(k)) && at(k) != ' ') hex = false;
      if (!hex) classes |= ERROR;
      paint(i, close + 2, hex ? 'H' : 'E');
      return close + 2;
    }
    if (after == '(') {
      paint(i, close + 1, 'K');
    } else if (ql) {
      command(i + 1, close);
    }
    return close + 1;
  }

  bool startsWith(int p, int end, const char* word) const {
    int n = static_cast<int>(std::strlen(word));
    if (p + n > end) return false;
    return strncasecmp(reinterpret_cast<const char*>(text) + p, word, n) == 0;
  }

  // Whether the word at p is one PRQL classifies; blanks before it are skipped unless it
  // directly follows a ";".
  bool examine(int p, int end, bool afterSemicolon) {
    if (!afterSemicolon)
      while (p < end && at(p) == ' ') ++p;
    static const struct {
      const char* word;
      uint32_t cls;
    } words[] = {{"ACTION.", ACTION}, {"FONT.", FONT},       {"GLOBAL.", GLOBAL},
                 {"KEY.", KEY},       {"SYNONYM.", SYNONYM}, {"TABS ", TABS}};
    for (const auto& w : words)
      if (startsWith(p, end, w.word)) {
        classes |= w.cls;
        return true;
      }
    // No listed word matched. After a SET in this element any other word is accepted, and it
    // counts as PARM if a blank comes before a period: "MARGINS 1" does, "NAME.X 1" does not.
    if (!(classes & SET)) return false;
    int k = p;
    while (k < length && at(k) != '.' && at(k) != ' ') ++k;
    if (k < length && at(k) == ' ') classes |= PARM;
    return true;
  }

  // The editor command inside a plain string of a PRQL file: [from, close).
  void command(int from, int close) {
    int p = from;
    while (p < close && at(p) == ' ') ++p;
    if (examine(p, close, false)) return;
    int q = p < close && at(p) == ';' ? p + 1 : p;
    if (startsWith(q, close, "SET ")) {
      classes |= SET;
      examine(q + 4, close, false);
      return;
    }
    // MULT carries several commands, each introduced by ";". For "MULT ;KEY.A B;SET FONT.C D" the
    // first piece gives KEY, the second SET and then FONT. Without a ";" after the blanks nothing
    // is classified.
    if (!startsWith(p, close, "MULT ")) return;
    int k = p + 5;
    while (k < close && at(k) == ' ') ++k;
    if (k >= close || at(k) != ';') return;
    for (; k < close; ++k) {
      if (at(k) != ';') continue;
      int w = k + 1;
      if (!examine(w, close, true) && startsWith(w, close, "SET ")) {
        classes |= SET;
        examine(w + 4, close, false);
      }
    }
  }

  // Repaints the symbol before the colon, so in "start: say" the bytes of "start:" all become ":".
  // A colon with no symbol before it, or with an operator character after it, is an error together
  // with the operators that follow.
  int label(int i) {
    if (symbolFlag && !operatorChar(at(i + 1))) {
      paint(symbolStart, i + 1, ':');
      classes |= LABEL;
      symbolFlag = false;
      return i + 1;
    }
    int k = i + 1;
    while (k < length && operatorChar(at(k))) ++k;
    paint(i, k, 'E');
    classes |= CODE | ERROR;
    return k;
  }

  int operatorRun(int i) const {
    while (i < length && operatorChar(at(i))) ++i;
    return i;
  }

  int op(int i) {
    unsigned char c = at(i), n1 = at(i + 1), n2 = at(i + 2), n3 = at(i + 3);
    if (!operatorChar(c)) {
      int k = operatorRun(i + 1);
      paint(i, k, 'E');
      classes |= CODE | ERROR;
      return k;
    }
    // The next character cannot extend this one, so it is a complete operator: "a+-b" gives two
    // single ones.
    if (!continuesOperator(n1)) {
      fonts[i] = 'S';
      classes |= CODE;
      symbolFlag = false;
      return i + 1;
    }
    bool valid = false;
    switch (c) {
      case '/':
        // Returns before symbolFlag is cleared, so a comment may stand between a name and its
        // colon.
        if (n1 == '*') return comment(i);
        valid = n1 == '/' && !continuesOperator(n2);
        break;
      case '&': case '*': case '=': case '|':
        valid = n1 == c && !continuesOperator(n2);
        break;
      // Accepts the doubled forms with "=", such as "<<=", and pairs such as "<=", "<>" and ">>",
      // provided no further operator character continues them.
      case '<': case '>':
        valid = (n1 == c && n2 == '=' && !continuesOperator(n3)) ||
                (relational(n1) && !continuesOperator(n2));
        break;
      // A negation takes one relational character or the same one twice: "\=", "\==" and "\<<"
      // pass, "\<=" does not.
      case '\\': case '^': case 0xAA:
        valid = relational(n1) &&
                (!continuesOperator(n2) || (n2 == n1 && !continuesOperator(n3)));
        break;
      case ':':
        valid = true;
        break;
      default:
        valid = false;
    }
    symbolFlag = false;
    classes |= CODE;
    if (!valid) classes |= ERROR;
    int k = operatorRun(i);
    paint(i, k, valid ? 'S' : 'E');
    return k;
  }

  // Paints one token and returns the position after it, which is greater than i in every branch;
  // the loop in parseElement relies on that to end.
  int token(int i) {
    unsigned char c = at(i);
    if (notRexx) {
      fonts[i] = '!';
      return i + 1;
    }
    if (symbolChar(c)) return symbolOrNumber(i);
    // A double-byte character is painted as a pair, so its second byte is never taken for a quote
    // or an operator.
    if (mask && mask[i] == '1') {
      char letter = c == 0x81 && at(i + 1) == 0x40 ? '_' : 'A';
      paint(i, i + 2, letter);
      return i + 2;
    }
    if (c == '\t' || c == '\f' || c == ' ') {
      fonts[i] = '_';
      return i + 1;
    }
    if (c == '\'' || c == '"') return string(i);
    if (c == '(' || c == ')' || c == ',' || c == ';') {
      fonts[i] = 'S';
      classes |= CODE;
      return i + 1;
    }
    if (c == ':') return label(i);
    return op(i);
  }
};

bool beginsRexx(Document* d) {
  Element* first = d->top ? d->top->next : nullptr;
  return first && first->text.length >= 2 && first->text.data[0] == '/' &&
         first->text.data[1] == '*';
}

int parseElement(DocView* view, Element* e, bool ql, bool notRexx, int& depth, char* fonts) {
  Document* d = view->document;
  view->currentElement = e;
  lextrig("DROP", view, e);
  ++g_parsed;
  int length = static_cast<int>(e->text.length);
  std::vector<char> mask;
  const char* m = nullptr;
  if (lexisdbcs() && length > 0) {
    mask.resize(length + 1);
    if (lexbytemask(e->text.data, length, mask.data())) m = mask.data();
  }
  Parse p{view, reinterpret_cast<const unsigned char*>(lexstrc(e->text)), length, m, fonts,
          ql, notRexx, e == d->top->next ? SPACE | LABEL : SPACE, depth};
  int i = 0;
  if (depth > 0 && !notRexx) i = p.comment(0);
  while (i < length) i = p.token(i);
  fonts[length] = 0;
  if (lexfont2(fonts, view, e) < 0) {
    lexmsgn(view, 7, 0, nullptr);
    reported();
    return -8;
  }
  uint32_t classes = p.classes;
  // SPACE stays only when nothing else was found. The first element starts with LABEL, so it never
  // keeps SPACE.
  if (classes != SPACE) classes &= ~SPACE;
  uint32_t owned = ql ? kQlOwned : kRexxOwned;
  lexsetclass(view->document, e, (classes & owned) | (e->classMask & ~owned));
  return 0;
}

int prrexx(DocView* view, char* parameters, bool ql) {
  if (!view || !view->document) return -1;
  Document* d = view->document;
  Element* current = view->currentElement;
  int depth = 0;
  int rc = loadKeywords(view);
  if (rc != 0) return rc;

  std::string parm = parameters ? parameters : "";
  NormaliseBlanks(parm.data());
  // The blanks were normalised in the string's own buffer, so its size is set again from the
  // terminator.
  parm.resize(std::strlen(parm.c_str()));
  while (!parm.empty() && parm.back() == ' ') parm.pop_back();
  if (!parm.empty() && parm.front() == ' ') parm.erase(0, 1);
  if (parm.size() > 50) parm.resize(50);
  UpStrNls(parm.data());

  Element* start = current;
  Element* stop = current ? current->next : nullptr;
  if (parm == "ALL" || parm == "REPARSE") {
    if (parm == "ALL") {
      const char* classes =
          ql ? "CLASSES CODE SPACE COMMENT OPENCOMMENT ERROR LABEL ACTION FONT GLOBAL KEY PARM "
               "SET SYNONYM TABS"
             : "CLASSES CODE SPACE COMMENT OPENCOMMENT ERROR LABEL";
      lexcall(view, "SET", classes);
    }
    start = d->top ? d->top->next : nullptr;
    stop = nullptr;
  } else if (!parm.empty() && parm != "CURRENT") {
    std::string shown = parm.size() > 40 ? parm.substr(0, 37) + "..." : parm;
    const char* ins[] = {shown.c_str(), "PRREXX"};
    lexmsgn(view, 194, 2, ins);
    reported();
    return -1;
  } else if (current && !(current->flags & ELEM_TOP)) {
    while (start->prev && !(start->prev->flags & ELEM_TOP) &&
           (start->prev->classMask & OPENCOMMENT))
      start = start->prev;
    // Takes in the whole old comment below and the element after it, whose classes and fonts may
    // change when the comment is opened or closed here.
    if (stop && (stop->classMask & OPENCOMMENT)) {
      while (stop && (stop->classMask & OPENCOMMENT)) stop = stop->next;
      if (stop) stop = stop->next;
    }
  }
  if (!start || (start->flags & ELEM_TOP)) return 1;

  char* fonts = static_cast<char*>(std::malloc(2500));
  if (!fonts) {
    const char* ins[] = {"PRREXX"};
    lexmsgn(view, 5, 1, ins);
    reported();
    return -8;
  }
  bool notRexx = !beginsRexx(d);
  // One remembered answer serves all documents, so a switch to a document with the other answer
  // also widens the range to everything.
  if (notRexx != g_previousNotRexx) {
    start = d->top->next;
    stop = nullptr;
  }
  g_previousNotRexx = notRexx;

  rc = 0;
  for (Element* e = start; e && e != stop;) {
    Element* next = e->next;
    rc = parseElement(view, e, ql, notRexx, depth, fonts);
    if (rc < 0) break;
    // A comment still open at the end of the range pushes stop on by one element each time, until
    // an element closes it or the document ends.
    if (next && next == stop && depth > 0) stop = stop->next;
    e = next;
  }
  std::free(fonts);
  view->currentElement = current;
  lexraise(view, REFRESH_VIEW);
  return rc;
}

// Out of storage anywhere in a command: message 5, as when the font buffer cannot be had.
int guarded(DocView* view, char* parameters, bool ql) {
  try {
    return prrexx(view, parameters, ql);
  } catch (const std::bad_alloc&) {
    const char* ins[] = {"PRREXX"};
    lexmsgn(view, 5, 1, ins);
    reported();
    return -8;
  }
}

}  // namespace

extern "C" int qlprrexx(DocView* view, char* parameters) { return guarded(view, parameters, false); }
extern "C" int qlprql(DocView* view, char* parameters) { return guarded(view, parameters, true); }
extern "C" int qlprc(DocView*, char*) { return -1; }

namespace parsers {
// Takes bytes straight from the stream buffer. A last line without a line end still returns true,
// and an empty line is told from the end by whether any byte was read.
bool readLine(std::istream& in, std::string& line, size_t limit) {
  line.clear();
  std::streambuf* b = in.rdbuf();
  bool any = false;
  for (int c; (c = b->sbumpc()) != std::char_traits<char>::eof();) {
    any = true;
    if (c == '\n') break;
    if (line.size() < limit) line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}
uint64_t rexxElementsParsed() { return g_parsed; }
void forgetKeywords() {
  keywords() = KeywordTable{};
  g_previousNotRexx = false;
}
}  // namespace parsers

// PRC, PRQL and PRREXX are this layer's commands: their rows of the command table.
namespace {
// The variable exists for its initialiser, which registers the commands during static
// initialisation.
const bool g_installed = installcommands(
    {{"PRC", qlprc, 0, -1}, {"PRQL", qlprql, 0, -1}, {"PRREXX", qlprrexx, 0, -1}});
}  // namespace
