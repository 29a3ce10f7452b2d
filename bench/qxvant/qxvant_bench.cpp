// RPGINDENT over a 20,000-line RPG source opened through VANT (goal: at most 2x the VANT S of
// the source to a temporary file and the VANT L of that file that the copy is built from, each
// the best of five in one run: the machine's other work shows in single runs).
#include "../common/editor_bench.h"

#include "quiledit/binding.h"
#include "quiledit/extension.h"

#include <corvel/application.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

// Writes a synthetic source, opens it, and times two ways of getting a second document from it: a
// save followed by a load, and the indenting command. Commands go to whichever document is
// current, so each timed round first makes the source current again. A failed round turns its
// whole measurement into -1, which sets the exit status but still lets the clean-up run.
extern "C" int qlqli(DocView* view, const char* line);

namespace {
using bench::Clock;

int run(const std::string& line) { return qlqli(rp->currentDocument->views, line.c_str()); }

// Padding the six-character prefix to 25 makes the operation start in column 26.
std::string calc(const std::string& op) {
  std::string s = "00100C";
  s.resize(25, ' ');
  return s + op;
}

// Nested groups, plain operations and comments.
void writeSource(const std::string& file, int n) {
  const char* const body[] = {"IFEQ", "EVAL A=1", "DOW X", "SELECT", "WHEN B", "MOVE", "OTHER",
                              "EVAL C=2", "ENDSL", "ENDDO", "ELSE", "ADD 1 N", "ENDIF"};
  std::ofstream out(file);
  int i = 0;
  while (i < n) {
    for (const char* op : body) {
      // The count goes up even when this test stops the loop, so the comment line below is then
      // skipped and exactly n lines are written. A full block is 14 lines, so 20000 lines are 1428
      // blocks and 8 lines more, ending inside open groups.
      if (i++ >= n) break;
      out << calc(op) << '\n';
    }
    if (i++ < n) out << "     C* a comment line of the source\n";
  }
}

// Gives up at the first failed run; -1 cannot be mistaken for a time.
double bestOf5(const std::function<bool()>& f) {
  double best = 1e30;
  for (int i = 0; i < 5; ++i) {
    auto t0 = Clock::now();
    if (!f()) return -1;
    best = std::min(best, bench::ms(Clock::now() - t0));
  }
  return best;
}

// The list may be a ring or end in null, so the walk stops at either; a document without a name is
// passed over. There must be a current document.
Document* find(const std::string& name) {
  Document* first = rp->currentDocument;
  Document* d = first;
  do {
    if (d->name && name == d->name) return d;
    d = d->next;
  } while (d && d != first);
  return nullptr;
}
}  // namespace

int main() {
  setenv("LC_ALL", "C", 1);
  std::string dir = bench::scratchDir() + "/qxvant_bench";
  ::mkdir(dir.c_str(), 0700);
  setenv("VANTTMPDIR", dir.c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  corvel::IApplication::init();
  if (!bench::startEditor("qxvant_bench") || lexcreateeventwindow() != 0) return 1;
  rp->flags &= ~ROOT_MSGON;
  const std::string source = dir + "/pay.rpg";
  writeSource(source, 20000);
  run("VANT L " + source + " -DT RPGLE");
  if (!find(source)) {
    std::printf("the source did not open\n");
    return 1;
  }
  Document* base = find(source);

  const std::string tmp = dir + "/copy.tmp";
  double reference = bestOf5([&] {
    rp->currentDocument = base;
    if (run("VANT S " + tmp) != 0) return false;
    run("VANT L " + tmp + " -NFL -DT RPGLE");
    Document* copy = find(tmp);
    if (!copy) return false;
    // Closing the copy and deleting its file make the next round save and load afresh.
    lexqquit(copy);
    return ::unlink(tmp.c_str()) == 0;
  });
  const std::string copyName = source + " : INDENTED";
  double indented = bestOf5([&] {
    rp->currentDocument = base;
    if (run("RPGINDENT") != 0) return false;
    return find(copyName) != nullptr && rp->currentDocument == find(copyName);
  });
  int failed = 0;
  if (reference < 0 || indented < 0) {
    std::printf("a run failed (S+L %.1f, RPGINDENT %.1f)\n", reference, indented);
    failed = 1;
  } else {
    std::printf("RPGINDENT %10.1f ms   VANT S + VANT L %10.1f ms   ratio %6.2f   (goal 2.00)\n", indented,
                reference, indented / reference);
  }
  // Stops when no document is left or one refuses to close, which would otherwise loop forever.
  while (rp->currentDocument && lexqquit(rp->currentDocument) == 0) {
  }
  std::remove(source.c_str());
  ::rmdir(dir.c_str());
  std::remove(bench::logPath("qxvant_bench").c_str());
  return failed;
}
