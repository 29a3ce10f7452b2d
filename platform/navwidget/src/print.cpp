// Printing a graph: the whole graph on one sheet, or in overlapping pages a sheet each.
#include "navwidget/graph.h"

#include <algorithm>

namespace navwidget {
using corvel::IPoint;
using corvel::IRectangle;
using corvel::ISize;

// Prints a graph by cutting its model area into pieces and having the control's drawGraph scale
// each one into the same page rectangle, a sheet a piece. The setters only store values; print()
// reads the graph as it is at that moment. The job holds a reference, so the control must outlive
// it.
IGraphPrintJob::IGraphPrintJob(IGraphControl& graph, const std::string& printer, const IRectangle&,
                               const IRectangle& page, IPrintUnit unit, const corvel::IFont& font)
    : graph_(graph), printer_(printer), page_(page), unit_(unit), font_(font) {}

IGraphPrintJob& IGraphPrintJob::setMultiPage(bool on) {
  multi_ = on;
  return *this;
}
IRectangle IGraphPrintJob::printFromRegion() const { return graph_.graphArea(); }
IGraphPrintJob& IGraphPrintJob::setPrintFromPageSize(ISize s) {
  pageSize_ = s;
  return *this;
}
IGraphPrintJob& IGraphPrintJob::setPageOverlapSize(ISize s) {
  overlap_ = s;
  return *this;
}

bool IGraphPrintJob::print() {
  pages_ = 0;
  auto printer = corvel::IPrinter::open(printer_);
  if (!printer) return false;
  // The page rectangle in the printer's pixels.
  int dpi = printer->resolution();
  // Page coordinates become printer pixels: 50 in lowEnglish at 300 dpi is 50 * 300 / 100 = 150.
  auto device = [&](int v) {
    switch (unit_) {
      case lowEnglish: return v * dpi / 100;
      case lowMetric: return int(v * dpi / 254.0);
      case highMetric: return int(v * dpi / 2540.0);
      default: return v;
    }
  };
  ISize sheet = printer->pageSize();
  IRectangle to(device(page_.left), device(page_.top), device(page_.right), device(page_.bottom));
  to = to.intersection(IRectangle(0, 0, sheet.width, sheet.height));
  if (to.isEmpty()) to = IRectangle(0, 0, sheet.width, sheet.height);

  std::vector<IRectangle> pieces;
  IRectangle all = printFromRegion();
  // An empty graph still gives one sheet.
  if (all.isEmpty()) all = IRectangle(0, 0, 1, 1);
  if (multi_ && pageSize_.width > 0 && pageSize_.height > 0) {
    // An overlap as large as the page would stop the loops from advancing; the step is at least 1.
    int stepX = std::max(1, pageSize_.width - overlap_.width);
    int stepY = std::max(1, pageSize_.height - overlap_.height);
    for (int y = all.top; y < all.bottom; y += stepY) {
      for (int x = all.left; x < all.right; x += stepX) {
        pieces.emplace_back(IPoint(x, y), pageSize_);
        // Ends the row once a piece reaches the edge. For a width of 900, pages of 500 and an
        // overlap of 100, pieces start at 0 and 400; one at 800 would only repeat printed graph.
        if (x + pageSize_.width >= all.right) break;
      }
      if (y + pageSize_.height >= all.bottom) break;
    }
  } else {
    pieces.push_back(all);
  }
  printer->setTitle("Navigator");
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0 && !printer->newPage()) {
      printer->abortDocument();
      return false;
    }
    corvel::IGraphicContext gc(*printer);
    gc.setFont(font_);
    graph_.drawGraph(gc, pieces[i], to);
    ++pages_;
  }
  return printer->endDocument();
}

}  // namespace navwidget
