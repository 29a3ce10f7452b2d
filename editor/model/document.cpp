// Documents: creation, the circular document chain, the document defaults (built-in synonyms,
// key actions and accelerators) and autosave.
#include "internal.h"
#include "commands/interpreter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

extern "C" std::mutex& lexchainlock() {
  static std::mutex* m = new std::mutex;
  return *m;
}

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

namespace {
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

void setText(char** field, const char* text) {
  std::free(*field);
  *field = text ? lexstrdup(text) : nullptr;
}

const char* const kDefaultSettings[] = {
    "SYNONYM./ FIND EMPHASIS ANY ", "SYNONYM.' FIND EMPHASIS ASIS ",
    "SYNONYM.-/ FIND EMPHASIS UP ANY ", "SYNONYM.-' FIND EMPHASIS UP ASIS ",
    "SYNONYM.: FIND EMPHASIS NOSAVE ELEMENT ", "SYNONYM.; MULT ;", "SYNONYM.. MARK FIND ",
    "SYNONYM... MARK SET ", "SYNONYM.? HELP", "SYNONYM.SELECT 3 BLOCK SET ELEMENT",
    "SYNONYM.BOTTOM 3 BOTTOM", "SYNONYM.NEXT 1 NEXT", "SYNONYM.PREV 1 PREV",
    "SYNONYM.QQUIT 2 QQUIT", "SYNONYM.QUERY 1 QUERY", "SYNONYM.CHANGE 1 CHANGE",
    "SYNONYM.SHOWFONT SHWFNT", "SYNONYM.DIFF COMPARE", "SYNONYM.E QL",
    "SYNONYM.NEWLINE PRIMITIVE NEWLINE", "SYNONYM.SPLITLINE MULT ;SPLITJOIN SPLIT;PRIMITIVE NEWLINE",
    "SYNONYM.OPENLINE MULT ;PRIMITIVE ENDLINE;SPLITJOIN SPLIT;PRIMITIVE NEWLINE",
    "SYNONYM.DELETE1 PRIMITIVE DELETECHAR", "SYNONYM.DELETE2 CUADEL",
    "SYNONYM.DELETE3 PRIMITIVE TRUNCATE", "SYNONYM.BACK1 PRIMITIVE RUBOUT", "SYNONYM.BACK2 CUABS",
    "SYNONYM.CD SET DIRECTORY ", "AUTOCHECK ON", "NOBLANKS ON"};

const char* const kDefaultKeys[] = {
    "ACTION.F2 OPENCLOSE", "ACCELERATOR.QK_CLOSEVIEW F3", "ACTION.F4 BLOCK COPY CLEAR",
    "ACTION.F5 BLOCK MOVE CLEAR", "ACTION.F6 =", "ACTION.F7 SCROLL SCREEN UP",
    "ACTION.F8 SCROLL SCREEN DOWN", "ACCELERATOR.QK_SHELL F9", "ACTION.F12 FOCUS",
    "ACTION.S-F7 SCROLL SCREEN LEFT", "ACTION.S-F8 SCROLL SCREEN RIGHT",
    "ACCELERATOR.QK_ISSUECMD ESC", "ACTION.BUTTON1DOUBLE MULT ;PRIMITIVE SETCURSOR;PRIMITIVE SELECTWORD",
    "ACTION.BUTTON1DOWN MULT ;PRIMITIVE SETCURSOR;PRIMITIVE SETPOINTER",
    "ACTION.BUTTON1DRAG PRIMITIVE SELECTDRAG", "ACTION.BUTTON2UP POPUP",
    "ACTION.S-BUTTON1DOWN PRIMITIVE SELECTDRAG", "ACTION.S-BUTTON1DRAG PRIMITIVE SELECTDRAG",
    "ACTION.C-BUTTON1DOWN MULT ;PRIMITIVE SETCURSOR;PRIMITIVE SETPOINTER",
    "ACTION.C-BUTTON1DOUBLE MULT ;PRIMITIVE SETCURSOR;BLOCK CLEAR;BLOCK SET ELEMENT",
    "ACTION.C-BUTTON1DRAG PRIMITIVE SELECTDRAG",
    "ACTION.A-BUTTON1DOWN MULT ;PRIMITIVE SETCURSOR;PRIMITIVE SETPOINTER",
    "ACTION.A-BUTTON1DOUBLE MULT ;PRIMITIVE SETCURSOR;BLOCK CLEAR;BLOCK SET RECTANGLE",
    "ACTION.A-BUTTON1DRAG PRIMITIVE SELECTDRAG", "ACTION.C-A-BUTTON1DOWN BLOCK CLEAR",
    "ACCELERATOR.QK_MARKCHAR A-B", "ACCELERATOR.QK_COPY A-C", "ACCELERATOR.QK_DELETE A-D",
    "ACCELERATOR.QK_LOWER A-I", "ACTION.A-J SPLITJOIN JOIN", "ACCELERATOR.QK_UPPER A-K",
    "ACCELERATOR.QK_MARKLINE A-L", "ACCELERATOR.QK_MOVE A-M", "ACCELERATOR.QK_QUICKMARK A-Q",
    "ACCELERATOR.QK_MARKRECT A-R", "ACTION.A-S SPLITJOIN SPLIT", "ACTION.A-T PRIMITIVE TOPLINE",
    "ACCELERATOR.QK_UNMARK A-U", "ACTION.A-Y BLOCK FIND", "ACCELERATOR.QK_OVERLAY A-Z",
    "ACCELERATOR.QK_START A-UP", "ACCELERATOR.QK_END A-DOWN", "ACTION.A-INS SET INSERTING AFTER",
    "ACCELERATOR.QK_NEXTINRING A-RIGHT", "ACCELERATOR.QK_PREVINRING A-LEFT",
    "ACCELERATOR.QK_SHOWALL C-A", "ACCELERATOR.QK_FINDCHANGE C-F", "ACCELERATOR.QK_FILTER C-I",
    "ACCELERATOR.QK_JUMP C-J", "ACCELERATOR.QK_LINE C-L", "ACCELERATOR.QK_FINDNEXT C-N",
    "ACCELERATOR.QK_FINDPREV C-U", "ACCELERATOR.QK_OPENEDIT C-O", "ACCELERATOR.QK_SETQUICK C-Q",
    "ACCELERATOR.QK_SAVE C-S", "ACTION.C-T PRIMITIVE SELECTWORD", "ACTION.C-Y DUP",
    "ACCELERATOR.QK_CLIPCUT C-X", "ACCELERATOR.QK_CLIPCOPY C-C", "ACCELERATOR.QK_UNDO C-Z",
    "ACCELERATOR.QK_REDO C-S-Z", "ACCELERATOR.QK_CLIPPASTE C-V", "ACCELERATOR.QK_PRINT C-P",
    "ACTION.C-INS QK_CLIPCOPY", "ACTION.S-DEL QK_CLIPCUT", "ACTION.S-INS QK_CLIPPASTE",
    "ACTION.A-BACKSPACE QK_UNDO", "ACTION.C-BACKSPACE DELETE", "ACTION.C-DEL PRIMITIVE TRUNCATE",
    "ACTION.C-END BOTTOM", "ACTION.C-HOME TOP", "ACTION.C-LEFT PRIMITIVE WORDLEFT",
    "ACTION.C-PGDN SCROLL SCREEN RIGHT", "ACTION.C-PGUP SCROLL SCREEN LEFT",
    "ACTION.C-RIGHT PRIMITIVE WORDRIGHT", "ACTION.S-DOWN PRIMITIVE SELECTDOWN",
    "ACTION.S-END PRIMITIVE SELECTEND", "ACTION.S-HOME PRIMITIVE SELECTHOME",
    "ACTION.S-LEFT PRIMITIVE SELECTLEFT", "ACTION.S-PGDN PRIMITIVE SELECTPAGEDOWN",
    "ACTION.S-PGUP PRIMITIVE SELECTPAGEUP", "ACTION.S-RIGHT PRIMITIVE SELECTRIGHT",
    "ACTION.S-UP PRIMITIVE SELECTUP", "ACTION.C-S-BACKSPACE PRIMITIVE DELETEWORD",
    "ACTION.C-S-DOWN PRIMITIVE SELECTWORDDOWN", "ACTION.C-S-END PRIMITIVE SELECTFILEEND",
    "ACTION.C-S-HOME PRIMITIVE SELECTFILEHOME", "ACTION.C-S-LEFT PRIMITIVE SELECTWORDLEFT",
    "ACTION.C-S-PGDN PRIMITIVE SELECTPAGERIGHT", "ACTION.C-S-PGUP PRIMITIVE SELECTPAGELEFT",
    "ACTION.C-S-RIGHT PRIMITIVE SELECTWORDRIGHT", "ACTION.C-S-UP PRIMITIVE SELECTWORDUP",
    "ACCELERATOR.QK_NEXTRING C-A-RIGHT", "ACCELERATOR.QK_PREVRING C-A-LEFT",
    "ACTION.ENTER SPLITLINE", "ACTION.C-ENTER OPENLINE", "ACTION.A-ENTER PREFIXPROCESS",
    "ACTION.S-ENTER NEWLINE", "ACTION.BACKSPACE BACK2", "ACTION.S-BACKSPACE BACK2",
    "ACTION.DEL DELETE2"};
}  // namespace

// The SET lines the document defaults and key defaults run, in order (for the tests and the
// SET module, which owns what they do).
const char* const* lexdefaultsettings(size_t* count) {
  *count = sizeof kDefaultSettings / sizeof *kDefaultSettings;
  return kDefaultSettings;
}
const char* const* lexdefaultkeys(size_t* count) {
  *count = sizeof kDefaultKeys / sizeof *kDefaultKeys;
  return kDefaultKeys;
}

// Takes a document that never reached the chain apart again.
static void discardDocument(Document* d) {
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
  MemDeleteWorkSpace(d->workspace);
  delete d->accessSemaphore;
  std::free(d->name);
  std::free(d);
}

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
  d->lineBreakMode = 1;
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

  lexlinkdoc(d);

  // The top sentinel, inserted as INSERT does: it becomes the view's current element.
  rc = lexinsert2("(Empty)", view, nullptr, 0, nullptr, 1);
  if (rc < 0) {
    lexmsgn(view, 80, 0, nullptr);
    {
      std::lock_guard<std::mutex> guard(lexchainlock());
      Document* p = d;
      while (p->next != d) p = p->next;
      if (p == d) {
        rp->currentDocument = nullptr;
      } else {
        p->next = d->next;
        rp->currentDocument = d->next;
      }
    }
    discardDocument(d);
    return rc;
  }
  view->currentElement = d->top;
  view->cursorColumn = view->cursorPosition = 1;

  lexdocdefaults(view, 1);
  lexcall(view, "SET", "PREFIXDISPLAYFORMAT 99999");
  lexcall(view, "SET", "PREFIXPROTECT ON");
  return 1;
}

extern "C" void lexdocdefaults(DocView* view, int newFlag) {
  Document* d = view->document;
  int recording = 0;
  if (d->undoStore) {
    recording = undorecordingon(d->undoStore);
    undosetrecording(d->undoStore, 0);
  }
  uint16_t readOnlyFile = view->viewFlags & VIEW_READONLYFILE;
  view->viewFlags &= ~VIEW_READONLYFILE;
  int16_t limitError = d->limitError;
  d->limitError = 2;

  for (Element* e = d->top; e;) {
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

  for (DocView* v = d->views; v; v = v->next) lexraise(v, 4);
  lexfreeparsequeue(d);

  if (!newFlag) {
    loxecmdterm(d);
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

  for (int i = 0; i < LEX_KEYS; ++i) d->keyActions[i] = d->prefixKeyActions[i] = static_cast<int16_t>(i);
  d->padCharacter = ' ';
  d->layoutGeneration = 1;
  d->layoutGenerationShown = 0;
  set_default_wordchars(d);
  d->docOptions4 |= DOC4_FILTERS;

  for (const char* line : kDefaultSettings) lexcall(view, "SET", line);
  lexkeydefaults(view);
}

extern "C" void lexkeydefaults(DocView* view) {
  Document* d = view->document;
  // Command actions go first; each is removed as setting its key to the empty text removes it.
  while (ActionDefinition* a = d->actionDefinitions) {
    d->actionDefinitions = a->next;
    int key = a->key;
    if (key >= 0 && key < LEX_KEYS) {
      if (a->prefixArea)
        d->prefixKeyActions[key] = static_cast<int16_t>(key);
      else
        d->keyActions[key] = static_cast<int16_t>(key);
    }
    std::free(a->command);
    std::free(a);
  }
  for (const char* line : kDefaultKeys) lexcall(view, "SET", line);
  if (fVant) {
    lexcall(view, "SET", "ACCELERATOR.QK_OPENBROWSE C-B");
    lexcall(view, "SET", "ACCELERATOR.QK_ERRORLIST C-E");
  }
}

extern "C" int lexautosave(Document* d) {
  if ((d->docOptions & DOC_NOELEMENTS) || (d->docOptions & DOC_AUTOSAVING)) return 0;
  DocView* view = d->views;
  if (!view) return 0;
  if (!d->autoName) {
    lexmsgn(view, 155, 0, nullptr);
    return 0;
  }
  view->checkpointElement = nullptr;
  lexcall(view, "CHECK", "");
  lextrig("", view, view->currentElement);

  int32_t changes = d->changeCount;
  uint16_t readOnly = view->viewFlags & VIEW_READONLY;
  view->viewFlags |= VIEW_READONLY;
  d->docOptions |= DOC_AUTOSAVING;

  std::string line = lexgetm(156);
  line += ' ';
  line += d->autoName;
  lexmsg(view, line.c_str());

  std::string name;
  bool quote = std::strchr(d->autoName, ' ') != nullptr;
  if (quote) name.push_back('"');
  name.append(d->autoName);
  if (quote) name.push_back('"');
  int rc = lexcall(view, "SAVE", name.c_str());

  // SAVE and the exit are commands and an extension: either may end the document.
  if (rp->autosaveExitCommand && lexviewalive(view)) {
    std::string exit = rp->autosaveExitCommand;
    size_t blank = exit.find(' ');
    std::string word = exit.substr(0, blank);
    std::string rest = blank == std::string::npos ? "" : exit.substr(blank + 1);
    loxecmd2(word.c_str(), rest.c_str(), view, view->currentElement);
  }
  if (!lexviewalive(view)) return 0;

  view->viewFlags = static_cast<uint16_t>((view->viewFlags & ~VIEW_READONLY) | readOnly);
  d->changeCount = changes;
  d->autosaveChangeBase = changes < 0 ? -changes : changes;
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
    lexmsgbox("Editor", text);
    rp->dialogUpCount--;
  }
  d->docOptions &= ~DOC_AUTOSAVING;
  rp->flags = static_cast<uint8_t>((rp->flags & ~ROOT_MSGIMM) | imm);
  return 0;
}
