// Fuzzes the error list's reading of events files: any file reads into the list without a
// crash, and every message it lists has a file and numbers within their ranges.
#include "list.h"

#include "corvel/application.h"
#include "vant_testing/fuzz_dir.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static qxlist::listwindow* w = [] {
    corvel::IApplication::init();
    return new qxlist::listwindow(nullptr, nullptr, 0);
  }();
  static const std::string file = vant::testing::fuzzDirectory("qxlist_reader") + "/events.evt";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                              static_cast<std::streamsize>(size));
  int n = qxlist::readEventsFile(w->container(), file, false);
  if (n < -1) std::abort();
  for (auto& f : w->container().files())
    for (auto& m : f->messages)
      if (m->file != f.get() || m->startLine < 0 || m->startColumn < 0 || m->endColumn < 0) std::abort();
  return 0;
}
