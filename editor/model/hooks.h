#pragma once
// The model's calls upward: the text model sits below the command language, the screen, the
// window and the extension binding, yet some of its steps run a command, tell an extension or
// free what a layer above keeps in a document. It reaches them only through this table, which
// lexinit fills from the layers above (the command language fills its own entries). An entry left empty (a program that
// links the model alone) makes the step do nothing: a command answers -10, as an unknown one.
#include "quiledit/records.h"

struct ModelHooks {
  // ---- the command language -----------------------------------------------------------------
  int (*call)(DocView* view, const char* word, const char* parameters);  // one command (lexcall)
  int (*run)(DocView* view, const char* line);       // a line with synonyms (qlqli)
  int (*runPlain)(DocView* view, const char* line);  // a line without synonyms (qlqlr)
  // A checkpoint of the view's changes (CHECK) and the SAVE of an auto-save file.
  void (*checkpoint)(DocView* view);
  int (*save)(DocView* view, const char* name);
  // Whether a parser name is one of the built-in parser commands (with `withQlr`, QLR too);
  // others are extensions.
  bool (*builtinParser)(const char* name, bool withQlr);
  // The settings and keys of a new document (SET lines), after the model has reset it.
  void (*newDocumentDefaults)(DocView* view);
  // The recorder of keystrokes into a document that ends: stopped before, resumed after.
  bool (*pauseRecording)(Document* document);
  void (*resumeRecording)(Document* document, bool wasRecording);
  // What FIND and SET keep in a document.
  void (*forgetFoundElement)(Document* document, Element* element);
  void (*freeFindHistory)(DocView* view);
  void (*freeSettings)(Document* document);
  // The end of the settings store, when the engine ends.
  void (*endSettings)();
  // Message boxes: a text with a title, and editor message `number` with OK.
  int (*showBox)(const char* title, const char* text);
  int (*showMessageBox)(DocView* view, int number);

  // ---- the screen ---------------------------------------------------------------------------
  void (*freeRows)(DocView* view);
  // The stream-block check before a view is shown (blockfollow).
  void (*blockFollow)(DocView* view);

  // ---- the window ---------------------------------------------------------------------------
  void (*closeEventWindow)(int force);
  // Sounds the alarm; and posts command 341 (close session) to the event window. Both stay
  // empty until the editor window fills them.
  void (*soundAlarm)(int tone, int duration);
  void (*closeSession)();
  // Runs the work on the window thread and returns after it has run (lexrunonwindow); false
  // when it could not run there.
  bool (*onWindowThread)(void (*work)(void*), void* context);
  // On the window thread: runs for a moment what other threads handed to it and answers true;
  // false elsewhere (that thread may simply block).
  bool (*serveWindow)();
  // The window's steps at the start of every screen refresh and at its end (the refreshed view).
  void (*refreshStart)();
  void (*refreshEnd)(DocView* view);

  // ---- the extension binding ----------------------------------------------------------------
  int (*extensionCommand)(const char* word, const char* parameters, DocView* view,
                          Element* element);  // loxecmd2
  void (*extensionsEnd)(Document* document);  // loxecmdterm
  // Drops what extensions showed for the element (EditRemoveMessage).
  void (*removeMessages)(DocView* view, Element* element);
  // The command word of an extension module for QUERY.
  void (*extensionCommandName)(char* buffer, size_t size);  // loxqecmd

  // ---- the files: the document and view switches ----------------------------------------------
  // (LOAD, SAVE, SAVEALL and QL are commands the files install in the command table.)
  int (*godoc)(DocView* view, const char* parameters, int activate);
  int (*goview)(DocView* view, const char* parameters);
  // Runs a command as if the user had typed it: "=" repeats it, the recall ring may keep it
  // (qulissuecmd).
  int (*issueTyped)(DocView* view, const char* word, const char* parameters);
  // Sets or clears the document's changed mark and rebuilds its views' titles (lexsetchanged).
  void (*setChanged)(DocView* view, int changed);
  // Rebuilds the view's window title (qulsettitle).
  int (*setTitle)(DocView* view);
  // The screen metrics answer of QUERY SCREEN, at most 128 bytes (qulwindowmetrics).
  void (*windowMetrics)(char* buffer, DocView* view);
  // True for a view shown whose ring window is made only when first needed (a batch run
  // without a display): it counts as a view with a window. None: no view waits for one.
  bool (*windowPending)(const DocView* view);

  // ---- the menus ----------------------------------------------------------------------------
  // A view made as a copy of another view of its document takes that view's menu item states.
  void (*copyViewMenus)(DocView* view, const DocView* source);
};

extern ModelHooks modelhooks;

// Runs one command through the table: -10 when no command language is linked.
inline int lexhookcall(DocView* view, const char* word, const char* parameters) {
  return modelhooks.call ? modelhooks.call(view, word, parameters) : -10;
}
inline int lexhookrun(DocView* view, const char* line) {
  return modelhooks.run ? modelhooks.run(view, line) : -10;
}
inline int lexhookrunplain(DocView* view, const char* line) {
  return modelhooks.runPlain ? modelhooks.runPlain(view, line) : -10;
}
inline int lexhookextension(const char* word, const char* parameters, DocView* view,
                            Element* element) {
  return modelhooks.extensionCommand ? modelhooks.extensionCommand(word, parameters, view, element)
                                     : -10;
}
inline void lexhookextensionsend(Document* document) {
  if (modelhooks.extensionsEnd) modelhooks.extensionsEnd(document);
}
// The model's work on the editor's records that another thread starts (the end of a document
// lock): on the window thread when the window layer is linked, else at once.
inline bool lexhookonwindow(void (*work)(void*), void* context) {
  if (modelhooks.onWindowThread) return modelhooks.onWindowThread(work, context);
  work(context);
  return true;
}
inline int lexhookbox(const char* title, const char* text) {
  return modelhooks.showBox ? modelhooks.showBox(title, text) : 0;
}
