// The command interpreter's entries. Until the command table exists no word is a built-in
// command and no macro runs, so every line ends as "no such command" (-10) and nothing is run.
#include "commands/interpreter.h"

extern "C" int qlqli(DocView*, const char*) { return -10; }

extern "C" int lexcall(DocView*, const char*, const char*) { return -10; }

extern "C" int lexrex(DocView*, const char*, const char*, int) { return -10; }
