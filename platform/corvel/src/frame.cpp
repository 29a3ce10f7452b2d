// Frame windows over QMainWindow, modal runs, titles.
#include "graphics_impl.h"

#include <corvel/frame_owner.h>

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QStyle>
#include <QLayout>
#include <QMainWindow>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace corvel {
using namespace detail;

namespace {
QMainWindow* mainOf(const IWindow* w) { return static_cast<QMainWindow*>(w->impl()->w()); }
}  // namespace

// Offers the close to handlers as a system command, then as a frameClose event, and if the frame
// survives both, ends it. A modal frame is dismissed with result 2; another is hidden and its
// widget deleted. The handle is read first because a handler may destroy the frame, and isAlive
// needs it to tell.
bool frameCloseRequested(IFrameWindow* frame) {
  IWindow::Handle h = frame->handle();
  ICommandEvent ce(frame, IEvent::systemCommand, ISystemCommand::close, ICommandEvent::other);
  if (dispatch(frame, ce) || !isAlive(frame, h)) return true;
  IEvent fe(frame, IEvent::frameClose);
  // The result is not looked at: a handler that wants to keep the frame open has to take the
  // system command above instead.
  dispatch(frame, fe);
  // isAlive must come first, as isValid is a call on the frame and may be made only while the
  // object exists.
  if (!isAlive(frame, h) || !frame->isValid()) return true;
  if (frame->isModal()) {
    frame->dismiss(2);
  } else {
    QWidget* w = frame->impl()->w();
    w->hide();
    // Deletion waits for the event loop, because this can run inside an event of the same widget.
    w->deleteLater();
  }
  return true;
}

// Clicks the first default button, at whatever depth in the frame, that is visible and enabled.
// False means nothing was clicked.
bool frameReturnPressed(IFrameWindow* frame) {
  for (QPushButton* b : frame->impl()->w()->findChildren<QPushButton*>()) {
    if (b->isDefault() && b->isVisible() && b->isEnabled()) {
      b->click();
      // Leaves at once, since the click's handlers may have destroyed the frame and the buttons in
      // the list.
      return true;
    }
  }
  return false;
}

IFrameWindow::IFrameWindow(const std::string& title, unsigned long id, IWindow* owner, const IRectangle& rect,
                           Style style) {
  QWidget* ownerW = widgetOrNull(owner);
  // The owner may be a control inside a window; Qt's parent for the frame has to be the window
  // around it.
  if (ownerW) ownerW = ownerW->window();
  // CustomizeWindowHint turns off Qt's default decorations, so the title bar and buttons come from
  // the style bits tested below.
  Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint;
  if (style.has(dialogBorder)) f |= Qt::Dialog;
  if (style.has(titleBar)) f |= Qt::WindowTitleHint;
  if (style.has(systemMenu)) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style.has(minimizeButton)) f |= Qt::WindowMinimizeButtonHint;
  if (style.has(maximizeButton)) f |= Qt::WindowMaximizeButtonHint;
  ensureWindowSystem();
  auto* mw = new QMainWindow(ownerW, f);
  mw->setWindowTitle(qs(title));
  // Closing must not delete the widget by itself; frameCloseRequested decides when it goes.
  mw->setAttribute(Qt::WA_DeleteOnClose, false);
  if (!rect.isEmpty()) mw->setGeometry(toQRect(rect));
  adopt(mw, id, nullptr, owner, style);
}


IFrameWindow& IFrameWindow::setClient(IWindow* c) {
  QMainWindow* mw = mainOf(this);
  // setCentralWidget deletes the widget it replaces, so the old client is taken out first. Setting
  // the same client again therefore works: it is taken out, hidden, put back and shown.
  QWidget* old = mw->takeCentralWidget();
  if (old) old->setParent(mw);  // keep it: its object owns it
  if (old) old->hide();
  impl()->client = c;
  if (c) {
    mw->setCentralWidget(widgetOf(*c));
    widgetOf(*c)->show();
  }
  return *this;
}
IWindow* IFrameWindow::client() const { return impl()->client; }
IMenuBar* IFrameWindow::menuBar() const { return impl()->menuBar; }
IFrameWindow& IFrameWindow::setTitle(const std::string& t) {
  impl()->w()->setWindowTitle(qs(t));
  return *this;
}
std::string IFrameWindow::title() const { return ss(impl()->w()->windowTitle()); }
IFrameWindow& IFrameWindow::setIcon(const IImage& icon) {
  QWidget* w = impl()->w();
  if (icon.isNull()) {
    w->setWindowIcon(QIcon());
    // An invalid variant removes the property, and icon() then returns an empty image.
    w->setProperty("corvelIcon", QVariant());
  } else {
    w->setWindowIcon(QIcon(QPixmap::fromImage(imageOf(icon))));
    // The image is kept beside the window icon so that icon() can return it as it was set, without
    // converting back from a QIcon.
    w->setProperty("corvelIcon", imageOf(icon));
  }
  return *this;
}
IImage IFrameWindow::icon() const {
  IImage out;
  QVariant v = impl()->w()->property("corvelIcon");
  if (v.isValid()) {
    // The one-pixel image only provides image data to assign to; the next line replaces it.
    out = IImage(ISize(1, 1), IColor(0, 0, 0));
    imageData(out) = v.value<QImage>();
  }
  return out;
}

IFrameWindow& IFrameWindow::minimize() {
  impl()->w()->showMinimized();
  return *this;
}
IFrameWindow& IFrameWindow::maximize() {
  impl()->w()->showMaximized();
  return *this;
}
IFrameWindow& IFrameWindow::restore() {
  impl()->w()->showNormal();
  return *this;
}
// isValid() guards the widget access, so a frame whose window has gone reports false.
bool IFrameWindow::isMinimized() const { return isValid() && impl()->w()->isMinimized(); }
bool IFrameWindow::isMaximized() const { return isValid() && impl()->w()->isMaximized(); }
IRectangle IFrameWindow::restoreRect() const {
  QWidget* w = impl()->w();
  QRect r = w->normalGeometry();
  // Qt may have no normal geometry to give, in which case the current geometry is used.
  return fromQRect(r.isValid() && !r.isEmpty() ? r : w->geometry());
}
IRectangle IFrameWindow::frameRect() const { return fromQRect(impl()->w()->frameGeometry()); }
bool IFrameWindow::isActive() const { return isValid() && impl()->w()->isActiveWindow(); }
IFrameWindow& IFrameWindow::activate() {
  QWidget* w = impl()->w();
  w->raise();
  w->activateWindow();
  return *this;
}

// Places the frame so that its client covers r. With the client at 0, 20 and 400 by 360 in a 400
// by 400 window, a 300 by 200 rectangle at 100, 100 gives a window at 100, 80 of 300 by 240.
IFrameWindow& IFrameWindow::moveSizeToClient(const IRectangle& r) {
  QMainWindow* mw = mainOf(this);
  // Runs a pending layout now; otherwise the client's geometry could be stale and the offsets
  // wrong.
  if (mw->layout()) mw->layout()->activate();
  QWidget* c = mw->centralWidget();
  // Without a client the whole window counts as one, so the offsets and extras are 0.
  QRect cg = c ? c->geometry() : QRect(QPoint(0, 0), mw->size());
  int extraW = mw->width() - cg.width(), extraH = mw->height() - cg.height();
  mw->setGeometry(r.left - cg.x(), r.top - cg.y(), r.width() + extraW, r.height() + extraH);
  return *this;
}
// Relative to the frame window, unlike the rectangle given to moveSizeToClient, which is placed
// like the window itself.
IRectangle IFrameWindow::clientRect() const {
  QMainWindow* mw = mainOf(this);
  QWidget* c = mw->centralWidget();
  return fromQRect(c ? c->geometry() : QRect(QPoint(0, 0), mw->size()));
}
IFrameWindow& IFrameWindow::close() {
  frameCloseRequested(this);
  return *this;
}

unsigned long IFrameWindow::showModally() {
  if (!IApplication::isWindowThread()) {
    unsigned long r = 0;
    // Called from another thread, the method runs itself again on the window thread, and the
    // caller waits for the result.
    IApplication::runOnWindowThread([&] { r = showModally(); });
    return r;
  }
  QWidget* w = impl()->w();
  if (impl()->modal) throw IInvalidRequest("the frame is already shown modally");
  // Set before the loop starts, because dismiss() leaves the loop only while this flag is on.
  impl()->modal = true;
  impl()->result = 0;
  if (answerAtOnce()) {
    // Nobody can answer it: the dialog ends at once as its Cancel (or close box) ends it.
    impl()->modal = false;
    reportAnswer("dialog \"" + ss(w->windowTitle()) + "\"", "Cancel");
    return 0;
  }
  w->setWindowModality(Qt::ApplicationModal);
  w->show();
  w->raise();
  w->activateWindow();
  // Taken before the loop, as the frame may be destroyed while it runs.
  Handle h = handle();
  if (responderInstalled()) {
    // The zero delay queues the responder until the loop below is running, so a dismiss() it makes
    // has a loop to leave.
    QTimer::singleShot(0, w, [this] { responderDialog(this); });
  } else if (offscreenPlatform()) {
    // Numbers the runs so that an old timer cannot end a newer one: if run 1 ends after 2 seconds
    // and the frame is shown again as run 2, the first timer finds modalRun at 2 and does nothing.
    unsigned run = ++impl()->modalRun;
    QTimer::singleShot(10000, w, [this, run] {
      if (!isModal() || impl()->modalRun != run) return;
      std::fprintf(stderr, "corvel: modal frame %lu got no answer in 10 s; dismissed with 0\n", id());
      dismiss(0);
    });
  }
  IApplication::runLoop(this);
  // A frame destroyed during the loop must not be touched again, so its result is lost and 0 is
  // returned.
  if (!isAlive(this, h)) return 0;
  if (isValid()) impl()->w()->setWindowModality(Qt::NonModal);
  return impl()->result;
}

bool IFrameWindow::isModal() const { return impl()->modal; }

// Stores the result before the loop is told to end, since showModally() reads it afterwards. A
// frame that is not modal is just hidden.
IFrameWindow& IFrameWindow::dismiss(unsigned long result) {
  impl()->result = result;
  if (isValid()) impl()->w()->hide();
  if (impl()->modal) {
    // Cleared before exitLoop, so a second dismiss() does not try to leave the loop again.
    impl()->modal = false;
    IApplication::exitLoop(this);
  }
  return *this;
}
unsigned long IFrameWindow::result() const { return impl()->result; }

// ---- ITitle

// Keeps the title's size with the frame's width and tells the title's handlers.
class ITitle::Follower : public IResizeHandler {
 public:
  explicit Follower(ITitle* t) : title(t) {}
  ITitle* title;

 protected:
  bool windowResize(IResizeEvent& e) override {
    QWidget* w = widgetOrNull(title);
    if (!w) return false;
    // Read before the resize, because the event sent below reports both the old and the new size.
    QSize old = w->size();
    int h = std::max(1, QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight));
    w->resize(e.newSize().width, h);
    IResizeEvent te(title, ISize(old.width(), old.height()), ISize(e.newSize().width, h));
    dispatch(title, te);
    return false;  // the frame's own handlers see it too
  }
};

ITitle::ITitle(IFrameWindow* frame, const std::string& objectText, const std::string& viewText)
    : frame_(frame), object_(objectText), view_(viewText), follower_(nullptr) {
  if (!frame_) throw IInvalidParameter("a title needs its frame");
  auto* w = new QWidget(frame->impl()->w());
  // The widget is there to carry the title's size and handlers; this attribute keeps it off the
  // screen.
  w->setAttribute(Qt::WA_DontShowOnScreen);
  w->resize(frame->impl()->w()->width(), std::max(1, QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight)));
  adopt(w, 0, frame, frame, Style(0));
  // Comes after adopt(), because the follower works on the title's widget.
  follower_ = new Follower(this);
  follower_->handleEventsFor(frame);
  // With both texts empty, the title the frame already has is left alone.
  if (!object_.empty() || !view_.empty()) apply();
}
void ITitle::destroyFollower(Follower* f) { delete f; }
ITitle& ITitle::setObjectText(const std::string& t) {
  object_ = t;
  apply();
  return *this;
}
ITitle& ITitle::setViewText(const std::string& t) {
  view_ = t;
  apply();
  return *this;
}
ITitle& ITitle::setText(const std::string& o, const std::string& v) {
  object_ = o;
  view_ = v;
  apply();
  return *this;
}
// The separator appears only between two texts: "Report" and "Draft" give "Report - Draft", while
// either alone stands without it.
std::string ITitle::text() const {
  if (view_.empty()) return object_;
  if (object_.empty()) return view_;
  return object_ + " - " + view_;
}
// Adds two title bar heights to the text's width: a text of 120 pixels with a bar height of 24
// gives 168.
int ITitle::textWidth(const std::string& t) const {
  QFont f = QApplication::font("QMdiSubWindowTitleBar");
  return QFontMetrics(f).horizontalAdvance(qs(t)) + 2 * QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
}
void ITitle::apply() { frame_->setTitle(text()); }
IColor ITitle::activeColor() { return IColor::system(IColor::activeTitle); }
IColor ITitle::activeTextColor() { return IColor::system(IColor::activeTitleText); }
IColor ITitle::inactiveColor() { return IColor::system(IColor::inactiveTitle); }
IColor ITitle::inactiveTextColor() { return IColor::system(IColor::inactiveTitleText); }


// Null or the desktop window leaves the frame without an owner. False means nothing was changed:
// the frame or the owner has no window, or the new owner is the frame itself or sits below it.
bool frameSetOwner(IFrameWindow& frame, IWindow* owner) {
  if (!frame.isValid()) return false;
  QMainWindow* mw = mainOf(&frame);
  QWidget* ownerW = nullptr;
  if (owner && owner != IWindow::desktopWindow()) {
    ownerW = widgetOrNull(owner);
    if (!ownerW) return false;
    ownerW = ownerW->window();
    // Owned windows are children of their owner to Qt: the chain up from the owner, across
    // windows, must not pass through the frame.
    for (QWidget* up = ownerW; up; up = up->parentWidget())
      if (up == mw) return false;
  }
  if (mw->parentWidget() != ownerW) {
    // Qt hides a widget that changes parents: the frame keeps its place and its visibility.
    const bool shown = mw->isVisible();
    const QRect place = mw->geometry();
    // The window flags are passed along because setParent without them would turn the frame into
    // an embedded child.
    mw->setParent(ownerW, mw->windowFlags());
    mw->setGeometry(place);
    if (shown) mw->show();
  }
  // Recorded even when Qt's parent stayed the same, since two controls in one window are different
  // owners here.
  frame.setOwner(ownerW ? owner : nullptr);
  return true;
}

}  // namespace corvel
