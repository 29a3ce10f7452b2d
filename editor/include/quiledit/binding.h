#pragma once
// The engine's side of extensions, document locks, the end of documents and of the editor, and
// the calls that other threads hand to the window thread. Plug-ins use quiledit/extension.h.
#include "quiledit/extension.h"

#include <cstddef>

extern "C" {

// ---- extension binding ------------------------------------------------------------------
// Runs module `name` (a command word or parser name, never a path) for the view: -10 when it
// cannot be bound or its first call in the document fails, -8 out of storage, else its result.
int loxecmd2(const char* name, const char* parms, DocView* view, Element* element);
// Tells every linked module that a document ends.
void loxecmdterm(Document* document);
// UNLINK: 0, -1 not linked (message 141), -2 no name (message 78).
int loxunld(DocView* view, char* parms);
// Unlinks every module (the editor frame closes).
void loxunlinkall();
// Appends a blank and the name of each linked module to the text in `buffer` of `size` bytes
// (cut at the buffer's end).
void loxqecmd(char* buffer, size_t size);

// ---- document locks ---------------------------------------------------------------------
int lexlockdoc(int flags, Document* document);
int lexunlockdoc(int flags, Document* document);
// The calling thread's id as the locks record it.
uint32_t lexthreadid();
// The thread that holds the document exclusively, 0 when none (read from any thread).
uint32_t lexlockowner(const Document* document);

// ---- the end of a document and of the editor --------------------------------------------
int qlqquit(DocView* view, char* parms);  // QQUIT
// Ends a document: 0, or -3 when its parser runs or it is locked (message 515).
int lexqquit(Document* document);
void lexdie();

// ---- the event window (hwndQuilObject holds its handle) ---------------------------------
// Makes the event window on the calling thread, which becomes the editor's window thread;
// 0, or -1 when the window layer cannot make it.
int lexcreateeventwindow();
// Destroys the event window when no document is left (or at once with `force`).
void closeeventwindow(int force);
// hwndQuilObject as any thread reads it while the window thread makes or destroys the window.
void* lexeventhandle();
// Makes the view's document the current document and the view its current view.
void lexmakeviewcurrent(DocView* view);
// Commands and queries from any thread (on the window thread they run at once).
int uicommand(void* eventWindow, DocView** view, const char* word, const char* parms);
char* uiquery(void* eventWindow, DocView* view, Element* element, const char* name, char* buffer);
int postcommand(void* eventWindow, DocView* view, const char* word, const char* parms);
// Hands a text for the macro log to the window thread (at once when on it); 0, or -8.
int lexlogfromthread(const char* text);
// 1 on the editor's window thread (also when there is no event window).
int lexonwindowthread();
// Runs `work(context)` on the window thread and returns once it has run: at once there or when
// there is no event window, else handed over as the commands of other threads are. 0, or -8
// when the event window went before the work could run.
int lexrunonwindow(void (*work)(void*), void* context);
// On the window thread with an event window: handles the events waiting (at most a moment) and
// answers 1; else 0. For a wait there that other threads' handed-over work must not stand behind.
int lexservewindow();
// Set by the start-up when the editor runs as its own program.
extern int32_t qulstandalone;

}  // extern "C"
