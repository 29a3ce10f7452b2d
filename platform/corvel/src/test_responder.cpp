// The answering machine for tests, pictures of windows, and keys and mouse sent with Qt Test: the
// test kit, a library of its own that only test programs link.
#include "graphics_impl.h"
#include "corvel/test_responder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <atomic>
#include <deque>
#include <optional>

namespace corvel {
using namespace detail;
using testkit::TestResponder;

// Answers message boxes, dialogs, file dialogs and font dialogs from queues that a test fills
// beforehand, and works windows with made-up keys, mouse and field input. A static initializer
// gives the hook functions to the layer; an answering hook finds the one installed TestResponder,
// pops the front of the matching queue and adds a Shown record. With no responder installed the
// hooks return false. Dialog and file pane handlers run with no lock held, since they may open
// boxes whose hooks take the same locks.
struct TestResponder::Impl {
  mutable std::mutex m;
  std::deque<int> boxes;
  struct Answer {
    unsigned long button = 0;
    Fields fields;
    // True enters the fields through enterField, which raises the controls' events; false puts
    // them in through setField.
    bool asUser = false;
    // When set, it runs in place of the button and the fields, which hookDialog then ignores.
    std::function<void(IFrameWindow&)> act;
  };
  std::deque<Answer> dialogs;
  struct FileAnswer {
    std::vector<std::string> chosen;
    TestResponder::Fields fields;  // set on the caller's pane
  };
  std::deque<FileAnswer> files;
  // An empty optional is a cancelled dialog; a pair is the face and size chosen.
  std::deque<std::optional<std::pair<std::string, int>>> fonts;
  std::vector<Shown> shown;
  int unanswered = 0;
  bool letWait = false;
};

namespace {
// Guards g_current and, while held, keeps the responder from being destroyed. Where both locks are
// needed, this one is taken first and Impl::m second; the reverse order could deadlock.
std::mutex g_currentMutex;
TestResponder* g_current = nullptr;

// Puts the value straight into the control and raises no event itself, unlike enterField. What
// cannot be set is reported on stderr, and the caller goes on with its next field.
void setField(IFrameWindow* frame, unsigned long id, const std::string& v) {
  IWindow* w = frame->windowWithId(id);
  if (!w) {
    std::fprintf(stderr, "corvel responder: dialog %lu has no field %lu\n", frame->id(), id);
    return;
  }
  if (auto* e = dynamic_cast<IEntryField*>(w)) e->setText(v);
  else if (auto* c = dynamic_cast<IComboBox*>(w)) {
    if (c->isEditable()) c->setText(v);
    else if (long i = c->locateText(v); i >= 0) c->select(i);
    else std::fprintf(stderr, "corvel responder: combination box %lu has no item \"%s\"\n", id, v.c_str());
  } else if (auto* l = dynamic_cast<IListBox*>(w)) {
    if (long i = l->locateText(v); i >= 0) l->select(i);
    else std::fprintf(stderr, "corvel responder: list box %lu has no item \"%s\"\n", id, v.c_str());
  } else if (auto* cb = dynamic_cast<ICheckBox*>(w)) cb->select(v == "1");
  else if (auto* r = dynamic_cast<IRadioButton*>(w)) {
    if (v == "1") r->select();
  } else if (auto* t3 = dynamic_cast<I3StateCheckBox*>(w)) {
    t3->setState(v == "1" ? I3StateCheckBox::checked : v == "2" ? I3StateCheckBox::indeterminate
                                                               : I3StateCheckBox::unchecked);
  } else if (auto* s = dynamic_cast<ISpinButton*>(w)) s->spinTo(std::strtol(v.c_str(), nullptr, 10));
  else if (auto* t = dynamic_cast<IStaticText*>(w)) t->setText(v);
  else std::fprintf(stderr, "corvel responder: window %lu takes no value\n", id);
}
}  // namespace

// What the layer's hooks answer while a responder is installed (see responder_hooks.cpp).
namespace {

bool hookInstalled() {
  std::lock_guard<std::mutex> l(g_currentMutex);
  return g_current != nullptr;
}

// Takes and releases both locks itself, so a hook has to call it before locking: std::mutex is not
// recursive.
bool letWait() {
  std::lock_guard<std::mutex> l(g_currentMutex);
  if (!g_current) return false;
  std::lock_guard<std::mutex> l2(g_current->impl()->m);
  return g_current->impl()->letWait;
}

bool hookMessageBox(const std::string& title, const std::string& text, unsigned style, int& response) {
  if (letWait()) return false;
  std::lock_guard<std::mutex> l(g_currentMutex);
  if (!g_current) return false;
  auto& i = *g_current->impl();
  std::lock_guard<std::mutex> l2(i.m);
  TestResponder::Shown s{TestResponder::Kind::messageBox, title, text, 0, 0, false};
  // A queued answer is used whatever buttons the box has. Without one, a box with just an OK
  // button counts as answered, and a box with a choice gets IMessageBox::unknown and raises
  // unanswered.
  if (!i.boxes.empty()) {
    response = i.boxes.front();
    i.boxes.pop_front();
    s.answered = true;
  } else if ((style & IMessageBox::buttonMask) == IMessageBox::okButton) {
    response = IMessageBox::ok;
    s.answered = true;
  } else {
    response = IMessageBox::unknown;
    i.unanswered++;
  }
  s.answer = response;
  i.shown.push_back(s);
  return true;
}

// Plays queued answers against a modal frame until it closes. An answer that leaves the frame open
// is followed by the next one, so a test can queue a bad entry and then a good one. An empty queue
// dismisses the frame with 0 and counts as unanswered.
bool hookDialog(IFrameWindow* frame) {
  if (letWait()) return true;
  // The limit keeps a dialog that stays open from using up answers without end.
  for (int round = 0; round < 32; ++round) {
    if (!frame->isValid() || !frame->isModal()) return true;
    std::optional<TestResponder::Impl::Answer> a;
    {
      // The answer is moved out and recorded under the locks, which are released before fields and
      // buttons are worked: their handlers may open another box and come back into these hooks.
      std::lock_guard<std::mutex> l(g_currentMutex);
      if (!g_current) return false;
      auto& i = *g_current->impl();
      std::lock_guard<std::mutex> l2(i.m);
      TestResponder::Shown s{TestResponder::Kind::dialog, frame->title(), "", frame->id(), 0, false};
      if (!i.dialogs.empty()) {
        a = std::move(i.dialogs.front());
        i.dialogs.pop_front();
        s.answered = true;
        s.answer = static_cast<long>(a->button);
      } else {
        i.unanswered++;
      }
      i.shown.push_back(s);
    }
    if (!a) {
      frame->dismiss(0);
      return true;
    }
    // Taken before any handler runs, because a handler may delete the frame; isAlive needs it
    // afterwards.
    IWindow::Handle h = frame->handle();
    if (a->act) {
      a->act(*frame);
      if (!isAlive(frame, h)) return true;
      continue;
    }
    for (auto& [id, v] : a->fields) {
      if (a->asUser) {
        testkit::enterField(*frame, id, v);
        // A field's handler may have ended the dialog; the remaining fields and the button are
        // then dropped.
        if (!isAlive(frame, h) || !frame->isModal()) return true;
      } else {
        setField(frame, id, v);
      }
    }
    unsigned long button = a->button;
    if (button == TestResponder::closeBox) {
      frame->close();
      if (!isAlive(frame, h)) return true;
      continue;
    }
    IWindow* w = frame->windowWithId(button);
    if (auto* pb = dynamic_cast<IPushButton*>(w)) {
      // A person could not press it either, so the dialog ends with 0 instead of staying open.
      if (!pb->isEnabled()) {
        std::fprintf(stderr, "corvel responder: button %lu of dialog %lu is disabled\n", button, frame->id());
        frame->dismiss(0);
        return true;
      }
      pb->click();
    } else {
      // No push button has this id, so it is sent as the command such a button would send. If no
      // handler takes it and the frame is still modal, the id itself becomes the result.
      ICommandEvent e(frame, IEvent::command, button, ICommandEvent::pushButton);
      bool handled = dispatch(frame, e);
      if (!handled && isAlive(frame, h) && frame->isModal()) frame->dismiss(button);
    }
    if (!isAlive(frame, h)) return true;
  }
  if (frame->isModal()) frame->dismiss(0);
  return true;
}

bool hookFileDialog(const std::string& title, IWindow* pane, bool& ok,
                    std::vector<std::string>& chosen) {
  TestResponder::Fields fields;
  {
    std::lock_guard<std::mutex> l(g_currentMutex);
    if (!g_current) return false;
    auto& i = *g_current->impl();
    std::lock_guard<std::mutex> l2(i.m);
    TestResponder::Shown s{TestResponder::Kind::fileDialog, title, "", 0, 0, false};
    ok = false;
    if (!i.files.empty()) {
      TestResponder::Impl::FileAnswer a = std::move(i.files.front());
      i.files.pop_front();
      chosen = std::move(a.chosen);
      fields = std::move(a.fields);
      // An empty list is a cancel, recorded as 2 where a choice is 1.
      ok = !chosen.empty();
      s.answered = true;
      s.answer = ok ? 1 : 2;
    } else {
      i.unanswered++;
    }
    i.shown.push_back(s);
  }
  // The pane's handlers may show boxes of their own: no lock is held while they run.
  if (pane)
    for (const auto& field : fields)  // not a structured binding: clang 14 cannot capture one
      IApplication::runOnWindowThread([&] { testkit::enterField(*pane, field.first, field.second); });
  return true;
}

bool hookFontDialog(const std::string& title, bool& ok, IFont& chosen) {
  std::lock_guard<std::mutex> l(g_currentMutex);
  if (!g_current) return false;
  auto& i = *g_current->impl();
  std::lock_guard<std::mutex> l2(i.m);
  TestResponder::Shown s{TestResponder::Kind::fontDialog, title, "", 0, 0, false};
  ok = false;
  if (!i.fonts.empty()) {
    // A queued cancel leaves ok false and chosen untouched, yet the dialog counts as answered.
    auto f = i.fonts.front();
    i.fonts.pop_front();
    if (f) {
      chosen = IFont(f->first, f->second);
      ok = true;
    }
    s.answered = true;
    s.answer = ok ? 1 : 2;
  } else {
    i.unanswered++;
  }
  i.shown.push_back(s);
  return true;
}

// Loading the test kit hands the layer its answers; a program without it has none.
const bool g_hooksSet = [] {
  // A test program drives Qt itself (platform names, widgets, Qt Test): the window system is up
  // from IApplication::init on, headless or not.
  detail::setWindowSystemAtInit(true);
  detail::setResponderHooks({&hookInstalled, &hookMessageBox, &hookDialog,
                             &hookFileDialog, &hookFontDialog});
  return true;
}();

}  // namespace

namespace testkit {

// A platform named in the environment wins over offscreen. The variable has to be set before
// IApplication::init, as Qt reads it when its application object is created.
void ensureApplication() {
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  IApplication::init();
  // Tests use the window system at once, headless or not.
  detail::ensureWindowSystem();
}

TestResponder::TestResponder() : impl_(new Impl) {
  std::lock_guard<std::mutex> l(g_currentMutex);
  if (g_current) {
    // The destructor does not run for a constructor that throws, so impl_ is freed here.
    delete impl_;
    throw IInvalidRequest("a test responder is installed already");
  }
  g_current = this;
}
// Unregisters first and frees the queues after. The hooks hold g_currentMutex while they use
// impl_, so once this lock is obtained none is still reading it, and later ones find null.
TestResponder::~TestResponder() {
  {
    std::lock_guard<std::mutex> l(g_currentMutex);
    if (g_current == this) g_current = nullptr;
  }
  delete impl_;
}
TestResponder* TestResponder::current() {
  std::lock_guard<std::mutex> l(g_currentMutex);
  return g_current;
}

TestResponder& TestResponder::answerMessageBox(int r) {
  std::lock_guard<std::mutex> l(impl_->m);
  impl_->boxes.push_back(r);
  return *this;
}
TestResponder& TestResponder::answerDialog(unsigned long button, Fields fields) {
  std::lock_guard<std::mutex> l(impl_->m);
  impl_->dialogs.push_back({button, std::move(fields), false, {}});
  return *this;
}
TestResponder& TestResponder::answerDialogAsUser(unsigned long button, Fields fields) {
  std::lock_guard<std::mutex> l(impl_->m);
  impl_->dialogs.push_back({button, std::move(fields), true, {}});
  return *this;
}
TestResponder& TestResponder::actOnDialog(std::function<void(IFrameWindow&)> act) {
  std::lock_guard<std::mutex> l(impl_->m);
  impl_->dialogs.push_back({0, {}, false, std::move(act)});
  return *this;
}
// The fields are entered into the pane even when the chosen list is empty, which means cancel.
TestResponder& TestResponder::answerFileDialog(std::vector<std::string> chosen, Fields fields) {
  std::lock_guard<std::mutex> l(impl_->m);
  impl_->files.push_back({std::move(chosen), std::move(fields)});
  return *this;
}
TestResponder& TestResponder::answerFontDialog(const std::string& face, int size) {
  std::lock_guard<std::mutex> l(impl_->m);
  impl_->fonts.emplace_back(std::make_pair(face, size));
  return *this;
}
TestResponder& TestResponder::cancelFontDialog() {
  std::lock_guard<std::mutex> l(impl_->m);
  impl_->fonts.emplace_back(std::nullopt);
  return *this;
}
TestResponder& TestResponder::letWait(bool on) {
  std::lock_guard<std::mutex> l(impl_->m);
  impl_->letWait = on;
  return *this;
}
std::vector<TestResponder::Shown> TestResponder::shown() const {
  std::lock_guard<std::mutex> l(impl_->m);
  return impl_->shown;
}
int TestResponder::unanswered() const {
  std::lock_guard<std::mutex> l(impl_->m);
  return impl_->unanswered;
}
int TestResponder::pending() const {
  std::lock_guard<std::mutex> l(impl_->m);
  return static_cast<int>(impl_->boxes.size() + impl_->dialogs.size() + impl_->files.size() + impl_->fonts.size());
}
// Empties the queues and the record; the letWait setting stays as it was.
void TestResponder::clear() {
  std::lock_guard<std::mutex> l(impl_->m);
  impl_->boxes.clear();
  impl_->dialogs.clear();
  impl_->files.clear();
  impl_->fonts.clear();
  impl_->shown.clear();
  impl_->unanswered = 0;
}

namespace {
void raise(IWindow* w, unsigned long eventId) {
  IControlEvent e(w, eventId, w->id());
  dispatchUp(w, e);
}
bool noValue(unsigned long id, const std::string& v) {
  std::fprintf(stderr, "corvel responder: window %lu has no item \"%s\"\n", id, v.c_str());
  return false;
}
}  // namespace

// Works a control as a person would: the value is set and its event raised, or the control is
// clicked. Returns false when the window is missing, takes no value or lacks the item. Handlers
// run inside this call and may delete the frame, so a caller has to check before using it again.
bool enterField(IWindow& frame, unsigned long id, const std::string& v) {
  IWindow* w = frame.windowWithId(id);
  if (!w) {
    std::fprintf(stderr, "corvel responder: dialog %lu has no field %lu\n", frame.id(), id);
    return false;
  }
  if (auto* e = dynamic_cast<IEntryField*>(w)) {
    e->setText(v);
    raise(e, IEvent::change);
  } else if (auto* c = dynamic_cast<IComboBox*>(w)) {
    // An item that matches is selected even in an editable box and raises select; other text
    // raises change.
    long i = c->locateText(v);
    if (i >= 0) {
      c->select(i);
      raise(c, IEvent::select);
    } else if (c->isEditable()) {
      c->setText(v);
      raise(c, IEvent::change);
    } else {
      return noValue(id, v);
    }
  } else if (auto* l = dynamic_cast<IListBox*>(w)) {
    long i = l->locateText(v);
    if (i < 0) return noValue(id, v);
    l->select(i);
    raise(l, IEvent::select);
  } else if (auto* cb = dynamic_cast<ICheckBox*>(w)) {
    if (cb->isSelected() != (v == "1")) cb->click();
  } else if (auto* r = dynamic_cast<IRadioButton*>(w)) {
    if (v == "1" && !r->isSelected()) r->click();
  } else if (auto* t3 = dynamic_cast<I3StateCheckBox*>(w)) {
    if (v != "0" && v != "1" && v != "2") return noValue(id, v);
    auto want = static_cast<I3StateCheckBox::State>(v[0] - '0');
    IWindow::Handle h = t3->handle();
    // With three states, three clicks are enough to pass through them. A click's handler may
    // delete the box, hence isAlive before state() is read.
    for (int k = 0; k < 3 && isAlive(t3, h) && t3->state() != want; ++k) t3->click();
  } else if (auto* s = dynamic_cast<ISpinButton*>(w)) {
    // strtol reads the leading number: "12 pt" gives 12, and text without a number gives 0.
    s->spinTo(std::strtol(v.c_str(), nullptr, 10));
    raise(s, IEvent::change);
  } else if (auto* t = dynamic_cast<IStaticText*>(w)) {
    t->setText(v);
  } else {
    std::fprintf(stderr, "corvel responder: window %lu takes no value\n", id);
    return false;
  }
  return true;
}

void processEvents(int maxMs) { IApplication::processEvents(maxMs); }

// Tests cond, then runs events for up to 10 ms and waits 5 ms before testing again. Once maxMs has
// passed there is a last test, so a change made just before the deadline still counts. With maxMs
// 0 no events are run here.
bool waitForImpl(bool (*cond)(void*), void* ctx, int maxMs) {
  QElapsedTimer t;
  t.start();
  while (!cond(ctx)) {
    if (t.elapsed() >= maxMs) return cond(ctx);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qWait(5);
  }
  return true;
}

bool grabToPng(const IWindow& w, const std::string& path) { return w.grabImage().savePng(path); }

// Takes the pixels on the screen, where grabImage has the widget paint itself. Without a widget or
// a screen, or when the grab fails, the image stays as constructed.
IImage grabScreen(const IWindow& window) {
  IImage shot;
  IApplication::runOnWindowThread([&] {
    QWidget* w = widgetOf(window);
    QScreen* screen = w ? w->screen() : nullptr;
    if (!screen) return;
    // grabWindow counts from the screen's own corner: a window at global x 2020 on a screen
    // beginning at 1920 is grabbed from x 100.
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    // The screen's pixels where the window is, as a screenshot takes them from the server.
    QPixmap pm = screen->grabWindow(0, at.x() - screen->geometry().x(), at.y() - screen->geometry().y(),
                                    w->width(), w->height());
    if (!pm.isNull()) imageData(shot) = pm.toImage().convertToFormat(QImage::Format_RGB32);
  });
  return shot;
}

// Clicks the menu title whose action holds the id in its data. False when there is no menu bar, no
// item with that id and a menu, or no visible menu within maxMs.
bool openMenuBarItem(IFrameWindow& frame, unsigned long id, int maxMs) {
  QMenu* menu = nullptr;
  IApplication::runOnWindowThread([&] {
    auto* mw = qobject_cast<QMainWindow*>(widgetOf(frame));
    QMenuBar* bar = mw ? mw->findChild<QMenuBar*>() : nullptr;
    if (!bar) return;
    for (QAction* a : bar->actions())
      if (a->data().toULongLong() == id && a->menu()) {
        menu = a->menu();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(a).center());
        break;
      }
  });
  if (!menu) return false;
  // The menu may be deleted while events run; the QPointer then turns null and the condition stays
  // false.
  QPointer<QMenu> watched(menu);
  return waitFor([&] { return watched && watched->isVisible(); }, maxMs);
}

void closeMenus() {
  IApplication::runOnWindowThread([] {
    // Closes the active popup, then the one beneath it, as with nested submenus. The limit ends
    // the loop if a popup refuses to close.
    for (int i = 0; i < 16; ++i) {
      QWidget* p = QApplication::activePopupWidget();
      if (!p) break;
      p->close();
    }
  });
  processEvents(10);
}

namespace {
Qt::KeyboardModifiers mods(unsigned m) {
  Qt::KeyboardModifiers r;
  if (m & shift) r |= Qt::ShiftModifier;
  if (m & ctrl) r |= Qt::ControlModifier;
  if (m & alt) r |= Qt::AltModifier;
  return r;
}
Qt::MouseButton qtButton(int b) {
  return b == 2 ? Qt::RightButton : b == 3 ? Qt::MiddleButton : Qt::LeftButton;
}
}  // namespace

namespace {
// Keys go where the keyboard would send them: the focus widget when it lies inside the window
// (a combination box's entry field), else the window itself.
QWidget* keyTarget(IWindow& w) {
  QWidget* wd = widgetOf(w);
  QWidget* f = QApplication::focusWidget();
  return f && (f == wd || wd->isAncestorOf(f)) ? f : wd;
}
}  // namespace

// Keys go to keyTarget's widget, which may be a child of the window; the mouse functions below use
// the window's own widget.
void keyClick(IWindow& w, IKeyboardEvent::VirtualKey k, unsigned m) { QTest::keyClick(keyTarget(w), static_cast<Qt::Key>(qtKeyOf(k)), mods(m)); }
void keyClick(IWindow& w, char c, unsigned m) { QTest::keyClick(keyTarget(w), c, mods(m)); }
void typeText(IWindow& w, const std::string& t) { QTest::keyClicks(keyTarget(w), qs(t)); }
void mousePress(IWindow& w, int b, IPoint p, unsigned m) {
  QTest::mousePress(widgetOf(w), qtButton(b), mods(m), QPoint(p.x, p.y));
}
void mouseRelease(IWindow& w, int b, IPoint p, unsigned m) {
  QTest::mouseRelease(widgetOf(w), qtButton(b), mods(m), QPoint(p.x, p.y));
}
void mouseClick(IWindow& w, int b, IPoint p, unsigned m) {
  QTest::mouseClick(widgetOf(w), qtButton(b), mods(m), QPoint(p.x, p.y));
}
// As the window system delivers it: press, release, double click, release.
void mouseDoubleClick(IWindow& w, int b, IPoint p, unsigned m) {
  QWidget* wd = widgetOf(w);
  QPoint q(p.x, p.y);
  QTest::mousePress(wd, qtButton(b), mods(m), q);
  QTest::mouseRelease(wd, qtButton(b), mods(m), q);
  QTest::mouseDClick(wd, qtButton(b), mods(m), q);
  QTest::mouseRelease(wd, qtButton(b), mods(m), q);
}
void mouseMove(IWindow& w, IPoint p) { QTest::mouseMove(widgetOf(w), QPoint(p.x, p.y)); }
// Sends the enter event straight to the widget without moving the pointer. The place is its
// centre: 101 by 20 gives 50.5, 10.
void hover(IWindow& w) {
  QWidget* wd = widgetOf(w);
  QPointF local(wd->width() / 2.0, wd->height() / 2.0);
  QEnterEvent e(local, local, wd->mapToGlobal(local));
  QCoreApplication::sendEvent(wd, &e);
}

}  // namespace testkit

// The widget paints itself and its children into the picture, so it need not be uncovered on the
// screen. Converting to RGB32 drops the alpha channel.
IImage IWindow::grabImage() const {
  IImage img;
  QWidget* w = impl_->w();
  QImage q = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  imageData(img) = q;
  return img;
}

}  // namespace corvel
