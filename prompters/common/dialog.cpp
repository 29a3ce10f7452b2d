/*
 * Builds the frame that prompter dialogs share and routes its events to overridable hooks. A
 * dialog copies the caller's record when it is constructed; OK ends the run with 1, while Cancel
 * writes the copy back and ends it with 2. Events on the client canvas pass through an adapter
 * with one handler per kind of event, and sub-canvases carry an adapter of their own without
 * command handling. Help requests go to one process-wide help object, which shows nothing until it
 * is attached to its file. Controls must be in place before finishLayout, because it sizes the
 * frame from them.
 */
#include "prompters/dialog.h"

#include <cstring>
#include <fstream>

#include "corvel/dialogs.h"
#include "corvel/graphics.h"
#include "corvel/resources.h"
#include "platform/system/paths.h"

namespace prompters {

using corvel::ICommandEvent;
using corvel::IControlEvent;
using corvel::IEvent;

// ---- help

namespace {
// A plain pointer that nothing here deletes: whoever sets it must keep the object alive, or set
// null before destroying it.
PromptHelp* g_help = nullptr;
}

PromptHelp::PromptHelp(std::string helpFile, std::string title)
    : file_(std::move(helpFile)), title_(std::move(title)) {}

// The help file holds one panel a line: the panel id, one blank, the panel's text.
bool PromptHelp::attach() {
  // Cleared first, so a repeated attach neither doubles the panels nor keeps those of an earlier
  // file.
  panels_.clear();
  attached_ = false;
  // The first directory with a file that opens ends the search, even if no line of it yields a
  // panel. A file that is found but cannot be opened only moves the search on.
  for (const std::string& dir : platform::system::libraryDirectories()) {
    auto path = platform::system::findFileNoCase(dir, file_);
    if (!path) continue;
    std::ifstream in(*path);
    if (!in) continue;
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::size_t i = 0;
      unsigned long id = 0;
      // Reading stops once id reaches 100000000, so it never exceeds 999999999 and fits a 32-bit
      // unsigned long. A further digit then stands where the blank must be, and the line is
      // skipped. For "12 Text" the loop ends with id 12 and i 2, and the panel's text is "Text".
      while (i < line.size() && line[i] >= '0' && line[i] <= '9' && id < 100000000)
        id = id * 10 + static_cast<unsigned long>(line[i++] - '0');
      if (i == 0 || i >= line.size() || line[i] != ' ') continue;
      panels_.emplace_back(id, line.substr(i + 1));
    }
    attached_ = true;
    return true;
  }
  return false;
}

bool PromptHelp::hasPanel(unsigned long panel) const {
  for (const auto& p : panels_)
    if (p.first == panel) return true;
  return false;
}

// The first line wins when an id occurs twice. An unknown panel and a panel without text both give
// an empty string; hasPanel tells them apart.
std::string PromptHelp::panelText(unsigned long panel) const {
  for (const auto& p : panels_)
    if (p.first == panel) return p.second;
  return {};
}

void PromptHelp::show(corvel::IWindow* over, unsigned long panel) const {
  // Without an attached file no box appears at all; with one, a panel that is absent or empty
  // still gets the fallback sentence.
  if (!attached_) return;
  corvel::IMessageBox box(over);
  box.setTitle(title_);
  std::string text = panelText(panel);
  if (text.empty()) text = "No help is available for panel " + std::to_string(panel) + ".";
  box.show(text, corvel::IMessageBox::okButton | corvel::IMessageBox::informationIcon);
}

PromptHelp* PromptHelp::current() { return g_help; }
void PromptHelp::setCurrent(PromptHelp* help) { g_help = help; }

// ---- event adapter

class PromptEventAdapter::Commands : public corvel::ICommandHandler {
 public:
  explicit Commands(PromptDialog* d) : dialog(d) {}
  PromptDialog* dialog;

 protected:
  // Ids 1 and 2 are reserved for OK and Cancel and count as handled whatever the hook does. For
  // other ids the result of onCommand decides.
  bool command(ICommandEvent& e) override {
    switch (e.commandId()) {
      case 1: dialog->onOk(e); return true;
      case 2: dialog->onCancel(e); return true;
      default: return dialog->onCommand(e);
    }
  }
};

// Selections, edits and focus changes are consumed by the first adapter on the owner chain,
// so a control on a sub-canvas reaches the dialog's hook once.
class PromptEventAdapter::Selections : public corvel::ISelectHandler {
 public:
  explicit Selections(PromptDialog* d) : dialog(d) {}
  PromptDialog* dialog;

 protected:
  bool selected(IControlEvent& e) override {
    // The hook's result is dropped, so returning false from onSelected does not pass the event on.
    dialog->onSelected(e);
    return true;
  }
  bool enter(IControlEvent& e) override {
    dialog->onEnter(e);
    return true;
  }
};

class PromptEventAdapter::Edits : public corvel::IEditHandler {
 public:
  explicit Edits(PromptDialog* d) : dialog(d) {}
  PromptDialog* dialog;

 protected:
  bool edit(IControlEvent& e) override {
    dialog->onEdit(e);
    return true;
  }
};

class PromptEventAdapter::Focus : public corvel::IFocusHandler {
 public:
  explicit Focus(PromptDialog* d) : dialog(d) {}
  PromptDialog* dialog;

 protected:
  // Unlike selections and edits, the hook's own result is returned, so an override decides whether
  // the event counts as handled.
  bool gotFocus(corvel::IFocusEvent& e) override { return dialog->onFocus(e, true); }
  bool lostFocus(corvel::IFocusEvent& e) override { return dialog->onFocus(e, false); }
};

PromptEventAdapter::PromptEventAdapter(PromptDialog* owner, corvel::IInfoArea* info,
                                       bool withCommands)
    : owner_(owner),
      selections_(std::make_unique<Selections>(owner)),
      edits_(std::make_unique<Edits>(owner)),
      focus_(std::make_unique<Focus>(owner)) {
  // Sub-canvases pass a null info area together with false, so the fly-over handler is never built
  // on a null pointer. Both members stay null then, which is why their later uses test them.
  if (withCommands) {
    commands_ = std::make_unique<Commands>(owner);
    flyOver_ = std::make_unique<corvel::IFlyOverHelpHandler>(info, 100, 100);
  }
}

// Defaulted here, where the nested handler classes are complete: unique_ptr needs the full type to
// delete them.
PromptEventAdapter::~PromptEventAdapter() = default;

void PromptEventAdapter::handleEventsFor(corvel::IWindow* w) {
  if (commands_) commands_->handleEventsFor(w);
  selections_->handleEventsFor(w);
  edits_->handleEventsFor(w);
  focus_->handleEventsFor(w);
  if (flyOver_) flyOver_->handleEventsFor(w);
}

void PromptEventAdapter::stopHandlingEventsFor(corvel::IWindow* w) {
  if (commands_) commands_->stopHandlingEventsFor(w);
  selections_->stopHandlingEventsFor(w);
  edits_->stopHandlingEventsFor(w);
  focus_->stopHandlingEventsFor(w);
  if (flyOver_) flyOver_->stopHandlingEventsFor(w);
}

void PromptEventAdapter::setFlyOverText(unsigned long id, const std::string& flyText,
                                        const std::string& longText) {
  if (flyOver_) flyOver_->setHelpText(id, flyText, longText);
}

// ---- dialog

// Help requests of the dialog's help push button and of F1 show the dialog's panel.
class PromptDialog::Help : public corvel::IHelpHandler {
 public:
  explicit Help(PromptDialog* d) : dialog(d) {}
  PromptDialog* dialog;

 protected:
  bool help(IControlEvent&) override {
    // The request counts as handled even when no help object is set.
    if (PromptHelp* h = PromptHelp::current()) h->show(dialog, dialog->id());
    return true;
  }
};

// The frame's close box is the Cancel button: a dialog closed that way keeps the caller's
// record, as Cancel does.
class PromptDialog::CloseBox : public corvel::ICommandHandler {
 public:
  explicit CloseBox(PromptDialog* d) : dialog(d) {}
  PromptDialog* dialog;

 protected:
  bool systemCommand(ICommandEvent& e) override {
    if (e.commandId() != corvel::ISystemCommand::close) return false;
    // Close is claimed in either case, but only a modal run is cancelled; otherwise the request
    // ends here without effect.
    if (dialog->isModal()) dialog->onCancel(e);
    return true;
  }
};

namespace {
// The frame style every prompter dialog shares: a fixed-size dialog frame with a title.
constexpr corvel::IWindow::Style kDialogFrameStyle = corvel::IFrameWindow::dialogStyle;
constexpr unsigned long kClientCanvasId = 0x8008;
}  // namespace

std::string PromptDialog::text(unsigned long stringId) {
  return corvel::IResourceLibrary::loadString(stringId);
}

// The visible style is masked out so that controls can be added before the frame appears. The
// order of the steps matters: the adapter takes the info area's pointer, and the adapter and help
// handler attach to the client canvas, so info_ and client_ must exist first.
PromptDialog::PromptDialog(unsigned long windowId, corvel::IWindow* owner,
                           const DialogLibrary& library, void* context, std::size_t contextSize,
                           unsigned long titleId, const corvel::IRectangle& rect)
    : corvel::IFrameWindow("", windowId, owner, rect, kDialogFrameStyle & ~visible),
      library_(library),
      context_(context),
      owner_(owner) {
  info_ = std::make_unique<corvel::IInfoArea>(this);
  // The library in force before this dialog, kept so that hiding or destroying the dialog can put
  // it back.
  rememberedLibrary_ = corvel::IResourceLibrary::userResourceLibrary();
  client_ = std::make_unique<corvel::IMultiCellCanvas>(kClientCanvasId, this, this);
  adapter_ = std::make_unique<PromptEventAdapter>(this, info_.get(), true);
  resourceActive_ = 1;
  // The window layer's default proportional face stands for the system's GUI font.
  fontName_ = corvel::IFont("Sans Serif", 8).actualName();
  fontSize_ = 8;
  title_ = std::make_unique<corvel::ITitle>(this, titleId ? text(titleId) : std::string());
  setClient(client_.get());
  info_->setExtensionHeight(info_->minimumHeight() + 5);
  adapter_->handleEventsFor(client_.get());
  help_ = std::make_unique<Help>(this);
  help_->handleEventsFor(client_.get());
  closeBox_ = std::make_unique<CloseBox>(this);
  closeBox_->handleEventsFor(this);
  setFocus();
  // This runs before the constructor body of a derived dialog, so changes made to the record there
  // are undone by Cancel too. The copy is bytewise: the record must be plain data and must outlive
  // any Cancel. A null context or size 0 leaves the copy empty, and Cancel then restores nothing.
  if (context && contextSize) {
    const auto* b = static_cast<const unsigned char*>(context);
    contextCopy_.assign(b, b + contextSize);
  }
}

PromptDialog::~PromptDialog() {
  // Repeated here because a dialog can be destroyed without having been hidden.
  if (library_.dialogsKeepResourceLibrary)
    corvel::IResourceLibrary::setUserResourceLibrary(rememberedLibrary_);
  // The canvas window may already be gone, so the handlers are detached only from a valid one.
  if (client_ && client_->isValid()) {
    adapter_->stopHandlingEventsFor(client_.get());
    help_->stopHandlingEventsFor(client_.get());
  }
  // Handlers go before the windows they serve. The adapter's fly-over handler was given the info
  // area, so info_ goes last.
  closeBox_.reset();
  help_.reset();
  adapter_.reset();
  title_.reset();
  client_.reset();
  info_.reset();
}

void PromptDialog::setTitleResource(unsigned long stringId) { title_->setObjectText(text(stringId)); }

void PromptDialog::onOk(ICommandEvent&) { dismiss(1); }

// The record is restored before the dismissal, so the caller finds its original bytes when the run
// returns. An override that does not call this method has to restore them itself.
void PromptDialog::onCancel(ICommandEvent&) {
  if (context_ && !contextCopy_.empty())
    std::memcpy(context_, contextCopy_.data(), contextCopy_.size());
  dismiss(2);
}

bool PromptDialog::onCommand(ICommandEvent&) { return false; }
bool PromptDialog::onEdit(IControlEvent&) { return false; }
bool PromptDialog::onFocus(IEvent&, bool) { return false; }
bool PromptDialog::onSelected(IControlEvent&) { return false; }
// An enter event counts as a selection unless a dialog overrides this hook.
bool PromptDialog::onEnter(IControlEvent& e) { return onSelected(e); }
void PromptDialog::onThreeState(IControlEvent&) {}

PromptDialog& PromptDialog::show(bool visible) {
  if (!library_.dialogsKeepResourceLibrary) {
    IFrameWindow::show(visible);
    return *this;
  }
  // resourceActive_ starts at 1 and only hiding sets it to 0, so the library is switched on a show
  // that follows a hide, not on the first one. The switch precedes the base call, so it is in
  // force when the frame appears.
  if (visible && resourceActive_ == 0) {
    corvel::IResourceLibrary::setUserResourceLibrary(library_.resourceLibrary);
    info_->setInactiveText("");
  } else if (!visible) {
    corvel::IResourceLibrary::setUserResourceLibrary(rememberedLibrary_);
    resourceActive_ = 0;
  }
  IFrameWindow::show(visible);
  return *this;
}

// Column 1, row 1 and the ones just after lastColumn and lastRow become margins of 10, so controls
// belong in cells from 2 on. With lastRow 12, row 13 is the lower margin.
void PromptDialog::finishLayout(unsigned long lastColumn, unsigned long lastRow) {
  client_->setFont(corvel::IFont(fontName_, fontSize_));
  client_->setColumnWidth(1, 10);
  client_->setColumnWidth(lastColumn + 1, 10);
  client_->setRowHeight(1, 10);
  client_->setRowHeight(lastRow + 1, 10);
  client_->setColumnWidth(6, 10, true);
  // Measured last, since the font and the widths above change the result. A minimum of 400 by 300
  // gives a client rectangle from 100,100 to 500,400.
  corvel::ISize s = client_->minimumSize();
  moveSizeToClient(corvel::IRectangle(100, 100, 100 + s.width, 100 + s.height));
}

int PromptDialog::message(uint32_t number, uint32_t helpPanel, uint32_t style,
                          std::string_view insert, const char* file, int line) {
  return showMessage(library_.messages, this, number, helpPanel, style, insert, file, line);
}

// ---- sub-canvases and the three-state box

PromptGridCanvas::PromptGridCanvas(unsigned long id, PromptDialog* dialog, corvel::IWindow* parent)
    : corvel::IMultiCellCanvas(id, parent, parent), adapter_(dialog, nullptr, false) {
  adapter_.handleEventsFor(this);
}
// The adapter is a member and is destroyed before the base canvas, so it is detached here while
// both still exist.
PromptGridCanvas::~PromptGridCanvas() { adapter_.stopHandlingEventsFor(this); }

PromptButtonCanvas::PromptButtonCanvas(unsigned long id, PromptDialog* dialog, corvel::IWindow* parent)
    : corvel::ISetCanvas(id, parent, parent), adapter_(dialog, nullptr, false) {
  adapter_.handleEventsFor(this);
}
PromptButtonCanvas::~PromptButtonCanvas() { adapter_.stopHandlingEventsFor(this); }

PromptButtonRow::PromptButtonRow(PromptDialog* dialog, corvel::IWindow* parent,
                                 unsigned long canvasId, Button ok,
                                 std::initializer_list<Button> own, Button cancel, Button help,
                                 bool secondary) {
  using corvel::IPushButton;
  using corvel::IWindow;
  // Created first because the lambda below makes it parent and owner of each button.
  canvas_ = std::make_unique<PromptButtonCanvas>(canvasId, dialog, parent);
  if (secondary) canvas_->setMargin(corvel::ISize(0, 0));
  auto button = [&](unsigned long id, unsigned long string, IWindow::Style extra) {
    auto b = std::make_unique<IPushButton>(id, canvas_.get(), canvas_.get(), corvel::IRectangle(),
                                           IWindow::visible | IWindow::tabStop | extra);
    b->setText(PromptDialog::text(string));
    return b;
  };
  ok_ = button(ok.id, ok.stringId, IPushButton::defaultButton);
  for (const Button& b : own) own_.push_back(button(b.id, b.stringId, IWindow::Style(0)));
  cancel_ = button(cancel.id, cancel.stringId, IWindow::Style(0));
  help_ = button(help.id, help.stringId, IPushButton::helpButton);
  if (secondary) {
    corvel::ISize natural = ok_->minimumSize();
    // Only the width grows: a natural 60 by 20 becomes 150 by 20.
    ok_->setMinimumSize(corvel::ISize(natural.width + 90, natural.height));
  }
}

PromptButtonRow::~PromptButtonRow() = default;

class ThreeStateCheckBox::Changes : public corvel::ISelectHandler {
 public:
  explicit Changes(PromptDialog* d) : dialog(d) {}
  PromptDialog* dialog;

 protected:
  bool selected(IControlEvent& e) override {
    // Returning true consumes the event at the box, so a change reaches onThreeState and not
    // onSelected as well.
    dialog->onThreeState(e);
    return true;
  }
};

ThreeStateCheckBox::ThreeStateCheckBox(PromptDialog* dialog, unsigned long id,
                                       corvel::IWindow* parent, corvel::IWindow* owner,
                                       const corvel::IRectangle& rect, Style style)
    : corvel::I3StateCheckBox(id, parent, owner, rect, style),
      changes_(std::make_unique<Changes>(dialog)) {
  changes_->handleEventsFor(this);
}
ThreeStateCheckBox::~ThreeStateCheckBox() {
  if (isValid()) changes_->stopHandlingEventsFor(this);
}

}  // namespace prompters
