// Fuzzes the command-line parser: any text, split and parsed against the options of the search
// program and the debugger launcher, must give in-range answers and never crash.
#include "toolset/cmdline.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  CmdLine cl(text.c_str(), 0);
  CmdLineOption opts[] = {{"ASIS", "A", 1, 0},   {"EVENTF", "EF", 4, 0},
                          {"COLUMN", "COL", 12, 0}, {"FILTER", "I", 4, 8},
                          {"PROMPT", "P", 16, 0}, {"ENV", "", 1, 0}};
  for (auto& o : opts) cl.registerOption(o);
  cl.parse();
  std::size_t total = cl.numberOfFiles();
  for (auto& o : opts) {
    total += o.numberOfParms();
    if (!o.isSpecified() && o.numberOfParms() != 0) std::abort();
    if (!o.parm(o.numberOfParms() + 1).empty()) std::abort();
    if (o.name() == "FILTER") {
      for (unsigned long i = 1; i <= o.numberOfParms(); ++i) {
        if (o.parm(i).size() > 8) std::abort();
      }
    }
  }
  // Every word is a positional word, a parameter, an option or invalid: never more parameters
  // and positional words than words.
  if (total > cl.words().size()) std::abort();
  if (!cl.file(cl.numberOfFiles() + 1).empty()) std::abort();
  (void)cl.invalidOptions();
  return 0;
}
