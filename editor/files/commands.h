#pragma once
// The file commands and the document and view switches, which the command language reaches
// through the model's hook table (model/hooks.h).
#include "model/hooks.h"
#include "quiledit/records.h"

namespace files {
int load(DocView* view, char* parameters);      // LOAD
int save(DocView* view, char* parameters);      // SAVE
int saveAll(DocView* view, char* parameters);   // SAVEALL
int open(DocView* view, char* parameters);      // QL
int godoc(DocView* view, const char* parameters, int activate);
int goview(DocView* view, const char* parameters);
}  // namespace files

// Puts the file commands into the hook table.
void lexfillfilehooks(ModelHooks& hooks);
