// Number and word readers, string tests, file lookup along the editor path, tabs and widths,
// symbol substitution, positions in a view and named values.
#include "hooks.h"
#include "internal.h"

#include "platform/system/paths.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
// Turns text into what the editor works with: words into numbers, names into full paths, tabs into
// columns, symbol names into characters, and font letters into token positions. Positions and
// columns passed in and out are 1-based while the strings are indexed from 0, hence the many
// shifts by one. The tab routines agree because they all advance through lexnexttab, and tabwidth
// stores the width that updatemaxwidth later reads. Named values form a doubly linked list whose
// entries own their strings. numerr is shared state: atonuml resets it, also when called through
// atonum, so read it before the next conversion.
int32_t numerr = 0;
}

namespace {
// The table counts only while lexisdbcs() holds; otherwise every byte is a character by itself.
bool isLead(unsigned char c) { return lexisdbcs() && DBCStab[c]; }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Numbers and words
// ---------------------------------------------------------------------------------------------
extern "C" long atonuml(const char* text) {
  numerr = 0;
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  long value = 0;
  for (; *p && *p != ' '; ++p) {
    if (*p < '0' || *p > '9') {
      numerr = 1;
      break;
    }
    // Tested before the multiplication, so that value * 10 plus a digit of at most 9 cannot
    // overflow a long.
    if (value > (LONG_MAX - 9) / 10) {
      numerr = 1;  // more digits than any number holds
      break;
    }
    value = value * 10 + (*p - '0');
  }
  return negative ? -value : value;
}

// Narrows atonuml's result; 32767 is the largest value accepted. An error atonuml found stays in
// numerr even when the number read so far is in range.
extern "C" int atonum(const char* text) {
  long v = atonuml(text);
  if (v >= 32768) {
    numerr = 1;
    return 0;
  }
  if (v < INT_MIN) {
    numerr = 1;
    return 0;
  }
  return static_cast<int>(v);
}

// Stops quietly at the first character that is not a hex digit and leaves numerr alone: "1F" gives
// 1 * 16 + 15 = 31, "0x1F" gives 0 because the x ends it. Null gives 0.
extern "C" int htoi(const char* text) {
  unsigned v = 0;
  for (const char* p = text; p && *p; ++p) {
    int d;
    if (*p >= '0' && *p <= '9')
      d = *p - '0';
    else if (*p >= 'a' && *p <= 'f')
      d = *p - 'a' + 10;
    else if (*p >= 'A' && *p <= 'F')
      d = *p - 'A' + 10;
    else
      break;
    // Unsigned arithmetic wraps, so with more digits than fit only the last ones count.
    v = v * 16 + static_cast<unsigned>(d);
  }
  return static_cast<int>(v);
}

// Null and empty texts count as blank. IsBlankAt's result is both the test and the number of bytes
// to step over.
extern "C" int allblnk(const char* text) {
  if (!text) return 1;
  for (const char* p = text; *p;) {
    int b = IsBlankAt(p);
    if (!b) return 0;
    p += b;
  }
  return 1;
}

extern "C" int strequ(const char* a, const char* b) {
  // A null equals only another null, never an empty string.
  if (!a || !b) return a == b;
  return std::strcmp(a, b) == 0;
}

// True when word is a leading part of keyword with at least minimum characters: for "save" and 2,
// "sa" passes and "s" does not. Case counts, so callers must fold both beforehand.
extern "C" int abbrev(const char* word, const char* keyword, int minimum) {
  if (!word || !keyword) return 0;
  size_t w = std::strlen(word), k = std::strlen(keyword);
  // The cast keeps the comparison signed; otherwise a negative minimum would turn into a huge
  // unsigned number and refuse every word.
  if (static_cast<long>(w) < minimum || w > k) return 0;
  return std::strncmp(word, keyword, w) == 0;
}

// Copies one word, ended by a blank or the end of the text. size includes the terminating zero;
// the result is 1 only when the whole word fitted. With size 4, "abc d" gives "abc" and 1, "abcd"
// gives "abc" and 0.
extern "C" int safecpy(char* out, const char* text, int size) {
  if (size <= 0) return 0;
  int n = 0;
  const char* p = text ? text : "";
  while (p[n] && p[n] != ' ' && n < size - 1) {
    out[n] = p[n];
    ++n;
  }
  out[n] = 0;
  return (p[n] == 0 || p[n] == ' ') ? 1 : 0;
}

// Like safecpy, but a word that starts with a quote may hold blanks and keeps its quotes in the
// copy. A text that ends without a closing quote still counts as complete if all of it fitted.
extern "C" int safecpy2(char* out, const char* text, int size) {
  if (size <= 0) return 0;
  const char* p = text ? text : "";
  if (*p != '"') return safecpy(out, p, size);
  // A quoted word runs to the closing quote that a blank or the end follows.
  int n = 0;
  bool closed = false;
  if (size > 1) out[n++] = '"';
  size_t i = 1;
  while (p[i]) {
    auto c = static_cast<unsigned char>(p[i]);
    int width = (isLead(c) && p[i + 1]) ? 2 : 1;
    // Checked for the whole character, so a double-byte one is never cut in half and a byte
    // remains for the zero.
    if (n + width > size - 1) break;
    std::memcpy(out + n, p + i, width);
    n += width;
    i += width;
    // The width test keeps the second byte of a double-byte character from passing for a quote. A
    // quote followed by anything but a blank or the end belongs to the word.
    if (c == '"' && width == 1 && (p[i] == 0 || p[i] == ' ')) {
      closed = true;
      break;
    }
  }
  out[n] = 0;
  return (closed || p[i] == 0) ? 1 : 0;
}

// Works in place, which is possible because the result never grows: "  a   b " becomes "a b".
extern "C" char* lexspac(char* text) {
  if (!text) return text;
  NormaliseBlanks(text);
  char* out = text;
  const char* p = text;
  while (*p == ' ') ++p;
  bool blank = false;
  for (; *p; ++p) {
    if (*p == ' ') {
      // A blank is only remembered here and written when another character follows, which
      // collapses runs and drops trailing blanks.
      blank = true;
      continue;
    }
    if (blank && out != text) *out++ = ' ';
    blank = false;
    *out++ = *p;
  }
  *out = 0;
  return text;
}

// The result points into name, so it lives only as long as name does. "file." gives an empty
// string, not null.
extern "C" const char* findext(const char* name) {
  if (!name) return nullptr;
  const char* dot = std::strrchr(name, '.');
  if (!dot) return nullptr;
  // A dot before the last separator belongs to a directory, as in "dir.d/file", which has no
  // extension.
  if (std::strpbrk(dot, "/\\")) return nullptr;
  return dot + 1;
}

namespace {
bool isFile(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

// Mode -1 leaves out the direct lookup and mode 2 the search along the editor path; other modes
// try the direct lookup first. result must have room for PATH_MAX bytes and is left untouched when
// null is returned.
extern "C" char* findfile(DocView*, const char* name, char* result, int mode) {
  namespace ps = platform::system;
  if (!name || !*name || !result) return nullptr;
  std::string local = ps::localPath(name);
  std::optional<std::string> found;
  if (mode != -1) {
    // The directory the name gives, or the current directory.
    if (auto r = ps::resolveFileNoCase(local); r && isFile(*r)) found = r;
  }
  // A name with a directory in it is never searched along the path.
  if (!found && mode != 2 && local.find('/') == std::string::npos && rp && rp->libraryPath &&
      *rp->libraryPath) {
    // The editor path keeps the separator its source used; both are accepted.
    std::string list = rp->libraryPath;
    // A single semicolon anywhere makes it the separator, so colons inside the entries are then
    // kept.
    char sep = list.find(';') != std::string::npos ? ';' : ':';
    found = ps::findOnPathList(local, list, sep, false);
  }
  if (!found) return nullptr;
  std::string full = *found;
  // A relative hit is completed with the current directory; if that cannot be read, the relative
  // name is returned as it is.
  if (!full.empty() && full[0] != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd)) full = std::string(cwd) + "/" + full;
  }
  if (full.size() >= PATH_MAX) return nullptr;
  std::memcpy(result, full.c_str(), full.size() + 1);
  return result;
}

// Returns 0 for a hit and 1 for none, the reverse of a truth value. position is 1-based and
// written only on a hit.
extern "C" int strlocfa(const char* text, const char* pattern, int patternLength, int exact,
                        int* position) {
  if (!text || !pattern || patternLength <= 0) return 1;
  size_t n = std::strlen(text);
  // Adding to i instead of subtracting from n avoids an unsigned underflow when the pattern is
  // longer than the text.
  for (size_t i = 0; i + patternLength <= n;) {
    bool hit = true;
    for (int k = 0; k < patternLength && hit;) {
      auto a = static_cast<unsigned char>(text[i + k]);
      auto b = static_cast<unsigned char>(pattern[k]);
      // The bound on k keeps the comparison of the second byte inside the pattern.
      if (isLead(a) && k + 1 < patternLength) {
        // A double-byte character has no case: its second byte may look like a letter.
        hit = a == b && text[i + k + 1] == pattern[k + 1];
        k += 2;
        continue;
      }
      if (!exact && !isLead(b)) {
        a = lexuppertab[a];
        b = lexuppertab[b];
      }
      hit = a == b;
      ++k;
    }
    if (hit) {
      if (position) *position = static_cast<int>(i) + 1;
      return 0;
    }
    // Stepping by whole characters keeps a match from starting on a second byte.
    i += (isLead(static_cast<unsigned char>(text[i])) && text[i + 1]) ? 2 : 1;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Tabs and widths
// ---------------------------------------------------------------------------------------------
extern "C" int lexnexttab(Document* d, int column) {
  int interval = d->tabInterval > 0 ? d->tabInterval : 8;
  int last = 1;
  if (d->tabStops) {
    int count = d->tabStops[0];
    for (int i = 1; i <= count; ++i) {
      if (d->tabStops[i] > column) return d->tabStops[i];
      last = d->tabStops[i];
    }
  }
  // Only a column below 1 without a stop to meet it gets here.
  if (column < last) return last;
  return last + ((column - last) / interval + 1) * interval;
}

// Display column of a byte position. For "a\tb" with interval 8 and no stops, position 3 is column
// 9, because the tab at column 2 reaches to 9.
extern "C" int tabexpandpos(Document* d, Element* e, int position) {
  const char* t = lexstrc(e->text);
  int n = static_cast<int>(e->text.length);
  int col = 1;
  for (int i = 1; i < position && i <= n; ++i)
    col = t[i - 1] == '\t' ? lexnexttab(d, col) : col + 1;
  // Positions beyond the end of the text count one column each.
  if (position > n + 1) col += position - (n + 1);
  return col;
}

// The reverse of tabexpandpos. A column within a tab's blanks gives the tab itself: in "a\tb" with
// interval 8, columns 2 to 8 all give position 2. Column 12, beyond the end, gives 4 + (12 - 10) =
// 6.
extern "C" int tabcollapsepos(Document* d, Element* e, int column) {
  const char* t = lexstrc(e->text);
  int n = static_cast<int>(e->text.length);
  int col = 1;
  for (int i = 1; i <= n; ++i) {
    int next = t[i - 1] == '\t' ? lexnexttab(d, col) : col + 1;
    if (column < next) return i;
    col = next;
  }
  return n + 1 + (column - col);
}

// Either output may be null, for instance to get only the length. Each output needs LEX_TEXTMAX +
// 1 bytes.
extern "C" int tabexpand(Document* d, Element* e, char* text, char* fonts) {
  const char* t = lexstrc(e->text);
  // A font string of another length cannot be matched byte for byte, so the default letter is used
  // throughout.
  const char* f = e->fonts.length == e->text.length ? e->fonts.data : nullptr;
  int n = static_cast<int>(e->text.length);
  int col = 1, out = 0;
  // The result goes into the editor's text work buffers: at most LEX_TEXTMAX bytes and the
  // terminating zero, however many blanks the tabs would give.
  for (int i = 0; i < n && out < LEX_TEXTMAX; ++i) {
    char font = f ? f[i] : e->defaultFont;
    if (t[i] == '\t') {
      int next = lexnexttab(d, col);
      for (; col < next && out < LEX_TEXTMAX; ++col, ++out) {
        if (text) text[out] = ' ';
        if (fonts) fonts[out] = font;
      }
    } else {
      // A double-byte character goes whole; one that no longer fits is left out.
      int width = isLead(static_cast<unsigned char>(t[i])) && i + 1 < n ? 2 : 1;
      if (out + width > LEX_TEXTMAX) break;
      for (int k = 0; k < width; ++k, ++out, ++col) {
        if (text) text[out] = t[i + k];
        if (fonts) fonts[out] = f ? f[i + k] : font;
      }
      // The loop itself adds the remaining one.
      i += width - 1;
    }
  }
  if (text) text[out] = 0;
  if (fonts) fonts[out] = 0;
  return out;
}

// Refreshes ELEM3_TABS and displayWidth, so it must run after a change of the text or the tab
// settings for the width to be current.
extern "C" int tabwidth(Document* d, Element* e) {
  const char* t = lexstrc(e->text);
  if (!std::memchr(t, '\t', e->text.length)) {
    e->flags3 &= ~ELEM3_TABS;
    e->displayWidth = static_cast<int32_t>(e->text.length);
    return 0;
  }
  e->flags3 |= ELEM3_TABS;
  d->mayHoldTabs = 1;
  // The column just after the last byte, less one, is the width: "a\tb" with interval 8 gives 10 -
  // 1 = 9.
  const int32_t width = tabexpandpos(d, e, static_cast<int>(e->text.length) + 1) - 1;
  // lexelementcoldtry is asked only when the width differs from the text length. If it returns 0,
  // the plain length is stored instead and the caller gets -8.
  if (width != static_cast<int32_t>(e->text.length) && !lexelementcoldtry(e)) {
    e->displayWidth = static_cast<int32_t>(e->text.length);
    return -8;
  }
  e->displayWidth = width;
  return 0;
}

// Returns the 1-based position of the first tab at or after position, or 0 when there is none.
extern "C" int lextabsearch(const char* text, int position) {
  if (!text) return 0;
  int i = position < 2 ? 1 : position;
  int n = static_cast<int>(std::strlen(text));
  // Step over double-byte characters whole from the start so that no second byte is read.
  for (int k = 1; k <= n;) {
    auto c = static_cast<unsigned char>(text[k - 1]);
    int width = (isLead(c) && k < n) ? 2 : 1;
    if (k >= i && c == '\t' && width == 1) return k;
    k += width;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Symbols
// ---------------------------------------------------------------------------------------------
extern "C" int lexsubst(DocView* view, const char* parameter) {
  Document* d = view->document;
  bool all;
  if (!parameter || allblnk(parameter)) {
    all = false;
  } else {
    std::string w(SkipLeadingBlanks(parameter));
    while (!w.empty() && w.back() == ' ') w.pop_back();
    UpStrNls(w.data());
    if (w != "ALL") return -2;
    all = true;
  }
  if (!d->symbolList || !d->symbolStarts) return 1;
  bool gml = d->parserName && std::strcmp(d->parserName, "PRGML") == 0;
  bool replaced = false;
  auto work = [&](Element* e) {
    if (!e || (e->flags & ELEM_TOP) || !e->text.length) return;
    // Going from right to left, a replacement shifts only bytes already visited, so i stays valid.
    for (int i = static_cast<int>(e->text.length) - 1; i >= 0; --i) {
      // Fetched anew each time, because a replacement may have given the element a font string.
      const char* f = e->fonts.length == e->text.length ? e->fonts.data : nullptr;
      if (gml && f && f[i] != e->defaultFont) continue;
      auto c = static_cast<unsigned char>(e->text.data[i]);
      // A quick filter on the first byte that saves walking the symbol list at most positions.
      if (!d->symbolStarts[c]) continue;
      // The first match in list order wins, so the order decides between names that begin alike.
      for (SymbolEntry* s = d->symbolList; s; s = s->next) {
        size_t len = std::strlen(s->name);
        if (!len || i + len > e->text.length || std::memcmp(e->text.data + i, s->name, len))
          continue;
        char letter = s->attr1 == ' ' || !s->attr1 ? e->defaultFont : s->attr1;
        // In place: the name collapses to its character.
        std::memmove(e->text.data + i + 1, e->text.data + i + len, e->text.length - i - len);
        e->text.data[i] = static_cast<char>(s->character);
        // Must come before the text length changes, since equal lengths are the sign of a usable
        // font string.
        if (e->fonts.length == e->text.length) {
          std::memmove(e->fonts.data + i + 1, e->fonts.data + i + len,
                       e->fonts.length - i - len);
          e->fonts.length -= static_cast<uint32_t>(len - 1);
          e->fonts.data[e->fonts.length] = 0;
          e->fonts.data[i] = letter;
        }
        // For the name "&lt;" in "a &lt; b", two bytes move from offset 6 to 3 and the length goes
        // from 8 to 5.
        e->text.length -= static_cast<uint32_t>(len - 1);
        e->text.data[e->text.length] = 0;
        // An element without a font string gets a full one only when the symbol's letter differs
        // from its default.
        if (e->fonts.length == 0 && letter != e->defaultFont) {
          std::string fs(e->text.length, e->defaultFont);
          fs[i] = letter;
          lexstrassign(e->fonts, fs.data(), fs.size());
        }
        replaced = true;
        break;
      }
    }
  };
  if (all) {
    for (Element* e = d->top ? d->top->next : nullptr; e; e = e->next) work(e);
  } else {
    work(view->currentElement);
  }
  if (!replaced) return 2;
  lexraise(view, REFRESH_VIEW);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Positions in a view and word characters
// ---------------------------------------------------------------------------------------------
extern "C" void updatealtpos(DocView* view, Element* element, Element* newElement, int mode,
                             int amount) {
  if (!view) return;
  for (DocView* v = view->document->views; v; v = v->next) {
    if (element && v->savedElement != element) continue;
    v->savedElement = newElement;
    if (mode == -2)
      v->savedColumn = amount;
    else if (mode == -1 || v->savedColumn > mode)
      v->savedColumn += amount;
  }
}

extern "C" void updatemaxwidth(DocView* view) {
  // The bit marks the stored width as out of date; without it the walk over all elements is saved.
  if (!(view->viewFlags3 & 0x01)) return;
  int widest = 0;
  Document* d = view->document;
  for (Element* e = d->top ? d->top->next : nullptr; e; e = e->next) {
    if (!isvisible(view, e)) continue;
    // displayWidth holds tabs expanded and is right only if tabwidth ran after the last change.
    int w = (view->viewFlags & VIEW_EXPANDTABS) ? e->displayWidth : static_cast<int>(e->text.length);
    if (w > widest) widest = w;
  }
  view->widestLine = widest;
  view->viewFlags3 &= ~0x01;
}

extern "C" int isactivatable(DocView* view) {
  // A host program's view object decides for itself once the window layer can ask it.
  return view && (view->window || view->hostWindow || view->hostView ||
                  (modelhooks.windowPending && modelhooks.windowPending(view))) ? 1 : 0;
}

// A byte whose upper and lower forms differ is a letter. Digits have no case and are added
// separately. All 256 entries are overwritten, so earlier settings are lost, and the case tables
// must be filled first.
extern "C" void set_default_wordchars(Document* d) {
  for (int c = 0; c < 256; ++c) d->wordCharacters[c] = lexuppertab[c] != lexlowertab[c];
  for (int c = '0'; c <= '9'; ++c) d->wordCharacters[c] = 1;
  d->wordCharacters[0x90] = 1;
  d->wordCharacters[0xE1] = 1;
}

// ---------------------------------------------------------------------------------------------
// Named values
// ---------------------------------------------------------------------------------------------
extern "C" NamedValue* lexnewvar(NamedValue** list, const char* name, const char* value) {
  auto* v = static_cast<NamedValue*>(std::calloc(1, sizeof(NamedValue)));
  if (!v) return nullptr;
  v->name = lexstrdup(name ? name : "");
  v->value = lexstrdup(value ? value : "");
  if (!v->name || !v->value) {
    std::free(v->name);
    std::free(v->value);
    std::free(v);
    return nullptr;
  }
  UpStrNls(v->name);
  // Lets lexdelvar move the head, so the list variable must stay at its address while entries
  // exist.
  v->owningList = list;
  v->next = *list;
  if (*list) (*list)->previous = v;
  *list = v;
  return v;
}

// Stored names are in upper case, so a folded copy of name makes the search independent of case.
extern "C" NamedValue* lexfindvar(NamedValue* list, const char* name) {
  if (!name) return nullptr;
  std::string up(name);
  UpStrNls(up.data());
  for (NamedValue* v = list; v; v = v->next)
    if (up == v->name) return v;
  return nullptr;
}

extern "C" int lexsetvar(NamedValue* entry, const char* value) {
  // Copied before the old value is freed: a failure leaves the entry intact, and value may even
  // point into the old string.
  char* copy = lexstrdup(value ? value : "");
  if (!copy) return -8;
  std::free(entry->value);
  entry->value = copy;
  return 0;
}

// The pointer belongs to the entry and ends with the next lexsetvar or lexdelvar on it.
extern "C" const char* lexvarvalue(NamedValue* entry) { return entry ? entry->value : ""; }

extern "C" void lexdelvar(NamedValue* entry) {
  if (!entry) return;
  // The head has no predecessor, so the list variable itself has to move on.
  if (entry->previous)
    entry->previous->next = entry->next;
  else if (entry->owningList)
    *entry->owningList = entry->next;
  if (entry->next) entry->next->previous = entry->previous;
  std::free(entry->name);
  std::free(entry->value);
  std::free(entry);
}

extern "C" char* lexvarnames(NamedValue* list, char* out, size_t size) {
  if (!size) return out;
  out[0] = 0;
  size_t n = 0;
  for (NamedValue* v = list; v; v = v->next) {
    size_t len = std::strlen(v->name);
    // Counts the separating blank and the zero: with size 8, "ABC" and "DEF" need 3 + 3 + 1 + 1
    // and just fit. The first name that does not fit ends the list, so none is cut.
    if (n + len + (n ? 1 : 0) + 1 > size) break;
    if (n) out[n++] = ' ';
    std::memcpy(out + n, v->name, len);
    n += len;
    out[n] = 0;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Tokens: runs of bytes with the same font-class letter
// ---------------------------------------------------------------------------------------------
namespace {
char letterAt(const Document* d, const Element* e, int i) {  // i 0-based
  char c = e->fonts.length == e->text.length && e->fonts.data ? e->fonts.data[i] : e->defaultFont;
  // With this option, letters that differ only in case count as the same class and join into one
  // token.
  if (d->docOptions2 & DOC2_WORDSACROSS) c = static_cast<char>(lexuppertab[static_cast<unsigned char>(c)]);
  return c;
}

// Needs a text that is not empty, or it returns 0, which is no position. With font letters AABCC
// it steps from 5 back to 4.
int lastTokenStart(const Document* d, const Element* e) {
  int p = static_cast<int>(e->text.length);  // 1-based position of the last byte
  while (p > 1 && letterAt(d, e, p - 2) == letterAt(d, e, p - 1)) --p;
  return p;
}

void placeAt(DocView* view, Element* e, int column) {
  view->currentElement = e;
  view->cursorColumn = view->cursorPosition = column;
  lexraise(view, REFRESH_ROW);
}
}  // namespace

extern "C" int lexistextrow(DocView* view, int row) {
  if (!view || row < 0 || row >= LEX_ROWS) return 0;
  return view->rowTables.segments[row] && view->rowKinds[row] == '1' ? 1 : 0;
}

// Moves the cursor to the end of the run of letter that holds column: font letters AAB from column
// 1 give 2. The run may end in a later element, and the returned column then belongs to the view's
// new current element.
extern "C" int FindWordEnd(DocView* view, Element* e, int column, char letter) {
  if (!view || !e) return column;
  const Document* d = view->document;
  const bool across = d && (d->docOptions2 & DOC2_WORDSACROSS);
  auto fold = [&](char c) {
    return across ? static_cast<char>(lexuppertab[static_cast<unsigned char>(c)]) : c;
  };
  // A font string shorter than the text leaves the rest in the element's own letter.
  auto letterOf = [&](const Element* x, int k) {
    return fold(k <= static_cast<int>(x->fonts.length) ? x->fonts.data[k - 1] : x->defaultFont);
  };
  auto length = [](const Element* x) { return static_cast<int>(x->text.length); };
  int n = length(e);
  int end = column;
  // Outside the text, or without font letters, there is no run to follow; the column is only
  // brought into range.
  if (column < 1 || column > n || !e->fonts.length) {
    end = std::clamp(column, 1, std::max(1, n));
  } else {
    const char want = fold(letter);
    for (;;) {
      while (end < n && letterOf(e, end + 1) == want) ++end;
      // Only a run that reaches the end of its line can continue on the next one.
      if (!across || end < n) break;
      Element* next = e->next;
      if (!next || (next->flags & ELEM_TOP) || !length(next) || letterOf(next, 1) != want) break;
      e = next;
      n = length(e);
      // The first byte has just been found to match, so the search goes on from it.
      end = 1;
    }
  }
  placeAt(view, e, end);
  return end;
}

// Returns 0 after moving the cursor and -1, with the cursor unmoved, when no token follows. Font
// letters AABB take column 1 to 3. The first byte of a line starts a token even if its letter
// equals the last one of the line before.
extern "C" int CodeTokenNext(Document* d, DocView* view, int) {
  Element* e = view->currentElement;
  if (!e) return -1;
  int col = view->cursorColumn < 1 ? 1 : view->cursorColumn;
  if (!(e->flags & ELEM_TOP)) {
    int len = static_cast<int>(e->text.length);
    for (int p = col + 1; p <= len; ++p)
      if (letterAt(d, e, p - 1) != letterAt(d, e, p - 2)) {
        placeAt(view, e, p);
        return 0;
      }
  }
  for (Element* n = e->next; n; n = n->next)
    if (n->text.length) {
      placeAt(view, n, 1);
      return 0;
    }
  return -1;
}

// From inside a token the cursor goes to that token's start, from a start to the token before:
// with AABB, column 4 gives 3 and column 3 gives 1.
extern "C" int CodeTokenPrev(Document* d, DocView* view, int) {
  Element* e = view->currentElement;
  if (!e) return -1;
  int col = view->cursorColumn < 1 ? 1 : view->cursorColumn;
  if (!(e->flags & ELEM_TOP) && e->text.length && col > 1) {
    int len = static_cast<int>(e->text.length);
    // Starting one position to the left is what makes a cursor already on a token start move on.
    int p = col - 1 > len ? len : col - 1;
    if (col > len + 1) {
      placeAt(view, e, lastTokenStart(d, e));
      return 0;
    }
    while (p > 1 && letterAt(d, e, p - 2) == letterAt(d, e, p - 1)) --p;
    placeAt(view, e, p);
    return 0;
  }
  // Empty lines are passed over, and the top element ends the search.
  for (Element* q = e->prev; q && !(q->flags & ELEM_TOP); q = q->prev)
    if (q->text.length) {
      placeAt(view, q, lastTokenStart(d, q));
      return 0;
    }
  return -1;
}
