#pragma once
// PRGML's own records: the markup tables, the delimiters and switches of a command, and the run
// state that the element handling (gml_flow.cpp) shares with the run (gml_parser.cpp).
#include "quiledit/model.h"
#include "quiledit/records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gml {

// Format bits of an element (flags4).
enum : uint32_t {
  F_ABSOLUTE = 1u << 0, F_AFTER = 1u << 1, F_BEFORE = 1u << 2, F_BREAK = 1u << 3,
  F_FLOW = 1u << 4, F_PRESPACE = 1u << 5, F_POSTSPACE = 1u << 6, F_SPILL = 1u << 7,
  F_FINAL = 1u << 8, F_SOLID = 1u << 9,
};
// The classes PRGML gives a document, in this order.
enum : uint32_t {
  C_TEXT = 0x80000000u, C_MARKUP = 0x40000000u, C_REPRESENT = 0x20000000u,
  C_ANNOTATE = 0x10000000u, C_COMMENT = 0x08000000u, C_SCRIPT = 0x04000000u,
  C_HEADER = 0x02000000u, C_STARTMARKUP = 0x01000000u, C_ENDMARKUP = 0x00800000u,
};
// Property bits of a tag.
enum : uint16_t {
  P_TEXT = 1u << 0, P_ONELINE = 1u << 1, P_KEEPMODE = 1u << 2, P_PUSH = 1u << 3,
  P_END = 1u << 4, P_SETFONT = 1u << 5, P_CMODE = 1u << 6, P_BLANKS = 1u << 7,
  P_HEADING = 1u << 8, P_SELFCLOSE = 1u << 9,
};

struct MarkupTag {
  uint32_t classMask = 0;
  int32_t before = 0;
  int32_t after = 0;
  uint16_t format = 0;
  uint16_t properties = 0;
  std::string templ;  // "-" for none
  std::string name;
  char type = 0;
  char textFont = '?';
  char markupFont = 'M';
};

struct MarkupTable {
  std::string fileName;  // empty for the default table
  std::string classNames;
  std::vector<std::string> extraClasses;
  std::vector<MarkupTag> tags;
  uint32_t keptMask = 0x7FFFFF;  // class bits the table's own classes leave to others
  uint32_t extraMask() const { return 0x7FFFFFu & ~keptMask; }
  // The index of the tag, or -1.
  int find(const std::string& name) const;
};

struct Options {
  int scope = 0;  // 0 local, 1 ALL, 2 ONE
  bool nosub = false, nosym = false, norep = false, noscr = false, para = false, test = false,
       time = false, rigid = false, nostops = false;
  char tagStart = ':', tagEnd = '.', endPrefix = 'e', endMarker = 'e', shortChar = '"';
  std::string markup, symbol;
};

enum Kind { K_TEXT, K_CONTROL, K_COMMENT, K_TAG, K_EMPTY };

struct StackEntry {
  std::string name;
  int index = -1;
  int level = -1;
  bool textTaking = true, oneLine = false, heading = false, selfClose = false;
  char textFont = 'R';
};

// Where a view goes back to after a run outside a live parse.
struct Place {
  DocView* view;
  Element* element;
  int column;
};

struct Run {
  DocView* view = nullptr;
  Document* doc = nullptr;
  MarkupTable* table = nullptr;
  Options opt;
  bool live = false;
  Element* stop = nullptr;      // none: the end of the document
  Element* first = nullptr;     // the first element of the scope
  Element* returnTo = nullptr;  // the element the view returns to after a live parse
  std::vector<StackEntry> stack;
  bool textMode = true, heading = false, breakPending = false, splitPiece = false;
  bool previousWasScript = false;
  bool elementNew = false;  // the element being handled was new before its handling began
  std::vector<Place> places;
  unsigned cutJoins = 0;
  std::vector<Element*> deleted;  // the elements the run deleted, few as a rule
  uint32_t kept(const Element* e) const { return e->classMask & table->keptMask; }
  // Classes go through the model, which counts again the views they show or hide it in.
  void setClasses(Element* e, uint32_t classes) const { lexsetclass(doc, e, classes); }
};

// Handles one classified element; `next` is where the run goes on. 0 or a negative result.
int handleElement(Run& run, Element* e, Kind kind, int split, Element*& next);
// Whether the tag name after a tag start at text[pos] is one of the table's (its index).
int lookupTag(const Run& run, const char* text, int length, int pos);
// Where a text ends a sentence.
bool endsSentence(const Run& run, const Element* e);

}  // namespace gml
