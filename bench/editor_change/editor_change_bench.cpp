// CHANGE of a word that occurs about 1,000,000 times in a document of 1,310,000 elements (about
// 100 MB), from the top to the bottom, against `sed -i 's/w/x/g'` on the same text in a file;
// and SORT of 1,000,000 elements on columns 5 to 12 against `sort -k` on the same columns.
#include "../common/editor_bench.h"
#include "commands/handlers.h"
#include "quiledit/model.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {
using bench::Clock;

// The words follow from `i` alone, by unsigned arithmetic that wraps, so each run gets the same
// text. Without the hit a line has 72 to 79 characters, as the longest word takes 8 with its
// blank. No listed word contains "wordle", so a line has one hit or none; the insertion at offset
// 20 may split a word.
std::string line(int i, bool hit) {
  static const char* words[] = {"move", "value", "to", "result", "if", "counter", "greater",
                                "than", "limit", "perform", "loop", "until", "done", "end-if"};
  std::string s;
  unsigned x = static_cast<unsigned>(i) * 2654435761u;
  while (s.size() < 72) {
    s += words[x % 14];
    s += ' ';
    x = x * 1103515245u + 12345u;
  }
  if (hit) s.insert(20, "wordle ");
  return s;
}

// A document of `n` lines made by `make`, also written to `file`.
template <class Make>
bool fill(DocView* v, const std::string& file, int n, Make make) {
  // `after` is always the last element of the document so far. Each new line goes below it and
  // then takes its place, which keeps the document in the order of the file.
  Document* d = v->document;
  std::ofstream out(file);
  Element* after = d->top;
  for (int i = 1; i <= n; ++i) {
    std::string t = make(i);
    out << t << '\n';
    if (lexinsert2(t.c_str(), v, after, 0, nullptr, 1) != 0) return false;
    after = after->next;
  }
  // The stream closes on return, so the tool run by the caller finds the complete file.
  return static_cast<bool>(out);
}

// A ratio above 1 means that the editor was slower than the tool.
void report(const char* name, double editor, double reference, const char* tool) {
  std::printf("%-8s editor %10.1f ms   %-5s %10.1f ms   ratio %6.2f\n", name, editor, tool,
              reference, editor / reference);
}
}  // namespace

int main() {
  // Makes sort compare plain bytes instead of following the user's locale.
  setenv("LC_ALL", "C", 1);
  std::string dir = bench::scratchDir();
  DocView* v = bench::startEditor("editor_change_bench");
  if (!v) return 1;
  // Messages go to the log only: without a window each would wait in a box.
  rp->flags &= ~ROOT_MSGON;
  int failed = 0;

  {
    constexpr int N = 1310000;
    std::string file = dir + "/editor_change_bench.txt";
    long hits = 0;
    // Three lines in four get the word: 982,500 of the 1,310,000.
    if (!fill(v, file, N, [&](int i) {
          bool hit = i % 4 != 0;
          hits += hit;
          return line(i, hit);
        })) {
      std::fprintf(stderr, "the document could not be made\n");
      return 1;
    }
    // The change starts from the cursor, so the cursor goes to the first column of the first line.
    v->currentElement = v->document->top->next;
    v->cursorColumn = v->cursorPosition = 1;
    char parameters[] = "/wordle/xordle/*";
    auto t0 = Clock::now();
    int rc = qlchange(v, parameters);
    double editor = bench::ms(Clock::now() - t0);
    t0 = Clock::now();
    // sed works on the file, which qlchange() leaves alone. Its time includes writing the result,
    // while the editor's time ends with the document in memory.
    bool ok = bench::runTool({"sed", "-i", "s/wordle/xordle/g", file});
    double sed = bench::ms(Clock::now() - t0);
    if (rc != 0 || !ok) {
      std::printf("CHANGE failed (%d)\n", rc);
      ++failed;
    } else {
      std::printf("CHANGE of %ld hits in %d elements (SAVE not yet measured)\n", hits, N);
      report("CHANGE", editor, sed, "sed");
    }
    std::remove(file.c_str());
  }

  {
    constexpr int N = 1000000;
    if (lexnewdoc("sort", 0, nullptr, 0) != 1) return 1;
    DocView* s = rp->currentDocument->views;
    s->includeMask = 0xFFFFFFFFu;
    std::string file = dir + "/editor_sort_bench.txt";
    std::string sorted = dir + "/editor_sort_bench.out";
    if (!fill(s, file, N, [](int i) {
          unsigned x = static_cast<unsigned>(i) * 2654435761u;
          char key[16];
          std::snprintf(key, sizeof key, "%08x", x);
          return std::string("row ") + key + " " + line(i, false).substr(0, 40);
        })) {
      std::fprintf(stderr, "the sort document could not be made\n");
      return 1;
    }
    s->currentElement = s->document->top->next;
    char parameters[] = "* A 5 12";
    auto t0 = Clock::now();
    int rc = qlsort(s, parameters);
    double editor = bench::ms(Clock::now() - t0);
    t0 = Clock::now();
    // The separator is a byte that no line contains, so the whole line is field 1 and 1.5 to 1.12
    // are its columns 5 to 12. With -s sort skips its last comparison of whole lines.
    bool ok = bench::runTool({"sort", "-s", "-t", "\x01", "-k1.5,1.12", "-o", sorted, file});
    double reference = bench::ms(Clock::now() - t0);
    if (rc != 0 || !ok) {
      std::printf("SORT failed (%d)\n", rc);
      ++failed;
    } else {
      report("SORT", editor, reference, "sort");
    }
    std::remove(file.c_str());
    std::remove(sorted.c_str());
  }
  std::remove(bench::logPath("editor_change_bench").c_str());
  return failed ? 1 : 0;
}
