// The file dialogs: the platform's file dialog with the editor's own options under it for Open,
// Get and Save As, the document options dialog for New and Change-profiles, and the command
// lines they issue.
#include "dialogs/file_dialogs.h"

#include "dialogs/dialog_owner.h"

#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "files/profiles.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"
#include "window/dispatch.h"
#include "window/system.h"

#include <corvel/dialogs.h>
#include <corvel/application.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {
constexpr unsigned long kFirstBox = 1713, kSecondBox = 1714, kTypeCombo = 1715, kLineEndCombo = 1716,
                        kTypeBox = 1717;
// These texts are shown in the box, stored in FileDialogOptions::lineEnd and written after /LB, so
// they must agree with the ones initFileDialogOptions() copies, or locateText() finds no entry.
// The longest may have four characters, as lineEnd holds five with the terminator.
const char* const kLineEnds[] = {"DOS", "CRLF", "UNIX", "LF"};

// Profile stages of a document that the options switch.
enum : uint32_t { STAGE_TYPE = 0x01, STAGE_SYS = 0x08, STAGE_GENERAL = 0x10 };

// Cuts the text to size - 1 characters and terminates it, so a long document type or path cannot
// run over its fixed array.
void copyText(char* out, size_t size, const std::string& text) {
  std::snprintf(out, size, "%s", text.c_str());
}

// Only `name` is folded, so `tail` has to be passed in lower case. The cast to unsigned char keeps
// tolower() defined for bytes above 127.
bool endsWithCaseless(const std::string& name, const std::string& tail) {
  if (name.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - tail.size() + i])) != tail[i])
      return false;
  return true;
}
}  // namespace

// The static starts zeroed, and its size of 0 tells initFileDialogOptions() that the defaults are
// still to be set. The dialogs write to it only after they were confirmed.
FileDialogOptions& rememberedfiledialogoptions() {
  static FileDialogOptions remembered{};
  return remembered;
}

// Fills a copy, so a cancelled dialog leaves the remembered choices alone. Without a document the
// remembered profile flags and line end stand; with one its line end replaces them, and for
// FDM_OPEN its profile stages as well.
void initFileDialogOptions(FileDialogOptions& options, DocView* view, int mode) {
  FileDialogOptions& r = rememberedfiledialogoptions();
  if (r.size == 0) {
    r = FileDialogOptions{};
    r.size = sizeof r;
    copyText(r.lineEnd, sizeof r.lineEnd, "DOS");
    r.flags = FDO_SETNAME;
  }
  options = r;
  // "As shown" is not carried from one dialog to the next: remembered flags of 0x18 start the new
  // dialog with 0x08.
  options.flags &= static_cast<uint8_t>(~FDO_ASSHOWN);
  options.mode = mode;
  if (!view || !view->document) return;
  Document* d = view->document;
  if (mode == FDM_OPEN) {
    // `on` clears the bit here, because the flags say "do not run" while the stage bits say that a
    // profile is to run. Stages of 0x09 (type and system) clear FDO_NOTYPEPROFILES and
    // FDO_NOSYSPROFILE and set FDO_NOUSERPROFILE.
    auto flag = [&](uint8_t bit, bool on) {
      options.flags = static_cast<uint8_t>(on ? options.flags & ~bit : options.flags | bit);
    };
    flag(FDO_NOSYSPROFILE, d->profileStages & STAGE_SYS);
    flag(FDO_NOUSERPROFILE, d->profileStages & STAGE_GENERAL);
    flag(FDO_NOTYPEPROFILES, d->profileStages & STAGE_TYPE);
  }
  switch (d->lineBreakMode) {
    case 2: copyText(options.lineEnd, sizeof options.lineEnd, "CRLF"); break;
    case 3: copyText(options.lineEnd, sizeof options.lineEnd, "UNIX"); break;
    case 4: copyText(options.lineEnd, sizeof options.lineEnd, "LF"); break;
    default: copyText(options.lineEnd, sizeof options.lineEnd, "DOS"); break;
  }
}

// Every switch before /LB brings its own trailing blank, so the pieces can be joined in any
// combination. For FDM_OPEN with flags 0x02, type "c" and line end "LF" the text grows by "/NP /DT
// c /LB LF". FDM_GET gets the /LB part alone.
void appendFileSwitches(const FileDialogOptions& o, std::string& text, int mode) {
  if (mode == FDM_OPEN) {
    if (o.flags & FDO_NOSYSPROFILE) text += "/NS ";
    if (o.flags & FDO_NOUSERPROFILE) text += "/NP ";
    if (o.flags & FDO_NOTYPEPROFILES)
      text += "/AS ";
    else if (o.documentType[0])
      text += std::string("/DT ") + o.documentType + " ";
  } else if (mode == FDM_SAVEAS) {
    // The two boxes can both be ticked; /AS then wins and /SN is left out.
    if (o.flags & FDO_ASSHOWN)
      text += "/AS ";
    else if (o.flags & FDO_SETNAME)
      text += "/SN ";
    text += "/O ";
  }
  text += std::string("/LB ") + o.lineEnd;
}

// Types come in the order of the directories on the path and, within one, in the order readdir()
// gives them; nothing is sorted. A null path gives an empty list, and a directory that cannot be
// opened is passed over.
std::vector<std::string> documenttypes(const char* editorPath) {
  std::vector<std::string> types;
  if (!editorPath) return types;
  std::string list = editorPath;
  // The editor path keeps the separator its source used, as the lookup along it does.
  char separator = list.find(';') != std::string::npos ? ';' : ':';
  size_t at = 0;
  // `at` ends one past the size, which stops the loop: "a;b" gives "a" from 0, "b" from 2, then
  // `at` is 4. A separator at the end yields one more, empty, piece, which is skipped.
  while (at <= list.size()) {
    size_t end = list.find(separator, at);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(at, end - at);
    at = end + 1;
    if (dir.empty()) continue;
    for (char& c : dir)
      if (c == '\\') c = '/';
    if (DIR* d = ::opendir(dir.c_str())) {
      while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name.empty() || name[0] == '.') continue;  // hidden
        // "*.ql?": a dot, "ql" and one more character at the end.
        if (name.size() < 5 || name[name.size() - 4] != '.' ||
            !endsWithCaseless(name.substr(0, name.size() - 1), ".ql"))
          continue;
        // stat() follows symbolic links, so a link to a regular file counts, while directories and
        // dangling links do not.
        struct stat st;
        std::string full = dir + (dir.back() == '/' ? "" : "/") + name;
        if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Folded only after stat(), which needs the name as it is spelled on disk where file names
        // are case-sensitive.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The test above lets any last character through; this one keeps two of them. "C.QLU"
        // becomes type "c", "c.qll" adds nothing after it since "c" is already listed, and "c.qlx"
        // is dropped.
        if (name.back() != 'l' && name.back() != 'u') continue;
        std::string type = name.substr(0, name.size() - 4);
        if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
      }
      ::closedir(d);
    }
  }
  return types;
}

// ---- the controls shared by the platform dialog's pane and the options dialog ------------------
class FileOptionControls : public corvel::ISelectHandler {
 public:
  // `firstEntry`: the type box starts with resource text 1726 (Open).
  FileOptionControls(corvel::IMultiCellCanvas* grid, int mode, bool firstEntry,
                     const FileDialogOptions& o)
      : mode_(mode), firstEntry_(firstEntry) {
    using namespace corvel;
    IWindow* parent = grid;
    bool open = mode == FDM_OPEN;
    unsigned long row = 1;
    // FDM_GET has neither check box, so its line-end row moves up to row 1. The two boxes stand
    // for different flags in the two other modes, and read() has to pair them in the same way.
    if (open || mode == FDM_SAVEAS) {
      first_ = std::make_unique<ICheckBox>(kFirstBox, parent, parent);
      second_ = std::make_unique<ICheckBox>(kSecondBox, parent, parent);
      if (open) {
        first_->setText(quilrestext(1732));
        second_->setText(quilrestext(1731));
        // The boxes offer to run a profile while the flags forbid it, hence the negation here and
        // again in read().
        first_->select(!(o.flags & FDO_NOSYSPROFILE));
        second_->select(!(o.flags & FDO_NOUSERPROFILE));
      } else {
        first_->setText(quilrestext(1725));
        second_->setText(quilrestext(1724));
        first_->select(o.flags & FDO_ASSHOWN);
        second_->select(o.flags & FDO_SETNAME);
      }
      grid->addToCell(first_.get(), 1, row++, 2);
      grid->addToCell(second_.get(), 1, row++, 2);
    }
    if (open) {
      typeBox_ = std::make_unique<ICheckBox>(kTypeBox, parent, parent);
      typeBox_->setText(quilrestext(1730));
      typeBox_->select(!(o.flags & FDO_NOTYPEPROFILES));
      types_ = std::make_unique<IComboBox>(kTypeCombo, parent, parent, IRectangle(),
                                           IWindow::visible | IWindow::tabStop |
                                               IComboBox::readOnlyDropDownType);
      if (firstEntry_) types_->addAsLast(quilrestext(1726));
      for (const std::string& t : documenttypes(rp ? rp->libraryPath : nullptr))
        types_->addAsLast(t);
      // With the extra first entry that entry is always proposed, whatever type the options hold.
      // Otherwise the type in the options is looked up, and one that is not in the list leaves the
      // box without a selection, which read() takes as no type.
      if (firstEntry_) {
        types_->select(0);
      } else if (long at = types_->locateText(o.documentType); at != IComboBox::notFound) {
        types_->select(at);
      }
      // The list follows its check box from the start; selected() keeps the two in step
      // afterwards.
      types_->enable(typeBox_->isSelected());
      grid->addToCell(typeBox_.get(), 1, row);
      grid->addToCell(types_.get(), 2, row++);
      handleEventsFor(typeBox_.get());
    }
    label_ = std::make_unique<IStaticText>(kLabelId, parent, parent);
    label_->setText(quilrestext(1729));
    lineEnds_ = std::make_unique<IComboBox>(kLineEndCombo, parent, parent, IRectangle(),
                                            IWindow::visible | IWindow::tabStop |
                                                IComboBox::readOnlyDropDownType);
    for (const char* e : kLineEnds) lineEnds_->addAsLast(e);
    if (long at = lineEnds_->locateText(o.lineEnd); at != IComboBox::notFound) lineEnds_->select(at);
    grid->addToCell(label_.get(), 1, row);
    grid->addToCell(lineEnds_.get(), 2, row);
  }
  // The handler is taken off while the check box still exists; the members are destroyed only
  // after this body.
  ~FileOptionControls() override {
    if (typeBox_) stopHandlingEventsFor(typeBox_.get());
  }

  // Writes the state of the controls into `o`; flags that belong to the other modes keep their
  // values. With `typeWhateverTheBox` the type is stored even if its box is not ticked; without it
  // the type already in `o` stays. In both cases FDO_NOTYPEPROFILES makes appendFileSwitches()
  // write /AS instead of /DT.
  void read(FileDialogOptions& o, bool typeWhateverTheBox) const {
    auto flag = [&](uint8_t bit, bool on) {
      o.flags = static_cast<uint8_t>(on ? o.flags | bit : o.flags & ~bit);
    };
    if (mode_ == FDM_OPEN) {
      flag(FDO_NOSYSPROFILE, !first_->isSelected());
      flag(FDO_NOUSERPROFILE, !second_->isSelected());
      flag(FDO_NOTYPEPROFILES, !typeBox_->isSelected());
      if (typeWhateverTheBox || typeBox_->isSelected()) {
        long at = types_->selection();
        std::string type;
        // Entry 0 is no type name when the list starts with the resource text, so it is stored as
        // an empty type and no /DT is written.
        if (at != corvel::IComboBox::notFound && !(firstEntry_ && at == 0)) type = types_->itemText(at);
        copyText(o.documentType, sizeof o.documentType, type);
      }
    } else if (mode_ == FDM_SAVEAS) {
      flag(FDO_ASSHOWN, first_->isSelected());
      flag(FDO_SETNAME, second_->isSelected());
    }
    // Without a selection the former line end is kept, so /LB still has a value.
    if (long at = lineEnds_->selection(); at != corvel::IComboBox::notFound)
      copyText(o.lineEnd, sizeof o.lineEnd, lineEnds_->itemText(at));
  }

  void hideLineEnd() {
    label_->hide();
    lineEnds_->hide();
  }
  corvel::ICheckBox* typeBox() const { return typeBox_.get(); }
  corvel::IComboBox* types() const { return types_.get(); }

 protected:
  bool selected(corvel::IControlEvent& e) override {
    if (e.controlId() != kTypeBox || !types_) return false;
    types_->enable(typeBox_->isSelected());
    return false;
  }

 private:
  int mode_;
  bool firstEntry_;
  std::unique_ptr<corvel::ICheckBox> first_, second_, typeBox_;
  std::unique_ptr<corvel::IComboBox> types_, lineEnds_;
  std::unique_ptr<corvel::IStaticText> label_;
};

// ---- the platform file dialog's pane ------------------------------------------------------------
FileDialogHandler::FileDialogHandler(FileDialogOptions& options, int mode)
    : options_(options), mode_(mode) {}

// The controls were made with the pane as their parent, so they go first.
FileDialogHandler::~FileDialogHandler() {
  boxes_.reset();
  pane_.reset();
}

// The pane has no parent or owner yet; it is handed to the platform dialog in the settings. This
// object keeps the ownership, so it has to live until the dialog has closed and readControls() has
// run.
corvel::IWindow* FileDialogHandler::addControls() {
  unsigned long id = mode_ == FDM_GET ? 1201 : mode_ == FDM_SAVEAS ? 1800 : 1200;
  pane_ = std::make_unique<corvel::IMultiCellCanvas>(id, nullptr, nullptr);
  boxes_ = std::make_unique<FileOptionControls>(pane_.get(), mode_, mode_ == FDM_OPEN,
                                                options_);
  return pane_.get();
}

void FileDialogHandler::readControls() {
  if (boxes_) boxes_->read(options_, false);
}

// Takes the options for the view, shows the platform dialog with the extra pane, and issues one
// command line for each chosen file. A view that is no longer alive is treated as no view.
int showFileDialog(DocView* view, int mode) {
  if (mode != FDM_OPEN && mode != FDM_GET && mode != FDM_SAVEAS) return 0;
  if (view && !lexviewalive(view)) view = nullptr;
  FileDialogOptions options;
  initFileDialogOptions(options, view, mode);

  // The dialog starts where the last chosen file lay, offering its name; the process's own
  // current directory is left alone, so nothing needs restoring before the commands run.
  corvel::IFileDialog::Settings settings;
  std::string last = rp ? rp->fileDialogPath : "";
  for (char& c : last)
    if (c == '\\') c = '/';
  size_t slash = last.rfind('/');
  // "/tmp/a.c" splits into the directory "/tmp" and the name "a.c". For "/a.c" the slash is at 0
  // and substr() would give an empty directory, so the root is named outright. A path without a
  // slash is all file name.
  if (slash != std::string::npos) {
    settings.directory = slash == 0 ? "/" : last.substr(0, slash);
    settings.fileName = last.substr(slash + 1);
  } else {
    settings.fileName = last;
  }
  const char* word = "QL ";
  if (mode == FDM_OPEN) {
    settings.multipleSelection = true;
  } else if (mode == FDM_GET) {
    word = "GET ";
    settings.title = quilrestext(1727);
  } else {
    word = "SAVE ";
    settings.save = true;
  }

  FileDialogHandler handler(options, mode);
  settings.pane = handler.addControls();
  corvel::IWindow* owner = dialogowner(view).window;
  std::vector<std::string> chosen;
  bool confirmed;
  try {
    confirmed = corvel::IFileDialog::show(owner, settings, chosen);
  } catch (const corvel::IException&) {
    confirmed = corvel::IFileDialog::show(owner, settings, chosen);
  }
  if (!confirmed || chosen.empty()) return 1;
  // Read only after the confirmation, and before the handler with its controls goes out of scope.
  handler.readControls();

  bool ring = rp && (rp->flags2 & ROOT2_RING);
  for (size_t i = 0; i < chosen.size(); ++i) {
    std::string name = chosen[i];
    // One trailing dot is dropped, so "notes." is passed on as "notes".
    if (!name.empty() && name.back() == '.') name.pop_back();
    // A Save As line comes out as: SAVE "/tmp/a.c" /SN /O /LB DOS. The quotes keep a name with
    // blanks in one piece.
    std::string line = std::string(word) + "\"" + name + "\" ";
    appendFileSwitches(options, line, mode);
    int32_t wasHidden = loadHidden;
    // Of several files in a ring each but the last is loaded with loadHidden set: of three, the
    // first two. The former value is put back after each command, so the setting does not reach
    // later loads.
    if (ring && i + 1 < chosen.size()) loadHidden = 1;
    // The command for an earlier file may have closed the view, so it is tested again on each
    // pass.
    qlqli(view && lexviewalive(view) ? view : nullptr, line.c_str());
    loadHidden = wasHidden;
  }
  // Reached only after a confirmed dialog. The first chosen file gives the next dialog its
  // directory and name.
  rememberedfiledialogoptions() = options;
  if (rp) copyText(rp->fileDialogPath, sizeof rp->fileDialogPath, chosen.front());
  return 0;
}

// ---- New and Change-profiles ----------------------------------------------------------------------
DocumentOptionsDialog::DocumentOptionsDialog(corvel::IWindow* owner, FileDialogOptions& options,
                                             unsigned long id, unsigned long titleId,
                                             unsigned long okTextId)
    : EditorDialog(id, titleId, owner), options_(options), okTextId_(okTextId) {
  // A control that cannot be made leaves the dialog as far as it was built.
  try {
    // The order matters: the other two steps use the controls that createControls() makes. Called
    // from the constructor, these virtual calls reach this class's own versions.
    createControls();
    loadValues();
    prepare();
  } catch (const corvel::IException&) {
  }
}

DocumentOptionsDialog::~DocumentOptionsDialog() {
  boxes_.reset();
  buttons_.reset();
}

// The option controls take rows 1 to 4 in FDM_OPEN mode, so the buttons in row 6 leave a row free.
// The list has no extra first entry here; each of its entries is a document type.
void DocumentOptionsDialog::createControls() {
  boxes_ = std::make_unique<FileOptionControls>(clientCanvas(), FDM_OPEN, false, options_);
  buttons_ = std::make_unique<ButtonRow>(clientCanvas(), DLG_STANDARD, okTextId_);
  clientCanvas()->addToCell(buttons_.get(), 1, 6, 2);
}

void DocumentOptionsDialog::loadValues() {
  boxes_->types()->enable(!(options_.flags & FDO_NOTYPEPROFILES));
  // The hidden box keeps its selection, so readValues() gives back the same line end.
  if (id() == 1718) boxes_->hideLineEnd();
  finishLoad(buttons_.get());
}

// The focus goes to the type list unless it is disabled; then the check box that enables it gets
// it.
void DocumentOptionsDialog::prepare() {
  if (options_.flags & FDO_NOTYPEPROFILES)
    boxes_->typeBox()->setFocus();
  else
    boxes_->types()->setFocus();
}

// Passing true keeps the chosen type in the options even when type profiles are switched off.
void DocumentOptionsDialog::readValues() { boxes_->read(options_, true); }

bool DocumentOptionsDialog::ok(corvel::ICommandEvent&) {
  readValues();
  dismiss(1);
  return true;
}

namespace {
// Asks for the options of New (1710) or Change-profiles (1718), the document's current type
// proposed: 1 confirmed, 2 not, 0 without an owner window (after message 554).
int askDocumentOptions(FileDialogOptions& options, DocView* view, unsigned long id,
                       unsigned long titleId, unsigned long okTextId) {
  initFileDialogOptions(options, view, FDM_OPEN);
  const char* type = view && view->document ? view->document->docType : nullptr;
  // Replaces the remembered type by the document's own; a null or blank one becomes empty, so that
  // no type is proposed.
  copyText(options.documentType, sizeof options.documentType, type && !allblnk(type) ? type : "");
  DialogOwner owner = dialogowner(view);
  if (!owner.exists) {
    const char* ins[] = {"no owner window"};
    QulShowMsg(view, 554, 1, ins, QUL_MB_OK, nullptr);
    return 0;
  }
  DocumentOptionsDialog dialog(owner.window, options, id, titleId, okTextId);
  return dialog.showModally() == 1 ? 1 : 2;
}
}  // namespace

// The command line is built like that of Open, from the same switches, but with an empty name
// between the quotes.
int showNewDialog(DocView* view) {
  if (view && !lexviewalive(view)) view = nullptr;
  FileDialogOptions options;
  int asked = askDocumentOptions(options, view, 1710, 1733, 1728);
  // 0 means that message 554 was already shown, so only a dialog that was not confirmed answers 1.
  if (asked != 1) return asked == 0 ? 0 : 1;
  std::string line = "QL \"\" ";
  appendFileSwitches(options, line, FDM_OPEN);
  // The view may have gone while the dialog was up, so it is tested once more before it is used.
  qlqli(view && lexviewalive(view) ? view : nullptr, line.c_str());
  rememberedfiledialogoptions() = options;
  return 0;
}

// Issues no command line: it resets the document, sets its stage bits and type name from the
// options, and lets qulprofiles() run on them. The view is tested after the modal dialog and again
// after lexdocdefaults(), as `d` may be used only while it lives.
int showChangeProfileDialog(DocView* view) {
  if (!view || !lexviewalive(view)) return 0;
  FileDialogOptions options;
  int asked = askDocumentOptions(options, view, 1718, 1764, 50);
  if (asked == 0) return 0;
  if (asked != 1 || !lexviewalive(view)) return 1;
  Document* d = view->document;
  // Back to the state before any profile ran, then the chosen profiles again.
  lexdocdefaults(view, 0);
  if (!lexviewalive(view)) return 0;
  // The three stage bits are rebuilt from the flags and other bits stay. Stages of 0x19 with only
  // FDO_NOUSERPROFILE set are cleared to 0, then become 0x08 | 0x01 = 0x09.
  uint32_t stages = d->profileStages & ~(STAGE_SYS | STAGE_GENERAL | STAGE_TYPE);
  if (!(options.flags & FDO_NOSYSPROFILE)) stages |= STAGE_SYS;
  if (!(options.flags & FDO_NOUSERPROFILE)) stages |= STAGE_GENERAL;
  if (!(options.flags & FDO_NOTYPEPROFILES)) stages |= STAGE_TYPE;
  d->profileStages = stages;
  if ((stages & STAGE_TYPE) && options.documentType[0]) {
    // The old name is freed only once the copy exists, so a failed allocation leaves the document
    // with its former type.
    if (char* copy = lexstrdup(options.documentType)) {
      std::free(d->profileName);
      d->profileName = copy;
    }
  }
  qulprofiles(view);
  rememberedfiledialogoptions() = options;
  return 0;
}

// The dispatcher finds the dialogs by their numbers.
namespace {
int openDialog(DocView* v, void*) { return showFileDialog(v, FDM_OPEN); }
int getDialog(DocView* v, void*) { return showFileDialog(v, FDM_GET); }
int saveAsDialog(DocView* v, void*) { return showFileDialog(v, FDM_SAVEAS); }
int newDialog(DocView* v, void*) { return showNewDialog(v); }
int changeProfileDialog(DocView* v, void*) { return showChangeProfileDialog(v); }
// The initialiser runs during static initialisation, so the numbers are known without a call from
// elsewhere. The small functions above adapt the dialogs to the dispatcher's signature and ignore
// its second argument.
const bool g_registered = [] {
  setdialogfunction(4001, newDialog);
  setdialogfunction(4002, openDialog);
  setdialogfunction(4005, getDialog);
  setdialogfunction(4008, saveAsDialog);
  setdialogfunction(4202, changeProfileDialog);
  return true;
}();
}  // namespace
