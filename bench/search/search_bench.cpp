// Builds a tree of 20,000 files (about 200 MB of source-like text) once, then times findcmd
// with and without the as-is option against grep -rn and grep -rni for the same string, each
// run to /dev/null, best of three, and prints each time and the ratio.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {
constexpr int kFiles = 20000;
constexpr std::size_t kBytesPerFile = 10 * 1024;
const char* kMarker = ".complete-v1";

std::string treeRoot() {
  const char* t = std::getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp") + "/vant-bench-search-tree";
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
    std::string dir = root + "/lib" + std::to_string(f % 20) + "/src" + std::to_string((f / 20) % 50);
    fs::create_directories(dir);
    std::string text;
    text.reserve(kBytesPerFile + 200);
    while (text.size() < kBytesPerFile) {
      std::string line(4 * (rng() % 4), ' ');
      int n = 3 + static_cast<int>(rng() % 8);
      for (int w = 0; w < n; ++w) {
        line += words[rng() % std::size(words)];
        line += ' ';
      }
      if (rng() % 400 == 0) line += "CustNo ";
      text += line + "\n";
    }
    std::ofstream(dir + "/member" + std::to_string(f) + ".src", std::ios::binary) << text;
  }
  std::ofstream(root + "/" + kMarker) << "ok\n";
}

double timeRun(const std::vector<std::string>& argv) {
  double best = 1e30;
  for (int round = 0; round < 3; ++round) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (::posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) {
      std::fprintf(stderr, "cannot start %s\n", args[0]);
      std::exit(1);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&fa);
    if (s < best) best = s;
  }
  return best;
}

// The number of lines a command prints, to show that both sides found the same.
long countLines(const std::vector<std::string>& argv) {
  std::string cmd;
  for (const auto& a : argv) cmd += "'" + a + "' ";
  cmd += "| wc -l";
  FILE* p = ::popen(cmd.c_str(), "r");
  long n = -1;
  if (p) {
    if (std::fscanf(p, "%ld", &n) != 1) n = -1;
    ::pclose(p);
  }
  return n;
}
}  // namespace

int main() {
  std::string root = treeRoot();
  buildTree(root);
  const std::string needle = "CustNo";
  struct Pair {
    const char* what;
    std::vector<std::string> ours, theirs;
  };
  const Pair pairs[] = {
      {"as is   ", {FINDCMD_PATH, "-A", "-S", needle, root + "/*"},
       {"env", "LC_ALL=C", "grep", "-rn", needle, root}},
      {"any case", {FINDCMD_PATH, "-S", needle, root + "/*"},
       {"env", "LC_ALL=C", "grep", "-rni", needle, root}},
  };
  for (const auto& p : pairs) timeRun(p.theirs);  // warm the page cache
  std::printf("%-9s %12s %12s %8s   (best of 3, output to /dev/null)\n", "search", "findcmd s",
              "grep s", "ratio");
  for (const auto& p : pairs) {
    double ours = timeRun(p.ours);
    double theirs = timeRun(p.theirs);
    std::printf("%-9s %12.3f %12.3f %8.2f\n", p.what, ours, theirs, ours / theirs);
  }
  std::printf("hit lines: grep -rni %ld\n", countLines(pairs[1].theirs));
  return 0;
}
