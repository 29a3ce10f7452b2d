#pragma once
// The command interpreter: every editor operation is a command line run against a view.
//
//   qlqlc   a line as typed on the command line (recall ring, "=" repeat, lastCommand)
//   qlqli   "=" repetition, command-word extraction, synonyms, the failure report
//   qlqlr   one line without synonyms, with the fallbacks for a word that is no command
//   lexcall the dispatcher over `comtab`
// All return 0 for success, a positive value for "ran but found or did nothing", a negative
// value for a failure (-1 general, -8 out of storage, -9 too many words, -10 no such command,
// -12 the command needs a view).
#include "quiledit/records.h"

#include <ctime>
#include <string>

constexpr size_t RECALL_LINE_MAX = 2500;

extern "C" {
extern int32_t fVoptSaved;          // 1 while a line started at the outermost level runs
extern int32_t specialCommandWord;  // the word of the line being run was special characters
extern char commandLineWord[52];    // first blank-delimited word of the line qlqli runs
extern int32_t parserr;             // the last lexpars argument was cut at its limit

int qlqlc(DocView* view, const char* line);
int qlqli(DocView* view, const char* line);
int qlqlr(DocView* view, const char* line);
int qlqlr2(const char* line, DocView* view, Element* element);
int qlqln(DocView* view, const char* line);
int qlquil(DocView* view, const char* line);
int lexcall(DocView* view, const char* word, const char* parameters);
// The fallback for an unknown word: runs the built-in action "QK_" + word; 1 when one ran.
int lexactionword(DocView* view, const char* word);

// Cuts the next argument off `text` into `buffer` by `mode`: 'I' a signed number (9), 'M' a
// word (32), 'W' an upper-cased word (32), 'N' one character, any other character: up to that
// delimiter (255). `text` keeps what follows; returns `buffer`.
char* lexpars(char* text, char mode, char* buffer);

// Runs macro `name` with `arguments`; with `exact` set the name is the file name as it stands.
// (Its stand-in is in standins.cpp.)
int lexrex(DocView* view, const char* name, const char* arguments, int exact);

// ---- command recall ring --------------------------------------------------------------------
int setrecallsize(DocView* view, int count);
void setrecallmodes(int commandLine, int actionKey, int pullDown);
int putring(const char* text);
int getring(char* buffer);  // buffer of RECALL_LINE_MAX + 1 bytes
int prevring();
int countring();

// ---- message boxes --------------------------------------------------------------------------
// Shows editor message `number` in a box with up to nine inserts; returns the button pressed.
// `style` is a button set of the message box (0 OK); `owner` defaults to the view's window.
int QulShowMsg(DocView* view, int number, int count, const char* const* inserts, unsigned style,
               void* owner);
int qulmsgbox(DocView* view, void* owner, const char* prefix, int number, const char* file,
              unsigned style, int count, const char* const* inserts);
}

// Message box styles of QulShowMsg and qulmsgbox (button sets); the icon follows the severity.
enum : unsigned {
  QUL_MB_OK = 0x0, QUL_MB_OKCANCEL = 0x1, QUL_MB_ABORTRETRYIGNORE = 0x2, QUL_MB_YESNOCANCEL = 0x3,
  QUL_MB_YESNO = 0x4, QUL_MB_RETRYCANCEL = 0x5,
  // The second button is the default (the answer of a box nobody can see), not the first.
  QUL_MB_DEFBUTTON2 = 0x100,
};
// Buttons as a box answers them.
enum { QUL_ID_OK = 1, QUL_ID_CANCEL = 2, QUL_ID_ABORT = 3, QUL_ID_RETRY = 4, QUL_ID_IGNORE = 5,
       QUL_ID_YES = 6, QUL_ID_NO = 7 };
// Icon of a box by severity letter.
enum : unsigned { QUL_ICON_INFORMATION = 1, QUL_ICON_WARNING = 2, QUL_ICON_ERROR = 3 };

// Shows a text in a message box titled `title`; returns the button, 0 when no box can be shown.
int lexmsgbox(const char* title, const char* text);

// The one place a box is shown: through the window layer when the editor is built with it.
// Returns the button pressed, 0 when no box could be shown.
int lexshowbox(const char* title, const char* text, unsigned style, unsigned icon);

// "MM-DD-YYYY  HH:MM AM": the time stamp of the message lines written to the error stream.
std::string lexerrortimestamp(const std::tm& time);
