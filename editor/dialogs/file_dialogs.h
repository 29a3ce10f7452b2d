#pragma once
// The Open, Get, Save As, New and Change-profiles dialogs: each turns a choice of files and
// document options into QL, GET or SAVE command lines, or reruns a document's profiles. All of
// them work on one remembered set of options, so a choice is offered again in the next one.
#include "dialogs/dialog_base.h"
#include "quiledit/records.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Flags of the file dialog options.
enum : uint8_t {
  FDO_NOSYSPROFILE = 0x01, FDO_NOUSERPROFILE = 0x02, FDO_NOTYPEPROFILES = 0x04,
  FDO_SETNAME = 0x08, FDO_ASSHOWN = 0x10,
};
// Modes: open (also new and change-profiles), get, save as.
enum : int32_t { FDM_OPEN = 0, FDM_GET = 1, FDM_SAVEAS = 3 };

struct FileDialogOptions {
  uint16_t size;  // 0 until first initialised
  int32_t mode;
  uint8_t flags;
  char lineEnd[5];         // "DOS", "CRLF", "UNIX" or "LF"
  char documentType[23];   // for "/DT"; empty for none
};

// The process-wide remembered options (uninitialised until a dialog first runs).
FileDialogOptions& rememberedfiledialogoptions();
// A local copy of the remembered options for the view's document and the mode.
void initFileDialogOptions(FileDialogOptions& options, DocView* view, int mode);
// Appends the QL or SAVE switches of the options for the mode to `text`.
void appendFileSwitches(const FileDialogOptions& options, std::string& text, int mode);

// The entries of the document-type box: the names of the "*.ql?" files along the editor path
// whose extension ends in "l" or "u", lower case, without their extension, each once.
std::vector<std::string> documenttypes(const char* editorPath);

// 0 confirmed (the commands ran), 1 cancelled; 0 at once for a mode other than 0, 1 and 3.
int showFileDialog(DocView* view, int mode);
// 0 after the command ran (or after message 554 without an owner window), 1 cancelled.
int showNewDialog(DocView* view);
// 0 without a view, after message 554 without an owner, or after the profiles ran; 1 cancelled.
int showChangeProfileDialog(DocView* view);

class FileOptionControls;

// The controls the editor adds to the platform file dialog, on a pane of their own.
class FileDialogHandler {
 public:
  FileDialogHandler(FileDialogOptions& options, int mode);
  ~FileDialogHandler();
  // Builds the pane with the controls of the mode; answers it for the platform dialog.
  corvel::IWindow* addControls();
  // Reads the controls back into the options once the user confirmed.
  void readControls();
  corvel::IWindow* pane() const { return pane_.get(); }

 private:
  FileDialogOptions& options_;
  int mode_;
  std::unique_ptr<corvel::IMultiCellCanvas> pane_;
  std::unique_ptr<FileOptionControls> boxes_;
};

// The options of a new document, or the profiles to run again (window id 1718: no line end).
class DocumentOptionsDialog : public EditorDialog {
 public:
  DocumentOptionsDialog(corvel::IWindow* owner, FileDialogOptions& options, unsigned long id,
                        unsigned long titleId, unsigned long okTextId);
  ~DocumentOptionsDialog() override;
  void createControls() override;
  void loadValues() override;
  bool ok(corvel::ICommandEvent&) override;
  void prepare() override;
  void readValues();

 private:
  FileDialogOptions& options_;
  unsigned long okTextId_;
  std::unique_ptr<FileOptionControls> boxes_;
  std::unique_ptr<ButtonRow> buttons_;
};

