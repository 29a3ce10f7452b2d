// Message boxes, the standard dialogs and the clipboard; each runs on the window thread.
#include "graphics_impl.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>

namespace corvel {
using namespace detail;

namespace {
// Without a responder a modal wait on the offscreen platform ends after this long.
constexpr int kOffscreenBoundMs = 10000;

// A box or dialog is a child of its owner's widget, so it lives on the heap and is watched: when
// the owner goes while the box waits, Qt deletes the box with it and the wait ends with 0.
template <class D>
struct Owned {
  // Qt sets this pointer to null when the dialog is destroyed, which is how the code after exec()
  // learns that the owner took the dialog with it.
  QPointer<D> d;
  explicit Owned(D* p) : d(p) {}
  // If the owner has already deleted the dialog the pointer is null and the delete does nothing,
  // so it is not destroyed twice.
  ~Owned() { delete d.data(); }
  // Gives null once the dialog is gone, so test the object after exec() before using this.
  D* operator->() const { return d.data(); }
  explicit operator bool() const { return !d.isNull(); }
};

void boundForOffscreen(QDialog& d, const char* what) {
  if (!offscreenPlatform()) return;
  // The dialog is the timer's context object: if it is destroyed first, Qt drops the call and the
  // captured reference is not used.
  QTimer::singleShot(kOffscreenBoundMs, &d, [&d, what] {
    std::fprintf(stderr, "corvel: %s got no answer in 10 s; closed\n", what);
    d.reject();
  });
}

// Buttons without a response of their own, NoButton among them, give unknown.
IMessageBox::Response responseOf(QMessageBox::StandardButton b) {
  switch (b) {
    case QMessageBox::Ok: return IMessageBox::ok;
    case QMessageBox::Cancel: return IMessageBox::cancel;
    case QMessageBox::Abort: return IMessageBox::abort;
    case QMessageBox::Retry: return IMessageBox::retry;
    case QMessageBox::Ignore: return IMessageBox::ignore;
    case QMessageBox::Yes: return IMessageBox::yes;
    case QMessageBox::No: return IMessageBox::no;
    default: return IMessageBox::unknown;
  }
}
const char* responseName(IMessageBox::Response r) {
  switch (r) {
    case IMessageBox::ok: return "OK";
    case IMessageBox::cancel: return "Cancel";
    case IMessageBox::abort: return "Abort";
    case IMessageBox::retry: return "Retry";
    case IMessageBox::ignore: return "Ignore";
    case IMessageBox::yes: return "Yes";
    case IMessageBox::no: return "No";
    default: return "none";
  }
}
// The inverse of responseOf, used to build the box and to pick its default button.
QMessageBox::StandardButton buttonOf(IMessageBox::Response r) {
  switch (r) {
    case IMessageBox::ok: return QMessageBox::Ok;
    case IMessageBox::cancel: return QMessageBox::Cancel;
    case IMessageBox::abort: return QMessageBox::Abort;
    case IMessageBox::retry: return QMessageBox::Retry;
    case IMessageBox::ignore: return QMessageBox::Ignore;
    case IMessageBox::yes: return QMessageBox::Yes;
    case IMessageBox::no: return QMessageBox::No;
    default: return QMessageBox::NoButton;
  }
}
}  // namespace

IMessageBox::IMessageBox(IWindow* owner) : owner_(owner) {}
IMessageBox& IMessageBox::setTitle(const std::string& t) {
  title_ = t;
  return *this;
}

// The order matters, because show() picks the default button by its index in this list. An
// unlisted button style gives OK alone, so the list has at least one entry.
std::vector<IMessageBox::Response> IMessageBox::responsesOf(unsigned style) {
  switch (style & buttonMask) {
    case okCancelButton: return {ok, cancel};
    case abortRetryIgnoreButton: return {abort, retry, ignore};
    case yesNoCancelButton: return {yes, no, cancel};
    case yesNoButton: return {yes, no};
    case retryCancelButton: return {retry, cancel};
    default: return {ok};
  }
}

IMessageBox::Response IMessageBox::show(const std::string& text, unsigned style) {
  int answer = 0;
  // An installed responder gets the first say, on the caller's thread and before Qt is touched; if
  // it answers, no box is built.
  if (responderMessageBox(title_, text, style, answer)) return static_cast<Response>(answer);
  Response r = unknown;
  IWindow* owner = owner_;
  std::string title = title_;
  // The lambda writes r by reference and r is read right after the call, so the call has to finish
  // the work before it returns.
  IApplication::runOnWindowThread([&] {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (style & iconMask) {
      case errorIcon: icon = QMessageBox::Critical; break;
      case queryIcon: icon = QMessageBox::Question; break;
      case warningIcon: icon = QMessageBox::Warning; break;
      case informationIcon: icon = QMessageBox::Information; break;
      default: break;
    }
    std::vector<Response> rs = responsesOf(style);
    // Turns the default button bits into an index, with 0 for the first button: yesNoButton with
    // defButton2 gives 1, which is No.
    size_t def = (style & 0x300) == defButton3 ? 2 : (style & 0x300) == defButton2 ? 1 : 0;
    // For example, yesNoCancelButton answers Cancel whatever its default, yesNoButton with
    // defButton2 answers No, and yesNoButton with defButton3 has no third button and falls back to
    // Yes.
    if (answerAtOnce()) {
      // Nobody can answer: Cancel where the box offers it, so that nothing is done unasked,
      // else its default button.
      r = std::find(rs.begin(), rs.end(), cancel) != rs.end() ? cancel
          : def < rs.size()                                 ? rs[def]
                                                            : rs.front();
      reportAnswer("message box \"" + title + "\": " + text, responseName(r));
      return;
    }
    // Qt needs its application object before the first widget is built.
    ensureWindowSystem();
    Owned<QMessageBox> box(new QMessageBox(icon, qs(title), qs(text), QMessageBox::NoButton, widgetOrNull(owner)));
    for (Response x : rs) box->addButton(buttonOf(x));
    // An index past the last button is skipped, which leaves the choice of default to Qt.
    if (def < rs.size()) box->setDefaultButton(buttonOf(rs[def]));
    boundForOffscreen(*box.d, "message box");
    box->exec();
    // r still holds unknown here, which is what the caller gets.
    if (!box) return;  // its owner went
    QAbstractButton* clicked = box->clickedButton();
    // A box that ended without a clicked button, as when the offscreen time limit rejects it, also
    // gives unknown.
    r = clicked ? responseOf(box->standardButton(clicked)) : unknown;
  });
  return r;
}

namespace {
// A save dialog names an existing file only when the user agrees to replace it.
bool replaceAgreed(IWindow* owner, const IFileDialog::Settings& s, const std::string& name) {
  struct stat st;
  // An open dialog, or a save name that stat does not find, passes without a question.
  if (!s.save || ::stat(name.c_str(), &st) != 0) return true;
  IMessageBox box(owner);
  box.setTitle(s.title);
  // No is the default button, so a stray Return does not replace the file. When nobody can answer,
  // show() finds no Cancel in a yes and no box and takes this default, so the file is kept.
  return box.show(name + " already exists.\nDo you want to replace it?",
                  IMessageBox::yesNoButton | IMessageBox::warningIcon |
                      IMessageBox::defButton2) == IMessageBox::yes;
}

// Writes ok and chosen only when the dialog is accepted, so the caller must set them to false and
// empty beforehand.
void showPlatformFileDialog(IWindow* owner, const IFileDialog::Settings& s, bool& ok,
                            std::vector<std::string>& chosen) {
  IApplication::runOnWindowThread([&] {
    if (answerAtOnce()) {
      reportAnswer("file dialog \"" + s.title + "\"", "Cancel");
      return;
    }
    ensureWindowSystem();
    Owned<QFileDialog> d(new QFileDialog(widgetOrNull(owner), qs(s.title), qs(s.directory)));
    d->setOption(QFileDialog::DontUseNativeDialog);
    // The layer asks about an existing file itself, whoever answered the dialog.
    d->setOption(QFileDialog::DontConfirmOverwrite);
    d->setAcceptMode(s.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A save name need not exist yet, so AnyFile is required there; when opening, the names must
    // be existing files.
    d->setFileMode(s.save ? QFileDialog::AnyFile : s.multipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    QStringList filters;
    for (auto& f : s.filters) filters << qs(f);
    if (!filters.isEmpty()) d->setNameFilters(filters);
    if (!s.fileName.empty()) d->selectFile(qs(s.fileName));
    if (!s.okText.empty()) d->setLabelText(QFileDialog::Accept, qs(s.okText));
    // The caller's pane goes under the dialog's own controls and comes back out before the
    // dialog goes, so that the caller's window outlives it.
    QPointer<QWidget> pane = s.pane ? widgetOf(*s.pane) : nullptr;
    if (pane) {
      // Rows count from 0, so with four rows in use the pane goes into row 4, the first free one,
      // across all columns.
      if (auto* grid = qobject_cast<QGridLayout*>(d->layout()))
        grid->addWidget(pane, grid->rowCount(), 0, 1, grid->columnCount());
      else if (d->layout())
        d->layout()->addWidget(pane);
      pane->show();
    }
    boundForOffscreen(*d.d, "file dialog");
    // The dialog is tested after exec() because its owner may have been destroyed during the wait.
    bool accepted = d->exec() == QDialog::Accepted && d;
    if (pane) {
      pane->hide();
      // Must happen before the lambda ends, since the dialog is deleted there together with the
      // children it still has. The pane is left hidden and without a parent.
      pane->setParent(nullptr);
    }
    if (accepted) {
      for (const QString& f : d->selectedFiles()) chosen.push_back(ss(f));
      ok = !chosen.empty();
    }
  });
}
}  // namespace

bool IFileDialog::show(IWindow* owner, const Settings& s, std::vector<std::string>& chosen) {
  bool ok = false;
  chosen.clear();
  // The platform dialog runs only when no responder took the request. Names from either source go
  // through the replace question below.
  if (!responderFileDialog(s.title, s.pane, ok, chosen)) showPlatformFileDialog(owner, s, ok, chosen);
  // Only the first name is asked about. A refusal empties the list and returns false; the dialog
  // is not shown again.
  if (ok && !chosen.empty() && !replaceAgreed(owner, s, chosen.front())) {
    chosen.clear();
    ok = false;
  }
  return ok;
}

// When the platform dialog is cancelled or goes with its owner, chosen keeps the value the caller
// passed in.
bool IFontDialog::show(IWindow* owner, const Settings& s, IFont& chosen) {
  bool ok = false;
  if (responderFontDialog(s.title, ok, chosen)) return ok;
  IApplication::runOnWindowThread([&] {
    if (answerAtOnce()) {
      reportAnswer("font dialog \"" + s.title + "\"", "Cancel");
      return;
    }
    ensureWindowSystem();
    Owned<QFontDialog> d(new QFontDialog(toQFont(s.font), widgetOrNull(owner)));
    d->setOption(QFontDialog::DontUseNativeDialog);
    if (s.fixedOnly) d->setOption(QFontDialog::MonospacedFonts);
    if (!s.title.empty()) d->setWindowTitle(qs(s.title));
    boundForOffscreen(*d.d, "font dialog");
    // As with the file dialog, acceptance counts only while the dialog still exists to be asked
    // for its font.
    if (d->exec() == QDialog::Accepted && d) {
      chosen = fromQFont(d->selectedFont());
      ok = true;
    }
  });
  return ok;
}

void IClipboard::setText(const std::string& t) {
  IApplication::runOnWindowThread([&] {
    // The clipboard belongs to the application object, so the window system has to be up before it
    // is asked for.
    ensureWindowSystem();
    QGuiApplication::clipboard()->setText(qs(t)); });
}
std::string IClipboard::text() {
  std::string out;
  IApplication::runOnWindowThread([&] {
    ensureWindowSystem();
    out = ss(QGuiApplication::clipboard()->text()); });
  return out;
}
bool IClipboard::hasText() {
  bool has = false;
  IApplication::runOnWindowThread([&] {
    ensureWindowSystem();
    // Judged by the text itself, so a clipboard holding just an image, or an empty string, counts
    // as having none.
    has = !QGuiApplication::clipboard()->text().isEmpty(); });
  return has;
}
void IClipboard::empty() {
  IApplication::runOnWindowThread([] {
    ensureWindowSystem();
    // Clears the whole clipboard, not just its text.
    QGuiApplication::clipboard()->clear(); });
}

}  // namespace corvel
