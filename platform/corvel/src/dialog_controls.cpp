// The three-state check box, the multi-line text control and the information area.
#include "graphics_impl.h"
#include "corvel/dialog_controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QVariant>

namespace corvel {
using namespace detail;

namespace {
// The cast is unchecked: W must be the class, or a base of the class, that the control's
// constructor created.
template <class W>
W* as(const IWindow* w) {
  return static_cast<W*>(w->impl()->w());
}
// An empty rectangle means no position was asked for, and the widget keeps the geometry it has.
void place(QWidget* w, const IRectangle& r) {
  if (!r.isEmpty()) w->setGeometry(toQRect(r));
}

// Qt's own order is unchecked, partially checked, checked; a click here goes unchecked,
// checked, indeterminate.
class TriStateBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  // Qt calls this during a click before it emits clicked, so a handler of the select event already
  // reads the new state.
  void nextCheckState() override {
    switch (checkState()) {
      case Qt::Unchecked: setCheckState(Qt::Checked); break;
      case Qt::Checked: setCheckState(Qt::PartiallyChecked); break;
      default: setCheckState(Qt::Unchecked); break;
    }
  }
};

}  // namespace

// ---- I3StateCheckBox

I3StateCheckBox::I3StateCheckBox(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect,
                                 Style style) {
  auto* c = new TriStateBox(containerOf(parent));
  c->setTristate(true);
  place(c, rect);
  adopt(c, id, parent, owner, style);
  // clicked comes from a user's click or from click(), not from setCheckState, so select reports
  // an action and not a change made by setState.
  QObject::connect(c, &QCheckBox::clicked, [this] {
    IControlEvent e(this, IEvent::select, this->id());
    dispatchUp(this, e);
  });
}
I3StateCheckBox& I3StateCheckBox::setText(const std::string& t) {
  as<QCheckBox>(this)->setText(mnemonicText(t));
  return *this;
}
std::string I3StateCheckBox::text() const { return ss(as<QCheckBox>(this)->text()); }
I3StateCheckBox& I3StateCheckBox::setState(State s) {
  // Holds back the box's signals until the return, so setting the state from code notifies nobody
  // connected to the widget.
  QSignalBlocker b(as<QCheckBox>(this));
  // A value other than checked or indeterminate unchecks the box.
  as<QCheckBox>(this)->setCheckState(s == checked         ? Qt::Checked
                                     : s == indeterminate ? Qt::PartiallyChecked
                                                          : Qt::Unchecked);
  return *this;
}
I3StateCheckBox::State I3StateCheckBox::state() const {
  switch (as<QCheckBox>(this)->checkState()) {
    case Qt::Checked: return checked;
    case Qt::PartiallyChecked: return indeterminate;
    default: return unchecked;
  }
}
// Goes the same way as a user's click: nextCheckState advances the state and clicked sends the
// select event. Qt ignores the call on a disabled box.
I3StateCheckBox& I3StateCheckBox::click() {
  as<QCheckBox>(this)->click();
  return *this;
}

// ---- IMultiLineEdit

IMultiLineEdit::IMultiLineEdit(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect,
                               Style style) {
  auto* e = new QPlainTextEdit(containerOf(parent));
  e->setReadOnly(style.has(readOnly));
  e->setLineWrapMode(style.has(wordWrap) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  // This takes effect only with wordWrap, which sets the line wrap to the widget's width. A word
  // too long for a line is then broken inside rather than running out of view.
  e->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  place(e, rect);
  adopt(e, id, parent, owner, style);
  // Typing and other edits in the widget arrive here as change events; setText blocks the signal
  // and so sends none.
  QObject::connect(e, &QPlainTextEdit::textChanged, [this] {
    IControlEvent ev(this, IEvent::change, this->id());
    dispatchUp(this, ev);
  });
}
IMultiLineEdit& IMultiLineEdit::setText(const std::string& t) {
  // Without the blocker, filling the control from code would send a change event as if the user
  // had typed.
  QSignalBlocker b(as<QPlainTextEdit>(this));
  as<QPlainTextEdit>(this)->setPlainText(qs(t));
  return *this;
}
std::string IMultiLineEdit::text() const { return ss(as<QPlainTextEdit>(this)->toPlainText()); }
bool IMultiLineEdit::isWriteable() const { return !as<QPlainTextEdit>(this)->isReadOnly(); }

// ---- IInfoArea

namespace {
QStatusBar* statusBarOf(IFrameWindow* frame) {
  if (!frame) throw IInvalidParameter("an information area needs its frame");
  // QMainWindow creates its status bar on the first call, so this is also what gives a frame
  // without one its bar.
  return static_cast<QMainWindow*>(frame->impl()->w())->statusBar();
}
}  // namespace

// The static text's label moves into the frame's status bar, below the client.
IInfoArea::IInfoArea(IFrameWindow* frame, unsigned long id) : IStaticText(id, frame, frame, IRectangle(), Style(0)) {
  QStatusBar* bar = statusBarOf(frame);
  bar->setSizeGripEnabled(false);
  QWidget* label = impl()->w();
  // The bar becomes the label's parent here, and the two extension height methods find it through
  // parentWidget(). The stretch of 1 lets the label take the spare width.
  bar->addWidget(label, 1);
  label->show();
}
IInfoArea& IInfoArea::setInactiveText(const std::string& t) {
  QWidget* label = impl()->w();
  // The text is kept as a property of the label, so it goes with the widget and leaves the label's
  // own text alone.
  label->setProperty("corvelInactiveText", qs(t));
  return *this;
}
std::string IInfoArea::inactiveText() const {
  // A property that was not set reads as an invalid variant, which turns into an empty string.
  return ss(impl()->w()->property("corvelInactiveText").toString());
}
// The area's own text wins; with that empty and "Ready" as the inactive text, the result is
// "Ready".
std::string IInfoArea::shownText() const {
  std::string t = text();
  return t.empty() ? inactiveText() : t;
}
int IInfoArea::minimumHeight() const {
  QWidget* w = impl()->w();
  // The font height is the floor, so there is room for a line of text even when the label asks for
  // less.
  return std::max(w->minimumSizeHint().height(), w->fontMetrics().height());
}
IInfoArea& IInfoArea::setExtensionHeight(int pixels) {
  // The height is fixed on the bar, not on the label, so the frame's layout cannot stretch or
  // shrink it.
  if (QWidget* bar = impl()->w()->parentWidget()) bar->setFixedHeight(pixels);
  return *this;
}
// Gives the bar's present height, or 0 when the label has no parent.
int IInfoArea::extensionHeight() const {
  QWidget* bar = impl()->w()->parentWidget();
  return bar ? bar->height() : 0;
}

}  // namespace corvel
