// Outlines: the four parser families read procedures from header lines of their element class
// and calls from the font letters of the lines below them; the listing file of an outline.
#include "navx.h"

#include "quiledit/extension.h"

#include "platform/system/file_write.h"
#include "platform/system/paths.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace qxnavx {

// ---- the outline ------------------------------------------------------------------------------
NProc* NOutline::append(const std::string& name, int element, const std::string& document) {
  auto p = std::make_unique<NProc>();
  p->name = name;
  p->location = {element, document};
  NProc* raw = p.get();
  procs.push_back(std::move(p));
  // Names need not be unique: lookups keep the first procedure of a name.
  exact_.emplace(name, raw);
  folded_.emplace(upper(name), raw);
  return raw;
}

NProc* NOutline::find(const std::string& name, bool exact) const {
  const auto& index = exact ? exact_ : folded_;
  auto it = index.find(exact ? name : upper(name));
  return it == index.end() ? nullptr : it->second;
}

void NOutline::clear() {
  procs.clear();
  exact_.clear();
  folded_.clear();
}

// ---- the shared frames ------------------------------------------------------------------------
namespace {
char fontAt(const std::string& fonts, size_t i) { return i < fonts.size() ? fonts[i] : ' '; }

// The ELEMENT number of the current element. Asking the editor counts from the top each time,
// which makes a scan of every line quadratic: the number is asked once, and then carried along
// by following the elements from the last one counted.
class ElementNumbers {
 public:
  int current() {
    const Element* e = rp_ && rp_->currentDocument && rp_->currentDocument->views
                           ? rp_->currentDocument->views->currentElement
                           : nullptr;
    if (at_ && e) {
      int n = number_;
      for (const Element* p = at_; p; p = p->next, ++n)
        if (p == e) {
          at_ = e;
          number_ = n;
          return n;
        }
    }
    at_ = e;
    number_ = queryNumber("ELEMENT");
    return number_;
  }

 private:
  EditorRoot* rp_ = QuilRock();
  const Element* at_ = nullptr;
  int number_ = 0;
};

// To the first element of the class: the result of the move, 0 when the top is one already.
int firstOfClass(const char* cls) {
  command("TOP");
  if (upper(query("CLASS")).find(cls) != std::string::npos) return 0;
  return command(std::string("NEXT CLASS ") + cls);
}
}  // namespace

NNavigator* NParserFamily::buildProcedures(NNavigator* nav, NDocEntry* doc) {
  makeCurrent(doc->name);
  if (!equalNoCase(query("POPUPINIT"), "NAVX POPUP")) command("SET POPUPINIT NAVX POPUP");
  command("MARK SET NEW");
  int rc = firstOfClass(className());
  ElementNumbers numbers;
  while (rc == 0) {
    std::string t = query("CONTENT");
    if (upperCaseText()) t = upper(t);
    std::string name;
    bool stop = false;
    if (header(t, query("FONTS"), &name, &stop)) {
      nav->outline.append(name, numbers.current(), doc->name);
      ++nav->procCount;
    }
    if (stop) break;
    rc = command(std::string("NEXT CLASS ") + className());
  }
  command("MARK FIND NEW");
  command("MARK CLEAR NEW");
  return nav;
}

long NParserFamily::buildCalls(NNavigator* nav, NDocEntry* doc, long start) {
  makeCurrent(doc->name);
  auto& procs = nav->outline.procs;
  long cur = start < 0 ? 0 : start;
  if (cur >= static_cast<long>(procs.size())) return -1;
  command("MARK SET NEW");
  int rc = firstOfClass(className());
  std::string token;
  ElementNumbers numbers;
  while (rc == 0) {
    int element = numbers.current();
    std::string t = query("CONTENT");
    if (upperCaseText()) t = upper(t);
    NProc* p = procs[cur].get();
    size_t next = static_cast<size_t>(cur) + 1;
    // A header line is never scanned. Its own document counts too: in a group the scan of a
    // member starts on the last procedure of the one before, whose element number may recur.
    if (element == p->location.element && p->location.document == doc->name) {
    } else if (next < procs.size() && procs[next]->location.element == element &&
               procs[next]->location.document == doc->name) {
      cur = static_cast<long>(next);
    } else if (!(skipEndLines() && t.find("END") != std::string::npos)) {
      std::string fonts = query("FONTS");
      // Every token of the line counts, each taken as a copy.
      for (size_t pos = std::string::npos; nextToken(t, fonts, pos, &token);)
        if (nav->outline.find(token, exactLookup())) p->calls.push_back({token, {element, doc->name}});
    }
    rc = QuilNext(" ");
  }
  command("MARK FIND NEW");
  command("MARK CLEAR NEW");
  return cur;
}

bool NParserFamily::nextToken(const std::string& text, const std::string& fonts, size_t& pos,
                              std::string* token) const {
  const size_t n = text.size();
  // The first search starts at the first character; later ones after the run of the previous
  // token's start.
  size_t i = 0;
  if (pos != std::string::npos) {
    i = pos;
    char f = fontAt(fonts, pos);
    while (i < n && fontAt(fonts, i) == f) ++i;
  }
  while (true) {
    while (i < n && !tokenFont(fontAt(fonts, i))) ++i;
    if (i >= n) return false;
    size_t resume = i + 1;
    std::string t = tokenAt(text, fonts, i, &resume);
    if (!t.empty()) {
      *token = t;
      pos = i;
      return true;
    }
    i = std::max(resume, i + 1);
  }
}

void NParserFamily::popupForWord(NNavigator* nav, const std::string& word) {
  buildItems(nav, upperCaseWord() ? upper(word) : word);
}

// ---- the families -----------------------------------------------------------------------------
namespace {
bool isCDelimiter(char c) {
  return std::strchr(" !.:;()|<>,+-='/*?[]\"\t", c) != nullptr || static_cast<unsigned char>(c) == 0xB3;
}
bool isBlank(char c) { return c == ' '; }

// The run of characters from `start` whose font letter passes `in`.
template <class F>
size_t runEnd(const std::string& text, const std::string& fonts, size_t start, F in) {
  size_t e = start;
  while (e < text.size() && in(fontAt(fonts, e))) ++e;
  return e;
}

class NCFamily : public NParserFamily {
 public:
  const char* className() const override { return "FUNCTION"; }
  bool upperCaseText() const override { return false; }
  bool exactLookup() const override { return true; }
  bool upperCaseWord() const override { return false; }
  bool tokenFont(char f) const override { return f == 'I' || f == 'i' || f == 'F' || f == 'f'; }
  bool header(const std::string& t, const std::string& fonts, std::string* name, bool* stop) const override {
    size_t paren = t.find('(');
    if (paren == std::string::npos) return false;
    if (fontAt(fonts, paren) != 'P') {
      *stop = true;
      return false;
    }
    size_t last = paren;
    while (last > 0 && isBlank(t[last - 1])) --last;
    if (last == 0) {
      *stop = true;
      return false;
    }
    --last;
    if (isCDelimiter(t[last])) {
      name->clear();
      return true;
    }
    size_t first = last;
    while (first > 0 && !isCDelimiter(t[first - 1])) --first;
    *name = t.substr(first, last - first + 1);
    return true;
  }
  std::string tokenAt(const std::string& t, const std::string& fonts, size_t start,
                      size_t* resume) const override {
    size_t e = runEnd(t, fonts, start, [this](char f) { return tokenFont(f); });
    *resume = e;
    size_t after = t.find_first_not_of(' ', e);
    if (after == std::string::npos || t[after] != '(') return {};
    return t.substr(start, e - start);
  }
};

class NRpgFamily : public NParserFamily {
 public:
  const char* className() const override { return "SUBROUTINE"; }
  bool upperCaseText() const override { return false; }
  bool tokenFont(char f) const override { return f == 'H' || f == 'I'; }
  bool header(const std::string& text, const std::string&, std::string* name, bool*) const override {
    std::string t = upper(text);
    size_t b = t.find("BEGSR");
    if (b != std::string::npos) {
      // The word that ends at the last non-blank before the operation (factor 1).
      size_t end = b == 0 ? std::string::npos : t.find_last_not_of(' ', b - 1);
      if (end == std::string::npos) return false;
      size_t first = t.find_last_of(' ', end);
      first = first == std::string::npos ? 0 : first + 1;
      *name = t.substr(first, end - first + 1);
      return true;
    }
    // A procedure's P specification: P in column 6, B in column 24, the name from column 7.
    if (t.size() < 24 || t[5] != 'P' || t[23] != 'B') return false;
    std::string head = t.substr(0, 21);
    size_t first = head.find_first_not_of(' ', 6);
    if (first == std::string::npos) return false;
    *name = head.substr(first, head.find(' ', first) - first);
    return true;
  }
  std::string tokenAt(const std::string& t, const std::string&, size_t start,
                      size_t* resume) const override {
    size_t s = start;
    size_t eq = t.find('=', start);
    if (eq != std::string::npos) s = std::min(t.size(), t.find_first_not_of(' ', eq + 1));
    size_t e = std::min(t.size(), t.find_first_of(" (", s));
    *resume = start + 1;
    return t.substr(s, e - s);
  }
};

class NCobolFamily : public NParserFamily {
 public:
  const char* className() const override { return "AREAA"; }
  bool upperCaseText() const override { return true; }
  bool tokenFont(char f) const override { return f == 'U' || f == 'u'; }
  bool header(const std::string& t, const std::string& fonts, std::string* name, bool*) const override {
    if (t.size() < 8) return false;
    if (t.find('.', 7) == std::string::npos) return false;
    size_t first = t.find_first_not_of(' ', 7);
    if (first == std::string::npos || fontAt(fonts, first) != 'U') return false;
    size_t end = std::min(t.size(), t.find_first_of(" :.", first));
    *name = t.substr(first, end - first);
    return !name->empty();
  }
  std::string tokenAt(const std::string& t, const std::string& fonts, size_t start,
                      size_t* resume) const override {
    size_t e = runEnd(t, fonts, start, [this](char f) { return tokenFont(f); });
    *resume = e;
    return t.substr(start, e - start);
  }
};

class NProcFamily : public NParserFamily {
 public:
  const char* className() const override { return "PROC"; }
  bool upperCaseText() const override { return true; }
  bool skipEndLines() const override { return true; }
  bool tokenFont(char f) const override { return f == 'A'; }
  bool header(const std::string& t, const std::string&, std::string* name, bool*) const override {
    if (t.find(':') == std::string::npos) return false;
    size_t first = 0;
    while (first < t.size() && !(t[first] == '#' || t[first] == '$' || std::isalpha(static_cast<unsigned char>(t[first])) != 0))
      ++first;
    if (first >= t.size()) return false;
    size_t end = std::min(t.size(), t.find_first_of(" :.", first));
    *name = t.substr(first, end - first);
    return true;
  }
  std::string tokenAt(const std::string& t, const std::string& fonts, size_t start,
                      size_t* resume) const override {
    size_t e = runEnd(t, fonts, start, [this](char f) { return tokenFont(f); });
    *resume = e;
    std::string run = t.substr(start, e - start);
    if (run.find_first_not_of(' ') == std::string::npos) return {};  // blanks only: passed over
    return run;
  }
};

std::unique_ptr<NParserFamily> cFamily, rpgFamily, cobolFamily, procFamily;

template <class F>
NParserFamily* once(std::unique_ptr<NParserFamily>& f) {
  if (!f) f = std::make_unique<F>();
  return f.get();
}
}  // namespace

NParserFamily* familyFor(const std::string& parser) {
  std::string p = upper(parser);
  auto has = [&](const char* s) { return p.find(s) != std::string::npos; };
  if (has("CPAR")) return once<NCFamily>(cFamily);
  if (has("ZRNERPG") || has("ZRNRILSE") || has("WQTEILSE")) return once<NRpgFamily>(rpgFamily);
  if (has("CB4PAR") || has("CBLPAR")) return once<NCobolFamily>(cobolFamily);
  if (has("PPRS")) return once<NProcFamily>(procFamily);
  return nullptr;
}

void freeFamilies() {
  cFamily.reset();
  rpgFamily.reset();
  cobolFamily.reset();
  procFamily.reset();
}

// ---- the listing ------------------------------------------------------------------------------
std::string writeListing(NNavigator* nav) {
  const std::string rule(80, '_');
  std::string out = text(3400) + nav->subjectName() + "\n\n\t" + text(3401) +
                    std::to_string(nav->procCount) + "\n" + rule + "\n\n" + text(3402) + "\n";
  for (auto& p : nav->outline.procs) {
    out += "\t" + p->name + "\n";
    for (auto& c : p->calls) out += "\t\t" + c.callee + "\n";
  }
  out += "\n" + rule + "\n\n" + text(3403) + "\n";
  // The callers of each procedure: one line per calling line.
  std::unordered_map<std::string, std::vector<const NProc*>> callers;
  for (auto& q : nav->outline.procs)
    for (auto& c : q->calls) callers[c.callee].push_back(q.get());
  for (auto& p : nav->outline.procs) {
    out += "\t" + p->name + "\n";
    auto it = callers.find(p->name);
    if (it != callers.end())
      for (const NProc* q : it->second) out += "\t\t" + q->name + "\n";
  }
  // In the toolset's private temporary directory: a fixed name in the current directory would
  // overwrite a user's file of that name.
  std::string dir = platform::system::temporaryDirectory();
  if (dir.empty()) return {};
  std::string path = dir + "/NAVIG.OUT";
  if (!platform::system::replaceFile(path, out)) return {};
  call("QL", path);
  return path;
}

}  // namespace qxnavx
