// Text save then restore of a 1 MB and a 10 MB workstation file to and from a source member of
// the emulated host, in pieces through QPKWSAPI (goal: 10 MB at most 12x the time of 1 MB).
#include "hostapi/hostapi.h"
#include "hostrecl/hostrecl.h"

#include "host/programs.h"
#include "host/store.h"

#include "../common/host_bench.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {
// Lines of 78 characters and CR LF, `bytes` in all.
void textFile(const std::string& path, std::size_t bytes) {
  std::string text;
  text.reserve(bytes);
  for (std::size_t i = 0; text.size() + 80 <= bytes; ++i) {
    std::string n = std::to_string(i);
    text += n + std::string(78 - n.size(), 'x') + "\r\n";
  }
  std::ofstream(path, std::ios::binary) << text;
}

double saveAndRestore(const std::string& root, const char* member, std::size_t bytes) {
  std::string source = root + "/" + member + ".txt", target = root + "/" + member + ".back.txt";
  textFile(source, bytes);
  auto t0 = std::chrono::steady_clock::now();
  std::int32_t saved = QPKWSaveAsciiFile("BENCHLIB", "QRPGSRC", member, source.data(), "", 0, 0, 0, nullptr, 0);
  std::int32_t restored = QPKWRestoreAsciiFile("BENCHLIB", "QRPGSRC", member, target.data(), "", 0, 0, 0, nullptr, 0);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (saved != 0 || restored != 0) {
    std::fprintf(stderr, "%s: save %d, restore %d\n", member, saved, restored);
    std::exit(1);
  }
  std::printf("save and restore %zu bytes: %.3f s (%ju bytes back)\n", bytes, s,
              static_cast<std::uintmax_t>(fs::file_size(target)));
  return s;
}
}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::string root = bench::freshHost("vant-bench-hostrecl-transfer");
  platform::host::createLibrary("BENCH", "BENCHLIB");
  platform::host::createFile("BENCH", "BENCHLIB", "QRPGSRC", {});
  SetServer("BENCH");
  saveAndRestore(root, "WARM", 100000);  // the product library is added once, outside the timing
  double one = saveAndRestore(root, "ONE", 1000000);
  double ten = saveAndRestore(root, "TEN", 10000000);
  std::printf("ratio 10 MB / 1 MB: %.2f (goal <= 12)\n", ten / one);
  fs::remove_all(root);
  return 0;
}
