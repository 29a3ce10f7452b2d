// FILE: SAVE, as typed, and the end of the document when it saved.
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "model/internal.h"
#include "quiledit/model.h"

#include <string>

extern "C" int qlfile(DocView* view, char* parameters) {
  std::string line = "SAVE";
  if (parameters && *parameters) line += std::string(" ") + parameters;
  int rc = qlqlc(view, line.c_str());
  if (rc == 0 && lexviewalive(view)) lexcall(view, "QQUIT", "");
  return rc;
}
