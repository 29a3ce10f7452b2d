// Command lines from outside (typed lines, profiles, macros, key and menu definitions): each line
// of the input runs through the typed-command entry, qlqlc, against a small document: the word
// parser, synonyms, the command table, SET and QUERY with their values, key and action names,
// MARK, the prefix commands and the editing commands behind them.
//
// Commands that would leave the process or its document (files read or written, programs and
// threads started, dialogs waited for, the document or the editor ended) answer 0 here without
// running, and no extension is bound, so that one input cannot change what the next one meets.
//
// Every input gets a fresh document with the defaults a new document has. Running the key
// defaults' SET lines for each input would cost more than the input itself, so they run once
// into a first document, and each later document takes the synonyms, switches, key tables and
// command actions they made (checked once against a document made the ordinary way).
#include "commands/fuzz/editor_alone.h"
#include "commands/handlers.h"
#include "commands/interpreter.h"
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
#include <vector>

namespace {
int doNothing(DocView*, char*) { return 0; }
int noExtension(const char*, const char*, DocView*, Element*) { return -10; }

std::string startDirectory, fuzzHome;

// What the settings and key defaults leave in a new document.
struct KeyDefaults {
  uint8_t options[4];
  struct Synonym {
    int32_t minimumLength, nameLength;
    std::string name, replacement;
    bool operator==(const Synonym&) const = default;
  };
  std::vector<Synonym> synonyms;  // in list order
  int16_t keyActions[LEX_KEYS];
  int16_t prefixKeyActions[LEX_KEYS];
  struct Action {
    int32_t key, menuItem, prefixArea;
    std::string command;
    bool operator==(const Action&) const = default;
  };
  std::vector<Action> actions;  // in list order
};
KeyDefaults keyDefaults;

KeyDefaults keysOf(const Document* d) {
  KeyDefaults k;
  std::memcpy(k.options, &d->docOptions, 4);
  for (const SynonymEntry* e = d->synonyms; e; e = e->next)
    k.synonyms.push_back({e->minimumLength, e->nameLength, e->name ? e->name : "",
                          e->replacement ? e->replacement : ""});
  std::memcpy(k.keyActions, d->keyActions, sizeof k.keyActions);
  std::memcpy(k.prefixKeyActions, d->prefixKeyActions, sizeof k.prefixKeyActions);
  for (const ActionDefinition* a = d->actionDefinitions; a; a = a->next)
    k.actions.push_back({a->key, a->menuItem, a->prefixArea, a->command ? a->command : ""});
  return k;
}

bool sameKeys(const KeyDefaults& a, const KeyDefaults& b) {
  if (std::memcmp(a.keyActions, b.keyActions, sizeof a.keyActions) != 0 ||
      std::memcmp(a.prefixKeyActions, b.prefixKeyActions, sizeof a.prefixKeyActions) != 0 ||
      std::memcmp(a.options, b.options, sizeof a.options) != 0)
    return false;
  return a.actions == b.actions && a.synonyms == b.synonyms;
}

// A new document's defaults as lexnewdocdefaults gives them, with the key defaults copied.
void quickDefaults(DocView* view) {
  Document* d = view->document;
  lexdocreset(view, 1);  // a new view has no tool bar list to reset
  std::memcpy(&d->docOptions, keyDefaults.options, 4);
  SynonymEntry** end = &d->synonyms;
  while (*end) end = &(*end)->next;
  for (const auto& e : keyDefaults.synonyms) {
    auto* s = static_cast<SynonymEntry*>(std::calloc(1, sizeof(SynonymEntry)));
    if (!s || !(s->name = lexstrdup(e.name.c_str())) ||
        !(s->replacement = lexstrdup(e.replacement.c_str())))
      std::abort();
    s->minimumLength = e.minimumLength;
    s->nameLength = e.nameLength;
    *end = s;
    end = &s->next;
  }
  std::memcpy(d->keyActions, keyDefaults.keyActions, sizeof d->keyActions);
  std::memcpy(d->prefixKeyActions, keyDefaults.prefixKeyActions, sizeof d->prefixKeyActions);
  ActionDefinition** tail = &d->actionDefinitions;
  while (*tail) tail = &(*tail)->next;
  for (const auto& a : keyDefaults.actions) {
    auto* def = static_cast<ActionDefinition*>(std::calloc(1, sizeof(ActionDefinition)));
    if (!def || !(def->command = lexstrdup(a.command.c_str()))) std::abort();
    def->key = a.key;
    def->menuItem = a.menuItem;
    def->prefixArea = a.prefixArea;
    *tail = def;
    tail = &def->next;
  }
  lexcall(view, "SET", "PREFIXDISPLAYFORMAT 99999");
  lexcall(view, "SET", "PREFIXPROTECT ON");
}

void endDocument(Document* d) {
  // SET AUTONAME may have named any file at all; ending the document deletes the file it names,
  // and the editor made none here, so the name goes first.
  std::free(d->autoName);
  d->autoName = nullptr;
  rp->blockType = 0;
  rp->blockDocument = nullptr;
  rp->blockFirst = rp->blockLast = nullptr;
  lexqquit(d);
}

// The key defaults, once: the ordinary way into a first document; a second one made the quick
// way must have the same keys, or the copy would fuzz another editor than the real one.
void takeKeyDefaults() {
  lexnewdoc("keys", 0, nullptr, 0);
  Document* d = rp->currentDocument;
  keyDefaults = keysOf(d);
  if (keyDefaults.actions.empty() || keyDefaults.synonyms.empty()) std::abort();
  endDocument(d);
  modelhooks.newDocumentDefaults = quickDefaults;
  lexnewdoc("keys", 0, nullptr, 0);
  d = rp->currentDocument;
  if (!sameKeys(keysOf(d), keyDefaults)) std::abort();
  endDocument(d);
}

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
  takeKeyDefaults();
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
  endDocument(d);
  corvel::testkit::processEvents();  // what the boxes left for deletion goes
  // SET DIRECTORY moves the process; the fuzzer's own names are relative to where it was.
  if (::chdir(startDirectory.c_str()) != 0) std::abort();
  return 0;
}
