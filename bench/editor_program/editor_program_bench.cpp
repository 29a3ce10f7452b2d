// The editor as a user runs it: the whole edithost process with a start-up command (headless,
// so the command is a batch run), against the tool a user would pick for the same work, run in
// turn (editor, tool, editor, tool, ...) so that both see the same load. Each row prints the
// median wall time and the median peak resident memory of each, and the median of the ratios
// pair by pair. Every run starts from a fresh copy of the text (copied outside the timing) and
// the results of both programs are compared once.
//
//   editor_program_bench [--lines N[,N...]] [--runs N] [--rows NAME[,NAME...]] [--edithost PATH]
//
// Defaults: 1,000,000 and 4,000,000 lines of 80 bytes, 5 runs; rows empty, quit, save, change,
// sort.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../common/program_bench.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {
struct Run {
  double seconds = -1;
  long peakKb = 0;
  int status = -1;
};

// Runs argv with its output and error output thrown away; its wall time, the peak resident
// memory of the process (the kernel's own accounting) and its exit status.
Run spawn(const std::vector<std::string>& args, char** env) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  Run r;
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), env);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return r;
  int status = 0;
  struct rusage u {};
  if (wait4(pid, &status, 0, &u) != pid) return r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.peakKb = u.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Line i of the text: words in a pseudo-random order and a number, cut or padded to 79
// characters with no trailing blank, so that the sort has work to do and about every other line holds "alpha".
void makeText(const std::string& path, long lines) {
  static const char* words[] = {"alpha", "beta",  "gamma", "delta", "MOVE", "WS-COUNTER", "TO",
                                "RESULT", "FIELD", "OF",    "REC",   "foo",  "bar",        "baz"};
  std::ofstream out(path, std::ios::binary);
  std::string l;
  unsigned x = 12345;
  for (long i = 0; i < lines; ++i) {
    l.clear();
    while (l.size() < 72) {
      x = x * 1103515245u + 12345u;
      l += words[(x >> 16) % 14];
      l += ' ';
    }
    x = x * 1103515245u + 12345u;
    l += std::to_string((x >> 8) % 1000000);
    l.resize(79, '.');
    l[78] = ';';  // no trailing blank: SAVE would remove it (NOBLANKS)
    out << l << '\n';
  }
}

// Whether two files hold the same bytes, read a piece at a time: this process stays small,
// since a spawned program's peak memory starts from its parent's.
bool sameFiles(const std::string& a, const std::string& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> p(1 << 16), q(1 << 16);
  for (;;) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    if (x.gcount() != y.gcount() || std::memcmp(p.data(), q.data(), static_cast<size_t>(x.gcount())))
      return false;
    if (!x || !y) return !x && !y;
  }
}

struct Row {
  const char* name;
  const char* title;
  const char* peerName;
  bool emptyFile;  // works on an empty file instead of the text
  bool writes;     // the file is changed: a fresh copy before each run, results compared
  std::vector<std::string> (*editor)(const std::string& file);
  std::vector<std::string> (*peer)(const std::string& file);
};

std::string kEdithost = EDITHOST_PATH;

const Row kRows[] = {
    {"empty", "empty file, start and EXIT", "vim -es", true, false,
     [](const std::string& f) { return std::vector<std::string>{kEdithost, f, "-C", "EXIT"}; },
     [](const std::string& f) {
       return std::vector<std::string>{"vim", "-u", "NONE", "-es", "-c", "q!", f};
     }},
    {"quit", "load and quit", "vim -es", false, false,
     [](const std::string& f) { return std::vector<std::string>{kEdithost, f, "-C", "QUIT"}; },
     [](const std::string& f) {
       return std::vector<std::string>{"vim", "-u", "NONE", "-es", "-c", "q!", f};
     }},
    {"save", "load and SAVE", "vim -es", false, true,
     [](const std::string& f) { return std::vector<std::string>{kEdithost, f, "-C", "SAVE"}; },
     [](const std::string& f) {
       return std::vector<std::string>{"vim", "-u", "NONE", "-es", "-c", "wq", f};
     }},
    {"change", "CHANGE all + SAVE", "sed -i", false, true,
     [](const std::string& f) {
       return std::vector<std::string>{kEdithost, f, "-C", "MULT",
                                       ";TOP;CHANGE /alpha/ALPHA/ *;SAVE"};
     },
     [](const std::string& f) {
       return std::vector<std::string>{"sed", "-i", "s/alpha/ALPHA/g", f};
     }},
    {"sort", "SORT + SAVE", "sort -o", false, true,
     [](const std::string& f) {
       return std::vector<std::string>{kEdithost, f, "-C", "MULT", ";SORT;SAVE"};
     },
     [](const std::string& f) { return std::vector<std::string>{"sort", "-o", f, f}; }},
};

std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string w; std::getline(in, w, ',');)
    if (!w.empty()) out.push_back(w);
  return out;
}

using bench::loadAverage;
}  // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes = {1000000, 4000000};
  std::vector<std::string> rows;
  int runs = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string o = argv[i], v = argv[i + 1];
    if (o == "--lines") {
      sizes.clear();
      for (auto& w : split(v)) sizes.push_back(std::atol(w.c_str()));
    } else if (o == "--runs") {
      runs = std::max(1, std::atoi(v.c_str()));
    } else if (o == "--edithost") {
      kEdithost = v;
    } else if (o == "--rows") {
      rows = split(v);
    } else {
      std::fprintf(stderr, "usage: %s [--lines N,...] [--runs N] [--rows NAME,...] [--edithost PATH]\n", argv[0]);
      return 2;
    }
  }
  // Both programs in the C collation (the editor's SORT compares bytes) and the editor headless.
  setenv("LC_ALL", "C", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const char* t = std::getenv("TMPDIR");
  fs::path dir = fs::path(t && *t ? t : "/tmp") / ("vant-program-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The editor's settings, lock and instance block of its own: an editor that runs elsewhere
  // under the same name would otherwise take the runs' requests.
  for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME",
                        "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
    fs::path d = dir / v;
    fs::create_directories(d);
    fs::permissions(d, fs::perms::owner_all, fs::perm_options::replace);
    setenv(v, d.c_str(), 1);
  }
  const std::string empty = (dir / "empty.txt").string();
  std::ofstream(empty).close();
  std::printf("load average at the start: %s; %d paired runs a row\n", loadAverage().c_str(), runs);
  std::printf("%-28s %9s %9s %9s %9s %8s %8s  %s\n", "row", "lines", "edit s", "peer s",
              "edit MiB", "peer MiB", "ratio", "peer");
  int failed = 0;
  for (long lines : sizes) {
    const std::string text = (dir / "text.txt").string(), work = (dir / "work.txt").string(),
                      peerWork = (dir / "peer.txt").string();
    makeText(text, lines);
    for (const Row& row : kRows) {
      if (!rows.empty() && std::find(rows.begin(), rows.end(), row.name) == rows.end()) continue;
      if (row.emptyFile && lines != sizes.front()) continue;
      std::vector<double> et, pt, ratio, em, pm;
      bool compared = false;
      for (int r = 0; r < runs; ++r) {
        std::string ef = row.emptyFile ? empty : text, pf = ef;
        if (row.writes) {
          fs::copy_file(text, work, fs::copy_options::overwrite_existing);
          fs::copy_file(text, peerWork, fs::copy_options::overwrite_existing);
          ef = work;
          pf = peerWork;
        }
        Run e = spawn(row.editor(ef), environ);
        Run p = spawn(row.peer(pf), environ);
        if (e.seconds < 0 || p.seconds < 0 || p.status != 0 || (e.status != 0 && e.status != 1)) {
          std::printf("%s: a run failed (edithost status %d, peer status %d)\n", row.name,
                      e.status, p.status);
          ++failed;
          break;
        }
        if (row.writes && !compared) {
          compared = true;
          if (!sameFiles(work, peerWork)) {
            std::printf("%s: the editor's file differs from the peer's\n", row.name);
            ++failed;
          }
        }
        et.push_back(e.seconds);
        pt.push_back(p.seconds);
        ratio.push_back(e.seconds / p.seconds);
        em.push_back(e.peakKb / 1024.0);
        pm.push_back(p.peakKb / 1024.0);
      }
      if (et.empty()) continue;
      std::printf("%-28s %9ld %9.3f %9.3f %9.1f %9.1f %7.2fx  %s\n", row.title,
                  row.emptyFile ? 0 : lines, median(et), median(pt), median(em), median(pm),
                  median(ratio), row.peerName);
      std::fflush(stdout);
    }
  }
  std::printf("load average at the end: %s\n", loadAverage().c_str());
  fs::remove_all(dir);
  return failed ? 1 : 0;
}
