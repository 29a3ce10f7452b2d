#ifndef QUILEDIT_EXTENSION_H
#define QUILEDIT_EXTENSION_H
// The editor's interface for extension plug-ins, in C (C11) or C++.
//
// A plug-in is a shared library that the editor binds by name the first time a command word it
// does not know is used: the word "LIST" loads "QXLIST" and, when there is none, "LIST" itself,
// as libqxlist.so or qxlist.so in the editor's library directory, then in the absolute
// directories of $VANT_PLUGIN_PATH (':'-separated), then in $XDG_DATA_HOME/vant/plugins; never
// from the system's library path. Build one with `pkg-config --cflags --libs vant-quiledit`.
// It exports one of two entry points:
//
//   extern "C" int QuilEntry(char* parms);          // kind 1: drives the editor with Quil*
//   extern "C" int LScompCall2(EditHandle* handle, uint16_t reason, Element* element,
//                              const char* parms, uint32_t* slot);   // kind 2: Edit*
//
// and optionally
//
//   extern "C" void QuilDocExit(uint32_t docNum);   // a document ends (either kind)
//   extern "C" int QuilExit(char* parms);           // kind 1: the module is unlinked
//
// A kind-1 module is called with the rest of the command line after the editor made the
// command's document and view current; the Quil* functions work on that current view. A kind-2
// module gets an EditHandle for the view and owns one 32-bit word per document (`slot`):
// 0xFFFFFFFF until its first call in the document, 0 just before the reason-1 call, after that
// whatever the module stores there. Returning non-zero from the reason-1 call makes the command
// fail and every kind-2 module start again in that document.
//
// Threads: everything runs on the editor's window thread. From a thread of its own a plug-in may
// call EditInvokeCommand, EditQueryParameter and EditPostCommand, and the other functions only
// while it holds the document with EditLockEdit.
//
// In C the editor's records (EditorRoot, Document, DocView, Element, Mark, MemWorkSpace) are
// opaque: a C plug-in passes them back and reads them through the functions below; only
// EditHandle and EditLabel are visible records. C++ sees the records whole (records.h).
#ifdef __cplusplus
#include "quiledit/records.h"
#else
#include "quiledit/edit_handle.h"
#endif

#include <stddef.h>
#include <stdint.h>

// Reasons of an LScompCall2 call.
enum {
  LS_REASON_START = 1,    // first use of the module in the document
  LS_REASON_COMMAND = 2,  // a command
  LS_REASON_END = 3,      // the document ends or the module is unlinked
};
#define LS_SLOT_NOT_STARTED UINT32_C(0xFFFFFFFF)

// Flags of EditLockEdit and EditUnlockEdit (and of lexlockdoc and lexunlockdoc).
enum {
  LOCK_SHARED = 0x001,     // wait for the document and count a reader; without it: exclusive, no wait
  LOCK_CHAIN_ONLY = 0x020, // only the document chain, no access lock
  LOCK_LINK = 0x100,       // lock: put the document into the chain and make it current
  LOCK_DELETE = 0x200,     // lock exclusively for deletion; unlock: take it out of the chain
};
// Results of EditLockEdit.
enum {
  LOCK_DONE = 0, LOCK_CHAIN_DONE = 3, LOCK_NOT_IN_CHAIN = 5, LOCK_BUSY = 6,
};

// The answer buffer of EditQueryParameter and QuilQuery must hold a whole QUERY answer.
#define QUIL_QUERY_ANSWER ((size_t)2536)
// The buffer of QuilQueryRawText.
#define QUIL_RAWTEXT_BUFFER ((size_t)2501)
// At most this many posted commands and log texts wait for the window thread at a time; past it
// EditPostCommand answers -8 and posts nothing, so that posting threads cannot bury the window
// thread (and every EditInvokeCommand caller behind it) under work.
#define QUIL_POSTED_LIMIT ((size_t)1024)

// A label: an editor mark over a range of elements kept for an extension.
typedef struct EditLabel EditLabel;
struct EditLabel {
  Mark* mark;             // none before the first EditSetLabel
  Element* firstElement;
  Element* lastElement;
  int16_t firstColumn;    // 0: whole elements
  int16_t lastColumn;
  MarkCallback user1;     // kept with the mark: called when the range changes or goes
  uintptr_t user2;
};

typedef int (*QuilEntryFn)(char* parms);
typedef int (*LScompCall2Fn)(EditHandle* handle, uint16_t reason, Element* element,
                             const char* parms, uint32_t* slot);
typedef void (*QuilDocExitFn)(uint32_t docNum);
typedef int (*QuilExitFn)(char* parms);

#ifdef __cplusplus
extern "C" {
#endif

// ---- workspaces: blocks freed together (each document has one) ------------------------------
MemWorkSpace* MemCreateWorkSpace(uint32_t initialSize, uint32_t growthSize);
void* MemAllocate(MemWorkSpace* workspace, size_t size);
void MemFree(MemWorkSpace* workspace, void* block);
void MemDeleteWorkSpace(MemWorkSpace* workspace);

// ---- Edit API (kind 2): results 0 success, 1 a missing handle, view, element or address ----
EditHandle* EditGetContext(Document* document);
EditorRoot* EditQueryRockPtr(void);
void* EditQueryCurrentView(EditHandle* handle);
DocView* EditViewPointer(void* windowHandle);
void* EditQueryClient(EditHandle* handle);
int EditQueryParent(void*** address);
int EditSetFileDataPtr(EditHandle* handle, void* data);
int EditQueryFileDataPtr(EditHandle* handle, void** data);
int EditSetAutosaveExit(const char* command);
int EditQueryAutosaveExit(const char** command);
void EditSetFilters(EditHandle* handle, int flag);
int EditRedrawDoc(EditHandle* handle);
int EditCloseSession(EditHandle* handle);
int EditQueryCloseRequest(void);

// Safe from any thread. Posted commands run in the order posted; EditPostCommand answers -8
// when QUIL_POSTED_LIMIT of them are still waiting.
int EditInvokeCommand(EditHandle* handle, const char* word, const char* parms);
int EditPostCommand(EditHandle* handle, const char* word, const char* parms);
// `buffer` holds QUIL_QUERY_ANSWER bytes; returns the value inside it, or none.
char* EditQueryParameter(EditHandle* handle, Element* element, const char* name, char* buffer);

int EditUpdateMessageLine(EditHandle* handle);
void EditDisplayMessage(EditHandle* handle, const char* format, ...);
int EditPutMessage(EditHandle* handle, void* owner, const char* prefix, int number,
                   const char* messageFile, int style, uint16_t count, ...);
int EditAddLogMessage(EditHandle* handle, const char* text);
int EditEnableMenuItem(EditHandle* handle, int16_t id, int flag);
int EditCheckMenuItem(EditHandle* handle, int16_t id, int flag);
// Looks for `file` along a ';'-separated path list (or the ':'-separated value of the variable
// named by `path` when `pathIsVariable`); 0 with the full name in `result`, 1 when not found.
int EditSearchPath(const char* path, const char* file, char* result, size_t size,
                   int currentDirFirst, int pathIsVariable);

Element* EditPreviousLine(EditHandle* handle, Element* element);
int EditIsShowLine(Element* element);
int32_t EditQueryLineNumber(EditHandle* handle, Element* element);
int EditQueryText(EditHandle* handle, Element* element, uint16_t* length, const char** text);
int EditSetText(EditHandle* handle, Element* element, uint16_t length, const char* text);
int EditQueryHostLineLength(EditHandle* handle, Element* element, uint16_t* length);
int EditSetTextLimit(EditHandle* handle, uint16_t limit, int apply, int32_t* firstLonger);
// `buffer` holds 2500 bytes.
int EditQueryStyle(EditHandle* handle, Element* element, uint16_t* length, char* buffer);
int EditSetStyle(EditHandle* handle, Element* element, uint16_t length, const char* style);
int EditResetStyles(EditHandle* handle);
// `buffer` holds 2500 bytes.
int EditQueryMode(EditHandle* handle, Element* element, uint16_t* length, char* buffer);
int EditQueryClass(EditHandle* handle, Element* element, uint32_t* mask);
int EditSetClass(EditHandle* handle, Element* element, uint32_t mask);
int EditQueryLSUser(EditHandle* handle, Element* element, uint32_t* value);
int EditSetLSUser(EditHandle* handle, Element* element, uint32_t value);
int EditQueryTextMods(EditHandle* handle, Element* element, uint16_t* mods);
int EditSetTextMods(EditHandle* handle, Element* element, uint16_t mods);
int EditFreeLineRange(EditHandle* handle, Element* first, Element* end);
int EditQueryCursor(EditHandle* handle, Element** element, uint16_t* column);
int EditSetCursor(EditHandle* handle, Element* element, uint16_t column);
int EditQueryTextSelection(EditHandle* handle, Element** first, uint16_t* firstColumn,
                           Element** last, uint16_t* lastColumn);
int EditSetTextSelection(EditHandle* handle, uint16_t type, Element* first, uint16_t firstColumn,
                         Element* last, uint16_t lastColumn);

// Message lines: show lines of the class "MESSAGE" after an element.
int EditAddMessage(EditHandle* handle, void* unused1, Element* element, void* unused2,
                   Element* after, void* unused3, const char* prefix, uint16_t number,
                   char severity, const char* text);
int EditRemoveMessage(EditHandle* handle, void* unused1, Element* from, void* unused2,
                      Element* to);

int EditSetLabel(EditHandle* handle, EditLabel* label);
int EditQueryLabel(EditHandle* handle, EditLabel* label);
int EditDestroyLabel(EditHandle* handle, Mark* mark);

int EditQueryHelp(void);
int EditDisplayHelp(void);
int EditAddHelp(const char* library);
int EditIsDBCSSystem(void);
int EditQueryDBCSRange(char* buffer);
int EditIsCharDBCS(unsigned char byte);
int EditLockEdit(EditHandle* handle, int flags);
int EditUnlockEdit(EditHandle* handle, int flags);

// ---- Quil API (kind 1): the current document's first view and its current element ----------
int QuilCommand(const char* line);
int QuilCall(const char* word, const char* parms);
// `buffer` holds QUIL_QUERY_ANSWER bytes.
char* QuilQuery(const char* name, char* buffer);
int QuilNext(const char* parms);
int QuilPrev(const char* parms);
int QuilInsert(const char* text);
int QuilQueryText(char* buffer);          // 2500 bytes
int QuilQueryRawText(char* buffer);       // QUIL_RAWTEXT_BUFFER bytes
int QuilSetText(const char* text);
int QuilQueryFonts(char* buffer);         // 2500 bytes
int QuilSetFonts(const char* fonts);
int QuilQueryCharModes(char* buffer);     // 2500 bytes
int QuilQueryClass(uint32_t* mask);
int QuilSetClass(uint32_t mask);
int QuilQueryElementState(uint8_t* state);
int QuilAddGMLFonts(const char* text);
int QuilQueryGMLFonts(char* buffer);
int QuilSetUserLink(int type, uintptr_t value);
int QuilQueryUserLink(int type, uintptr_t* value);
int QuilFindUserLink(int type, uintptr_t value);
void QuilDialogUp(int flag);
EditorRoot* QuilRock(void);
void* QuilAlloc(size_t size);
int QuilFree(void* block);
void* QuilHab(void);
const char* QuilProfile(void);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif
