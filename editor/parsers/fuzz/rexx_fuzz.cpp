// PRREXX and PRQL over element texts from outside (files, typed lines): a document of the
// input's lines parsed whole, then the input's edits parsed live, as typing them would.
#include "commands/handlers.h"
#include "parsers/parsers.h"
#include "parser_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DocView* v = parserfuzz::view({{"QUILCRX.DAT", "CALL T\nDO T\nEND T\nIF T\nSAY T\nTHEN T\n"}});
  if (!v || size > 4000) return 0;
  parserfuzz::Input in = parserfuzz::read(data, size);
  bool ql = in.options & 1;
  const char* parser = ql ? "PRQL" : "PRREXX";
  parserfuzz::fill(v, in, parser);
  // REPARSE, ALL or the current element first.
  char all[] = "ALL", reparse[] = "REPARSE", current[] = "";
  char* p = (in.options & 6) == 2 ? reparse : (in.options & 6) == 4 ? current : all;
  if (ql)
    qlprql(v, p);
  else
    qlprrexx(v, p);
  parserfuzz::edit(v, in);
  return 0;
}
