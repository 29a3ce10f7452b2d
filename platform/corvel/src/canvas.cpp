// Canvases: the painting surface and the layout canvases.
#include "graphics_impl.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPaintEvent>
#include <QSplitter>

namespace corvel {
using namespace detail;

namespace detail {

CanvasWidget::CanvasWidget(QWidget* parent) : QWidget(parent) {
  // Qt need not clear the background first, because paintEvent() copies the surface over the whole
  // exposed region.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
}

void CanvasWidget::ensureSurface() {
  if (painter) return;  // never reallocate under an open graphic context
  // An image without width or height would be null and could not be painted on, so the surface is
  // at least 1x1.
  QSize s = size().expandedTo(QSize(1, 1));
  if (surface.size() == s) return;
  QImage n(s, QImage::Format_RGB32);
  n.fill(palette().color(backgroundRole()));
  // The old picture stays at the top left until the canvas is painted again. Going from 100x80 to
  // 150x60, the 50 new columns show the background and the lowest 20 rows are lost.
  if (!surface.isNull()) {
    QPainter p(&n);
    p.drawImage(0, 0, surface);
  }
  surface = n;
}

void CanvasWidget::flush(const QRect& r) {
  // During paintEvent() nothing needs scheduling, since it copies the surface to the screen itself
  // once the handler is done. Otherwise the region kept back in pendingShow goes out together with
  // r.
  if (inPaint) return;
  QRegion show = pendingShow + r;
  pendingShow = QRegion();
  if (!show.isEmpty()) update(show.intersected(rect()));
}

void CanvasWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  ensureSurface();
  // A handler may lay its picture out by the canvas size, so all of it is due again, not just the
  // newly exposed strip.
  needsPaint += rect();
}

// Works in two steps: the part of the exposed region that is still in needsPaint is drawn into the
// surface by the window's handler, then the whole exposed region is copied from the surface. An
// area that was merely covered for a while therefore needs no handler.
void CanvasWidget::paintEvent(QPaintEvent* e) {
  ensureSurface();
  IWindow* w = windowOf(this);
  QRegion todo = e->region() & needsPaint;
  if (w && !todo.isEmpty()) {
    // Taken out before the handler runs, so whatever is added to needsPaint during painting stays
    // for the next paint event.
    needsPaint -= todo;
    inPaint = true;
    // The graphic context ends with this block, before inPaint is cleared and the surface is
    // copied. A standard exception is reported and stops here, as it must not pass through Qt's
    // event handling.
    try {
      IGraphicContext gc(*w);
      // The handler gets one rectangle, which can be larger than the region: two small areas in
      // opposite corners give the box around both.
      IRectangle r = fromQRect(todo.boundingRect());
      gc.setClipRectangle(r);
      IPaintEvent pe(w, r, gc);
      // If dispatch() answers false, the area is filled with the background, so no old picture
      // remains in it.
      if (!dispatch(w, pe)) gc.fillRectangle(r, fromQColor(palette().color(backgroundRole())));
    } catch (const std::exception& x) {
      std::fprintf(stderr, "corvel: painting failed: %s\n", x.what());
    }
    inPaint = false;
  }
  if (painter) pendingShow += e->region();  // an open context still draws: show it again when it ends
  QPainter sp(this);
  for (const QRect& r : e->region()) sp.drawImage(r, surface, r);
}

}  // namespace detail

ICanvas::ICanvas(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect, Style style)
    : ICanvas(Kind::plain, id, parent, owner, rect, style) {}

ICanvas::ICanvas(Kind kind, unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect, Style style) {
  QWidget* p = containerOf(parent);
  QWidget* w = nullptr;
  switch (kind) {
    case Kind::plain:
      w = new CanvasWidget(p);
      break;
    case Kind::split:
      w = new QSplitter(Qt::Horizontal, p);
      static_cast<QSplitter*>(w)->setChildrenCollapsible(false);
      break;
    case Kind::multiCell: {
      auto* c = new CanvasWidget(p);
      auto* g = new QGridLayout(c);
      g->setContentsMargins(0, 0, 0, 0);
      g->setSpacing(0);
      w = c;
      break;
    }
    case Kind::set: {
      auto* c = new CanvasWidget(p);
      auto* b = new QBoxLayout(QBoxLayout::LeftToRight, c);
      b->setContentsMargins(6, 6, 6, 6);
      b->setSpacing(6);
      w = c;
      // Each child passed to this hook goes to the end of the box, so the order of the calls is
      // the order on screen.
      impl()->childCreated = [b](IWindow* child) { b->addWidget(child->impl()->w()); };
      break;
    }
  }
  // An empty rectangle leaves the geometry to Qt or to the layout the canvas is put in.
  if (!rect.isEmpty()) w->setGeometry(toQRect(rect));
  adopt(w, id, parent, owner, style);
}


ICanvas& ICanvas::setAcceptsFocus(bool on) {
  // A split canvas is a QSplitter, not a CanvasWidget, so for it this call changes nothing.
  auto* c = dynamic_cast<CanvasWidget*>(impl()->w());
  if (c) {
    c->acceptsFocusClick = on;
    c->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
  }
  return *this;
}

// ---- ISplitCanvas

ISplitCanvas::ISplitCanvas(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect, Style style)
    : ICanvas(Kind::split, id, parent, owner, rect, style) {}

ISplitCanvas& ISplitCanvas::setOrientation(Orientation o) {
  // The two sides name different things: verticalSplit means a vertical bar with the panes side by
  // side, which Qt calls a horizontal splitter.
  static_cast<QSplitter*>(impl()->w())->setOrientation(o == verticalSplit ? Qt::Horizontal : Qt::Vertical);
  return *this;
}
ISplitCanvas::Orientation ISplitCanvas::orientation() const {
  return static_cast<QSplitter*>(impl()->w())->orientation() == Qt::Horizontal ? verticalSplit : horizontalSplit;
}
// Gives the child its share of the current total and divides the rest evenly, whatever the other
// panes had before. With sizes 300, 500 and 200 and 50 percent for the second, the result is 250,
// 500 and 250.
ISplitCanvas& ISplitCanvas::setSplitWindowPercentage(IWindow* child, int percent) {
  auto* s = static_cast<QSplitter*>(impl()->w());
  int idx = s->indexOf(widgetOf(*child));
  if (idx < 0) throw IInvalidParameter("the window is not in this split canvas");
  QList<int> sizes = s->sizes();
  int total = 0;
  for (int v : sizes) total += v;
  // Before the splitter has been laid out its sizes can all be 0. Any positive total then serves,
  // since QSplitter scales the sizes to the room it gets.
  if (total <= 0) total = 1000;
  int want = total * std::clamp(percent, 0, 100) / 100;
  int others = static_cast<int>(sizes.size()) - 1;
  for (int k = 0; k < sizes.size(); ++k) sizes[k] = k == idx ? want : (others ? (total - want) / others : 0);
  s->setSizes(sizes);
  // Kept under the pane's position for splitWindowPercentage(), which reads it while the splitter
  // has no sizes.
  s->setProperty(("pct" + std::to_string(idx)).c_str(), percent);
  return *this;
}
int ISplitCanvas::splitWindowPercentage(IWindow* child) const {
  auto* s = static_cast<QSplitter*>(impl()->w());
  int idx = s->indexOf(widgetOf(*child));
  if (idx < 0) throw IInvalidParameter("the window is not in this split canvas");
  QVariant v = s->property(("pct" + std::to_string(idx)).c_str());
  QList<int> sizes = s->sizes();
  int total = 0;
  for (int x : sizes) total += x;
  // With neither sizes nor a kept value, the panes count as equal: three give 33 each.
  if (total <= 0) return v.isValid() ? v.toInt() : 100 / std::max<int>(1, static_cast<int>(sizes.size()));
  // Half the total is added to round to the nearest percent: 667 of 1000 gives (66700 + 500) /
  // 1000 = 67.
  return (sizes[idx] * 100 + total / 2) / total;
}

// ---- IMultiCellCanvas

namespace {
// The cast holds only for a multi-cell canvas, whose constructor installs the grid.
QGridLayout* gridOf(const IWindow* w) { return static_cast<QGridLayout*>(w->impl()->w()->layout()); }
}  // namespace

IMultiCellCanvas::IMultiCellCanvas(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect,
                                   Style style)
    : ICanvas(Kind::multiCell, id, parent, owner, rect, style) {}

IMultiCellCanvas& IMultiCellCanvas::addToCell(IWindow* child, unsigned long col, unsigned long row,
                                              unsigned long colSpan, unsigned long rowSpan) {
  if (!child || col == 0 || row == 0) throw IInvalidParameter("cells are numbered from 1");
  QWidget* cw = widgetOf(*child);
  if (cw->parentWidget() != impl()->w()) cw->setParent(impl()->w());
  // Qt counts from 0 and takes the row first: column 2, row 1 becomes (0, 1). A span of 0 counts
  // as 1.
  gridOf(this)->addWidget(cw, int(row - 1), int(col - 1), int(std::max(1ul, rowSpan)), int(std::max(1ul, colSpan)));
  // Changing the parent takes a widget off the screen, so it has to be shown again. A hidden child
  // without hasMinimum stays hidden.
  if (child->impl()->hasMinimum || !cw->isHidden()) cw->show();
  return *this;
}
IMultiCellCanvas& IMultiCellCanvas::removeFromCell(IWindow* child) {
  // Only the layout lets go of the child: it remains a child widget of the canvas, and the grid no
  // longer places it.
  gridOf(this)->removeWidget(widgetOf(*child));
  return *this;
}
IMultiCellCanvas& IMultiCellCanvas::setColumnWidth(unsigned long col, int width, bool expandable) {
  if (col == 0) throw IInvalidParameter("cells are numbered from 1");
  gridOf(this)->setColumnMinimumWidth(int(col - 1), width);
  // The width is a minimum in either case; columns with stretch 1 take the space left over.
  gridOf(this)->setColumnStretch(int(col - 1), expandable ? 1 : 0);
  return *this;
}
IMultiCellCanvas& IMultiCellCanvas::setRowHeight(unsigned long row, int height, bool expandable) {
  if (row == 0) throw IInvalidParameter("cells are numbered from 1");
  gridOf(this)->setRowMinimumHeight(int(row - 1), height);
  gridOf(this)->setRowStretch(int(row - 1), expandable ? 1 : 0);
  return *this;
}
int IMultiCellCanvas::columnWidth(unsigned long col) const {
  // Answers the minimum that was set, not the width on screen, and 0 for column 0 where the setter
  // throws.
  return col ? gridOf(this)->columnMinimumWidth(int(col - 1)) : 0;
}
int IMultiCellCanvas::rowHeight(unsigned long row) const { return row ? gridOf(this)->rowMinimumHeight(int(row - 1)) : 0; }

// ---- ISetCanvas

namespace {
QBoxLayout* boxOf(const IWindow* w) { return static_cast<QBoxLayout*>(w->impl()->w()->layout()); }
}  // namespace

ISetCanvas::ISetCanvas(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect, Style style)
    : ICanvas(Kind::set, id, parent, owner, rect, style) {}

ISetCanvas& ISetCanvas::setDeckOrientation(Orientation o) {
  boxOf(this)->setDirection(o == horizontalDecks ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  return *this;
}
ISetCanvas::Orientation ISetCanvas::deckOrientation() const {
  return boxOf(this)->direction() == QBoxLayout::LeftToRight ? horizontalDecks : verticalDecks;
}
ISetCanvas& ISetCanvas::setMargin(ISize s) {
  // The width goes to the left and right, the height to the top and bottom: 10x4 leaves 10 at each
  // side and 4 above and below.
  boxOf(this)->setContentsMargins(s.width, s.height, s.width, s.height);
  return *this;
}
ISetCanvas& ISetCanvas::setPad(ISize s) {
  // A box has a single spacing, so the larger value counts in both orientations: 8x3 gives 8.
  boxOf(this)->setSpacing(std::max(s.width, s.height));
  return *this;
}

}  // namespace corvel
