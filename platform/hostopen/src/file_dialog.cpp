// The host file dialog: its file form (open, browse, get, save as) and its object list form.
#include "internal.h"

#include "corvel/event.h"

namespace hostopen {

namespace {
// The source lives in a function-local static, so it exists from the first use on, even if that
// use comes while other files are still initialising. All dialogs share this one source, and
// setHostObjectSource replaces it for all of them.
HostObjectSource& source() {
  static HostObjectSource s;
  return s;
}
}  // namespace

void setHostObjectSource(HostObjectSource s) { source() = std::move(s); }

// Takes apart the string that fileName builds for an object list: it splits at blanks and keeps
// what follows the first ">" of each word. "<S>L/A <S>L/B" gives "L/A" and "L/B". A word without
// ">" is dropped, and so are the empty words between doubled blanks.
std::vector<std::string> chosenObjectNames(const std::string& fileName) {
  std::vector<std::string> names;
  std::size_t pos = 0;
  while (pos < fileName.size()) {
    std::size_t end = fileName.find(' ', pos);
    if (end == std::string::npos) end = fileName.size();
    std::string word = fileName.substr(pos, end - pos);
    pos = end + 1;
    if (std::size_t gt = word.find('>'); gt != std::string::npos) names.push_back(word.substr(gt + 1));
  }
  return names;
}

IFileQMWDialogHandler::~IFileQMWDialogHandler() = default;
bool IFileQMWDialogHandler::processCancel(IFileQMWDialog&) { return false; }
bool IFileQMWDialogHandler::processSelection(IFileQMWDialog&) { return false; }
bool IFileQMWDialogHandler::processOK(IFileQMWDialog&) { return false; }

using Settings = IFileQMWDialog::Settings;

Settings& Settings::setOpenDialog(const std::string& title, unsigned long) {
  kind_ = Kind::open;
  title_ = title;
  return *this;
}
Settings& Settings::setOpenBrowseDialog(const std::string& title, unsigned long) {
  kind_ = Kind::openBrowse;
  title_ = title;
  return *this;
}
Settings& Settings::setGetDialog(const std::string& title, unsigned long) {
  kind_ = Kind::get;
  title_ = title;
  return *this;
}
Settings& Settings::setSaveAsDialog(const std::string& title, unsigned long) {
  kind_ = Kind::saveAs;
  title_ = title;
  return *this;
}
Settings& Settings::setNoKVD(bool on) {
  noKVD_ = on;
  return *this;
}
Settings& Settings::setFilePattern(const std::string& pattern) {
  pattern_ = pattern;
  return *this;
}
// Starts the type list anew, so this call has to come before addObjectType; types added earlier
// are lost.
Settings& Settings::setObjectListDialog(const std::string& type, const std::string&) {
  kind_ = Kind::objectList;
  types_.assign(1, type);
  return *this;
}
Settings& Settings::addObjectType(const std::string& type, const std::string&) {
  types_.push_back(type);
  return *this;
}

IFileQMWDialog::IFileQMWDialog(corvel::IWindow* owner, IFileQMWDialogHandler* handler,
                               const Settings& settings, unsigned style, _OpnDlgParms*)
    : owner_(owner), handler_(handler), settings_(settings), style_(style) {
  // The check comes before the rest of the body, so a requested failure leaves no dialog behind.
  detail::checkCreation("IFileQMWDialog");
  browse_ = settings.kind() == Settings::Kind::openBrowse ? 1 : 0;
}

// Delegating means checkCreation runs once for each construction, so either constructor uses up
// one requested failure and not two.
IFileQMWDialog::IFileQMWDialog(corvel::IWindow* owner, const Settings& settings, unsigned style,
                               _OpnDlgParms* parms)
    : IFileQMWDialog(owner, nullptr, settings, style, parms) {}

IFileQMWDialog::~IFileQMWDialog() = default;

IFileQMWDialog& IFileQMWDialog::setFileName(const std::string& name) {
  name_ = name;
  return *this;
}
IFileQMWDialog& IFileQMWDialog::setSourceType(const std::string& type) {
  sourceType_ = type;
  return *this;
}
IFileQMWDialog& IFileQMWDialog::setDescriptionText(const std::string& text) {
  description_ = text;
  return *this;
}
IFileQMWDialog& IFileQMWDialog::setSequenceNumbers(int on) {
  sequence_ = on;
  return *this;
}
IFileQMWDialog& IFileQMWDialog::setBrowse(int on) {
  browse_ = on;
  return *this;
}

// frame_ is set only during a modal run, so at other times this does nothing.
void IFileQMWDialog::setFocus() {
  if (frame_) frame_->activate();
}

// A DialogError from checkShow leaves ok_ and the answers of an earlier run as they were, because
// nothing is reset before it. After that, ok_ stays false until the run ends with OK.
void IFileQMWDialog::showModally() {
  detail::checkShow("IFileQMWDialog");
  ok_ = false;
  if (settings_.kind() == Settings::Kind::objectList)
    showObjectList();
  else
    showFileForm();
}

void IFileQMWDialog::showObjectList() {
  using namespace corvel;
  // The earlier choice goes before the list is shown, so after Cancel fileName(0) is empty. The
  // file form differs: there Cancel keeps the earlier values.
  chosen_.clear();
  std::vector<HostObject> objects;
  // With no source set the dialog still appears, with an empty list.
  if (source()) objects = source()(settings_.objectTypes());

  std::string title = "Host objects";
  for (const std::string& t : settings_.objectTypes()) title += " " + t;
  detail::Form form(title, dialogId, owner_);
  IListBox& list = form.list(listId, style_ & multiSelection);
  // An item reads "S>L/A", without the opening "<"; fileName puts that in front when it joins the
  // choices.
  for (const HostObject& o : objects) list.addAsLast(o.system + ">" + o.library + "/" + o.name);
  frame_ = &form.frame();
  bool ok = form.run();
  frame_ = nullptr;
  if (!ok) return;
  ok_ = true;
  // The selections can still be read after the run because the form and its list live until this
  // method returns.
  for (long i : list.selections()) chosen_.push_back(list.itemText(i));
}

// OK reads the form and tells the handler while the dialog is still up.
struct FileFormHandler : corvel::ICommandHandler {
  explicit FileFormHandler(IFileQMWDialog& d) : dialog(d) {}
  // Cancel is reported and then left unhandled, so the frame ends the run with id 2. For OK the
  // fields are copied first, so that the handler's two calls see the new values through the
  // dialog. The answers of the handler's methods are not used.
  bool command(corvel::ICommandEvent& e) override {
    if (e.commandId() == 2 && dialog.handler_) dialog.handler_->processCancel(dialog);
    if (e.commandId() != 1) return false;
    dialog.readFileForm();
    if (dialog.handler_) {
      dialog.handler_->processSelection(dialog);
      dialog.handler_->processOK(dialog);
    }
    // Returning true keeps the command from the frame's own handling, so the run has to be ended
    // here. The result must be 1, since Form::run takes that value alone as OK.
    dialog.frame_->dismiss(1);
    return true;
  }
  IFileQMWDialog& dialog;
};

void IFileQMWDialog::showFileForm() {
  using namespace corvel;
  std::string title = settings_.title();
  if (title.empty()) {
    switch (settings_.kind()) {
      case Settings::Kind::open: title = "Open"; break;
      case Settings::Kind::openBrowse: title = "Browse"; break;
      case Settings::Kind::get: title = "Get"; break;
      default: title = "Save As"; break;
    }
  }
  detail::Form form(title, fileDialogId, owner_);
  form.entry(nameId, settings_.noKVD() ? "Member or file:" : "Member, part or file:", name_);
  form.label(patternId, "Files of pattern:", settings_.filePattern());
  form.entry(sourceTypeId, "Source type:", sourceType_);
  form.entry(descriptionId, "Description:", description_);
  form.check(sequenceId, "Sequence numbers", sequence_ != 0);
  // Only the value 1 ticks this box, while any non-zero value ticks the one for sequence numbers.
  // After OK both are stored as 0 or 1.
  form.check(browseId, "Browse only", browse_ == 1);
  FileFormHandler handler(*this);
  handler.handleEventsFor(&form.frame());
  frame_ = &form.frame();
  ok_ = form.run();
  frame_ = nullptr;
  // The handler is detached while the frame still exists; it is declared after the form and so is
  // destroyed before it.
  handler.stopHandlingEventsFor(&form.frame());
}

// Works only while frame_ is set, which is why the handler calls it during the run. A control that
// is not found reads as an empty text or an unticked box.
void IFileQMWDialog::readFileForm() {
  using namespace corvel;
  auto text = [this](unsigned long id) {
    auto* e = dynamic_cast<IEntryField*>(frame_->windowWithId(id));
    return e ? e->text() : std::string();
  };
  auto checked = [this](unsigned long id) {
    auto* c = dynamic_cast<ICheckBox*>(frame_->windowWithId(id));
    return c && c->isSelected();
  };
  name_ = text(nameId);
  sourceType_ = text(sourceTypeId);
  description_ = text(descriptionId);
  sequence_ = checked(sequenceId) ? 1 : 0;
  browse_ = checked(browseId) ? 1 : 0;
}

// All the chosen objects come back in one string under index 0, and any other index gives an empty
// string. The choices "S>L/A" and "S>L/B" become "<S>L/A <S>L/B".
std::string IFileQMWDialog::fileName(unsigned int index) const {
  if (index != 0) return {};
  if (settings_.kind() != Settings::Kind::objectList) return name_;
  // Each chosen object opens with "<" before its system's name, as the host library writes
  // it; the RPG prompter reads the system name from behind that opening character.
  std::string names;
  for (const std::string& c : chosen_) {
    if (!names.empty()) names += ' ';
    names += '<';
    names += c;
  }
  return names;
}

}  // namespace hostopen
