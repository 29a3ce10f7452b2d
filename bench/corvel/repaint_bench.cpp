// Repainting a 1000 x 800 text window: 50 rows of fixed-pitch text in runs of four appearances,
// as the editor's text window paints them. The budget is one frame (16 ms); the reference is the
// same drawing into an off-screen image, the raster work alone.
#include "corvel/corvel.h"
#include "corvel/test_responder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace corvel;

namespace {

struct Run {
  int column;
  std::string text;
  bool bold, italic, underline;
  IColor fg, bg;
};

std::vector<std::vector<Run>> makeRows(int rows, int columns) {
  std::vector<std::vector<Run>> out(rows);
  const std::string words = "       IDENTIFICATION DIVISION. PROGRAM-ID. PAYROLL. * comment text here 0123456789 ";
  for (int r = 0; r < rows; ++r) {
    int c = 0, k = 0;
    while (c < columns) {
      int len = std::min(columns - c, 10 + (r * 7 + k * 13) % 40);
      std::string t;
      for (int i = 0; i < len; ++i) t += words[(r * 3 + c + i) % words.size()];
      out[r].push_back(Run{c, t, k % 4 == 1, k % 4 == 2, k % 4 == 3, IColor::predefined(1 + k % 6),
                           IColor::predefined(k % 2 ? 0 : 15)});
      c += len;
      ++k;
    }
  }
  return out;
}

void paintRows(IGraphicContext& gc, const std::vector<std::vector<Run>>& rows) {
  IFont font("DejaVu Sans Mono", 10);
  gc.setFont(font);
  const int w = gc.charWidth(), h = gc.charHeight();
  IGraphicContext::TextOptions o;
  o.encoding = ITextEncoding::cp1252;
  o.fixedAdvance = w;
  o.opaque = true;
  for (size_t r = 0; r < rows.size(); ++r) {
    for (const Run& run : rows[r]) {
      font.setBold(run.bold).setItalic(run.italic).setUnderscore(run.underline);
      gc.setFont(font).setPenColor(run.fg).setBackgroundColor(run.bg);
      gc.drawText(IPoint(run.column * w, static_cast<int>(r) * h + 1), run.text, o);
    }
  }
}

class TextPainter : public IPaintHandler {
 public:
  explicit TextPainter(const std::vector<std::vector<Run>>& r) : rows(r) {}
  const std::vector<std::vector<Run>>& rows;
  int paints = 0;

 protected:
  bool paintWindow(IPaintEvent& e) override {
    ++paints;
    paintRows(e.graphicContext(), rows);
    return true;
  }
};

const std::vector<std::vector<Run>>& rows50() {
  static auto r = makeRows(50, 125);
  return r;
}

// The editor's way: changed rows drawn through a graphic context on the window, then shown.
void BM_WindowRepaint50Rows(benchmark::State& state) {
  IFrameWindow frame("bench", 1, nullptr, IRectangle(0, 0, 1000, 800));
  ICanvas canvas(70, &frame, &frame);
  frame.setClient(&canvas);
  frame.show();
  testkit::processEvents(50);
  for (auto _ : state) {
    {
      IGraphicContext gc(canvas);
      paintRows(gc, rows50());
    }
    IApplication::processEvents();  // the surface reaches the screen
  }
}
BENCHMARK(BM_WindowRepaint50Rows)->Unit(benchmark::kMillisecond);

// The window system's way: an exposed window asks its paint handler for everything.
void BM_WindowExposePaint50Rows(benchmark::State& state) {
  IFrameWindow frame("bench", 1, nullptr, IRectangle(0, 0, 1000, 800));
  ICanvas canvas(70, &frame, &frame);
  frame.setClient(&canvas);
  TextPainter painter(rows50());
  painter.handleEventsFor(&canvas);
  frame.show();
  testkit::processEvents(50);
  for (auto _ : state) {
    int before = painter.paints;
    canvas.refresh();
    while (painter.paints == before) IApplication::processEvents();
  }
}
BENCHMARK(BM_WindowExposePaint50Rows)->Unit(benchmark::kMillisecond);

// Reference: the same drawing into an image, without a window.
void BM_ImageReference50Rows(benchmark::State& state) {
  IImage img(ISize(1000, 800));
  for (auto _ : state) {
    IGraphicContext gc(img);
    paintRows(gc, rows50());
  }
}
BENCHMARK(BM_ImageReference50Rows)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      double ms = r.GetAdjustedRealTime();  // in the benchmark's unit (ms)
      std::string name = r.benchmark_name();
      if (name.find("Reference") != std::string::npos) ref_ = ms;
      else times_.emplace_back(name, ms);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (auto& [name, ms] : times_)
      std::printf("%s: %.2f ms, %.0f%% of a 16 ms frame, %.2fx the image reference (%.2f ms)\n", name.c_str(), ms,
                  ms / 16.0 * 100.0, ref_ > 0 ? ms / ref_ : 0.0, ref_);
  }

 private:
  using Run = benchmark::BenchmarkReporter::Run;
  double ref_ = 0;
  std::vector<std::pair<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  testkit::ensureApplication();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
