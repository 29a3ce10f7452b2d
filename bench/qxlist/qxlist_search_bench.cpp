// Times the search window's local search (searchLocalFiles writing its events file, then the
// events file loaded into the window) against findcmd -EF on the same tree of 27,000 files, the
// tree the search benchmark builds (made here too when it is missing), best of three.
#include "../common/editor_bench.h"
#include "list.h"
#include "search.h"

#include "corvel/application.h"
#include "quiledit/binding.h"
#include "quiledit/extension.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {
constexpr int kFiles = 27000;
constexpr std::size_t kAverageBytes = 16 * 1024;
const char* kMarker = ".complete-v3";

std::string treeRoot() {
  const char* t = std::getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp") + "/vant-bench-search-tree-27k";
}

// The same generator, seed and marker as the search benchmark's, so both share one tree.
void buildTree(const std::string& root) {
  if (fs::exists(root + "/" + kMarker)) return;
  fs::remove_all(root);
  std::mt19937 rng(42);
  const char* words[] = {"MOVE", "CUST-NAME", "TO", "WS-NAME", "IF", "ELSE", "END-IF", "PERFORM",
                         "compute", "total", "=", "+", "amount", "(", ")", "call", "'PGM01'",
                         "using", "record", "dcl-s", "char(10);", "eval", "x", "y", "inz(*blanks)",
                         "select", "from", "where", "order", "begsr", "endsr", "//", "comment"};
  std::printf("building %d files under %s ...\n", kFiles, root.c_str());
  for (int f = 0; f < kFiles; ++f) {
    std::string dir = root + "/lib" + std::to_string(f % 20) + "/src" + std::to_string((f / 20) % 60);
    fs::create_directories(dir);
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
      if (rng() % 400 == 0) line += "CustNo ";
      if (rng() % 1600 == 0) line += rng() % 2 ? "CUSTNO " : "custno ";
      text += line + "\n";
    }
    std::ofstream(dir + "/member" + std::to_string(f) + ".src", std::ios::binary) << text;
  }
  std::ofstream(root + "/" + kMarker) << "ok\n";
}
}  // namespace

int main() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  corvel::IApplication::init();
  DocView* view = bench::startEditor("qxlist_search_bench");
  if (!view || lexcreateeventwindow() != 0) return 1;
  rp->flags &= ~ROOT_MSGON;
  const std::string root = treeRoot();
  buildTree(root);
  const std::string dir = bench::scratchDir();
  auto* w = new qxlist::listwindow(nullptr, nullptr, 1);
  qxlist::listwindow::searchWindow = w;

  qxlist::SearchState s;
  s.searchServer = "LOCAL";
  s.searchString = "CustNo";
  s.searchDirectory = root;
  s.searchFiles = "*";
  s.searchSubdirectories = 1;
  s.searchEventsFile = dir + "/qxlist_search_bench.evt";
  long hits = 0;
  double ours = bench::bestOf3([&] {
    qxlist::SearchFlags flags;
    qxlist::SearchOutcome o = qxlist::searchLocalFiles(s, flags);
    hits = o.total;
    return o.kind == qxlist::SearchOutcome::local && qxlist::loadEventsFile(*w, o.eventsFile) >= 0;
  });
  const std::string theirsFile = dir + "/qxlist_search_bench_findcmd.evt";
  double theirs = bench::bestOf3([&] {
    return bench::runTool({FINDCMD_PATH, "-S", "-EF", theirsFile, "CustNo", root + "/*"});
  });
  std::printf("%-58s %9.1f ms   findcmd %9.1f ms   ratio %.2f   (%ld hits)\n",
              "local search of 27,000 files, loading included", ours, theirs,
              theirs > 0 ? ours / theirs : 0.0, hits);
  std::fflush(stdout);
  delete w;
  return 0;
}
