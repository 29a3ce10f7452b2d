// EMSG A over a 100,000-line listing holding 20,000 messages (goal: at most 1 s), and EMSG P of
// 5,000 messages into 50 sources of 10,000 lines, once with each file's messages in descending
// and once in ascending line order, against `sed -i -f` making the same appends to the same
// files (goal: at most 2x, descending within 1.2x of ascending).
#include "../common/editor_bench.h"

#include "quiledit/binding.h"

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

// Commands reach the editor through run, which hands a line to the first view of the current
// document, so a document must be current before each call. Each part writes its own input, loads
// the listing with QL and times a single command; the sed run then works through the same sources,
// one process a file.
extern "C" int qlqli(DocView* view, const char* line);

namespace {
using bench::Clock;

int run(const std::string& line) { return qlqli(rp->currentDocument->views, line.c_str()); }

void writeLines(const std::string& file, int n, const std::string& stem) {
  std::ofstream out(file);
  for (int i = 1; i <= n; ++i) out << bench::numberedLine(i, 60) << ' ' << stem << '\n';
}

// The listing of 50 sources with 100 messages each; sed scripts appending the same texts.
std::vector<std::string> makeSources(const std::string& dir, const std::string& prefix, bool descending,
                                     std::string& listing) {
  constexpr int kFiles = 50, kLines = 10000, kPerFile = 100;
  std::vector<std::string> files;
  std::ofstream out(listing);
  for (int f = 0; f < kFiles; ++f) {
    std::string name = dir + "/" + prefix + std::to_string(f) + ".c";
    writeLines(name, kLines, "source");
    std::ofstream sed(name + ".sed");
    for (int k = 0; k < kPerFile; ++k) {
      // The step of 97 keeps the 100 lines distinct and inside the 10,000: descending goes from
      // 10000 down to 397 (10000 - 99 * 97), ascending from 1 up to 9604.
      int line = descending ? kLines - k * 97 : 1 + k * 97;
      std::string text = name + "(" + std::to_string(line) + ") : error XYZ0001: message " +
                         std::to_string(k);
      out << text << '\n';
      // sed counts input lines, so text appended earlier doesn't shift later addresses, and the
      // same numbers serve in either order.
      sed << line << "a\\\n" << text << '\n';
    }
    files.push_back(name);
  }
  return files;
}
}  // namespace

int main() {
  setenv("LC_ALL", "C", 1);
  std::string dir = bench::scratchDir() + "/qxemsg_bench";
  ::mkdir(dir.c_str(), 0700);
  if (!bench::startEditor("qxemsg_bench")) return 1;
  rp->flags &= ~ROOT_MSGON;
  run("SET GLOBAL.MFO_SEV_OPTIONS 11111");
  int failed = 0;

  {
    const std::string listing = dir + "/all.lst";
    std::ofstream out(listing);
    for (int i = 1; i <= 100000; ++i) {
      if (i % 5 == 0) out << "src/x.c(" << i << ") : error XYZ0001: text of the message\n";
      else out << bench::numberedLine(i, 70) << '\n';
    }
    // Closed here, not at the end of the block, so that buffered lines are on disk before QL reads
    // the listing.
    out.close();
    run("QL " + listing);
    auto t0 = Clock::now();
    int rc = run("EMSG A");
    double a = bench::ms(Clock::now() - t0);
    if (rc != 0) {
      std::printf("EMSG A failed (%d)\n", rc);
      ++failed;
    } else {
      std::printf("A        editor %10.1f ms   goal  %10.1f ms   ratio %6.2f\n", a, 1000.0,
                  a / 1000.0);
    }
    run("QQUIT");
  }

  double p[2] = {0, 0};
  for (int pass = 0; pass < 2; ++pass) {
    const bool descending = pass == 0;
    std::string listing = dir + (descending ? "/desc.lst" : "/asc.lst");
    std::vector<std::string> files = makeSources(dir, descending ? "d" : "a", descending, listing);
    run("QL " + listing);
    // Run before the clock starts, so that the time in p covers EMSG P alone.
    run("EMSG A");
    auto t0 = Clock::now();
    int rc = run("EMSG P");
    p[pass] = bench::ms(Clock::now() - t0);
    t0 = Clock::now();
    bool ok = true;
    // After the first failure the && skips the remaining files, and the pass is reported as failed
    // instead of giving a ratio.
    for (const auto& f : files) ok = ok && bench::runTool({"sed", "-i", "-f", f + ".sed", f});
    double sed = bench::ms(Clock::now() - t0);
    if (rc != 0 || !ok) {
      std::printf("EMSG P failed (%d)\n", rc);
      ++failed;
    } else {
      std::printf("P %-6s editor %10.1f ms   sed   %10.1f ms   ratio %6.2f\n",
                  descending ? "desc" : "asc", p[pass], sed, p[pass] / sed);
    }
    // Quits one document after another until none is current or a quit is refused with a nonzero
    // result.
    while (rp->currentDocument && lexqquit(rp->currentDocument) == 0) {
    }
    for (const auto& f : files) {
      std::remove(f.c_str());
      std::remove((f + ".sed").c_str());
    }
    std::remove(listing.c_str());
    // The loop above can leave no current document, and run dereferences it in the next pass.
    if (lexnewdoc("bench", 0, nullptr, 0) != 1) return 1;
  }
  // Pass 0 is the descending one, so p[0] / p[1] is descending over ascending.
  if (p[1] > 0) std::printf("P descending against ascending   ratio %6.2f\n", p[0] / p[1]);
  std::remove((dir + "/all.lst").c_str());
  ::rmdir(dir.c_str());
  std::remove(bench::logPath("qxemsg_bench").c_str());
  return failed ? 1 : 0;
}
