// COMPARE of two documents of 100,000 lines of which 1% differ, from the command to the marked
// lines, against `diff` over the same two files in one run; the best of three each.
#include "../common/editor_bench.h"
#include "quiledit/model.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// Times the editor's comparison of two generated documents against diff on the same text. The main
// program fills both documents and both files in one loop, so the two sides see identical lines.
// Each comparison opens a view on either document, and these must be quit again before the next
// run can start from the same state. A negative time stands for a failed run.
extern "C" int qlcompare(DocView* view, char* parameters);
extern "C" int qlqlr(DocView* view, const char* line);

namespace {

// The leading number makes each line unique, so a line has just one possible partner in the other
// document.
std::string line(int i, bool changed) {
  static const char* words[] = {"move", "value", "to", "result", "if", "counter", "greater",
                                "than", "limit", "perform", "loop", "until", "done", "end-if"};
  std::string s = std::to_string(i) + " ";
  unsigned x = static_cast<unsigned>(i) * 2654435761u;
  while (s.size() < 64) {
    s += words[x % 14];
    s += ' ';
    x = x * 1103515245u + 12345u;
  }
  return changed ? s + "changed" : s;
}

// diff answers 1 for files that differ: that is its success here.
bool runDiff(const std::string& a, const std::string& b) {
  std::vector<char*> argv = {const_cast<char*>("diff"), const_cast<char*>(a.c_str()),
                             const_cast<char*>(b.c_str()), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The differences are thrown away, so printing them to a terminal does not count.
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, "diff", &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // A diff ended by a signal, or one that exits with 0 or 2, counts as a failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

}  // namespace

int main() {
  constexpr int N = 100000;
  std::string dir = bench::scratchDir();
  DocView* first = bench::startEditor("editor_compare_bench");
  if (!first) return 1;
  if (lexnewdoc("bench2", 0, nullptr, 0) != 1) return 1;
  DocView* second = rp->currentDocument->views;
  second->includeMask = 0xFFFFFFFFu;
  std::string fa = dir + "/editor_compare_bench_a.txt", fb = dir + "/editor_compare_bench_b.txt";
  std::ofstream oa(fa), ob(fb);
  Element* afterA = first->document->top;
  Element* afterB = second->document->top;
  for (int i = 1; i <= N; ++i) {
    std::string a = line(i, false), b = line(i, i % 100 == 50);
    oa << a << '\n';
    ob << b << '\n';
    if (lexinsert(a.c_str(), first, afterA) != 0 || lexinsert(b.c_str(), second, afterB) != 0) {
      std::fprintf(stderr, "insert %d failed\n", i);
      return 1;
    }
    afterA = afterA->next;
    afterB = afterB->next;
  }
  // Both files must be flushed before diff reads them.
  oa.close();
  ob.close();

  auto compare = [&] {
    char parameters[64];
    std::snprintf(parameters, sizeof parameters, "DOCNUM %u", second->document->docNum);
    if (qlcompare(first, parameters) != 0) return false;
    // The comparison ends with its views, ready for the next run.
    DocView* a = first->document->views;
    DocView* b = second->document->views;
    // If the head of either list is still the original view, the comparison opened none there, and
    // the run fails before QUITVIEW could close the original.
    return a != first && b != second && qlqlr(a, "QUITVIEW") == 0 && qlqlr(b, "QUITVIEW") == 0;
  };
  double e = bench::bestOf3(compare);
  double g = bench::bestOf3([&] { return runDiff(fa, fb); });
  // Removed before the results are checked, so a failed measurement leaves no files behind either.
  std::remove(fa.c_str());
  std::remove(fb.c_str());
  std::remove(bench::logPath("editor_compare_bench").c_str());
  if (e < 0 || g < 0) {
    std::printf("COMPARE failed (%s)\n", e < 0 ? "COMPARE" : "diff");
    return 1;
  }
  std::printf("%-28s %10s %10s %8s\n", "COMPARE", "editor ms", "diff ms", "ratio");
  std::printf("%-28s %10.1f %10.1f %8.2f\n", "100,000 lines, 1% differ", e, g, e / g);
  return 0;
}
