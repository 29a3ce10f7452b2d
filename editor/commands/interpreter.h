#pragma once
// Entries of the command interpreter: every editor operation is a command line for a view.
#include "quiledit/records.h"

extern "C" {
int qlqli(DocView* view, const char* line);
int lexcall(DocView* view, const char* word, const char* parameters);
// Runs macro `name` with `arguments`; with `exact` set the name is the file name as it stands.
int lexrex(DocView* view, const char* name, const char* arguments, int exact);
}
