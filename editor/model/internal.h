#pragma once
// Model-internal helpers: the recording hooks of undo, the mark and live-parse services the
// model's own steps call, and the helpers shared by the model's files. Calls above the model go
// through model/hooks.h.
#include "quiledit/model.h"
#include "quiledit/textutil.h"
#include "quiledit/binding.h"

#include <vector>

// ---- undo (recording hooks) ----------------------------------------------------------------
void undorecordinsert(DocView* view, Element* element);
// Takes over a deleted element (the store keeps it); the caller no longer owns it. Its prev
// still names the element it followed.
void undorecorddelete(DocView* view, Element* element);
void undorecordchange(DocView* view, Element* element);
// As undorecordchange for each element in turn, kept as one entry of the step.
void undorecordchanges(DocView* view, Element* const* elements, size_t count);
// Off: undorecordchanges keeps an entry per element (the plain form, for comparison).
void lexundomanychanges(bool on);
void undorecordcursor(DocView* view, Element* element, int kind);
void undosetrecording(UndoStore* store, int on);
int undorecordingon(UndoStore* store);
// Drops what the store recorded since the last checkpoint (document defaults).
void undodropopen(UndoStore* store);

// ---- texts ---------------------------------------------------------------------------------
// Element `elements[i]` takes the text that `elements[from[i]]` had, for a permutation `from` of
// the elements, as setting each text would (undo, parse queue, widths, cursor), with the texts
// moved rather than copied. Only for elements with no font strings of their own in a document
// of text mode 0 without AUTOPREFIX, whose texts are within its text limit: false (nothing
// done) otherwise.
bool lexmovetexts(DocView* view, Element* const* elements, const uint32_t* from, size_t count);

// ---- marks ---------------------------------------------------------------------------------
extern "C" {
// Makes qulgetm read another message file than "ZRNWMS21.MSG" (none: that one again).
void setmessagefilename(const char* name);
// Headless: every text the macro log takes (messages, SAY, QUERY answers) also goes to
// standard error, one line each (start-up turns it on).
void lexsetecho(int on);
int lexecho();
// Appends a text to the macro log without writing it to standard error (a box that reports
// itself there).
void qullogquiet(const char* text);
void lexmarkdirty(Document* document, Mark* mark);
void lexmarkdelete(Document* document, Mark* mark);
void lexmarktrig(DocView* view);
void lexmarkshift(DocView* view, Element* element, int column, int count, int kind);
int lextrig(const char* verb, DocView* view, Element* element);
int lexdrop(Document* document, Element* element);
// The editor's temporary directory, private to the user and ending in "/"; empty when none
// can be had.
char* qultmpdir(char* buffer, size_t size);
}
// Frees every block of the parse queue of a document.
void lexfreeparsequeue(Document* document);
// Takes a document out of the chain; the next one becomes current when it was.
void lexunlinkdoc(Document* document);
// Frees a document that is out of the chain and that no thread holds or waits for: its
// elements, parse queue, marks, undo store, find history, what SET keeps, its lists and texts,
// its views with their rows, its workspace and access lock, and the record itself. The end of a
// document (QQUIT) calls it after its own steps.
void lexfreedocument(Document* document);
// The process ends once the documents have ended (a batch run's end): from here on a document
// that ends leaves its elements to the end of the process instead of freeing them one by one.
// An editor that a host program unloads never calls it, and frees everything.
void lexsetprocessending();

// ---- element texts --------------------------------------------------------------------------
// Stores the first text of a new element (one whose text is still empty) in the text arena,
// packed beside other new texts; otherwise as lexstrassign.
bool lexstrassignnew(LexString& s, const char* data, size_t length);
// A private anonymous mapping of `bytes`, zeroed, mostly made ahead by a helper thread with its
// pages in place (the first of a size has them fault in as touched); none when the system has
// no memory. Released with munmap; the pool's and the arena's alone, so not exported.
void* mappedpages(size_t bytes);
// The new element whose first text lexputtextn is storing, or none: set by the insertion on
// its own thread.
extern thread_local Element* lexnewelementtext;

// A stretch of the text arena held by one taker, who packs new texts into it without taking
// the arena's lock for each.
struct ArenaSpan {
  char* begin = nullptr;
  size_t size = 0;
  size_t used = 0;
  size_t texts = 0;  // texts placed in it
  void* chunk = nullptr;
};
// Ends the span held and takes a new one with room for at least `least` bytes; false (and no
// span) when the arena has no memory.
bool arenaspan(ArenaSpan& span, size_t least);
// Gives the span's unused bytes back; the texts placed in it stay.
void arenaspanend(ArenaSpan& span);
// As lexstrassignnew, the text placed in the span (a new span taken when it is full).
bool spanassign(LexString& s, const char* data, size_t length, ArenaSpan& span);

// What the lines of one LOAD are made of: element nodes and text bytes taken a batch at a
// time, so that the pool's and the arena's locks are taken once for many lines. What is not
// used goes back when it ends.
class ReadStore {
 public:
  ReadStore() = default;
  ReadStore(const ReadStore&) = delete;
  ReadStore& operator=(const ReadStore&) = delete;
  ~ReadStore();
  Element* node();  // a clean node, or none when the pool has no memory
  ArenaSpan& span() { return span_; }

 private:
  static constexpr int kBatch = 256;
  Element* nodes_[kBatch];
  int count_ = 0, next_ = 0;
  ArenaSpan span_;
};

// A line read into the document: a new element after `after` holding the `length` bytes of
// `text` (no NUL need follow them), as lexinsert2 with noUndo makes it; 0 or lexinsert2's code. Its node and
// text come from `store` when one is given; `mayHoldTab` false says the text holds no tab.
int lexinsertread(DocView* view, Element* after, const char* text, size_t length,
                  ReadStore* store = nullptr, bool mayHoldTab = true);

// ---- model helpers -------------------------------------------------------------------------
inline bool lexisshow(const Element* e) { return (e->flags2 & ELEM2_SHOWKIND) != 0; }
inline void lexraise(DocView* v, RefreshLevel level) {
  if (v && v->refreshLevel < level) v->refreshLevel = level;
}
// Marks every numbering of the document stale.
void lexnumberstale(Document* document);
// The counted runs behind element numbers: an element joins them once it is linked into the
// document's list (after the sentinel), leaves them before it is unlinked; the runs go with the
// document.
void lexrunslinked(Document* document, Element* element);
void lexrunsunlinking(Document* document, Element* element);
void lexrunsfree(Document* document);
// What the document's runs are now: another value once an element is linked or unlinked, or
// the runs are made again; 0 without runs.
uint64_t lexrunsstamp(Document* document);
// The document whose list holds the element, from the element's own run: none for the sentinel
// and for an element in no list. No document is read, so another thread may hold any other.
Document* lexrunsdocument(Element* element);
// What an element owns (texts, prefix data, mark nodes) goes; the node itself stays taken.
void lexreleaseelem(Element* element);
// The document's elements go: their visible numbers are no longer counted from its runs.
void lexvisiblenumbersgone(Document* document);
// A view ends: its kept visible count goes.
void lexvisiblecountgone(DocView* view);
// How blocks of rarely set element fields are allocated (calloc's signature): a test puts in
// one that fails; none puts std::calloc back.
void lexsetcoldallocator(void* (*allocate)(size_t count, size_t size));
// An element's show kind changed: the text counts of its run are stale.
void lexrunsshowchanged(Document* document, Element* element);
// Whether `element` is the sentinel or an element linked into the document's list; any pointer
// may be asked about.
bool lexrunsholds(Document* document, Element* element);
// Cursor column for an element that becomes current: 2 for a shift-out start in MAINTAIN mode.
int lexstartcolumn(Document* document, Element* element);
// Sets the first view's pending checkpoint off, taking a checkpoint when AUTOCHECK is on.
void lexpendingcheck(DocView* view, bool take);
// Runs a command line (CREATING, DELETING) with `element` current for the moment; returns the
// command's result, or -8 when the view ended meanwhile.
int lexrunwithcurrent(DocView* view, Element* element, const char* command);
bool lexviewalive(DocView* view);
// Whether the document is in the chain of documents; the chain's documents in order from the
// current one, for walks during which commands may end documents.
bool lexdocalive(Document* document);
std::vector<Document*> lexdocuments();
// Frees a view already unlinked from its document: its rows, PRESERVE stack, texts and stops.
void lexdestroyview(DocView* view);
// The current local time of day as the editor's clock keeps it.
void lexclock(ClockTime& time);
// Resets a document to its defaults as far as the model keeps them: elements scrapped or
// cleared, lists, tabs, classes, texts, key actions and word characters; extensions are told
// unless the document is new. The command language's settings follow (lexdocdefaults).
void lexdocreset(DocView* view, int newFlag);
// Creates the global block with the model's own defaults and the NLS tables: 0, -1 out of
// storage, or the NLS set-up's failure. lexinit calls it before the layers above start.
int lexrootinit(const char* instanceName, const char* macroLogName);
// Creates the command recall ring with `count` empty nodes; 0, or -1 when out of storage.
int lexcreatering(int count, uint8_t modes);
