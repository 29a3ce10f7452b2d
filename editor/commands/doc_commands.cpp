// The small commands on the current document or view: EXTRACT, PRESERVE, RESTORE, RESET,
// QUIT, QUITVIEW, START, DELETE, DUP and DUMP.
#include "commands/host_views.h"
#include "commands/block.h"
#include "commands/handlers.h"
#include "commands/quit_steps.h"
#include "commands/interpreter.h"
#include "commands/macros.h"
#include "commands/rings.h"
#include "commands/seams.h"
#include "commands/setquery/setquery.h"
#include "commands/submit.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"
#include "quiledit/undo.h"

#include "platform/system/processes.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>
#include <utility>

// The view's format state as PRESERVE keeps it; the blocks form a stack through `previous`.
struct PreservedState {
  PreservedState* previous;
  uint32_t includeMask, excludeMask, protectMask, unprotectMask, showMask;
  int32_t indent, formWidth, spillColumn, boundColumn, depth, flowColumn, overhang;
  uint16_t viewFlags;
  int32_t horizontalOffset;
};

namespace {
constexpr size_t kCommandMax = 2500;

std::vector<std::string> words(const char* text) {
  std::vector<std::string> out;
  const char* p = text ? text : "";
  while (*(p = SkipLeadingBlanks(p))) {
    const char* end = SkipToNextBlank(p);
    out.emplace_back(p, static_cast<size_t>(end - p));
    p = end;
  }
  return out;
}

void raise(DocView* v, uint8_t level) {
  if (v->refreshLevel < level) v->refreshLevel = level;
}

void copyState(PreservedState& s, const DocView* v) {
  s.includeMask = v->includeMask;
  s.excludeMask = v->excludeMask;
  s.protectMask = v->protectMask;
  s.unprotectMask = v->unprotectMask;
  s.showMask = v->showMask;
  s.indent = v->indent;
  s.formWidth = v->formWidth;
  s.spillColumn = v->spillColumn;
  s.boundColumn = v->boundColumn;
  s.depth = v->depth;
  s.flowColumn = v->flowColumn;
  s.overhang = v->overhang;
  s.viewFlags = v->viewFlags;
  s.horizontalOffset = v->horizontalOffset;
}

void boxMessage(DocView* view, int number, const char* insert) {
  const char* ins[] = {insert};
  QulShowMsg(view, number, insert ? 1 : 0, ins, QUL_MB_OK, nullptr);
}

// A START command as shown (each insert quoted as one shell word, which is also what its
// length counts) and as run: there each insert is a reference to a positional parameter that
// carries the text, so no insert is ever parsed as shell syntax, whatever quotes surround it.
struct StartCommand {
  std::string shown, script;
  std::vector<std::pair<size_t, size_t>> shownInserts, scriptInserts;  // (offset, length)
};

// A text the shell takes as one word, whatever it holds.
std::string shellWord(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out.push_back(c);
  }
  return out + "'";
}

// The first `word` in `text` that is not inside an earlier insert; npos when none.
size_t findOutside(const std::string& text, const std::vector<std::pair<size_t, size_t>>& inserts,
                   const char* word) {
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const size_t end = at + std::strlen(word);
    bool inside = false;
    for (auto [from, length] : inserts)
      if (at < from + length && from < end) inside = true;
    if (!inside) return at;
  }
  return std::string::npos;
}

void replaceAt(std::string& text, std::vector<std::pair<size_t, size_t>>& inserts, size_t at,
               size_t length, const std::string& value) {
  text.replace(at, length, value);
  for (auto& [from, size] : inserts)
    if (from > at) from = from + value.size() - length;
  inserts.emplace_back(at, value.size());
}

// How positional parameter `n` is written at `at` of `script` so that it expands to exactly its
// text: the quoting in force there decides. A command substitution ("$(...)", "`...`") begins
// a context of its own, unquoted, even inside double quotes, as does a parameter expansion
// ("${...}") outside them; the scan keeps them on a stack.
std::string parameterAt(const std::string& script, size_t at, int n) {
  enum Context { kPlain, kSingle, kDouble, kSubstitution, kBackquote, kBrace };
  std::vector<Context> stack{kPlain};
  std::vector<int> parens{0};  // "(" open in each context, so that "$(a (b))" ends right
  bool escaped = false;
  auto push = [&](Context c) {
    stack.push_back(c);
    parens.push_back(0);
  };
  auto pop = [&] {
    if (stack.size() > 1) {
      stack.pop_back();
      parens.pop_back();
    }
  };
  for (size_t i = 0; i < at; ++i) {
    const char c = script[i];
    const Context top = stack.back();
    if (escaped) {
      escaped = false;
      continue;
    }
    if (top == kSingle) {
      if (c == '\'') pop();
      continue;
    }
    if (c == '\\') {
      escaped = true;
    } else if (c == '$' && i + 1 < at && script[i + 1] == '(') {
      push(kSubstitution);
      ++i;
    } else if (c == '$' && i + 1 < at && script[i + 1] == '{') {
      push(kBrace);
      ++i;
    } else if (c == '`') {
      if (top == kBackquote)
        pop();
      else
        push(kBackquote);
    } else if (top == kDouble) {
      if (c == '"') pop();
    } else if (c == '"') {
      push(kDouble);
    } else if (c == '\'') {
      push(kSingle);
    } else if (top == kBrace && c == '}') {
      pop();
    } else if (top == kSubstitution && c == '(') {
      ++parens.back();
    } else if (top == kSubstitution && c == ')') {
      if (parens.back() > 0)
        --parens.back();
      else
        pop();
    }
  }
  const std::string reference = "${" + std::to_string(n) + "}";
  // A backslash just before the insert stays the user's own character.
  const std::string lead = escaped ? "\\" : "";
  const Context top = stack.back();
  // A parameter expansion inside double quotes takes its word unquoted and unsplit.
  const bool quoted = top == kDouble || (top == kBrace && stack.size() > 1 &&
                                         stack[stack.size() - 2] == kDouble);
  if (quoted) return lead + reference;
  if (top == kSingle) return "'\"" + reference + "\"'";
  return lead + "\"" + reference + "\"";
}

// Replaces the first `lower` (else the first `upper`) of the user's text by insert `n` holding
// `value`; `present` false removes it. False when the shown command grows past the limit.
bool replaceFirst(StartCommand& c, const char* lower, const char* upper, int n,
                  const std::string& value, bool present) {
  size_t shownAt = findOutside(c.shown, c.shownInserts, lower);
  const char* word = lower;
  if (shownAt == std::string::npos) {
    shownAt = findOutside(c.shown, c.shownInserts, upper);
    word = upper;
  }
  if (shownAt == std::string::npos) return true;
  const size_t scriptAt = findOutside(c.script, c.scriptInserts, word);
  const size_t length = std::strlen(word);
  replaceAt(c.script, c.scriptInserts, scriptAt, length,
            present ? parameterAt(c.script, scriptAt, n) : std::string());
  replaceAt(c.shown, c.shownInserts, shownAt, length, present ? shellWord(value) : std::string());
  return c.shown.size() <= kCommandMax;
}
}  // namespace

extern "C" int qlextract(DocView* view, char* parameters) {
  if (!rp || !(rp->flags & ROOT_REXXBOUND)) {
    lexmsgn(view, 190, 0, nullptr);
    return -2;
  }
  std::vector<std::string> items = words(parameters);
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string& item = items[i];
    std::string answer = item.size() >= 255 ? std::string() : setquery::query(view, item.c_str());
    if (answer.empty()) {
      std::string shown = item.size() >= 255 ? item.substr(0, 30) + "..." : item;
      const char* ins[] = {shown.c_str()};
      lexmsgn(view, 191, 1, ins);
      return -1;
    }
    const char* value = SkipLeadingBlanks(SkipToNextBlank(answer.c_str()));
    std::string name = item;
    if (i + 2 < items.size() && strcasecmp(items[i + 1].c_str(), "INTO") == 0) {
      name = items[i + 2];
      i += 2;
    }
    for (char& c : name) c = c == '~' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (int rc = rexxsetvar(name.c_str(), value); rc != 0) return rc == 144 ? -2 : -3;
  }
  return 0;
}

extern "C" int qlpreserve(DocView* view, char*) {
  auto* s = static_cast<PreservedState*>(std::calloc(1, sizeof(PreservedState)));
  if (!s) {
    const char* ins[] = {"QLPRESERVE"};
    lexmsgn(view, 321, 1, ins);
    return -8;
  }
  copyState(*s, view);
  s->previous = view->preservedState;
  view->preservedState = s;
  return 0;
}

extern "C" void lexfreepreserved(DocView* view) {
  while (PreservedState* s = view->preservedState) {
    view->preservedState = s->previous;
    std::free(s);
  }
}

extern "C" int qlrestore(DocView* view, char*) {
  PreservedState* s = view->preservedState;
  if (!s) {
    lexmsgn(view, 185, 0, nullptr);
    return -2;
  }
  view->preservedState = s->previous;
  view->includeMask = s->includeMask;
  view->excludeMask = s->excludeMask;
  view->protectMask = s->protectMask;
  view->unprotectMask = s->unprotectMask;
  view->showMask = s->showMask;
  view->indent = s->indent;
  view->formWidth = s->formWidth;
  view->spillColumn = s->spillColumn;
  view->boundColumn = s->boundColumn;
  view->depth = s->depth;
  view->flowColumn = s->flowColumn;
  view->overhang = s->overhang;
  view->viewFlags = s->viewFlags;
  view->horizontalOffset = s->horizontalOffset;
  std::free(s);
  view->viewFlags3 |= 0x01;  // the widest line is measured again
  raise(view, 4);
  return 0;
}

extern "C" int qlreset(DocView* view, char*) {
  view->indent = 2;
  view->formWidth = 72;
  view->spillColumn = 72;
  view->boundColumn = 0;
  view->depth = 100;
  view->flowColumn = 100;
  view->overhang = 1;
  view->includeMask = 0xFFFFFFFFu;
  view->excludeMask = view->protectMask = view->showMask = 0;
  uint16_t f = view->viewFlags;
  f = static_cast<uint16_t>(f & ~(VIEW_IMPMACRO | VIEW_RAWTEXT | VIEW_COMPACT | VIEW_SUBGROUP |
                                  VIEW_SHOWCURRENT | VIEW_FORMATTER));
  f = static_cast<uint16_t>(f | VIEW_IMPSET | VIEW_NOWRAP | VIEW_CONTEXT | VIEW_SHOWS | VIEW_MARKS |
                            VIEW_EXPANDTABS);
  view->viewFlags = f;
  view->viewFlags3 |= 0x01;
  view->cursorColumn = view->cursorPosition;
  raise(view, 4);
  return 0;
}

namespace {
bool documentChanged(const Document* d) {
  return d->changeCount != 0 || (d->undoStore && undochanged(d->undoStore)) ||
         (d->docOptions3 & DOC3_CHANGED);
}

// Whether the view is named by its number, as a second view without a name is.
bool namedByNumber(const DocView* v, uint32_t number) {
  return v->viewName && std::to_string(number) == v->viewName;
}

void renameView(DocView* v, const char* name) {
  if (char* copy = lexstrdup(name)) {
    std::free(v->viewName);
    v->viewName = copy;
  }
}

void retitle(DocView* v) {
  if (modelhooks.setTitle) modelhooks.setTitle(v);
  v->viewFlags1 |= VIEW1_TITLE;
}
}  // namespace

extern "C" int qulprofexit(DocView* view) {
  // A QUIT that the exit profile issues for its own document ends it without running the
  // profile once more, which would never end.
  static std::vector<const Document*> exiting;
  Document* d = view->document;
  char exitProfile[PATH_MAX];
  if (std::find(exiting.begin(), exiting.end(), d) != exiting.end() ||
      !findfile(view, "PROFEXIT.QL", exitProfile, -1))
    return 0;
  exiting.push_back(d);
  const std::string name = d->name ? d->name : "";
  int rc = lexrex(view, exitProfile, name.c_str(), 1);
  exiting.erase(std::find(exiting.begin(), exiting.end(), d));
  if (rc < 0) return rc;
  return lexviewalive(view) ? 0 : -1;
}

extern "C" int lexquitprompt(DocView* view) {
  Document* d = view->document;
  const bool changed = documentChanged(d);
  if (changed) {
    std::string name = d->name && *d->name ? d->name : "";
    const char* ins[] = {name.c_str()};
    int answer = QulShowMsg(view, 15, 1, ins, QUL_MB_YESNOCANCEL, nullptr);
    // A box nobody could answer keeps the document: its changes are never dropped unasked.
    if (answer != QUL_ID_YES && answer != QUL_ID_NO) return 1;
    if (answer == QUL_ID_YES) {
      int rc = name.empty() ? windowshowdialog(view, 4008) : lexcall(view, "SAVE", "");
      if (rc != 0) return rc;
      if (!lexviewalive(view)) return 0;
    }
  }
  int rc = qulprofexit(view);
  // The exit profile may have ended the document itself: the quit is done.
  if (!lexviewalive(view)) return 0;
  // A failing exit profile keeps a changed document; an unchanged one has nothing to lose and
  // ends all the same, so a broken profile never stops a plain QUIT.
  if (rc < 0 && changed) return rc;
  return lexcall(view, "QQUIT", "");
}

extern "C" int qlquit(DocView* view, char*) {
  if (!view || !rp) return -12;
  if (rp->dialogUpCount > 0) {
    QulShowMsg(view, 515, 0, nullptr, QUL_MB_OK, nullptr);
    return 1;
  }
  return lexquitprompt(view);
}

extern "C" int lexfreeview(DocView* view) {
  Document* d = view->document;
  // A STREAM block lives in its own view; another block only names the view it was marked in.
  if (rp && rp->blockType == 4 && rp->blockView == view) blockclear();
  // Its ring window lets go of it while it is still one of the document's views: a view
  // already unlinked counts as gone, and its window would keep pointing at it.
  qulunringview(view);
  for (DocView** link = &d->views; *link; link = &(*link)->next)
    if (*link == view) {
      *link = view->next;
      break;
    }
  view->next = nullptr;
  if (rp && rp->blockView == view) rp->blockView = d->views;
  // A mark keeps how each view shows it; the ended view's entries go, or a later clear would
  // refresh a view that no longer exists.
  for (MarkNode* n = d->marks; n; n = n->next)
    for (MarkViewNode** link = &n->mark->viewList; *link;) {
      MarkViewNode* node = *link;
      if (node->view != view) {
        link = &node->next;
        continue;
      }
      *link = node->next;
      std::free(node);
    }
  setquery::freeViewSettings(view);
  lexdestroyview(view);
  return 0;
}

// A job's thread may still use the views of its document: none of them ends before it is done.
static bool jobHoldsViews(DocView* view) {
  if (!lexjobrunsfor(view->document)) return false;
  lexmsgn(view, 507, 0, nullptr);
  return true;
}

// A host program's object of the view may refuse that it is quit.
static bool hostRefusesQuit(DocView* view) {
  return view->hostView && hostviewevents().quitRefused && hostviewevents().quitRefused(view);
}

extern "C" int lexquitview(DocView* view) {
  Document* d = view->document;
  if (hostRefusesQuit(view)) return -3;
  if (d->views == view && !view->next) return qlqli(view, "QUIT");
  if (jobHoldsViews(view)) return -3;
  const uint32_t number = view->viewNum;
  lexfreeview(view);
  if (d->views && !d->views->next) {
    DocView* last = d->views;
    last->viewNum = 1;
    renameView(last, "");
    retitle(last);
  } else {
    for (DocView* v = d->views; v; v = v->next) {
      if (v->viewNum <= number) continue;
      const bool byNumber = namedByNumber(v, v->viewNum);
      --v->viewNum;
      if (byNumber) renameView(v, std::to_string(v->viewNum).c_str());
      retitle(v);
    }
  }
  if (d->lastViewNumber > 0) --d->lastViewNumber;
  return 0;
}

extern "C" int qlquitview(DocView* view, char* parameters) {
  if (!view) return 0;
  std::vector<std::string> w = words(parameters);
  bool quit = w.size() == 1 && strcasecmp(w[0].c_str(), "QUIT") == 0;
  if (!w.empty() && !quit) return -2;
  Document* d = view->document;
  if (quit) return lexquitview(view);
  if (d->views == view && !view->next) {
    lexmsgn(view, 90, 0, nullptr);
    return -4;
  }
  if ((d->docOptions & DOC_PARSING) || hostRefusesQuit(view) || jobHoldsViews(view)) return -3;
  return lexfreeview(view);
}

extern "C" int qlstart(DocView* view, char* parameters) {
  StartCommand c;
  c.shown = std::string("START ") + (parameters ? parameters : "");
  if (c.shown.size() > kCommandMax) return -6;
  c.script = c.shown;
  Document* d = view ? view->document : nullptr;
  // What comes from the document is data to the shell, never shell syntax.
  std::string name = d && d->name ? d->name : "";
  if (!replaceFirst(c, "%filename%", "%FILENAME%", 1, name, d && d->name)) return -6;
  const bool hasProfile = d && d->profileName && *SkipLeadingBlanks(d->profileName);
  std::string profile = hasProfile ? d->profileName : "";
  if (!replaceFirst(c, "%profile%", "%PROFILE%", 2, profile, hasProfile)) return -6;
  std::string marked;
  if (findOutside(c.shown, c.shownInserts, "%markedtext%") != std::string::npos ||
      findOutside(c.shown, c.shownInserts, "%MARKEDTEXT%") != std::string::npos) {
    if (!rp || !d || rp->blockDocument != d || !rp->blockFirst) {
      boxMessage(view, 505, nullptr);
      return -2;
    }
    if (rp->blockFirst != rp->blockLast) {
      boxMessage(view, 538, nullptr);
      return -2;
    }
    Element* e = rp->blockFirst;
    std::string text(lexstrc(e->text), e->text.length);
    int first = rp->blockFirstColumn, last = rp->blockLastColumn;
    if (first >= 1 && static_cast<size_t>(first) <= text.size() && last >= first)
      marked = text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
    if (!replaceFirst(c, "%markedtext%", "%MARKEDTEXT%", 3, marked, true)) return -6;
  }
  std::string shellCommand = c.shown.substr(6);
  auto process = platform::system::Process::start(
      "/bin/sh", {"-c", c.script.substr(6), "sh", name, profile, marked});
  bool failed = !process.started();
  if (!failed) {
    auto status = process.wait();
    failed = !status.exited() || status.code != 0;
  }
  if (failed) {
    boxMessage(view, 506, shellCommand.c_str());
    return -1;
  }
  return 0;
}

extern "C" int qldelete(DocView* view, char* parameters) {
  Document* d = view->document;
  if (!d->top || !d->top->next) return -1;
  if (view->viewFlags & VIEW_READONLY) return -5;
  std::vector<std::string> w = words(parameters);
  long count = 1;
  if (w.size() == 1 && w[0] == "*") {
    count = 0;
    for (Element* e = d->top->next; e; e = e->next) ++count;
  } else if (!w.empty()) {
    char* end = nullptr;
    count = w.size() == 1 ? std::strtol(w[0].c_str(), &end, 10) : -1;
    if (w.size() != 1 || *end || count < 0) {
      const char* ins[] = {"DELETE", ""};
      lexmsgn(view, 186, 2, ins);
      return -1;
    }
  }
  if (count == 0) return 0;
  if (!view->currentElement || view->currentElement == d->top) {
    if (!d->top->next) return -1;
    view->currentElement = d->top->next;
  }
  for (long i = 0; i < count; ++i) {
    int rc;
    if (d->top->next && !d->top->next->next) {
      // The last element stays, emptied.
      rc = qlqli(view, "SET CONTENT");
      if (rc < 0) return rc;
      break;
    }
    rc = lexscra(view, view->currentElement, 0);
    if (rc < 0) return rc;
  }
  return 0;
}

namespace {
// A count word: blank gives `blank`, else a number of at least `minimum`; -1 when it is neither.
long countOf(const char* parameters, long blank, long minimum) {
  std::vector<std::string> w = words(parameters);
  if (w.empty()) return blank;
  char* end = nullptr;
  long n = std::strtol(w[0].c_str(), &end, 10);
  if (w.size() != 1 || *end || end == w[0].c_str() || n < minimum) return -1;
  return n;
}

void badCount(DocView* view, const char* command) {
  const char* ins[] = {command, ""};
  lexmsgn(view, 186, 2, ins);
}
}  // namespace

extern "C" int qldup(DocView* view, char* parameters) {
  Document* d = view->document;
  if (!d->top || !d->top->next) return -1;
  long count = countOf(parameters, 1, 0);
  if (count < 0) {
    badCount(view, "DUP");
    return -1;
  }
  int best = 0;
  for (long i = 0; i < count; ++i) {
    Element* source = view->currentElement && view->currentElement != d->top
                          ? view->currentElement
                          : d->top->next;
    std::string text(lexstrc(source->text), source->text.length);
    int rc = lexinsert2(text.c_str(), view, source, 0, nullptr, 0);
    if (rc < 0) return rc;
    if (rc > best) best = rc;
    Element* copy = source->next;
    lexsetclass(view->document, copy, source->classMask);
    copy->defaultFont = source->defaultFont;
    copy->flags2 = static_cast<uint8_t>((copy->flags2 & ~ELEM2_SHOWKIND) |
                                        (source->flags2 & ELEM2_SHOWKIND));
    lexshowchanged(view->document, copy);
    copy->flags4 = source->flags4;
    if (source->prefixText) lexstrset(&lexelementcold(copy)->prefixText, source->prefixText);
    if (source->fonts.length) {
      std::string fonts(lexstrc(source->fonts), source->fonts.length);
      lexfont2(fonts.c_str(), view, copy);
    }
    view->currentElement = copy;
  }
  raise(view, 4);
  return best;
}

extern "C" int qldump(DocView* view, char* parameters) {
  if (!view) return -1;
  long count = countOf(parameters, 20, 1);
  if (count < 0) {
    badCount(view, "DUMP");
    return -2;
  }
  Document* d = view->document;
  lexmsgn(view, 146, 0, nullptr);
  // The flag letters by the bit of flags4 each stands for, in column order.
  static const struct {
    int bit;
    char letter;
  } kFlags[] = {{0, 'A'}, {2, 'B'}, {1, 'a'}, {5, 'P'}, {6, 'p'},
                {3, 'B'}, {8, 'F'}, {4, 'f'}, {7, 's'}, {9, 'S'}};
  Element* e = view->currentElement ? view->currentElement : (d->top ? d->top->next : nullptr);
  for (long n = 0; e && n < count; ++n, e = e->next) {
    std::string line(19, ' ');
    for (int bit = 31; bit >= 0; --bit) {
      if (!(e->classMask & (1u << bit))) continue;
      int i = 31 - bit;
      if (i < d->classCount && i < LEX_CLASSES && d->classNames[i]) {
        std::string name(d->classNames[i]);
        line.replace(0, std::min<size_t>(3, name.size()), name.substr(0, 3));
      }
      break;
    }
    line[4] = e->defaultFont ? e->defaultFont : ' ';
    for (size_t i = 0; i < 10; ++i)
      line[6 + i] = (e->flags4 & (1u << kFlags[i].bit)) ? kFlags[i].letter : '-';
    std::string text(lexstrc(e->text), std::min<size_t>(e->text.length, 55));
    line += "\"" + text + "\"";
    lexmsg(view, line.c_str());
    if (e->fonts.length) {
      std::string fonts(lexstrc(e->fonts), std::min<size_t>(e->fonts.length, 55));
      lexmsg(view, (std::string(19, ' ') + "\"" + fonts + "\"").c_str());
    }
  }
  return 0;
}
