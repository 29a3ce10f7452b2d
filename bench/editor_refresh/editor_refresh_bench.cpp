// Types 20,000 characters into element 500,000 of a 1,000,000-element document shown in a
// 40-row window and refreshes the screen after each one, as the window does after every key.
// The text window is a real window of the window layer (offscreen without a display): each row
// the refresh hands it is painted through a graphic context in runs of one attribute, and
// every refresh's rows are brought to the surface, as the editor window's text window does.
// `sed -i` making the same one-line change in a file of the same text is the reference; its
// start-up (the same call on a file of one line) is measured apart and reported beside it.
#include "screen/screen.h"
#include "../common/editor_bench.h"
#include "corvel/corvel.h"
#include "corvel/test_responder.h"
#include "quiledit/model.h"
#include "screen/text_window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {
using bench::Clock;
using bench::median;
using bench::ms;
using namespace corvel;

class PaintingWindow : public TextWindow {
 public:
  PaintingWindow()
      : frame_("editor_refresh_bench", 1, nullptr, IRectangle(0, 0, 1200, 800)),
        canvas_(70, &frame_, &frame_),
        font_("DejaVu Sans Mono", 10) {
    frame_.setClient(&canvas_);
    frame_.show();
    testkit::processEvents(50);
    IGraphicContext gc(canvas_);
    gc.setFont(font_);
    width_ = gc.charWidth();
    height_ = gc.charHeight();
  }
  int beginPaint() override { return 1; }
  void endPaint() override {}
  void drawRow(int row, int column, int length, const char* text, const char* attributes) override {
    ++rows;
    columns += length;
    IGraphicContext gc(canvas_);
    IGraphicContext::TextOptions o;
    o.encoding = ITextEncoding::cp1252;
    o.fixedAdvance = width_;
    o.opaque = true;
    // One run of text for each attribute, in its colours (block emphasis in bold).
    for (int i = 0; i < length;) {
      int j = i;
      while (j < length && attributes[j] == attributes[i]) ++j;
      auto a = static_cast<unsigned char>(attributes[i]);
      font_.setBold(a & TEXT_ATTR_EMPHASIS);
      gc.setFont(font_)
          .setPenColor(IColor::predefined(1 + (a & 0x7F) % 6))
          .setBackgroundColor(IColor::predefined(a == TEXT_ATTR_BACKGROUND ? 7 : 15));
      gc.drawText(IPoint((column + i) * width_, row * height_ + 1), std::string(text + i, j - i),
                  o);
      i = j;
    }
  }
  void repaintRows() override { IApplication::processEvents(); }  // the surface reaches the screen
  void placeCursor(int, int) override {}
  long rows = 0, columns = 0;

 private:
  IFrameWindow frame_;
  ICanvas canvas_;
  IFont font_;
  int width_ = 8, height_ = 16;
};

std::string line(int i) { return bench::numberedLine(i, 80); }
}  // namespace

int main() {
  constexpr int N = 1000000, KEYS = 20000, ROWS = 40;
  std::string dir = bench::scratchDir();
  testkit::ensureApplication();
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
  PaintingWindow window;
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
  std::string one = dir + "/editor_refresh_bench_one.txt";
  {
    std::ofstream out(file);
    for (int i = 1; i <= N; ++i) out << line(i) << '\n';
  }
  bool ok = true;
  std::vector<double> sedTimes, sedStart;
  const std::string script = std::to_string(N / 2) + "s/$/A/";
  for (int k = 0; k < 5; ++k) {
    {
      std::ofstream small(one);
      small << line(1) << '\n';
    }
    auto s0 = Clock::now();
    ok = bench::runTool({"sed", "-i", script, file}) && ok;
    auto s1 = Clock::now();
    ok = bench::runTool({"sed", "-i", "1s/$/A/", one}) && ok;
    sedTimes.push_back(ms(s1 - s0));
    sedStart.push_back(ms(Clock::now() - s1));
  }
  std::remove(file.c_str());
  std::remove(one.c_str());
  std::remove(bench::logPath("editor_refresh_bench").c_str());
  lexfreerows(v);

  double perKey = ms(t1 - t0) / KEYS;
  double sed = median(sedTimes), sedUp = median(sedStart);
  std::printf("document                       %d elements, window of %d rows\n", N, ROWS);
  std::printf("first refresh                  %.3f ms, %ld rows painted\n", ms(f1 - f0), firstRows);
  std::printf("keystroke and refresh          %.4f ms per key (goal under 1 ms)\n", perKey);
  std::printf("rows painted per keystroke     %.2f\n", static_cast<double>(window.rows) / KEYS);
  std::printf("sed -i changing that line      %.2f ms%s (median of 5)\n", sed,
              ok ? "" : " (sed failed)");
  std::printf("  of which sed's start-up      %.2f ms (a file of one line)\n", sedUp);
  std::printf("ratio keystroke / sed          %.2e\n", perKey / sed);
  return 0;
}
