// The command interpreter: a command line becomes the call of one command handler.
#include "commands/interpreter.h"
#include "commands/handlers.h"
#include "commands/seams.h"
#include "commands/tables.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"
#include "model/hooks.h"
#include "model/internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

extern "C" {
// Nonzero while a line is run whose text must stay the last command. Nested lines then neither
// replace rp->lastCommand nor expand "=". Whoever sets it relies on qlqlc or qlqli to put the old
// value back.
int32_t fVoptSaved = 0;
// 1 when the last command word was made of characters other than letters and digits; qlqlr2 then
// may name commandLineWord in message 151.
int32_t specialCommandWord = 0;
char commandLineWord[52] = "";
}

namespace {
// Plain ASCII only, so a national letter ends a command word or starts a special one.
bool isAlnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string upper(std::string s) {
  UpStrNls(s.data());
  return s;
}

// The copy is made before the old text is freed, so when storage runs out the field keeps its
// former value.
void setOwned(char** field, const std::string& text) {
  if (char* copy = lexstrdup(text.c_str())) {
    std::free(*field);
    *field = copy;
  }
}

void outOfStorage(DocView* view, const char* routine) {
  const char* ins[] = {routine};
  lexmsgn(view, 321, 1, ins);
}

// While this flag is on, qlqliWork only logs message 150 instead of showing it. It is cleared
// before each command and again when qlqli ends.
bool failureReported() { return rp && (rp->windowFlags & WIN_FAILUREREPORTED); }
void setFailureReported(bool on) {
  if (!rp) return;
  if (on)
    rp->windowFlags |= WIN_FAILUREREPORTED;
  else
    rp->windowFlags &= ~WIN_FAILUREREPORTED;
}

std::string cut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// The synonym of `word` in the view's document, or none.
const SynonymEntry* findSynonym(DocView* view, const std::string& word) {
  if (!view || !view->document) return nullptr;
  const int32_t n = static_cast<int32_t>(word.size());
  for (const SynonymEntry* s = view->document->synonyms; s; s = s->next) {
    if (!s->name) continue;
    // A word matches as an abbreviation: with name CHANGE and minimum length 2, CH and CHANGE
    // match, but C and CHANGED do not. The first match in the list wins, and case counts, so
    // ordinary words arrive in upper case.
    if (s->minimumLength <= n && s->nameLength >= n && std::strncmp(s->name, word.c_str(), n) == 0)
      return s;
  }
  return nullptr;
}

int qlqliWork(DocView* view, const char* line) {
  const char* p = SkipLeadingBlanks(line);
  if (!*p) return 0;
  std::string text = p;
  // The whole line is replaced by the last command, so text after "=" is dropped. Setting the flag
  // keeps that command from being overwritten by lines it runs itself.
  if (text[0] == '=' && !fVoptSaved) {
    fVoptSaved = 1;
    text = SkipLeadingBlanks(rp->lastCommand ? rp->lastCommand : "");
    if (text.empty()) return 0;
  }

  {
    const char* w = text.c_str();
    const char* e = SkipToNextBlank(w);
    size_t n = static_cast<size_t>(e - w);
    if (n > sizeof commandLineWord - 1) n = sizeof commandLineWord - 1;
    std::memcpy(commandLineWord, w, n);
    commandLineWord[n] = 0;
  }

  // The command word: a run of letters and digits, or else a run of other characters. An
  // action word ("QK_" + name, such as QK_UNDO) stays whole with its underscores; after any
  // other word an underscore begins the rest, as any other character does ("CHANGE_a_b_").
  size_t run = 0;
  while (run < text.size() && isAlnum(text[run])) ++run;
  if (run == 2 && text.size() > 2 && text[2] == '_' && (text[0] == 'Q' || text[0] == 'q') &&
      (text[1] == 'K' || text[1] == 'k'))
    while (run < text.size() && (isAlnum(text[run]) || text[run] == '_')) ++run;
  std::string word, rest;
  bool special = false, blankAfter = false;
  if (run > 0 && run == text.size()) {
    word = text.substr(0, 32);
  } else if (run > 0) {
    // A longer word loses its characters past the 31st, because the rest starts at the end of the
    // run.
    word = text.substr(0, run < 31 ? run : 31);
    rest = text.substr(run);
    // True when no blank follows the word and one must be put in: "CHANGE_a_b_" becomes "CHANGE
    // _a_b_".
    blankAfter = !IsBlankAt(rest.c_str());
  } else {
    // Blanks belong to this run too: "/ abc" gives the word "/ " and the rest "abc".
    size_t n = 0;
    while (n < text.size() && n < 32 && !isAlnum(text[n])) ++n;
    word = text.substr(0, n);
    rest = text.substr(n);
    special = true;
  }
  if (!special) word = upper(word);

  std::string expanded = word + (blankAfter ? " " : "") + rest;
  if (view) {
    std::string w = word, r = rest;
    for (;;) {
      if (const SynonymEntry* s = findSynonym(view, w)) {
        expanded = std::string(s->replacement ? s->replacement : "") + (blankAfter ? " " : "") + r;
        break;
      }
      // A special word is shortened from its end until a synonym fits: "//a" is tried as "//",
      // then as "/" with "/a" as the rest. An ordinary word is tried once.
      if (!special || w.size() <= 1) break;
      r.insert(r.begin(), w.back());
      w.pop_back();
    }
  }

  specialCommandWord = special ? 1 : 0;
  setFailureReported(false);
  int rc = qlqlr(view, expanded.c_str());

  // The command may have ended its own view, so the pointer is checked before anything is stored
  // in it.
  if (view && !lexviewalive(view)) view = nullptr;
  if (view) {
    std::free(view->failedCommand);
    view->failedCommand = nullptr;
  }

  if (rc < 0) {
    rp->flags |= ROOT_ALARMPENDING;
    int reason = rc == -8 ? 148 : rc == -5 ? 147 : 149;
    if (rc == -5 && !failureReported()) lexmsgline(view, lexgetm(147));
    std::string reasonText = lexgetm(reason);
    if (view) view->failedCommand = lexstrdup(rp->currentCommandWord);
    std::string w = cut(word, 80), code = std::to_string(rc), why = cut(reasonText, 80);
    const char* ins[] = {w.c_str(), code.c_str(), why.c_str()};
    if (failureReported()) {
      char buffer[1024];
      qullogmsg(qulgetm(150, buffer, 3, ins));
    } else {
      QulShowMsg(view, 150, 3, ins, QUL_MB_OK, nullptr);
    }
  }
  return rc;
}
}  // namespace

extern "C" int qlqlc(DocView* view, const char* line) {
  if (!rp || !line) return 0;
  // The line enters the recall ring as typed, leading blanks included, and before it runs, so a
  // failing command can be recalled too.
  if (rp->recallModes & 0x01) putring(line);
  const char* p = SkipLeadingBlanks(line);
  int32_t saved = fVoptSaved;
  // Only the outermost line is remembered; "=" itself is not, or it would replace the command it
  // is meant to repeat.
  if (*p != '=' && !fVoptSaved) {
    char* copy = lexstrdup(p);
    if (!copy) {
      outOfStorage(view, "QLQLI");
      return -8;
    }
    std::free(rp->lastCommand);
    rp->lastCommand = copy;
    fVoptSaved = 1;
  }
  int rc = qlqli(view, p);
  fVoptSaved = saved;
  return rc;
}

extern "C" int qlqli(DocView* view, const char* line) {
  if (!rp || !line) return 0;
  int32_t saved = fVoptSaved;
  int rc;
  try {
    rc = qlqliWork(view, line);
  } catch (const std::bad_alloc&) {
    outOfStorage(view, "QLQLI");
    rc = -8;
  }
  // Restored here because qlqliWork sets the flag for "=" and may leave by an exception.
  fVoptSaved = saved;
  setFailureReported(false);
  return rc;
}

extern "C" int qlqlr(DocView* view, const char* line) {
  return qlqlr2(line, view, view ? view->currentElement : nullptr);
}

// Tries a line in turn as a command or action, an implied SET or QUERY, an extension and a macro.
// A step answering -10 did not know the word; other results mostly end the search.
extern "C" int qlqlr2(const char* line, DocView* view, Element* element) {
  if (!rp || !line || allblnk(line)) return 0;
  std::string given, word;
  int rc;
  try {
    given = SkipLeadingBlanks(line);
    std::string work = given;
    char w[40];
    lexpars(work.data(), 'M', w);
    // lexpars shortens the text in place, so the string's length is brought back to the new
    // terminator.
    work.resize(std::strlen(work.c_str()));
    word = w;
    setOwned(&rp->currentCommandWord, upper(word));
    numerr = 0;

    rc = lexcall(view, word.c_str(), work.c_str());

    bool impliedTried = false;
    if (rc == -10 && (!view || (view->viewFlags & VIEW_IMPSET))) {
      impliedTried = true;
      rp->flags |= ROOT_IMPLIEDSET;
      // The whole line is passed on, word included: "TABS 8" becomes SET with "TABS 8", and "TABS"
      // alone becomes QUERY with "TABS".
      rc = lexcall(view, allblnk(work.c_str()) ? "QUERY" : "SET", given.c_str());
      rp->flags &= ~ROOT_IMPLIEDSET;
    }
    // After an implied attempt, -1 is taken to mean that the word is no setting either.
    if ((rc == -10 && !impliedTried) || (rc == -1 && impliedTried)) {
      rc = lexhookextension(word.c_str(), work.c_str(), view, element);
      // Set again because commands run by the extension go through this function and overwrite it.
      setOwned(&rp->currentCommandWord, upper(word));
    }
    bool macroTried = false;
    if (rc == -10 && (!view || (view->viewFlags & VIEW_IMPMACRO))) {
      if (view && !lexviewalive(view)) view = nullptr;
      macroTried = true;
      rc = lexrex(view, word.c_str(), work.c_str(), 0);
    }
    if (rc == -10 || (rc == -1 && macroTried)) {
      std::string insert = cut(rc == -1 && specialCommandWord ? commandLineWord : word, 80);
      const char* ins[] = {insert.c_str()};
      if (view && !lexviewalive(view)) view = nullptr;
      lexmsgn(view, 151, 1, ins);
      rc = -1;
    }
  } catch (const std::bad_alloc&) {
    outOfStorage(view, "QLQLR");
    rc = -8;
  }
  // Running out of storage here leaves the previous word in place and does not change the
  // command's result.
  try {
    setOwned(&rp->lastCommandWord, upper(word));
  } catch (const std::bad_alloc&) {
  }
  return rc;
}

// Goes straight to lexcall, so synonyms, implied settings, extensions and macros are not tried.
extern "C" int qlqln(DocView* view, const char* line) {
  if (!line) return 0;
  const char* p = SkipLeadingBlanks(line);
  if (!*p) return 0;
  try {
    const char* e = SkipToNextBlank(p);
    std::string word = upper(std::string(p, e));
    const char* rest = e;
    // Just one blank is removed; further blanks stay part of the parameters.
    if (int b = IsBlankAt(rest)) rest += b;
    return lexcall(view, word.c_str(), rest);
  } catch (const std::bad_alloc&) {
    outOfStorage(view, "QLQLR");
    return -8;
  }
}

extern "C" int qlquil(DocView* view, const char* line) {
  int32_t saved = toolsetDialogs;
  toolsetDialogs = 0;
  int rc = qlqlr(view, line);
  toolsetDialogs = saved;
  return rc;
}

extern "C" int lexactionword(DocView* view, const char* word) {
  int action = windowactionid(word, 5, 0);
  if (!action) return 0;
  // The action runs whatever it does; the words after the action's name are not its.
  windowrunaction(view, static_cast<uint16_t>(action));
  return 1;
}

// The handler gets a private, writable copy of the parameters, which is freed here on each path,
// so it must not keep the pointer.
extern "C" int lexcall(DocView* view, const char* word, const char* parameters) {
  if (!word) word = "";
  if (!parameters) parameters = "";
  char* copy = lexstrdup(parameters);
  if (!copy) {
    outOfStorage(view, "LEXCALL");
    return -8;
  }
  int words = 0;
  for (const char* p = SkipLeadingBlanks(copy); *p; p = SkipLeadingBlanks(SkipToNextBlank(p)))
    ++words;

  int rc;
  try {
    std::string key;
    // With a blank word the first parameter word is looked at instead. A known command name
    // answers 0 without being run; otherwise it is tried as an action.
    if (allblnk(word)) {
      const char* p = SkipLeadingBlanks(copy);
      key = upper(cut(std::string(p, SkipToNextBlank(p)), 32));
      if (keywordlookup(KW_COMMANDS, key.c_str(), kKeywordCounts[KW_COMMANDS]) >= 0) {
        std::free(copy);
        return 0;
      }
      rc = lexactionword(view, key.c_str()) ? 0 : -10;
      std::free(copy);
      return rc;
    }
    key = upper(cut(word, 32));
    if (rp && (rp->apiFlags & API_COMMANDTRACE)) {
      std::string echo = key + " " + copy;
      lexmsgline(view, echo.c_str());
    }
    // The index found in the keyword table is used directly in comtab, so both tables must keep
    // the same order.
    int index = keywordlookup(KW_COMMANDS, key.c_str(), kKeywordCounts[KW_COMMANDS]);
    if (index < 0) {
      rc = lexactionword(view, key.c_str()) ? 0 : -10;
    } else if (!view && !comtab[index].viewless) {
      std::string insert = cut(word, 100);
      const char* ins[] = {insert.c_str()};
      lexmsgn(nullptr, 8, 1, ins);
      rc = -12;
    } else if (comtab[index].wordLimit != -1 && words > comtab[index].wordLimit) {
      const char* ins[] = {key.c_str()};
      lexmsgn(view, 237, 1, ins);
      rc = -9;
    } else {
      try {
        rc = comtab[index].handler(view, copy);
      } catch (...) {
        rc = -8;
      }
    }
  } catch (const std::bad_alloc&) {
    outOfStorage(view, "LEXCALL");
    rc = -8;
  }
  std::free(copy);
  return rc;
}
