// Controls over Qt widgets. User actions become notices up the owner chain; programmatic changes
// are made with the widget's signals blocked so that they raise none.
#include "corvel/spin_handler.h"
#include "graphics_impl.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDataStream>
#include <QDropEvent>
#include <QMimeData>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>

#include <map>
#include <memory>
#include <set>

namespace corvel {
using namespace detail;

namespace {
// The id is read while the event is being built, and the control is not touched once dispatchUp
// returns. Keep it so, since a handler up the chain may have deleted the control.
void notify(IWindow* control, unsigned long eventId) {
  IControlEvent e(control, eventId, control->id());
  dispatchUp(control, e);
}
// Unchecked cast: W must be the widget class, or a base of it, that the control's own constructor
// created. It also drops constness, which is how the const getters reach Qt calls.
template <class W>
W* as(const IWindow* w) {
  return static_cast<W*>(w->impl()->w());
}
// An empty rectangle means "no position given", so the widget keeps the geometry Qt gave it
// instead of shrinking to nothing.
void place(QWidget* w, const IRectangle& r) {
  if (!r.isEmpty()) w->setGeometry(toQRect(r));
}
}  // namespace

// ---- IStaticText

IStaticText::IStaticText(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect, Style style) {
  auto* l = new QLabel(containerOf(parent));
  // QLabel guesses by default whether its text is rich text; fixing the format makes a string such
  // as "<b>" show as typed.
  l->setTextFormat(Qt::PlainText);
  place(l, rect);
  adopt(l, id, parent, owner, style);
}
IStaticText& IStaticText::setText(const std::string& t) {
  as<QLabel>(this)->setText(qs(t));
  return *this;
}
std::string IStaticText::text() const { return ss(as<QLabel>(this)->text()); }
// Whichever horizontal side is chosen, the text stays vertically centred; a value other than left
// or center falls through to right.
IStaticText& IStaticText::setAlignment(Alignment a) {
  as<QLabel>(this)->setAlignment((a == left ? Qt::AlignLeft : a == center ? Qt::AlignHCenter : Qt::AlignRight) |
                                 Qt::AlignVCenter);
  return *this;
}

// ---- IEntryField

IEntryField::IEntryField(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect, Style style) {
  auto* e = new QLineEdit(containerOf(parent));
  e->setReadOnly(style.has(readOnly));
  if (style.has(unreadable)) e->setEchoMode(QLineEdit::Password);
  place(e, rect);
  adopt(e, id, parent, owner, style);
  // textEdited fires for the user's edits and not for setText, so a change notice means that
  // somebody typed, pasted or deleted.
  QObject::connect(e, &QLineEdit::textEdited, [this] { notify(this, IEvent::change); });
  QObject::connect(e, &QLineEdit::returnPressed, [this] { notify(this, IEvent::enter); });
}
IEntryField& IEntryField::setText(const std::string& t) {
  QSignalBlocker b(as<QLineEdit>(this));
  as<QLineEdit>(this)->setText(qs(t));
  return *this;
}
std::string IEntryField::text() const { return ss(as<QLineEdit>(this)->text()); }
// A limit of 0 means "no limit of our own" and becomes 32767, QLineEdit's default maximum. Larger
// values are capped there before the narrowing to int: 40000 becomes 32767, 20 stays 20. limit()
// then reports the stored number, so after setLimit(0) it returns 32767, not 0.
IEntryField& IEntryField::setLimit(unsigned long n) {
  as<QLineEdit>(this)->setMaxLength(n ? static_cast<int>(std::min(n, 32767ul)) : 32767);
  return *this;
}
unsigned long IEntryField::limit() const { return static_cast<unsigned long>(as<QLineEdit>(this)->maxLength()); }
IEntryField& IEntryField::selectRange(int start, int length) {
  as<QLineEdit>(this)->setSelection(start, length);
  return *this;
}
IEntryField& IEntryField::selectAll() {
  as<QLineEdit>(this)->selectAll();
  return *this;
}
bool IEntryField::hasSelectedText() const { return as<QLineEdit>(this)->hasSelectedText(); }
std::string IEntryField::selectedText() const { return ss(as<QLineEdit>(this)->selectedText()); }
IEntryField& IEntryField::setCursorPosition(int p) {
  as<QLineEdit>(this)->setCursorPosition(p);
  return *this;
}
int IEntryField::cursorPosition() const { return as<QLineEdit>(this)->cursorPosition(); }
// The flag is the reverse of Qt's: on means writeable, so it is negated here and again in
// isWriteable().
IEntryField& IEntryField::enableDataUpdate(bool on) {
  as<QLineEdit>(this)->setReadOnly(!on);
  return *this;
}
bool IEntryField::isWriteable() const { return !as<QLineEdit>(this)->isReadOnly(); }

// ---- IComboBox

IComboBox::IComboBox(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect, Style style) {
  auto* c = new QComboBox(containerOf(parent));
  bool editable = !style.has(readOnlyDropDownType);
  c->setEditable(editable);
  // Without NoInsert, pressing Enter in an editable combo would add the typed text as a new item
  // and shift the indexes that callers hold.
  c->setInsertPolicy(QComboBox::NoInsert);
  place(c, rect);
  adopt(c, id, parent, owner, style);
  // activated comes from a choice made by the user, even when the same item is picked again;
  // setCurrentIndex does not raise it.
  QObject::connect(c, &QComboBox::activated, [this] { notify(this, IEvent::select); });
  // The line edit exists only in an editable combo. Mouse input over the text lands on that inner
  // widget and not on the combo, so the impl is told about it as well. This has to follow
  // setEditable, which creates it, and adopt.
  if (QLineEdit* e = c->lineEdit()) {
    impl()->alsoFrom(e);
    QObject::connect(e, &QLineEdit::textEdited, [this] { notify(this, IEvent::change); });
    QObject::connect(e, &QLineEdit::returnPressed, [this] { notify(this, IEvent::enter); });
  }
}
bool IComboBox::isEditable() const { return as<QComboBox>(this)->isEditable(); }
long IComboBox::addAsLast(const std::string& t) { return add(count(), t); }
long IComboBox::addAsFirst(const std::string& t) { return add(0, t); }
// The index is clamped, not rejected: with three items, -1 inserts at 0 and 99 inserts at 3. The
// return value is the place really used, so callers should keep that and not their own index.
long IComboBox::add(long index, const std::string& t) {
  auto* c = as<QComboBox>(this);
  QSignalBlocker b(c);
  // Inserting into an empty combo makes the first item current, which would overwrite what the
  // user has typed. The edit text is therefore saved and put back; a drop-down without an edit
  // field has nothing to save.
  QString keep = c->isEditable() ? c->currentText() : QString();
  int i = static_cast<int>(std::clamp<long>(index, 0, c->count()));
  c->insertItem(i, qs(t));
  if (c->isEditable()) c->setEditText(keep);
  return i;
}
IComboBox& IComboBox::remove(long index) {
  if (index < 0 || index >= count()) throw IInvalidParameter("no item at that index");
  QSignalBlocker b(as<QComboBox>(this));
  as<QComboBox>(this)->removeItem(static_cast<int>(index));
  return *this;
}
IComboBox& IComboBox::removeAll() {
  auto* c = as<QComboBox>(this);
  QSignalBlocker b(c);
  // clear() empties the edit field along with the list, so the typed text is carried across as in
  // add().
  QString keep = c->isEditable() ? c->currentText() : QString();
  c->clear();
  if (c->isEditable()) c->setEditText(keep);
  return *this;
}
long IComboBox::count() const { return as<QComboBox>(this)->count(); }
std::string IComboBox::itemText(long index) const {
  if (index < 0 || index >= count()) throw IInvalidParameter("no item at that index");
  return ss(as<QComboBox>(this)->itemText(static_cast<int>(index)));
}
IComboBox& IComboBox::setItemText(long index, const std::string& t) {
  if (index < 0 || index >= count()) throw IInvalidParameter("no item at that index");
  as<QComboBox>(this)->setItemText(static_cast<int>(index), qs(t));
  return *this;
}
// Exact, case-sensitive match; with duplicates the lowest index is returned.
long IComboBox::locateText(const std::string& t) const {
  return as<QComboBox>(this)->findText(qs(t), Qt::MatchExactly | Qt::MatchCaseSensitive);
}
IComboBox& IComboBox::select(long index) {
  if (index < 0 || index >= count()) throw IInvalidParameter("no item at that index");
  QSignalBlocker b(as<QComboBox>(this));
  as<QComboBox>(this)->setCurrentIndex(static_cast<int>(index));
  return *this;
}
// In an editable combo Qt keeps the old current index while the user types over the text. With
// "green" current at index 1 and "gre" in the field, currentIndex() is still 1 but the texts
// differ, so the answer is notFound.
long IComboBox::selection() const {
  auto* c = as<QComboBox>(this);
  int i = c->currentIndex();
  if (i < 0) return notFound;
  if (c->isEditable() && c->currentText() != c->itemText(i)) return notFound;
  return i;
}
// An editable combo takes any text and leaves the current index alone. A read-only one can only
// show an item, so the text is looked up, the first of duplicates wins, and an unknown text throws
// before anything has changed.
IComboBox& IComboBox::setText(const std::string& t) {
  auto* c = as<QComboBox>(this);
  QSignalBlocker b(c);
  if (c->isEditable()) {
    c->setEditText(qs(t));
  } else {
    int i = c->findText(qs(t), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0) throw IInvalidParameter("no item with that text");
    c->setCurrentIndex(i);
  }
  return *this;
}
std::string IComboBox::text() const { return ss(as<QComboBox>(this)->currentText()); }
// Same limit rule as IEntryField::setLimit, applied to the inner line edit; a read-only drop-down
// has none and the call does nothing.
IComboBox& IComboBox::setLimit(unsigned long n) {
  if (QLineEdit* e = as<QComboBox>(this)->lineEdit()) e->setMaxLength(n ? static_cast<int>(std::min(n, 32767ul)) : 32767);
  return *this;
}
// Stored as the combo's maxVisibleItems, the number of rows the open list shows before it scrolls.
// A count of 0 is raised to 1.
IComboBox& IComboBox::setMinimumRows(unsigned long rows) {
  as<QComboBox>(this)->setMaxVisibleItems(static_cast<int>(std::max(1ul, rows)));
  return *this;
}
unsigned long IComboBox::minimumRows() const { return static_cast<unsigned long>(as<QComboBox>(this)->maxVisibleItems()); }
IComboBox& IComboBox::selectAll() {
  if (QLineEdit* e = as<QComboBox>(this)->lineEdit()) e->selectAll();
  return *this;
}

// ---- IListBox

IListBox::IListBox(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect, Style style) {
  auto* l = new QListWidget(containerOf(parent));
  // If both styles are given, multipleSelect wins over extendedSelect; with neither, one item at
  // most can be selected.
  l->setSelectionMode(style.has(multipleSelect)   ? QAbstractItemView::MultiSelection
                      : style.has(extendedSelect) ? QAbstractItemView::ExtendedSelection
                                                  : QAbstractItemView::SingleSelection);
  place(l, rect);
  adopt(l, id, parent, owner, style);
  // A Qt item view receives mouse input on its viewport child, not on the list widget itself, so
  // the viewport has to be registered too.
  impl()->alsoFrom(l->viewport(), true);
  QObject::connect(l, &QListWidget::itemSelectionChanged, [this] { notify(this, IEvent::select); });
  QObject::connect(l, &QListWidget::itemActivated, [this] { notify(this, IEvent::enter); });
}
namespace {
// Shared precondition of the methods that take an existing item's index: 0 up to count() - 1, so
// an empty list rejects every index. add() does not use it, because it clamps.
void checkIndex(const IListBox* l, long i) {
  if (i < 0 || i >= l->count()) throw IInvalidParameter("no item at that index");
}
}  // namespace
long IListBox::addAsLast(const std::string& t) { return add(count(), t); }
long IListBox::add(long index, const std::string& t) {
  auto* l = as<QListWidget>(this);
  QSignalBlocker b(l);
  int i = static_cast<int>(std::clamp<long>(index, 0, l->count()));
  l->insertItem(i, qs(t));
  return i;
}
IListBox& IListBox::remove(long index) {
  checkIndex(this, index);
  QSignalBlocker b(as<QListWidget>(this));
  // takeItem only detaches the item and hands its ownership to the caller; without the delete it
  // would leak.
  delete as<QListWidget>(this)->takeItem(static_cast<int>(index));
  return *this;
}
IListBox& IListBox::removeAll() {
  QSignalBlocker b(as<QListWidget>(this));
  as<QListWidget>(this)->clear();
  return *this;
}
long IListBox::count() const { return as<QListWidget>(this)->count(); }
std::string IListBox::itemText(long index) const {
  checkIndex(this, index);
  return ss(as<QListWidget>(this)->item(static_cast<int>(index))->text());
}
IListBox& IListBox::setItemText(long index, const std::string& t) {
  checkIndex(this, index);
  as<QListWidget>(this)->item(static_cast<int>(index))->setText(qs(t));
  return *this;
}
// Linear search from the top, case-sensitive, so the first of several equal texts is returned.
long IListBox::locateText(const std::string& t) const {
  auto* l = as<QListWidget>(this);
  for (int i = 0; i < l->count(); ++i)
    if (l->item(i)->text() == qs(t)) return i;
  return notFound;
}
IListBox& IListBox::select(long index, bool on) {
  checkIndex(this, index);
  auto* l = as<QListWidget>(this);
  QSignalBlocker b(l);
  // Selection changes start in the selection model and are passed on by the list, so both are
  // silenced while the program selects.
  QSignalBlocker b2(l->selectionModel());
  // Single selection holds one item, so the old one is cleared before the new one is set. In the
  // other modes the call adds: with 1 and 3 selected, select(5) leaves 1, 3 and 5.
  if (on && l->selectionMode() == QAbstractItemView::SingleSelection) l->clearSelection();
  l->item(static_cast<int>(index))->setSelected(on);
  // NoUpdate moves the keyboard position to the item without altering the selection, which a plain
  // setCurrentRow would do.
  if (on) l->setCurrentRow(static_cast<int>(index), QItemSelectionModel::NoUpdate);
  return *this;
}
IListBox& IListBox::deselectAll() {
  QSignalBlocker b(as<QListWidget>(this));
  as<QListWidget>(this)->clearSelection();
  return *this;
}
bool IListBox::isSelected(long index) const {
  checkIndex(this, index);
  return as<QListWidget>(this)->item(static_cast<int>(index))->isSelected();
}
// With several items selected this is the one nearest the top, because selections() collects
// indexes in ascending order.
long IListBox::selection() const {
  auto s = selections();
  return s.empty() ? notFound : s.front();
}
std::vector<long> IListBox::selections() const {
  std::vector<long> out;
  auto* l = as<QListWidget>(this);
  for (int i = 0; i < l->count(); ++i)
    if (l->item(i)->isSelected()) out.push_back(i);
  return out;
}
IListBox& IListBox::setTop(long index) {
  checkIndex(this, index);
  auto* l = as<QListWidget>(this);
  l->scrollToItem(l->item(static_cast<int>(index)), QAbstractItemView::PositionAtTop);
  return *this;
}
// Probes a point two pixels inside the viewport's corner instead of the corner itself. If no item
// lies there the answer is 0 for a list with items and notFound for an empty one.
long IListBox::top() const {
  auto* l = as<QListWidget>(this);
  QListWidgetItem* it = l->itemAt(2, 2);
  return it ? l->row(it) : (l->count() ? 0 : notFound);
}

// ---- IPushButton

IPushButton::IPushButton(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect, Style style) {
  auto* b = new QPushButton(containerOf(parent));
  // In a dialog Qt would otherwise let each focused button take over the default role; with this
  // off, only the button marked by style or setDefault() has it.
  b->setAutoDefault(false);
  b->setDefault(style.has(defaultButton));
  // TabFocus leaves the button reachable from the keyboard, while a mouse click does not take the
  // focus away from the control being edited.
  if (style.has(noPointerFocus)) b->setFocusPolicy(Qt::TabFocus);
  place(b, rect);
  bool help = style.has(helpButton);
  adopt(b, id, parent, owner, style);
  // A help button sends only a help notice, never a command, and so never ends a modal run. The
  // choice is fixed here, from the style at construction.
  QObject::connect(b, &QPushButton::clicked, [this, help] {
    if (help) {
      notify(this, IEvent::help);
      return;
    }
    // Everything needed after the dispatch is fetched before it, because a handler may delete this
    // button. The handle lets isAlive() tell whether this object still exists before the frame is
    // used.
    unsigned long cmd = this->id();
    Handle h = handle();
    IWindow* frame = frameWindow();
    ICommandEvent e(this, IEvent::command, cmd, ICommandEvent::pushButton);
    if (dispatchUp(this, e) || !isAlive(this, h)) return;
    // As the platform's dialogs do: a button nobody handles ends the modal run with its id.
    if (auto* f = dynamic_cast<IFrameWindow*>(frame); f && f->isModal()) f->dismiss(cmd);
  });
}
IPushButton& IPushButton::setText(const std::string& t) {
  as<QPushButton>(this)->setText(mnemonicText(t));
  return *this;
}
// Reads the widget, so it returns what mnemonicText() made of the string given to setText(), not
// that string itself.
std::string IPushButton::text() const { return ss(as<QPushButton>(this)->text()); }
IPushButton& IPushButton::setDefault(bool on) {
  as<QPushButton>(this)->setDefault(on);
  return *this;
}
bool IPushButton::isDefault() const { return as<QPushButton>(this)->isDefault(); }
// A null image is ignored and an existing icon stays. The icon size is set to the image's own size
// because Qt would otherwise scale a larger picture down to the style's default.
IPushButton& IPushButton::setBitmap(const IImage& image) {
  if (!image.isNull()) {
    as<QPushButton>(this)->setIcon(QIcon(QPixmap::fromImage(imageOf(image))));
    as<QPushButton>(this)->setIconSize(imageOf(image).size());
  }
  return *this;
}
// Goes through Qt's click(), so unlike the other setters it raises the same notices as a real
// press, including the possible end of a modal run. A disabled button does nothing.
IPushButton& IPushButton::click() {
  as<QPushButton>(this)->click();
  return *this;
}

// ---- ICheckBox

ICheckBox::ICheckBox(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect, Style style) {
  auto* c = new QCheckBox(containerOf(parent));
  place(c, rect);
  adopt(c, id, parent, owner, style);
  // clicked reports a user's press or click(), not setChecked(), so select(bool) stays silent.
  QObject::connect(c, &QCheckBox::clicked, [this] { notify(this, IEvent::select); });
}
ICheckBox& ICheckBox::setText(const std::string& t) {
  as<QCheckBox>(this)->setText(mnemonicText(t));
  return *this;
}
std::string ICheckBox::text() const { return ss(as<QCheckBox>(this)->text()); }
ICheckBox& ICheckBox::select(bool on) {
  QSignalBlocker b(as<QCheckBox>(this));
  as<QCheckBox>(this)->setChecked(on);
  return *this;
}
bool ICheckBox::isSelected() const { return as<QCheckBox>(this)->isChecked(); }
ICheckBox& ICheckBox::click() {
  as<QCheckBox>(this)->click();
  return *this;
}

// ---- IRadioButton

IRadioButton::IRadioButton(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect, Style style) {
  auto* r = new QRadioButton(containerOf(parent));
  // Auto-exclusive buttons with the same parent form one group: checking one unchecks its
  // siblings. Separate groups therefore need separate parents.
  r->setAutoExclusive(true);
  place(r, rect);
  adopt(r, id, parent, owner, style);
  QObject::connect(r, &QRadioButton::clicked, [this] { notify(this, IEvent::select); });
}
IRadioButton& IRadioButton::setText(const std::string& t) {
  as<QRadioButton>(this)->setText(mnemonicText(t));
  return *this;
}
std::string IRadioButton::text() const { return ss(as<QRadioButton>(this)->text()); }
IRadioButton& IRadioButton::select() {
  QSignalBlocker b(as<QRadioButton>(this));
  as<QRadioButton>(this)->setChecked(true);
  return *this;
}
bool IRadioButton::isSelected() const { return as<QRadioButton>(this)->isChecked(); }
// Answers for the whole group, not for this button: it walks the parent's direct radio button
// children in Qt's child order and returns the position of the checked one. With three buttons and
// the second checked, each of them returns 1; with none checked the result is -1.
long IRadioButton::selectedIndex() const {
  QWidget* p = as<QRadioButton>(this)->parentWidget();
  if (!p) return isSelected() ? 0 : -1;
  long i = 0;
  for (QRadioButton* r : p->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (r->isChecked()) return i;
    ++i;
  }
  return -1;
}
IRadioButton& IRadioButton::click() {
  as<QRadioButton>(this)->click();
  return *this;
}

// ---- ISpinButton

namespace {
// A spin box that tells each use of its arrows, which the value notice does not tell apart
// from typing.
class ArrowSpinBox : public QSpinBox {
 public:
  ArrowSpinBox(QWidget* parent, ISpinButton* owner) : QSpinBox(parent), owner_(owner) {}
  void stepBy(int steps) override {
    // The base class steps first, so a value that changes sends its change notice before the arrow
    // notice, and an arrow handler that reads value() sees the new number. Qt also calls stepBy
    // for the arrow keys and the wheel, so these count as arrow use too.
    QSpinBox::stepBy(steps);
    IControlEvent arrow(owner_, steps > 0 ? ISpinHandler::arrowUpEvent : ISpinHandler::arrowDownEvent,
                        owner_->id());
    dispatchUp(owner_, arrow);
  }

 private:
  // Back pointer to the control. The constructor passes it before adopt() has run, so it is only
  // stored there and first used when the user steps.
  ISpinButton* owner_;
};
}  // namespace

ISpinButton::ISpinButton(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect, Style style) {
  auto* s = new ArrowSpinBox(containerOf(parent), this);
  s->setRange(0, 100);
  place(s, rect);
  adopt(s, id, parent, owner, style);
  if (auto* inner = s->findChild<QLineEdit*>()) impl()->alsoFrom(inner);
  QObject::connect(s, &QSpinBox::valueChanged, [this] { notify(this, IEvent::change); });
}
// An upper limit below the lower one is raised to it: setRange(10, 5) gives 10 to 10. Qt pulls the
// current value into the new range, and with signals blocked that happens without a change notice:
// 50 becomes 20 under setRange(0, 20).
ISpinButton& ISpinButton::setRange(long low, long high) {
  QSignalBlocker b(as<QSpinBox>(this));
  as<QSpinBox>(this)->setRange(static_cast<int>(low), static_cast<int>(std::max(low, high)));
  return *this;
}
long ISpinButton::lowerLimit() const { return as<QSpinBox>(this)->minimum(); }
long ISpinButton::upperLimit() const { return as<QSpinBox>(this)->maximum(); }
// Qt clamps the value to the range, so spinTo(150) on the initial 0 to 100 gives 100.
ISpinButton& ISpinButton::spinTo(long v) {
  QSignalBlocker b(as<QSpinBox>(this));
  as<QSpinBox>(this)->setValue(static_cast<int>(v));
  return *this;
}
long ISpinButton::value() const { return as<QSpinBox>(this)->value(); }
ISpinButton& ISpinButton::enableDataUpdate(bool on) {
  as<QSpinBox>(this)->setReadOnly(!on);
  return *this;
}

// ---- IScrollBar

namespace {
// What the caller asked for, kept apart from the widget because the widget's maximum is derived
// from both values and neither can be read back from it. A visible count of 0 means that no page
// size is set.
struct ScrollState {
  IScrollBar::Range range;
  unsigned long visible = 0;
};
// State is keyed by the control's address, so an entry must go when its control does. A
// function-local static exists from the first call on, whatever the order of static
// initialisation.
std::map<const IScrollBar*, ScrollState>& scrollStates() {
  static std::map<const IScrollBar*, ScrollState> m;
  return m;
}
// Pushes the stored state into the widget; it has to run after each change to that state.
void applyRange(IScrollBar* bar) {
  auto* s = as<QScrollBar>(bar);
  const ScrollState& st = scrollStates()[bar];
  QSignalBlocker b(s);
  // The position is that of the first visible line, so it must stop a page short of the end. For a
  // range of 0 to 99 with 10 visible the maximum is 99 - 10 + 1 = 90, showing 90 to 99. For 0 to 4
  // with 10 visible it would be -5, and the next line raises it to the low end, leaving nothing to
  // scroll.
  long max = st.visible ? st.range.high - static_cast<long>(st.visible) + 1 : st.range.high;
  s->setRange(static_cast<int>(st.range.low), static_cast<int>(std::max(st.range.low, max)));
  s->setPageStep(static_cast<int>(std::max(1ul, st.visible)));
  s->setSingleStep(1);
}
}  // namespace

IScrollBar::IScrollBar(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect, Style style) {
  auto* s = new QScrollBar(style.has(horizontal) ? Qt::Horizontal : Qt::Vertical, containerOf(parent));
  place(s, rect);
  adopt(s, id, parent, owner, style);
  // applyRange reads this entry and reaches the widget through the impl, so it comes after both
  // adopt and this line. Assigning afresh also discards any state left under a reused address.
  scrollStates()[this] = ScrollState{};
  applyRange(this);
  bool vert = !style.has(horizontal);
  QObject::connect(s, &QScrollBar::actionTriggered, [this, s, vert](int action) {
    IScrollEvent::Kind k;
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: k = vert ? IScrollEvent::lineUp : IScrollEvent::lineLeft; break;
      case QAbstractSlider::SliderSingleStepAdd: k = vert ? IScrollEvent::lineDown : IScrollEvent::lineRight; break;
      case QAbstractSlider::SliderPageStepSub: k = vert ? IScrollEvent::pageUp : IScrollEvent::pageLeft; break;
      case QAbstractSlider::SliderPageStepAdd: k = vert ? IScrollEvent::pageDown : IScrollEvent::pageRight; break;
      default: return;  // drags are reported by sliderMoved
    }
    // Qt has already moved the slider position when this signal arrives, but not yet the value;
    // setting it back cancels the step. A page down at 10 thus reports pageDown with position 10,
    // and the handler is expected to call moveScrollBoxTo() with the new place.
    s->setSliderPosition(s->value());  // the program moves the box, not the bar
    IScrollEvent e(this, k, s->value(), this);
    dispatchUp(this, e);
  });
  // Tracking notices come while the box is dragged, each with the current position; the release
  // below sends one final scrollBoxPosition.
  QObject::connect(s, &QScrollBar::sliderMoved, [this](int pos) {
    IScrollEvent e(this, IScrollEvent::scrollBoxTrack, pos, this);
    dispatchUp(this, e);
  });
  QObject::connect(s, &QScrollBar::sliderReleased, [this, s] {
    IScrollEvent e(this, IScrollEvent::scrollBoxPosition, s->sliderPosition(), this);
    dispatchUp(this, e);
  });
  QObject::connect(s, &QObject::destroyed, [this] { scrollStates().erase(this); });
}
// Deleting the object blocks its widget's signals first, so the destroyed notice above never comes.
namespace detail {
// The second way to drop the state, for when the control is deleted first. Erasing a key that is
// already gone does nothing, so both ways may run.
void scrollBarGone(IScrollBar* bar) { scrollStates().erase(bar); }
}  // namespace detail
bool IScrollBar::isVertical() const { return as<QScrollBar>(this)->orientation() == Qt::Vertical; }
// A high end below the low end is raised to it. The range is stored as given otherwise, so
// scrollBoxRange() returns 0 to 99 even while the widget's maximum is 90.
IScrollBar& IScrollBar::setScrollBoxRange(const Range& r) {
  scrollStates()[this].range = Range{r.low, std::max(r.low, r.high)};
  applyRange(this);
  return *this;
}
IScrollBar::Range IScrollBar::scrollBoxRange() const { return scrollStates()[this].range; }
IScrollBar& IScrollBar::setVisibleCount(unsigned long n) {
  scrollStates()[this].visible = n;
  applyRange(this);
  return *this;
}
unsigned long IScrollBar::visibleCount() const { return scrollStates()[this].visible; }
// Qt limits the position to the derived maximum: with 0 to 99 and 10 visible, asking for 95 gives
// 90. No scroll notice is sent.
IScrollBar& IScrollBar::moveScrollBoxTo(long p) {
  auto* s = as<QScrollBar>(this);
  QSignalBlocker b(s);
  s->setValue(static_cast<int>(p));
  return *this;
}
long IScrollBar::scrollBoxPosition() const { return as<QScrollBar>(this)->value(); }
int IScrollBar::systemScrollBarWidth(bool) {
  // The style belongs to the application object, so that has to exist before the style is asked;
  // 16 pixels is the fallback without a style.
  ensureWindowSystem();
  QStyle* st = QApplication::style();
  return st ? st->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
}

// ---- IContainerControl

namespace {
// What a drag between containers carries: the container it started on and its entries' numbers.
constexpr const char* kEntriesType = "application/x-corvel-container-entries";
// Addresses of the containers that exist now: entered by the constructor, removed by destroyData.
// decodeEntries compares against it before following an address found in drag data.
std::set<const IContainerControl*>& liveContainers() {
  static std::set<const IContainerControl*> all;
  return all;
}

// Makes the views' own drags carry object numbers in place of Qt's row data. Both views share one
// model, so a drag has the same form from either.
class EntryModel : public QStandardItemModel {
 public:
  EntryModel(const IContainerControl* owner, QObject* parent)
      : QStandardItemModel(parent), owner_(owner) {}
  QStringList mimeTypes() const override { return {kEntriesType}; }
  QMimeData* mimeData(const QModelIndexList& indexes) const override {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The layout is the container's address in 8 bytes, the entry count in 4, then 8 for each
    // number, so three entries take 36 bytes. entriesData() writes the same and decodeEntries()
    // reads it; change all three together.
    out << static_cast<quint64>(reinterpret_cast<quintptr>(owner_))
        << static_cast<quint32>(indexes.size());
    for (const QModelIndex& i : indexes) out << static_cast<quint64>(i.data(Qt::UserRole + 1).toULongLong());
    auto* m = new QMimeData;
    m->setData(kEntriesType, bytes);
    return m;
  }
  // Offering only a copy keeps Qt from removing the dragged rows from the source afterwards, as it
  // does after a move. What a drop changes is left to the container's handler.
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
  Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }

 private:
  const IContainerControl* owner_;
};

// Builds the drag data from object numbers, with no view or selection needed. The caller owns the
// result.
QMimeData* entriesData(const IContainerControl* source, const std::vector<unsigned long>& items) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << static_cast<quint64>(reinterpret_cast<quintptr>(source)) << static_cast<quint32>(items.size());
  for (unsigned long o : items) out << static_cast<quint64>(o);
  auto* m = new QMimeData;
  m->setData(kEntriesType, bytes);
  return m;
}

// The source container (a live one) and the entries of a drag; none when it is not ours.
IContainerControl* decodeEntries(const QMimeData* m, std::vector<unsigned long>& items) {
  if (!m || !m->hasFormat(kEntriesType)) return nullptr;
  QByteArray bytes = m->data(kEntriesType);
  QDataStream in(bytes);
  quint64 source = 0;
  quint32 count = 0;
  in >> source >> count;
  // The count comes from the data itself, so it is bounded before the loop relies on it.
  if (in.status() != QDataStream::Ok || count > 100000) return nullptr;
  auto* c = reinterpret_cast<IContainerControl*>(static_cast<quintptr>(source));
  if (!liveContainers().count(c)) return nullptr;
  items.clear();
  for (quint32 i = 0; i < count; ++i) {
    quint64 o = 0;
    in >> o;
    if (in.status() != QDataStream::Ok) return nullptr;
    items.push_back(static_cast<unsigned long>(o));
  }
  return c;
}
}  // namespace

// The widgets, the model and the filter belong to the stacked widget through Qt parentage, so
// deleting Data frees none of them. The items map must match the model's rows exactly, since it
// holds plain pointers to items the model owns.
struct IContainerControl::Data {
  QStandardItemModel* model = nullptr;
  QTreeView* tree = nullptr;
  QListView* icons = nullptr;
  QStackedWidget* stack = nullptr;
  std::map<Object, QStandardItem*> items;
  // Numbers start at 1 because 0 stands for "no object" or the root. They only go up, even across
  // removeAll(), so the number of a removed object is not given to another one and looking it up
  // throws.
  Object next = 1;
  View view = treeView;
  DropCheck allowed, drop;
  QObject* dropFilter = nullptr;
  QAbstractItemView* shown() const {
    return view == treeView ? static_cast<QAbstractItemView*>(tree) : icons;
  }
  QStandardItem* item(Object o) const {
    auto it = items.find(o);
    if (it == items.end()) throw IInvalidParameter("no such object in the container");
    return it->second;
  }
  Object objectOf(const QModelIndex& i) const {
    return i.isValid() ? static_cast<Object>(i.data(Qt::UserRole + 1).toULongLong()) : 0;
  }
  // Drops an item and everything below it from the map, children first. The items must still
  // exist, so it runs before the rows are removed.
  void forget(QStandardItem* it) {
    for (int r = 0; r < it->rowCount(); ++r) forget(it->child(r));
    items.erase(static_cast<Object>(it->data(Qt::UserRole + 1).toULongLong()));
  }
};

IContainerControl::IContainerControl(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect,
                                     Style style)
    : data_(new Data) {
  auto* st = new QStackedWidget(containerOf(parent));
  data_->model = new EntryModel(this, st);
  liveContainers().insert(this);
  data_->tree = new QTreeView(st);
  data_->tree->setHeaderHidden(true);
  data_->tree->setModel(data_->model);
  data_->tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  data_->icons = new QListView(st);
  data_->icons->setViewMode(QListView::IconMode);
  data_->icons->setModel(data_->model);
  // One selection model serves both views, so selection and cursor survive a change of view and
  // one connection covers both. It must follow both setModel calls, since setModel gives a view a
  // new selection model.
  data_->icons->setSelectionModel(data_->tree->selectionModel());
  data_->icons->setEditTriggers(QAbstractItemView::NoEditTriggers);
  data_->tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  data_->icons->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The order matters: setView() relies on the tree being page 0 and the icons page 1.
  st->addWidget(data_->tree);
  st->addWidget(data_->icons);
  data_->stack = st;
  place(st, rect);
  adopt(st, id, parent, owner, style);
  impl()->alsoFrom(data_->tree->viewport(), true);
  impl()->alsoFrom(data_->icons->viewport(), true);
  QObject::connect(data_->tree->selectionModel(), &QItemSelectionModel::selectionChanged,
                   [this] { notify(this, IEvent::select); });
  QObject::connect(data_->tree, &QTreeView::activated, [this] { notify(this, IEvent::enter); });
  QObject::connect(data_->icons, &QListView::activated, [this] { notify(this, IEvent::enter); });
}
void IContainerControl::destroyData(IContainerControl* c, Data* d) {
  // Taken out first, so that a drag still under way from this container no longer decodes to it.
  liveContainers().erase(c);
  if (c->isValid()) {
    // The widgets are torn down after this, and clearing the model could still raise selection
    // changes. Cutting the connections keeps the lambdas above from running on a control that is
    // half destroyed. An invalid control's widget pointers are not touched.
    QObject::disconnect(d->tree->selectionModel(), nullptr, nullptr, nullptr);
    d->tree->blockSignals(true);
    d->icons->blockSignals(true);
  }
  delete d;
}

// A parent of 0 adds at the top level and an after of 0 adds at the end. With children A and B,
// adding after A gives row 1, between the two. Unknown numbers throw.
IContainerControl::Object IContainerControl::addObject(const std::string& text, Object parent, Object after) {
  auto* it = new QStandardItem(qs(text));
  it->setEditable(false);
  Object o = data_->next++;
  it->setData(QVariant::fromValue<qulonglong>(o), Qt::UserRole + 1);
  QStandardItem* p = parent ? data_->item(parent) : data_->model->invisibleRootItem();
  int row = p->rowCount();
  if (after) {
    QStandardItem* a = data_->item(after);
    // A top-level item has a null parent() in Qt, although it sits under the invisible root, so
    // the root is put in its place before the comparison.
    if ((a->parent() ? a->parent() : data_->model->invisibleRootItem()) != p)
      throw IInvalidParameter("the object to add after has another parent");
    row = a->row() + 1;
  }
  QSignalBlocker b(data_->tree->selectionModel());
  p->insertRow(row, it);
  data_->items[o] = it;
  return o;
}
IContainerControl& IContainerControl::removeObject(Object o) {
  QStandardItem* it = data_->item(o);
  // Must precede removeRow, which deletes the item with its whole subtree; afterwards the numbers
  // below it could no longer be read.
  data_->forget(it);
  QSignalBlocker b(data_->tree->selectionModel());
  QStandardItem* p = it->parent() ? it->parent() : data_->model->invisibleRootItem();
  p->removeRow(it->row());
  return *this;
}
// Clearing the model deletes the items the map points to, so the map is emptied right after. The
// number counter goes on from where it was.
IContainerControl& IContainerControl::removeAll() {
  QSignalBlocker b(data_->tree->selectionModel());
  data_->model->clear();
  data_->items.clear();
  return *this;
}
IContainerControl& IContainerControl::setObjectText(Object o, const std::string& t) {
  data_->item(o)->setText(qs(t));
  return *this;
}
std::string IContainerControl::objectText(Object o) const { return ss(data_->item(o)->text()); }
IContainerControl& IContainerControl::setObjectIcon(Object o, const IImage& icon) {
  if (!icon.isNull()) data_->item(o)->setIcon(QIcon(QPixmap::fromImage(imageOf(icon))));
  return *this;
}
IContainerControl::Object IContainerControl::parentObject(Object o) const {
  QStandardItem* p = data_->item(o)->parent();
  return p ? static_cast<Object>(p->data(Qt::UserRole + 1).toULongLong()) : 0;
}
// Direct children only, in row order; 0 lists the top level. objectCount(), by contrast, counts
// objects at all levels.
std::vector<IContainerControl::Object> IContainerControl::children(Object parent) const {
  QStandardItem* p = parent ? data_->item(parent) : data_->model->invisibleRootItem();
  std::vector<Object> out;
  for (int r = 0; r < p->rowCount(); ++r) out.push_back(static_cast<Object>(p->child(r)->data(Qt::UserRole + 1).toULongLong()));
  return out;
}
unsigned long IContainerControl::objectCount() const { return data_->items.size(); }
IContainerControl& IContainerControl::setView(View v) {
  data_->view = v;
  data_->stack->setCurrentIndex(v == treeView ? 0 : 1);
  return *this;
}
IContainerControl::View IContainerControl::view() const { return data_->view; }
// Expansion belongs to the tree view alone; it can be set while the icons are shown and is there
// on return to the tree.
IContainerControl& IContainerControl::expand(Object o, bool on) {
  data_->tree->setExpanded(data_->item(o)->index(), on);
  return *this;
}
bool IContainerControl::isExpanded(Object o) const { return data_->tree->isExpanded(data_->item(o)->index()); }
// Adds or removes this one object and leaves the others as they are, without a select notice.
IContainerControl& IContainerControl::select(Object o, bool on) {
  QSignalBlocker b(data_->tree->selectionModel());
  data_->tree->selectionModel()->select(data_->item(o)->index(),
                                        on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
  return *this;
}
bool IContainerControl::isSelected(Object o) const {
  return data_->tree->selectionModel()->isSelected(data_->item(o)->index());
}
std::vector<IContainerControl::Object> IContainerControl::selectedObjects() const {
  std::vector<Object> out;
  for (const QModelIndex& i : data_->tree->selectionModel()->selectedIndexes()) out.push_back(data_->objectOf(i));
  // Sorted by number, which is the order of creation, not the order on screen.
  std::sort(out.begin(), out.end());
  return out;
}
IContainerControl::Object IContainerControl::cursoredObject() const {
  return data_->objectOf(data_->tree->selectionModel()->currentIndex());
}
// NoUpdate moves the cursor without changing what is selected.
IContainerControl& IContainerControl::setCursor(Object o) {
  QSignalBlocker b(data_->tree->selectionModel());
  data_->tree->selectionModel()->setCurrentIndex(data_->item(o)->index(), QItemSelectionModel::NoUpdate);
  return *this;
}

// The point is in viewport coordinates of the view now showing; empty space gives 0.
IContainerControl::Object IContainerControl::objectAt(IPoint p) const {
  return data_->objectOf(data_->shown()->indexAt(QPoint(p.x, p.y)));
}
IRectangle IContainerControl::objectRect(Object o) const {
  QRect r = data_->shown()->visualRect(data_->item(o)->index());
  // QRect::right() is left + width - 1, so the edges are computed from the size instead: left 10
  // and width 50 give 60, not 59. An object the view does not lay out, such as one in a collapsed
  // branch, gives an empty rectangle.
  return IRectangle(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}
IContainerControl& IContainerControl::showObject(Object o) {
  data_->shown()->scrollTo(data_->item(o)->index());
  return *this;
}

namespace {
// Drag events over a container's views go to its handlers; Qt's own moving of rows never runs.
class DropFilter : public QObject {
 public:
  DropFilter(IContainerControl* c, QObject* parent) : QObject(parent), container(c) {}
  bool eventFilter(QObject* o, QEvent* e) override;
  IContainerControl* container;
};
}  // namespace

IContainerControl& IContainerControl::setDragDrop(DropCheck allowed, DropCheck drop) {
  data_->allowed = std::move(allowed);
  data_->drop = std::move(drop);
  // Tested on the stored copy because the parameter has been moved from. The first check alone
  // switches dragging and dropping on; an empty one turns both off for both views.
  const bool on = static_cast<bool>(data_->allowed);
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(data_->tree),
                               static_cast<QAbstractItemView*>(data_->icons)}) {
    v->setDragEnabled(on);
    v->setAcceptDrops(on);
    v->viewport()->setAcceptDrops(on);
    v->setDragDropMode(on ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
    v->setDefaultDropAction(Qt::CopyAction);
    // One filter serves both viewports. The stacked widget is its parent and deletes it.
    if (!data_->dropFilter) data_->dropFilter = new DropFilter(this, data_->stack);
    // Removing it first covers switching off as well as repeated calls.
    v->viewport()->removeEventFilter(data_->dropFilter);
    if (on) v->viewport()->installEventFilter(data_->dropFilter);
  }
  return *this;
}

// Called with perform false while the pointer moves and true on the drop. The check is asked again
// at the drop, so drop never runs for a target that allowed refuses; without a drop handler the
// drop fails.
bool IContainerControl::dragOver(IContainerControl& source, const std::vector<Object>& items,
                                 Object target, bool perform) {
  if (!data_->allowed || !data_->allowed(source, items, target)) return false;
  if (!perform) return true;
  return data_->drop && data_->drop(source, items, target);
}

namespace testkit {
// Plays a drag through the same event path a real one takes: enter, move, drop, each sent only if
// the one before was accepted. With over at 0 it aims two pixels inside the lower right corner, so
// the view must have free space there to mean "no target".
bool dropEntries(IContainerControl& source, const std::vector<unsigned long>& items,
                 IContainerControl& target, unsigned long over) {
  QAbstractItemView* v = target.data_->shown();
  QWidget* viewport = v->viewport();
  QPoint at = over ? v->visualRect(target.data_->item(over)->index()).center()
                   : QPoint(viewport->width() - 2, viewport->height() - 2);
  // The events only borrow the data, so it has to outlive all three.
  std::unique_ptr<QMimeData> data(entriesData(&source, items));
  QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  if (!move.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  return drop.isAccepted();
}
}  // namespace testkit

namespace {
bool DropFilter::eventFilter(QObject* o, QEvent* e) {
  const QEvent::Type t = e->type();
  if (t != QEvent::DragEnter && t != QEvent::DragMove && t != QEvent::Drop) return false;
  // Drag enter, drag move and drop events all derive from QDropEvent, so this cast holds for the
  // three types let through above.
  auto* de = static_cast<QDropEvent*>(e);
  std::vector<unsigned long> items;
  IContainerControl* source = decodeEntries(de->mimeData(), items);
  auto* viewport = static_cast<QWidget*>(o);
  auto* view = qobject_cast<QAbstractItemView*>(viewport->parentWidget());
  bool ok = source && view && !items.empty();
  // An enter event is accepted on its data alone, because Qt sends no moves to a widget that
  // refused the enter. The target is judged from the first move on, and empty space counts as
  // target 0.
  if (ok && t != QEvent::DragEnter) {
    QPoint at = de->position().toPoint();
    QModelIndex i = view->indexAt(at);
    const auto target =
        i.isValid() ? static_cast<IContainerControl::Object>(i.data(Qt::UserRole + 1).toULongLong()) : 0;
    ok = container->dragOver(*source, items, target, t == QEvent::Drop);
  }
  if (ok) {
    de->setDropAction(Qt::CopyAction);
    de->accept();
  } else {
    de->ignore();
  }
  // The event ends here whether accepted or ignored; returning false would pass it on to Qt's own
  // drop handling in the view.
  return true;
}
}  // namespace

}  // namespace corvel
