// PRGML: the GML markup parser. The command with its options, the markup tables and the symbol
// file, a run over its scope and what kind each element of it is; gml_flow.cpp then handles
// each element by its kind.
#include "parsers/gml_parser.h"
#include "commands/tables.h"
#include "parsers/parsers.h"

#include "commands/interpreter.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "quiledit/parse_queue.h"
#include "quiledit/textutil.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <list>
#include <new>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

namespace gml {

// Binary search, which works only because readTable refuses a table whose names are not in
// strictly rising order. The comparison is exact, so callers pass names in the case the table
// uses; -1 when there is none.
int MarkupTable::find(const std::string& name) const {
  size_t lo = 0, hi = tags.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    int c = tags[mid].name.compare(name);
    if (c == 0) return static_cast<int>(mid);
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return -1;
}

}  // namespace gml

namespace {
using namespace gml;

// Tables stay loaded for the editor's lifetime, newest first.
std::list<MarkupTable>& tables() {
  // A list keeps its entries in place when others are added or removed, so run.table can point
  // into it.
  static std::list<MarkupTable> t;
  return t;
}
// Lets prgml recognise a live call that follows another live run.
bool g_lastRunLive = false;
// Grows over all runs and is not reset between them.
uint64_t g_handled = 0;

void reported() {
  if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
}

// Sends the message, marks the failure as reported and hands rc back, so callers can return it in
// one step. Some callers pass 0 to report without failing.
int fail(DocView* v, int number, std::vector<std::string> inserts, int rc) {
  std::vector<const char*> ins;
  for (auto& s : inserts) ins.push_back(s.c_str());
  lexmsgn(v, number, static_cast<int>(ins.size()), ins.data());
  reported();
  return rc;
}

// The time of day in hundredths of a second; TIME reports differences, wrapping at midnight.
long hundredths() {
  ClockTime t{};
  lexclock(t);
  return ((t.hour * 60L + t.minute) * 60L + t.second) * 100L + t.hundredths;
}
long g_started = 0;  // the start of the command, for TIME

void showTime(DocView* v, int message) {
  long d = hundredths() - g_started;
  // From 23:59:59.00 to 00:00:01.50 the difference is -8639750; adding a day of 8640000 gives 250,
  // shown as 2.50.
  if (d < 0) d += 24L * 60 * 60 * 100;
  char text[32];
  std::snprintf(text, sizeof text, "%ld.%02ld", d / 100, d % 100);
  const char* ins[] = {text};
  lexmsgn(v, message, 1, ins);
}

std::string cut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

std::string withExtension(const std::string& name, const char* ext) {
  return findext(name.c_str()) ? name : name + ext;
}

// The file along the editor path (the name as given first).
bool locate(DocView* v, const std::string& name, std::string& full) {
  // `full` is written only when the file is found.
  char buffer[PATH_MAX];
  if (!findfile(v, name.c_str(), buffer, 0)) return false;
  full = buffer;
  return true;
}

// Splits at white space and never gives an empty word, so callers may read the first character of
// any field that exists.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Table fields are parted by blanks, so a blank within a name or template is written as "_".
std::string underscores(std::string s) {
  std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

// A missing column counts as no, so short table lines are accepted.
bool yes(const std::vector<std::string>& f, size_t i) {
  return f.size() > i && (f[i][0] == 'Y' || f[i][0] == 'y');
}
bool one(const std::vector<std::string>& f, size_t i) { return f.size() > i && f[i] == "1"; }

// Adds a letter once to the document's set of parser fonts. Tags are recognised only in these
// fonts, and only these letters are replaced when text gets a new font.
void registerFont(Document* d, char letter) {
  if (!letter) return;
  std::string fonts = d->gmlFonts ? d->gmlFonts : "";
  if (fonts.find(letter) != std::string::npos) return;
  fonts.insert(fonts.begin(), letter);
  lexstrset(&d->gmlFonts, fonts.c_str());
}

// Reads a markup table file; 0, or the failure after its message.
int readTable(Run& run, const std::string& shownName, const std::string& path, MarkupTable& t,
              Options& opt) {
  DocView* v = run.view;
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(v, 31, {shownName, std::to_string(errno)}, -2);
  {
    const char* ins[] = {shownName.c_str()};
    lexmsgn(v, 373, 1, ins);
    if (opt.time) showTime(v, 374);
  }
  bool haveClasses = false;
  std::string line;
  while (parsers::readLine(in, line, 200)) {
    if (!line.empty() && line[0] == '*') continue;
    if (line.size() >= 9 && strncasecmp(line.c_str(), "#CLASSES ", 9) == 0) {
      if (haveClasses) return fail(v, 375, {}, -8);
      haveClasses = true;
      t.classNames = line.substr(9);
      for (const std::string& w : fields(t.classNames)) {
        // Class k gets bit 22 - k, so 21 classes reach from bit 22 down to bit 2; further names
        // are ignored. The kept mask shrinks by one bit for each class added.
        if (t.extraClasses.size() >= 21) break;
        t.extraClasses.push_back(underscores(w));
        t.keptMask >>= 1;
      }
      continue;
    }
    std::vector<std::string> f = fields(line);
    if (f.empty()) continue;
    MarkupTag tag;
    // lookupTag also reads at most nine characters, so longer names still meet their entry.
    tag.name = cut(f[0], 9);
    // Rising order is what MarkupTable::find needs; a duplicate name fails here as well.
    if (!t.tags.empty() && t.tags.back().name.compare(tag.name) >= 0)
      return fail(v, 101, {tag.name, shownName}, -2);
    char type = f.size() > 1 ? static_cast<char>(std::toupper(f[1][0])) : 0;
    tag.type = type;
    // strchr also finds the terminating zero, so a line without a type needs the second test.
    if (std::strchr("MNTY", type) && type) tag.properties |= P_TEXT;
    if (type == 'T') tag.properties |= P_ONELINE;
    if (type == 'N') tag.properties |= P_KEEPMODE;
    if (type == 'M' || type == 'X') tag.properties |= P_SETFONT;
    if (type == 'C') tag.properties |= P_CMODE;
    if (f.size() > 2) {
      tag.markupFont = f[2][0];
      registerFont(run.doc, tag.markupFont);
    }
    if (f.size() > 3) {
      tag.textFont = f[3][0];
      if (tag.textFont != '-' && tag.textFont != '?') registerFont(run.doc, tag.textFont);
      // Both "-" and "?" mean that the text keeps the font of the enclosing tag.
      if (tag.textFont == '-') tag.textFont = '?';
    }
    if (yes(f, 4)) {
      tag.properties |= P_END;
      // The first character of an end tag's name is the marker the table uses, which may differ
      // from the prefix typed in the document; lookupTag translates between them.
      opt.endMarker = tag.name[0];
    }
    if (yes(f, 5)) tag.properties |= P_PUSH;
    // In this column Y pushes the tag until its end tag, while O makes an entry that the next tag
    // can close.
    if (f.size() > 5 && (f[5][0] == 'O' || f[5][0] == 'o')) tag.properties |= P_SELFCLOSE;
    if (yes(f, 6)) tag.properties |= P_BLANKS;
    // The order matches the table's columns 7 to 14, counted from 0; moving an entry changes what
    // existing tables mean.
    const uint32_t bits[] = {F_ABSOLUTE, F_FLOW, F_BEFORE, F_AFTER, F_PRESPACE, F_POSTSPACE,
                             F_BREAK, F_FINAL};
    for (size_t i = 0; i < 8; ++i)
      if (one(f, 7 + i)) tag.format |= bits[i];
    tag.format |= F_SOLID;
    if (f.size() > 15) {
      // A missing number only brings message 102; the entry is still used.
      tag.before = std::atoi(f[15].c_str());
    } else {
      const char* ins[] = {"BEFORE"};
      lexmsgn(v, 102, 1, ins);
    }
    if (f.size() > 16) {
      tag.after = std::atoi(f[16].c_str());
    } else {
      const char* ins[] = {"AFTER"};
      lexmsgn(v, 102, 1, ins);
    }
    tag.templ = f.size() > 17 ? cut(underscores(f[17]), 32) : "-";
    if (f.size() > 17 && f[17] == "-") tag.templ = "-";
    if (yes(f, 18)) tag.properties |= P_HEADING;
    // The remaining columns name extra classes, compared without regard to case. The bit follows
    // the position in the #CLASSES line: the first class is bit 22, the third bit 20. Unknown
    // names are ignored.
    for (size_t i = 19; i < f.size(); ++i) {
      std::string word = underscores(f[i]);
      for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      for (size_t k = 0; k < t.extraClasses.size(); ++k) {
        std::string cls = t.extraClasses[k];
        for (char& c : cls) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (cls == word) {
          tag.classMask |= 1u << (22 - k);
          break;
        }
      }
    }
    if (opt.test) {
      const char* ins[] = {tag.name.c_str()};
      lexmsgn(v, 77, 1, ins);
    }
    t.tags.push_back(std::move(tag));
  }
  // Tells a read error from the normal end of the file, so that a table read in part is not used.
  if (in.bad()) return fail(v, 31, {shownName, std::to_string(errno)}, -2);
  if (opt.time) showTime(v, 376);
  return 0;
}

// The file the command names, else the editor's own two names with `ext`, along the editor
// path: the name to show and the full name; false after message 39 with the last name tried.
bool findNamed(DocView* v, const std::string& given, const char* ext, std::string& shown,
               std::string& path) {
  // Only without a name from the command are two names tried, and the first one found wins.
  std::vector<std::string> names;
  if (given.empty())
    names = {std::string("QUILGML") + ext, std::string("QUILZVX") + ext};
  else
    names = {given};
  for (const std::string& n : names)
    if (locate(v, n, path)) {
      shown = n;
      return true;
    }
  fail(v, 39, {cut(names.back(), 80)}, 0);
  return false;
}

// Finds or loads the markup table of the command.
int markupTable(Run& run) {
  DocView* v = run.view;
  // Tables are kept under the name as given, empty for the default one. A table already loaded is
  // used without looking at the file again; REFRESH is the way to read it anew.
  std::string given = run.opt.markup;
  for (MarkupTable& t : tables())
    if (t.fileName == given) {
      run.table = &t;
      return 0;
    }
  std::string shown, path;
  if (!findNamed(v, given, ".MKP", shown, path)) return -2;
  // Filled outside the list, so that a failed read leaves no partial table behind for later
  // commands.
  MarkupTable t;
  t.fileName = given;
  if (int rc = readTable(run, shown, path, t, run.opt); rc != 0) return rc;
  tables().push_front(std::move(t));
  run.table = &tables().front();
  return 0;
}

// Each line that is neither empty nor starts with "*" becomes a SET SYMBOL command. prgml calls
// this only while it sets up a document's classes, not on each parse.
int symbolFile(Run& run) {
  DocView* v = run.view;
  std::string shown, path;
  if (!findNamed(v, run.opt.symbol, ".SYM", shown, path)) return -4;
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(v, 31, {shown, std::to_string(errno)}, -4);
  const char* ins[] = {shown.c_str()};
  lexmsgn(v, 377, 1, ins);
  if (run.opt.time) showTime(v, 378);
  std::string line;
  while (parsers::readLine(in, line, 100)) {
    if (line.empty() || line[0] == '*') continue;
    lexcall(v, "SET", ("SYMBOL." + line).c_str());
  }
  if (in.bad()) return fail(v, 31, {shown, std::to_string(errno)}, -4);
  if (run.opt.time) showTime(v, 379);
  return 0;
}

// Ties an option word to the member it turns on, so a new on/off option needs only a row in the
// table below and a field in Options.
struct Switch {
  const char* word;
  bool Options::*field;
};
const Switch kSwitches[] = {
    {"NOSUB", &Options::nosub}, {"NOSYM", &Options::nosym},     {"NOREP", &Options::norep},
    {"NOSCR", &Options::noscr}, {"PARA", &Options::para},       {"TEST", &Options::test},
    {"TIME", &Options::time},   {"RIGID", &Options::rigid},     {"NOSTOPS", &Options::nostops},
};

// Reads the options; 0, 1 when REFRESH or LIST answered the command, or the failure.
int readOptions(Run& run, const std::string& parameters, int& answered) {
  DocView* v = run.view;
  Options& o = run.opt;
  // Starts from the defaults, so nothing carries over from an earlier command.
  o = Options{};
  std::vector<std::string> words = fields(parameters);
  answered = 0;
  if (!words.empty()) {
    std::string first = words[0];
    for (char& c : first) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (first == "REFRESH") {
      // Gets the same extension as the MARKUP option adds, or the name would not match the one the
      // table is kept under.
      std::string name = words.size() > 1 ? withExtension(words[1], ".MKP") : "";
      auto it = std::find_if(tables().begin(), tables().end(),
                             [&](const MarkupTable& t) { return t.fileName == name; });
      if (it == tables().end()) return fail(v, 39, {cut(name, 80)}, -2);
      // The old table goes first, because markupTable would otherwise find it and not read the
      // file. If reading then fails, the table is no longer loaded.
      tables().erase(it);
      o.markup = name;
      if (int rc = markupTable(run); rc != 0) return rc;
      const char* ins[] = {name.empty() ? "QUILZVX.MKP" : name.c_str()};
      lexmsgn(v, 232, 1, ins);
      lexmsgline(v, "");
      answered = 1;
      return 0;
    }
    if (first == "LIST") {
      answered = 1;
      // The code is 0 here, but `answered` is already set, so prgml stops without parsing.
      if (tables().empty()) return fail(v, 233, {}, 0);
      lexmsgn(v, 234, 0, nullptr);
      for (const MarkupTable& t : tables()) lexmsg(v, t.fileName.empty() ? "QUILZVX.MKP" : t.fileName.c_str());
      return 0;
    }
  }
  int scopes = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    std::string w = words[i];
    for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Moves i on, so that the value is not read as an option itself; a missing value is an empty
    // string.
    auto next = [&]() { return i + 1 < words.size() ? words[++i] : std::string(); };
    if (w == "ALL" || w == "ONE" || w == "LOCAL") {
      ++scopes;
      o.scope = w == "ALL" ? 1 : w == "ONE" ? 2 : 0;
    } else if (auto f = std::find_if(std::begin(kSwitches), std::end(kSwitches),
                                     [&](const Switch& k) { return w == k.word; });
               f != std::end(kSwitches)) {
      o.*(f->field) = true;
    } else if (w == "SHORT") {
      std::string c = next();
      o.shortChar = c.empty() ? '"' : c[0];
    } else if (w == "MARKUP") {
      o.markup = withExtension(next(), ".MKP");
    } else if (w == "SYMBOL") {
      o.symbol = withExtension(next(), ".SYM");
    } else if (w == "DELIMS") {
      std::string d = next();
      // Start delimiter, end delimiter and end-tag prefix, one character each: "<>/" makes "</ul>"
      // an end tag.
      if (d.size() != 3) return fail(v, 235, {cut(d, 20)}, -1);
      // lookupTag puts the typed name in lower case before it compares the prefix, so a letter
      // used as prefix must be lower case too.
      for (char& c : d) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      o.tagStart = d[0];
      o.tagEnd = d[1];
      o.endPrefix = o.endMarker = d[2];
    } else if (w == "SDEL") {
      o.tagStart = '<';
      o.tagEnd = '>';
      o.endPrefix = o.endMarker = '/';
      o.rigid = true;
    } else {
      return fail(v, 6, {cut(words[i], 100), "PRGML"}, -1);
    }
    // Counts the words and not their values, so naming the same scope twice fails as well.
    if (scopes > 1) return fail(v, 238, {parameters, "PRGML"}, -1);
  }
  return 0;
}

bool isMarkup(const Element* e) { return e->classMask & C_MARKUP; }
bool isStart(const Element* e) { return e->classMask & C_STARTMARKUP; }
bool isEnd(const Element* e) { return e->classMask & C_ENDMARKUP; }
// Unlike its namesake in gml_flow.cpp, this one reads e at once; callers test for null first.
bool isTop(const Element* e) { return e->flags & ELEM_TOP; }
bool isShow(const Element* e) { return (e->flags2 & ELEM2_SHOWKIND) != 0; }

// A show line is made again by the tag it belongs to: a stop on one moves past it, and past the
// end tag that a line made before an end tag stands for.
Element* pastShowLines(Element* stop) {
  while (stop && isShow(stop)) {
    // Both kind bits are what handleTag sets on a line before an end tag. That end tag must be in
    // the run, as it is the one that makes the line again.
    bool endTagFollows = (stop->flags2 & ELEM2_SHOWKIND) == ELEM2_SHOWKIND;
    stop = stop->next;
    if (endTagFollows && stop && !isShow(stop)) stop = stop->next;
  }
  return stop;
}

// Back to the start of a tag that runs over several elements.
Element* tagStart(Element* e) {
  while (e && !isTop(e) && isMarkup(e) && !isStart(e) && e->prev && !isTop(e->prev)) e = e->prev;
  return e;
}
// Past the end of such a tag: the element after its end.
Element* pastTag(Element* e) {
  while (e && isMarkup(e) && !isEnd(e)) e = e->next;
  return e ? e->next : nullptr;
}

// Sets the range of the run: from `first` up to but without `stop`, where a null stop means the
// end of the document. Neither bound may fall inside a tag that runs over several elements.
void scope(Run& run) {
  DocView* v = run.view;
  Document* d = run.doc;
  Element* cur = v->currentElement;
  if (run.opt.scope == 1) {
    run.first = d->top->next;
    run.stop = nullptr;
    return;
  }
  if (run.opt.scope == 2) {
    Element* s = cur && isTop(cur) ? d->top->next : cur;
    // ONE is widened to the whole tag when the cursor is on a middle piece.
    run.first = s && isMarkup(s) && !isStart(s) ? tagStart(s) : s;
    run.stop = pastShowLines(s ? (isMarkup(s) && !isEnd(s) ? pastTag(s) : s->next) : nullptr);
    return;
  }
  Element* s;
  if (!cur || isTop(cur)) {
    s = d->top->next;
  } else {
    // LOCAL starts one element early, so that the current text can be joined to the one before it,
    // and then goes back to the nearest tag that fixes a level.
    s = cur->prev && !isTop(cur->prev) ? cur->prev : cur;
    auto anchors = [](const Element* e) {
      return isMarkup(e) && e->trueNumber != 0 &&
             ((e->flags4 & (F_ABSOLUTE | F_BEFORE)) || e->formatLevel == 0);
    };
    while (!anchors(s) && s->prev && !isTop(s->prev)) s = s->prev;
    if (isMarkup(s) && !isStart(s)) s = tagStart(s);
  }
  run.first = s;
  Element* stop = cur && !isTop(cur) ? cur->next : (s ? s->next : nullptr);
  // If the starting tag does not fix the level by itself, the change may reach further down, so
  // the stop moves on to the next element that does: an absolute one, or one with a number before
  // it that does not flow.
  if (s && s->formatLevel != 0 &&
      !((s->flags4 & F_ABSOLUTE) || ((s->flags4 & F_BEFORE) && !(s->flags4 & F_FLOW)))) {
    while (stop && !((stop->flags4 & F_ABSOLUTE) ||
                     ((stop->flags4 & F_BEFORE) && !(stop->flags4 & F_FLOW))))
      stop = stop->next;
  }
  if (stop && isMarkup(stop) && !isStart(stop)) stop = pastTag(stop);
  run.stop = pastShowLines(stop);
}

// A tag counts only in the parser's own fonts, so the same characters in another font stay text.
// The test of the letter matters, since strchr would find a zero.
bool gmlFont(const Run& run, const Element* e, int pos) {
  char letter = pos < static_cast<int>(e->fonts.length) ? e->fonts.data[pos] : e->defaultFont;
  const char* fonts = run.doc->gmlFonts ? run.doc->gmlFonts : "";
  return letter && std::strchr(fonts, letter);
}

// Quote rules of the split scan: a quote opens a quoted stretch unless an "&" stands two or
// three bytes before it without a "." right before it.
bool opensQuote(const char* t, int i) {
  // In "&x'" the quote belongs to the name and opens nothing; in "&x.'" the "." has ended the
  // name, so the quote opens.
  bool amp = (i >= 2 && t[i - 2] == '&') || (i >= 3 && t[i - 3] == '&');
  return !(amp && !(i >= 1 && t[i - 1] == '.'));
}

// Short-form tags typed in text: the short-form character and the one after it become the
// entry's tag, and the next short-form character closes a tag that one of them opened.
int expandShortForms(Run& run, Element* e) {
  // Done only in LOCAL and ONE runs, and only where text is expected.
  if (run.opt.nosub || run.opt.scope == 1 || !run.textMode) return 0;
  std::string t = std::string(lexstrc(e->text), e->text.length);
  if (t.find(run.opt.shortChar) == std::string::npos) return 0;
  std::string f = e->fonts.length ? std::string(e->fonts.data, e->fonts.length) : "";
  std::vector<char> mask(t.size() + 1);
  bool dbcs = lexbytemask(t.data(), static_cast<int>(t.size()), mask.data()) != 0;
  const MarkupTable& table = *run.table;
  int open = -1;  // the short-form entry whose tag is open in this element
  bool changed = false;
  for (size_t i = 0; i < t.size(); ++i) {
    // The second byte of a double-byte character may equal the short-form character and is passed
    // over.
    if (t[i] != run.opt.shortChar || (dbcs && mask[i] == '2')) continue;
    char letter = i < f.size() ? f[i] : e->defaultFont;
    const char* own = run.doc->gmlFonts ? run.doc->gmlFonts : "";
    if (!letter || !std::strchr(own, letter)) continue;
    std::string with;
    size_t replaced = 0;
    if (open >= 0) {
      const MarkupTag& tag = table.tags[static_cast<size_t>(open)];
      // With "<", ">" and "/" as delimiters and a pushed entry whose template is hp2, the second
      // quote of "bword" written in quotes becomes "</hp2>".
      with = std::string(1, run.opt.tagStart) + run.opt.endPrefix + tag.templ + run.opt.tagEnd;
      replaced = 1;
      open = -1;
    } else if (i + 1 < t.size()) {
      // Short-form entries have names that start with a double quote in the table, whatever
      // character the SHORT option chose for typing.
      int k = table.find(std::string("\"") + t[i + 1]);
      if (k < 0) continue;
      const MarkupTag& tag = table.tags[static_cast<size_t>(k)];
      bool textTag = tag.type && std::strchr("MNTY", tag.type);
      // For text types the template is a tag name and gets delimiters; for other types it is put
      // in as it stands.
      with = textTag ? std::string(1, run.opt.tagStart) + tag.templ + run.opt.tagEnd : tag.templ;
      replaced = 2;
      if (textTag && (tag.properties & (P_PUSH | P_SELFCLOSE))) open = k;
    } else {
      continue;
    }
    // Stops before the text would grow too long; the replacements made so far are kept.
    if (t.size() - replaced + with.size() > LEX_TEXTMAX) break;
    t.replace(i, replaced, with);
    updatealtpos(run.view, e, e, static_cast<int>(i) + 1,
                 static_cast<int>(with.size()) - static_cast<int>(replaced));
    if (!f.empty()) f.replace(i, replaced, std::string(with.size(), 'R'));
    // The bytes have moved, so the mask must be made again before the scan goes on.
    if (!dbcs) mask.assign(t.size() + 1, '0');
    else lexbytemask(t.data(), static_cast<int>(t.size()), mask.data());
    // Continues behind the inserted text, which is therefore not searched for short forms.
    i += with.size() - 1;
    changed = true;
  }
  if (!changed) return 0;
  int rc = lextext2(t.c_str(), run.view, e, 0);
  if (rc < 0) return rc;
  if (!f.empty()) {
    lexfont2(f.c_str(), run.view, e);
    if (run.live) lextrig("PR", run.view, e);
  }
  return 0;
}

// Short forms are expanded first, since they change the text to be judged. `split` is the number
// of bytes that belong to this kind; the handler splits off the rest, which is classified in its
// own turn.
Kind classify(Run& run, Element* e, int& split) {
  expandShortForms(run, e);
  const char* t = lexstrc(e->text);
  int n = static_cast<int>(e->text.length);
  Kind kind;
  bool flowing = (e->flags4 & F_FLOW) && !(e->flags4 & F_BREAK);
  if (n == 0) {
    // An empty text element stays only where it has a place of its own: at the start of the
    // document, when new, behind markup or with a break. Other empty elements are deleted.
    bool keep = (e->classMask & C_TEXT) &&
                ((e->prev && isTop(e->prev)) || e->defaultFont == '!' ||
                 (e->prev && isMarkup(e->prev)) || (e->flags4 & F_BREAK));
    split = 0;
    return keep ? K_TEXT : K_EMPTY;
  }
  if (!run.opt.noscr && n >= 2 && t[0] == '.' && t[1] != ' ' &&
      (run.previousWasScript || !(run.splitPiece || flowing))) {
    // A control word must start a line: a "." at the head of a flowing or split piece is text,
    // unless the element before was a control word or comment. ".cm" in either case and ".*" are
    // comments.
    kind = (n >= 3 && strncasecmp(t, ".cm", 3) == 0) || t[1] == '*' ? K_COMMENT : K_CONTROL;
  } else if (n >= 2 && t[0] == run.opt.tagStart && t[1] != ' ' && gmlFont(run, e, 0) &&
             lookupTag(run, t, n, 0) >= 0) {
    kind = K_TAG;
  } else {
    // Only an ALL run reports an unknown tag; in other runs it silently counts as text.
    if (run.opt.scope == 1 && n >= 2 && t[0] == run.opt.tagStart && t[1] != ' ') {
      std::string name = cut(t + 1, 20);
      const char* ins[] = {name.c_str(), run.table->fileName.empty() ? "QUILZVX.MKP"
                                                                     : run.table->fileName.c_str()};
      lexmsgn(run.view, 236, 2, ins);
    }
    kind = K_TEXT;
  }
  split = n;
  bool quoted = false;
  if (kind == K_TEXT) {
    // Text ends where a tag from the table starts, so "See <b>this" splits at 4 if "b" is known.
    // An unknown tag in the middle stays part of the text.
    for (int i = 1; i + 1 < n; ++i)
      if (t[i] == run.opt.tagStart && lookupTag(run, t, n, i) >= 0) {
        split = i;
        break;
      }
  } else if (kind == K_TAG) {
    // The end delimiter counts only outside quotes, so one inside a quoted attribute value does
    // not cut the tag short. If none is found, the whole element is taken and handleTag looks in
    // the next one.
    for (int i = 1; i < n; ++i) {
      if (t[i] == '\'') {
        quoted = quoted ? false : opensQuote(t, i);
      } else if (!quoted && t[i] == run.opt.tagEnd) {
        split = i + 1;
        break;
      }
    }
  } else {
    for (int i = 1; i < n; ++i) {
      if (t[i] == '\'') {
        quoted = quoted ? false : opensQuote(t, i);
      } else if (!quoted && t[i] == ';') {
        split = i + 1;
        break;
      }
    }
  }
  return kind;
}

int prgml(DocView* view, const char* parameters) {
  if (!view || !view->document) return -1;
  Document* d = view->document;
  bool live = (d->docOptions & DOC_PARSING) != 0;
  Element* cur = view->currentElement;
  // Directly after another live run, a current element that still has a parse pending is left
  // alone.
  if (live && g_lastRunLive && cur && (cur->flags & ELEM_PEND_PR)) return 0;
  g_lastRunLive = live;

  g_started = hundredths();
  Run run;
  run.view = view;
  run.doc = d;
  run.live = live;
  std::string parms = parameters ? parameters : "";
  int answered = 0;
  if (int rc = readOptions(run, parms, answered); rc != 0 || answered) return rc;
  if (int rc = markupTable(run); rc != 0) return rc;
  // The end-tag marker a table sets lasts until the next command.
  for (const MarkupTag& t : run.table->tags)
    if (t.properties & P_END) run.opt.endMarker = t.name[0];

  // Done once for a document that has no classes of its own yet; later parses leave the settings
  // alone, including those changed since. Blanks in class names go back to "_", or SET would see
  // several names.
  if (d->classCount <= 1) {
    std::string classes = "CLASSES TEXT MARKUP REPRESENT ANNOTATE COMMENT SCRIPT HEADER "
                          "STARTMARKUP ENDMARKUP";
    for (const std::string& c : run.table->extraClasses) {
      std::string name = c;
      std::replace(name.begin(), name.end(), ' ', '_');
      classes += " " + name;
    }
    lexcall(view, "SET", classes.c_str());
    for (const char* s : {"PROTECT REPRESENT", "OVERHANG 0", "SPILL 65", "FILL",
                          "AUTOSYMBOLS OFF", "AUTOBLANKS  ON"})
      lexcall(view, "SET", s);
    if (!run.opt.nosym)
      if (int rc = symbolFile(run); rc != 0) return rc;
  }
  if (!d->top || !d->top->next) return 0;

  uint16_t readOnly = view->viewFlags & VIEW_READONLY;
  uint8_t docReadOnly = d->docOptions3 & DOC3_READONLYFILE;
  // The run changes text, so read-only is lifted and put back at the end. Nothing may return
  // between the two.
  if (readOnly) lexcall(view, "SET", "READONLY OFF");
  if (run.opt.scope == 1) lexmsgline(view, "Parsing text...");

  scope(run);
  // A cursor on a show line comes back to it when the run makes it again: the place kept is
  // the element after it.
  int showColumn = 0;
  if (!live)
    for (DocView* w = d->views; w; w = w->next) {
      Element* at = w->currentElement;
      int column = w->cursorColumn;
      if (w == view && at && !isTop(at) && isShow(at)) {
        showColumn = column;
        while (at && isShow(at)) at = at->next;
        if (!at) at = d->bottom;
        column = 1;
      }
      // Collected before the run, while the cursors are still where the user left them;
      // deleteForParser keeps these places up to date.
      run.places.push_back({w, at, column});
    }
  run.returnTo = cur;
  if (rp && (rp->flags & ROOT_TRACE) && run.first) {
    std::string a = cut(lexstrc(run.first->text), 78);
    const char* ins[] = {a.c_str()};
    lexmsgn(view, 144, 1, ins);
    Element* last = run.stop ? run.stop->prev : d->bottom;
    std::string b = last ? cut(lexstrc(last->text), 78) : "";
    const char* ins2[] = {b.c_str()};
    lexmsgn(view, run.stop ? 289 : 290, 1, ins2);
  }

  // The bottom entry: it gives text outside any tag the font 'R' and is not popped, so innermost()
  // has something to return.
  run.stack.push_back(StackEntry{"<EMPTY>", -1, -1, true, false, false, false, 'R'});
  int rc = 0;
  for (Element* e = run.first; e && e != run.stop;) {
    if (isTop(e)) {
      e = e->next;
      continue;
    }
    if (rp && (rp->flags & ROOT_TRACE)) {
      std::string a = cut(lexstrc(e->text), 78);
      const char* ins[] = {a.c_str()};
      lexmsgn(view, 372, 1, ins);
    }
    int split = 0;
    Kind kind = classify(run, e, split);
    ++g_handled;
    Element* next = e->next;
    // Only `next` may be used afterwards, since the handler may have deleted e or inserted
    // elements behind it.
    rc = handleElement(run, e, kind, split, next);
    if (rc < 0) break;
    run.previousWasScript = kind == K_CONTROL || kind == K_COMMENT;
    e = next;
  }

  // A failure ends the loop but not the command: cursors and read-only state are still put back
  // below, and changes made so far stay.
  if (rc < 0) {
    char code[16];
    std::snprintf(code, sizeof code, "%d", rc);
    const char* ins[] = {code};
    lexmsgn(view, 204, 1, ins);
    reported();
  } else {
    if (run.cutJoins) {
      char n[16];
      std::snprintf(n, sizeof n, "%u", run.cutJoins);
      const char* ins[] = {n};
      lexmsgn(view, 202, 1, ins);
    }
    if (run.opt.test)
      for (size_t i = run.stack.size(); i-- > 1;) {
        const char* ins[] = {run.stack[i].name.c_str()};
        lexmsgn(view, 203, 1, ins);
      }
  }
  lexraise(view, REFRESH_VIEW);
  ++d->layoutGeneration;
  // Elements the run deleted may have been reused by its own inserts: only a pointer that was
  // never deleted is known to be the element it was.
  auto alive = [&](Element* x) {
    return x && std::find(run.deleted.begin(), run.deleted.end(), x) == run.deleted.end();
  };
  if (run.opt.scope == 1 && rc >= 0) {
    lexcall(view, "TOP", "");
  } else if (!live) {
    for (const Place& p : run.places) {
      Element* e = alive(p.element) ? p.element : d->top;
      int len = static_cast<int>(e->text.length) + 1;
      // The column may have fallen behind the end of the text: in a text of 5 bytes, column 9
      // becomes 6, the place just after the last byte.
      int column = std::clamp(p.column, 1, len);
      // The kept place is the element behind the old show line, so if a show line stands before it
      // again, the cursor goes back onto that line.
      if (p.view == view && showColumn && !isTop(e) && e->prev && !isTop(e->prev) &&
          isShow(e->prev)) {
        e = e->prev;
        column = std::clamp(showColumn, 1, std::max(1, static_cast<int>(e->text.length)));
      }
      p.view->currentElement = e;
      p.view->cursorColumn = p.view->cursorPosition = column;
    }
  } else {
    view->currentElement = alive(run.returnTo) ? run.returnTo : d->top;
  }
  if (run.opt.time) showTime(view, 380);
  if (readOnly) lexcall(view, "SET", "READONLY ON");
  // Only the read-only bit goes back to its old value; the other bits keep what the run made of
  // them.
  d->docOptions3 = static_cast<uint8_t>((d->docOptions3 & ~DOC3_READONLYFILE) | docReadOnly);
  return rc;
}

}  // namespace

namespace gml {

// Reads the name behind the delimiter at pos, up to nine characters in lower case, and answers its
// index in the table or -1. It uses the open tags as well as the table, so the answer for a lone
// end marker can change during a run.
int lookupTag(const Run& run, const char* text, int length, int pos) {
  std::string name;
  for (int i = pos + 1; i < length && name.size() < 9; ++i) {
    char c = text[i];
    if (c == run.opt.tagEnd || c == run.opt.tagStart || c == ' ') break;
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (name.empty()) return -1;
  if (name[0] == run.opt.endPrefix) name[0] = run.opt.endMarker;
  if (name.size() == 1 && name[0] == run.opt.endMarker) {
    // The end tag of the innermost open tag: handled as a tag when that tag is open.
    return run.stack.size() > 1 ? 0 : -1;
  }
  int i = run.table->find(name);
  // A first entry named "!" catches unknown tags, but only names that start with a letter, so
  // stray delimiters before digits or signs stay text.
  if (i < 0 && !run.table->tags.empty() && run.table->tags[0].name == "!" &&
      std::isalpha(static_cast<unsigned char>(name[0])))
    i = 0;
  return i;
}

}  // namespace gml

// Running out of memory becomes message 321 and code -8, so that this exception does not leave a C
// entry point.
extern "C" int qlprgml(DocView* view, char* parameters) {
  try {
    return prgml(view, parameters);
  } catch (const std::bad_alloc&) {
    return fail(view, 321, {"QLPRGML"}, -8);
  }
}

namespace parsers {
uint64_t gmlElementsHandled() { return g_handled; }
// The live mark goes too, so that the next live call is not skipped on account of a run before the
// reset.
void forgetMarkupTables() {
  tables().clear();
  g_lastRunLive = false;
}
}  // namespace parsers

// PRGML is this layer's command: its row of the command table.
namespace {
// Its initialisation at program start is what registers the command; the value itself is not used
// here.
const bool g_installed = installcommands({{"PRGML", qlprgml, 0, -1}});
}  // namespace
