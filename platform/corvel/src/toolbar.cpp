// Tool bars: a QToolBar holding one strip whose layout the layer orders itself, so that buttons
// stay owned by their objects; fly-over help from the pointer's enter and leave notices.
#include "graphics_impl.h"

#include <QBoxLayout>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QMainWindow>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <map>

namespace corvel {
using namespace detail;

namespace {
// Builds tool bars, their buttons and fly-over help on Qt widgets. The state of a bar lives in a
// map keyed by its pointer: the constructor makes the entry, dataOf finds it and toolBarGone
// erases it. Adding, removing and relocating change that state and then call relayout, which fills
// the strip's layout again from the ordered slots. A click on a button becomes a command event
// dispatched from that button. Pointer notices with this event id reach the help handler, which
// finds its texts by the child's id.
constexpr unsigned long kPointerEnter = 1000;

struct BarData {
  QWidget* strip = nullptr;
  QBoxLayout* box = nullptr;
  // A button object may be deleted while on the bar: its handle tells, before it is touched.
  struct Slot {
    IWindow* button;
    IWindow::Handle handle;
    bool group;  // starts a group
    bool alive() const { return isAlive(button, handle); }
  };
  std::vector<Slot> order;
  std::vector<QWidget*> gaps;
  IToolBar::ButtonView view = IToolBar::bitmapView;
  IToolBar::Location where = IToolBar::aboveClient;
  IFrameWindow* frame = nullptr;
};
// Holds the strip at its natural size and shows what fits: a frame narrower than its buttons
// clips the bar instead of being held to the bar's width (or height, beside the client).
class ClipBox : public QWidget {
 public:
  explicit ClipBox(QWidget* parent) : QWidget(parent) {}
  void setStrip(QWidget* strip, QBoxLayout* box) {
    strip_ = strip;
    box_ = box;
    place();
  }
  QSize sizeHint() const override { return strip_ ? strip_->sizeHint() : QSize(); }
  // There is no minimum along the bar, so the frame may become shorter than its buttons; across
  // the bar the strip's minimum holds. A horizontal strip of at least 300 by 28 gives 0 by 28.
  QSize minimumSizeHint() const override {
    if (!strip_) return QSize();
    const QSize m = strip_->minimumSizeHint();
    return across() ? QSize(m.width(), 0) : QSize(0, m.height());
  }
  void place() {
    if (!strip_) return;
    // The strip never gets less than its natural size. If that is 300 wide, a box of 200 shows its
    // first 200 pixels, and a box of 500 widens the strip to 500.
    const QSize natural = strip_->sizeHint().expandedTo(strip_->minimumSizeHint());
    strip_->setGeometry(0, 0, std::max(width(), natural.width()), std::max(height(), natural.height()));
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  bool event(QEvent* e) override {
    // The strip's buttons changed: its natural size goes to the tool bar's layout.
    if (e->type() == QEvent::LayoutRequest) {
      updateGeometry();
      place();
    }
    return QWidget::event(e);
  }

 private:
  bool across() const { return box_ && box_->direction() == QBoxLayout::TopToBottom; }
  QWidget* strip_ = nullptr;
  QBoxLayout* box_ = nullptr;
};

std::map<const IToolBar*, BarData>& bars() {
  static std::map<const IToolBar*, BarData> m;
  return m;
}
// The reference stays valid while other bars are added or erased, as map nodes do not move;
// toolBarGone for this bar ends it.
BarData& dataOf(const IToolBar* t) {
  auto it = bars().find(t);
  if (it == bars().end()) throw IInvalidRequest("the tool bar no longer exists");
  return it->second;
}

Qt::ToolBarArea areaOf(IToolBar::Location l) {
  switch (l) {
    case IToolBar::belowClient: return Qt::BottomToolBarArea;
    case IToolBar::leftOfClient: return Qt::LeftToolBarArea;
    case IToolBar::rightOfClient: return Qt::RightToolBarArea;
    default: return Qt::TopToolBarArea;
  }
}
Qt::ToolButtonStyle styleOf(IToolBar::ButtonView v) {
  switch (v) {
    case IToolBar::textView: return Qt::ToolButtonTextOnly;
    case IToolBar::bitmapAndTextView: return Qt::ToolButtonTextUnderIcon;
    default: return Qt::ToolButtonIconOnly;
  }
}

// Call this after a change of order or of direction, since the separators are shaped for the
// direction.
void relayout(BarData& d) {
  while (d.box->count()) d.box->takeAt(0);  // items only; widgets stay
  for (QWidget* g : d.gaps) delete g;
  d.gaps.clear();
  bool first = true;
  // Dead buttons leave the list before the loop asks for their widgets, which may be gone.
  std::erase_if(d.order, [](const BarData::Slot& s) { return !s.alive(); });
  for (auto& slot : d.order) {
    QWidget* bw = widgetOrNull(slot.button);
    if (!bw) continue;
    // The first button shown gets no separator: with A, B, C where A and C start groups, the bar
    // is A, B, separator, C.
    if (slot.group && !first) {
      auto* sep = new QFrame(d.strip);
      sep->setFrameShape(d.box->direction() == QBoxLayout::LeftToRight ? QFrame::VLine : QFrame::HLine);
      sep->setFixedSize(d.box->direction() == QBoxLayout::LeftToRight ? QSize(8, 16) : QSize(16, 8));
      d.box->addWidget(sep);
      sep->show();
      d.gaps.push_back(sep);
    }
    d.box->addWidget(bw);
    // remove hides the widget, so a button put back has to be shown.
    bw->show();
    first = false;
  }
  // Takes up the spare length, so that the buttons stay packed at the start.
  d.box->addStretch(1);
}
}  // namespace

// Qt ownership runs from the main window to the tool bar, the clip and the strip. The frame's
// widget has to be a QMainWindow, because the cast is unchecked.
IToolBar::IToolBar(unsigned long id, IFrameWindow* frame, Location where) {
  if (!frame) throw IInvalidParameter("a tool bar needs its frame");
  auto* mw = static_cast<QMainWindow*>(frame->impl()->w());
  auto* tb = new QToolBar(mw);
  tb->setMovable(false);
  tb->setFloatable(false);
  auto* clip = new ClipBox(tb);
  auto* strip = new QWidget(clip);
  auto* box = new QBoxLayout(where == leftOfClient || where == rightOfClient ? QBoxLayout::TopToBottom
                                                                              : QBoxLayout::LeftToRight,
                             strip);
  box->setContentsMargins(2, 2, 2, 2);
  box->setSpacing(2);
  clip->setStrip(strip, box);
  tb->addWidget(clip);
  mw->addToolBar(areaOf(where), tb);
  BarData& d = bars()[this];
  d.strip = strip;
  d.box = box;
  d.where = where;
  d.frame = frame;
  impl()->childContainer = [strip] { return strip; };
  adopt(tb, id, frame, frame, visible);
}
namespace detail {
void toolBarGone(IToolBar* bar) { bars().erase(bar); }
}  // namespace detail
IFrameWindow* IToolBar::frame() const { return dataOf(this).frame; }

IToolBar& IToolBar::addAsLast(IWindow* b, bool group) {
  if (!b) throw IInvalidParameter("no button");
  // A button already on the bar is taken off first, so it moves instead of appearing twice.
  remove(b);
  BarData& d = dataOf(this);
  d.order.push_back({b, b->handle(), group});
  relayout(d);
  return *this;
}
IToolBar& IToolBar::addAsFirst(IWindow* b, bool group) {
  if (!b) throw IInvalidParameter("no button");
  remove(b);
  BarData& d = dataOf(this);
  d.order.insert(d.order.begin(), {b, b->handle(), group});
  relayout(d);
  return *this;
}
IToolBar& IToolBar::addAfter(IWindow* b, IWindow* ref, bool group) {
  if (!b) throw IInvalidParameter("no button");
  remove(b);
  BarData& d = dataOf(this);
  auto it = std::find_if(d.order.begin(), d.order.end(), [&](auto& p) { return p.button == ref && p.alive(); });
  if (it == d.order.end()) throw IInvalidParameter("the reference button is not on the tool bar");
  // With A, B, C, placing A after B gives B, A, C: A is already out of the list, so the position
  // is looked up in B, C.
  d.order.insert(it + 1, {b, b->handle(), group});
  relayout(d);
  return *this;
}
IToolBar& IToolBar::remove(IWindow* b) {
  BarData& d = dataOf(this);
  auto it = std::find_if(d.order.begin(), d.order.end(), [&](auto& p) { return p.button == b; });
  if (it == d.order.end()) return *this;
  // Read before the erase, which invalidates the iterator. A dead button loses its slot and its
  // widget is not touched.
  bool alive = it->alive();
  d.order.erase(it);
  if (QWidget* w = alive ? widgetOrNull(b) : nullptr) {
    d.box->removeWidget(w);
    w->hide();
  }
  relayout(d);
  return *this;
}
std::vector<IWindow*> IToolBar::buttons() const {
  std::vector<IWindow*> out;
  for (auto& p : dataOf(this).order)
    if (p.alive() && p.button->isValid()) out.push_back(p.button);
  return out;
}
IToolBar& IToolBar::setButtonView(ButtonView v) {
  BarData& d = dataOf(this);
  d.view = v;
  // Buttons that setView gave a view of their own keep it; where the property was never set it
  // reads as false.
  for (QToolButton* b : d.strip->findChildren<QToolButton*>())
    if (!b->property("corvelOwnView").toBool()) b->setToolButtonStyle(styleOf(v));
  return *this;
}
IToolBar::ButtonView IToolBar::buttonView() const { return dataOf(this).view; }
IToolBar& IToolBar::setLocation(Location where) {
  BarData& d = dataOf(this);
  auto* mw = static_cast<QMainWindow*>(d.frame->impl()->w());
  auto* tb = static_cast<QToolBar*>(impl()->w());
  mw->removeToolBar(tb);
  mw->addToolBar(areaOf(where), tb);
  // Comes before relayout, which takes the shape and size of the separators from the direction.
  d.box->setDirection(where == leftOfClient || where == rightOfClient ? QBoxLayout::TopToBottom
                                                                       : QBoxLayout::LeftToRight);
  relayout(d);
  // removeToolBar hides the bar, and adding it to the new area does not show it again.
  tb->show();
  d.where = where;
  return *this;
}
IToolBar::Location IToolBar::location() const { return dataOf(this).where; }

// ---- IToolBarButton

namespace {
QToolButton* buttonOf(const IToolBarButton* b) { return static_cast<QToolButton*>(b->impl()->w()); }
IToolBar::ButtonView viewOf(Qt::ToolButtonStyle s) {
  switch (s) {
    case Qt::ToolButtonTextOnly: return IToolBar::textView;
    case Qt::ToolButtonTextUnderIcon:
    case Qt::ToolButtonTextBesideIcon: return IToolBar::bitmapAndTextView;
    default: return IToolBar::bitmapView;
  }
}
}  // namespace

// The button becomes a child of the strip but has no slot yet: addAsLast, addAsFirst or addAfter
// places it. It starts with the view the bar has now.
IToolBarButton::IToolBarButton(unsigned long id, IToolBar* bar, const std::string& text) {
  if (!bar) throw IInvalidParameter("a tool bar button needs its tool bar");
  BarData& d = dataOf(bar);
  auto* b = new QToolButton(d.strip);
  b->setText(mnemonicText(text));
  b->setToolButtonStyle(styleOf(d.view));
  b->setAutoRaise(true);
  adopt(b, id, bar, bar, Style(0));
  QObject::connect(b, &QToolButton::clicked, [this] {
    ICommandEvent e(this, IEvent::command, this->id(), ICommandEvent::toolBar);
    dispatchUp(this, e);
  });
}
IToolBarButton& IToolBarButton::setText(const std::string& t) {
  buttonOf(this)->setText(mnemonicText(t));
  return *this;
}
std::string IToolBarButton::text() const { return ss(buttonOf(this)->text()); }
IToolBarButton& IToolBarButton::setBitmap(const IImage& image) {
  // A null image leaves the present icon in place. The icon size follows the image, so it is not
  // scaled down to the style's default.
  if (!image.isNull()) {
    buttonOf(this)->setIcon(QIcon(QPixmap::fromImage(imageOf(image))));
    buttonOf(this)->setIconSize(imageOf(image).size());
  }
  return *this;
}
bool IToolBarButton::hasBitmap() const { return !buttonOf(this)->icon().isNull(); }
IToolBarButton& IToolBarButton::setView(IToolBar::ButtonView v) {
  buttonOf(this)->setProperty("corvelOwnView", true);
  buttonOf(this)->setToolButtonStyle(styleOf(v));
  return *this;
}
IToolBarButton& IToolBarButton::useToolBarView() {
  buttonOf(this)->setProperty("corvelOwnView", false);
  if (auto* bar = dynamic_cast<IToolBar*>(parent())) buttonOf(this)->setToolButtonStyle(styleOf(bar->buttonView()));
  return *this;
}
IToolBar::ButtonView IToolBarButton::view() const { return viewOf(buttonOf(this)->toolButtonStyle()); }
IToolBarButton& IToolBarButton::setLatchable(bool on) {
  buttonOf(this)->setCheckable(on);
  return *this;
}
IToolBarButton& IToolBarButton::latch(bool on) {
  // Keeps Qt's toggled signal from going out for a change made by the program. A button that is
  // not latchable stays unlatched, as setChecked needs a checkable button.
  QSignalBlocker bl(buttonOf(this));
  buttonOf(this)->setChecked(on);
  return *this;
}
bool IToolBarButton::isLatched() const { return buttonOf(this)->isChecked(); }
IToolBarButton& IToolBarButton::click() {
  // Goes through Qt's clicked signal and so sends the same command event as the mouse; a disabled
  // button sends none.
  buttonOf(this)->click();
  return *this;
}

// ---- IFlyOverHelpHandler

IFlyOverHelpHandler::IFlyOverHelpHandler(IStaticText* longTextControl, unsigned long initialDelay, unsigned long linger)
    : longText_(longTextControl), longTextHandle_(longTextControl ? longTextControl->handle() : 0),
      initialDelay_(initialDelay), linger_(linger) {}

IFlyOverHelpHandler& IFlyOverHelpHandler::setHelpText(unsigned long id, const std::string& fly, const std::string& lt) {
  texts_[id] = Texts{fly, lt};
  return *this;
}
IFlyOverHelpHandler& IFlyOverHelpHandler::removeHelpText(unsigned long id) {
  texts_.erase(id);
  return *this;
}
std::string IFlyOverHelpHandler::flyText(unsigned long id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? std::string() : it->second.fly;
}
std::string IFlyOverHelpHandler::longText(unsigned long id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? std::string() : it->second.longText;
}
// Null once the control has been deleted: the handle kept beside the pointer is checked before the
// pointer is handed out.
IStaticText* IFlyOverHelpHandler::longTextControl() const {
  return longText_ && isAlive(longText_, longTextHandle_) ? longText_ : nullptr;
}
IFlyOverHelpHandler& IFlyOverHelpHandler::setLongTextControl(IStaticText* c) {
  longText_ = c;
  longTextHandle_ = c ? c->handle() : 0;
  return *this;
}

bool IFlyOverHelpHandler::dispatchHandlerEvent(IEvent& e) {
  if (e.eventId() != kPointerEnter) return false;
  // A zero first parameter passes no window, which pointerOver handles like a window without help.
  pointerOver(e.parameter1() ? e.controlWindow() : nullptr);
  return false;  // others may watch the pointer too
}

void IFlyOverHelpHandler::pointerOver(IWindow* child) {
  auto it = child ? texts_.find(child->id()) : texts_.end();
  if (it == texts_.end()) {
    // The long text is cleared just when this handler had help showing, so text from elsewhere
    // stays while the pointer crosses windows without help.
    if (IStaticText* t = longTextControl(); current_ && t && t->isValid()) t->setText("");
    if (current_) QToolTip::hideText();
    current_ = 0;
    return;
  }
  current_ = it->first;
  if (IStaticText* t = longTextControl(); t && t->isValid()) t->setText(it->second.longText);
  // The tip opens below the middle of the child: a child of 40 by 20 gives the point 20, 20 within
  // it. An empty fly text opens none.
  if (QWidget* w = widgetOrNull(child); w && !it->second.fly.empty())
    QToolTip::showText(w->mapToGlobal(QPoint(w->width() / 2, w->height())), qs(it->second.fly), w);
}

}  // namespace corvel
