// National-language tables and double-byte support: lead bytes, byte types, case tables, the
// double-byte blank and the host form of texts with shift-out (0x1E) and shift-in (0x1F).
#include "internal.h"
#include "nls_codepage.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

extern "C" {
uint8_t DBCStab[256];
uint8_t DBCStype[256];
}
uint8_t lexuppertab[256];
uint8_t lexlowertab[256];

namespace {
constexpr unsigned char SO = 0x1E, SI = 0x1F;
uint32_t g_codePage = 1252;
bool g_dbcs = false;

bool lead(unsigned char c) { return g_dbcs && DBCStab[c]; }

// Upper case as the workstation's character functions give it for the single-byte code page:
// ASCII, and for 1252 the accented letters of the Latin-1 range and the four letters at
// 0x9A, 0x9C, 0x9E and 0xFF.
uint8_t upperOf(unsigned c, uint32_t cp) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  if (cp == 1252 && !g_dbcs) {
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<uint8_t>(c - 32);
    if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<uint8_t>(c - 16);
    if (c == 0xFF) return 0x9F;
  }
  return static_cast<uint8_t>(c);
}
}  // namespace

extern "C" int lexisdbcs() { return g_dbcs ? 1 : 0; }

extern "C" void nlsreset() {
  if (rp) std::memset(rp->dbcsRanges, 0, sizeof rp->dbcsRanges);
  g_codePage = lexworkstationcodepage();
  if (rp) rp->countryInfo.codePage = g_codePage;
}

extern "C" int dbcsinit() {
  if (!rp) return -1;
  uint8_t ranges[10] = {0};
  if (const char* env = std::getenv("IDBCSTABLE")) {
    // Each byte of the value is a lead byte; the runs of them become (first, last) pairs, at
    // most four. A run that reaches 255 ends there.
    bool marked[256] = {};
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(env); *p; ++p)
      marked[*p] = true;
    int n = 0;
    for (int c = 1; c < 256 && n < 8; ++c) {
      if (marked[c] && !marked[c - 1]) ranges[n++] = static_cast<uint8_t>(c);
      if (!marked[c] && marked[c - 1]) ranges[n++] = static_cast<uint8_t>(c - 1);
    }
    if (n % 2) ranges[n++] = 255;
  } else {
    lexleadbyteranges(g_codePage, ranges);
  }
  std::memcpy(rp->dbcsRanges, ranges, sizeof ranges);
  CountryInfo& ci = rp->countryInfo;
  ci.country = 1;
  ci.codePage = g_codePage;
  ci.dateFormat = 0;
  std::strcpy(ci.currency, "$");
  std::strcpy(ci.thousandsSeparator, ",");
  std::strcpy(ci.decimalSeparator, ".");
  std::strcpy(ci.dateSeparator, "/");
  std::strcpy(ci.timeSeparator, ":");
  ci.currencyFormat = 0;
  ci.decimalPlaces = 2;
  ci.timeFormat = 0;
  return 0;
}

extern "C" int lexnlssetup() {
  nlsreset();
  if (int rc = dbcsinit(); rc != 0) return rc;
  std::memset(DBCStab, 0, sizeof DBCStab);
  for (int i = 0; i < 5 && rp->dbcsRanges[2 * i]; ++i)
    for (int c = rp->dbcsRanges[2 * i]; c <= rp->dbcsRanges[2 * i + 1]; ++c) DBCStab[c] = 1;
  g_dbcs = rp->dbcsRanges[0] != 0;
  std::memcpy(DBCStype, DBCStab, sizeof DBCStab);
  if (g_dbcs) {
    DBCStype[SO] = 2;
    DBCStype[SI] = 3;
  }
  bool set[256] = {};
  for (int c = 0; c < 256; ++c) {
    lexuppertab[c] = upperOf(static_cast<unsigned>(c), g_codePage);
    lexlowertab[c] = static_cast<uint8_t>(c);
  }
  for (int c = 0; c < 256; ++c) {
    uint8_t u = lexuppertab[c];
    if (u != c && !set[u]) {
      lexlowertab[u] = static_cast<uint8_t>(c);
      set[u] = true;
    }
  }
  return 0;
}

extern "C" char* UpStrNls(char* text) {
  if (!text) return text;
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
    if (lead(*p) && p[1]) {
      ++p;
      continue;
    }
    *p = lexuppertab[*p];
  }
  return text;
}

extern "C" char* LoStrNls(char* text) {
  if (!text) return text;
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
    if (lead(*p) && p[1]) {
      ++p;
      continue;
    }
    *p = lexlowertab[*p];
  }
  return text;
}

extern "C" int IsBlankAt(const char* position) {
  if (!position) return 0;
  auto c = static_cast<unsigned char>(position[0]);
  if (c == ' ') return 1;
  if (g_dbcs && c == 0x81 && static_cast<unsigned char>(position[1]) == 0x40) return 2;
  return 0;
}

extern "C" char* NormaliseBlanks(char* text) {
  if (!text || !g_dbcs) return text;
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
    if (p[0] == 0x81 && p[1] == 0x40) {
      p[0] = p[1] = ' ';
      ++p;
    } else if (lead(*p) && p[1]) {
      ++p;
    }
  }
  return text;
}

extern "C" const char* SkipBlanks(const char* text, int count) {
  while (text && count > 0) {
    int b = IsBlankAt(text);
    if (!b) break;
    text += b;
    --count;
  }
  return text;
}

extern "C" const char* SkipLeadingBlanks(const char* text) {
  while (text && IsBlankAt(text)) text += IsBlankAt(text);
  return text;
}

extern "C" const char* SkipToNextBlank(const char* text) {
  while (text && *text && !IsBlankAt(text)) {
    if (lead(static_cast<unsigned char>(*text)) && text[1])
      text += 2;
    else
      ++text;
  }
  return text;
}

extern "C" char* GetDBCSRange(char* buffer) {
  buffer[0] = 0;
  if (!rp) return buffer;
  size_t n = 0;
  for (int i = 0; i < 10 && rp->dbcsRanges[i]; ++i)
    n += std::snprintf(buffer + n, 8, "%u ", static_cast<unsigned>(rp->dbcsRanges[i]));
  return buffer;
}

extern "C" int NlsSetDbcsInvChars(Document* d, const char* noStart, const char* noEnd) {
  char* a = noStart ? lexstrdup(noStart) : nullptr;
  char* b = noEnd ? lexstrdup(noEnd) : nullptr;
  if ((noStart && !a) || (noEnd && !b)) {
    std::free(a);
    std::free(b);
    const char* ins[] = {"LEXNLS"};
    lexmsgn(d->views, 321, 1, ins);
    return -8;
  }
  if (noStart) {
    std::free(d->dbcsNoStart);
    d->dbcsNoStart = a;
  }
  if (noEnd) {
    std::free(d->dbcsNoEnd);
    d->dbcsNoEnd = b;
  }
  return 0;
}

extern "C" int lexbytetype(const char* text, int length, int position) {
  if (position < 1) position = 1;
  if (!text || position > length) return 0;
  int run = 0;
  for (int j = position - 2; j >= 0 && lead(static_cast<unsigned char>(text[j])); --j) ++run;
  if (run % 2 == 1) return 4;
  return DBCStype[static_cast<unsigned char>(text[position - 1])];
}

extern "C" int lexelembytetype(Element* e, int position) {
  return lexbytetype(lexstrc(e->text), static_cast<int>(e->text.length), position);
}

extern "C" int lexbytemask(const char* text, int length, char* mask) {
  int found = 0;
  for (int i = 0; i < length; ++i) {
    if (lead(static_cast<unsigned char>(text[i])) && i + 1 < length) {
      mask[i] = '1';
      mask[i + 1] = '2';
      ++i;
      found = 1;
    } else {
      mask[i] = '0';
    }
  }
  mask[length] = 0;
  return found;
}

extern "C" int lexelembytemask(Element* e, char* mask) {
  return lexbytemask(lexstrc(e->text), static_cast<int>(e->text.length), mask);
}

extern "C" void fixupDBCSpos(DocView* view) {
  Element* e = view->currentElement;
  if (!e) return;
  int len = static_cast<int>(e->text.length);
  if (view->cursorColumn > len + 1) view->cursorColumn = len + 1;
  int t = lexelembytetype(e, view->cursorColumn);
  if (t == 4) {
    view->cursorColumn--;
  } else if (view->document->textMode == 1 && (t == 2 || t == 3)) {
    view->cursorColumn++;
    if (view->cursorColumn >= 2500) view->cursorColumn -= 3;
  }
}

extern "C" char* EditDeleteSOSI(char* text) {
  if (!text) return text;
  char* out = text;
  for (const char* p = text; *p;) {
    auto c = static_cast<unsigned char>(*p);
    if (lead(c) && p[1]) {
      *out++ = *p++;
      *out++ = *p++;
    } else if (c == SO || c == SI) {
      ++p;
    } else {
      *out++ = *p++;
    }
  }
  *out = 0;
  return text;
}

extern "C" int EditAddSOSI(char* text, int maximum) {
  if (!text) return 1;
  EditDeleteSOSI(text);
  std::string src(text), out;
  bool fits = true, inRun = false;
  for (size_t i = 0; i < src.size();) {
    auto c = static_cast<unsigned char>(src[i]);
    bool dbcs = lead(c) && i + 1 < src.size();
    if (dbcs) {
      // Room for the character and the shift-in that must close the run.
      size_t need = (inRun ? 0 : 1) + 2 + 1;
      if (out.size() + need > static_cast<size_t>(maximum)) {
        fits = false;
        break;
      }
      if (!inRun) out.push_back(static_cast<char>(SO));
      inRun = true;
      out.append(src, i, 2);
      i += 2;
    } else {
      size_t need = (inRun ? 1 : 0) + 1;
      if (out.size() + need > static_cast<size_t>(maximum)) {
        fits = false;
        break;
      }
      if (inRun) out.push_back(static_cast<char>(SI));
      inRun = false;
      out.push_back(src[i]);
      ++i;
    }
  }
  if (inRun) out.push_back(static_cast<char>(SI));
  std::memcpy(text, out.data(), out.size());
  text[out.size()] = 0;
  return fits ? 1 : 0;
}

extern "C" int ScanSOSIRuns(char* text, int length, int maximum, int* map) {
  if (!text || length < 0) return length;
  if (!g_dbcs) {
    if (map)
      for (int i = 0; i < length; ++i) map[i] = i;
    return length;
  }
  // Every shift byte goes; each run of double-byte characters gets one pair again, so lone,
  // misplaced and empty pairs vanish and two runs side by side become one.
  std::string out;
  std::vector<int> where(static_cast<size_t>(length), -1);
  bool inRun = false;
  for (int i = 0; i < length;) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == SO || c == SI) {
      ++i;
      continue;
    }
    if (lead(c) && i + 1 < length) {
      if (!inRun) out.push_back(static_cast<char>(SO));
      inRun = true;
      where[static_cast<size_t>(i)] = static_cast<int>(out.size());
      out.push_back(text[i]);
      where[static_cast<size_t>(i) + 1] = static_cast<int>(out.size());
      out.push_back(text[i + 1]);
      i += 2;
    } else {
      if (inRun) out.push_back(static_cast<char>(SI));
      inRun = false;
      where[static_cast<size_t>(i)] = static_cast<int>(out.size());
      out.push_back(text[i]);
      ++i;
    }
  }
  if (inRun) out.push_back(static_cast<char>(SI));
  if (static_cast<int>(out.size()) > maximum) return -1;
  std::memcpy(text, out.data(), out.size());
  if (map) std::memcpy(map, where.data(), where.size() * sizeof(int));
  return static_cast<int>(out.size());
}

extern "C" void SOSIAdjust(const char* text, int length, int position, int bytes, int inserting,
                           int* needed, int* advance) {
  const int at = std::max(1, position) - 1;
  std::string trial(text ? text : "", static_cast<size_t>(std::max(0, length)));
  if (static_cast<int>(trial.size()) < at) trial.resize(static_cast<size_t>(at), ' ');
  // The character as the entry writes it: a double-byte blank stands for any double-byte one.
  const std::string ch = bytes == 2 ? std::string("\x81\x40") : std::string("x");
  if (inserting || at >= static_cast<int>(trial.size())) {
    trial.insert(static_cast<size_t>(at), ch);
  } else {
    // Overwriting the first byte of a double-byte character blanks its orphaned second byte.
    if (bytes == 1 && lead(static_cast<unsigned char>(trial[static_cast<size_t>(at)])) &&
        at + 1 < static_cast<int>(trial.size()))
      trial[static_cast<size_t>(at) + 1] = ' ';
    trial.replace(static_cast<size_t>(at), std::min<size_t>(ch.size(), trial.size() - at), ch);
  }
  const int before = static_cast<int>(trial.size());
  std::vector<int> map(static_cast<size_t>(before) + 1);
  std::vector<char> work(static_cast<size_t>(before) * 2 + 4);
  std::memcpy(work.data(), trial.data(), trial.size());
  int after = ScanSOSIRuns(work.data(), before, static_cast<int>(work.size()), map.data());
  if (needed) *needed = after - std::max(0, length);
  // The cursor goes to the byte after the character where the rescan put it.
  int last = map[static_cast<size_t>(at + bytes - 1)];
  if (advance) *advance = last + 2 - std::max(1, position);
}

extern "C" int CheckSOSIInsert(const char* text, int length, int position, int bytes,
                               int limit) {
  const int at = std::clamp(position, 1, std::max(0, length) + 1) - 1;
  std::string trial(text ? text : "", static_cast<size_t>(std::max(0, length)));
  trial.insert(static_cast<size_t>(at), bytes == 2 ? "\x81\x40" : "x");
  const int host = hostlinelength(trial.data(), static_cast<int>(trial.size()));
  return host <= limit && host <= LEX_TEXTMAX ? 1 : 0;
}

extern "C" int hostlinelength(const char* text, int length) {
  int n = 0;
  bool inRun = false;
  for (int i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (g_dbcs && (c == SO || c == SI)) continue;  // counted with their run
    if (lead(c) && i + 1 < length) {
      if (!inRun) n += 2;
      inRun = true;
      n += 2;
      ++i;
    } else {
      inRun = false;
      ++n;
    }
  }
  return n;
}

extern "C" int lexhostcut(const char* text, int length, int limit, int* closeRun) {
  // Walks the text keeping the host length of what is kept, with room for the shift-in that
  // closes an open run.
  int host = 0, keep = 0;
  bool inRun = false, explicitRun = false;
  if (closeRun) *closeRun = 0;
  for (int i = 0; i < length;) {
    auto c = static_cast<unsigned char>(text[i]);
    if (g_dbcs && c == SO) {
      if (host + 2 > limit) break;  // SO and its SI
      inRun = true;
      explicitRun = true;
      host += 1;
      keep = ++i;
      continue;
    }
    if (g_dbcs && c == SI) {
      if (inRun) host += 1;
      inRun = explicitRun = false;
      keep = ++i;
      continue;
    }
    if (lead(c) && i + 1 < length) {
      int cost = 2 + (inRun ? 0 : 2);
      if (host + cost + (inRun ? 1 : 0) > limit) break;
      if (!inRun) host += 1;  // the shift-out; the shift-in is kept in reserve
      inRun = true;
      host += 2;
      i += 2;
      keep = i;
      continue;
    }
    int cost = 1 + (inRun ? 1 : 0);
    if (host + cost > limit) break;
    host += cost;
    inRun = false;
    explicitRun = false;
    keep = ++i;
  }
  if (inRun && explicitRun && closeRun) *closeRun = 1;
  return keep;
}

