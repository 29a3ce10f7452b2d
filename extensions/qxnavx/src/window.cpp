// The navigator window: the graph of an outline, its menus, the node handlers, zoom, overview,
// layout and printing.
#include "window.h"

#include "quiledit/extension.h"

#include <corvel/dialogs.h>

#include <cstdio>

namespace qxnavx {

// The index is a command id less the first id of its range, and four ranges share the table: 2802,
// 2902, 3321 and 3331. Id 2805, for example, gives index 3 and colour 4. The extern declaration in
// window.h gives this const external linkage; without it the name would be local to this file.
const int kMenuColors[8] = {7, 1, 2, 4, 3, 6, 5, 0};

namespace {
// These ids also serve as the text numbers of the submenu titles, so a changed id needs a text
// under the new number.
enum : unsigned long { kFileMenu = 2530, kViewMenu = 2531, kColorMenu = 2532, kBackMenu = 2533, kNodeColorMenu = 2534 };
bool firstWindow = true;

// The format must take a string and then an int. With the "%.64s : %d" its callers pass, the
// result stays well under 128 bytes; longer output would be cut, not overrun.
std::string item(const char* format, const std::string& name, int element) {
  char buf[128];
  std::snprintf(buf, sizeof buf, format, name.c_str(), element);
  return buf;
}
}  // namespace

// The frame's commands: menu bar and pop-up menus, and its close box.
class NNavigatorWindow::Commands : public corvel::ICommandHandler {
 public:
  explicit Commands(NNavigatorWindow* w) : w_(w) {}

 protected:
  bool command(corvel::ICommandEvent& e) override { return w_->command(e.commandId()); }
  bool systemCommand(corvel::ICommandEvent& e) override {
    // Only the graph and pop-up menu go here. The frame is still delivering this event, so it must
    // not be destroyed from within it.
    if (e.commandId() == corvel::ISystemCommand::close) w_->closedByUser();
    return false;  // the frame closes
  }

 private:
  NNavigatorWindow* w_;
};

// Clicks and menu requests on the graph.
class NNavigatorWindow::Events : public navwidget::IGraphHandler {
 public:
  explicit Events(NNavigatorWindow* w) : w_(w) {}
  bool nodeClicked(navwidget::IGraphNode& n, int button, int action) override {
    NGraphNode* g = w_->nodeOf(&n);
    if (!g || button != 1) return false;
    if (action == 1) {
      w_->doubleClicked(*g);
      return true;
    }
    w_->graph()->unhighlightAll();
    // With link colouring off, a click leaves the link colours as they are.
    if (w_->linkColoring) w_->recolor(g->name);
    return false;  // the control's own selection follows
  }
  bool menuRequested(navwidget::IGraphObject* o, corvel::IPoint p) override {
    if (!o) {
      w_->showBackgroundMenu(p);
      return true;
    }
    // The static_cast below checks nothing at run time, so other graph objects have to be turned
    // away first.
    if (!o->isRectangleNode()) return false;
    if (NGraphNode* g = w_->nodeOf(static_cast<navwidget::IGraphNode*>(o))) w_->showNodeMenu(*g, p);
    return true;
  }

 private:
  NNavigatorWindow* w_;
};

// The frame comes first because the graph and the menu bar take it as their parent. The graph
// starts empty and is filled by rebuildGraph. The navigator is held by plain pointer and must
// outlive the window.
NNavigatorWindow::NNavigatorWindow(NNavigator* nav) : nav_(nav) {
  frame_ = std::make_unique<corvel::IFrameWindow>(text(2520) + " - " + nav->subjectName(), kMenuBarId);
  graph_ = std::make_unique<navwidget::IGraphControl>(kGraphId, frame_.get(), frame_.get());
  frame_->setClient(graph_.get());
  graph_->setDefaultLabelColor(7);
  graph_->setLayoutSetting(navwidget::ILayoutSetting(), 1, 0);
  graph_->setDefaultFont(corvel::IFont("Times New Roman", 14));
  buildMenuBar();
  commands_ = std::make_unique<Commands>(this);
  commands_->handleEventsFor(frame_.get());
  events_ = std::make_unique<Events>(this);
  graph_->addHandler(events_.get());
  corvel::IRectangle desk(corvel::IPoint(), corvel::IWindow::desktopWindow()->size());
  // Each product is taken before its division: for a width of 1000, 1000 * 5 / 8 is 625, whereas 5
  // / 8 on its own would be 0 in integers.
  frame_->moveSizeToClient(corvel::IRectangle(desk.width() / 8, desk.height() / 8,
                                              desk.width() * 5 / 8, desk.height() * 5 / 8));
  if (firstWindow) {
    // The first window of the process is associated with the editor's help.
    firstWindow = false;
    EditQueryHelp();
  }
  frame_->show();
  frame_->setFocus();
}

// Handlers are detached while both they and their targets exist. Left to member order, events_
// would be destroyed before the graph that still refers to it. Either target may already be empty,
// hence the checks.
NNavigatorWindow::~NNavigatorWindow() {
  if (graph_ && events_) graph_->removeHandler(events_.get());
  if (commands_ && frame_) commands_->stopHandlingEventsFor(frame_.get());
  menu_.reset();
  menuBar_.reset();
  graph_.reset();
  frame_.reset();
}

// The frame is only hidden and lives on until the destructor. With graph_ empty, later rebuild,
// recolour and select calls return at once.
void NNavigatorWindow::destroy() {
  menu_.reset();
  graph_.reset();
  if (frame_ && frame_->isValid()) frame_->hide();
}

bool NNavigatorWindow::isShown() const { return frame_ && frame_->isValid() && frame_->isVisible(); }

// Only restoring and showing depend on the window's state; activation and focus are applied to a
// visible window too.
void NNavigatorWindow::bringForward() {
  if (!frame_ || !frame_->isValid()) return;
  if (frame_->isMinimized()) frame_->restore();
  if (!frame_->isVisible()) frame_->show();
  frame_->activate();
  frame_->setFocus();
}

// Each submenu is added before the items that name its id as their parent.
void NNavigatorWindow::buildMenuBar() {
  menuBar_ = std::make_unique<corvel::IMenuBar>(frame_.get());
  auto& m = *menuBar_;
  auto sub = [&](unsigned long id, unsigned long in = corvel::IMenu::topLevel) {
    m.addItem(corvel::IMenuItem(id, text(id)).setSubmenu(), in);
  };
  sub(kFileMenu);
  for (unsigned long id : {kListing, kRefresh, kPrint}) m.addText(id, text(id), kFileMenu);
  m.addSeparator(kFileMenu);
  m.addText(kClose, text(kClose), kFileMenu);
  sub(kViewMenu);
  for (unsigned long id : {kZoomUp, kZoomDown, kZoomHighest, kZoomLowest, kOverview})
    m.addText(id, text(id), kViewMenu);
  m.addSeparator(kViewMenu);
  for (unsigned long id : {kLayout1, kLayout0, kLinkColoring}) m.addText(id, text(id), kViewMenu);
  sub(kColorMenu);
  sub(kBackMenu, kColorMenu);
  sub(kNodeColorMenu, kColorMenu);
  for (unsigned long k = 0; k < 8; ++k) {
    m.addText(3321 + k, text(3321 + k), kBackMenu);
    // Both colour menus show the same eight texts; the separate id ranges let command() tell
    // background from nodes.
    m.addText(3331 + k, text(3321 + k), kNodeColorMenu);
  }
  // These marks mirror the initial layoutFlag and linkColoring, both 1, and the layout type set in
  // the constructor. Change them together.
  m.checkItem(kLayout1).uncheckItem(kLayout0).checkItem(kLinkColoring);
}

// userData holds the index plus one, so a null value can mean no entry: the first node stores 1
// and is found at index 0. The returned pointer points into nodes_ and is good only until the
// graph is cleared or rebuilt.
NGraphNode* NNavigatorWindow::nodeOf(const navwidget::IGraphNode* n) {
  if (!n || !n->userData) return nullptr;
  size_t i = reinterpret_cast<size_t>(n->userData) - 1;
  return i < nodes_.size() ? &nodes_[i] : nullptr;
}

void NNavigatorWindow::clearGraph() {
  if (graph_) graph_->removeAllObjects();
  nodes_.clear();
  byLabel_.clear();
  // Without its entries, a jump id from an earlier node menu finds nothing in nodeCommand.
  entries_.clear();
}

// Nodes are made for the whole outline before any link, because a call may name a procedure that
// comes later. Redrawing stays off until the layout is done.
void NNavigatorWindow::rebuildGraph() {
  if (!graph_) return;
  graph_->setImmediateRedraw(false);
  graph_->removeAllObjects();
  nodes_.clear();
  byLabel_.clear();
  auto& procs = nav_->outline.procs;
  nodes_.reserve(procs.size());
  for (auto& p : procs) {
    NGraphNode g{p->name, p.get(), graph_->addNode(p->name)};
    g.node->setDisplayInternalLabel(true);
    // Taken before push_back, so the size is the index this node is about to get.
    g.node->userData = reinterpret_cast<void*>(nodes_.size() + 1);
    byLabel_.emplace(p->name, nodes_.size());  // the first node of a label keeps it
    nodes_.push_back(g);
  }
  // One link from a procedure to each distinct procedure it calls.
  for (size_t i = 0; i < nodes_.size(); ++i) {
    NProc* p = nodes_[i].proc;
    if (p->calls.empty()) continue;
    std::unordered_map<size_t, bool> linked;
    for (const NCall& c : p->calls) {
      auto it = byLabel_.find(c.callee);
      // Callees outside the outline get no link, and repeats are dropped per caller: two calls of
      // foo in main give one link. A procedure that calls itself gets a link to itself.
      if (it == byLabel_.end() || linked.count(it->second)) continue;
      linked[it->second] = true;
      graph_->addLink(nodes_[i].node, nodes_[it->second].node);
    }
  }
  graph_->setTruncationLength(4);
  graph_->layout();
  graph_->setImmediateRedraw(true);
}

// Ends are matched by label, so same-named nodes are treated alike.
void NNavigatorWindow::recolor(const std::string& name) {
  if (!graph_) return;
  for (auto& l : graph_->links()) {
    bool s = l->sourceNode().internalLabel() == name, t = l->targetNode().internalLabel() == name;
    // For "foo", the link main to foo gets 4, foo to bar gets 1, foo to foo gets 5 and main to bar
    // gets 7.
    int c = s && t ? 5 : s ? 1 : t ? 4 : 7;
    if (l->color() != c) l->setColor(c);
  }
}

// The lookup is exact, case included. An unknown word leaves no node highlighted, yet the window
// still comes forward.
void NNavigatorWindow::select(const std::string& word) {
  if (!graph_) return;
  graph_->unhighlightAll();
  if (!nav_->groupFlag) recolor(word);
  auto it = byLabel_.find(word);
  if (it != byLabel_.end()) nodes_[it->second].node->setHighlight(true);
  bringForward();
}

void NNavigatorWindow::doubleClicked(NGraphNode& n) {
  const NLocation& at = n.proc->location;
  // The qualified name is needed: inside the class, a plain command would mean the member that
  // takes a menu id.
  int rc = qxnavx::command("GODOC FIND " + at.document);
  // A negative result or 1 means the document has to be loaded with QL, and the pop-up setting is
  // then checked for it.
  if (rc < 0 || rc == 1) {
    call("QL", at.document);
    if (!equalNoCase(query("POPUPINIT"), "NAVX POPUP")) qxnavx::command("SET POPUPINIT NAVX POPUP");
    qxnavx::command("SSHOW");
  }
  qxnavx::command("MULT ;FIND ELEMENT " + std::to_string(at.element) + ";SET FOCUS.NEXT;FOCUS;SSHOW");
}

// Each item's id is recorded in entries_ with its target, which nodeCommand looks up when the item
// is chosen. The menu is a member so that it outlives this call.
void NNavigatorWindow::showNodeMenu(NGraphNode& n, corvel::IPoint p) {
  entries_.clear();
  menu_ = std::make_unique<corvel::IPopUpMenu>(frame_.get(), kNodeMenu);
  auto& m = *menu_;
  for (unsigned long k = 0; k < 8; ++k) m.addText(2902 + k, text(3321 + k));
  unsigned long id = kFirstCall;
  for (const NCall& c : n.proc->calls) {
    if (id > kLastCall) break;  // the callers' ids begin above
    // The submenu is made with its first item, so a procedure without calls shows none. Ids 5003
    // to 6999 leave room for 1997 calls.
    if (id == kFirstCall) m.addItem(corvel::IMenuItem(kCallsMenu, text(5002)).setSubmenu());
    entries_.push_back({id, c.callee, c.location.document, c.location.element});
    m.addText(id++, item("%.64s : %d", c.callee, c.location.element), kCallsMenu);
  }
  id = kFirstCaller;
  for (auto& q : nav_->outline.procs)
    for (const NCall& c : q->calls) {
      if (c.callee != n.name || id > kLastCaller) continue;
      if (id == kFirstCaller) m.addItem(corvel::IMenuItem(kCallersMenu, text(7000)).setSubmenu());
      // The item shows the caller's name, but the entry keeps the called name, since that is the
      // word to find at the place of the call.
      entries_.push_back({id, n.name, c.location.document, c.location.element});
      m.addText(id++, item("%.64s : %d", q->name, c.location.element), kCallersMenu);
    }
  m.show(graph_->mapPoint(p, frame_.get()));
}

void NNavigatorWindow::showBackgroundMenu(corvel::IPoint p) {
  menu_ = std::make_unique<corvel::IPopUpMenu>(frame_.get(), kBackgroundMenu);
  for (unsigned long k = 0; k < 8; ++k) menu_->addText(2802 + k, text(3321 + k));
  menu_->addSeparator();
  for (unsigned long id : {kListing, kRefresh, kPrint}) menu_->addText(id, text(id));
  menu_->show(graph_->mapPoint(p, frame_.get()));
}

void NNavigatorWindow::nodeCommand(unsigned long id) {
  for (const PopupEntry& e : entries_)
    if (e.id == id) {
      // The document must be current before the finds, which act on the current one: first the
      // element, then the name.
      makeCurrent(e.document, true);
      qxnavx::command("FIND ELEMENT " + std::to_string(e.element));
      qxnavx::command("FIND ANY " + e.name);
      qxnavx::command("SSHOW");
      return;
    }
}

void NNavigatorWindow::setBackground(int color) {
  if (graph_ && graph_->graphBackgroundColor() != color) graph_->setGraphBackgroundColor(color);
}

// The node pointers belong to the graph, so this relies on command() having checked graph_.
void NNavigatorWindow::setNodeColors(int color) {
  for (auto& n : nodes_) n.node->setColor(color);
}

// Moves by three steps and clamps to 0 and n. With n = 10, step 6 goes up to 9 and step 7 to 10;
// step 4 goes down to 1 and step 3 to 0.
void NNavigatorWindow::zoom(unsigned long id) {
  int n = graph_->numberOfZoomSteps(), c = graph_->zoomStep();
  switch (id) {
    case kZoomUp: graph_->setZoomStep(c < n - 3 ? c + 3 : n); break;
    case kZoomDown: graph_->setZoomStep(c - 3 > 0 ? c - 3 : 0); break;
    case kZoomHighest: graph_->setZoomStep(n); break;
    default: graph_->setZoomStep(0); break;
  }
}

void NNavigatorWindow::layout(int type) {
  menuBar_->checkItem(type == 1 ? kLayout1 : kLayout0).uncheckItem(type == 1 ? kLayout0 : kLayout1);
  graph_->setLayoutSetting(navwidget::ILayoutSetting(), type, 0);
  layoutFlag = type;
  graph_->layout();
}

// The frame is left alone because the kClose branch still closes it afterwards. A second call does
// no harm.
void NNavigatorWindow::closedByUser() {
  nav_->closed = 1;
  menu_.reset();
  graph_.reset();
}

bool NNavigatorWindow::command(unsigned long id) {
  // Jumps need only entries_ and the editor, so they work without a graph and come before that
  // check. Id 7000, the callers' submenu itself, lies between the ranges and is not a jump.
  if (id > kCallsMenu && (id <= kLastCall || (id >= kFirstCaller && id <= kLastCaller))) {
    nodeCommand(id);
    return true;
  }
  if (!graph_) return false;
  if (id >= 3321 && id <= 3328) setBackground(kMenuColors[id - 3321]);
  else if (id >= 2802 && id <= 2809) setBackground(kMenuColors[id - 2802]);
  else if (id >= 3331 && id <= 3338) setNodeColors(kMenuColors[id - 3331]);
  else if (id >= 2902 && id <= 2909) setNodeColors(kMenuColors[id - 2902]);
  else switch (id) {
    case kListing: writeListing(nav_); break;
    case kRefresh: refresh(nav_); break;
    case kClose:
      closedByUser();
      frame_->close();
      break;
    case kLinkColoring:
      // Switching on recolours nothing yet; the next node click does. Switching off returns the
      // links to 7 at once.
      if (!linkColoring) {
        menuBar_->checkItem(kLinkColoring);
        linkColoring = 1;
      } else {
        for (auto& l : graph_->links())
          if (l->color() != 7) l->setColor(7);
        menuBar_->uncheckItem(kLinkColoring);
        linkColoring = 0;
      }
      break;
    case kZoomUp: case kZoomDown: case kZoomHighest: case kZoomLowest: zoom(id); break;
    case kOverview:
      if (graph_->isOverviewUp()) {
        graph_->deactivateOverview();
      } else {
        graph_->activateOverview(frame_.get());
        navwidget::AsynchDone(graph_->handle());
        if (auto* o = graph_->overviewWindow()) o->setTitle(text(2524));
      }
      break;
    case kLayout1: layout(1); break;
    case kLayout0: layout(0); break;
    case kPrint: print(); break;
    default: return false;
  }
  return true;
}

// An existing window is reused and only its graph is rebuilt. If the constructor throws,
// nav->window stays empty and a later call tries again.
void createAndDraw(NNavigator* nav) {
  try {
    if (!nav->window) nav->window = std::make_unique<NNavigatorWindow>(nav);
    nav->window->rebuildGraph();
  } catch (const std::exception& e) {
    corvel::IMessageBox(nullptr).show(e.what(), corvel::IMessageBox::okButton | corvel::IMessageBox::errorIcon);
  }
}

void selectProcedure(NNavigator* nav, const std::string& word) {
  // The window object remains after the user closes it, so the pointer alone does not show that it
  // is usable.
  if (!nav->closed && nav->window) nav->window->select(word);
}

}  // namespace qxnavx
