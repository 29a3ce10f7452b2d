#pragma once
// What the multi-file search benchmarks share: the generated tree of 27,000 source members
// (one generator, seed and marker, so every benchmark finds the same tree made once), and the
// (file, line) pairs of the hits that findcmd, grep -n and rg -n write, to compare them.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace bench {

using HitPairs = std::set<std::pair<std::string, long>>;

inline constexpr int kSearchTreeFiles = 27000;
inline constexpr std::size_t kSearchTreeAverageBytes = 16 * 1024;  // about 440 MB in all

inline std::string searchTreeRoot() {
  const char* t = std::getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp") + "/vant-bench-search-tree-27k";
}

// Made once: a tree that has its marker is left as it is.
inline void buildSearchTree(const std::string& root) {
  namespace fs = std::filesystem;
  const char* marker = ".complete-v3";
  if (fs::exists(root + "/" + marker)) return;
  fs::remove_all(root);
  std::mt19937 rng(42);
  const char* words[] = {"MOVE", "CUST-NAME", "TO", "WS-NAME", "IF", "ELSE", "END-IF", "PERFORM",
                         "compute", "total", "=", "+", "amount", "(", ")", "call", "'PGM01'",
                         "using", "record", "dcl-s", "char(10);", "eval", "x", "y", "inz(*blanks)",
                         "select", "from", "where", "order", "begsr", "endsr", "//", "comment"};
  std::printf("building %d files under %s ...\n", kSearchTreeFiles, root.c_str());
  std::fflush(stdout);
  for (int f = 0; f < kSearchTreeFiles; ++f) {
    std::string dir = root + "/lib" + std::to_string(f % 20) + "/src" + std::to_string((f / 20) % 60);
    fs::create_directories(dir);
    // Sizes from 1 KB to 31 KB, 16 KB on the average.
    std::size_t bytes = 1024 + (rng() % (2 * kSearchTreeAverageBytes - 2048));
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
  std::ofstream(root + "/" + marker) << "ok\n";
}

// "path:line:text", as grep -n and rg -n write them (the trees' paths hold no ':').
inline HitPairs colonPairs(const std::string& out) {
  HitPairs p;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    auto a = line.find(':');
    auto b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    p.emplace(line.substr(0, a), std::atol(line.substr(a + 1, b - a - 1).c_str()));
  }
  return p;
}

// findcmd's console: " File N: path" and under it "  Line N: text".
inline HitPairs findcmdPairs(const std::string& out) {
  HitPairs p;
  std::istringstream in(out);
  std::string line, file;
  while (std::getline(in, line)) {
    if (line.rfind(" File ", 0) == 0) {
      auto c = line.find(": ");
      if (c != std::string::npos) file = line.substr(c + 2);
    } else if (line.rfind("  Line ", 0) == 0) {
      p.emplace(file, std::atol(line.c_str() + 7));
    }
  }
  return p;
}

}  // namespace bench
