#pragma once
// SET and QUERY: the framework and every parameter come with their own module; until then
// every parameter is unknown (setquery.cpp), as the framework reports an unknown one.
#include "quiledit/records.h"

#include <cstddef>

extern "C" {
// The answer of QUERY for one parameter name ("NAME value") into `answer` (2536 bytes); an empty
// answer means the name is unknown or has no value.
char* lexquer(DocView* view, const char* name, char* answer);
}
