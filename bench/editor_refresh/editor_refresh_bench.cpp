// Types 20,000 characters into element 500,000 of a 1,000,000-element document shown in a
// 40-row window and refreshes the screen after each one, as the window does after every key.
// The text window only counts what it is asked to draw (no painting). `sed` making the same
// one-line change in a file of the same text is the reference.
#include "screen/screen.h"
#include "../common/editor_bench.h"
#include "quiledit/model.h"
#include "window/text_window.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {
using bench::Clock;
using bench::ms;

class CountingWindow : public TextWindow {
 public:
  int beginPaint() override { return 1; }
  void endPaint() override {}
  void drawRow(int, int, int length, const char*, const char*) override {
    ++rows;
    columns += length;
  }
  void repaintRows() override {}
  void placeCursor(int, int) override {}
  long rows = 0, columns = 0;
};

std::string line(int i) {
  char b[96];
  std::snprintf(b, sizeof b, "%08d ", i);
  std::string s(b);
  s.resize(80, static_cast<char>('a' + i % 26));
  return s;
}
}  // namespace

int main() {
  constexpr int N = 1000000, KEYS = 20000, ROWS = 40;
  std::string dir = bench::scratchDir();
  DocView* v = bench::startEditor("editor_refresh_bench");
  if (!v) return 1;
  Document* d = v->document;
  v->windowRows = ROWS;
  v->windowColumns = 250;  // the typed text never scrolls the window sideways
  Element* after = d->top;
  for (int i = 1; i <= N; ++i) {
    if (lexinsert(line(i).c_str(), v, after) != 0) return 1;
    after = after->next;
  }
  CountingWindow window;
  lexsettextwindow(v, &window);
  v->currentElement = lexGetElement(d, N / 2);
  v->cursorColumn = v->cursorPosition = 81;
  v->focusNext = ROWS / 2;
  v->refreshLevel = 4;
  auto f0 = Clock::now();
  lexsshow(v);
  auto f1 = Clock::now();
  long firstRows = window.rows;

  window.rows = window.columns = 0;
  Element* e = v->currentElement;
  std::string text = line(N / 2);
  auto t0 = Clock::now();
  for (int k = 0; k < KEYS; ++k) {
    // One typed character: the element's text grows (and starts again past 200 bytes).
    if (text.size() >= 200) text.resize(80);
    text += static_cast<char>('A' + k % 26);
    if (lexputtextn(text.data(), text.size(), v, e, 0, 1) < 0) return 1;
    v->cursorColumn = v->cursorPosition = static_cast<int>(text.size()) + 1;
    v->entryFlags |= 0x01;
    if (v->refreshLevel < 1) v->refreshLevel = 1;
    lexsshow(v);
  }
  auto t1 = Clock::now();

  std::string file = dir + "/editor_refresh_bench.txt";
  {
    std::ofstream out(file);
    for (int i = 1; i <= N; ++i) out << line(i) << '\n';
  }
  auto s0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    std::string script = std::to_string(N / 2) + "s/$/A/";
    execlp("sed", "sed", "-i", script.c_str(), file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  auto s1 = Clock::now();
  std::remove(file.c_str());
  std::remove(bench::logPath("editor_refresh_bench").c_str());
  lexfreerows(v);

  double perKey = ms(t1 - t0) / KEYS;
  std::printf("document                       %d elements, window of %d rows\n", N, ROWS);
  std::printf("first refresh                  %.3f ms, %ld rows drawn\n", ms(f1 - f0), firstRows);
  std::printf("keystroke and refresh          %.4f ms per key (goal under 1 ms)\n", perKey);
  std::printf("rows drawn per keystroke       %.2f\n", static_cast<double>(window.rows) / KEYS);
  std::printf("sed -i changing that line      %.2f ms%s\n", ms(s1 - s0),
              WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : " (sed failed)");
  std::printf("ratio keystroke / sed          %.2e\n", perKey / ms(s1 - s0));
  return 0;
}
