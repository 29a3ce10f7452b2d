// PkwOpenList("BIG/*") of 100,000 files with 100,000 PkwReads, served from the host list cache,
// against reading the same names one a line from a local file with fgets (goal: at most 5x);
// the same list from the emulated host at 10,000 and 100,000 files (goal: at most 12x); and the
// extended record of every field of a 2,000 and an 8,000-field format (goal: at most 6x).
#include "hostapi/hostapi.h"
#include "hostrecl/hostrecl.h"

#include "host/programs.h"
#include "host/store.h"

#include "../common/host_bench.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {
using bench::seconds;

std::string fileName(int i) {
  char n[16];
  std::snprintf(n, sizeof n, "F%07d", i);
  return n;
}

void files(const std::string& lib, int count) {
  platform::host::createLibrary("BENCH", lib);
  std::string dir = platform::host::serverDirectory("BENCH") + "/" + lib;
  for (int i = 0; i < count; ++i) {
    fs::create_directory(dir + "/" + fileName(i));
    std::ofstream(dir + "/" + fileName(i) + "/.FILE") << "attribute=PF\nrcdlen=10\ntext=\n";
  }
}

std::size_t readAll(const char* pattern, std::int32_t flags, char* out, std::uint16_t size) {
  OpenListBlock block{};
  if (std::int32_t rc = PkwOpenList(nullptr, pattern, flags, &block)) {
    std::fprintf(stderr, "PkwOpenList %s: %d\n", pattern, rc);
    std::exit(1);
  }
  // The index is 16 bits wide: a list of more entries is read as many times as it has
  // entries, the index running round.
  std::int32_t entries;
  std::memcpy(&entries, static_cast<char*>(block.textList) + 12, 4);
  std::uint16_t index = 0;
  std::size_t n = 0;
  while (n < static_cast<std::size_t>(entries) && PkwRead(block, out, size, &index) == 0) ++n;
  PkwClose(block);
  return n;
}

void fieldFile(const std::string& name, int fields) {
  platform::host::createFile("BENCH", "DATA", name, {});
  std::string d = "format R\n";
  for (int i = 0; i < fields; ++i)
    d += "field C" + std::to_string(100000 + i) + "\ntype 3\ndigits 9\ndecimals 2\nlength 5\ntext A field\n";
  platform::host::describeFile("BENCH", "DATA", name, d);
}
}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::string root = bench::freshHost("vant-bench-hostrecl");
  std::printf("making 110,000 files under %s ...\n", root.c_str());
  files("TEN", 10000);
  files("BIG", 100000);
  platform::host::createLibrary("BENCH", "DATA");
  fieldFile("F2000", 2000);
  fieldFile("F8000", 8000);
  SetServer("BENCH");
  char out[300];
  readAll("TEN/*", 0, out, 64);  // the product library is added once, outside the timing
  std::size_t n10 = 0, n100 = 0, cached = 0;
  // Both host lists refresh and fill the cache, so they do the same work.
  double host10 = seconds([&] { n10 = readAll("TEN/*", 0x90, out, 64); });
  double host100 = seconds([&] { n100 = readAll("BIG/*", 0x90, out, 64); });
  double cache = seconds([&] { cached = readAll("BIG/*", 0x10, out, 64); });
  std::string names = root + "/names.txt";
  {
    std::ofstream o(names);
    for (int i = 0; i < 100000; ++i) o << fileName(i) << "   \n";
  }
  std::size_t lines = 0;
  double reference = seconds([&] {
    FILE* f = std::fopen(names.c_str(), "r");
    char line[64];
    while (std::fgets(line, sizeof line, f)) ++lines;
    std::fclose(f);
  });
  std::printf("host 10,000: %.3f s (%zu)\nhost 100,000: %.3f s (%zu)\ncache 100,000: %.4f s (%zu)\n"
              "fgets 100,000: %.4f s (%zu)\n",
              host10, n10, host100, n100, cache, cached, reference, lines);
  std::printf("ratio cache / fgets: %.2f (goal <= 5)\n", cache / reference);
  std::printf("ratio host 100,000 / 10,000: %.2f (goal <= 12)\n", host100 / host10);

  // Extended records of every field: the reads alone.
  auto extended = [&](const char* pattern) {
    OpenListBlock block{};
    if (std::int32_t rc = PkwOpenList(nullptr, pattern, static_cast<std::int32_t>(0xFFFF0000u), &block)) {
      std::fprintf(stderr, "PkwOpenList %s: %d\n", pattern, rc);
      std::exit(1);
    }
    std::uint16_t index = 0;
    std::size_t n = 0;
    double s = seconds([&] {
      while (PkwRead(block, out, sizeof out, &index) == 0) ++n;
    });
    PkwClose(block);
    std::printf("extended reads %s: %.4f s (%zu fields)\n", pattern, s, n);
    return s;
  };
  double e2 = extended("DATA/F2000 RCDNAME(R) FLDNAME(*ALL)");
  double e8 = extended("DATA/F8000 RCDNAME(R) FLDNAME(*ALL)");
  std::printf("ratio extended 8,000 / 2,000: %.2f (goal <= 6)\n", e8 / e2);
  fs::remove_all(root);
  return 0;
}
