// PRGML over element texts from outside (files, typed lines): a document of the input's lines
// parsed whole with options the first byte chooses, then the input's edits parsed live, as
// typing them would.
#include "commands/handlers.h"
#include "parsers/parsers.h"
#include "parser_fuzz.h"

#include <string>

namespace {
const char* kTable =
    "\"b X B B N N N 0 0 0 0 0 0 0 0 0 0 :hp1 N\n"
    "#CLASSES LIST_ITEM TWO\n"
    "e   X M ? Y N N 0 0 0 0 0 0 0 0 0 0 - N\n"
    "ehp1 X M ? Y N N 0 0 0 0 0 0 0 0 0 0 - N\n"
    "eol X M ? Y N N 0 0 0 0 0 0 0 0 0 0 Last N\n"
    "exmp X M ? Y N N 0 0 0 0 0 0 0 0 0 0 - N\n"
    "h1  T M H N Y Y 1 0 1 1 1 1 1 1 1 1 - Y\n"
    "hp1 Y M B N Y Y 0 1 0 0 0 0 0 0 0 0 - N\n"
    "li  X M ? N O Y 0 1 0 1 0 0 0 0 0 2 - N list_item two\n"
    "note C M ? N N Y 0 0 0 0 0 0 1 1 0 0 Note:_ N\n"
    "ol  M M R N Y N 0 0 1 0 0 0 0 0 1 0 {LIST,num,Items,1} N\n"
    "p   M M R N N Y 0 0 1 0 0 0 0 0 1 0 - N\n"
    "q   N M ? N N N 0 1 0 0 0 0 0 0 0 0 - N\n"
    "xmp M M X N Y N 0 0 1 0 0 0 0 0 1 0 - N\n";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DocView* v = parserfuzz::view({{"QUILGML.MKP", kTable}, {"QUILGML.SYM", "* none\n"}});
  if (!v || size > 4000) return 0;
  parserfuzz::Input in = parserfuzz::read(data, size);
  parserfuzz::fill(v, in, "PRGML");
  std::string options = (in.options & 1) ? "ALL" : (in.options & 2) ? "ONE" : "LOCAL";
  if (in.options & 4) options += " PARA";
  if (in.options & 8) options += " RIGID";
  if (in.options & 16) options += " NOREP";
  if (in.options & 32) options += " SDEL";
  if (in.options & 64) options += " NOSCR";
  if (in.options & 128) options += " TEST";
  qlprgml(v, options.data());
  lexstrset(&v->document->parserParms, (in.options & 4) ? "PARA" : "");
  parserfuzz::edit(v, in);
  return 0;
}
