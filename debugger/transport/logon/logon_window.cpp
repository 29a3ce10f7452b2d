// The logon window over the window layer.
#include "transport/logon/logon_window.h"

#include "corvel/application.h"
#include "corvel/graphics.h"
#include "model/message_handler.h"
#include "model/named_events.h"
#include "platform/system/msgfile.h"
#include "transport/logon/logon_machine.h"
#include "transport/logon/shared_memory.h"
#include "transport/process_end.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>

namespace {
constexpr unsigned kInformation = 0x40, kError = 0x10;  // OK button with the icon

// Guards g_resourceFile, which logonWithResources sets on the calling thread and resources()
// reads, also on the window thread while the dialog is being built.
std::mutex g_resourceMutex;
std::string g_resourceFile = "KPBDRC.MSG";

const platform::system::MessageFile& resources() {
  // Held while the name is read and looked up, not while the caller uses the returned file.
  // std::mutex is not recursive, so a caller must not already hold it.
  std::lock_guard<std::mutex> l(g_resourceMutex);
  return platform::system::MessageFile::shared(g_resourceFile);
}

// The handler the back end passed in with its machine, else one of the window's own.
MessageHandler& messagesOf(LogonMachine* backend) {
  if (MessageHandler* h = backend ? backend->messageHandler() : nullptr) return *h;
  // Built at the first call that finds no handler in the back end, then shared by later ones. A
  // null back end ends up here too.
  static MessageHandler own;
  return own;
}

// Shows an engine message; a message that cannot be fetched is shown as the handler's text of
// the failure, so that the user still learns why the dialog does what it does.
void showMessage(LogonMachine* backend, unsigned message, corvel::IWindow* owner, unsigned style,
                 const char* insert1 = nullptr, const char* insert2 = nullptr) {
  try {
    messagesOf(backend).show(message, owner, style, insert1, insert2);
  } catch (const std::exception&) {
  }
}

// A host name the dialog refuses like an empty one: nothing but white space.
bool blankHost(const std::string& host) {
  // The unsigned char matters: std::isspace is undefined for negative values, which a plain char
  // can hold for non-ASCII letters. An empty host skips the loop and counts as blank.
  for (unsigned char c : host)
    if (!std::isspace(c)) return false;
  return true;
}
}  // namespace

std::string logonResourceText(unsigned long id) {
  // An id without a message gives an empty text, so a control or title with a missing resource
  // shows blank and the dialog still opens.
  const platform::system::Message* m = resources().find(static_cast<int>(id));
  return m ? m->text : std::string();
}

// ---- ADialogBaseHandler ---------------------------------------------------------------------
ADialogBaseHandler::ADialogBaseHandler(ADialogBase* dialog) {
  // Only the pointer is stored. ADialogBase passes this while it is still being constructed, so
  // nothing may be called through it yet.
  commands_.dialog = dialog;
  selections_.dialog = dialog;
}

ADialogBaseHandler& ADialogBaseHandler::handleEventsFor(corvel::IWindow* window) {
  commands_.handleEventsFor(window);
  selections_.handleEventsFor(window);
  return *this;
}

// The dialog's process methods answer in int: nonzero becomes true for a handled event, 0 becomes
// false. Aid_logonDialog, for instance, returns 0 for a command id it does not know.
bool ADialogBaseHandler::Commands::command(corvel::ICommandEvent& e) {
  return dialog->processPushButton(e) != 0;
}
bool ADialogBaseHandler::Commands::systemCommand(corvel::ICommandEvent& e) {
  // Other system commands, such as moving or sizing, are reported as not handled and never reach
  // the dialog.
  if (e.commandId() != corvel::ISystemCommand::close) return false;
  return dialog->processClose(e) != 0;
}
bool ADialogBaseHandler::Selections::selected(corvel::IControlEvent& e) {
  return dialog->processSelection(e) != 0;
}
bool ADialogBaseHandler::Selections::enter(corvel::IControlEvent& e) {
  return dialog->processSelectionEnter(e) != 0;
}

// ---- ADialogBase ----------------------------------------------------------------------------
ADialogBase::AMultiCellCanvas::AMultiCellCanvas(unsigned long id, ADialogBase* dialog,
                                                corvel::IWindow* parent)
    : corvel::IMultiCellCanvas(id, parent, parent), handler_(dialog) {
  handler_.handleEventsFor(this);
}

ADialogBase::ADlgSetCanvas::ADlgSetCanvas(unsigned long id, ADialogBase* dialog,
                                          corvel::IWindow* parent)
    : corvel::ISetCanvas(id, parent, parent), handler_(dialog) {
  handler_.handleEventsFor(this);
}

ADialogBase::ADialogBase(unsigned long dialogId, corvel::IWindow* owner, unsigned long titleId,
                         const corvel::IRectangle& rect)
    : corvel::IFrameWindow("", dialogId, owner, rect, corvel::IFrameWindow::dialogStyle),
      frameHandler_(this) {
  // The frame has a handler of its own beside those of the canvases, so events arriving at either
  // end in the same dialog's process methods.
  frameHandler_.handleEventsFor(this);
  grid_ = std::make_unique<AMultiCellCanvas>(dialogId, this, this);
  setClient(grid_.get());
  setFont(corvel::IFont("Courier", 8));
  if (titleId) setTitleText(logonResourceText(titleId));
}

ADialogBase::~ADialogBase() = default;

void ADialogBase::setTitleText(const std::string& text) { setTitle(text); }
int ADialogBase::processPushButton(corvel::ICommandEvent&) { return 0; }
int ADialogBase::processSelectionEnter(corvel::IControlEvent&) { return 0; }
// By default a selection is treated like enter, so one implementation of processSelectionEnter
// covers both.
int ADialogBase::processSelection(corvel::IControlEvent& e) { return processSelectionEnter(e); }
int ADialogBase::processClose(corvel::ICommandEvent&) { return 0; }

unsigned long ADialogBase::showModally() {
  corvel::IRectangle r = rect();
  int w = corvel::IApplication::desktopWidth(), h = corvel::IApplication::desktopHeight();
  // A frame lying wholly on the desktop keeps its place; one that sticks out on any side is
  // centred. On a desktop 1000 wide, a frame 400 wide gets left = (1000 - 400) / 2 = 300.
  if (r.left < 0 || r.top < 0 || r.right > w || r.bottom > h)
    moveTo(corvel::IPoint((w - r.width()) / 2, (h - r.height()) / 2));
  return corvel::IFrameWindow::showModally();
}

// ---- Aid_logonDialog ------------------------------------------------------------------------
Aid_logonDialog::Aid_logonDialog(corvel::IWindow* owner, LogonMachine* backend)
    : ADialogBase(dialogId, owner, titleId),
      backend_(backend),
      userRow_(userLabel, this, &grid()),
      passwordRow_(passwordLabel, this, &grid()),
      hostRow_(hostLabel, this, &grid()),
      buttonRow_(okButton + 9000, this, &grid()),
      userText_(userLabel, &userRow_, &userRow_, corvel::IRectangle(),
                corvel::IWindow::visible | corvel::IWindow::group),
      passwordText_(passwordLabel, &passwordRow_, &passwordRow_, corvel::IRectangle(),
                    corvel::IWindow::visible | corvel::IWindow::group),
      hostText_(hostLabel, &hostRow_, &hostRow_, corvel::IRectangle(),
                corvel::IWindow::visible | corvel::IWindow::group),
      user_(userField, &grid(), &grid()),
      password_(passwordField, &grid(), &grid(), corvel::IRectangle(),
                corvel::IWindow::visible | corvel::IWindow::tabStop | corvel::IEntryField::unreadable),
      host_(hostField, &grid(), &grid()),
      ok_(okButton, &buttonRow_, &buttonRow_, corvel::IRectangle(),
          corvel::IWindow::visible | corvel::IWindow::tabStop | corvel::IPushButton::defaultButton),
      cancel_(cancelButton, &buttonRow_, &buttonRow_),
      help_(helpButton, &buttonRow_, &buttonRow_) {
  for (auto [text, id] : {std::pair{&userText_, userLabel}, {&passwordText_, passwordLabel},
                          {&hostText_, hostLabel}}) {
    // Each label's control id is also the id of its text in the resource file, as with the three
    // buttons below, so changing an id changes the text shown.
    text->setText(logonResourceText(id));
    text->setAlignment(corvel::IStaticText::right);
  }
  ok_.setText(logonResourceText(okButton));
  cancel_.setText(logonResourceText(cancelButton));
  help_.setText(logonResourceText(helpButton));
  // The limits of 10 for user and password match the length processPushButton passes to setUserLen
  // and setPasswordLen, so typed text is padded there and not cut.
  user_.setLimit(10);
  password_.setLimit(10);
  host_.setLimit(256);
  grid().addToCell(&user_, 12, 4, 15)
      .addToCell(&password_, 12, 6, 15)
      .addToCell(&host_, 12, 10, 15)
      .addToCell(&userRow_, 3, 4, 7)
      .addToCell(&passwordRow_, 3, 6, 7)
      .addToCell(&hostRow_, 3, 10, 7)
      .addToCell(&buttonRow_, 3, 15, 10);

  // From here on the back end must not be null, while the cache may be: the host list then just
  // stays empty.
  SharedMemory* cache = backend_->logonCache();
  if (cache) {
    SharedMemory::HostListEntry hosts[SharedMemory::MaxRecords];
    int count = 0;
    if (cache->SharedMemExtractHosts(hosts, count) == SharedMemory::SHM_DONE)
      for (int i = 0; i < count; ++i) host_.addAsLast(hosts[i]);
  }
  const char* name = backend_->name();
  std::string initial = name ? name : "";
  if (initial == "EMPTYHOST" || initial == "SLASHEEMP") {
    // Those two are no host to propose: take the cache's current one, else none.
    initial.clear();
    char host[SharedMemory::HostSize], user[SharedMemory::UserSize],
        password[SharedMemory::PasswordSize];
    // The call delivers user and password along with the host, but only the host is used, and only
    // on SHM_DONE, since the buffers start out uninitialised.
    if (cache && cache->SharedMemCurrentHost(host, user, password) == SharedMemory::SHM_DONE)
      initial = host;
    std::memset(password, 0, sizeof password);
  }
  host_.setText(initial);
}

// The destructor's body runs before the members are destroyed, so the entry field still exists and
// can be emptied.
Aid_logonDialog::~Aid_logonDialog() { password_.setText(""); }

int Aid_logonDialog::processPushButton(corvel::ICommandEvent& e) {
  switch (e.commandId()) {
    case okButton: {
      std::string host = host_.text();
      // The back end receives the values before the host is checked. After a refused host it
      // therefore already holds them, and the next OK replaces them.
      backend_->setName(host.c_str());
      backend_->setUser(user_.text().c_str());
      std::string password = password_.text();
      backend_->setPassword(password.c_str());
      std::fill(password.begin(), password.end(), '\0');
      // Must follow the setters, because it reworks the stored text: user "anna" becomes "ANNA"
      // and six blanks.
      backend_->setUserLen(10);
      backend_->setPasswordLen(10);
      // Returns without dismissing, so the dialog stays open for another host. The 1 says that the
      // command was handled, not that the logon succeeded.
      if (blankHost(host)) {
        showMessage(backend_, 133, &grid(), kInformation);
        return 1;
      }
      dismiss(1);
      return 1;
    }
    case cancelButton:
      cancel();
      return 1;
    case helpButton:
      showMessage(backend_, 134, nullptr, kInformation);
      return 1;
    default:
      return 0;
  }
}

// Closing the window from its system menu counts as pressing Cancel.
int Aid_logonDialog::processClose(corvel::ICommandEvent&) {
  cancel();
  return 1;
}

// Cancelling does more than close the dialog: it goes on to endProcess. The message comes first,
// while its owner window is still up, and the event is signalled before endProcess so that those
// waiting for it are told.
void Aid_logonDialog::cancel() {
  showMessage(backend_, 132, &grid(), kInformation);
  dismiss(2);
  dbgreq::signal_named_event(dbgreq::debugEndedEvent);
  endProcess(0);
}

// ---- LogonWin and the thread function -------------------------------------------------------
LogonWin::LogonWin(unsigned long id, LogonMachine* backend)
    : corvel::IFrameWindow(logonResourceText(id), id) {
  // The constructor returns only after the modal run is over. The result of showModally is
  // dropped, as what the user entered is already in the back end.
  Aid_logonDialog dialog(nullptr, backend);
  dialog.showModally();
}

void logonWithResources(LogonMachine* backend, const char* resourceFile) {
  {
    // The inner block releases the lock before resources() takes the same mutex below; holding it
    // longer would deadlock this thread.
    std::lock_guard<std::mutex> l(g_resourceMutex);
    g_resourceFile = resourceFile ? resourceFile : "";
  }
  // A resource file that did not load is reported, but the logon goes on.
  if (!resources().loaded()) showMessage(backend, 136, nullptr, kError, "KPBDRC.DLL:", "PATH");
  // No exception from the window run leaves this function, and nothing is returned, so a caller
  // can tell the outcome only from the values in the back end.
  try {
    // The windows live on the window thread; the modal run happens there while this thread
    // waits, which is what LogonWin's construction does when called there.
    corvel::IApplication::runOnWindowThread([&] { LogonWin window(LogonWin::windowId, backend); });
  } catch (...) {
  }
}

// The pointer must have been a LogonMachine* when it was turned into void*. A cast from void*
// adjusts nothing, so a derived class's pointer has to be converted to LogonMachine* first.
void logon(void* backend) { logonWithResources(static_cast<LogonMachine*>(backend), "KPBDRC.MSG"); }
