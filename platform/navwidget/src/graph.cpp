// The graph control: objects, layouts, zoom, scrolling, painting, mouse and the overview.
#include "navwidget/graph.h"

#include <corvel/controls.h>
#include <corvel/event.h>
#include <corvel/frame.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>

namespace navwidget {
using corvel::IPoint;
using corvel::IRectangle;
using corvel::ISize;

namespace {
// Keeps a graph of nodes and links in model coordinates and paints it into the control, its
// overview window or a caller's graphic context through one routine, drawGraph. Setters and
// layout() change the model or the view, then call changed(), which updates the scroll bars and
// asks control and overview to repaint. Mouse and scroll events arrive at handler objects in Impl,
// which call back into the control's methods. Painting and hit testing share the node rectangles,
// the scroll position and the zoom step.
constexpr int kBarId1 = 1, kBarId2 = 2;
constexpr int kGapX = 24, kGapY = 48, kMargin = 20;

corvel::IColor colorOf(int n) { return corvel::IColor::predefined(n); }
}  // namespace

struct IGraphControl::Impl {
  IGraphControl& graph;
  corvel::IScrollBar hbar;
  corvel::IScrollBar vbar;

  struct Paint : corvel::IPaintHandler {
    IGraphControl& g;
    explicit Paint(IGraphControl& c) : g(c) {}
    bool paintWindow(corvel::IPaintEvent& e) override {
      auto& gc = e.graphicContext();
      ISize s = g.size();
      gc.fillRectangle(IRectangle(0, 0, s.width, s.height), colorOf(g.background_));
      double k = g.zoomScale();
      IRectangle from(g.scroll_, ISize(int(s.width / k) + 1, int(s.height / k) + 1));
      g.drawGraph(gc, from, IRectangle(0, 0, from.width() * k, from.height() * k));
      return true;
    }
  } paint{graph};

  struct Mouse : corvel::IMouseHandler {
    IGraphControl& g;
    explicit Mouse(IGraphControl& c) : g(c) {}
    bool mouseClicked(corvel::IMouseClickEvent& e) override {
      using A = corvel::IMouseClickEvent;
      IGraphObject* o = g.objectAt(e.mousePosition());
      if (e.mouseButton() == 2) {
        if (e.mouseAction() != A::up) return true;
        // Handlers are called from a copy, so one may add or remove handlers inside its callback;
        // the change counts from the next event on.
        auto hs = g.handlers_;
        for (auto* h : hs)
          if (h->menuRequested(o, e.mousePosition())) return true;
        return true;
      }
      if (e.mouseButton() != 1 || e.mouseAction() == A::up) return false;
      if (!o || !o->isRectangleNode()) return false;
      auto& n = static_cast<IGraphNode&>(*o);
      int action = e.mouseAction() == A::doubleClick ? 1 : 0;
      auto hs = g.handlers_;
      for (auto* h : hs)
        if (h->nodeClicked(n, 1, action)) return true;
      if (action == 0) {  // the control's own handling: the node is selected
        g.unhighlightAll();
        n.setHighlight(true);
      }
      return true;
    }
  } mouse{graph};

  struct Resize : corvel::IResizeHandler {
    IGraphControl& g;
    explicit Resize(IGraphControl& c) : g(c) {}
    bool windowResize(corvel::IResizeEvent&) override {
      g.placeBars();
      return false;
    }
  } resize{graph};

  struct Scroll : corvel::IScrollHandler {
    IGraphControl& g;
    explicit Scroll(IGraphControl& c) : g(c) {}
    IPoint& pos() { return g.scroll_; }
    bool by(corvel::IScrollEvent& e, int dx, int dy) {
      bool v = e.scrollBar() && e.scrollBar()->isVertical();
      (void)v;
      g.scrollTo(IPoint(g.scroll_.x + dx, g.scroll_.y + dy));
      return true;
    }
    // Nine tenths of the visible extent in model units, so a strip of the old view stays in sight.
    // A window 600 pixels wide at scale 2 shows 300 units and pages by 270.
    int page(bool v) const {
      double k = g.zoomScale();
      return int((v ? g.size().height : g.size().width) / k * 0.9);
    }
    bool lineUp(corvel::IScrollEvent& e) override { return by(e, 0, -20); }
    bool lineDown(corvel::IScrollEvent& e) override { return by(e, 0, 20); }
    bool lineLeft(corvel::IScrollEvent& e) override { return by(e, -20, 0); }
    bool lineRight(corvel::IScrollEvent& e) override { return by(e, 20, 0); }
    bool pageUp(corvel::IScrollEvent& e) override { return by(e, 0, -page(true)); }
    bool pageDown(corvel::IScrollEvent& e) override { return by(e, 0, page(true)); }
    bool pageLeft(corvel::IScrollEvent& e) override { return by(e, -page(false), 0); }
    bool pageRight(corvel::IScrollEvent& e) override { return by(e, page(false), 0); }
    // Box positions count from the graph's left or top edge, as updateBars() sets them, so that
    // edge is added back. One handler serves both bars, hence the question which bar it was.
    bool track(corvel::IScrollEvent& e) {
      IRectangle a = g.graphArea();
      if (e.scrollBar()->isVertical())
        g.scrollTo(IPoint(g.scroll_.x, a.top + e.newPosition()));
      else
        g.scrollTo(IPoint(a.left + e.newPosition(), g.scroll_.y));
      return true;
    }
    bool scrollBoxTrack(corvel::IScrollEvent& e) override { return track(e); }
    bool scrollBoxPosition(corvel::IScrollEvent& e) override { return track(e); }
  } scroll{graph};

  // The overview: a frame whose canvas shows the whole graph and frames the part in view.
  struct Overview {
    IGraphControl& g;
    corvel::IFrameWindow frame;
    corvel::ICanvas canvas;
    struct Paint : corvel::IPaintHandler {
      Overview& o;
      explicit Paint(Overview& ov) : o(ov) {}
      bool paintWindow(corvel::IPaintEvent& e) override {
        auto& gc = e.graphicContext();
        ISize s = o.canvas.size();
        IRectangle to(0, 0, s.width, s.height);
        gc.fillRectangle(to, colorOf(o.g.background_));
        IRectangle from = o.g.graphArea();
        if (from.isEmpty()) return true;
        o.g.drawGraph(gc, from, to, false);
        // The part the control shows.
        double k = std::min(double(s.width) / from.width(), double(s.height) / from.height());
        // The factor k repeats the fit drawGraph makes, so the frame lies on the picture: a 600 by
        // 400 graph in a 300 by 240 canvas gives min(0.5, 0.6) = 0.5.
        double z = o.g.zoomScale();
        ISize gs = o.g.size();
        IPoint p(int((o.g.scroll_.x - from.left) * k), int((o.g.scroll_.y - from.top) * k));
        gc.setPenColor(corvel::IColor::red)
            .drawRectangle(IRectangle(p, ISize(int(gs.width / z * k), int(gs.height / z * k))));
        return true;
      }
    } paint{*this};
    Overview(IGraphControl& c, corvel::IWindow* owner)
        : g(c), frame("", 0, owner, IRectangle(40, 40, 340, 280)), canvas(1, &frame, &frame) {
      frame.setClient(&canvas);
      paint.handleEventsFor(&canvas);
      // The user's close box ends the overview as deactivation does.
      closer.handleEventsFor(&frame);
    }
    // Hides the frame instead of destroying the Overview, which would delete this handler while it
    // runs. After a close overviewWindow() still returns the frame, isOverviewUp() is false, and
    // activateOverview() shows the same frame again.
    struct Closer : corvel::ICommandHandler {
      Overview* o = nullptr;
      bool systemCommand(corvel::ICommandEvent& e) override {
        if (e.commandId() != corvel::ISystemCommand::close || !o) return false;
        o->frame.hide();
        return true;
      }
    } closer;
  };
  std::unique_ptr<Overview> overview;

  explicit Impl(IGraphControl& g)
      : graph(g),
        hbar(kBarId1, &g, &g, IRectangle(), corvel::IWindow::visible | corvel::IScrollBar::horizontal),
        vbar(kBarId2, &g, &g, IRectangle(), corvel::IWindow::visible | corvel::IScrollBar::vertical) {
    paint.handleEventsFor(&g);
    mouse.handleEventsFor(&g);
    resize.handleEventsFor(&g);
    scroll.handleEventsFor(&hbar);
    scroll.handleEventsFor(&vbar);
  }
};

namespace {
// Holds each live control, entered by the constructor and taken out by the destructor, so that
// AsynchDone can match a window handle against them.
std::vector<IGraphControl*>& controls() {
  static std::vector<IGraphControl*> all;
  return all;
}
}  // namespace

IGraphNode& IGraphNode::setInternalLabel(const std::string& l) {
  label_ = l;
  control().nodeSize(*this);
  control().changed();
  return *this;
}
IGraphNode& IGraphNode::setDisplayInternalLabel(bool on) {
  showLabel_ = on;
  control().changed();
  return *this;
}
IGraphNode& IGraphNode::setColor(int c) {
  color_ = c;
  control().changed();
  return *this;
}
IGraphNode& IGraphNode::setHighlight(bool on) {
  highlight_ = on;
  control().changed();
  return *this;
}
IGraphLink& IGraphLink::setColor(int c) {
  color_ = c;
  control().changed();
  return *this;
}

IGraphControl::IGraphControl(unsigned long id, corvel::IWindow* parent, corvel::IWindow* owner,
                             const IRectangle& rect)
    : corvel::ICanvas(id, parent, owner, rect), font_("Sans Serif", 10) {
  impl_ = std::make_unique<Impl>(*this);
  controls().push_back(this);
  placeBars();
}

IGraphControl::~IGraphControl() {
  auto& all = controls();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  // Ends bars, handlers and overview while the control's other members still exist. The pointer is
  // cleared before the deletion, so a placeBars() or changed() called meanwhile returns at once.
  impl_.reset();
}

// The padding matches the offsets of 8 and 5 at which drawGraph puts the text. A label 40 wide in
// a font 14 high gives 56 by 24.
void IGraphControl::nodeSize(IGraphNode& n) const {
  int w = font_.textWidth(n.label_) + 16;
  int h = font_.maxCharHeight() + 10;
  n.area_ = IRectangle(n.area_.topLeft(), ISize(std::max(w, 24), h));
}

IGraphNode* IGraphControl::addNode(const std::string& label) {
  nodes_.emplace_back(new IGraphNode(this));
  IGraphNode* n = nodes_.back().get();
  n->label_ = label;
  nodeSize(*n);
  // Until a layout places it, a node goes below the others.
  if (nodes_.size() > 1) {
    const IRectangle& last = nodes_[nodes_.size() - 2]->area_;
    n->area_ = n->area_.movedBy(last.left - n->area_.left, last.bottom + kGapY - n->area_.top);
  }
  // With immediate redraw on, each added node makes changed() unite all node rectangles; a big
  // graph is built faster with setImmediateRedraw(false) until the end.
  changed();
  return n;
}

// Both ends must be nodes of this control, as layout() looks them up in an index of nodes_. The
// colour is taken now; a later setDefaultLinkColor() leaves existing links as they are.
IGraphLink* IGraphControl::addLink(IGraphNode* s, IGraphNode* t) {
  links_.emplace_back(new IGraphLink(this, s, t, linkColor_));
  changed();
  return links_.back().get();
}

IGraphControl& IGraphControl::removeAllObjects() {
  // Links hold plain pointers to their nodes, so they go first. Pointers got from addNode() and
  // addLink() are invalid from here on.
  links_.clear();
  nodes_.clear();
  changed();
  return *this;
}

IGraphControl& IGraphControl::unhighlightAll() {
  for (auto& n : nodes_) n->highlight_ = false;
  changed();
  return *this;
}

IRectangle IGraphControl::windowArea(const IGraphNode& n) const {
  double k = zoomScale();
  const IRectangle& a = n.area_;
  return IRectangle(int((a.left - scroll_.x) * k), int((a.top - scroll_.y) * k),
                    int((a.right - scroll_.x) * k), int((a.bottom - scroll_.y) * k));
}

namespace {
// Distance from p to the segment a-b, squared.
double distance2(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  double l = dx * dx + dy * dy;
  // The clamp holds the nearest point between the ends; a segment of no length uses its one point.
  // For (5, 3) and the segment (0, 0) to (10, 0), t is 0.5 and the result 9.
  double t = l > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / l, 0.0, 1.0) : 0.0;
  double qx = ax + t * dx - px, qy = ay + t * dy - py;
  return qx * qx + qy * qy;
}
IPoint center(const IRectangle& r) { return IPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
}  // namespace

// Works in window pixels, so a link's reach of 3 (9 squared) is the same at each zoom step. Links
// run to the node centres, hence nodes are tried first.
IGraphObject* IGraphControl::objectAt(IPoint p) const {
  for (auto& n : nodes_)
    if (windowArea(*n).contains(p)) return n.get();
  for (auto& l : links_) {
    IPoint a = center(windowArea(*l->source_)), b = center(windowArea(*l->target_));
    if (distance2(p.x, p.y, a.x, a.y, b.x, b.y) <= 9.0) return l.get();
  }
  return nullptr;
}

IGraphControl& IGraphControl::setDefaultLabelColor(int c) {
  labelColor_ = c;
  changed();
  return *this;
}
IGraphControl& IGraphControl::setDefaultFont(const corvel::IFont& f) {
  font_ = f;
  for (auto& n : nodes_) nodeSize(*n);
  changed();
  return *this;
}
IGraphControl& IGraphControl::setGraphBackgroundColor(int c) {
  background_ = c;
  changed();
  return *this;
}
IGraphControl& IGraphControl::setTruncationLength(int n) {
  truncation_ = n;
  changed();
  return *this;
}
IGraphControl& IGraphControl::setImmediateRedraw(bool on) {
  immediate_ = on;
  if (on) changed();
  return *this;
}

IGraphControl& IGraphControl::setLayoutSetting(const ILayoutSetting& s, int type, int mode) {
  // The separate type and mode win over those in s. Nodes stay where they are until layout() is
  // called.
  setting_ = s;
  setting_.type = type;
  setting_.mode = mode;
  return *this;
}

IGraphControl& IGraphControl::layout() {
  ++layouts_;
  const size_t n = nodes_.size();
  if (n == 0) {
    changed();
    return *this;
  }
  std::unordered_map<const IGraphNode*, size_t> index;
  index.reserve(n);
  for (size_t i = 0; i < n; ++i) index.emplace(nodes_[i].get(), i);
  std::vector<int> level(n, -1);
  if (setting_.type == 1) {
    // Levels by call depth: a breadth-first walk from the nodes nobody else links to, then from
    // the first node not reached yet (a cycle), until every node has its level.
    std::vector<std::vector<size_t>> out(n);
    std::vector<int> in(n, 0);
    for (auto& l : links_) {
      size_t s = index[l->source_], t = index[l->target_];
      // Counted as a caller, a self link would keep its node from being a root.
      if (s == t) continue;
      out[s].push_back(t);
      ++in[t];
    }
    std::deque<size_t> queue;
    auto walk = [&] {
      while (!queue.empty()) {
        size_t v = queue.front();
        queue.pop_front();
        for (size_t t : out[v])
          if (level[t] < 0) {
            // The first visit sets the level and the walk is breadth first, so the shortest path
            // counts: with links a to b, b to c and a to c, c gets level 1, not 2.
            level[t] = level[v] + 1;
            queue.push_back(t);
          }
      }
    };
    for (size_t i = 0; i < n; ++i)
      if (in[i] == 0) {
        level[i] = 0;
        queue.push_back(i);
      }
    walk();
    for (size_t i = 0; i < n; ++i)
      if (level[i] < 0) {
        level[i] = 0;
        queue.push_back(i);
        // Walking at once lets the rest of the cycle take levels below this node: with links p to
        // q and q to p, p gets 0 and q 1, not both 0.
        walk();
      }
  } else {
    // Five nodes make ceil(2.24) = 3 columns and so the levels 0, 0, 0, 1, 1.
    size_t columns = std::max<size_t>(1, size_t(std::ceil(std::sqrt(double(n)))));
    for (size_t i = 0; i < n; ++i) level[i] = int(i / columns);
  }
  // Rows, left to right in node order.
  std::vector<int> x;
  // With characters 14 high a row takes 14 + 10 + 48 = 72, so row 2 starts at 20 + 144 = 164. x
  // holds the next free left edge of each row, which keeps nodes of different widths apart.
  int rowHeight = font_.maxCharHeight() + 10 + kGapY;
  for (size_t i = 0; i < n; ++i) {
    size_t row = size_t(level[i]);
    if (row >= x.size()) x.resize(row + 1, kMargin);
    IRectangle& a = nodes_[i]->area_;
    a = IRectangle(IPoint(x[row], kMargin + int(row) * rowHeight), a.size());
    x[row] += a.width() + kGapX;
  }
  // The first row and column start at the margin, so graphArea() now begins at (0, 0), where the
  // view goes too.
  scroll_ = IPoint();
  changed();
  return *this;
}

IRectangle IGraphControl::graphArea() const {
  IRectangle r;
  for (auto& n : nodes_) r = r.united(n->area_);
  // An empty graph gets no margin, so callers can still test the result with isEmpty().
  if (r.isEmpty()) return r;
  return IRectangle(r.left - kMargin, r.top - kMargin, r.right + kMargin, r.bottom + kMargin);
}

// Five steps double the scale: step 0 is 0.25, 10 is 1, 15 is 2 and 20 is 4.
double IGraphControl::zoomScale() const { return std::pow(2.0, (zoom_ - 10) / 5.0); }

IGraphControl& IGraphControl::setZoomStep(int step) {
  zoom_ = std::clamp(step, 0, numberOfZoomSteps());
  changed();
  return *this;
}

IGraphControl& IGraphControl::scrollTo(IPoint p) {
  IRectangle a = graphArea();
  double k = zoomScale();
  // A graph from 0 to 1000 in a window 600 pixels wide at scale 2 shows 300 units at a time, so x
  // ends at 700. If the graph fits the window, the limit is its own left or top edge.
  int maxX = std::max(a.left, a.right - int(size().width / k));
  int maxY = std::max(a.top, a.bottom - int(size().height / k));
  // Zero lies within both ranges, so the lower bound never exceeds the upper one, as std::clamp
  // requires.
  scroll_ = IPoint(std::clamp(p.x, std::min(a.left, 0), std::max(maxX, 0)),
                   std::clamp(p.y, std::min(a.top, 0), std::max(maxY, 0)));
  changed();
  return *this;
}

IGraphControl& IGraphControl::addHandler(IGraphHandler* h) {
  // Handlers are not owned and must live until removed. They are asked in the order added; one
  // added twice is asked twice, and removeHandler() takes out both entries.
  handlers_.push_back(h);
  return *this;
}
IGraphControl& IGraphControl::removeHandler(IGraphHandler* h) {
  handlers_.erase(std::remove(handlers_.begin(), handlers_.end(), h), handlers_.end());
  return *this;
}

bool IGraphControl::isOverviewUp() const {
  return impl_->overview && impl_->overview->frame.isVisible();
}
IGraphControl& IGraphControl::activateOverview(corvel::IWindow* owner) {
  if (!impl_->overview) {
    // The owner counts only when the frame is created; later calls show the existing frame, even
    // after the user closed it.
    impl_->overview = std::make_unique<Impl::Overview>(*this, owner ? owner : frameWindow());
    impl_->overview->closer.o = impl_->overview.get();
  }
  impl_->overview->frame.show();
  impl_->overview->canvas.refresh();
  return *this;
}
IGraphControl& IGraphControl::deactivateOverview() {
  impl_->overview.reset();
  return *this;
}
corvel::IFrameWindow* IGraphControl::overviewWindow() const {
  return impl_->overview ? &impl_->overview->frame : nullptr;
}

// Leaves the corner between the bars free: in 600 by 400 with bars 16 thick, the vertical one
// takes 584 to 600 by 0 to 384. The limits at 0 keep the rectangles from turning inside out in a
// tiny window.
void IGraphControl::placeBars() {
  if (!impl_) return;
  ISize s = size();
  int w = corvel::IScrollBar::systemScrollBarWidth(true);
  int h = corvel::IScrollBar::systemScrollBarWidth(false);
  impl_->vbar.moveSizeTo(IRectangle(std::max(0, s.width - w), 0, s.width, std::max(0, s.height - h)));
  impl_->hbar.moveSizeTo(IRectangle(0, std::max(0, s.height - h), std::max(0, s.width - w), s.height));
  updateBars();
}

void IGraphControl::updateBars() {
  IRectangle a = graphArea();
  double k = zoomScale();
  ISize s = size();
  impl_->hbar.setScrollBoxRange({0, std::max(0, a.width())});
  impl_->hbar.setVisibleCount(static_cast<unsigned long>(std::max(1, int(s.width / k))));
  impl_->hbar.moveScrollBoxTo(scroll_.x - a.left);
  impl_->vbar.setScrollBoxRange({0, std::max(0, a.height())});
  impl_->vbar.setVisibleCount(static_cast<unsigned long>(std::max(1, int(s.height / k))));
  impl_->vbar.moveScrollBoxTo(scroll_.y - a.top);
}

void IGraphControl::changed() {
  // With immediate redraw off even the scroll bars wait; setImmediateRedraw(true) catches up.
  if (!immediate_ || !impl_) return;
  updateBars();
  refresh();
  if (impl_->overview) impl_->overview->canvas.refresh();
}

void IGraphControl::drawGraph(corvel::IGraphicContext& gc, const IRectangle& from,
                              const IRectangle& to, bool labels) const {
  if (from.isEmpty() || to.isEmpty()) return;
  // One factor for both axes keeps the proportions; the picture starts at the target's top left
  // corner.
  double k = std::min(double(to.width()) / from.width(), double(to.height()) / from.height());
  auto map = [&](IPoint p) {
    return IPoint(to.left + int((p.x - from.left) * k), to.top + int((p.y - from.top) * k));
  };
  gc.setClipRectangle(to);
  // Links are drawn first, so the nodes cover the line ends that run to their centres.
  for (auto& l : links_) {
    IPoint a = center(l->source_->area_), b = center(l->target_->area_);
    // The added unit gives a level or upright link, whose centres share a coordinate, a box with
    // an area to intersect.
    IRectangle box(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1);
    if (!box.intersects(from)) continue;
    gc.setPenColor(colorOf(l->color_)).setPenWidth(1);
    if (l->source_ == l->target_) {  // a self link: a loop above the node
      const IRectangle& r = l->source_->area_;
      IPoint p = map(IPoint(r.right - 12, r.top - 10));
      gc.drawRectangle(IRectangle(p, ISize(int(16 * k) + 1, int(14 * k) + 1)));
    } else {
      gc.drawLine(map(a), map(b));
    }
  }
  corvel::IFont f = font_;
  // Text shrinks with the graph but does not grow past the default size: 10 points become 5 at
  // scale 0.5 and stay 10 at scale 2.
  if (k < 1.0) f.setPointSize(std::max(1, int(font_.pointSize() * k)));
  gc.setFont(f);
  for (auto& n : nodes_) {
    if (!n->area_.intersects(from)) continue;
    IPoint tl = map(n->area_.topLeft());
    IRectangle r(tl, ISize(std::max(2, int(n->area_.width() * k)), std::max(2, int(n->area_.height() * k))));
    gc.setFillColor(colorOf(n->color_ < 0 ? nodeColor_ : n->color_));
    gc.setPenColor(n->highlight_ ? corvel::IColor(corvel::IColor::red) : colorOf(1));
    gc.setPenWidth(n->highlight_ ? 3 : 1);
    gc.drawRectangle(r, corvel::IGraphicContext::frameAndFill, std::max(1, int(8 * k)));
    if (!labels || !n->showLabel_ || k < 0.3) continue;
    std::string text = n->label_;
    // Cutting applies from scale 0.3 to below 0.6: with a length of 5, "procedure" is shown as
    // "proce..". The text is drawn as cp1252, one byte a character, so the cut cannot split one.
    if (truncation_ > 0 && k < 0.6 && text.size() > size_t(truncation_))
      text = text.substr(0, size_t(truncation_)) + "..";
    gc.setPenColor(colorOf(labelColor_));
    gc.drawText(IPoint(r.left + int(8 * k), r.top + int(5 * k)), text,
                corvel::IGraphicContext::TextOptions{corvel::ITextEncoding::cp1252});
  }
  gc.clearClip();
}

void AsynchDone(corvel::IWindow::Handle graphControl) {
  for (IGraphControl* c : controls())
    if (c->handle() == graphControl) {
      // A frame hidden by its close box still counts here. A handle of no live control, or a
      // control without an overview, changes nothing.
      if (auto* o = c->overviewWindow()) {
        o->client()->refresh();
        c->refresh();
      }
    }
}

}  // namespace navwidget
