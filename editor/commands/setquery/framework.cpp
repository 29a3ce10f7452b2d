// The machinery SET and QUERY share: the parameter lookup over keyword rows 1 and 2, the view
// check, the parsed words of a SET call, the answer of a QUERY, the LIST. expansion, and the
// value parsers and error reporters every parameter uses.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "commands/interpreter.h"
#include "commands/setquery/setquery.h"
#include "commands/setquery/setquery_internal.h"
#include "commands/tables.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

namespace setquery {
namespace {

// The registry: per keyword row, its parameters by their index in the row. It is filled by the
// parameter files' registrars as the library loads, so it takes no allocation and a lookup is the
// row's own binary search.
constexpr int kRegistryRoom = std::max(kKeywordCounts[KW_SETONLY], kKeywordCounts[KW_SETQUERY]);
Param g_registry[KW_SETQUERY + 1][kRegistryRoom];

// The index of `name` in a keyword row (sorted in byte order), exactly as it stands there; -1
// when it is not there.
int indexIn(int row, const char* name) {
  const char* const* words = keywordtab[row];
  int low = 0, high = kKeywordCounts[row] - 1;
  while (low <= high) {
    const int mid = low + (high - low) / 2;
    const int cmp = std::strcmp(name, words[mid]);
    if (cmp == 0) return mid;
    if (cmp < 0)
      high = mid - 1;
    else
      low = mid + 1;
  }
  return -1;
}

// The row a parameter name is registered in, and its index there, follow from the keyword rows
// themselves.
int rowOf(const char* name, int& index) {
  for (int row = KW_SETONLY; row <= KW_SETQUERY; ++row)
    if ((index = indexIn(row, name)) >= 0) return row;
  return 0;
}

// The SET call whose words the exported reporters (badparm and the others) use.
thread_local SetCall* currentCall = nullptr;

bool implicitParameter() { return rp && (rp->flags & ROOT_IMPLIEDSET); }

}  // namespace

Registrar::Registrar(const Param* table, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    int index = -1;
    int row = rowOf(table[i].name, index);
    if (!row) continue;
    g_registry[row][index] = table[i];
    (row == KW_SETONLY ? sqtab1x : sqtab2x)[index] = table[i].viewless ? 1 : 0;
  }
}

namespace {
std::vector<void (*)(DocView*)>& viewEnds() {
  static std::vector<void (*)(DocView*)> v;
  return v;
}
}  // namespace

ViewEnd::ViewEnd(void (*drop)(DocView*)) { viewEnds().push_back(drop); }

void viewEnded(DocView* view) {
  for (auto drop : viewEnds()) drop(view);
}

const Param* findParam(int row, const char* name) {
  if (row < KW_SETONLY || row > KW_SETQUERY || !name) return nullptr;
  const int index = indexIn(row, name);
  return index >= 0 && g_registry[row][index].name ? &g_registry[row][index] : nullptr;
}

// ---- helpers -------------------------------------------------------------------------------

std::string upper(std::string s) {
  UpStrNls(s.data());
  return s;
}

std::string cut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

bool blank(const std::string& s) { return allblnk(s.c_str()) != 0; }

std::string trimmedLeft(const std::string& s) { return SkipLeadingBlanks(s.c_str()); }

std::string normalised(const std::string& s) {
  std::string out;
  bool pendingBlank = false;
  for (char ch : s) {
    if (ch == ' ' || ch == '\t') {
      pendingBlank = !out.empty();
      continue;
    }
    if (pendingBlank) out += ' ';
    pendingBlank = false;
    out += ch;
  }
  return out;
}

std::string firstWord(const std::string& s, std::string* rest) {
  const char* p = SkipLeadingBlanks(s.c_str());
  const char* e = SkipToNextBlank(p);
  std::string w(p, e);
  if (rest) {
    if (int b = IsBlankAt(e)) e += b;
    *rest = e;
  }
  return w;
}

void raise(DocView* view, int level) {
  if (view && view->refreshLevel < level) view->refreshLevel = static_cast<uint8_t>(level);
}

void setOwned(char** field, const std::string* text) {
  char* copy = nullptr;
  if (text) {
    copy = lexstrdup(text->c_str());
    if (!copy) throw std::bad_alloc();
  }
  std::free(*field);
  *field = copy;
}

std::string fmt(const char* format, ...) {
  char buffer[2600];
  va_list a;
  va_start(a, format);
  std::vsnprintf(buffer, sizeof buffer, format, a);
  va_end(a);
  return buffer;
}

void message(DocView* view, int number, std::initializer_list<std::string> inserts) {
  std::vector<const char*> ins;
  for (const auto& s : inserts) ins.push_back(s.c_str());
  lexmsgn(view, number, static_cast<int>(ins.size()), ins.data());
  if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
}

const char* text(int number) {
  const char* t = lexgetm(number);
  return t ? t : "";
}

int outOfStorage(DocView* view, const char* where) {
  message(view, 321, {where});
  return -8;
}

// ---- value parsers and reporters -------------------------------------------------------------

int onoffq(const std::string& word) {
  if (word == "ON") return 1;
  if (word == "OFF") return 2;
  if (word == "INVERSE") return 3;
  return 4;
}

const char* qonoff(int flag) { return flag ? "ON" : "OFF"; }

int onoff(SetCall& c, int current) {
  switch (onoffq(c.upperWord)) {
    case 1:
      return 1;
    case 2:
      return 0;
    case 3:
      return current ? 0 : 1;
    default:
      return badparmText(c, 177);
  }
}

int badparm(SetCall& c, const char* expected) {
  std::string value = cut(upper(c.valueWord), 50);
  std::string name = cut(c.lookup, 50);
  if (!expected || allblnk(expected))
    message(c.view, 174, {value, name});
  else
    message(c.view, 175, {value, name, cut(expected, 70)});
  return -2;
}

int badparmText(SetCall& c, int textNumber) { return badparm(c, text(textNumber)); }

int badsubparm(SetCall& c, const std::string& value, const char* expected) {
  std::string name = cut(c.lookup, 50);
  if (!expected || allblnk(expected))
    message(c.view, 174, {cut(value, 50), name});
  else
    message(c.view, 175, {cut(value, 50), name, cut(expected, 50)});
  return -2;
}

int badvalue(SetCall& c, const std::string& rest, const char* expected) {
  badsubparm(c, trimmedLeft(rest), expected);
  return -3;
}

bool surplus(const SetCall& c) { return !blank(c.value); }

int enumSet(SetCall& c, const char* const* words, int count, int& out, int first) {
  int found = -1;
  for (int i = first; i < count && found < 0; ++i)
    if (c.upperWord == words[i]) found = i;
  if (found < 0) return badparm(c, "");
  if (surplus(c)) return badvalue(c, c.value, "");
  out = found;
  return 0;
}

int onoffSet(SetCall& c, int current, int& out) {
  int v = onoff(c, current);
  if (v < 0) return v;
  if (surplus(c)) return badvalue(c, c.value, "");
  out = v;
  return 0;
}

bool number(const std::string& word, long low, long high, long& out) {
  if (word.empty() || word.size() > 10) return false;
  long long v = 0;
  for (char ch : word) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  if (v < low || v > high) return false;
  out = static_cast<long>(v);
  return true;
}

int numberSet(SetCall& c, long low, long high, long& out, const char* expected) {
  long v;
  if (!number(c.upperWord, low, high, v)) return badparm(c, expected);
  if (surplus(c)) return badvalue(c, c.value, "");
  out = v;
  return 0;
}

int numberSetText(SetCall& c, long low, long high, long& out, int textNumber) {
  return numberSet(c, low, high, out, text(textNumber));
}

bool getclasses(SetCall& c, const std::string& words, uint32_t& mask) {
  Document* d = c.view ? c.view->document : nullptr;
  uint32_t m = 0;
  std::string rest = words;
  while (!blank(rest)) {
    std::string w = upper(firstWord(rest, &rest));
    int found = -1;
    for (int i = 0; d && i < d->classCount && i < LEX_CLASSES; ++i)
      if (d->classNames[i] && w == d->classNames[i]) found = i;
    if (found < 0) {
      c.valueWord = w;
      badparm(c, "");
      return false;
    }
    m |= 0x80000000u >> found;
  }
  mask = m;
  return true;
}

std::string qclass(const Document* d, uint32_t mask) {
  std::string out;
  for (int i = 0; d && i < d->classCount && i < LEX_CLASSES; ++i)
    if ((mask & (0x80000000u >> i)) && d->classNames[i]) {
      if (!out.empty()) out += ' ';
      out += d->classNames[i];
    }
  return out;
}

// ---- SET -------------------------------------------------------------------------------------

int set(DocView* view, const char* parameters) {
  SetCall c;
  SetCall* outer = currentCall;
  struct Restore {
    SetCall* outer;
    ~Restore() { currentCall = outer; }
  } restore{outer};
  try {
    c.view = view;
    c.given = parameters ? parameters : "";
    std::string work = c.given;
    char w[40];
    lexpars(work.data(), 'M', w);
    work.resize(std::strlen(work.c_str()));
    c.word = w;
    if (c.word.empty()) return 0;
    c.lookup = upper(c.word);
    c.value = work;
    {
      const char* p = SkipLeadingBlanks(work.c_str());
      c.valueWord = cut(std::string(p, SkipToNextBlank(p)), 98);
    }
    c.upperWord = upper(c.valueWord);
    if (size_t dot = c.word.find('.'); dot != std::string::npos)
      c.qualifier = c.word.substr(dot + 1);
    currentCall = &c;

    int index = keywordlookup(KW_SETONLY, c.lookup.c_str(), kKeywordCounts[KW_SETONLY]);
    const Param* p = index >= 0 ? findParam(KW_SETONLY, keywordtab[KW_SETONLY][index]) : nullptr;
    if (index >= 0 && p && p->set) {
      if (!view && !p->viewless) {
        message(nullptr, 8, {fmt("%s %.80s", "SET", c.given.c_str())});
        return -12;
      }
      c.row = 1;
      return p->set(c);
    }

    // Row 2: the value word is cut from the value, which keeps only what follows it.
    c.row = 2;
    std::string rest = c.value;
    char w2[40];
    lexpars(rest.data(), 'M', w2);
    rest.resize(std::strlen(rest.c_str()));
    c.valueWord = w2;
    c.upperWord = upper(c.valueWord);
    c.value = rest;
    c.rc = 0;
    index = keywordlookup(KW_SETQUERY, c.lookup.c_str(), kKeywordCounts[KW_SETQUERY]);
    if (index < 0) return -1;
    p = findParam(KW_SETQUERY, keywordtab[KW_SETQUERY][index]);
    if (!view && !(p && p->viewless)) {
      message(nullptr, 8, {fmt("%s %.80s", "SET", c.given.c_str())});
      return -12;
    }
    if (!p || !p->set) return -1;
    int rc = p->set(c);
    return rc ? rc : c.rc;
  } catch (const std::bad_alloc&) {
    return outOfStorage(view, "QLSET");
  }
}

// ---- QUERY -----------------------------------------------------------------------------------

namespace {
const char* const kKeptCaseStems[] = {"ACTION",    "FONT",        "KEY",     "ACTIONBAR",
                                      "SYMBOL",    "ACTIONBARID", "TOOLBAR", "TOOLBARID",
                                      "POPUPMENU", "POPUPMENUID"};
}

std::string query(DocView* view, const char* name) {
  try {
    std::string n = name ? name : "";
    std::string qualifier;
    size_t dot = n.find('.');
    if (dot != std::string::npos) {
      qualifier = n.substr(dot + 1);
      std::string stem = upper(cut(n.substr(0, dot), 33));
      bool keep = false;
      for (const char* s : kKeptCaseStems) keep = keep || stem == s;
      n = keep ? stem + "." + qualifier : upper(n);
    } else {
      n = upper(n);
    }
    int row = KW_SETONLY;
    int index = keywordlookup(row, n.c_str(), kKeywordCounts[row]);
    if (index < 0) {
      row = KW_SETQUERY;
      index = keywordlookup(row, n.c_str(), kKeywordCounts[row]);
    }
    if (index < 0) return "";
    QueryCall q;
    q.view = view && view->document ? view : nullptr;
    q.name = n;
    q.qualifier = qualifier;
    const Param* p = findParam(row, keywordtab[row][index]);
    if (!q.view && !(p && p->viewless)) {
      message(nullptr, 8, {fmt("%s %.20s", "QUERY", n.c_str())});
      return n + " ";
    }
    if (!p || !p->query) return "";
    if (!p->query(q)) return "";
    return n + " " + q.value;
  } catch (const std::bad_alloc&) {
    outOfStorage(view, "LEXQUER");
    return "";
  }
}

namespace {
int queryCommand(DocView* view, const char* parameters);

int queryList(DocView* view, const std::string& word) {
  std::string what = word.substr(5);
  int match = -1;
  for (int i = 0; i < 19; ++i)
    if (what == equtab[i]) match = i;
  if (match < 0) {
    if (!implicitParameter()) message(view, 86, {cut(word, 80)});
    return -1;
  }
  std::string answer = query(view, fmt("%sLIST", equtab[match]).c_str());
  std::string list;
  firstWord(answer, &list);
  if (blank(list)) {
    if (!implicitParameter()) {
      const char* ins[] = {equtab[match]};
      lexmsgn(view, 193, 1, ins);
    }
    return 0;
  }
  while (!blank(list)) {
    std::string item = cut(firstWord(list, &list), 32);
    queryCommand(view, fmt("%s.%s", equtab[match], item.c_str()).c_str());
  }
  return 0;
}

int queryCommand(DocView* view, const char* parameters) {
  std::string rest = parameters ? parameters : "";
  if (blank(rest)) return 0;
  while (!blank(rest)) {
    std::string w = cut(firstWord(rest, &rest), 255);
    std::string u = upper(w);
    if (u.compare(0, 5, "LIST.") == 0) return queryList(view, u);
    std::string answer = query(view, w.c_str());
    if (answer.empty()) {
      if (!implicitParameter()) message(view, 86, {cut(w, 80)});
      return -1;
    }
    size_t b = answer.find(' ');
    std::string value = b == std::string::npos ? "" : answer.substr(b + 1);
    if (value.empty())
      answer += text(87);
    else if (value == " ")
      answer = answer.substr(0, b + 1) + text(88);
    else if (blank(value))
      answer = answer.substr(0, b + 1) + text(89);
    lexmsg(view, answer.c_str());
  }
  return 0;
}
}  // namespace

int querycmd(DocView* view, const char* parameters) {
  try {
    return queryCommand(view, parameters);
  } catch (const std::bad_alloc&) {
    return outOfStorage(view, "QLQUERY");
  }
}

int queryListEntry(DocView* view, const std::string& word) { return queryList(view, word); }

// The call the exported reporters stand for; none outside a SET.
SetCall* current() { return currentCall; }

}  // namespace setquery

// ---- exported forms ------------------------------------------------------------------------

namespace {
// The reporters work on the running SET call; outside one, on an empty call of their own.
template <typename F>
int withCall(DocView* view, F f) {
  setquery::SetCall local;
  setquery::SetCall& c = setquery::current() ? *setquery::current() : local;
  DocView* saved = c.view;
  c.view = view;
  int rc = f(c);
  c.view = saved;
  return rc;
}
}  // namespace

extern "C" {

int onoffq(const char* word) { return setquery::onoffq(word ? word : ""); }

const char* qonoff(int flag) { return setquery::qonoff(flag); }

int onoff(DocView* view, int current, const char* word) {
  return withCall(view, [&](setquery::SetCall& c) {
    std::string savedUpper = c.upperWord, savedTyped = c.valueWord;
    c.upperWord = c.valueWord = word ? word : "";
    int rc = setquery::onoff(c, current);
    c.upperWord = savedUpper;
    c.valueWord = savedTyped;
    return rc;
  });
}

int badparm(DocView* view, const char* expected) {
  return withCall(view, [&](setquery::SetCall& c) { return setquery::badparm(c, expected); });
}

int badsubparm(DocView* view, const char* value, const char* expected) {
  return withCall(view, [&](setquery::SetCall& c) {
    return setquery::badsubparm(c, value ? value : "", expected);
  });
}

int badvalue(DocView* view, const char* value, const char* expected) {
  return withCall(view, [&](setquery::SetCall& c) {
    return setquery::badvalue(c, value ? value : "", expected);
  });
}

int baditem(const char*) { return -1; }

int querylist(DocView* view, const char* word, char*) {
  try {
    return setquery::queryListEntry(view, word ? word : "");
  } catch (const std::bad_alloc&) {
    return -8;
  }
}

}  // extern "C"
