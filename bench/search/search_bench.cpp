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

extern char** environ;
namespace fs = std::filesystem;

namespace {
constexpr int kFiles = 27000;
constexpr std::size_t kAverageBytes = 16 * 1024;  // 27,000 x 16 KB: about 440 MB
const char* kMarker = ".complete-v3";

using Pairs = std::set<std::pair<std::string, long>>;

std::string treeRoot() {
  const char* t = std::getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp") + "/vant-bench-search-tree-27k";
}

void buildTree(const std::string& root) {
  if (fs::exists(root + "/" + kMarker)) return;
  fs::remove_all(root);
  std::mt19937 rng(42);
  const char* words[] = {"MOVE", "CUST-NAME", "TO", "WS-NAME", "IF", "ELSE", "END-IF", "PERFORM",
                         "compute", "total", "=", "+", "amount", "(", ")", "call", "'PGM01'",
                         "using", "record", "dcl-s", "char(10);", "eval", "x", "y", "inz(*blanks)",
                         "select", "from", "where", "order", "begsr", "endsr", "//", "comment"};
  std::printf("building %d files under %s ...\n", kFiles, root.c_str());
  std::fflush(stdout);
  for (int f = 0; f < kFiles; ++f) {
    std::string dir = root + "/lib" + std::to_string(f % 20) + "/src" + std::to_string((f / 20) % 60);
    fs::create_directories(dir);
    // Sizes from 1 KB to 31 KB, 16 KB on the average.
    std::size_t bytes = 1024 + (rng() % (2 * kAverageBytes - 2048));
    std::string text;
    text.reserve(bytes + 200);
    while (text.size() < bytes) {
      std::string line(4 * (rng() % 4), ' ');
      int n = 3 + static_cast<int>(rng() % 8);
      for (int w = 0; w < n; ++w) {
        line += words[rng() % std::size(words)];
        line += ' ';
      }
      // The string in its own case now and then, in other cases more rarely.
      if (rng() % 400 == 0) line += "CustNo ";
      if (rng() % 1600 == 0) line += rng() % 2 ? "CUSTNO " : "custno ";
      text += line + "\n";
    }
    std::ofstream(dir + "/member" + std::to_string(f) + ".src", std::ios::binary) << text;
  }
  std::ofstream(root + "/" + kMarker) << "ok\n";
}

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

// "path:line:text", as grep -n and rg -n write them (the tree's paths hold no ':').
Pairs colonPairs(const std::string& out) {
  Pairs p;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    auto a = line.find(':');
    auto b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    p.emplace(line.substr(0, a), std::stol(line.substr(a + 1, b - a - 1)));
  }
  return p;
}

// findcmd's console: " File N: path" and under it "  Line N: text".
Pairs findcmdPairs(const std::string& out) {
  Pairs p;
  std::istringstream in(out);
  std::string line, file;
  while (std::getline(in, line)) {
    if (line.rfind(" File ", 0) == 0) {
      auto c = line.find(": ");
      if (c != std::string::npos) file = line.substr(c + 2);
    } else if (line.rfind("  Line ", 0) == 0) {
      p.emplace(file, std::stol(line.substr(7)));
    }
  }
  return p;
}

bool have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}
}  // namespace

int main() {
  std::string root = treeRoot();
  buildTree(root);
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
