#pragma once
// The navigator window: a frame with the graph of an outline, its menus and the handlers of its
// nodes.
#include "navx.h"

#include <navwidget/graph.h>

#include <corvel/frame.h>
#include <corvel/menu.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qxnavx {

// Command ids of the window's menus.
enum : unsigned long {
  kGraphId = 2521, kMenuBarId = 2520, kBackgroundMenu = 2800, kNodeMenu = 2900,
  kListing = 3101, kRefresh = 3102, kPrint = 3110, kClose = 3012,
  kZoomUp = 3201, kZoomDown = 3202, kZoomHighest = 3203, kZoomLowest = 3204, kOverview = 3206,
  kLayout1 = 3341, kLayout0 = 3342, kLinkColoring = 3350,
  kCallsMenu = 5002, kFirstCall = 5003, kCallersMenu = 7000, kFirstCaller = 7001,
  // Each id range ends below the next one's first id.
  kLastCall = 6999, kLastCaller = 8999,
};

// A node of the graph: the procedure it shows.
struct NGraphNode {
  std::string name;
  NProc* proc = nullptr;
  navwidget::IGraphNode* node = nullptr;
};

class NNavigatorWindow {
 public:
  explicit NNavigatorWindow(NNavigator* nav);
  ~NNavigatorWindow();

  void destroy();        // the window goes (the navigator's end)
  void bringForward();   // restored when minimised, shown and focused when not visible
  bool isShown() const;
  void clearGraph();
  void rebuildGraph();
  void select(const std::string& word);
  void recolor(const std::string& name);
  // A command of the menu bar or a pop-up menu; false when not one of the window's.
  bool command(unsigned long id);
  void closedByUser();   // the close box, the system menu or 3012

  corvel::IFrameWindow* frame() const { return frame_.get(); }
  navwidget::IGraphControl* graph() const { return graph_.get(); }
  const std::vector<NGraphNode>& nodes() const { return nodes_; }
  NGraphNode* nodeOf(const navwidget::IGraphNode* n);
  int linkColoring = 1;
  int layoutFlag = 1;

  // The node menu's entries: what each id jumps to.
  struct PopupEntry {
    unsigned long id;
    std::string name, document;
    int element;
  };
  const std::vector<PopupEntry>& popupEntries() const { return entries_; }
  corvel::IPopUpMenu* popupMenu() const { return menu_.get(); }
  void showNodeMenu(NGraphNode& n, corvel::IPoint p);
  void showBackgroundMenu(corvel::IPoint p);
  void doubleClicked(NGraphNode& n);
  void print();
  void listing();

 private:
  class Commands;
  class Events;
  void buildMenuBar();
  void setNodeColors(int color);
  void setBackground(int color);
  void zoom(unsigned long id);
  void layout(int type);
  void nodeCommand(unsigned long id);

  NNavigator* nav_;
  std::unique_ptr<corvel::IFrameWindow> frame_;
  std::unique_ptr<navwidget::IGraphControl> graph_;
  std::unique_ptr<corvel::IMenuBar> menuBar_;
  std::unique_ptr<corvel::IPopUpMenu> menu_;
  std::unique_ptr<Commands> commands_;
  std::unique_ptr<Events> events_;
  std::vector<NGraphNode> nodes_;
  std::unordered_map<std::string, size_t> byLabel_;  // first node of a label
  std::vector<PopupEntry> entries_;
};

// The colour numbers of the eight items of each colour menu, in menu order.
extern const int kMenuColors[8];

}  // namespace qxnavx
