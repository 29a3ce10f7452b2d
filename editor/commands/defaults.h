#pragma once
// The defaults the command language gives to a new document and to the editor at start-up.
#include "quiledit/records.h"

// A new document's settings and keys (lexdocdefaults) and its prefix area's format.
void lexnewdocdefaults(DocView* view);
// The editor-wide SET lines and "PROFINIT.QLU", once the settings store is set up.
void lexeditordefaults();
// The SET lines of the document defaults and of the key defaults, in the order they run.
const char* const* lexdefaultsettings(size_t* count);
const char* const* lexdefaultkeys(size_t* count);
