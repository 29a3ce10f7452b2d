// Builds a tree of 27,000 files (about 440 MB of source-like text) once, then times findcmd
// with and without the as-is option against grep -rn and grep -rni and against ripgrep on all
// its threads (rg -n, rg -ni), for the same string, best of three. Every program writes to a
// pipe that this program reads (grep stops at a file's first match when its output is
// /dev/null). The (file, line) pairs that findcmd lists are checked against grep's, and rg's too.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <random>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "../common/program_bench.h"
#include "../common/search_bench.h"

extern char** environ;

namespace {
using Pairs = bench::HitPairs;
using bench::colonPairs;
using bench::findcmdPairs;



// Runs a program with its output to a pipe that is read to the end; the seconds it took and
// what it wrote.
double runOnce(const std::vector<std::string>& argv, std::string& out) {
  bench::ProgramRun r = bench::runToPipe(argv);
  out = std::move(r.out);
  return r.wall;
}

double best(const std::vector<std::string>& argv, std::string& out) {
  double b = 1e30;
  for (int round = 0; round < 3; ++round) b = std::min(b, runOnce(argv, out));
  return b;
}



bool have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}
}  // namespace

int main() {
  std::string root = bench::searchTreeRoot();
  bench::buildSearchTree(root);
  const std::string needle = "CustNo";
  const bool rg = have("rg");
  struct Case {
    const char* what;
    std::vector<std::string> ours, grep, rg;
  };
  const Case cases[] = {
      {"as is   ", {FINDCMD_PATH, "-A", "-L", "-S", needle, root + "/*"},
       {"env", "LC_ALL=C", "grep", "-rn", needle, root}, {"rg", "-n", needle, root}},
      {"any case", {FINDCMD_PATH, "-L", "-S", needle, root + "/*"},
       {"env", "LC_ALL=C", "grep", "-rni", needle, root}, {"rg", "-ni", needle, root}},
  };
  std::string out;
  runOnce(cases[0].grep, out);  // warm the page cache
  if (!rg) std::printf("rg: ripgrep is not installed; its figures are skipped (Debian package ripgrep)\n");
  std::printf("%-9s %10s %10s %8s %10s %8s   (best of 3, output read from a pipe)\n", "search",
              "findcmd s", "grep s", "ratio", "rg s", "ratio");
  int mismatches = 0;
  for (const auto& c : cases) {
    std::string oursOut, grepOut, rgOut;
    double ours = best(c.ours, oursOut);
    double theirs = best(c.grep, grepOut);
    Pairs mine = findcmdPairs(oursOut), grep = colonPairs(grepOut);
    if (rg) {
      double r = best(c.rg, rgOut);
      std::printf("%-9s %10.3f %10.3f %8.2f %10.3f %8.2f\n", c.what, ours, theirs, ours / theirs, r, ours / r);
      if (colonPairs(rgOut) != grep) {
        std::printf("  rg's (file, line) pairs differ from grep's\n");
      }
    } else {
      std::printf("%-9s %10.3f %10.3f %8.2f %10s %8s\n", c.what, ours, theirs, ours / theirs, "-", "-");
    }
    if (mine != grep) {
      ++mismatches;
      std::printf("  MISMATCH: findcmd lists %zu (file, line) pairs, grep %zu\n", mine.size(), grep.size());
    } else {
      std::printf("  %zu hit lines, the same (file, line) pairs as grep\n", grep.size());
    }
  }
  return mismatches == 0 ? 0 : 1;
}
