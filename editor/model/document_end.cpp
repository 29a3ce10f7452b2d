// The end of a document (QQUIT) and of the whole engine (lexdie).
#include "internal.h"
#include "hooks.h"
#include "quiledit/mark.h"
#include "quiledit/undo.h"
#include "platform/system/file_write.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {
std::atomic<bool> processEnding{false};

template <class T, class F>
void freeList(T*& head, F freeNode) {
  while (T* n = head) {
    head = n->next;
    freeNode(n);
  }
}

void freeText(char*& t) {
  std::free(t);
  t = nullptr;
}

void freeView(DocView* v) {
  // Its rows and its place in the refresh go too: a later view at the same address must never
  // be painted through this view's window.
  if (modelhooks.freeRows) modelhooks.freeRows(v);
  for (char** t : {&v->viewName, &v->viewHelp, &v->prefixDisplayFormat.text, &v->rulerText,
                   &v->failedCommand, &v->allArgument, &v->windowTitle, &v->elementChangeExit})
    freeText(*t);
  std::free(v->fieldStops);
  std::free(v);
}

void freeSettings(Document* d) {
  freeList(d->synonyms, [](SynonymEntry* s) {
    std::free(s->name);
    std::free(s->replacement);
    std::free(s);
  });
  freeList(d->symbolList, [](SymbolEntry* s) {
    std::free(s->name);
    std::free(s);
  });
  std::free(d->symbolStarts);
  d->symbolStarts = nullptr;
  std::free(d->symbolTable);
  d->symbolTable = nullptr;
  freeList(d->actionDefinitions, [](ActionDefinition* a) {
    std::free(a->command);
    std::free(a);
  });
  freeList(d->popupInitCommands, [](CommandTextNode* n) {
    std::free(n->text);
    std::free(n);
  });
  while (d->documentVariables) lexdelvar(d->documentVariables);
  freeList(d->pendingDeletes, [](ElementNode* n) { std::free(n); });
  for (int i = 0; i < LEX_CLASSES; ++i) freeText(d->classNames[i]);
  d->classCount = 0;
  std::free(d->tabStops);
  d->tabStops = nullptr;
  for (char** t : {&d->docType, &d->parserName, &d->parserParms, &d->dbcsNoStart, &d->dbcsNoEnd,
                   &d->creatingCommand, &d->deletingCommand, &d->autostopCommand,
                   &d->markDeleteExit, &d->markDirtyExit, &d->gmlFonts, &d->fullParseCommand,
                   &d->prefixFormat, &d->prefixDefaultText, &d->allArgument, &d->projectName,
                   &d->profileName, &d->afterMark, &d->stampFile})
    freeText(*t);
  d->afterMarkLength = 0;
}
}  // namespace

// One view that ends while its document stays: already unlinked from the document's views.
void lexdestroyview(DocView* v) {
  if (!v) return;
  lexvisiblecountgone(v);
  freeView(v);
}

#if defined(__SANITIZE_ADDRESS__)
#define VANT_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANT_LEAK_CHECKED 1
#endif
#endif

void lexsetprocessending() {
#ifdef VANT_LEAK_CHECKED
  // The leak check at the process's end counts what is left: under it, everything is freed.
  return;
#else
  processEnding.store(true);
#endif
}

void lexfreedocument(Document* d) {
  if (!d) return;
  DocView* view = d->views;
  if (d->undoStore) undodeletestore(d);
  d->undoStore = nullptr;  // the elements below are freed here, never handed to a store
  // The parse queue and the marks point into the elements and clear bits in them: they go while
  // the elements are still there.
  lexfreeparsequeue(d);
  lexfreemarks(d);
  // The nodes go back to the pool a batch at a time, each batch under one lock; when the
  // process is ending, the pool goes with it.
  Element* batch[256];
  int held = 0;
  for (Element* e = processEnding.load(std::memory_order_relaxed) ? nullptr : d->top; e;) {
    Element* next = e->next;
    lexreleaseelem(e);
    batch[held++] = e;
    if (held == 256) {
      ElemNewList::pool().give(batch, held);
      held = 0;
    }
    e = next;
  }
  ElemNewList::pool().give(batch, held);
  d->top = d->bottom = nullptr;
  d->elementCount = 0;
  lexrunsfree(d);
  lexvisiblenumbersgone(d);
  d->docOptions |= DOC_NOELEMENTS;

  if (view && modelhooks.freeFindHistory) modelhooks.freeFindHistory(view);
  if (modelhooks.freeSettings) modelhooks.freeSettings(d);
  freeSettings(d);
  freeText(d->autoName);

  delete d->accessSemaphore;
  d->accessSemaphore = nullptr;
  freeList(d->views, freeView);
  // Still here when a lock was counted at the unlock that ends the document, or never locked.
  if (d->workspace) MemDeleteWorkSpace(d->workspace);
  freeText(d->name);
  std::free(d);
}

extern "C" int lexqquit(Document* d) {
  if (!d || !rp) return -1;
  DocView* view = d->views;
  if (d->docOptions & DOC_PARSING) return -3;
  if (lexlockdoc(LOCK_DELETE, d) != 0) {
    lexmsgn(view, 515, 0, nullptr);
    return -3;
  }
  if (rp->macroLogDocument == d) rp->flags &= ~ROOT_TRACE;
  // A recording into this document is stopped now and goes on into the file once it is gone.
  const bool wasRecording = modelhooks.pauseRecording && modelhooks.pauseRecording(d);

  lexfreeparsequeue(d);
  lexhookextensionsend(d);
  if (d->fileData && view) lexhookextension("VANT", "C", view, view->currentElement);

  if (rp->blockDocument == d) {
    rp->blockDocument = nullptr;
    rp->blockType = 0;
    rp->blockFirst = rp->blockLast = nullptr;
    rp->blockView = nullptr;
  }
  // The autosave file goes with its document; a name that is no file of ours (a device, a
  // pipe) is never removed.
  if (d->autoName) platform::system::removeOwnFile(d->autoName);

  lexunlockdoc(LOCK_DELETE, d);
  // A thread that asked for the document while it was held for deletion is still counted and
  // waits on its access lock or is about to give the count back: it finds the document deleted
  // and leaves at once. The record and its lock stay until it has gone; no new one can come, as
  // the document is out of the chain.
  for (;;) {
    {
      std::lock_guard<std::mutex> chain(lexchainlock());
      if (d->lockCount <= 0) break;
    }
    std::this_thread::yield();
  }
  lexfreedocument(d);
  if (modelhooks.resumeRecording) modelhooks.resumeRecording(d, wasRecording);

  if (rp->macroLogDocument == d) rp->macroLogDocument = nullptr;
  if (modelhooks.closeEventWindow) modelhooks.closeEventWindow(0);
  return 0;
}

extern "C" void lexdie() {
  if (modelhooks.endSettings) modelhooks.endSettings();
  if (!rp) return;
  for (char** t : {&rp->currentCommandWord, &rp->lastCommand, &rp->lastCommandWord,
                   &rp->lastFind, &rp->libraryPath, &rp->linereadText, &rp->macroLogName,
                   &rp->macroLogDirectory})
    freeText(*t);
  while (rp->globalVariables) lexdelvar(rp->globalVariables);
  if (RecallNode* first = rp->recallCurrent) {
    RecallNode* n = first;
    do {
      RecallNode* next = n->next;
      std::free(n->text);
      std::free(n);
      n = next;
    } while (n && n != first);
  }
  std::free(rp);
  rp = nullptr;
}
