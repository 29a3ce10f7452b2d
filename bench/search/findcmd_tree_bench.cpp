// findcmd as a user runs it on a large tree, against ripgrep on all cores (and grep -r, or,
// without ripgrep, grep on all cores through xargs -P), for a rare, a common and an absent word.
// The tree is made once under TMPDIR: copies of /usr/include and of this source tree, regular
// text files only (no links, hidden or binary files, so that every program reads the same
// files). Each round runs every program once, in turn, each writing to a pipe that is read to
// its end; after 5 rounds it prints the medians of the wall and system times and the median of
// the round-by-round ratios. findcmd's (file, line) pairs are checked against grep's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "../common/program_bench.h"
#include "../common/search_bench.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {
constexpr int kCopies = 3;
constexpr int kRounds = 5;
const char* kMarker = ".complete-v1";

using Pairs = bench::HitPairs;
using bench::colonPairs;
using bench::findcmdPairs;

using Run = bench::ProgramRun;
using bench::loadAverage;

// Copies the regular text files under `from` to `to`, leaving out links, hidden entries, build
// directories and files with a NUL byte (which ripgrep takes as binary and skips).
void copyText(const fs::path& from, const fs::path& to, std::size_t& files) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(from, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& p = it->path();
    std::string name = p.filename().string();
    bool isDir = it->is_directory(ec) && !it->is_symlink(ec);
    if (name[0] == '.' || it->is_symlink(ec) || (isDir && name.rfind("build", 0) == 0)) {
      if (isDir || it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    fs::path target = to / fs::relative(p, from, ec);
    if (isDir) {
      fs::create_directories(target, ec);
      continue;
    }
    if (!it->is_regular_file(ec)) continue;
    std::ifstream in(p, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) continue;
    if (text.find('\0') != std::string::npos) continue;
    fs::create_directories(target.parent_path(), ec);
    std::ofstream(target, std::ios::binary) << text;
    ++files;
  }
}

std::string buildTree() {
  const char* t = std::getenv("TMPDIR");
  std::string root = std::string(t && *t ? t : "/tmp") + "/vant-bench-findcmd-tree";
  if (fs::exists(root + "/" + kMarker)) return root;
  fs::remove_all(root);
  std::printf("making the tree under %s ...\n", root.c_str());
  std::fflush(stdout);
  std::size_t files = 0;
  for (int c = 1; c <= kCopies; ++c) {
    copyText("/usr/include", root + "/include" + std::to_string(c), files);
    copyText(VANT_SOURCE_DIR, root + "/source" + std::to_string(c), files);
  }
  std::ofstream(root + "/" + kMarker) << files << "\n";
  return root;
}


Run runOnce(const std::vector<std::string>& argv) { return bench::runToPipe(argv); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}



bool have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --findcmd PATH times another build of the program (an older one, to compare).
  std::string findcmd = FINDCMD_PATH;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--findcmd") == 0) findcmd = argv[++i];
  }
  const std::string root = buildTree();
  const bool rg = have("rg");
  const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
  // Built here, so that the absent word is not in the copies of this file either.
  const std::string absent = std::string("qzx") + "vjw" + "kpq";
  struct Word {
    const char* what;
    std::string word;
  };
  const Word words[] = {{"rare", "FindStringGlobal_stopSearch"}, {"common", "return"}, {"absent", absent}};
  std::printf("findcmd %s\ntree %s, %ld cores, load %s\n", findcmd.c_str(), root.c_str(), cores,
              loadAverage().c_str());
  if (!rg) std::printf("rg: ripgrep is not installed; grep on all cores (xargs -P) stands in for it\n");
  std::printf("%-7s %-10s %9s %9s %9s %9s %9s   (medians of %d paired rounds)\n", "word", "peer",
              "findcmd s", "sys s", "peer s", "sys s", "ratio", kRounds);
  runOnce({"env", "LC_ALL=C", "grep", "-rn", "xyz", root});  // the page cache
  int mismatches = 0;
  for (const auto& w : words) {
    struct Peer {
      std::string name;
      std::vector<std::string> argv;
    };
    std::vector<Peer> peers;
    if (rg) {
      peers.push_back({"rg", {"rg", "-n", "--no-heading", "--no-messages", w.word, root}});
      peers.push_back({"rg -j1", {"rg", "-j1", "-n", "--no-heading", "--no-messages", w.word, root}});
    } else {
      peers.push_back({"xargs -P", {"sh", "-c",
                                    "find \"$1\" -type f -print0 | xargs -0 -P " + std::to_string(cores) +
                                        " -n 64 env LC_ALL=C grep -Hn -- \"$2\"; true",
                                    "sh", root, w.word}});
    }
    peers.push_back({"grep -r", {"env", "LC_ALL=C", "grep", "-rn", w.word, root}});
    const std::vector<std::string> ours = {findcmd, "-A", "-L", "-S", w.word, root + "/*"};
    std::vector<std::vector<double>> wall(peers.size() + 1), sys(peers.size() + 1),
        ratio(peers.size());
    std::string oursOut, grepOut;
    for (int round = 0; round < kRounds; ++round) {
      Run o = runOnce(ours);
      wall[0].push_back(o.wall);
      sys[0].push_back(o.sys);
      for (std::size_t i = 0; i < peers.size(); ++i) {
        Run p = runOnce(peers[i].argv);
        wall[i + 1].push_back(p.wall);
        sys[i + 1].push_back(p.sys);
        ratio[i].push_back(o.wall / p.wall);
        if (round == 0 && peers[i].name == "grep -r") grepOut = std::move(p.out);
      }
      if (round == 0) oursOut = std::move(o.out);
    }
    for (std::size_t i = 0; i < peers.size(); ++i) {
      std::printf("%-7s %-10s %9.3f %9.3f %9.3f %9.3f %9.2f\n", w.what, peers[i].name.c_str(),
                  median(wall[0]), median(sys[0]), median(wall[i + 1]), median(sys[i + 1]),
                  median(ratio[i]));
    }
    Pairs mine = findcmdPairs(oursOut), theirs = colonPairs(grepOut);
    if (mine != theirs) {
      ++mismatches;
      std::printf("  MISMATCH: findcmd lists %zu (file, line) pairs, grep %zu\n", mine.size(), theirs.size());
    } else {
      std::printf("  %zu hit lines, the same (file, line) pairs as grep\n", mine.size());
    }
  }
  std::printf("load at the end %s\n", loadAverage().c_str());
  return mismatches == 0 ? 0 : 1;
}
