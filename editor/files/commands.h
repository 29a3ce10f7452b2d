#pragma once
// The file commands, which this layer installs in the command table at start, and the document
// and view switches, which the command language reaches through the model's hook table
// (model/hooks.h).
#include "model/hooks.h"
#include "quiledit/records.h"

extern "C" {
int qlload(DocView* view, char* parameters);     // LOAD (load.cpp)
int qlsave(DocView* view, char* parameters);     // SAVE (save.cpp)
int qlsaveall(DocView* view, char* parameters);  // SAVEALL (save.cpp)
int qlql(DocView* view, char* parameters);       // QL (documents.cpp)
int qlget(DocView* view, char* parameters);      // GET (get.cpp)
}

namespace files {
int godoc(DocView* view, const char* parameters, int activate);
int goview(DocView* view, const char* parameters);
}  // namespace files

// Puts the document and view switches and the files' other services into the hook table.
void lexfillfilehooks(ModelHooks& hooks);
