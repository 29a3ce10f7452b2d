#pragma once
// The command language's entries of the model's hook table (model/hooks.h).
#include "model/hooks.h"

// Fills the entries the command language and the screen answer; lexinit fills the rest.
void lexfillcommandhooks(ModelHooks& hooks);

// The command language's part of the engine's start, once the global block exists: its hooks,
// the settings store, the recall ring and, with `runDefaults`, the built-in defaults and
// "PROFINIT.QLU". 0, or -2 when the settings could not be set up.
int lexcommandsinit(int runDefaults);
