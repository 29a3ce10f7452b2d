// The profile chain. Profiles are macros, and no macro can be found or run until the macro
// machinery exists, so the chain finds no profile and has nothing to run: its answer is the
// true one for a chain in which no profile was found.
#include "files/profiles.h"

extern "C" int qulprofiles(DocView*) { return 0; }
