// COMPARE: two documents in one ring, split vertically, the lines that have no counterpart in
// the other document marked with the class "MISMATCH" and highlighted; "COMPARE :CMD" and a
// letter drives the comparison afterwards. A comparison lives until one of its views ends.
#include "commands/compare.h"
#include "commands/hooks.h"

#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/seams.h"
#include "commands/setquery.h"
#include "commands/setquery/settings_store.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include "commands/menu_model.h"
#include "commands/rings.h"
#include "platform/system/profile_store.h"

#include <corvel/resources.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

namespace gfc {

uint32_t lineHash(const char* text, size_t length, const Options& o) {
  static const std::vector<uint32_t> multipliers = [] {
    std::vector<uint32_t> m(2500);
    m[0] = 0xABCDEF01u;
    for (size_t k = 1; k < m.size(); ++k) m[k] = 5u * m[k - 1] + 0xABCDEF01u;
    return m;
  }();
  uint32_t h = 0, beforeRun = 0;
  bool inRun = false;
  size_t k = 0, i = 0;
  auto blank = [](unsigned char c) { return c == ' ' || c == '\t'; };
  if (o.leading || o.all)
    while (i < length && blank(static_cast<unsigned char>(text[i]))) ++i;
  for (; i < length && k < multipliers.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (o.all && blank(c)) continue;
    if (o.ignoreCase) c = lexuppertab[c];
    // A run of characters at or below the blank that ends the line does not count when
    // trailing blanks are ignored: the hash is the one before it.
    if (c <= ' ') {
      if (!inRun) beforeRun = h;
      inRun = true;
    } else {
      inRun = false;
    }
    h += c * multipliers[k++];
  }
  if (o.trailing && !o.all && inRun) h = beforeRun;
  return h;
}

void match(const std::vector<uint32_t>& hash, int a, Matching& out) {
  const int n = static_cast<int>(hash.size()) - 1;
  out.a = a;
  out.b = n - a;
  out.link.assign(static_cast<size_t>(n) + 2, 0);
  out.block.assign(static_cast<size_t>(n) + 2, kNoBlock);
  out.state.assign(static_cast<size_t>(n) + 2, 0);
  std::vector<int32_t>& link = out.link;
  for (int i = 1; i <= n; ++i) out.state[i] = i <= a ? kFirst : kSecond;
  if (n == 0) return;

  // The symbol table: each slot holds the last line of its hash, each line the one before it.
  {
    std::vector<int32_t> slot(static_cast<size_t>(n), 0), chain(static_cast<size_t>(n) + 1, 0);
    for (int i = 1; i <= n; ++i) {
      size_t s = hash[i] % static_cast<uint32_t>(n);
      while (slot[s] && hash[slot[s]] != hash[i]) s = s + 1 == slot.size() ? 0 : s + 1;
      chain[i] = slot[s];
      slot[s] = i;
    }
    // A line that occurs once in each document anchors a match.
    for (int32_t head : slot) {
      if (!head) continue;
      int32_t earlier = chain[head];
      if (head > a && earlier && earlier <= a && chain[earlier] == 0) {
        link[head] = earlier;
        link[earlier] = head;
      }
    }
  }

  // Matches grow from every anchor to the equal, unlinked lines beside it, never crossing into
  // the other document; the virtual anchors stand before and after both documents.
  auto grow = [&](int i, int j, int step) {
    for (;;) {
      int x = i + step, y = j + step;
      if (x < 1 || x > a || y <= a || y > n) return;
      if (link[x] || link[y] || hash[x] != hash[y]) return;
      link[x] = y;
      link[y] = x;
      i = x;
      j = y;
    }
  };
  grow(0, a, 1);
  for (int i = 1; i <= a; ++i)
    if (link[i]) grow(i, link[i], 1);
  grow(a + 1, n + 1, -1);
  for (int i = a; i >= 1; --i)
    if (link[i]) grow(i, link[i], -1);

  for (int i = 1; i <= n; ++i)
    if (link[i]) out.state[i] = kMatched;

  // Difference blocks: the unmatched runs of both documents after one matched line (or the
  // start) share a number, the smallest that neither neighbouring block uses.
  auto runAfter = [&](int from, int last) {
    int end = from;
    while (end <= last && !link[end]) ++end;
    return end;  // first line after the run
  };
  int previousBlock = 0;  // the number of the last block given, in the first document's order
  for (int p = 0; p <= a; ++p) {
    if (p > 0 && !link[p]) continue;
    int first1 = p + 1, end1 = runAfter(first1, a);
    int partner = p == 0 ? a : link[p];
    int first2 = partner + 1, end2 = first2 <= n ? runAfter(first2, n) : first2;
    if (end1 == first1 && end2 == first2) continue;
    if (out.block[first1 <= a ? first1 : first2] != kNoBlock && end1 == first1) continue;
    int before2 = first2 - 1 > a && !link[first2 - 1] ? out.block[first2 - 1] : 0;
    int number = 1;
    while (number == previousBlock || (before2 != kNoBlock && number == before2)) ++number;
    for (int i = first1; i < end1; ++i) out.block[i] = number;
    for (int i = first2; i < end2; ++i)
      if (out.block[i] == kNoBlock) out.block[i] = number;
    previousBlock = number;
    p = end1 - 1;
  }
}

int colourValue(int code) {
  static const int pairs[18][2] = {{1, 7},   {1, 7},  {2, 9},  {5, 10}, {6, 11}, {3, 12},
                                   {4, 13},  {7, 14}, {8, 15}, {9, 8},  {10, 1}, {13, 2},
                                   {14, 3},  {11, 4}, {12, 5}, {15, 6}, {16, 0}, {16, 0}};
  for (const auto& p : pairs)
    if (p[1] == code) return p[0];
  return pairs[17][0];
}

ChartHooks& charthooks() { return commandhooks.chart; }

}  // namespace gfc

namespace {
using gfc::Settings;

constexpr const char* kClass = "MISMATCH";

Settings defaults() {
  Settings s{{1, 11, 12, 13, 7, 6, 2, 0}, 1, 1, 1, 0, {0, 0, 0, 0}};
  return s;
}

// The shared settings, loaded once per process; the font size apart.
struct Shared {
  bool loaded = false;
  Settings settings = defaults();
  std::string fontSize;
};
Shared& shared() {
  static Shared s;
  return s;
}

void loadShared() {
  Shared& s = shared();
  if (s.loaded) return;
  s.loaded = true;
  platform::system::ProfileStore* store = editorsettings::store();
  if (!store) return;
  // A record of another size is from another layout: the defaults apply.
  auto size = store->getText(editorsettings::kApplication, "Gfc_OptionsSize");
  Settings stored;
  if (size && std::strtol(size->c_str(), nullptr, 10) == 40 &&
      store->getBinary(editorsettings::kApplication, "Gfc_Options", &stored, sizeof stored))
    s.settings = stored;
  if (auto font = store->getText(editorsettings::kApplication, "Gfc_Fontsize")) s.fontSize = *font;
}

void storeShared() {
  const Shared& s = shared();
  editorsettings::writeText("Gfc_OptionsSize", std::to_string(sizeof(Settings)));
  editorsettings::writeBinary("Gfc_Options", &s.settings, sizeof s.settings);
  if (!s.fontSize.empty()) editorsettings::writeText("Gfc_Fontsize", s.fontSize);
}

int fail(DocView* view, int number, std::vector<std::string> inserts, int rc) {
  std::vector<const char*> p;
  for (const std::string& s : inserts) p.push_back(s.c_str());
  lexmsgn(view, number, static_cast<int>(p.size()), p.data());
  if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
  return rc;
}

// The value of a QUERY, without its name.
std::string queryValue(DocView* view, const char* name) {
  char answer[2536] = "";
  lexquer(view, name, answer);
  const char* p = answer;
  size_t n = std::strlen(name);
  if (strncasecmp(p, name, n) == 0) p += n;
  return SkipLeadingBlanks(p);
}

int run(DocView* view, const std::string& line) { return qlqlr(view, line.c_str()); }

std::vector<Document*> documents() {
  std::vector<Document*> all;
  if (!rp || !rp->currentDocument) return all;
  Document* first = rp->currentDocument;
  for (Document* d = first; d; d = d->next) {
    all.push_back(d);
    if (d->next == first) break;
  }
  return all;
}

uint32_t classBit(Document* d, bool add) {
  for (int i = 0; i < d->classCount && i < LEX_CLASSES; ++i)
    if (d->classNames[i] && strcasecmp(d->classNames[i], kClass) == 0) return 0x80000000u >> i;
  if (!add || d->classCount >= LEX_CLASSES) return 0;
  char* name = lexstrdup(kClass);
  if (!name) return 0;
  std::free(d->classNames[d->classCount]);
  d->classNames[d->classCount] = name;
  d->layoutGeneration++;
  return 0x80000000u >> d->classCount++;
}

struct QuilGfc {
  gfc::Options options;
  DocView* views[2] = {nullptr, nullptr};
  uint32_t bits[2] = {0, 0};
  bool result = false;
  std::vector<Element*> elements;  // 1..N
  gfc::Matching matching;
  void* chart = nullptr;  // the chart window; cleared when the window goes
};

std::vector<std::unique_ptr<QuilGfc>>& comparisons() {
  static std::vector<std::unique_ptr<QuilGfc>> list;
  return list;
}

QuilGfc* comparisonOf(const DocView* view) {
  for (auto& g : comparisons())
    if (g->views[0] == view || g->views[1] == view) return g.get();
  return nullptr;
}

gfc::Options optionsOf(const Settings& s) {
  gfc::Options o;
  o.leading = s.ignoreLeading != 0;
  o.trailing = s.ignoreTrailing != 0;
  o.all = s.ignoreAll != 0;
  o.ignoreCase = s.ignoreCase != 0;
  return o;
}

void compare(QuilGfc& g) {
  std::vector<uint32_t> hashes;
  std::vector<Element*> elements;
  int a = 0;
  try {
    hashes.push_back(0);
    elements.push_back(nullptr);
    for (int side = 0; side < 2; ++side) {
      DocView* v = g.views[side];
      for (Element* e = v->document->top; e; e = e->next) {
        if ((e->flags & ELEM_TOP) || !isvisible(v, e)) continue;
        elements.push_back(e);
        hashes.push_back(gfc::lineHash(lexstrc(e->text), e->text.length, g.options));
      }
      if (side == 0) a = static_cast<int>(elements.size()) - 1;
    }
    gfc::match(hashes, a, g.matching);
  } catch (const std::bad_alloc&) {
    // The marks of the last comparison stay.
    fail(g.views[0], 321, {"COMPARE"}, -8);
    g.result = false;
    return;
  }
  g.elements = std::move(elements);
  for (int side = 0; side < 2; ++side) {
    uint32_t bit = g.bits[side];
    Document* d = g.views[side]->document;
    for (Element* e = d->top; e; e = e->next) lexsetclass(d, e, e->classMask & ~bit);
  }
  const int n = static_cast<int>(g.elements.size()) - 1;
  for (int i = 1; i <= n; ++i)
    if (!g.matching.link[i]) {
      Element* e = g.elements[i];
      lexsetclass(g.views[i <= a ? 0 : 1]->document, e, e->classMask | g.bits[i <= a ? 0 : 1]);
    }
  const Settings& s = shared().settings;
  for (int side = 0; side < 2; ++side) {
    // SET FONT. takes the two colours as words; QUERY answers them as "%u/%u".
    char line[64];
    std::snprintf(line, sizeof line, "SET FONT.HIGHLIGHT %u %u",
                  static_cast<unsigned>(gfc::colourValue(s.colours[4 + side])),
                  static_cast<unsigned>(gfc::colourValue(s.colours[3])));
    run(g.views[side], line);
    g.views[side]->document->layoutGeneration++;
    lexraise(g.views[side], REFRESH_VIEW);
  }
  g.result = true;
  if (g.chart && gfc::charthooks().repaint) gfc::charthooks().repaint(g.chart);
}

// The compare menu of a view's menu bar: its items in order (0 a separator) with their texts
// in the resource library, and the keys that three of them carry.
struct MenuEntry {
  char letter;
  unsigned text;
  const char* key;
};
constexpr unsigned kMenuTitle = 3430, kMenuHelp = 16145;
constexpr MenuEntry kMenu[] = {
    {'R', 3431, "C-S-R"}, {'N', 3440, "C-S-N"}, {'U', 3441, "C-S-P"}, {0, 0, nullptr},
    {'L', 3432, nullptr}, {'T', 3433, nullptr}, {'A', 3434, nullptr}, {'C', 3435, nullptr},
    {'F', 3443, nullptr}, {0, 0, nullptr},       {'P', 3437, nullptr}, {'H', 3438, nullptr},
    {'M', 3439, nullptr}, {0, 0, nullptr},       {'X', 3442, nullptr}};

// A resource text as one level of a menu path: "&" marks the mnemonic, blanks are "_", and the
// characters a path gives a meaning are taken as they are.
std::string menuLevel(unsigned id) {
  std::string out;
  for (char c : corvel::IResourceLibrary::loadString(id, "QUILRES")) {
    if (c == '&') out += '~';
    else if (c == ' ') out += '_';
    else if (c == '.' || c == '_' || c == '~' || c == '\\') out += {'\\', c};
    else out += c;
  }
  return out;
}

uint32_t menuItemId(DocView* view, const MenuEntry& e) {
  MenuList* l = menulist(view->document);
  return l ? l->idOfText(menuLevel(kMenuTitle) + "." + menuLevel(e.text), false) : 0;
}

void setMenuCheck(DocView* view, char letter, bool on) {
  for (const MenuEntry& e : kMenu)
    if (e.letter == letter)
      if (uint32_t id = menuItemId(view, e))
        run(view, "SET MENUCHECK." + std::to_string(id) + (on ? " ON" : " OFF"));
}

// The menu and the keys are the document's: every view of it has them.
void setMenu(DocView* view, bool on) {
  const std::string title = menuLevel(kMenuTitle);
  MenuList* list = menulist(view->document);
  if (!list || title.empty()) return;
  const bool there = list->idOfText(title, false) != 0;
  if (!on) {
    // The submenu goes with its items, and they with their keys.
    if (there) run(view, "SET ACTIONBAR." + title);
    run(view, "SET ACTION.C-S-V");
    return;
  }
  // A document in another comparison has the menu already.
  if (there) return;
  for (const MenuEntry& e : kMenu) {
    if (!e.letter) {
      run(view, "SET ACTIONBAR." + title + ".SEPARATOR SEPARATOR");
      continue;
    }
    if (run(view, "SET ACTIONBAR." + title + "." + menuLevel(e.text) + " COMPARE :CMD " +
                      e.letter) != 0)
      continue;
    if (e.key) run(view, "SET ACCELERATOR." + std::to_string(list->currentId) + " " + e.key);
  }
  if (uint32_t sub = list->idOfText(title, false))
    run(view, "SET HELP." + std::to_string(sub) + " " + std::to_string(kMenuHelp));
  run(view, "SET ACTION.C-S-V COMPARE :CMD V");
}

// The check marks of a compare view follow the comparison's options and the view's settings.
void showChecks(const QuilGfc& g, int side) {
  DocView* v = g.views[side];
  if (!v || !lexviewalive(v)) return;
  setMenuCheck(v, 'L', g.options.leading);
  setMenuCheck(v, 'T', g.options.trailing);
  setMenuCheck(v, 'A', g.options.all);
  setMenuCheck(v, 'C', g.options.ignoreCase);
  setMenuCheck(v, 'P', strncasecmp(queryValue(v, "READONLY").c_str(), "ON", 2) == 0);
  setMenuCheck(v, 'H', (v->showMask & g.bits[side]) != 0);
  std::string include = queryValue(v, "INCLUDE") + " ";
  setMenuCheck(v, 'M', strncasecmp(include.c_str(), "MISMATCH ", 9) == 0);
}

// A document that another comparison still shows keeps the compare keys, which are its own.
bool documentCompared(const Document* d) {
  for (auto& g : comparisons())
    for (DocView* v : g->views)
      if (v && v->document == d) return true;
  return false;
}

// Puts a view back as it was before the comparison: no highlight of MISMATCH, no compare keys.
void restore(DocView* view, uint32_t bit) {
  if (!view || !lexviewalive(view) || comparisonOf(view)) return;
  view->showMask &= ~bit;
  if (!documentCompared(view->document)) setMenu(view, false);
  lexraise(view, REFRESH_VIEW);
}

void setUpView(QuilGfc& g, int side) {
  DocView* v = g.views[side];
  const std::string& font = shared().fontSize;
  if (!font.empty()) run(v, "SET FONTSIZE " + font);
  g.bits[side] = classBit(v->document, true);
  v->showMask |= g.bits[side];
  setMenu(v, true);
}

// The view of a document in the comparison's ring: a new view named for the comparison.
DocView* openView(DocView* from, Document* d, const char* ring) {
  char line[64];
  std::snprintf(line, sizeof line, "NOACT DOCNUM %u", d->docNum);
  lexgodoc(from, line, 0);
  DocView* current = d->views;
  if (!current) return nullptr;
  int rc = lexgoview(current, (std::string("NOACT ") + ring + " NAME COMPARE").c_str());
  if (rc < 0) return nullptr;
  return d->views;
}

int start(DocView* view, Document* first, Document* second) {
  loadShared();
  auto g = std::make_unique<QuilGfc>();
  g->options = optionsOf(shared().settings);
  std::string windowShow = queryValue(view, "WINDOWSHOW");
  run(view, "SET WINDOWSHOW USER");
  g->views[0] = openView(view, first, "NEWRING");
  if (g->views[0]) {
    // A view opened without activation has no window yet, and the frame's split and the chart
    // need one: with the editor window the first view gets its ring window now.
    const rings::RingLayer& layer = rings::ringLayer();
    const bool windows = layer.create && layer.frameOf;
    if (DocView* v = g->views[0]; windows && (!v->hostWindow || v->hostWindowNext != v)) {
      // A ring window of its own: one that other views share shows one of them at a time.
      qulunringview(v);
      ringwindow(v, nullptr);
    }
    std::string ring = queryValue(g->views[0], "RINGNUM");
    run(g->views[0], "SET SPLIT VERTICAL");
    // The chart joins the frame between the two views.
    if (const gfc::ChartHooks& chart = gfc::charthooks(); chart.create)
      g->chart = chart.create(g->views, &g->matching, shared().settings.colours,
                              shared().settings.chart, &g->chart);
    g->views[1] = openView(g->views[0], second, "NONEWRING");
    if (DocView* v = g->views[1]; v && windows && g->views[0]->hostWindow) {
      // The second view gets a window of its own splitting the first's frame, beside the chart.
      ViewWindow* beside = g->views[0]->hostWindow;
      if (!v->hostWindow || v->hostWindow == beside || v->hostWindowNext != v ||
          layer.frameOf(v->hostWindow) != layer.frameOf(beside)) {
        qulunringview(v);
        ringwindow(v, beside);
      }
    } else if (v && std::atoi(ring.c_str()) > 0) {
      // Views without windows are in no ring (ring number 0).
      run(v, "GORING RINGNUM " + ring);
    }
  }
  if (!windowShow.empty()) run(view, "SET WINDOWSHOW " + windowShow);
  if (!g->views[0] || !g->views[1]) {
    if (g->chart && gfc::charthooks().destroy) gfc::charthooks().destroy(g->chart, shared().settings.chart);
    return fail(view, 408, {}, -11);
  }
  setUpView(*g, 0);
  setUpView(*g, 1);
  QuilGfc& made = *g;
  comparisons().push_back(std::move(g));
  compare(made);
  run(made.views[0], "TOP");
  run(made.views[1], "TOP");
  showChecks(made, 0);
  showChecks(made, 1);
  lexgotoview(made.views[0]);
  return 0;
}

// The document a reference names: "DOCNUM n" or a file that QL loads.
int reference(DocView* view, const std::vector<std::string>& words, size_t& at, Document*& out) {
  const std::string& w = words[at];
  if (strcasecmp(w.c_str(), "DOCNUM") == 0) {
    std::string number = at + 1 < words.size() ? words[++at] : "";
    char* end = nullptr;
    long n = std::strtol(number.c_str(), &end, 10);
    if (number.empty() || *end || n < 1 || n > 9999) return fail(view, 79, {number}, -4);
    std::vector<Document*> all = documents();
    if (all.empty()) return -7;
    for (Document* d : all)
      if (d->docNum == static_cast<uint32_t>(n)) {
        out = d;
        return 0;
      }
    return fail(view, 407, {number}, -6);
  }
  // QL makes the file's document current without a ring of its own and without its messages.
  std::string ring = queryValue(view, "RING"), messages = queryValue(view, "MESSAGES");
  run(view, "SET RING OFF");
  run(view, "SET MESSAGES OFF");
  Document* before = rp ? rp->currentDocument : nullptr;
  int rc = run(view, "QL " + w);
  Document* loaded = rp ? rp->currentDocument : nullptr;
  if (!ring.empty()) run(view, "SET RING " + ring);
  if (!messages.empty()) run(view, "SET MESSAGES " + messages);
  if (rc < 0 || !loaded || (loaded == before && rc != 3)) return fail(view, 466, {w}, -12);
  out = loaded;
  return 0;
}

int compareCommand(DocView* view, const char* parameters) {
  std::vector<std::string> words;
  {
    const char* p = SkipLeadingBlanks(parameters ? parameters : "");
    while (*p) {
      const char* e = p;
      while (*e && !IsBlankAt(e)) ++e;
      words.emplace_back(p, e);
      p = SkipLeadingBlanks(e);
    }
  }
  // The references are counted before any file is loaded: too many load none.
  size_t references = 0;
  for (size_t i = 0; i < words.size(); ++i, ++references)
    if (strcasecmp(words[i].c_str(), "DOCNUM") == 0) ++i;
  if (references > 2) return fail(view, 523, {}, -2);
  std::vector<Document*> refs;
  for (size_t i = 0; i < words.size(); ++i) {
    Document* d = nullptr;
    if (int rc = reference(view, words, i, d); rc < 0) return rc;
    refs.push_back(d);
  }
  Document* current = view && view->document ? view->document : rp ? rp->currentDocument : nullptr;
  if (refs.empty()) {
    std::vector<Document*> all = documents();
    if (all.size() != 2) return fail(view, 405, {}, -13);
    Document* other = all[0] == current ? all[1] : all[0];
    refs = {current, other};
  } else if (refs.size() == 1) {
    refs.insert(refs.begin(), current);
  }
  if (!refs[0] || !refs[1] || refs[0] == refs[1]) return fail(view, 408, {}, -11);
  // Both documents need the class of the marks before any view is made for them.
  for (Document* d : refs)
    if (!classBit(d, false) && d->classCount >= LEX_CLASSES) return fail(view, 42, {}, -1);
  return start(view ? view : refs[0]->views, refs[0], refs[1]);
}

void end(QuilGfc* g, DocView* ending) {
  auto& list = comparisons();
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == g; });
  if (it == list.end()) return;
  std::unique_ptr<QuilGfc> owned = std::move(*it);
  list.erase(it);
  if (owned->chart && gfc::charthooks().destroy)
    gfc::charthooks().destroy(owned->chart, shared().settings.chart);
  for (int side = 0; side < 2; ++side) {
    DocView* v = owned->views[side];
    if (v != ending) {
      restore(v, owned->bits[side]);
      continue;
    }
    // The ending view is out of its document's views already; the keys it set are the
    // document's, and go from it unless the whole document is ending.
    Document* d = v->document;
    if (d && !(d->docOptions & DOC_NOELEMENTS) && d->views && lexviewalive(d->views) &&
        !documentCompared(d))
      setMenu(d->views, false);
  }
  if (list.empty()) storeShared();
}

// The comparison's own flag turns over, and the shared setting takes its new value.
void toggle(QuilGfc& g, bool gfc::Options::*option, int32_t Settings::*flag) {
  g.options.*option = !(g.options.*option);
  shared().settings.*flag = g.options.*option ? 1 : 0;
  compare(g);
}

// Next (down) or previous (up) difference.
void nextDifference(DocView* v, uint32_t bit, bool down) {
  auto mismatched = [&] { return v->currentElement && (v->currentElement->classMask & bit); };
  if (down) {
    while (mismatched())
      if (run(v, "NEXT") != 0) break;
    // With no later difference the cursor goes to the last line.
    if (run(v, "NEXT CLASS MISMATCH") != 0) run(v, "BOTTOM");
    return;
  }
  while (mismatched())
    if (run(v, "PREV") != 0) break;
  if (run(v, "PREV CLASS MISMATCH") != 0) return;
  while (mismatched())
    if (run(v, "PREV") != 0) return;
  run(v, "NEXT");
}

int subcommand(DocView* view, const char* rest) {
  rest = SkipLeadingBlanks(rest);
  if (!*rest) return fail(view, 523, {}, -2);
  if (!view || !view->document) return fail(view, 8, {"COMPARE"}, -7);
  QuilGfc* g = comparisonOf(view);
  if (!g) {
    for (DocView* other = view->document->views; other && !g; other = other->next)
      if (other != view && (g = comparisonOf(other))) {
        run(view, "GOVIEW VIEWNUM " + std::to_string(other->viewNum));
        view = other;
      }
    if (!g) return fail(view, 406, {}, -3);
  }
  const int side = g->views[0] == view ? 0 : 1;
  const uint32_t bit = g->bits[side];
  char letter = static_cast<char>(lexuppertab[static_cast<unsigned char>(*rest)]);
  int rc = 0;
  switch (letter) {
    case 'R': compare(*g); break;
    case 'V': lexgotoview(g->views[1 - side]); return 0;
    case 'N': nextDifference(view, bit, true); return 0;
    case 'U': nextDifference(view, bit, false); return 0;
    case 'L': toggle(*g, &gfc::Options::leading, &Settings::ignoreLeading); break;
    case 'T': toggle(*g, &gfc::Options::trailing, &Settings::ignoreTrailing); break;
    case 'A': toggle(*g, &gfc::Options::all, &Settings::ignoreAll); break;
    case 'C': toggle(*g, &gfc::Options::ignoreCase, &Settings::ignoreCase); break;
    case 'F': {
      // The font dialog belongs to the editor window: it sets the view's FONTSIZE, which the
      // comparison keeps for its views.
      rc = run(view, "DIALOG FONT");
      std::string font = queryValue(view, "FONTSIZE");
      if (rc == 0 && !font.empty()) {
        shared().fontSize = font;
        run(g->views[1 - side], "SET FONTSIZE " + font);
      }
      return rc < 0 ? rc : 0;
    }
    case 'P': rc = run(view, "SET READONLY INVERSE"); break;
    case 'H':
      view->showMask ^= bit;
      lexraise(view, REFRESH_VIEW);
      break;
    case 'M': {
      std::string include = queryValue(view, "INCLUDE") + " ";
      bool only = strncasecmp(include.c_str(), "MISMATCH ", 9) == 0;
      rc = run(view, only ? "SET INCLUDE" : "SET INCLUDE MISMATCH");
      run(view, "SET EXCLUDE");
      break;
    }
    case 'X': return run(view, "QUITVIEW");
    default: {
      char shown[16];
      std::snprintf(shown, sizeof shown, ":CMD %c", *rest);
      return fail(view, 194, {shown, "COMPARE"}, -1);
    }
  }
  showChecks(*g, 0);
  showChecks(*g, 1);
  return rc;
}

}  // namespace

extern "C" int qlcompare(DocView* view, char* parameters) {
  const char* p = SkipLeadingBlanks(parameters ? parameters : "");
  if (strncasecmp(p, ":CMD", 4) == 0 && (IsBlankAt(p + 4) || !p[4])) return subcommand(view, p + 4);
  return compareCommand(view, p);
}

// A view that a repeated COMPARE took again is in more than one comparison: all of them end.
extern "C" void gfcviewends(DocView* view) {
  while (QuilGfc* g = comparisonOf(view)) end(g, view);
}
