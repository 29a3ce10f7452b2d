#pragma once
// FIND: text, regular-expression, element, line, prefix and history searches of a view, and
// the find settings kept across the find dialogs.
#include "quiledit/records.h"

#include <string>

// One entry of a document's find history ring.
struct FindHistoryEntry {
  FindHistoryEntry* next;
  FindHistoryEntry* previous;
  Element* element;  // none while the entry is empty
  int16_t column;
  int16_t length;
};

// The find settings kept across dialogs. `scope` 0 lets FIND and the find/change dialog go on
// into other documents; any other value keeps them in the view's document.
struct FindSettings {
  int32_t loaded;
  int32_t scope;  // 0 ALL, 1 CURRENT, 2 SELECTION
  int32_t history = 1, historySize = 10;
  int32_t cancel = 1, prompt = 0, caseSensitive = 0, match = 0, wrap = 1, columns = 0;
  int32_t forward = 1, mark = 0, shift = 1;
  int32_t columnFrom = 1, columnTo = 80;
  std::string findString, replaceString;
};

// The option bits of a FIND.
enum : uint32_t {
  FIND_UP = 0x1, FIND_VISIBLE = 0x2, FIND_MARK = 0x4, FIND_COLUMNS = 0x8, FIND_BLOCK = 0x10,
  FIND_ALLDOCS = 0x20, FIND_NOWRAP = 0x40, FIND_CHECKCURRENT = 0x80, FIND_NOSAVE = 0x100,
  FIND_EMPHASIS = 0x200, FIND_QUIET = 0x400, FIND_ASIS = 0x800, FIND_ANY = 0x1000,
  FIND_ELEMENT = 0x2000, FIND_PREFIXNUMBER = 0x4000, FIND_PREFIXTEXT = 0x8000,
  FIND_PREVIOUS = 0x10000, FIND_NEXT = 0x20000, FIND_PREFIXENTRY = 0x40000, FIND_LINE = 0x80000,
  FIND_MATCH = 0x100000, FIND_OLDLINE = 0x200000,
};

constexpr int FIND_TEXTMAX = 256;

extern "C" {
// Set by ALL while it runs its finds: the cursor position itself may match, and PREFIXTEXT and
// PREFIXENTRY start at the current element.
extern int32_t findFromCurrent;

int qlfind(DocView* view, char* parameters);
// Parses FIND parameters: 0 parsed, 1 repeat, 2 repeat upwards, 3 repeat downwards, -1 error
// (message shown). `text` holds FIND_TEXTMAX + 1 bytes.
int findoptions(DocView* view, const char* parameters, uint32_t* flags, char* text);
int valid_find(DocView* view, const char* text);
// Resizes the find history ring of the view's document (0 frees it); 0, or -8 out of storage.
int setfindhistory(DocView* view, int size);
}

// The find settings, loaded from the settings store on first use and again after
// findsettingsforget (the find/change dialog writes them back when it goes).
FindSettings& findsettings();
void findsettingsforget();
// Clears every reference of the document's find history to an element that goes.
void findhistoryforget(Document* document, Element* element);
