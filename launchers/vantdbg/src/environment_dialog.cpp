/*
 * Builds and runs the modal dialog that shows the debugger settings, checks them and stores them.
 * The constructor creates the controls, fills them through loadSettings and attaches the handlers
 * last; from then on the handlers drive everything. Button ids reach command(): 1 checks, stores
 * and closes, 2 closes, 3 opens help. The select, focus and arrow handlers share helpTopic_, which
 * they set to the id of the control in use and which the help command turns into a topic. A failed
 * check paints a field red, and unmark() restores the colour saved at construction.
 */
#include "environment_dialog.h"

#include "vantdbg.h"

#include "corvel/application.h"
#include "corvel/color.h"
#include "corvel/resources.h"
#include "toolset/util32.h"
#include "toolset/vantprofile.h"

#include <cstdlib>
#include <string>

namespace vantdbg {
using namespace corvel;

namespace {
std::string text(unsigned long id) { return IResourceLibrary::loadString(id); }

// The setting, or nothing when it is not found.
bool setting(const char* name, std::string& value) {
  char buffer[256] = {};
  // UtilGetEnv returns 0 on success. On any other result value is left as it was, so callers must
  // test the result before they read it.
  if (UtilGetEnv(name, buffer, sizeof buffer) != 0) return false;
  value = buffer;
  return true;
}

// Leading decimal digits; none gives 0 (and more than fit, a number out of every range).
long leadingNumber(const std::string& s) {
  long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    // Growth stops once n reaches 1000000, so n stays at or below 9999999 and cannot overflow, yet
    // is still far above the highest port accepted.
    if (n < 1000000) n = n * 10 + (c - '0');
  }
  return n;
}

std::string blanksToEmpty(const std::string& s) {
  // Only a wholly blank text is changed; " h " keeps its blanks.
  return s.find_first_not_of(' ') == std::string::npos ? std::string() : s;
}
}  // namespace

// Members are built in the order the header declares them: canvas_ must come before the controls
// that take it as parent, and buttons_ before the three push buttons.
EnvironmentDialog::EnvironmentDialog(IWindow* owner)
    : IFrameWindow(text(4000), 4096, owner, IRectangle(), dialogStyle),
      canvas_(32776, this, this),
      updateLabel_(4030, &canvas_, &canvas_),
      hostLabel_(4010, &canvas_, &canvas_),
      pathLabel_(4040, &canvas_, &canvas_),
      portLabel_(4050, &canvas_, &canvas_),
      tabLabel_(4020, &canvas_, &canvas_),
      update_(4080, &canvas_, &canvas_),
      host_(4060, &canvas_, &canvas_),
      path_(4090, &canvas_, &canvas_),
      port_(4100, &canvas_, &canvas_),
      tab_(4070, &canvas_, &canvas_),
      buttons_(40, &canvas_, &canvas_),
      ok_(1, &buttons_, &buttons_, IRectangle(), IWindow::visible | IWindow::tabStop | IPushButton::defaultButton),
      cancel_(2, &buttons_, &buttons_),
      help_(3, &buttons_, &buttons_) {
  setClient(&canvas_);
  updateLabel_.setText(text(4030));
  hostLabel_.setText(text(4010));
  pathLabel_.setText(text(4040));
  portLabel_.setText(text(4050));
  tabLabel_.setText(text(4020));
  ok_.setText(text(1)).setDefault();
  cancel_.setText(text(2));
  help_.setText(text(3));
  host_.setLimit(256);
  path_.setLimit(256);
  // Five digits are enough for 64767, the highest port checkValues accepts.
  port_.setLimit(5);
  tab_.setRange(1, 64);

  // Cells are given as column, then row. The host and path fields span columns 4 to 8, level with
  // the spin button's column.
  canvas_.addToCell(&updateLabel_, 2, 2).addToCell(&update_, 4, 2);
  canvas_.addToCell(&hostLabel_, 2, 4).addToCell(&host_, 4, 4, 5);
  canvas_.addToCell(&pathLabel_, 2, 6).addToCell(&path_, 4, 6, 5);
  canvas_.addToCell(&portLabel_, 2, 8).addToCell(&port_, 4, 8);
  canvas_.addToCell(&tabLabel_, 6, 8).addToCell(&tab_, 8, 8);
  canvas_.addToCell(&buttons_, 2, 13, 4);
  canvas_.setColumnWidth(5, canvas_.columnWidth(5), true);
  // The empty margins: column 9 and row 14 hold nothing but keep their default size.
  canvas_.setColumnWidth(9, canvas_.columnWidth(1));
  canvas_.setRowHeight(14, canvas_.rowHeight(1));

  // Saved before any check can paint a field red, because unmark() has no other source for the
  // normal colours.
  normalTab_ = tab_.backgroundColor();
  normalPort_ = port_.backgroundColor();
  loadSettings();

  ISize size = canvas_.minimumSize();
  moveSizeToClient(IRectangle(IPoint(0, 0), size));

  // Attached after loadSettings, so filling in the initial values cannot reach these handlers.
  ICommandHandler::handleEventsFor(this);
  for (IWindow* w : {static_cast<IWindow*>(&update_), static_cast<IWindow*>(&ok_),
                     static_cast<IWindow*>(&cancel_), static_cast<IWindow*>(&help_)})
    ISelectHandler::handleEventsFor(w);
  for (IWindow* w : {static_cast<IWindow*>(&tab_), static_cast<IWindow*>(&host_),
                     static_cast<IWindow*>(&path_), static_cast<IWindow*>(&port_)})
    IFocusHandler::handleEventsFor(w);
  ISpinHandler::handleEventsFor(&tab_);
}

// Mirrors the attachments of the constructor while the controls still exist; a control added to a
// loop there must be added here too.
EnvironmentDialog::~EnvironmentDialog() {
  ICommandHandler::stopHandlingEventsFor(this);
  for (IWindow* w : {static_cast<IWindow*>(&update_), static_cast<IWindow*>(&ok_),
                     static_cast<IWindow*>(&cancel_), static_cast<IWindow*>(&help_)})
    ISelectHandler::stopHandlingEventsFor(w);
  for (IWindow* w : {static_cast<IWindow*>(&tab_), static_cast<IWindow*>(&host_),
                     static_cast<IWindow*>(&path_), static_cast<IWindow*>(&port_)})
    IFocusHandler::stopHandlingEventsFor(w);
  ISpinHandler::stopHandlingEventsFor(&tab_);
}

void EnvironmentDialog::loadSettings() {
  std::string v;
  // Only an exact "Y" ticks the box; "y" or a missing setting leaves it clear.
  update_.select(setting("VQDRNUPRD", v) && v == "Y");
  host_.setText(setting("VQDRNDEBUGHOST", v) ? v : std::string());
  path_.setText(setting("VQDRNDEBUGPATH", v) ? v : std::string());
  // The defaults 3001 and 8 are repeated in environment() in vantdbg.cpp; change them together.
  port_.setText(setting("VQDRNDBGPORT", v) ? v : std::string("3001"));
  tab_.spinTo(setting("VQDRNTAB", v) ? std::atol(v.c_str()) : 8);
}

unsigned long EnvironmentDialog::show() {
  const IRectangle desktop(IPoint(0, 0),
                           ISize(IApplication::desktopWidth(), IApplication::desktopHeight()));
  IRectangle r = frameRect();
  const bool inside = r.left >= desktop.left && r.top >= desktop.top &&
                      r.right <= desktop.right && r.bottom <= desktop.bottom;
  if (!inside) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    // On a 1000 by 800 desktop a 400 by 300 frame goes to (300, 250); a frame wider than the
    // desktop gets a negative left position.
    moveTo(IPoint((desktop.right - desktop.left - w) / 2, (desktop.bottom - desktop.top - h) / 2));
  }
  return showModally();
}

// Tests both fields without stopping at the first failure, so one press of OK marks each bad
// value. It does not clear old marks; gotFocus and the arrow handlers do.
bool EnvironmentDialog::checkValues() {
  bool valid = true;
  const IColor red(255, 0, 0);  // the mark of a value out of range
  if (tab_.value() < 1 || tab_.value() > 64) {
    tab_.setBackgroundColor(red);
    valid = false;
  }
  const long port = leadingNumber(port_.text());
  // An empty text or "x1" has no leading digits, reads as 0 and is refused here.
  if (port < 1 || port > 64767) {
    port_.setBackgroundColor(red);
    valid = false;
  }
  return valid;
}

void EnvironmentDialog::saveEnvironmentSettings() {
  VANTProfile profile;
  const std::string app = "Environment";
  profile.addOrReplaceElementWithKey("VQDRNUPRD", update_.isSelected() ? "Y" : "N", app);
  // A blank host or path is stored as empty, and environment() then leaves it out of what the
  // debugger receives.
  profile.addOrReplaceElementWithKey("VQDRNDEBUGHOST", blanksToEmpty(host_.text()), app);
  profile.addOrReplaceElementWithKey("VQDRNDEBUGPATH", blanksToEmpty(path_.text()), app);
  profile.addOrReplaceElementWithKey("VQDRNDBGPORT", port_.text(), app);
  profile.addOrReplaceElementWithKey("VQDRNTAB", std::to_string(tab_.value()), app);
}

bool EnvironmentDialog::command(ICommandEvent& e) {
  switch (e.commandId()) {
    case 1:
      // When the check fails nothing is stored and the dialog stays open, but the command still
      // counts as handled.
      if (checkValues()) {
        saveEnvironmentSettings();
        dismiss(1);
      }
      return true;
    case 2:
      dismiss(2);
      return true;
    case 3: {
      const char* topic = nullptr;
      switch (helpTopic_) {
        case 0: topic = "Setting Environment"; break;
        case 4060: topic = "VQDRNDEBUGHOST"; break;
        case 4070: topic = "VQDRNTAB"; break;
        case 4080: topic = "VQDRNUPRD"; break;
        case 4090: topic = "VQDRNDEBUGPATH"; break;
        case 4100: topic = "VQDRNDBGPORT"; break;
        default: break;
      }
      // An id without a case leaves topic null and opens nothing. showHelp returns only when the
      // viewer has ended.
      if (topic) showHelp(topic);
      return true;
    }
    default:
      return false;
  }
}

// The check box sets its topic here because it is not among the windows watched for focus.
bool EnvironmentDialog::selected(IControlEvent& e) {
  const unsigned long id = e.controlId();
  if (id >= 1 && id <= 3) helpTopic_ = 0;
  else if (id == 4080) helpTopic_ = 4080;
  return false;
}

// Any control other than tab_ gets the port's colour, so call this with tab_ or port_ only.
void EnvironmentDialog::unmark(IWindow& control) {
  control.setBackgroundColor(&control == &tab_ ? normalTab_ : normalPort_);
}

bool EnvironmentDialog::gotFocus(IFocusEvent& e) {
  IWindow* w = e.window();
  if (!w) return false;
  // The control ids double as topic numbers and must match the cases in command().
  helpTopic_ = static_cast<int>(w->id());
  if (w == &tab_ || w == &port_) unmark(*w);
  return false;
}

// Sets the topic itself, since an arrow can be used after another field last took the focus.
bool EnvironmentDialog::arrowUp(IControlEvent&) {
  helpTopic_ = 4070;
  unmark(tab_);
  return false;
}

bool EnvironmentDialog::arrowDown(IControlEvent& e) { return arrowUp(e); }

}  // namespace vantdbg
