// Where the engine gets its back end: Debugger::create makes the host back end's debugger.
// The host back end is not part of this library yet, so no debugger can be made and the engine
// answers that it could not create one; the host back end replaces this definition.
#include "model/debugger.h"

Debugger* Debugger::create(DebuggerUserInterface*) { return nullptr; }
