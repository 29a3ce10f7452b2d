// Times the search window's local search (searchLocalFiles writing its events file, then the
// events file loaded into the window) against findcmd -EF on the same tree of 27,000 files, the
// tree the search benchmark builds (made here too when it is missing), best of three.
#include "../common/editor_bench.h"
#include "../common/search_bench.h"
#include "list.h"
#include "search.h"

#include "corvel/application.h"
#include "quiledit/binding.h"
#include "quiledit/extension.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>


int main() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  corvel::IApplication::init();
  DocView* view = bench::startEditor("qxlist_search_bench");
  if (!view || lexcreateeventwindow() != 0) return 1;
  rp->flags &= ~ROOT_MSGON;
  const std::string root = bench::searchTreeRoot();
  bench::buildSearchTree(root);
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
