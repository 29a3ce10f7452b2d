// The chart window of a comparison, a canvas of its own in the compare frame between the two
// views, painted from the comparison's matching.
#include "window/compare_chart.h"

#include "model/internal.h"
#include "screen/screen.h"
#include "window/view_window.h"

#include <corvel/canvas.h>
#include <corvel/color.h>
#include <corvel/event.h>

#include <algorithm>

namespace {

using corvel::IColor;
using corvel::IRectangle;

// The colour of a code 1-8 of the settings.
IColor codeColour(const uint8_t colours[8], int code) {
  return IColor::predefined(colours[std::clamp(code, 1, 8) - 1]);
}

}  // namespace

void paintcomparechart(corvel::IGraphicContext& gc, corvel::ISize size, const gfc::Matching& m,
                       const uint8_t colours[8], int barTop, int barHeight,
                       const ChartBracket brackets[2]) {
  const int w = size.width, u = w / 6;
  gc.fillRectangle(IRectangle(0, 0, w, size.height), IColor::predefined(0));
  const int longer = std::max(m.a, m.b);
  if (u <= 0 || barHeight <= 0 || longer == 0) return;
  // Line l (counted within its document) on the common scale; a stretch is at least a pixel.
  auto y = [&](int l) { return barTop + static_cast<int>(static_cast<int64_t>(l) * barHeight / longer); };
  auto span = [&](int from, int to) {  // lines from+1..to
    int top = y(from), bottom = std::max(y(to), top + 1);
    return std::pair{top, bottom};
  };
  const int bar1 = u, bar2 = 4 * u;

  // Each run of matched lines: its extent on both bars and the band between them.
  const IColor matched = codeColour(colours, 7);
  gc.setPenWidth(1).setPenColor(matched);
  for (int i = 1; i <= m.a;) {
    if (!m.link[i]) {
      ++i;
      continue;
    }
    int j = i;
    while (j + 1 <= m.a && m.link[j + 1] == m.link[j] + 1) ++j;
    auto [t1, b1] = span(i - 1, j);
    auto [t2, b2] = span(m.link[i] - m.a - 1, m.link[j] - m.a);
    gc.fillRectangle(IRectangle(bar1, t1, bar1 + u, b1), matched);
    gc.fillRectangle(IRectangle(bar2, t2, bar2 + u, b2), matched);
    for (int x = bar1 + u; x < bar2; ++x) {
      int k = x - (bar1 + u), n = bar2 - (bar1 + u);
      int top = t1 + (t2 - t1) * k / n, bottom = b1 + (b2 - b1) * k / n;
      gc.fillRectangle(IRectangle(x, top, x + 1, std::max(bottom, top + 1)), matched);
    }
    i = j + 1;
  }

  // The unmatched runs on their bars: the block's colour, or without a block the line's own.
  for (int side = 0; side < 2; ++side) {
    const int first = side == 0 ? 1 : m.a + 1, last = side == 0 ? m.a : m.a + m.b;
    const int x = side == 0 ? bar1 : bar2;
    for (int i = first; i <= last;) {
      if (m.link[i]) {
        ++i;
        continue;
      }
      int j = i;
      while (j + 1 <= last && !m.link[j + 1] && m.block[j + 1] == m.block[i]) ++j;
      int block = m.block[i];
      IColor c = block >= 1 && block <= 3 ? codeColour(colours, block) : codeColour(colours, m.state[i]);
      auto [top, bottom] = span(i - first, j - first + 1);
      gc.fillRectangle(IRectangle(x, top, x + u, bottom), c);
      i = j + 1;
    }
  }

  // The brackets: what each view shows, beside the outer edge of its bar.
  int pen = u / 4;
  if (pen % 2 == 0) ++pen;
  const int at[2] = {u - u / 3 - 1, 5 * u + u / 3};
  const int lines[2] = {m.a, m.b};
  gc.setPenWidth(pen).setPenColor(IColor::predefined(1));
  for (int side = 0; side < 2; ++side) {
    const ChartBracket& b = brackets[side];
    if (b.rows <= 0 || lines[side] == 0) continue;
    int top = y(std::clamp(b.top, 0, lines[side]));
    int bottom = y(std::clamp(b.top + b.rows, 0, lines[side]));
    int tick = side == 0 ? u / 3 : -u / 3;
    gc.drawLine({at[side], top}, {at[side], bottom});
    gc.drawLine({at[side], top}, {at[side] + tick, top});
    gc.drawLine({at[side], bottom}, {at[side] + tick, bottom});
  }
}

namespace {

// What a view shows of its document, counted in its visible lines.
ChartBracket bracketOf(DocView* v) {
  ChartBracket b;
  if (!v || !lexviewalive(v)) return b;
  int rows = lexwindowrows(v);
  for (int r = 0; r < rows; ++r)
    if (Element* e = lexrowelement(v, r); e && !(e->flags & ELEM_TOP)) {
      if (!b.rows) b.top = e->visibleNumber - 1;
      ++b.rows;
    }
  return b;
}

class CompareChart : public corvel::ICanvas, public corvel::IPaintHandler {
 public:
  CompareChart(corvel::IWindow* parent, DocView* const* views, const gfc::Matching* matching,
               const uint8_t* colours, void** slot)
      : corvel::ICanvas(WID_COMPARECHART, parent, parent), views_(views), matching_(matching), colours_(colours),
        slot_(slot) {
    handleEventsFor(this);
    setAutoDeleteObject(true);
  }
  ~CompareChart() override {
    stopHandlingEventsFor(this);
    if (slot_) *slot_ = nullptr;
  }

 protected:
  bool paintWindow(corvel::IPaintEvent& e) override {
    corvel::ISize s = size();
    // The bars stand beside the text the views show: inside the height a scroll bar's arrows
    // leave of the chart.
    const int arrow = std::min(16, s.height / 8);
    ChartBracket brackets[2] = {bracketOf(views_[0]), bracketOf(views_[1])};
    paintcomparechart(e.graphicContext(), s, *matching_, colours_, arrow + 2,
                      s.height - 2 * arrow - 4, brackets);
    return true;
  }

 private:
  DocView* const* views_;
  const gfc::Matching* matching_;
  const uint8_t* colours_;
  void** slot_;
};

void* createChart(DocView* const* views, const gfc::Matching* matching, const uint8_t* colours,
                  int32_t* rectangle, void** slot) {
  // Until a chart has ended, its rectangle is the desktop's.
  if (!rectangle[0] && !rectangle[1] && !rectangle[2] && !rectangle[3])
    if (corvel::IWindow* desktop = corvel::IWindow::desktopWindow()) {
      IRectangle r = desktop->rect();
      rectangle[0] = r.left;
      rectangle[1] = r.bottom;
      rectangle[2] = r.right;
      rectangle[3] = r.top;
    }
  DocView* first = views[0];
  ViewWindow* w = first ? first->window : nullptr;
  EditFrame* f = w ? w->editFrame() : nullptr;
  if (!f || !f->clientCanvas) return nullptr;
  auto* chart = new CompareChart(f->clientCanvas, views, matching, colours, slot);
  // The stored rectangle gives the chart's width; one as wide as the frame (the desktop's) leaves
  // the chart a narrow share.
  int width = rectangle[2] - rectangle[0];
  int total = f->clientCanvas->size().width;
  int percent = width > 0 && width < total ? std::clamp(width * 100 / total, 2, 20) : 6;
  f->clientCanvas->setSplitWindowPercentage(chart, percent);
  return static_cast<corvel::IWindow*>(chart);
}

void repaintChart(void* chart) {
  auto* c = static_cast<corvel::IWindow*>(chart);
  if (c->isValid()) c->refresh();
}

void destroyChart(void* chart, int32_t* rectangle) {
  auto* c = static_cast<corvel::IWindow*>(chart);
  if (c->isValid()) {
    IRectangle r = c->rect();
    // Kept as left, bottom, right, top.
    rectangle[0] = r.left;
    rectangle[1] = r.bottom;
    rectangle[2] = r.right;
    rectangle[3] = r.top;
  }
  delete c;
}

// The chart comes with the editor window.
[[maybe_unused]] const bool installed = [] {
  gfc::ChartHooks& h = gfc::charthooks();
  h.create = createChart;
  h.repaint = repaintChart;
  h.destroy = destroyChart;
  return true;
}();

}  // namespace
