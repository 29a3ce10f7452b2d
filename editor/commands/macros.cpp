// Macros: MACRO, MACROLOAD and MACRODROP, the entry lexrex that the interpreter, the profiles and
// RECORD PLAY run macros through, and the built-in line runner used when REXX is not bound.
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/macros.h"
#include "commands/rings.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include "platform/rexx/rexx.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <strings.h>

namespace {
constexpr size_t kStatementMax = 2500;

struct LoadedMacro {
  std::string name;  // upper-cased, as found
  LoadedMacro* next;
  platform::rexx::StoredProgram program;
};
LoadedMacro* g_loaded = nullptr;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool hasDirectory(const std::string& name) { return name.find('/') != std::string::npos; }

// The file name's last part has an extension.
bool hasExtension(const std::string& name) {
  size_t slash = name.rfind('/');
  size_t dot = name.rfind('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// By its full name, or a name without a directory by the file name it was found under.
LoadedMacro* findLoaded(const std::string& name) {
  for (LoadedMacro* m = g_loaded; m; m = m->next) {
    size_t slash = m->name.rfind('/');
    const char* base = m->name.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    if (strcasecmp(m->name.c_str(), name.c_str()) == 0 ||
        (!hasDirectory(name) && strcasecmp(base, name.c_str()) == 0))
      return m;
  }
  return nullptr;
}

// A bare name is searched along the editor path only; one with a directory only where it points.
bool findOnPath(DocView* view, const std::string& name, std::string& out) {
  char found[PATH_MAX];
  if (!findfile(view, name.c_str(), found, hasDirectory(name) ? 2 : -1)) return false;
  out = found;
  return true;
}

void notFound(DocView* view, const std::string& name) {
  std::string cut = name.substr(0, 80);
  const char* ins[] = {cut.c_str()};
  lexmsgn(view, 1, 1, ins);
}

void noStorage(DocView* view, const char* routine) {
  const char* ins[] = {routine};
  lexmsgn(view, 321, 1, ins);
}

char* dupText(const char* t) { return t ? lexstrdup(t) : nullptr; }

constexpr int kHalted = 4;

// ---- the line runner ----------------------------------------------------------------------------
struct LineRunner {
  DocView* view;
  int mode = 0;  // 0 normal, 1 in a string, 2 in a comment
  char quote = 0;
  int depth = 0;
  std::string statement{};
  bool viewEnded = false;  // a statement ended the last document: nothing is left to act on

  int finishStatement() {
    int rc = 0;
    size_t first = statement.find_first_not_of(' ');
    if (first != std::string::npos) {
      if (strncasecmp(statement.c_str() + first, "TRACE ", 6) != 0) {
        rc = qlqlr(view, statement.c_str() + first);
        // A statement that ended the macro's view leaves the rest to the current one, as a
        // REXX macro's commands go to it.
        if (view && !lexviewalive(view)) {
          view = rp && rp->currentDocument ? rp->currentDocument->views : nullptr;
          if (!view) {
            viewEnded = true;
            rc = kHalted;
          }
        }
      }
    }
    statement.clear();
    return rc;
  }

  int tooLong() {
    lexmsgn(view, 212, 0, nullptr);
    return -3;
  }

  int line(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (DBCStab[c] && i + 1 < text.size()) {
        if (mode != 2) {
          statement.push_back(text[i]);
          statement.push_back(text[i + 1]);
        }
        ++i;
        continue;
      }
      if (mode == 2) {
        if (c == '*' && i + 1 < text.size() && text[i + 1] == '/') {
          ++i;
          if (--depth == 0) mode = 0;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
          ++i;
          ++depth;
        }
        continue;
      }
      if (mode == 1) {
        if (static_cast<char>(c) == quote) {
          mode = 0;
          if (int rc = finishStatement(); rc < 0 || viewEnded) return rc;
        } else {
          statement.push_back(static_cast<char>(c));
          // A string left open gathers the lines after it: the limit holds there as well.
          if (statement.size() > kStatementMax) return tooLong();
        }
        continue;
      }
      if (c == ';') {
        if (int rc = finishStatement(); rc < 0 || viewEnded) return rc;
      } else if (c == ' ') {
        if (statement.empty() || statement.back() != ' ') statement.push_back(' ');
      } else if (c == '\'' || c == '"') {
        mode = 1;
        quote = static_cast<char>(c);
      } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
        ++i;
        mode = 2;
        depth = 1;
      } else {
        statement.push_back(static_cast<char>(c));
      }
      if (statement.size() > kStatementMax) return tooLong();
    }
    if (mode == 0) return finishStatement();
    return 0;
  }
};

// Saves the command texts a macro run may change, and puts them back.
struct SavedCommandTexts {
  char* word = rp ? dupText(rp->currentCommandWord) : nullptr;
  char* last = rp ? dupText(rp->lastCommand) : nullptr;
  ~SavedCommandTexts() {
    if (!rp) {
      std::free(word);
      std::free(last);
      return;
    }
    std::free(rp->currentCommandWord);
    std::free(rp->lastCommand);
    rp->currentCommandWord = word;
    rp->lastCommand = last;
  }
};
}  // namespace

extern "C" int lexsrex(DocView* view, const char* fileName) {
  if (!fileName || !*SkipLeadingBlanks(fileName)) return -1;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return -1;
  uint8_t wasRunning = rp ? rp->flags2 & ROOT2_MACRO : 0;
  if (rp) rp->flags2 |= ROOT2_MACRO;
  LineRunner runner{view};
  std::string text;
  unsigned number = 0;
  int rc = 0;
  while (std::getline(in, text)) {
    ++number;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.size() > kStatementMax) {
      lexmsgn(view, 212, 0, nullptr);
      rc = -3;
      break;
    }
    rc = runner.line(text);
    if (rc < 0 || runner.viewEnded) break;
  }
  if (rp) rp->flags2 = static_cast<uint8_t>((rp->flags2 & ~ROOT2_MACRO) | wasRunning);
  // Halted as a REXX macro is when it ends its last document.
  if (runner.viewEnded) return kHalted;
  if (rc >= 0 && runner.mode == 2) rc = -3;
  if (rc == -3) {
    lexmsgn(view, 3, 0, nullptr);
  } else if (rc < 0 && rc != -1) {
    std::string lineText = text.substr(0, 100), num = std::to_string(number);
    std::string name = std::string(fileName).substr(0, 80);
    const char* ins[] = {lineText.c_str(), num.c_str(), name.c_str()};
    lexmsgn(view, 2, 3, ins);
  }
  return rc;
}

extern "C" int lexrex(DocView* view, const char* name, const char* arguments, int exact) {
  if (!name || !*SkipLeadingBlanks(name)) return -3;
  std::string argumentText = std::string(" ") + (arguments ? arguments : "");
  std::string file;
  if (!exact) {
    const char* p = SkipLeadingBlanks(name);
    const char* end = p;
    while (*end && *end != ' ') ++end;
    file.assign(p, std::min<size_t>(static_cast<size_t>(end - p), 259));
  } else {
    file = name;
  }
  if (!hasExtension(file)) file += ".QL";
  LoadedMacro* loaded = hasDirectory(file) ? nullptr : findLoaded(file);
  std::string path = loaded ? loaded->name : file;
  if (!loaded && !exact && !findOnPath(view, file, path)) {
    notFound(view, file);
    return -1;
  }
  if (!loaded && exact && ::access(path.c_str(), R_OK) != 0) {
    notFound(view, file);
    return -1;
  }
  // A macro may ask anything of a window (the exit or save macro of a batch run's command too):
  // the view's window, if it still waits for it, is made first.
  if (const auto& ensure = rings::ringLayer().ensure; ensure && view) ensure(view);
  SavedCommandTexts saved;
  if (rp && (rp->flags & ROOT_REXXBOUND) && (rp->flags & ROOT_USEREXX)) {
    if ((rp->flags2 & ROOT2_MACRO) && !(rp->flags2 & ROOT2_REXXENV)) {
      lexmsgn(view, 24, 0, nullptr);
      lexsrex(view, path.c_str());
      return -2;
    }
    uint8_t wasRunning = rp->flags2 & ROOT2_MACRO;
    rp->flags2 = static_cast<uint8_t>((rp->flags2 | ROOT2_MACRO) & ~0x02);
    int rc = lexrexrun(view, path.c_str(), argumentText.c_str(), loaded ? &loaded->program : nullptr);
    if (rp) rp->flags2 = static_cast<uint8_t>((rp->flags2 & ~ROOT2_MACRO) | wasRunning);
    return rc;
  }
  return lexsrex(view, path.c_str());
}

extern "C" int qlrex(DocView* view, char* parameters) {
  const char* p = SkipLeadingBlanks(parameters ? parameters : "");
  std::string word;
  while (*p && *p != ' ') {
    if (DBCStab[static_cast<unsigned char>(*p)] && p[1]) word.push_back(*p++);
    word.push_back(*p++);
  }
  if (*p == ' ') ++p;
  return lexrex(view, word.c_str(), p, 0);
}

extern "C" int findmacro(DocView* view, const char* name, char* out) {
  if (!name || !out) return -1;
  if (LoadedMacro* m = findLoaded(name)) {
    std::memcpy(out, m->name.c_str(), m->name.size() + 1);
    return 0;
  }
  std::string found;
  if (!findOnPath(view, name, found)) return -1;
  std::memcpy(out, found.c_str(), found.size() + 1);
  return 0;
}

namespace {
std::string macroName(const char* parameters) {
  std::string name = upper(std::string(SkipLeadingBlanks(parameters ? parameters : "")).substr(0, 259));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (!hasExtension(name)) name += ".QL";
  return name;
}

int dropMacro(const std::string& name) {
  for (LoadedMacro** link = &g_loaded; *link; link = &(*link)->next)
    if (strcasecmp((*link)->name.c_str(), name.c_str()) == 0) {
      LoadedMacro* m = *link;
      *link = m->next;
      delete m;
      return 0;
    }
  return -1;
}
}  // namespace

extern "C" int qlmacroload(DocView* view, char* parameters) {
  if (!rp || !(rp->flags & ROOT_REXXBOUND)) return 0;
  std::string name = macroName(parameters);
  std::string path;
  if (!findOnPath(view, name, path)) {
    notFound(view, name);
    return -1;
  }
  // Local names keep their case on disk; lookups ignore it.
  std::string stored = path;
  dropMacro(stored);
  std::ifstream in(path, std::ios::binary);
  std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    notFound(view, name);
    return -1;
  }
  if (contents.compare(0, 2, "/*") != 0) {
    const char* ins[] = {name.c_str()};
    lexmsgn(view, 244, 1, ins);
    return -4;
  }
  auto* m = new (std::nothrow) LoadedMacro{stored, g_loaded, {std::move(contents), {}}};
  if (!m) {
    noStorage(view, "QLRXSUBS");
    return -8;
  }
  g_loaded = m;
  return 0;
}

extern "C" int qlmacrodrop(DocView* view, char* parameters) {
  if (!rp || !(rp->flags & ROOT_REXXBOUND)) return 0;
  std::string name = macroName(parameters);
  LoadedMacro* m = findLoaded(name);
  if (!m || dropMacro(m->name) != 0) {
    notFound(view, name);
    return -1;
  }
  return 0;
}

void loadedmacrolist(std::string& out) {
  for (LoadedMacro* m = g_loaded; m; m = m->next) out += " " + m->name;
}
