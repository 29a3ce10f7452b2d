// Fuzzes the error list's reading of events files: any file reads into the list without a
// crash, and every message it lists has a file and numbers within their ranges.
#include "list.h"

#include "corvel/application.h"
#include "quiledit/model.h"
#include "vant_testing/fuzz_dir.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = vant::testing::fuzzDirectory("qxlist_reader");
  static const std::string file = dir + "/events.evt";
  // The editor the list works with, and the window it reads into, on the offscreen platform.
  static qxlist::listwindow* w = [] {
    vant::testing::useFuzzHome(dir);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    corvel::IApplication::init();
    if (lexinit("Editor", (dir + "/macro.log").c_str(), 0) != 0 || lexnewdoc("fuzz", 0, nullptr, 0) != 1)
      std::abort();
    return new qxlist::listwindow(nullptr, nullptr, 0);
  }();
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                              static_cast<std::streamsize>(size));
  int n = qxlist::readEventsFile(w->container(), file, false);
  if (n < -1) std::abort();
  for (auto& f : w->container().files())
    for (auto& m : f->messages)
      if (m->file != f.get() || m->startLine < 0 || m->startColumn < 0 || m->endColumn < 0) std::abort();
  return 0;
}
