// LOAD of a 100 MB file of 1,310,000 lines and SAVE of it under another name, against
// `vim -u NONE -es` opening the file (and opening and writing it), and `cat` as the floor; each
// time the best of three runs. The peak resident memory of this process is given against the
// file's size. With `--gb` a 1 GB file is loaded as well.
#include "../common/editor_bench.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern "C" int lexcall(DocView* view, const char* word, const char* parameters);

namespace {
using bench::Clock;
using bench::bestOf3;

// vim reports on its error output: the tools run quiet.
bool run(const std::vector<std::string>& args) { return bench::runTool(args, true); }

// A file of `lines` lines of ordinary source text, about 76 bytes each.
void makeFile(const std::string& path, long lines) {
  std::ofstream out(path, std::ios::binary);
  std::string l;
  for (long i = 0; i < lines; ++i) {
    l = "       MOVE WS-COUNTER-" + std::to_string(i % 9973) + " TO WS-RESULT-FIELD OF REC ";
    l.resize(75, 'x');
    out << l << '\n';
  }
}

// Empties the document for the next LOAD.
DocView* freshView(DocView* old, int n) {
  (void)old;
  std::string name = "bench" + std::to_string(n);
  if (lexnewdoc(name.c_str(), 0, nullptr, 0) != 1) return nullptr;
  DocView* v = rp->currentDocument->views;
  v->includeMask = 0xFFFFFFFFu;
  return v;
}

long peakKb() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}
}  // namespace

int main(int argc, char** argv) {
  bool gb = argc > 1 && std::strcmp(argv[1], "--gb") == 0;
  std::string dir = bench::scratchDir();
  DocView* v = bench::startEditor("editor_load_bench");
  if (!v) return 1;
  std::string file = dir + "/editor_load_bench.txt", out = dir + "/editor_load_bench.out";
  makeFile(file, 1310000);
  int n = 0;
  // The peak memory of one LOAD and one SAVE, in a child of its own so that the timed runs'
  // documents do not count.
  long peak = 0;
  int fds[2];
  if (pipe(fds) == 0) {
    pid_t child = fork();
    if (child == 0) {
      DocView* once = freshView(v, 1000);
      long kb = -1;
      std::string p = out + " /O";
      if (once && lexcall(once, "LOAD", file.c_str()) == 0 &&
          lexcall(once, "SAVE", p.c_str()) == 0)
        kb = peakKb();
      (void)!write(fds[1], &kb, sizeof kb);
      _exit(0);
    }
    close(fds[1]);
    if (read(fds[0], &peak, sizeof peak) != sizeof peak) peak = -1;
    close(fds[0]);
    waitpid(child, nullptr, 0);
  }
  DocView* loaded = nullptr;
  double load = bestOf3([&] {
    loaded = freshView(v, ++n);
    return loaded && lexcall(loaded, "LOAD", file.c_str()) == 0;
  });
  double save = bestOf3([&] {
    std::string p = out + " /O";
    return lexcall(loaded, "SAVE", p.c_str()) == 0;
  });
  double cat = bestOf3([&] { return run({"cat", file}); });
  double vimOpen = bestOf3([&] { return run({"vim", "-u", "NONE", "-es", "-c", "q!", file}); });
  double vimWrite = bestOf3(
      [&] { return run({"vim", "-u", "NONE", "-es", "-c", "w! " + out + ".vim", "-c", "q!", file}); });
  double vimSave = vimWrite - vimOpen;
  std::printf("file: 100 MB, 1,310,000 lines\n");
  std::printf("LOAD %8.1f ms   vim open %8.1f ms   ratio %.2f   cat %.1f ms\n", load, vimOpen,
              load / vimOpen, cat);
  std::printf("SAVE %8.1f ms   vim write %8.1f ms   ratio %.2f\n", save, vimSave,
              vimSave > 0 ? save / vimSave : 0.0);
  long size = 0;
  if (FILE* f = std::fopen(file.c_str(), "rb")) {
    std::fseek(f, 0, SEEK_END);
    size = std::ftell(f);
    std::fclose(f);
  }
  std::printf("peak RSS of one LOAD and SAVE %ld MB   %.2f x the file\n", peak / 1024,
              size > 0 ? peak * 1024.0 / size : 0.0);
  if (gb) {
    std::string big = dir + "/editor_load_bench_gb.txt";
    makeFile(big, 13100000);
    DocView* b = freshView(v, ++n);
    auto t0 = Clock::now();
    int rc = b ? lexcall(b, "LOAD", big.c_str()) : -1;
    std::printf("LOAD of 1 GB: %.1f ms (rc %d)\n", bench::ms(Clock::now() - t0), rc);
    std::remove(big.c_str());
  }
  std::remove(file.c_str());
  std::remove(out.c_str());
  std::remove((out + ".vim").c_str());
  std::remove(bench::logPath("editor_load_bench").c_str());
  return 0;
}
