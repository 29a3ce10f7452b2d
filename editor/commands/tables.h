#pragma once
// The command language's constant tables: the eight sorted keyword rows, the command table
// parallel to row 0 and the key and dialog names.
#include "quiledit/records.h"

#include <initializer_list>

// A command handler: the view (none where the command allows it) and its own copy of the
// parameter text, which it may change; returns the command's result.
typedef int (*QlHandler)(DocView* view, char* parameters);

struct ComtabEntry {
  QlHandler handler;
  int32_t viewless;   // 1: the command may run without a view
  int32_t wordLimit;  // most parameter words accepted; -1 any number
};

// An entry of `cktab`: the key part first (name, key number, modifier mask, display text), then
// the dialog part (name, dialog id, view-less flag, toolset-only flag), then an entry with an
// empty name.
struct CktabEntry {
  const char* name;
  int32_t number;
  int32_t flags1;       // keys: bit m set when the key may be named with modifier combination m
                        // (4 Ctrl + 2 Alt + 1 Shift); dialogs: 1 when DIALOG may open it without a view
  int32_t flags2;       // dialogs: 1 when only the toolset's instance lists it
  const char* display;  // keys: display text or none
};

enum KeywordRow {
  KW_COMMANDS = 0, KW_SETONLY = 1, KW_SETQUERY = 2, KW_FONTCLASSES = 3, KW_FOCUS = 4,
  KW_FIND = 5, KW_PRIMITIVES = 6, KW_FILTER = 7,
};

constexpr int KW_ROWS = 8;
constexpr int kKeywordCounts[KW_ROWS] = {83, 46, 186, 16, 4, 15, 49, 3};
constexpr int CK_KEYS = 40;     // entries 0..39 are keys
constexpr int CK_DIALOGS = 31;  // entries 40..70 are dialogs

extern "C" {
extern const char* const* const keywordtab[KW_ROWS];
// Not const: tests and hosts may put a handler of their own in place of one of the editor's.
extern ComtabEntry comtab[83];
extern CktabEntry cktab[CK_KEYS + CK_DIALOGS + 1];

// Index of the keyword of `row` matching `text` (compared unchanged, callers upper-case it), or
// -1. A keyword ending in "." matches every text that begins with it.
int keywordlookup(int row, const char* text, int count);
}

// A command's row as the layer that builds the command installs it: the word (one of row 0),
// the handler and the flags of its `comtab` entry.
struct CommandRow {
  const char* word;
  QlHandler handler;
  int32_t viewless;
  int32_t wordLimit;
};
// Puts the rows of a layer above the command language in place of the table's stand-ins; the
// owner calls it from its own source file at start (a static initializer), so that a program
// that links the layer has its commands and one that does not keeps the stand-ins. False when
// a word is not one of the table's (that row is left alone).
bool installcommands(std::initializer_list<CommandRow> rows);
