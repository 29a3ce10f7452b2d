#pragma once
// Keys and actions: key numbers and names, the key translation (KEY.) and the action tables of a
// document (ACTION., ACTIONPREFIX.), the key dispatch of the text window, the PRIMITIVE,
// KEYREAD and LINEREAD commands and the steps after each window action.
//
// Key numbers 1..863: 1..255 a character; 256 + 76 * m + i a named key, m the modifier bits
// (4 Ctrl, 2 Alt, 1 Shift), i 0..25 the letters, 26..35 the digits, 36..75 the keys of `cktab`.
// Action values: 0 a command line, 1..863 the key itself (unassigned), 864 + n primitive n of
// keyword row 6, 1120 + c REPLACECHAR c, 1376 + c INSERTCHAR c, 1632 + c CHAR c.
#include "commands/hooks.h"
#include "quiledit/records.h"

constexpr int KEY_NAME_MAX = 96;     // a key name with display words fits this many bytes
constexpr int KEY_FIRSTNAMED = 256;  // the first key number of a named key
constexpr int KEY_MODSTEP = 76;      // key numbers per modifier combination
constexpr int ACT_PRIMITIVE = 864;   // 864 + n: primitive operation n
constexpr int ACT_REPLACECHAR = 1120;
constexpr int ACT_INSERTCHAR = 1376;
constexpr int ACT_CHAR = 1632;

extern "C" {
// The display words of the modifiers ("Ctrl", "Alt", "Shift" unless set otherwise); the window
// may replace them with its own texts.
extern char keyModifierWords[3][20];
// Set to 1 for a key press and raised by 1 (up to 4) for each automatic repeat; the cursor
// primitives read it.
extern int32_t keyRepeatStep;

// The name of a key number into `buffer` (KEY_NAME_MAX bytes): 0, or -1 (empty name) for a
// number outside 1..863. With `display` set the modifiers are display words joined by "+".
int keyname(char* buffer, int key, int display);
// The key number a name gives, or -1 when it names no key.
int keynumber(const char* text, int display);
// KEY.: makes a key act as another key; the empty text resets it. 0 or -1.
int lexsetk(DocView* view, int key, const char* text);
// ACTION. and ACTIONPREFIX.: assigns a definition (PRIMITIVE line or command line) to a key of
// the view's document; the empty definition unassigns it. 0, -1 or -8.
int lexseta(DocView* view, int key, const char* definition, int menuItem, int prefixArea);
// Removes a key's command definition.
void actiondelete(DocView* view, int key, int prefixArea);
// The command text assigned to a key (for the text area or the prefix area), or none.
const char* lexactiontext(Document* document, int key, int prefixArea);
// The action value a key has where the view's cursor is (the prefix-area entry when the cursor
// is in the prefix area and that entry applies); `prefix` tells which table gave it.
int lexkeyvalue(DocView* view, int key, int* prefix);
// Runs the action of a key for the view; the action's result.
int lexkeycmd(DocView* view, int key);
// Runs primitive `operation` (0: `value` is a key number or action value) for the view;
// nothing when the document is empty or the view shows no element. Answers 0.
int lexprim(DocView* view, int operation, int value);
// The primitive operations themselves (primops*.cpp): 1 when the key number is not handled,
// -99 when TRUNCATE finds no piece of the current element on the cursor row.
int lexprimop(DocView* view, int operation, int value);
// The text window's key handling: recorder, translation, action; 1 when the key was not handled.
int keyaction(DocView* view, int key);
// The steps after each window action: the change checkpoint, then the pending parse,
// substitution and checkpoint of every document and the screen refresh.
void lexcheckpt(DocView* view);
void lexpostcmd(DocView* view);

// The window's key reading and line entry (through the hooks below).
int qulkeyread(DocView* view);
int qullinereadprompt(void* owner, const char* initial, int length, char* answer);

int qlprimitive(DocView* view, char* parameters);
int qlkeyread(DocView* view, char* parameters);
int qllineread(DocView* view, char* parameters);
}

// The editor window's side of KEYREAD and the dialogs' of LINEREAD, and the tests' stand-in for
// the primitives, are entries of the command language's hook table (commands/hooks.h): until
// they are filled no key can be read and no line entered (the commands fail after their
// message).
