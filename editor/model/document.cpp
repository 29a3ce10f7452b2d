// Documents: creation, the circular document chain, the reset of a document to its defaults
// (the settings the command language gives it come through the hooks) and autosave.
#include "internal.h"
#include "hooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

// The mutex is created on first use and never deleted, so it can still be locked while static
// objects are torn down at exit. It is not recursive: a caller that holds it must not call
// lexlinkdoc or lexunlinkdoc, which take it themselves.
extern "C" std::mutex& lexchainlock() {
  static std::mutex* m = new std::mutex;
  return *m;
}

// Inserts the document after the one with the highest number, so documents linked in number order
// keep the ring ascending: with 1, 2, 4 on the ring, 5 goes between 4 and 1. A document already on
// the ring keeps its place and only becomes current.
extern "C" void lexlinkdoc(Document* d) {
  std::lock_guard<std::mutex> guard(lexchainlock());
  Document* first = rp->currentDocument;
  if (!first) {
    d->next = d;
  } else {
    bool member = false;
    Document* highest = first;
    Document* p = first;
    do {
      if (p == d) member = true;
      if (p->docNum > highest->docNum) highest = p;
      p = p->next;
    } while (p != first);
    if (!member) {
      d->next = highest->next;
      highest->next = d;
    }
  }
  rp->currentDocument = d;
}

// The document must be on the ring: the search for its predecessor starts at the document itself
// and ends only when a next pointer leads back to it.
void lexunlinkdoc(Document* d) {
  std::lock_guard<std::mutex> guard(lexchainlock());
  Document* p = d;
  while (p->next != d) p = p->next;
  // The walk did not move, so this was the sole document and the ring becomes empty.
  if (p == d) {
    rp->currentDocument = nullptr;
  } else {
    p->next = d->next;
    if (rp->currentDocument == d) rp->currentDocument = d->next;
  }
}

namespace {
// Every freed pointer is reset to null, so the lists can be filled again after a reset.
void freeList(Document* d) {
  for (SymbolEntry* s = d->symbolList; s;) {
    SymbolEntry* next = s->next;
    std::free(s->name);
    std::free(s);
    s = next;
  }
  d->symbolList = nullptr;
  std::free(d->symbolStarts);
  d->symbolStarts = nullptr;
  std::free(d->symbolTable);
  d->symbolTable = nullptr;
  for (SynonymEntry* s = d->synonyms; s;) {
    SynonymEntry* next = s->next;
    std::free(s->name);
    std::free(s->replacement);
    std::free(s);
    s = next;
  }
  d->synonyms = nullptr;
}

// The old string goes before the new one is copied, so the text passed in must not point into the
// field's own value. Null clears the field.
void setText(char** field, const char* text) {
  std::free(*field);
  *field = text ? lexstrdup(text) : nullptr;
}

}  // namespace

// Takes a document that never reached the chain apart again.
static void discardDocument(Document* d) {
  // Nothing here touches the ring, so a document that was already linked must be unlinked first.
  for (DocView* v = d->views; v;) {
    DocView* next = v->next;
    std::free(v->viewName);
    std::free(v);
    v = next;
  }
  for (Element* e = d->top; e;) {
    Element* next = e->next;
    lexdestroyelem(e);
    e = next;
  }
  lexrunsfree(d);
  lexvisiblenumbersgone(d);
  MemDeleteWorkSpace(d->workspace);
  delete d->accessSemaphore;
  std::free(d->name);
  std::free(d);
}

// Returns 1, or a negative code after taking apart whatever was built. The record starts zeroed,
// so discardDocument finds null in each part not yet made.
extern "C" int lexnewdoc(const char* name, int windowFlag, ViewWindow* hostWindow, int hostFlag) {
  auto* d = static_cast<Document*>(std::calloc(1, sizeof(Document)));
  if (!d) {
    const char* ins[] = {"QLGODOC"};
    lexmsgn(nullptr, 321, 1, ins);
    return -8;
  }
  d->name = lexstrdup(name ? name : "");
  if (!d->name) {
    std::free(d);
    const char* ins[] = {"QLGODOC"};
    lexmsgn(nullptr, 321, 1, ins);
    return -8;
  }
  d->docNum = ++rp->lastDocumentNumber;

  d->profileStages = 0x1D;
  d->docOptions = DOC_NOELEMENTS | DOC_AUTOSYMBOLS | DOC_CREATED;
  d->docOptions3 = DOC3_PREFIXASCENDING;
  // A new file is written with LF alone; LOAD gives a document the line ends of its file.
  d->lineBreakMode = 3;
  d->textMode = 0;
  d->autosaveIdleSeconds = 2;
  d->autosaveCount = 50;
  d->autosaveMinutes = 5;
  d->autosaveDeadline = lextime() + 300;
  d->textLimit = LEX_TEXTMAX;
  d->limitError = 0;
  d->lastLimitResult = 0;
  d->prefixModulus = 1;
  d->tabInterval = 8;
  d->padCharacter = ' ';

  int rc = initview(d, nullptr, "", windowFlag, hostWindow, hostFlag);
  if (rc < 0) {
    discardDocument(d);
    return rc;
  }
  DocView* view = d->views;
  d->findHistorySize = 10;
  d->root = rp;

  d->workspace = MemCreateWorkSpace(102400, 102400);
  d->accessSemaphore = new (std::nothrow) std::timed_mutex;
  if (!d->workspace || !d->accessSemaphore) {
    discardDocument(d);
    return -8;
  }

  // Linking waits until the workspace and the semaphore exist, because from here on other threads
  // can find the document and ask for its lock.
  lexlinkdoc(d);

  // The top sentinel, inserted as INSERT does: it becomes the view's current element.
  rc = lexinsert2("(Empty)", view, nullptr, 0, nullptr, 1);
  if (rc < 0) {
    lexmsgn(view, 80, 0, nullptr);
    lexunlinkdoc(d);
    discardDocument(d);
    return rc;
  }
  view->currentElement = d->top;
  view->cursorColumn = view->cursorPosition = 1;

  if (modelhooks.newDocumentDefaults)
    modelhooks.newDocumentDefaults(view);
  else
    lexdocreset(view, 1);
  return 1;
}

// Empties the document and restores default settings. Undo recording is off while the elements go,
// so their removal is not kept as a change. A nonzero newFlag skips the ending of extensions.
void lexdocreset(DocView* view, int newFlag) {
  Document* d = view->document;
  int recording = 0;
  if (d->undoStore) {
    recording = undorecordingon(d->undoStore);
    undosetrecording(d->undoStore, 0);
  }
  // The bit is lifted only in this view and only for the removal of the elements, then put back as
  // it was.
  uint16_t readOnlyFile = view->viewFlags & VIEW_READONLYFILE;
  view->viewFlags &= ~VIEW_READONLYFILE;
  int16_t limitError = d->limitError;
  d->limitError = 2;

  for (Element* e = d->top; e;) {
    // The successor is read first, because the element may be gone after the call.
    Element* next = e->next;
    if (lexisshow(e))
      qlEleScrap(view, e, 0);
    else
      lexclearelem(view, e);
    e = next;
  }

  d->limitError = limitError;
  view->viewFlags |= readOnlyFile;
  if (d->undoStore) {
    undodropopen(d->undoStore);
    undosetrecording(d->undoStore, recording);
  }

  for (DocView* v = d->views; v; v = v->next) lexraise(v, REFRESH_VIEW);
  lexfreeparsequeue(d);

  if (!newFlag) {
    // Extensions are ended before their slots are freed, while the workspace that holds the slots
    // still exists.
    lexhookextensionsend(d);
    if (d->extensionSlots) {
      MemFree(d->workspace, d->extensionSlots);
      d->extensionSlots = nullptr;
    }
  }

  freeList(d);
  std::free(d->tabStops);
  d->tabStops = nullptr;
  d->tabInterval = 8;
  for (int i = 0; i < LEX_CLASSES; ++i) {
    std::free(d->classNames[i]);
    d->classNames[i] = nullptr;
  }
  d->classCount = 1;
  d->classNames[0] = lexstrdup("DATA");
  setText(&d->docType, " ");
  setText(&d->profileName, "");
  setText(&d->parserName, "");
  setText(&d->parserParms, "");
  setText(&d->fullParseCommand, nullptr);
  setText(&d->autostopCommand, nullptr);
  setText(&d->dbcsNoStart, nullptr);
  setText(&d->dbcsNoEnd, nullptr);
  setText(&d->gmlFonts, "ABCEIJMQRSTX-!");
  setText(&d->allArgument, nullptr);

  // The menu list is the editor window's; it makes a new empty one when it attaches.
  for (CommandTextNode* n = d->popupInitCommands; n;) {
    CommandTextNode* next = n->next;
    std::free(n->text);
    std::free(n);
    n = next;
  }
  d->popupInitCommands = nullptr;
  for (ActionDefinition* a = d->actionDefinitions; a;) {
    ActionDefinition* next = a->next;
    std::free(a->command);
    std::free(a);
    a = next;
  }
  d->actionDefinitions = nullptr;

  // Each key starts out mapped to itself in both tables: key 5 gets action 5.
  for (int i = 0; i < LEX_KEYS; ++i) d->keyActions[i] = d->prefixKeyActions[i] = static_cast<int16_t>(i);
  d->padCharacter = ' ';
  d->layoutGeneration = 1;
  d->layoutGenerationShown = 0;
  set_default_wordchars(d);
  d->docOptions4 |= DOC4_FILTERS;

}

// Always returns 0; a failed save is only reported in a box. DOC_AUTOSAVING stops a second
// autosave from starting inside the first.
extern "C" int lexautosave(Document* d) {
  if ((d->docOptions & DOC_NOELEMENTS) || (d->docOptions & DOC_AUTOSAVING)) return 0;
  DocView* view = d->views;
  if (!view) return 0;
  if (!d->autoName) {
    lexmsgn(view, 155, 0, nullptr);
    return 0;
  }
  view->checkpointElement = nullptr;
  if (modelhooks.checkpoint) modelhooks.checkpoint(view);
  lextrig("", view, view->currentElement);

  // Read after the checkpoint and the trigger, so changes they make are included. The count is put
  // back after the save, so an autosave does not alter the document's count of changes.
  int32_t changes = d->changeCount;
  uint16_t readOnly = view->viewFlags & VIEW_READONLY;
  view->viewFlags |= VIEW_READONLY;
  d->docOptions |= DOC_AUTOSAVING;

  std::string line = lexgetm(156);
  line += ' ';
  line += d->autoName;
  lexmsg(view, line.c_str());

  std::string name;
  // A name with a blank is quoted to stay one argument of the save command.
  bool quote = std::strchr(d->autoName, ' ') != nullptr;
  if (quote) name.push_back('"');
  name.append(d->autoName);
  if (quote) name.push_back('"');
  // Without a save hook the result is -10, which is reported below like any other failure.
  int rc = modelhooks.save ? modelhooks.save(view, name.c_str()) : -10;

  // SAVE and the exit are commands and an extension: either may end the document.
  if (rp->autosaveExitCommand && lexviewalive(view)) {
    std::string exit = rp->autosaveExitCommand;
    // Splits at the first blank: "KEEP a b" gives the word KEEP and the rest "a b"; without a
    // blank the whole text is the word and the rest is empty.
    size_t blank = exit.find(' ');
    std::string word = exit.substr(0, blank);
    std::string rest = blank == std::string::npos ? "" : exit.substr(blank + 1);
    lexhookextension(word.c_str(), rest.c_str(), view, view->currentElement);
  }
  // With the view gone the document may be gone too, so neither is touched again.
  if (!lexviewalive(view)) return 0;

  // Only the read-only bit returns to its earlier state; other flags changed during the save stay.
  view->viewFlags = static_cast<uint16_t>((view->viewFlags & ~VIEW_READONLY) | readOnly);
  d->changeCount = changes;
  d->autosaveChangeBase = changes < 0 ? -changes : changes;
  // The next interval counts from the end of this save. With zero or negative minutes the old
  // deadline stays.
  if (d->autosaveMinutes > 0) d->autosaveDeadline = lextime() + 60 * d->autosaveMinutes;

  uint8_t imm = rp->flags & ROOT_MSGIMM;
  rp->flags |= ROOT_MSGIMM;
  if (rc != 0) {
    char code[16];
    std::snprintf(code, sizeof code, "%d", rc);
    const char* ins[] = {code};
    char text[1024];
    qulgetm(159, text, 1, ins);
    rp->dialogUpCount++;
    qullogmsg(text);
    lexhookbox("Editor", text);
    rp->dialogUpCount--;
  }
  // Cleared only after the failure box has closed, so no other autosave of this document starts
  // while it is up.
  d->docOptions &= ~DOC_AUTOSAVING;
  rp->flags = static_cast<uint8_t>((rp->flags & ~ROOT_MSGIMM) | imm);
  return 0;
}
