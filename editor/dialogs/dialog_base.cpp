// The editor dialog base: the frame, its client canvas and command handler, the standard
// buttons, the placement and the exception box.
#include "dialogs/dialog_base.h"

#include "quiledit/model.h"
#include "window/help_window.h"
#include "window/system.h"
#include <corvel/help.h>

#include <corvel/application.h>
#include <corvel/dialogs.h>

#include <typeinfo>

namespace {
struct ButtonFlag {
  uint64_t flag;
  unsigned long id;
  unsigned long textId;  // 0: the text the page gives OK
};
constexpr ButtonFlag kButtons[] = {
    {0x1, 1, 0},      {0x2, 17, 48},    {0x4, 16, 47},
    {0x8, 15, 45},    {0x10, 14, 44},   {0x20, 13, 43},
    {0x40, 12, 42},   {0x80, 11, 41},   {0x100, 10, 40},
    {0x200, corvel::ISystemCommand::close, 30}, {0x400, 3, 20},
};
}  // namespace

std::vector<DialogButton> dialogbuttons(uint64_t set, unsigned long okTextId) {
  std::vector<DialogButton> out;
  for (const ButtonFlag& b : kButtons) {
    if (!(set & b.flag)) continue;
    if (b.flag == 0x4 && (set & 0x2)) continue;  // the two are alternatives
    out.push_back({b.id, b.textId ? b.textId : okTextId});
  }
  return out;
}

corvel::IPoint dialogclientcorner(const corvel::ISize* desktop) {
  if (!desktop) return {25, 25};
  return {desktop->width / 4, desktop->height / 4};
}

corvel::IPoint dialogkeptondesktop(corvel::IPoint p, corvel::ISize size, corvel::ISize desktop) {
  if (p.y + size.height > desktop.height) p.y = desktop.height - size.height;
  if (p.x + size.width > desktop.width) {
    p.x = desktop.width - size.width;
    if (p.x < 0) p.x = 0;
  }
  return p;
}

bool editorhashelpwindow() { return helpWindow() != nullptr; }

int dialoghelppanel(unsigned long dialogId) {
  static constexpr struct {
    unsigned long dialog;
    int panel;
  } kPanels[] = {
      {1970, 16700}, {1920, 16127}, {1300, 16087}, {2650, 16089}, {250, 16051},  {9061, 16038},
      {220, 16038},  {9500, 16106}, {2200, 16043}, {270, 16043},  {271, 16052},  {2100, 16043},
      {2000, 16045}, {3300, 16098}, {2400, 16701}, {2600, 16091}, {1710, 16011}, {1718, 16702},
      {8020, 16020}, {1700, 16145},
  };
  for (const auto& p : kPanels)
    if (p.dialog == dialogId) return p.panel;
  return 0;
}

bool EditorDialog::Help::help(corvel::IControlEvent&) {
  corvel::IHelpWindow* window = helpWindow();
  if (!window) return false;
  helplibrariesdue();
  int panel = dialoghelppanel(dialog_->id());
  if (panel)
    window->show(panel);
  else
    window->showGeneral();
  return true;
}

ButtonRow::ButtonRow(corvel::IWindow* parent, uint64_t set, unsigned long okTextId)
    : corvel::ISetCanvas(kButtonRowId, parent, parent) {
  for (const DialogButton& b : dialogbuttons(set, okTextId)) {
    corvel::IWindow::Style style = corvel::IWindow::visible;
    if (b.id == 1) style = style | corvel::IWindow::tabStop | corvel::IWindow::group |
                           corvel::IPushButton::defaultButton;
    if (b.id == 3) style = style | corvel::IPushButton::helpButton;
    auto button = std::make_unique<corvel::IPushButton>(b.id, this, this, corvel::IRectangle(),
                                                        style);
    button->setText(quilrestext(b.textId));
    if (b.id == 1) button->setDefault(true);
    buttons_.push_back(std::move(button));
  }
  setMargin(corvel::ISize(0, 0));
}

corvel::IPushButton* ButtonRow::button(unsigned long id) const {
  for (const auto& b : buttons_)
    if (b->id() == id) return b.get();
  return nullptr;
}

EditorDialog::EditorDialog(unsigned long dialogId, unsigned long titleId, corvel::IWindow* owner)
    : EditorDialog(dialogId, quilrestext(titleId), owner) {}

EditorDialog::EditorDialog(unsigned long dialogId, const std::string& title,
                           corvel::IWindow* owner)
    : corvel::IFrameWindow(title, dialogId, owner, corvel::IRectangle(),
                           corvel::IFrameWindow::dialogStyle),
      commands_(this),
      help_(this),
      client_(kDialogClientId, this, this) {
  commands_.handleEventsFor(this);
  help_.handleEventsFor(this);
  previous_ = corvel::IWindow::setExceptionFunction(&exceptions_);
}

EditorDialog::~EditorDialog() {
  help_.stopHandlingEventsFor(this);
  commands_.stopHandlingEventsFor(this);
  corvel::IWindow::setExceptionFunction(previous_);
}

void EditorDialog::dismiss(unsigned long result) {
  if (isModal()) {
    bool active = isActive();
    corvel::IFrameWindow::dismiss(result);
    // The focus goes back to an owner that is shown; the event window, which owns the dialogs
    // that have no frame to stand over, is never shown and takes none.
    if (active && owner() && owner()->isVisible()) owner()->setFocus();
    return;
  }
  corvel::IFrameWindow::dismiss(result);
}

void EditorDialog::position() {
  corvel::IWindow* desktop = corvel::IWindow::desktopWindow();
  corvel::ISize screen = desktop ? desktop->size() : corvel::ISize();
  corvel::IPoint corner = dialogclientcorner(desktop ? &screen : nullptr);
  moveSizeToClient(corvel::IRectangle(corner, client_.minimumSize()));
  if (!desktop) return;
  corvel::IRectangle frame = frameRect();
  moveTo(dialogkeptondesktop(frame.topLeft(), frame.size(), screen));
}

bool EditorDialog::cancel() {
  dismiss(2);
  return true;
}

bool EditorDialog::command(corvel::ICommandEvent& event) {
  switch (event.commandId()) {
    case 1: return ok(event);
    case 2: return cancel();
    // The Cancel button carries the system close id: pressed, it cancels as the close box does.
    case corvel::ISystemCommand::close: return cancel();
    default: return false;
  }
}

bool EditorDialog::systemCommand(corvel::ICommandEvent& event) {
  if (event.commandId() != (corvel::ISystemCommand::close & 0xFFFF)) return false;
  return cancel();
}

void EditorDialog::finishLoad(ButtonRow* buttons) {
  if (buttons && !editorhashelpwindow())
    if (corvel::IPushButton* help = buttons->button(3)) help->disable();
  setClient(&client_);
  position();
}

bool EditorDialog::Exceptions::handleException(const std::exception& exc, corvel::IEvent&) {
  corvel::IMessageBox box(corvel::IWindow::desktopWindow());
  const auto* named = dynamic_cast<const corvel::IException*>(&exc);
  box.setTitle(named ? named->name() : typeid(exc).name());
  if (rp) ++rp->dialogUpCount;
  auto answer = box.show(exc.what(), corvel::IMessageBox::retryCancelButton |
                                         corvel::IMessageBox::errorIcon);
  if (rp) --rp->dialogUpCount;
  return answer == corvel::IMessageBox::retry;
}
