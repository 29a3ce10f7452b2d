// QPKWLIBL of every program of one library: 5,000 and 50,000 programs from the emulated host
// (the list program, then the user space in pieces), and the 50,000 again from the host list
// cache. Prints the times and the ratios the goals name: the host's 50,000 at most 12 times its
// 5,000 (linear pieces and appends), the cache at most 1/20 of the host's time.
#include "hostapi/hostapi.h"

#include "host/programs.h"
#include "host/store.h"

#include "../common/host_bench.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {
using bench::seconds;

void library(const std::string& lib, int programs) {
  platform::host::createLibrary("BENCH", lib);
  std::string dir = platform::host::serverDirectory("BENCH") + "/" + lib;
  for (int i = 0; i < programs; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "P%07d", i);
    std::ofstream(dir + "/" + name + ".PGM") << "attribute=RPGLE\ntext=\n";
  }
}

std::size_t list(const char* lib, std::int32_t flags) {
  error_code e{};
  e.bytesProvided = 116;
  std::string result;
  std::string qualified = std::string("*ALL      ") + lib;
  std::int32_t rc = QPKWLIBL("QPKWOBJL  QTEMP     ", "OBJL0100", qualified.c_str(), "*PGM", "", &e,
                             result, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, flags);
  if (rc != 0) {
    std::fprintf(stderr, "QPKWLIBL %s: %d\n", lib, rc);
    std::exit(1);
  }
  return result.size() / 10;
}
}  // namespace

int main() {
  std::string root = bench::freshHost("vant-bench-hostapi");
  std::printf("making 55,000 programs under %s ...\n", root.c_str());
  library("SMALL", 5000);
  library("LARGE", 50000);
  SetServer("BENCH");
  list("SMALL", 0);  // the product library is added once, outside the timing
  double small = seconds([] { list("SMALL", 0); });
  std::size_t n = 0;
  double large = seconds([&] { n = list("LARGE", 0x90); });  // from the host, then cached
  double cached = seconds([] { list("LARGE", 0x10); });
  std::printf("host   5,000: %.3f s\nhost  50,000: %.3f s (%zu names)\ncache 50,000: %.3f s\n",
              small, large, n, cached);
  std::printf("ratio host 50,000 / 5,000: %.2f (goal <= 12)\n", large / small);
  std::printf("ratio cache / host at 50,000: %.4f (goal <= 0.05)\n", cached / large);
  fs::remove_all(root);
  return 0;
}
