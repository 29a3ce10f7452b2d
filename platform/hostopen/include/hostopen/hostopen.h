// hostopen: the toolset's host file dialogs over the window layer. The open, browse, get and
// save-as dialog for host members, library parts and local files (IFileQMWDialog, with a
// handler the dialog tells of the choice), its host object list form, the new-member dialog,
// the member properties dialog and the two settings dialogs of source types and file pattern
// associations. Every dialog is modal; a test answers it through corvel's TestResponder by the
// window ids below.
//
//   hostopen::IFileQMWDialog::Settings s;
//   s.setOpenDialog("", 0);
//   hostopen::IFileQMWDialog dialog(owner, &handler, s, hostopen::IFileQMWDialog::defaultStyle(), &parms);
//   dialog.setFileName("<SYS1>LIB/QRPGSRC(PAY01)");
//   dialog.showModally();
//   if (dialog.pressedOK()) use(dialog.fileName(0), dialog.sourceType());
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvel/window.h"

namespace corvel {
class IFrameWindow;
}

namespace hostopen {

// A dialog that cannot be made or shown.
class DialogError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The parameter block every dialog takes: a flag byte and a 16-bit value.
struct _OpnDlgParms {
  unsigned char flags[16];
  void set(unsigned char flag, std::uint16_t value) {
    for (unsigned char& b : flags) b = 0;
    flags[0] = flag;
    flags[1] = static_cast<unsigned char>(value & 0xFF);
    flags[2] = static_cast<unsigned char>(value >> 8);
  }
};

// ---- host objects --------------------------------------------------------------------------
struct HostObject {
  std::string system;   // the host's name
  std::string library;
  std::string name;
  std::string type;     // "*SRVPGM", "*BNDDIR", "*MODULE"
};

// Until the host list library serves the lists, the objects of the object list come from a
// source the program installs (a test installs a fixed list); without one the list is empty.
using HostObjectSource = std::function<std::vector<HostObject>(const std::vector<std::string>& types)>;
void setHostObjectSource(HostObjectSource source);

// The names in a chosen-objects text: of each blank-separated word the text after its first
// ">"; words without one are skipped.
std::vector<std::string> chosenObjectNames(const std::string& fileName);

class IFileQMWDialog;

// Told of the user's OK, in the order of its operations, while the dialog is still up; the
// dialog then closes. An operation answers true when it took care of the choice.
class IFileQMWDialogHandler {
 public:
  virtual ~IFileQMWDialogHandler();
  virtual bool processCancel(IFileQMWDialog& dialog);
  virtual bool processSelection(IFileQMWDialog& dialog);
  virtual bool processOK(IFileQMWDialog& dialog);
};

class IFileQMWDialog {
 public:
  class Settings {
   public:
    enum class Kind { objectList, open, openBrowse, get, saveAs };
    Settings& setOpenDialog(const std::string& title, unsigned long reserved);
    Settings& setOpenBrowseDialog(const std::string& title, unsigned long reserved);
    Settings& setGetDialog(const std::string& title, unsigned long reserved);
    Settings& setSaveAsDialog(const std::string& title, unsigned long reserved);
    // Library parts are not offered.
    Settings& setNoKVD(bool on = true);
    Settings& setFilePattern(const std::string& pattern);
    Settings& setObjectListDialog(const std::string& objectType, const std::string& reserved);
    Settings& addObjectType(const std::string& objectType, const std::string& reserved);

    Kind kind() const { return kind_; }
    const std::string& title() const { return title_; }
    bool noKVD() const { return noKVD_; }
    const std::string& filePattern() const { return pattern_; }
    const std::vector<std::string>& objectTypes() const { return types_; }

   private:
    Kind kind_ = Kind::objectList;
    std::string title_;
    bool noKVD_ = false;
    std::string pattern_ = "*";
    std::vector<std::string> types_;
  };
  enum Style : unsigned { singleSelection = 0, multiSelection = 1 };
  static Style defaultStyle() { return singleSelection; }

  // Window ids of the object list form and of its list.
  static constexpr unsigned long dialogId = 2100, listId = 2101;
  // Window ids of the file form: the frame, the name, the source type, the description, the
  // sequence-number box, the browse box, the file pattern shown.
  static constexpr unsigned long fileDialogId = 2110, nameId = 2111, sourceTypeId = 2112,
                                 descriptionId = 2113, sequenceId = 2114, browseId = 2115,
                                 patternId = 2116;

  // Raise DialogError when the dialog cannot be made.
  IFileQMWDialog(corvel::IWindow* owner, IFileQMWDialogHandler* handler, const Settings& settings,
                 unsigned style, _OpnDlgParms* parms);
  IFileQMWDialog(corvel::IWindow* owner, const Settings& settings, unsigned style, _OpnDlgParms* parms);
  ~IFileQMWDialog();
  IFileQMWDialog(const IFileQMWDialog&) = delete;
  IFileQMWDialog& operator=(const IFileQMWDialog&) = delete;

  // Runs the dialog modally; raises DialogError when it cannot be shown.
  void showModally();
  bool pressedOK() const { return ok_; }
  // Brings the dialog forward while it is shown.
  void setFocus();
  bool isShowing() const { return frame_ != nullptr; }

  IFileQMWDialog& setFileName(const std::string& name);
  // The file form: index 0 is the name. The object list form: the chosen objects as
  // blank-separated words "<SYSTEM>LIB/OBJECT" (the list shows them without the "<").
  std::string fileName(unsigned int index) const;
  std::string sourceType() const { return sourceType_; }
  IFileQMWDialog& setSourceType(const std::string& type);
  std::string descriptionText() const { return description_; }
  IFileQMWDialog& setDescriptionText(const std::string& text);
  // Nonzero: sequence numbers.
  int sequenceNumbers() const { return sequence_; }
  IFileQMWDialog& setSequenceNumbers(int on);
  // 1: browse.
  int browse() const { return browse_; }
  IFileQMWDialog& setBrowse(int on);
  const Settings& settings() const { return settings_; }

 private:
  friend struct FileFormHandler;
  void showObjectList();
  void showFileForm();
  void readFileForm();

  corvel::IWindow* owner_;
  IFileQMWDialogHandler* handler_;
  Settings settings_;
  unsigned style_;
  bool ok_ = false;
  std::vector<std::string> chosen_;
  std::string name_, sourceType_, description_;
  int sequence_ = 0, browse_ = 0;
  corvel::IFrameWindow* frame_ = nullptr;  // while shown
};

// The new member dialog: a source type and whether the member has sequence numbers.
class BsurNewDialog {
 public:
  static constexpr unsigned long dialogId = 2120, sourceTypeId = 2121, sequenceId = 2122;
  BsurNewDialog(corvel::IWindow* owner, _OpnDlgParms* parms, const std::string& sourceType,
                int sequenceNumbers);
  void showModally();
  bool pressedOK() const { return ok_; }
  std::string sourceType() const { return sourceType_; }
  bool sequenceNumbers() const { return sequence_; }

 private:
  corvel::IWindow* owner_;
  bool ok_ = false;
  std::string sourceType_;
  bool sequence_;
};

// A member's properties: four texts and a record length.
class PropDlgParms {
 public:
  PropDlgParms() = default;
  PropDlgParms(const std::string& sourceType, const std::string& description, const std::string& server,
               const std::string& name, std::uint16_t recordLength)
      : sourceType_(sourceType), description_(description), server_(server), name_(name),
        recordLength_(recordLength) {}
  const std::string& sourceType() const { return sourceType_; }
  const std::string& description() const { return description_; }
  const std::string& server() const { return server_; }
  const std::string& name() const { return name_; }
  std::uint16_t recordLength() const { return recordLength_; }
  PropDlgParms& setSourceType(const std::string& t) { sourceType_ = t; return *this; }
  PropDlgParms& setDescription(const std::string& d) { description_ = d; return *this; }
  PropDlgParms& setRecordLength(std::uint16_t n) { recordLength_ = n; return *this; }

 private:
  std::string sourceType_, description_, server_, name_;
  std::uint16_t recordLength_ = 0;
};

// The properties dialog: the server and name shown, source type, description and record
// length editable. A record length that is no number from 1 to 65535 keeps the old one.
class IPropertiesDialog {
 public:
  static constexpr unsigned long dialogId = 2130, sourceTypeId = 2131, descriptionId = 2132,
                                 recordLengthId = 2133, serverId = 2134, nameId = 2135;
  IPropertiesDialog(corvel::IWindow* owner, _OpnDlgParms* parms, const PropDlgParms& properties);
  void showModally();
  bool pressedOK() const { return ok_; }
  const PropDlgParms& properties() const { return properties_; }

 private:
  corvel::IWindow* owner_;
  bool ok_ = false;
  PropDlgParms properties_;
};

// The source types the file dialogs offer, kept by this library in its own settings file
// ("HOSTOPEN.INI" in the toolset's settings directory, section "Source types").
class BsurSourceTypesDialog {
 public:
  static constexpr unsigned long dialogId = 2140, listId = 2141, entryId = 2142, addId = 2143,
                                 removeId = 2144;
  BsurSourceTypesDialog(corvel::IWindow* owner, _OpnDlgParms* parms);
  void showModally();
  bool pressedOK() const { return ok_; }
  // The stored list, or the built-in one when none is stored.
  static std::vector<std::string> sourceTypes();

 private:
  corvel::IWindow* owner_;
  bool ok_ = false;
};

// The file pattern associations of section "LOCAL_PATTERN_ASSOC" of "ZRNCVANT.INI": local file
// patterns and their source types, one "pattern=type" line each in the list.
class BsurFilePatternsDialog {
 public:
  static constexpr unsigned long dialogId = 2150, listId = 2151, patternId = 2152, typeId = 2153,
                                 addId = 2154, removeId = 2155;
  BsurFilePatternsDialog(corvel::IWindow* owner, _OpnDlgParms* parms);
  void showModally();
  bool pressedOK() const { return ok_; }

 private:
  corvel::IWindow* owner_;
  bool ok_ = false;
};

}  // namespace hostopen
