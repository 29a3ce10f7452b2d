// Subcommands A, B, O, G, K, N, P and T: the host file dialogs over the current view's window,
// and the subcommand each choice leads to.
#include "vant.h"

#include "toolset/vantprofile.h"

#include <corvel/window.h>
#include <hostopen/hostopen.h>

#include <cstdint>
#include <memory>

namespace qxvant {
namespace {

using hostopen::IFileQMWDialog;

corvel::IWindow* ownerWindow(EditHandle* h) {
  auto handle = reinterpret_cast<std::uintptr_t>(owner(h));
  if (!handle) return nullptr;
  return corvel::IWindow::windowWithHandle(static_cast<corvel::IWindow::Handle>(handle));
}

void focusBack(EditHandle* h) {
  if (corvel::IWindow* w = ownerWindow(h)) w->setFocus();
}

// The parameter blocks of the file dialogs and of the member and settings dialogs.
hostopen::_OpnDlgParms fileParms, memberParms;
hostopen::_OpnDlgParms* parms(hostopen::_OpnDlgParms& p) {
  p.set(0, 6144);
  return &p;
}

// The name the open, get and save-as dialogs propose.
std::string initialName(const MemberRecord* r) {
  if (!r || std::string(r->localFile) == kUntitled) return {};
  if (r->flags & kLibraryPart) return "<" + std::string(r->server) + "/KVD>" + r->partName;
  if (r->host()) return "<" + std::string(r->server) + ">" + r->hostName;
  return r->localFile;
}

// " -X value" as the open's command line reads it back. A typed value that begins with a dash
// would read as an option of its own (and go on to the editor's load): it is joined to its
// option instead.
std::string valueOption(const char* option, const std::string& value) {
  if (!value.empty() && value[0] == '-') return " " + quotedWord(std::string(option) + "=" + value);
  return std::string(" ") + option + " " + quotedWord(value);
}

int openChoice(EditHandle* h, const IFileQMWDialog& d) {
  std::string name = d.fileName(0);
  if (name.empty()) return 0;
  std::string parms = "L " + quotedWord(name);
  if (!d.sourceType().empty()) parms += valueOption("-ST", d.sourceType());
  if (!d.descriptionText().empty()) parms += valueOption("-D", d.descriptionText());
  parms += std::string(" -N ") + (d.sequenceNumbers() ? "Y" : "N");
  if (d.browse() == 1) parms += " -V";
  return openMember(h, parms);
}

// The open dialog's handler: it opens the choice while the dialog is still up, so that the
// step after OK knows it ran.
struct OpenHandler : hostopen::IFileQMWDialogHandler {
  bool processSelection(IFileQMWDialog& d) override {
    ran = true;
    // Called from the dialog's event handling: an open that fails ends here, as the entry ends
    // any subcommand that fails so.
    try {
      result = openChoice(handle, d);
    } catch (const std::exception&) {
      result = -6;
    }
    return true;
  }
  EditHandle* handle = nullptr;
  bool ran = false;
  int result = 0;
};
OpenHandler openHandler;
std::unique_ptr<IFileQMWDialog> openDialog;
bool showing = false;

// Shows the open dialog once; false when it could not be shown.
bool showOpen(EditHandle* h, bool browse, const std::string& name, int& result) {
  if (openDialog) {
    openDialog->setBrowse(browse ? 1 : 0);
  } else {
    IFileQMWDialog::Settings s;
    if (browse)
      s.setOpenBrowseDialog("", 0);
    else
      s.setOpenDialog("", 0);
    try {
      openDialog = std::make_unique<IFileQMWDialog>(ownerWindow(h), &openHandler, s,
                                                    IFileQMWDialog::defaultStyle(), parms(fileParms));
    } catch (const std::exception&) {
      result = 1;
      return true;
    }
  }
  openDialog->setFileName(name);
  openHandler.ran = false;
  openHandler.result = 0;
  showing = true;
  try {
    openDialog->showModally();
  } catch (const std::exception&) {
    showing = false;
    return false;
  }
  showing = false;
  focusBack(h);
  result = 0;
  if (openDialog->pressedOK()) result = openHandler.ran ? openHandler.result : openChoice(h, *openDialog);
  return true;
}

int openOrBrowse(EditHandle* h, bool browse) {
  if (showing) {
    if (openDialog) openDialog->setFocus();
    return 1;
  }
  openHandler.handle = h;
  const std::string name = initialName(recordOf(h));
  int result = 0;
  if (showOpen(h, browse, name, result)) return result;
  // One more try with a new dialog.
  openDialog.reset();
  if (showOpen(h, browse, name, result)) return result;
  openDialog.reset();
  return 1;
}

int getMember(EditHandle* h) {
  if (showing) return 1;
  IFileQMWDialog::Settings s;
  s.setGetDialog("", 0);
  std::unique_ptr<IFileQMWDialog> d;
  try {
    d = std::make_unique<IFileQMWDialog>(ownerWindow(h), s, IFileQMWDialog::defaultStyle(), parms(fileParms));
    d->setFileName(initialName(recordOf(h)));
    showing = true;
    d->showModally();
  } catch (const std::exception&) {
    showing = false;
    return 1;
  }
  showing = false;
  focusBack(h);
  if (!d->pressedOK()) return 0;
  std::string parms = "I " + quotedWord(d->fileName(0));
  if (d->sequenceNumbers()) parms += " -PF 999999XXXXXX";
  return insertMember(h, parms);
}

// The first local file pattern with a dot that LOCAL_PATTERN_ASSOC gives the source type.
std::string patternFor(const std::string& sourceType) {
  try {
    VANTProfile p(kAppSettings, kSettingsFile);
    for (const std::string& key : p.keys("LOCAL_PATTERN_ASSOC"))
      if (p.elementWithKey(key, "LOCAL_PATTERN_ASSOC") == sourceType && matches("*.*", key)) return key;
  } catch (const std::exception&) {
  }
  return "*";
}

int saveAs(EditHandle* h) {
  MemberRecord* r = recordOf(h);
  if (r && std::string(r->localFile) == kUntitled) r = nullptr;
  IFileQMWDialog::Settings s;
  s.setSaveAsDialog("", 0);
  s.setNoKVD();
  if (r && r->host()) s.setFilePattern(patternFor(r->sourceType));
  std::unique_ptr<IFileQMWDialog> d;
  try {
    d = std::make_unique<IFileQMWDialog>(ownerWindow(h), s, IFileQMWDialog::defaultStyle(), parms(fileParms));
    if (r && !(r->flags & kLibraryPart)) d->setFileName(initialName(r));
    if (r) d->setDescriptionText(trim(r->description));
    d->showModally();
  } catch (const std::exception&) {
    return 1;
  }
  focusBack(h);
  if (!d->pressedOK()) return 0;
  // R takes the rest of its text as the new name: no quotes.
  if (renameDocument(h, "R " + d->fileName(0)) != 0) return 0;
  if (MemberRecord* now = recordOf(h)) setField(now->description, d->descriptionText());
  return saveDocument(h, "S ");
}

int newMember(EditHandle* h) {
  MemberRecord* r = recordOf(h);
  std::unique_ptr<hostopen::BsurNewDialog> d;
  try {
    d = std::make_unique<hostopen::BsurNewDialog>(ownerWindow(h), parms(memberParms), r ? r->sourceType : "",
                                                  r ? (r->sequenced() ? 1 : 0) : 1);
    d->showModally();
  } catch (const std::exception&) {
    return 1;
  }
  focusBack(h);
  if (!d->pressedOK()) return 0;
  std::string parms = "L";
  if (!d->sourceType().empty()) parms += valueOption("-ST", d->sourceType());
  // The option takes a value: without one it would read as no sequence numbers.
  if (d->sequenceNumbers()) parms += " -N Y";
  return openMember(h, parms);
}

int properties(EditHandle* h) {
  MemberRecord* r = recordOf(h);
  if (!r) return 0;
  std::string name = (r->flags & kLibraryPart) ? r->partName : r->host() ? r->hostName : r->localFile;
  hostopen::PropDlgParms given(r->sourceType, trim(r->description), r->server, name,
                               static_cast<std::uint16_t>(r->recordLength));
  std::unique_ptr<hostopen::IPropertiesDialog> d;
  try {
    d = std::make_unique<hostopen::IPropertiesDialog>(ownerWindow(h), parms(fileParms), given);
    d->showModally();
  } catch (const std::exception&) {
    return 1;
  }
  focusBack(h);
  if (!d->pressedOK()) return 0;
  const hostopen::PropDlgParms& p = d->properties();
  setField(r->sourceType, p.sourceType());
  setField(r->description, trim(p.description()));
  if (p.recordLength() < 2500) r->recordLength = p.recordLength();
  const int reserve = r->sequenced() ? 12 : 0;
  if (!r->browse() && r->recordLength > reserve)
    command(h, "QLQUIL", "SET TEXTLIMIT " + std::to_string(r->recordLength - reserve));
  return 0;
}

template <class Dialog>
int settingsDialog(EditHandle* h) {
  try {
    Dialog d(ownerWindow(h), parms(memberParms));
    d.showModally();
  } catch (const std::exception&) {
    return 1;
  }
  focusBack(h);
  return 0;
}

}  // namespace

int dialog(EditHandle* h, char letter) {
  switch (letter) {
    case 'A': return settingsDialog<hostopen::BsurFilePatternsDialog>(h);
    case 'T': return settingsDialog<hostopen::BsurSourceTypesDialog>(h);
    case 'B': return openOrBrowse(h, true);
    case 'O': return openOrBrowse(h, false);
    case 'G': return getMember(h);
    case 'K': return saveAs(h);
    case 'N': return newMember(h);
    case 'P': return properties(h);
    default: return 0;
  }
}

void forgetOpenDialog() {
  if (!showing) openDialog.reset();
}

}  // namespace qxvant
