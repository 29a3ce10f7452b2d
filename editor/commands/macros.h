#pragma once
// Macros and the REXX interpreter: running a macro file, the macros kept in storage, and the
// binding of the interpreter with the editor as its command environment "QUIL".
#include "quiledit/records.h"

#include <string>

namespace platform::rexx {
struct StoredProgram;
}

extern "C" {
// Set by the start-up option -NOREXX: the interpreter is never bound.
extern int32_t norexx;

int lexsrex(DocView* view, const char* fileName);
// The loaded macro's name, else the file found along the editor path, into `out` (PATH_MAX).
int findmacro(DocView* view, const char* name, char* out);

// Frees the view's PRESERVE stack.
void lexfreepreserved(DocView* view);

// The entry dialog that asks the user for a line (REXX PULL and trace input): `owner` is the
// window that owns it, or none; at most `maximum` bytes of the line go into `answer`. 0 with
// the line, 1 cancelled (an empty line), -1 when no dialog can be shown.
int qulpullprompt(void* owner, const char* title, const char* prompt, int maximum, char* answer);

void rexxinit();
void rexxterm();
// Sets one variable of the running macro: 0, or the variable pool's result.
int rexxsetvar(const char* name, const char* value);
}

// Runs a REXX macro; `stored` is the loaded macro's program, or none.
int lexrexrun(DocView* view, const char* fileName, const char* argumentText,
              platform::rexx::StoredProgram* stored);
// Appends a blank and the name of each loaded macro, newest first.
void loadedmacrolist(std::string& out);
