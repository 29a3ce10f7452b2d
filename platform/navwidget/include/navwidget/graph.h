// navwidget: the navigator's graph control over the window layer.
//
// A graph control is a canvas that shows rounded, labelled nodes and straight links between them,
// lays them out (type 1 by call depth, type 0 as a grid), zooms in steps, scrolls with its two
// scroll bars, tells its handlers of clicks and menu requests on its objects, shows an overview
// window of the whole graph and prints it. Colours are numbers of the window layer's colour
// order (corvel::IColor::Color). Coordinates of the graph ("model") are pixels at zoom scale 1;
// the control maps them to its window through the zoom scale and the scroll position.
//
//   navwidget::IGraphControl graph(2521, frame, frame);
//   auto* a = graph.addNode("main");
//   auto* b = graph.addNode("foo");
//   graph.addLink(a, b);
//   graph.layout();
//   struct Clicks : navwidget::IGraphHandler {
//     bool nodeClicked(navwidget::IGraphNode& n, int button, int action) override { ... }
//   } clicks;
//   graph.addHandler(&clicks);
#pragma once

#include <corvel/canvas.h>
#include <corvel/graphics.h>

#include <memory>
#include <string>
#include <vector>

namespace corvel {
class IFrameWindow;
class IScrollBar;
}  // namespace corvel

namespace navwidget {

class IGraphControl;

class IGraphObject {
 public:
  virtual ~IGraphObject() = default;
  virtual bool isRectangleNode() const = 0;
  IGraphControl& control() const { return *control_; }
  // What the program keeps with the object.
  void* userData = nullptr;

 protected:
  explicit IGraphObject(IGraphControl* c) : control_(c) {}

 private:
  IGraphControl* control_;
};

// A rounded rectangle with an internal label.
class IGraphNode : public IGraphObject {
 public:
  bool isRectangleNode() const override { return true; }
  const std::string& internalLabel() const { return label_; }
  IGraphNode& setInternalLabel(const std::string& l);
  IGraphNode& setDisplayInternalLabel(bool on);
  bool displaysInternalLabel() const { return showLabel_; }
  int color() const { return color_; }
  IGraphNode& setColor(int c);
  bool isHighlighted() const { return highlight_; }
  IGraphNode& setHighlight(bool on = true);
  // Where the node lies in the graph (model coordinates).
  const corvel::IRectangle& area() const { return area_; }

 private:
  friend class IGraphControl;
  explicit IGraphNode(IGraphControl* c) : IGraphObject(c) {}
  std::string label_;
  bool showLabel_ = true;
  int color_ = -1;  // -1: the control's node colour
  bool highlight_ = false;
  corvel::IRectangle area_;
};

class IGraphLink : public IGraphObject {
 public:
  bool isRectangleNode() const override { return false; }
  IGraphNode& sourceNode() const { return *source_; }
  IGraphNode& targetNode() const { return *target_; }
  int color() const { return color_; }
  IGraphLink& setColor(int c);

 private:
  friend class IGraphControl;
  IGraphLink(IGraphControl* c, IGraphNode* s, IGraphNode* t, int color)
      : IGraphObject(c), source_(s), target_(t), color_(color) {}
  IGraphNode* source_;
  IGraphNode* target_;
  int color_;
};

// Events on the control's objects. A handler that answers true consumes the event; the control's
// own handling (a click selects the node) runs only when none did.
class IGraphHandler {
 public:
  virtual ~IGraphHandler() = default;
  // Mouse button 1 left, 2 right; action 0 a single click, 1 a double click.
  virtual bool nodeClicked(IGraphNode&, int /*button*/, int /*action*/) { return false; }
  // A pop-up menu asked for at `position` (the control's coordinates) over `object`, or over no
  // object (null).
  virtual bool menuRequested(IGraphObject*, corvel::IPoint /*position*/) { return false; }
};

// Layout settings: the type (1 by call depth, 0 a grid) and the mode (0: top to bottom).
struct ILayoutSetting {
  int type = 1;
  int mode = 0;
};

class IGraphControl : public corvel::ICanvas {
 public:
  IGraphControl(unsigned long id, corvel::IWindow* parent, corvel::IWindow* owner,
                const corvel::IRectangle& rect = corvel::IRectangle());
  ~IGraphControl() override;

  IGraphNode* addNode(const std::string& label);
  // A link from s to t (s may be t) in the default link colour.
  IGraphLink* addLink(IGraphNode* s, IGraphNode* t);
  const std::vector<std::unique_ptr<IGraphNode>>& nodes() const { return nodes_; }
  const std::vector<std::unique_ptr<IGraphLink>>& links() const { return links_; }
  IGraphControl& removeAllObjects();
  IGraphControl& unhighlightAll();
  // The node or link at p (the control's coordinates); nodes before links; null when none.
  IGraphObject* objectAt(corvel::IPoint p) const;
  // A node's rectangle in the control's coordinates, as drawn now.
  corvel::IRectangle windowArea(const IGraphNode& n) const;

  IGraphControl& setDefaultLabelColor(int c);
  int defaultLabelColor() const { return labelColor_; }
  IGraphControl& setDefaultLinkColor(int c) { linkColor_ = c; return *this; }
  IGraphControl& setDefaultFont(const corvel::IFont& f);
  const corvel::IFont& defaultFont() const { return font_; }
  IGraphControl& setGraphBackgroundColor(int c);
  int graphBackgroundColor() const { return background_; }
  // Labels longer than this many characters are shown cut while the graph is zoomed out far.
  IGraphControl& setTruncationLength(int n);
  IGraphControl& setImmediateRedraw(bool on);

  IGraphControl& setLayoutSetting(const ILayoutSetting& s, int type, int mode);
  const ILayoutSetting& layoutSetting() const { return setting_; }
  IGraphControl& layout();
  int layoutCount() const { return layouts_; }  // how often the graph was laid out
  // The rectangle that holds every node (model coordinates).
  corvel::IRectangle graphArea() const;

  int numberOfZoomSteps() const { return 20; }
  int zoomStep() const { return zoom_; }
  IGraphControl& setZoomStep(int step);
  double zoomScale() const;
  IGraphControl& scrollTo(corvel::IPoint modelTopLeft);
  corvel::IPoint scrollPosition() const { return scroll_; }

  IGraphControl& addHandler(IGraphHandler* h);
  IGraphControl& removeHandler(IGraphHandler* h);

  // The overview window: the whole graph at a glance, with the part the control shows framed.
  bool isOverviewUp() const;
  IGraphControl& activateOverview(corvel::IWindow* owner = nullptr);
  IGraphControl& deactivateOverview();
  corvel::IFrameWindow* overviewWindow() const;

  // Draws the model rectangle `from` of the graph into `to` of a graphic context, scaled to fit.
  void drawGraph(corvel::IGraphicContext& gc, const corvel::IRectangle& from,
                 const corvel::IRectangle& to, bool labels = true) const;

  struct Impl;

 private:
  friend class IGraphNode;
  friend class IGraphLink;
  void changed();
  void placeBars();
  void updateBars();
  void nodeSize(IGraphNode& n) const;

  std::vector<std::unique_ptr<IGraphNode>> nodes_;
  std::vector<std::unique_ptr<IGraphLink>> links_;
  std::vector<IGraphHandler*> handlers_;
  corvel::IFont font_;
  int labelColor_ = 7, linkColor_ = 7, background_ = 0, nodeColor_ = 15;
  int truncation_ = 0;
  bool immediate_ = true;
  ILayoutSetting setting_;
  int layouts_ = 0;
  int zoom_ = 10;
  corvel::IPoint scroll_;
  std::unique_ptr<Impl> impl_;
};

// Output units of a print job's rectangles.
enum IPrintUnit { pixels = 0, lowMetric = 2, highMetric = 3, lowEnglish = 4 };

// Printing a graph on a printer (the window layer's installed or test printers): the page
// rectangle of each sheet (in the job's unit; lowEnglish is 1/100 inch) receives the graph, or
// with multi-page one print-from page of it a sheet, the pages overlapping by the overlap size.
class IGraphPrintJob {
 public:
  IGraphPrintJob(IGraphControl& graph, const std::string& printer, const corvel::IRectangle& area,
                 const corvel::IRectangle& page, IPrintUnit unit, const corvel::IFont& font);
  IGraphPrintJob& setMultiPage(bool on);
  // The part of the graph to print (model coordinates): the whole graph.
  corvel::IRectangle printFromRegion() const;
  IGraphPrintJob& setPrintFromPageSize(corvel::ISize s);
  IGraphPrintJob& setPageOverlapSize(corvel::ISize s);
  // False when the printer is not installed or the document could not be output.
  bool print();
  int pagesPrinted() const { return pages_; }

 private:
  IGraphControl& graph_;
  std::string printer_;
  corvel::IRectangle page_;
  IPrintUnit unit_;
  corvel::IFont font_;
  bool multi_ = false;
  corvel::ISize pageSize_, overlap_;
  int pages_ = 0;
};

// The overview's companion: the graph behind a control's window handle is ready for its
// overview, which is drawn anew.
void AsynchDone(corvel::IWindow::Handle graphControl);

}  // namespace navwidget
