#pragma once
// The editor's text model: the global block, documents, views, elements and the records they
// point to. Plain records over plain functions: every part of the editor and the extensions that
// link the engine reach them through `rp`.
//
// Owned texts (`char*`) are heap copies made with lexstrdup and freed with std::free by the
// record's owner; a null pointer is "none", which differs from the empty text where it matters.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "quiledit/edit_handle.h"

struct EditorRoot;
struct Document;
struct DocView;
struct Element;
struct Mark;

// Records owned by modules that build on the model; only pointers to them live here.
struct UndoStore;          // undo history of a document
struct MenuList;           // menu items of a document (editor window)
struct FindHistoryEntry;   // find history ring (FIND)
struct PrefixCommandChain; // prefix-area command definitions
struct LstypeEntry;        // SET LSTYPE list
struct KeyRecorder;        // keystroke recorder
struct Overlay;            // numbered overlay of a view
struct PreservedState;     // PRESERVE block of a view
struct RowSegment;         // one segment of a screen row (screen layout)
struct RowSegmentPool;     // node pool of row segments
struct ToolBarList;        // tool bars of a view
struct FontText;           // quoted FONT. value of a document
struct MemWorkSpace;       // extension workspace of a document
struct ElementRuns;        // counted runs of a document's elements (element numbers)

// Window objects of a view: the editor window module defines them; a view without a window
// holds none of them.
struct ViewWindow;
struct EditFrame;
class IQuilView;
struct StatusLine;
struct FormatLine;
struct TextWindow;

// A byte string with its length, the text and font string of an element. `data` is null for
// the empty string; otherwise it holds `length` bytes and a terminating 0. Packed to four bytes,
// so that the two strings of an element and its 32-bit fields fill the record without gaps; what
// was allocated for `data` is known to the allocator (lexstrassign).
#pragma pack(push, 4)
struct LexString {
  char* data = nullptr;
  uint32_t length = 0;
};
#pragma pack(pop)

// A node {next, element}: pending deletes of a document.
struct ElementNode {
  ElementNode* next;
  Element* element;
};

// A node {next, mark}: mark lists of documents and elements, dirty and deleted lists.
struct MarkNode {
  MarkNode* next;
  Mark* mark;
};

// Per-view node of a mark: view flags bit 0 shown, bit 1 hidden, bit 2 emphasised (shown in
// the node's own font).
struct MarkViewNode {
  MarkViewNode* next;
  DocView* view;
  uint32_t viewFlags;
  uint8_t font;  // font letter of MARK SETFONT
};

struct Mark {
  Element* firstElement;
  Element* lastElement;
  int16_t firstColumn;
  int16_t lastColumn;
  char* name;
  uint32_t dirtyReported;
  MarkCallback user1;
  uintptr_t user2;
  MarkViewNode* viewList;
  uint32_t number;
};

// One synonym of a document: `name` (upper case for alphanumeric names) stands for
// `replacement`; it matches from `minimumLength` characters on.
struct SynonymEntry {
  SynonymEntry* next;
  int32_t minimumLength;
  int32_t nameLength;
  char* name;
  char* replacement;
};

// A command action defined for a key of a document, newest first.
struct ActionDefinition {
  ActionDefinition* next;
  int32_t key;
  char* command;
  int32_t menuItem;   // the definition comes from a menu item's accelerator
  int32_t prefixArea; // the key acts in the prefix area
};

// A node {next, text}: POPUPINIT commands.
struct CommandTextNode {
  CommandTextNode* next;
  char* text;
};

// A SYMBOL. definition: `character` stands for `name`, shown with the attribute letters.
struct SymbolEntry {
  SymbolEntry* next;          // next in the document's list
  SymbolEntry* nextInBucket;  // next symbol of the same character
  char* name;
  uint8_t character;
  char attr1;
  char attr2;
};

// A named value of GLOBAL. and DOCVAR.
struct NamedValue {
  NamedValue* next;
  NamedValue* previous;
  NamedValue** owningList;
  char* name;   // upper-case copy
  char* value;  // copy
};

// One block of the pending-parse queue of a document.
struct ParseQueueBlock {
  ParseQueueBlock* older;
  ParseQueueBlock* newer;
  int32_t count;
  Element* slots[50];
};

// One node of the command recall ring.
struct RecallNode {
  RecallNode* next;
  RecallNode* prev;
  char* text;
};

// Country information of the code page in use (QUERY COUNTRY).
struct CountryInfo {
  uint32_t country;
  uint32_t codePage;
  uint32_t dateFormat;      // 0 MDY, 1 DMY, 2 YMD
  char currency[5];
  char thousandsSeparator[2];
  char decimalSeparator[2];
  char dateSeparator[2];
  char timeSeparator[2];
  uint32_t currencyFormat;
  uint32_t decimalPlaces;
  uint32_t timeFormat;      // 0 12-hour, 1 24-hour
};

// A view's font slot: face name, two size values and a font-class letter.
struct FontSlot {
  char face[32];
  int32_t size1;
  int32_t size2;
  char fontClass;
};

// ---------------------------------------------------------------------------------------------
// Element: one line of a document, taken from the pool (ElemNewList).
// ---------------------------------------------------------------------------------------------
enum : uint8_t {
  ELEM_TOP = 0x01,          // flags bit 0: the top sentinel
  ELEM_INBLOCK = 0x02,      // flags bit 1
  ELEM_PEND_CH = 0x08,      // flags bit 3
  ELEM_PEND_DEL = 0x10,     // flags bit 4
  ELEM_PEND_PR = 0x20,      // flags bit 5
  ELEM_PEND_PRONLY = 0x40,  // flags bit 6
  ELEM_UNDO_OPEN = 0x80,    // flags bit 7
  ELEM2_SHOWKIND = 0x60,    // flags2 bits 5-6
  ELEM2_SHOWMSG = 0x20,
  ELEM2_SHOWOTHER = 0x40,
  ELEM2_PENDDELETE = 0x80,  // flags2 bit 7
  ELEM3_MESSAGE = 0x01,     // flags3 bit 0
  ELEM3_TABS = 0x02,        // flags3 bit 1
};

// The fields of an element that few elements ever set (marks, prefix data, what an extension
// or a parser stores, the formatter's values, the numbers of filtered views and SETOLDLINES, a
// display width that tabs make differ from the text length) live in a block of their own,
// made on the first store of a value other than 0 and freed with the element. The record
// itself keeps what every line has, so a document of millions of lines stays small.
struct ElementCold {
  MarkNode* markList;
  char* prefixText;
  char* prefixEntry;
  uint32_t lsUser;
  int32_t trueNumber;
  int32_t trueStep;
  uint32_t prefixNumber;
  uint32_t flags4;
  uint32_t formatStamp;
  int32_t formatLevel;
  int32_t visibleNumber;
  int32_t oldLineNumber;
  int32_t displayWidth;
  bool ownWidth;  // displayWidth is stored here; without it, it is the text length
};

// The element's block of rarely set fields, made when it has none; throws std::bad_alloc when
// no memory is left (as any store into a record may).
ElementCold* lexelementcold(Element* e);
// The same without throwing: none when no memory is left (a function with C linkage asks this
// before its first store and answers its out-of-storage result).
ElementCold* lexelementcoldtry(Element* e) noexcept;
int32_t lexvisiblenumberof(const Element* e);

enum ElementColdIndex : int {
  ELEMCOLD_LSUSER, ELEMCOLD_TRUENUMBER, ELEMCOLD_TRUESTEP, ELEMCOLD_FORMATSTAMP,
  ELEMCOLD_FORMATLEVEL, ELEMCOLD_MARKLIST, ELEMCOLD_PREFIXNUMBER, ELEMCOLD_FLAGS4,
  ELEMCOLD_PREFIXTEXT, ELEMCOLD_PREFIXENTRY, ELEMCOLD_VISIBLENUMBER, ELEMCOLD_OLDLINENUMBER,
  ELEMCOLD_DISPLAYWIDTH,
};
// Where each such field of Element lies and how it is read and stored (defined after Element).
template <ElementColdIndex Which> struct ElementColdPlace;

// A field of an element kept in its block of rarely set fields, read and written as a field of
// its type: a field never set reads 0 (none). It takes no room in the record. It cannot be
// copied out on its own (`auto x = e->flags4` would lose its element): read it into its type.
template <ElementColdIndex Which, typename T>
struct ElementColdField {
  using P = ElementColdPlace<Which>;
  ElementColdField() = default;
  ElementColdField(const ElementColdField&) = delete;
  operator T() const { return P::get(this); }
  T value() const { return P::get(this); }
  ElementColdField& operator=(T v) {
    P::set(this, v);
    return *this;
  }
  ElementColdField& operator=(const ElementColdField& other) { return *this = other.value(); }
  template <typename U> ElementColdField& operator|=(U v) { return *this = static_cast<T>(value() | v); }
  template <typename U> ElementColdField& operator&=(U v) { return *this = static_cast<T>(value() & v); }
  template <typename U> ElementColdField& operator^=(U v) { return *this = static_cast<T>(value() ^ v); }
  template <typename U> ElementColdField& operator+=(U v) { return *this = static_cast<T>(value() + v); }
  template <typename U> ElementColdField& operator-=(U v) { return *this = static_cast<T>(value() - v); }
  ElementColdField& operator++() { return *this += 1; }
  ElementColdField& operator--() { return *this -= 1; }
  T operator++(int) {
    T old = value();
    *this += 1;
    return old;
  }
  T operator--(int) {
    T old = value();
    *this -= 1;
    return old;
  }
  T operator->() const { return value(); }  // for the pointer fields
};

// Fields in the order that packs the record without gaps; the rarely set ones take no room.
struct Element {
  Element* next;
  Element* prev;
  LexString text;
  LexString fonts;
  uint32_t classMask;
  uint8_t flags;
  uint8_t flags2;
  uint8_t flags3;
  char defaultFont;
  int32_t number;
  int32_t textNumber;
  ElementCold* cold;  // the rarely set fields below; none until one is set
  [[no_unique_address]] ElementColdField<ELEMCOLD_LSUSER, uint32_t> lsUser;
  [[no_unique_address]] ElementColdField<ELEMCOLD_FORMATSTAMP, uint32_t> formatStamp;
  [[no_unique_address]] ElementColdField<ELEMCOLD_TRUENUMBER, int32_t> trueNumber;
  [[no_unique_address]] ElementColdField<ELEMCOLD_TRUESTEP, int32_t> trueStep;
  [[no_unique_address]] ElementColdField<ELEMCOLD_FORMATLEVEL, int32_t> formatLevel;
  [[no_unique_address]] ElementColdField<ELEMCOLD_MARKLIST, MarkNode*> markList;
  [[no_unique_address]] ElementColdField<ELEMCOLD_PREFIXNUMBER, uint32_t> prefixNumber;
  [[no_unique_address]] ElementColdField<ELEMCOLD_FLAGS4, uint32_t> flags4;
  [[no_unique_address]] ElementColdField<ELEMCOLD_PREFIXTEXT, char*> prefixText;
  [[no_unique_address]] ElementColdField<ELEMCOLD_PREFIXENTRY, char*> prefixEntry;
  [[no_unique_address]] ElementColdField<ELEMCOLD_VISIBLENUMBER, int32_t> visibleNumber;
  [[no_unique_address]] ElementColdField<ELEMCOLD_OLDLINENUMBER, int32_t> oldLineNumber;
  [[no_unique_address]] ElementColdField<ELEMCOLD_DISPLAYWIDTH, int32_t> displayWidth;
};

// A plain field of the block: 0 (none) while the element has no block; storing 0 makes none.
#define LEX_ELEMENT_COLD_PLACE(Index, field)                                              \
  template <> struct ElementColdPlace<Index> {                                            \
    using T = decltype(ElementCold::field);                                               \
    static const Element* owner(const void* f) {                                          \
      return reinterpret_cast<const Element*>(static_cast<const char*>(f) -               \
                                              offsetof(Element, field));                  \
    }                                                                                     \
    static T get(const void* f) {                                                         \
      const ElementCold* c = owner(f)->cold;                                              \
      return c ? c->field : T{};                                                          \
    }                                                                                     \
    static void set(const void* f, T v) {                                                 \
      Element* e = const_cast<Element*>(owner(f));                                        \
      if (!e->cold && v == T{}) return;                                                   \
      lexelementcold(e)->field = v;                                                       \
    }                                                                                     \
  };
LEX_ELEMENT_COLD_PLACE(ELEMCOLD_LSUSER, lsUser)
LEX_ELEMENT_COLD_PLACE(ELEMCOLD_TRUENUMBER, trueNumber)
LEX_ELEMENT_COLD_PLACE(ELEMCOLD_TRUESTEP, trueStep)
LEX_ELEMENT_COLD_PLACE(ELEMCOLD_FORMATSTAMP, formatStamp)
LEX_ELEMENT_COLD_PLACE(ELEMCOLD_FORMATLEVEL, formatLevel)
LEX_ELEMENT_COLD_PLACE(ELEMCOLD_MARKLIST, markList)
LEX_ELEMENT_COLD_PLACE(ELEMCOLD_PREFIXNUMBER, prefixNumber)
LEX_ELEMENT_COLD_PLACE(ELEMCOLD_FLAGS4, flags4)
LEX_ELEMENT_COLD_PLACE(ELEMCOLD_PREFIXTEXT, prefixText)
LEX_ELEMENT_COLD_PLACE(ELEMCOLD_PREFIXENTRY, prefixEntry)
LEX_ELEMENT_COLD_PLACE(ELEMCOLD_OLDLINENUMBER, oldLineNumber)
#undef LEX_ELEMENT_COLD_PLACE

// Visible numbers of a view that shows every element are the element numbers, read from the
// document's runs rather than stored.
template <> struct ElementColdPlace<ELEMCOLD_VISIBLENUMBER> {
  static const Element* owner(const void* f) {
    return reinterpret_cast<const Element*>(static_cast<const char*>(f) -
                                            offsetof(Element, visibleNumber));
  }
  static int32_t get(const void* f) { return lexvisiblenumberof(owner(f)); }
  static void set(const void* f, int32_t v) {
    Element* e = const_cast<Element*>(owner(f));
    if (!e->cold && v == 0) return;
    lexelementcold(e)->visibleNumber = v;
  }
};

// The display width is the text length unless tabs make it differ; only then is it stored.
template <> struct ElementColdPlace<ELEMCOLD_DISPLAYWIDTH> {
  static const Element* owner(const void* f) {
    return reinterpret_cast<const Element*>(static_cast<const char*>(f) -
                                            offsetof(Element, displayWidth));
  }
  static int32_t get(const void* f) {
    const Element* e = owner(f);
    return e->cold && e->cold->ownWidth ? e->cold->displayWidth
                                        : static_cast<int32_t>(e->text.length);
  }
  static void set(const void* f, int32_t v) {
    Element* e = const_cast<Element*>(owner(f));
    if (v == static_cast<int32_t>(e->text.length)) {
      if (e->cold) e->cold->ownWidth = false;
      return;
    }
    ElementCold* c = lexelementcold(e);
    c->displayWidth = v;
    c->ownWidth = true;
  }
};

// ---------------------------------------------------------------------------------------------
// DocView: one view of a document.
// ---------------------------------------------------------------------------------------------
enum : uint16_t {
  VIEW_IMPSET = 0x0001,
  VIEW_IMPMACRO = 0x0002,
  VIEW_READONLY = 0x0004,
  VIEW_RAWTEXT = 0x0008,
  VIEW_BROWSE = 0x0010,
  VIEW_NOWRAP = 0x0020,
  VIEW_COMPACT = 0x0040,
  VIEW_CONTEXT = 0x0080,
  VIEW_SUBGROUP = 0x0100,
  VIEW_SHOWS = 0x0200,
  VIEW_SHOWCURRENT = 0x0400,
  VIEW_FORMATTER = 0x0800,
  VIEW_READONLYFILE = 0x1000,
  VIEW_MARKS = 0x2000,
  VIEW_EXPANDTABS = 0x4000,
};

// How much of a view the next refresh must bring up to date (`refreshLevel`). Operations only
// raise it. When the refresh settles the levels of a document's views (lexrefresh), a view at
// REFRESH_VIEW lifts every view of the document to REFRESH_ROWS, and so does a view at
// REFRESH_CURSOR when another view is at that level too or a view is below it: rows that moved
// in one view cannot be shown by moving the cursor in another.
enum RefreshLevel : uint8_t {
  REFRESH_NONE = 0,
  REFRESH_ROW = 1,     // the current row
  REFRESH_CURSOR = 2,  // the cursor moved within the rows shown
  REFRESH_ROWS = 3,    // the rows must be rebuilt around the current element
  REFRESH_VIEW = 4,    // the whole view
};

// Update requests of `viewFlags0` and `viewFlags1`, carried out by the refresh.
enum : uint8_t {
  VIEW0_OVERLAYROWS = 0x01,  // the overlay rows must be redrawn
  VIEW0_MESSAGE = 0x02,      // the message line text changed
  VIEW0_STATUS = 0x04,       // the status line must be updated
  VIEW0_PLACEHOLDER = 0x08,  // the placeholder row must be drawn
  VIEW0_MENUS = 0x10,        // the menus must be bound anew
  VIEW0_BLOCK = 0x20,        // the block emphasis must be recomputed
  VIEW0_REPAINT = 0x40,      // some rows are marked for repaint
  VIEW0_CURSOR = 0x80,       // the cursor and the format line must be placed
};
enum : uint8_t {
  VIEW1_LINES = 0x04,    // the lines of the view window must be updated
  VIEW1_TITLE = 0x08,    // the title must be updated
  VIEW1_TOOLBAR = 0x10,  // the tool bar must be shown anew
};

// Bits of `entryFlags` and `entryFlags2`.
enum : uint8_t {
  ENTRY_ROWCHANGED = 0x01,  // the current row's text changed in place
  ENTRY_AUTOBLANKS = 0x08,
  ENTRY_NOTHINGSHOWN = 0x10,  // no element of the view is visible
  ENTRY_INSERTING = 0x40,
};
enum : uint8_t { ENTRY2_AUTOSTOP = 0x20, ENTRY2_AFTER = 0x40 };

// The kind of each window row (`rowKinds`, one character a row).
enum RowKind : char {
  ROWKIND_TEXT = '1',         // a text row
  ROWKIND_UNUSED = '.',       // a text row the current layout does not use
  ROWKIND_PLACEHOLDER = 'C',  // the row shown when there is nothing to show
};

constexpr int LEX_ROWS = 97;        // row tables: rows counted from 1, at most 96 in use
constexpr int LEX_MESSAGE_TEXT = 350;

struct DocView {
  DocView* next;
  char* viewName;
  uint32_t viewNum;
  Document* document;
  Element* currentElement;
  uintptr_t userLink;
  uint8_t viewFlags0;
  uint8_t viewFlags1;
  void* windowHandle;
  int32_t pointSize;
  FontSlot fontSlots[4];
  Element* savedElement;
  int32_t cursorPosition;
  int32_t savedColumn;
  int32_t cursorColumn;
  int32_t cursorScreenRow;
  int32_t cursorWindowColumn;
  Overlay* overlays;
  char* failedCommand;
  uint8_t entryFlags;
  uint8_t entryFlags2;
  uint8_t displayFlags;
  uint8_t viewFlags3;
  PreservedState* preservedState;
  uint32_t includeMask;
  uint32_t excludeMask;
  uint32_t protectMask;
  uint32_t unprotectMask;
  uint32_t showMask;
  int32_t indent;
  int32_t formWidth;
  int32_t spillColumn;
  int32_t boundColumn;
  int32_t depth;
  int32_t flowColumn;
  int32_t overhang;
  uint16_t viewFlags;   // its high byte is `viewFlags2` (viewFlags2 bit n = viewFlags bit n + 8)
  int32_t horizontalOffset;
  int32_t windowColumns;
  int32_t windowRows;
  int32_t horizScroll;
  int32_t fitRows;
  int32_t fitColumns;
  struct {
    RowSegment* segments[LEX_ROWS];
    intptr_t start[LEX_ROWS];
    intptr_t repaint[LEX_ROWS];
  } rowTables;
  uint16_t classAttributes[256];
  uint8_t fontFaces[256];
  char* viewHelp;
  struct {
    char* text;
    int32_t modulus;
    uint16_t prefixWidth;
    int32_t digits;
  } prefixDisplayFormat;
  int16_t columnCarry;
  int32_t focusRow, focusTop, focusBottom, firstTextRowIndex, lastTextRowIndex, focusNext;
  char messageText[LEX_MESSAGE_TEXT];
  char rowKinds[LEX_ROWS];
  RowSegmentPool* rowSegmentPool;
  uint8_t fillClass, backgroundClass, spaceClass;
  uint8_t refreshLevel;
  int32_t visibleCount;
  char* allArgument;
  uint16_t windowParts;
  void* clientWindow;
  IQuilView* hostView;
  char* windowTitle;
  Element* checkpointElement;
  ViewWindow* window;
  void* frameObject;
  EditFrame* frame;
  void* menuBar;
  ToolBarList* toolBars;
  FormatLine* formatLine;
  char* rulerText;
  struct {
    Element* element;
    int32_t column;
    int32_t number;
  } emphasis;
  ViewWindow* hostWindow;
  DocView* hostWindowNext;
  int32_t widestLine;
  StatusLine* statusLine;
  char* elementChangeExit;
  Element* elementChangeLast;
  int32_t* fieldStops;
};

inline uint8_t viewFlags2(const DocView* v) { return static_cast<uint8_t>(v->viewFlags >> 8); }

// ---------------------------------------------------------------------------------------------
// Document: one edited file.
// ---------------------------------------------------------------------------------------------
enum : uint8_t {
  DOC_NOELEMENTS = 0x01, DOC_NOSAVE = 0x02, DOC_AUTOPARSE = 0x04, DOC_PARSING = 0x08,
  DOC_AUTOCHECK = 0x10, DOC_AUTOSYMBOLS = 0x20, DOC_AUTOSAVING = 0x40, DOC_CREATED = 0x80,
  DOC2_NOBLANKS = 0x02, DOC2_NUMBERED = 0x20,
  DOC2_WORDSACROSS = 0x40,  // font letters compared without case; a word runs on into the next element
  DOC3_TEXTNUMBERED = 0x04, DOC3_CHANGED = 0x08, DOC3_READONLYFILE = 0x10, DOC3_EOFMARK = 0x20,
  DOC3_AUTOPREFIX = 0x40, DOC3_PREFIXASCENDING = 0x80,
  DOC4_PREFIXNUMBERED = 0x01, DOC4_INSERTED = 0x02, DOC4_FILTERS = 0x04, DOC4_VISUAL = 0x08,
};

constexpr int LEX_KEYS = 864;      // key numbers 0..863
constexpr int LEX_CLASSES = 30;
constexpr int LEX_TEXTMAX = 2499;  // no element text is ever longer

struct Document {
  Document* next;
  char* name;
  EditorRoot* root;
  DocView* views;
  Element* top;
  Element* bottom;
  uint8_t docOptions;
  uint8_t docOptions2;
  uint8_t docOptions3;
  uint8_t docOptions4;
  char* docType;
  uintptr_t userLink;
  void* extensionSlots;
  MemWorkSpace* workspace;
  int32_t elementCount;
  int32_t textMode;
  uint32_t docNum;
  int32_t lastViewNumber;
  SymbolEntry* symbolList;
  MarkNode* marks;
  MarkNode* dirtyMarks;
  MarkNode* deletedMarks;
  ParseQueueBlock* parseQueue;
  ActionDefinition* actionDefinitions;
  SynonymEntry* synonyms;
  int32_t* tabStops;  // [0] count, then at most 50 stops
  int32_t tabInterval;
  int16_t keyActions[LEX_KEYS];
  int32_t longestText;
  int32_t classCount;
  char* classNames[LEX_CLASSES];
  char* parserName;
  char* parserParms;
  uint8_t* symbolStarts;        // 256 bytes
  SymbolEntry** symbolTable;    // 256 buckets by character
  char* dbcsNoStart;
  char* dbcsNoEnd;
  int32_t changeCount;
  int32_t layoutGeneration;
  int32_t layoutGenerationShown;
  uint32_t profileStages;
  char* creatingCommand;
  char* deletingCommand;
  char* autostopCommand;
  char* markDeleteExit;
  char* markDirtyExit;
  int32_t autosaveIdleSeconds;
  int32_t autosaveDeadline;
  int32_t autosaveChangeBase;
  int32_t autosaveCount;
  int32_t autosaveMinutes;
  char* autoName;
  UndoStore* undoStore;
  int32_t findHistorySize;
  FindHistoryEntry* findHistory;
  FindHistoryEntry* findHistoryCurrent;
  char* gmlFonts;
  uint8_t wordCharacters[256];
  void* windowData;
  char* fullParseCommand;
  FontText* fontTexts;
  std::timed_mutex* accessSemaphore;
  void* fileData;
  int32_t prefixModulus;
  char* prefixFormat;
  char* prefixDefaultText;
  int32_t prefixTextLength;
  int32_t lockCount;
  int32_t lockState;
  uint16_t textLimit;
  int16_t limitError;
  int16_t lastLimitResult;
  uint8_t lineBreakMode;
  PrefixCommandChain** prefixCommands;
  char* allArgument;
  uint32_t allSelBit;
  MenuList* menuList;
  ElementNode* pendingDeletes;
  char* projectName;
  uint32_t windowDataSet;
  char* profileName;
  int32_t markCounter;
  MarkNode* lastNamedMark;
  CommandTextNode* popupInitCommands;
  uint32_t lockOwnerThread;
  int32_t prefixColumn;
  NamedValue* documentVariables;
  char padCharacter;
  uint16_t fontSnapshot[256];
  int16_t prefixKeyActions[LEX_KEYS];
  // The element list cut into counted runs, so that a number and its element are found
  // without walking the list; kept by every insertion and deletion.
  ElementRuns* elementRuns;
  // Set once an element's text has held a tab: until then no width depends on the tab stops.
  uint8_t mayHoldTabs;
  // The file the document was last read from or written to (`stampFile`): the bytes that
  // followed an end-of-file mark beginning a line there, which SAVE to that file writes back
  // after the mark; and the file as it was then (modification time in ns, size, device,
  // inode; all 0 when unknown), so that SAVE can tell that another program changed it.
  char* stampFile;
  char* afterMark;
  size_t afterMarkLength;
  int64_t fileTime;
  int64_t fileSize;
  uint64_t fileDevice;
  uint64_t fileInode;
};

// ---------------------------------------------------------------------------------------------
// EditorRoot: the editor's single global block.
// ---------------------------------------------------------------------------------------------
enum : uint8_t {
  ROOT_ALARMPENDING = 0x01, ROOT_TRACE = 0x02, ROOT_MSGIMM = 0x04, ROOT_MSGON = 0x08,
  ROOT_IMPLIEDSET = 0x10, ROOT_BEEPON = 0x20, ROOT_USEREXX = 0x40, ROOT_REXXBOUND = 0x80,
  ROOT2_MACRO = 0x01, ROOT2_REXXENV = 0x04, ROOT2_ACTIONS = 0x08, ROOT2_EDITSYSTEM = 0x10,
  ROOT2_BLOCKSHOWFONT = 0x20, ROOT2_RING = 0x80,
  API_REPORTED = 0x01, API_COMMANDTRACE = 0x02,
};
enum : uint16_t {
  WIN_SPLITHORIZ = 0x0001, WIN_RINGSELECTOR = 0x0002, WIN_STATUSLINE = 0x0004,
  WIN_FORMATLINE = 0x0008, WIN_MSGLINEMODE = 0x0030, WIN_COMMANDLINE = 0x0040,
  WIN_TOOLVIEW = 0x0180, WIN_TOOLSHOW = 0x0200, WIN_HOVERHELP = 0x0400,
  WIN_PREFIXNUMBERS = 0x0800, WIN_PREFIXTEXT = 0x1000, WIN_WRAP = 0x2000,
  WIN_FAILUREREPORTED = 0x4000,
};

struct ClockTime {
  int32_t hour, minute, second, hundredths;
};

struct EditorRoot {
  Document* currentDocument;
  uint8_t flags;
  uint8_t flags2;
  uint16_t windowFlags;
  uint32_t lastDocumentNumber;
  char* currentCommandWord;
  char* lastCommand;
  char* lastCommandWord;
  char* lastFind;
  ClockTime startTime;
  ClockTime lastTickTime;
  int32_t idleCountdown;
  NamedValue* globalVariables;
  int32_t alarmTone;
  int32_t alarmDuration;
  char* libraryPath;
  Document* blockDocument;
  Element* blockFirst;
  Element* blockLast;
  int32_t blockType;
  int32_t blockFirstColumn;
  int32_t blockLastColumn;
  int32_t blockAnchorColumn;
  int32_t windowShowMode;
  int32_t recallSize;
  uint8_t recallModes;
  RecallNode* recallCurrent;
  RecallNode* recallNext;
  int32_t keyreadState;
  int32_t keyreadKey;
  char* linereadText;
  CountryInfo countryInfo;
  uint8_t dbcsRanges[10];
  const char* rexxName;
  const char* instanceName;
  int32_t lastFileError;
  void** parentWindowSlot;
  LstypeEntry* lstypeList;
  Document* macroLogDocument;
  std::FILE* macroLogFile;
  char* macroLogName;
  const char* autosaveExitCommand;
  int16_t keyMap[LEX_KEYS];
  int32_t extensionSlotBytes;
  char fileDialogPath[4096];
  char commandScratch[256];
  uint8_t apiFlags;
  uint32_t framesDirty;
  char* macroLogDirectory;
  char fontFace[32];
  int32_t frameRect[4];
  uint32_t noWindows;
  uint32_t profinitRun;
  int32_t textLimit;
  int32_t timeout;
  int32_t timeoutCount;
  DocView* blockView;
  int32_t blockDefaultType;
  uint32_t fontSize;
  void* ringWindow;
  KeyRecorder* keyRecorder;
  int32_t dialogUpCount;
};
