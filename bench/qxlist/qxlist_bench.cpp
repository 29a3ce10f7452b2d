// Times the error list's reading, insertion, filter and find (see CMakeLists.txt); prints each
// time, the reference tool's time and their ratio.
#include "../common/editor_bench.h"
#include "list.h"

#include "corvel/application.h"
#include "quiledit/binding.h"
#include "quiledit/extension.h"

#include <fstream>
#include <random>

// Generates event files in the scratch directory, loads them through a single list window shared
// by the measurements, and drives that window by command number. Order matters: the toggle and the
// find each need the mixed file loaded just before them, and the insertion run needs its document,
// script and events file on disk first. The sort and sed runs work on the same generated input, so
// their times serve as yardsticks for the window's.
extern "C" int qlqli(DocView* view, const char* line);

namespace {
std::string record(int file, int line, int col, char sev) {
  std::string text = "message text of line " + std::to_string(line);
  return "ERROR 0 " + std::to_string(file) + " 1 " + std::to_string(line) + " " + std::to_string(line) + " " +
         std::to_string(col) + " " + std::to_string(line) + " " + std::to_string(col + 3) + " ID" +
         std::to_string(line % 1000) + " " + sev + " 0 " + std::to_string(text.size()) + " " + text;
}

// A positive order numbers the lines upward from 1, a negative one downward to 1, and zero draws
// them from 1 to 50000 with repeats. Messages are dealt to the files in turn, so with 99 files
// message 98 goes to file 99 and message 99 to file 1 again; files must be at least 1.
std::string writeEvents(const std::string& path, int files, int messages, int order) {
  std::ofstream out(path);
  out << "TIMESTAMP 0 20261227120000\nPROCESSOR 0 0 1\n";
  for (int f = 1; f <= files; ++f) {
    std::string name = "/w/src/file" + std::to_string(f) + ".c";
    out << "FILEID 0 " << f << " 0 " << name.size() << " " << name << "\n";
  }
  // The fixed seed gives the same records on each run, so times from separate runs can be
  // compared.
  std::mt19937 rng(7);
  const char sevs[] = "IWEST";
  for (int i = 0; i < messages; ++i) {
    int line = order > 0 ? i + 1 : order < 0 ? messages - i : static_cast<int>(rng() % 50000) + 1;
    out << record(1 + i % files, line, 1 + static_cast<int>(rng() % 60), sevs[rng() % 5]) << "\n";
  }
  return path;
}

// A reading that yields no messages is reported to bestOf3 as failed, so an empty load does not
// pass for a fast one.
double readTime(qxlist::listwindow& w, const std::string& file) {
  return bench::bestOf3([&] { return qxlist::readEventsFile(w.container(), file, false) > 0; });
}

void report(const char* what, double ours, double reference, const char* tool) {
  // A reference of zero or less prints a ratio of 0.00 instead of dividing by it.
  std::printf("%-58s %9.1f ms   %s %9.1f ms   ratio %.2f\n", what, ours, tool, reference,
              reference > 0 ? ours / reference : 0.0);
}
}  // namespace

int main() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The platform variable must be set before the application starts; its last argument 0 keeps a
  // value the user has already set.
  corvel::IApplication::init();
  DocView* view = bench::startEditor("qxlist_bench");
  if (!view || lexcreateeventwindow() != 0) return 1;
  rp->flags &= ~ROOT_MSGON;  // messages go to the log: no box waits for an answer
  const std::string dir = bench::scratchDir();
  auto* w = new qxlist::listwindow(nullptr, nullptr, 0);
  qxlist::listwindow::errorList = w;

  // 100,000 records over 99 files, in no order, against a stable sort by file, class, line and
  // column.
  std::string mixed = writeEvents(dir + "/qxlist_bench_mixed.evt", 99, 100000, 0);
  double ours = readTime(*w, mixed);
  double sortTime = bench::bestOf3([&] {
    // In "ERROR 0 3 1 250 250 7 ..." these keys pick 3, 1, 250 and 7; -s keeps records with equal
    // keys in file order.
    return bench::runTool({"sort", "-s", "-k3,3n", "-k4,4n", "-k6,6n", "-k7,7n", mixed});
  });
  report("100,000 messages of 99 files into the tree", ours, sortTime, "sort");

  std::string up = writeEvents(dir + "/qxlist_bench_up.evt", 1, 100000, 1);
  std::string down = writeEvents(dir + "/qxlist_bench_down.evt", 1, 100000, -1);
  double ascending = readTime(*w, up), descending = readTime(*w, down);
  // The ascending time stands in the reference's place, so a ratio near 1 means that the order of
  // arrival costs nothing.
  report("one file's 100,000 messages, descending : ascending", descending, ascending, "asc");

  // The severity toggle and the find over the 100,000 entries of the mixed file.
  readTime(*w, mixed);
  w->runCommand(1036);  // no refresh after the toggle
  auto t0 = bench::Clock::now();
  w->runCommand(1033);
  double toggle = bench::ms(bench::Clock::now() - t0);
  // Sent again outside the timing to undo the first toggle.
  w->runCommand(1033);
  readTime(*w, mixed);
  t0 = bench::Clock::now();
  // The generated messages do not contain this text, so the search cannot stop early at a hit.
  qxlist::findInList(w->container(), "no such text");
  double find = bench::ms(bench::Clock::now() - t0);
  std::printf("%-58s %9.1f ms   (goal: under 500 ms)\n", "severity toggle over 100,000 entries", toggle);
  std::printf("%-58s %9.1f ms   (goal: under 500 ms)\n", "find over 100,000 entries", find);

  // 5,000 message lines into a 50,000-line document against sed making the same appends.
  std::string doc = dir + "/qxlist_bench_doc.c", script = dir + "/qxlist_bench.sed";
  {
    // The inner block closes both streams, so the data is on disk before anything reads it.
    std::ofstream d(doc), s(script);
    for (int i = 1; i <= 50000; ++i) d << bench::numberedLine(i, 60) << "\n";
    for (int i = 1; i <= 5000; ++i) s << i * 10 << "a\\\nID E message of line " << i * 10 << "\n";
  }
  {
    std::ofstream e(dir + "/qxlist_bench_ins.evt");
    e << "TIMESTAMP 0 1\nPROCESSOR 0 0 1\nFILEID 0 1 0 " << doc.size() << " " << doc << "\n";
    for (int i = 1; i <= 5000; ++i) e << record(1, i * 10, 1, 'E') << "\n";
  }
  w->runCommand(1043);
  double insert = bench::bestOf3([&] {
    // Each run from the file as it lies on disk, loaded by the opening.
    if (qlqli(rp->currentDocument->views, ("GODOC NOACT FIND " + doc).c_str()) == 0 ||
        std::string(rp->currentDocument->name) == doc)
      qlqli(rp->currentDocument->views, "QQUIT");
    // Reading the events file is inside the timed function, so the figure covers closing the
    // document, reading and inserting.
    qxlist::readEventsFile(w->container(), dir + "/qxlist_bench_ins.evt", false);
    auto& c = w->container();
    if (c.files().empty()) return false;
    // The cursor must be on a message before the command runs; the test above keeps the index
    // valid when nothing was loaded.
    c.setCursor(c.files()[0]->messages[0]->object);
    w->runCommand(1093);
    return true;
  });
  // Without -i sed writes to its output only, so the document on disk stays the same for each
  // round.
  double sedTime = bench::bestOf3([&] { return bench::runTool({"sed", "-f", script, doc}); });
  report("5,000 message lines into 50,000 lines (option 1043)", insert, sedTime, "sed");

  delete w;
  for (const char* f : {"mixed.evt", "up.evt", "down.evt", "doc.c", ".sed", "ins.evt"})
    std::remove((dir + "/qxlist_bench_" + f).c_str());
  std::remove((dir + "/qxlist_bench" + std::string(".sed")).c_str());
  std::remove(bench::logPath("qxlist_bench").c_str());
  return 0;
}
