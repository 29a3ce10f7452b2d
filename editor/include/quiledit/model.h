#pragma once
// The functions of the editor's text model: global block, documents, views, elements, element
// texts and fonts, messages, the editor timer and the extension workspaces. Exported with C
// linkage in the argument order the editor's callers use.
#include "quiledit/records.h"

#include <map>
#include <vector>

#include <new>

constexpr int LEX_DISPLAYMAX = 8192;

extern "C" {

// ---- exported data -------------------------------------------------------------------------
extern EditorRoot* rp;
extern int32_t fVant;
extern int32_t toolsetDialogs;   // twin of fVant: NEW and OPEN go to the host member extension
extern void* hwndQuilParent;
extern void* hwndQuilObject;    // the event window; none until the editor window exists
extern int32_t numerr;
extern uint8_t DBCStab[256];
extern uint8_t DBCStype[256];

// ---- global block --------------------------------------------------------------------------
int lexinit(const char* instanceName, const char* macroLogName, int runDefaults);

// ---- documents -----------------------------------------------------------------------------
int lexnewdoc(const char* name, int windowFlag, ViewWindow* hostWindow, int hostFlag);
void lexdocdefaults(DocView* view, int newFlag);
void lexkeydefaults(DocView* view);
int lexautosave(Document* document);
// Puts a document into the chain after the one with the highest number and makes it current,
// under the document chain lock.
void lexlinkdoc(Document* document);
// The process-wide document chain lock.
std::mutex& lexchainlock();

// ---- views ---------------------------------------------------------------------------------
int initview(Document* document, DocView* source, const char* viewName, int windowFlag,
             ViewWindow* hostWindow, int hostFlag);

// ---- elements ------------------------------------------------------------------------------
int lexinsert2(const char* text, DocView* view, Element* after, int force, Element* element,
               int noUndo);
int lexinsert(const char* text, DocView* view, Element* after);
int lexscra(DocView* view, Element* element, int undoReplay);
int qlEleScrap(DocView* view, Element* element, int undoReplay);
void lexclearelem(DocView* view, Element* element);
int CheckElement(DocView* view, Element* element);
void number_elements(Document* document);
void number_text_elements(Document* document);
void number_visible_elements(DocView* view);
Element* lexGetElement(Document* document, int32_t number);
// The number of an element of the document (0 for the sentinel), without renumbering the
// document; the element's `number` is set to it.
int32_t lexelementnumber(Document* document, Element* element);
// The element's `textNumber` (its ordinal among the elements that are not show elements, a
// show element carrying that of the last text element before it), without renumbering the
// document; the element's field is set to it.
int32_t lextextnumber(Document* document, Element* element);
// The text element (not a show element) numbered n, the last one for n beyond them; none for n
// below 1 or a document without text elements.
Element* lextextelement(Document* document, int32_t n);
// Tells the numbering that an element became a show element or stopped being one.
void lexshowchanged(Document* document, Element* element);
int isvisible(DocView* view, Element* element);
// An element's classes: set to `classes`, or changed from `oldClasses` by the caller (a parser
// that changes them bit by bit); the visible counts of the views that now show the element or
// no longer show it are taken again.
void lexsetclass(Document* document, Element* element, uint32_t classes);
void lexclasschanged(Document* document, Element* element, uint32_t oldClasses);
int isvis(DocView* view, Element* element);
// Prefix numbering of an inserted element and a changed element's prefix text: 0, or -8 (with
// the out-of-storage message) when a prefix finds no room.
int lexPrefixInsert(DocView* view, Element* element);
int lexPrefixChange(Document* document, Element* element);
// Frees an element that is in no list: its strings, prefix texts, mark nodes and pool node.
void lexdestroyelem(Element* element);

// ---- element text and fonts ----------------------------------------------------------------
int lexputtext(const char* text, DocView* view, Element* element, int force, int noUndo);
// The same for a text of a given length (texts may hold any byte).
int lexputtextn(const char* text, size_t length, DocView* view, Element* element, int force,
                int noUndo);
int lextext2(const char* text, DocView* view, Element* element, int noUndo);
int lexsettext(const char* text, DocView* view, Element* element);
int lexfont(const char* fonts, DocView* view, Element* element);
int lexfont2(const char* fonts, DocView* view, Element* element);
int lexputfont(const char* text, const char* fonts, DocView* view, Element* element);
int lexepad(DocView* view, Element* element, int column);
// Display text of an element; any output may be null. The maps hold one entry per shown column
// (per text position) followed by the total. Returns 1 when the shown text differs. At most
// LEX_DISPLAYMAX columns are shown: the text and font buffers and the display-to-text map must
// hold LEX_DISPLAYMAX + 1 entries, the text-to-display map LEX_TEXTMAX + 2.
int displaytext(DocView* view, Element* element, int* outLength, int reorder, char* text,
                char* fonts, int* displayToText, int* textToDisplay);
// The text as a view shows it with symbols written out and tabs as they are (at most 2500).
int lexrawtext(DocView* view, Element* element, char* out, size_t size);
int32_t lextrue2(DocView* view, Element* element);
int32_t lextrue(DocView* view);

// ---- messages ------------------------------------------------------------------------------
int lexmsg(DocView* view, const char* text);
void lexmsgline(DocView* view, const char* text);
const char* lexgetm(int number);
char* qulgetm(uint16_t number, char* buffer, uint16_t count, const char* const* inserts);
void qullogmsg(const char* text);
int32_t lextime();
// Shows editor message `number` with up to nine inserts through lexmsg; returns 0.
int lexmsgn(DocView* view, int number, int count, const char* const* inserts);

// ---- editor timer --------------------------------------------------------------------------
void editortimer();
// The autosave step of the clock: once a second, counts down and autosaves the documents that
// are due; 1 when one was saved.
int lexautosavetick();

// ---- extension workspaces ------------------------------------------------------------------
MemWorkSpace* MemCreateWorkSpace(uint32_t initialSize, uint32_t growthSize);
void* MemAllocate(MemWorkSpace* workspace, size_t size);
void MemFree(MemWorkSpace* workspace, void* block);
void MemDeleteWorkSpace(MemWorkSpace* workspace);

}  // extern "C"

// Owned text helpers (malloc'd, released with std::free).
char* lexstrdup(const char* text);
char* lexstrndup(const char* text, size_t length);
void lexstrset(char** field, const char* text);  // replaces an owned text; none stays none

// Byte strings of elements.
bool lexstrassign(LexString& s, const char* data, size_t length);
void lexstrfree(LexString& s);
inline const char* lexstrc(const LexString& s) { return s.data ? s.data : ""; }

// The element pool: blocks of 500 element nodes. Blocks with a free node are chained apart, so
// that taking a node never walks the blocks that are full. A node's block is found by its
// address among the blocks kept in address order, so a slot holds nothing but its run and its
// node.
struct ElementRun;
class ElemNewList {
 public:
  struct NoMemoryLeft {};
  static constexpr int N = 500;
  struct Block;
  struct Slot {
    ElementRun* run;  // the run of its document's list that holds the node; none while unlinked
    Element node;
  };
  struct Block {
    Element* freeHead;
    int32_t used;
    Block* next;
    Slot* nodes;
    Block* nextOpen;  // chain of the blocks that have a free node
    Block* prevOpen;
    bool open;
  };

  Element* get();
  // Up to n nodes at once, under one lock (a LOAD takes one for every line); the number taken.
  int take(Element** out, int n);
  void free(Element* node);
  // Returns n nodes at once, under one lock (a document that ends gives back all of its).
  void give(Element* const* nodes, int n);
  void compact();

  int blockCount() const;
  int usedCount() const;
  // Whether `node` is the address of a node of this pool (taken or free), looked up without
  // reading it: any pointer may be asked about.
  bool holds(const Element* node) const;

  static ElemNewList& pool();
  static Slot* slotOf(Element* node) {
    return reinterpret_cast<Slot*>(reinterpret_cast<char*>(node) - offsetof(Slot, node));
  }

 private:
  Block* first_ = nullptr;
  Block* last_ = nullptr;
  Block* current_ = nullptr;
  Block* open_ = nullptr;
  std::map<const char*, Block*> byAddress_;  // every block, by the address of its node area
  mutable Block* lastFound_ = nullptr;       // the block blockOf found last: nodes come in runs
  Block* blockOf(const Element* node) const;
  void giveLocked(Element* node);
  void findBlock();
  Block* createBlock();
  void openBlock(Block* b);
  void closeBlock(Block* b);
};
