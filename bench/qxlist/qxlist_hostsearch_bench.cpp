// Times the search window's host search: FNDSTRZEK over 1,000 members of 1,000 records in the
// emulated host (runHostSearch: the old events member deleted, the command run, its events
// member found), and that with the events member loaded into the window; against grep -c over
// the same text as 1,000 local files. Case ignored against grep -ci, and CASE(*MATCH) against
// grep -c; best of three.
#include "../common/editor_bench.h"
#include "../common/host_bench.h"
#include "list.h"
#include "search.h"

#include "corvel/application.h"
#include "host/convert.h"
#include "host/programs.h"
#include "host/store.h"
#include "quiledit/binding.h"
#include "quiledit/extension.h"

#include <filesystem>
#include <fstream>
#include <cctype>
#include <random>

namespace fs = std::filesystem;
namespace host = platform::host;

namespace {
constexpr int kMembers = 1000, kRecords = 1000;

// Lines of at most 80 characters, a "CustNo" in one line of 400 or so, other cases rarer.
std::string memberText(std::mt19937& rng) {
  const char* words[] = {"MOVE", "CUST-NAME", "TO", "WS-NAME", "IF", "ELSE", "END-IF", "PERFORM", "compute",
                         "total", "=", "+", "amount", "(", ")", "call", "'PGM01'", "using", "record", "eval"};
  std::string text;
  for (int r = 0; r < kRecords; ++r) {
    std::string line(4 * (rng() % 4), ' ');
    if (rng() % 400 == 0) line += "CustNo ";
    if (rng() % 1600 == 0) line += rng() % 2 ? "CUSTNO " : "custno ";
    for (;;) {
      std::string w = words[rng() % std::size(words)];
      if (line.size() + w.size() + 1 > 80) break;
      line += w + ' ';
    }
    text += line + "\n";
  }
  return text;
}
}  // namespace

int main() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  corvel::IApplication::init();
  const std::string root = bench::freshHost("vant-bench-hostsearch");
  DocView* view = bench::startEditor("qxlist_hostsearch_bench");
  if (!view || lexcreateeventwindow() != 0) return 1;
  rp->flags &= ~ROOT_MSGON;

  auto config = host::loadServer("BENCH");
  config->initialLibraryList.current = "QGPL";
  host::saveServer(*config);
  host::resetJobs();
  host::createLibrary("BENCH", "LIB");
  host::createFile("BENCH", "LIB", "QRPGSRC", host::FileDescription{});
  const std::string local = root + "/local";
  fs::create_directories(local);
  std::mt19937 rng(7);
  std::vector<std::string> files;
  long expected[2] = {0, 0};  // lines holding the string: case ignored, case matched
  std::printf("building %d members of %d records under %s ...\n", kMembers, kRecords, root.c_str());
  for (int m = 0; m < kMembers; ++m) {
    const std::string text = memberText(rng), name = "M" + std::to_string(10000 + m);
    auto records = host::textToRecords(text, 92, 37, false, "261227");
    if (!records || !host::writeMember("BENCH", "LIB", "QRPGSRC", name, *records)) return 1;
    files.push_back(local + "/" + name + ".src");
    std::size_t from = 0;
    for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
      std::string line = text.substr(from, end - from), folded = line;
      for (char& c : folded) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      expected[0] += folded.find("CUSTNO") != std::string::npos;
      expected[1] += line.find("CustNo") != std::string::npos;
    }
    std::ofstream(files.back(), std::ios::binary) << text;
  }

  auto* w = new qxlist::listwindow(nullptr, nullptr, 1);
  qxlist::listwindow::searchWindow = w;
  for (int matchCase : {0, 1}) {
    qxlist::SearchState s;
    s.searchServer = "BENCH";
    s.searchString = "CustNo";
    s.hostLibrary = "LIB";
    s.hostFile = "QRPGSRC";
    s.caseSensitive = matchCase;
    const std::string command = qxlist::buildHostFileSearch(s);
    long entries = 0;
    // The command's run (the old member deleted, FNDSTRZEK, its member found) and that run with
    // the events member loaded into the window.
    double run = 1e30;
    double loaded = bench::bestOf3([&] {
      qxlist::SearchFlags flags;
      auto t0 = bench::Clock::now();
      qxlist::SearchOutcome o = qxlist::runHostSearch("BENCH", command, flags);
      run = std::min(run, bench::ms(bench::Clock::now() - t0));
      if (o.kind != qxlist::SearchOutcome::hostLoaded || !qxlist::loadEventsFile(*w, o.eventsFile)) return false;
      entries = w->container().messageCount;
      return entries > 0;
    });
    std::vector<std::string> grep = {"grep", "-c"};
    if (!matchCase) grep.push_back("-i");
    grep.push_back("CustNo");
    grep.insert(grep.end(), files.begin(), files.end());
    double theirs = bench::bestOf3([&] { return bench::runTool(grep); });
    const char* tool = matchCase ? "grep -c" : "grep -ci";
    std::printf("%-58s %9.1f ms   %-8s %9.1f ms   ratio %.2f   (%ld hit lines of %ld)\n",
                matchCase ? "host FNDSTRZEK of 1,000 members, CASE(*MATCH)" : "host FNDSTRZEK of 1,000 members, case ignored",
                run, tool, theirs, theirs > 0 ? run / theirs : 0.0, entries, expected[matchCase]);
    std::printf("%-58s %9.1f ms   %-8s %9.1f ms   ratio %.2f\n", "  the same, events member loaded into the window", loaded,
                tool, theirs, theirs > 0 ? loaded / theirs : 0.0);
    std::fflush(stdout);
  }
  delete w;
  fs::remove_all(root);
  return 0;
}
