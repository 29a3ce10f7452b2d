// Command lines from outside (typed lines, profiles, macros, key and menu definitions): each line
// of the input runs through the typed-command entry, qlqlc, against a small document: the word
// parser, synonyms, the command table, SET and QUERY with their values, key and action names,
// MARK, the prefix commands and the editing commands behind them.
//
// Commands that would leave the process or its document (files read or written, programs and
// threads started, dialogs waited for, the document or the editor ended) answer 0 here without
// running, and no extension is bound, so that one input cannot change what the next one meets.
#include "commands/fuzz/editor_alone.h"
#include "commands/handlers.h"
#include "commands/keys.h"
#include "commands/tables.h"
#include "model/hooks.h"
#include "quiledit/binding.h"
#include "quiledit/model.h"

#include <corvel/test_responder.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {
int doNothing(DocView*, char*) { return 0; }
int noExtension(const char*, const char*, DocView*, Element*) { return -10; }

std::string startDirectory, fuzzHome;

void setUp() {
  // The settings and files the editor keeps go to a home of its own, not the user's.
  fuzzHome = fuzzing::startEditorAlone("interpreter-fuzz", &startDirectory);
  modelhooks.extensionCommand = noExtension;
  for (const char* word :
       {"CLIP", "COMPARE", "DIALOG", "EXIT", "FILE", "GET", "GODOC", "GORING", "GOVIEW", "HELP",
        "KEYREAD", "LINEREAD", "LOAD", "LOADFONTS", "LOCK", "MACRO", "MACRODROP", "MACROLOAD",
        "OPENCLOSE", "POPUP", "PRINT", "QL", "QQUIT", "QUIT", "QUITVIEW", "RECORD", "SAVE",
        "SAVEALL", "SAVESET", "START", "STOP", "SUBMIT", "UNLINK"}) {
    int i = keywordlookup(KW_COMMANDS, word, kKeywordCounts[KW_COMMANDS]);
    if (i < 0) std::abort();  // the table changed: this list must follow it
    comtab[i].handler = doNothing;
  }
}

DocView* freshDocument() {
  lexnewdoc("fuzz", 0, nullptr, 0);
  DocView* v = rp->currentDocument->views;
  v->includeMask = 0xFFFFFFFFu;
  Element* after = v->document->top;
  for (const char* t : {"first line", "xx abc yy", "ABC\tdef", "", ":h1.GML tag", "/* rexx */",
                        "\x1e\x81\x40\x1f tail"}) {
    lexinsert(t, v, after);
    after = after->next;
  }
  v->currentElement = v->document->top->next;
  v->cursorColumn = v->cursorPosition = 1;
  return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (setUp(), true);
  (void)ready;
  if (size > 2000) size = 2000;
  corvel::testkit::TestResponder answers;  // any box or dialog is answered at once
  DocView* v = freshDocument();
  Document* d = v->document;
  std::string input(reinterpret_cast<const char*>(data), size);
  int lines = 0;
  for (size_t at = 0; at <= input.size() && lines < 40; ++lines) {
    size_t end = input.find('\n', at);
    if (end == std::string::npos) end = input.size();
    std::string line = input.substr(at, end - at);
    at = end + 1;
    line = line.substr(0, line.find('\0'));
    // A command may have switched views; the fuzz document's first view stays the one used.
    qlqlc(d->views, line.c_str());
    lexpostcmd(d->views);
  }
  // SET AUTONAME may have named any file at all; ending the document deletes the file it names,
  // and the editor made none here, so the name goes first.
  std::free(d->autoName);
  d->autoName = nullptr;
  rp->blockType = 0;
  rp->blockDocument = nullptr;
  rp->blockFirst = rp->blockLast = nullptr;
  lexqquit(d);
  corvel::testkit::processEvents();  // what the boxes left for deletion goes
  // SET DIRECTORY moves the process; the fuzzer's own names are relative to where it was.
  if (::chdir(startDirectory.c_str()) != 0) std::abort();
  return 0;
}
