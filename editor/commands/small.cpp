// The small commands: INSERT, TRIGGER, SUBSTITUTE, MULT, MSG, ALARM, EXIT, DIALOG, POPUP,
// SETOLDLINES and HELP.
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/seams.h"
#include "commands/tables.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"
#include "model/hooks.h"
#include "model/internal.h"

#include "platform/system/processes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Works on a copy, so the caller's parameters keep their case; a null pointer gives an empty
// string.
std::string upperCopy(const char* text) {
  std::string s = text ? text : "";
  UpStrNls(s.data());
  return s;
}

// A handler's own message for its failure: the interpreter then only logs its failure report.
void report(DocView* view, int number, int count, const char* const* inserts) {
  lexmsgn(view, number, count, inserts);
  if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
}

// Splits at blanks by stepping from word start to word end. Text that is empty or all blanks gives
// an empty list, which qlhelp tests for.
std::vector<std::string> wordsOf(const char* text) {
  std::vector<std::string> out;
  for (const char* p = SkipLeadingBlanks(text); *p; p = SkipLeadingBlanks(p)) {
    const char* e = SkipToNextBlank(p);
    out.emplace_back(p, e);
    p = e;
  }
  return out;
}
}  // namespace

// Inserts after the current element, or after the document's top when the view has none, then
// moves the cursor to the element that follows the insertion point. A negative result from
// lexinsert2 leaves the cursor alone.
extern "C" int qlinser(DocView* view, char* parameters) {
  Document* d = view->document;
  Element* after = view->currentElement ? view->currentElement : d->top;
  int rc = lexinsert2(parameters ? parameters : "", view, after, 0, nullptr, 0);
  if (rc < 0) return rc;
  // The insertion can end with the view gone, so neither the view nor its document may be touched
  // before this test.
  if (!lexviewalive(view)) return rc;
  Element* e = after ? after->next : d->top;
  if (e) {
    view->currentElement = e;
    view->cursorColumn = view->cursorPosition = lexstartcolumn(d, e);
  }
  return rc;
}

// With no word, runs the pending parse: 2 means no parser is named, 1 that nothing is queued. With
// FULLPARSE, in either case, 2 means the document has no full parse command; another word gives
// -9.
extern "C" int qltrigg(DocView* view, char* parameters) {
  std::string p = upperCopy(parameters);
  const char* w = SkipLeadingBlanks(p.c_str());
  Document* d = view->document;
  if (!*w) {
    if (!d->parserName || allblnk(d->parserName)) return 2;
    bool queued = false;
    // One block with a count above zero is enough, so the walk through the older blocks stops
    // there.
    for (ParseQueueBlock* b = d->parseQueue; b && !queued; b = b->older) queued = b->count > 0;
    if (!queued) return 1;
    return lextrig2(view);
  }
  std::string word(w, SkipToNextBlank(w));
  if (word != "FULLPARSE") return -9;
  if (!d->fullParseCommand) return 2;
  return lextrig("FP", view, view->currentElement);
}

extern "C" int qlsubstitute(DocView* view, char* parameters) {
  return lexsubst(view, parameters ? parameters : "");
}

// Brings the document, then the view, to the front by number, issuing each command only when it is
// needed. The document goes first because the view number is looked for within it.
extern "C" void lexgotoview(DocView* view) {
  if (!view || !view->document) return;
  char line[64];
  if (rp->currentDocument != view->document) {
    std::snprintf(line, sizeof line, "DOCNUM %u", view->document->docNum);
    lexgodoc(view, line, 1);
  }
  if (view->document->views != view) {
    std::snprintf(line, sizeof line, "VIEWNUM %u", view->viewNum);
    lexgoview(view, line);
  }
}

// The first nonblank character is the separator: ";TOP;FIND x" runs "TOP" and then "FIND x". A
// separator at the very end passes one last empty command to qlqli.
extern "C" int qlmult(DocView* view, char* parameters) {
  lexgotoview(view);
  const char* p = SkipLeadingBlanks(parameters ? parameters : "");
  if (!*p) return 0;
  const char separator = *p++;
  int result = 0;
  for (;;) {
    const char* end = p;
    while (*end && *end != separator) {
      // A double-byte character is stepped over whole, since its second byte may equal the
      // separator. The end[1] test keeps the step from passing the terminating zero.
      if (lexisdbcs() && DBCStab[static_cast<unsigned char>(*end)] && end[1])
        end += 2;
      else
        ++end;
    }
    std::string piece(p, end);
    // Fetched anew for each piece, because the command before may have switched document or view.
    DocView* current = rp->currentDocument ? rp->currentDocument->views : nullptr;
    int rc = qlqli(current, piece.c_str());
    // A negative result abandons the remaining pieces; a positive one is only remembered, and the
    // whole then returns 1.
    if (rc < 0) return rc;
    if (rc > 0) result = 1;
    if (!*end) break;
    p = end + 1;
  }
  return result;
}

extern "C" int qlmsg(DocView* view, char* parameters) {
  const char* text = parameters ? parameters : "";
  if (!*text) lexmsg(view, " ");
  lexmsg(view, text);
  return 0;
}

// Tone and duration are optional words that default to the settings in rp. Both are checked before
// anything sounds, so a bad duration also silences a good tone.
extern "C" int qlalarm(DocView* view, char* parameters) {
  std::string work = parameters ? parameters : "";
  char word[40];
  int tone = rp->alarmTone, duration = rp->alarmDuration;
  const char* ins[2];

  // Both calls pass the start of the same buffer, so the second relies on the first having taken
  // its word out; hence the private copy.
  lexpars(work.data(), 'W', word);
  if (*word) {
    tone = atonum(word);
    if (numerr) {
      ins[0] = "Tone";
      ins[1] = "ALARM";
      report(view, 187, 2, ins);
      return -1;
    }
    // Both limits are allowed: 50 and 20000 pass, 49 and 20001 are reported with the word as
    // typed.
    if (tone < 50 || tone > 20000) {
      ins[0] = word;
      report(view, 520, 1, ins);
      return -1;
    }
  }
  lexpars(work.data(), 'W', word);
  if (*word) {
    duration = atonum(word);
    if (numerr) {
      ins[0] = "Duration";
      ins[1] = "ALARM";
      report(view, 187, 2, ins);
      return -1;
    }
    if (duration < 0 || duration > 1000) {
      ins[0] = word;
      report(view, 520, 1, ins);
      return -1;
    }
  }
  // Sounding belongs to the window layer; without it there is nothing to sound. The duration
  // goes in tens of milliseconds, as the editor timer passes it.
  if ((rp->flags & ROOT_BEEPON) && modelhooks.soundAlarm) modelhooks.soundAlarm(tone, duration);
  // Valid values succeed even when the beep is off and nothing was sounded.
  return 0;
}

extern "C" int qlexit(DocView* view, char* parameters) {
  if (!hwndQuilObject) return 1;
  // PROMPT is looked for anywhere in the parameters, in either case; answering No returns 1 and
  // leaves the session open.
  if (std::strstr(upperCopy(parameters).c_str(), "PROMPT")) {
    if (QulShowMsg(view, 396, 0, nullptr, QUL_MB_YESNO, nullptr) == QUL_ID_NO) return 1;
  }
  // The event window closes all views and ends the editor on its close command.
  if (modelhooks.closeSession) modelhooks.closeSession();
  return 0;
}

// A name starting with '?' lists the dialogs as messages; another name must match a table entry
// exactly after uppercasing. Both walks start at CK_KEYS and end at the entry with an empty name.
extern "C" int qldialog(DocView* view, char* parameters) {
  std::string p = upperCopy(parameters);
  const char* w = SkipLeadingBlanks(p.c_str());
  std::string name(w, SkipToNextBlank(w));
  if (!name.empty() && name[0] == '?') {
    if (!view) return -12;
    for (int i = CK_KEYS; cktab[i].name[0]; ++i) {
      if (cktab[i].flags2 && !fVant) continue;
      std::string line = std::string("DIALOG ") + cktab[i].name;
      if (const char* item = qulmenuitemtext(view, cktab[i].number))
        line += std::string(" - ") + item;
      lexmsg(view, line.c_str());
    }
    return 0;
  }
  // The prefix is optional: "QKCMD_X" and "X" find the same entry.
  if (name.rfind("QKCMD_", 0) == 0) name.erase(0, 6);
  for (int i = CK_KEYS; cktab[i].name[0]; ++i) {
    if (name != cktab[i].name) continue;
    // Without a view, only entries with flags1 set can be shown.
    if (!view && !cktab[i].flags1) return -12;
    return windowshowdialog(view, cktab[i].number);
  }
  std::string insert = name.substr(0, 80);
  const char* ins[] = {insert.c_str()};
  report(view, 129, 1, ins);
  return -2;
}

extern "C" int qlpopup(DocView* view, char*) {
  if (!view || !view->window) return 1;
  windowpopupmenu(view);
  return 0;
}

// Numbers the elements first, so that the values saved as old line numbers are up to date.
extern "C" int qlsetoldlines(DocView* view, char*) {
  Document* d = view->document;
  number_text_elements(d);
  for (Element* e = d->top; e; e = e->next) e->oldLineNumber = e->textNumber;
  return 0;
}

// HELP starts the book viewer with the reference book and the topic as separate arguments;
// the topic is never put through a shell.
extern "C" int qlhelp(DocView* view, char* parameters) {
  const char* given = SkipLeadingBlanks(parameters ? parameters : "");
  std::vector<std::string> args;
  const bool toolsetBook = fVant && std::getenv("QLZRNREF");
  args.emplace_back(toolsetBook ? "QLZRNREF" : "QULCREF");
  std::string topic = given;
  if (topic.empty()) {
    if (!view || !view->failedCommand) {
      platform::system::Process::start("vistel", {"QULCREF"});
      return 0;
    }
    topic = view->failedCommand;
  }
  // The topic is a copy, so uppercasing leaves failedCommand as it was.
  UpStrNls(topic.data());
  std::vector<std::string> words = wordsOf(topic.c_str());
  if (words.empty()) {
    platform::system::Process::start("vistel", args);
    return 0;
  }
  std::string first = words[0];
  // "set toolbar.x" becomes the arguments "SET/QUERY" and "TOOLBAR.X", while "q" alone becomes
  // "QUERY".
  if (first == "QUERY" || first == "Q" || first == "SET") {
    if (words.size() == 1) {
      args.push_back(first == "Q" ? "QUERY" : first);
    } else {
      // The topic of a SET or QUERY item: "SET/QUERY" followed by the item words.
      args.emplace_back("SET/QUERY");
      args.insert(args.end(), words.begin() + 1, words.end());
    }
  } else {
    args.insert(args.end(), words.begin(), words.end());
  }
  platform::system::Process::start("vistel", args);
  return 0;
}
// Refuses with a message while a dialog is up; otherwise the result is that of lexqquit for the
// view's document.
extern "C" int qlqquit(DocView* view, char*) {
  if (!rp || !view) return -12;
  if (rp->dialogUpCount != 0) {
    QulShowMsg(view, 515, 0, nullptr, QUL_MB_OK, nullptr);
    return 1;
  }
  return lexqquit(view->document);
}

// The fonts are found as a view asks for them, so there is nothing to load ahead.
extern "C" int qlloadfonts(DocView*, char*) { return 0; }
