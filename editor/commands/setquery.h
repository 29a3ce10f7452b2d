#pragma once
// The one-name QUERY evaluation, for the interpreter, EXTRACT and the extension API.
#include "quiledit/records.h"

extern "C" {
// The answer of QUERY for one parameter name ("NAME value") into `answer` (2536 bytes); an empty
// answer means the name is unknown or has no value.
char* lexquer(DocView* view, const char* name, char* answer);
}
