#pragma once
// The error list extension's shared declarations: the tree of files and messages, the list
// window, the events-file reader, message insertion and the editor calls they make.
#include "corvel/controls.h"
#include "corvel/dialog_controls.h"
#include "corvel/frame.h"
#include "corvel/menu.h"
#include "corvel/toolbar.h"
#include "search.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qxlist {

class listwindow;
class ListDialog;
class ListContainer;
struct FileNode;

// ---- the editor -----------------------------------------------------------------------------
int command(const std::string& line);                            // QuilCommand
int call(const std::string& word, const std::string& parms);     // QuilCall
std::string query(const std::string& item);                      // the whole QUERY answer
std::string word(const std::string& text, std::size_t n);        // n-th blank-separated word
inline std::string queryWord2(const std::string& item) { return word(query(item), 2); }
// A name as an editor command takes it: in double quotes when it holds a blank.
std::string quoted(const std::string& name);
std::string upper(std::string s);
std::string trim(const std::string& s);
bool equalNoCase(const std::string& a, const std::string& b);
// A decimal number in [lo, hi], or `fallback`.
long long number(const std::string& text, long long lo, long long hi, long long fallback);

// ---- resources --------------------------------------------------------------------------------
inline const char* kResources = "ZRNLISTR";
inline const char* kUtilResources = "ZRNUTLRC";
inline const char* kSettingsFile = "ZRNCVANT.INI";
inline const char* kAppSettings = "Application settings";
inline const char* kErrorLog = "ZRNERROR.LOG";
std::string listText(unsigned long id);   // a text of ZRNLISTR
std::string utilText(unsigned long id);   // a text of ZRNUTLRC
corvel::IImage listPicture(unsigned long id);   // ZRNLISTR-<id>.png
corvel::IImage editorPicture(unsigned long id); // QUILRES-<id>.png
// "%1" always replaced (by nothing when empty), "%2".."%4" only by a non-empty insert.
std::string insertTexts(std::string text, const std::string& i1, const std::string& i2 = {},
                        const std::string& i3 = {}, const std::string& i4 = {});

// ---- the tree ---------------------------------------------------------------------------------
using Object = corvel::IContainerControl::Object;

struct MessageNode {
  std::string text;
  int32_t startLine = 0, endLine = 0;
  int16_t startColumn = 0, endColumn = 0;
  std::string messageId;
  char severity = 0;         // word 11's letter; 0 for the empty entry
  std::string markName;
  int messageClass = 1;      // 0, 1 or 2 after folding
  uint64_t arrival = 0;      // order of the record in the events file
  unsigned long icon = 0;    // 0: the default picture
  FileNode* file = nullptr;
  Object object = 0;
  bool empty = false;        // the text-1235 entry
};

struct FileNode {
  std::string text;
  std::string status;
  uint16_t fileNumber = 0;
  uint16_t second = 0;
  int32_t docNum = 0;
  bool changed = false, marksSet = false, inserted = false, isNew = true, optionsChanged = true;
  bool docNumFlag = false, temporary = false;
  std::vector<std::unique_ptr<MessageNode>> messages;
  Object object = 0;
};

// The ordering within a file (compareMessages): start line, then start column.
int compareMessages(const MessageNode& a, const MessageNode& b);

class ListContainer {
 public:
  ListContainer(listwindow* window, unsigned long id, int mode);
  ~ListContainer();
  listwindow* window() const { return window_; }
  int mode() const { return mode_; }
  bool prefixFlag() const { return mode_ == 0; }
  corvel::IContainerControl& control() { return *control_; }

  std::vector<std::unique_ptr<FileNode>>& files() { return files_; }
  // The entry of a tree object: a file or a message, or neither.
  FileNode* fileOf(Object o) const;
  MessageNode* messageOf(Object o) const;
  // Rebuilds the tree from the files, keeping the cursored entry when it stays.
  void populate(bool expandAll = true);
  void removeMessage(MessageNode* m);
  void removeFile(FileNode* f);
  void clearEntries();
  // Walks the entries in tree order: files and their messages.
  std::vector<Object> allObjects() const;
  std::string textOf(Object o) const;
  void setCursor(Object o);
  Object cursored() const { return control_->cursoredObject(); }
  int collapseOrExpandAll(bool expand);
  int removeStrayFiles();
  void markOptionsChanged();
  std::size_t messageTotal() const;

  std::string eventsFileName;
  std::string severityFilter = "IWEST";
  bool hasEntries = false, loaded = false, suspended = false;
  // The local copy of a host events file, kept for a refresh and removed with the list.
  std::string hostCopy;
  long messageCount = 0;

 private:
  listwindow* window_;
  int mode_;
  std::unique_ptr<corvel::IContainerControl> control_;
  std::vector<std::unique_ptr<FileNode>> files_;
  std::unordered_map<Object, FileNode*> fileObjects_;
  std::unordered_map<Object, MessageNode*> messageObjects_;
  class Handlers;
  std::unique_ptr<Handlers> handlers_;
};

// ---- the reader -------------------------------------------------------------------------------
int readEventsFile(ListContainer& c, const std::string& name, bool reuse);
void deleteEventTempFiles(const std::string& name);
// A temporary named by an events file is deleted only where it may lie (see removeLocalFile).
int deleteListedFile(const std::string& name, bool temporary = false);
std::string temporaryDirectory();  // ends in "/"
// Deletes a local file named by an events file or the list: only a regular file in the
// toolset's temporary directory (temporaries) or any regular file (auto delete); a link goes
// itself. 0 when it was removed.
int removeLocalFile(const std::string& path, bool temporariesOnly);

// ---- message lines ----------------------------------------------------------------------------
int openFileDocument(const FileNode& f);
void prepareMessageClass();
int insertFileMessages(FileNode& f, MessageNode* opened, ListContainer& c);
int insertMessageLine(const MessageNode& m, bool setClass);
void removeMessageLines(FileNode& f, ListContainer& c, bool keepMarks);
void clearList(ListContainer& c);
void showMessageStatus(ListContainer& c, MessageNode* m);
void showMessageHelp(const MessageNode& m, listwindow& w);

// ---- entry actions ----------------------------------------------------------------------------
void openMessage(ListContainer& c, MessageNode& m);
int positionOnMessage(ListContainer& c, const MessageNode& m);
void openEntry(ListContainer& c, MessageNode& m);
void insertOneMessage(ListContainer& c, MessageNode& m);
int markChangedLine(ListContainer& c, const std::string& file, const std::string& line,
                    const std::string& mark, bool deleted);

// ---- loading, finding, filtering ----------------------------------------------------------------
int loadEventsFile(listwindow& w, const std::string& name);
int deleteEventsFile(listwindow& w, const std::string& name);
int autoDeleteEventsFiles(listwindow& w);
// The opened-files list: names NUL-separated, most recent first.
std::vector<std::string> splitNames(const std::string& list);
std::string joinNames(const std::vector<std::string>& names);
int findInList(ListContainer& c, const std::string& text);
void applySeverityFilter(ListContainer& c, const std::string& letters);
void showListStatus(listwindow& w, unsigned long id, const std::string& i1 = {},
                    const std::string& i2 = {}, const std::string& i3 = {},
                    const std::string& i4 = {});
void showUtilStatus(listwindow& w, unsigned long id, const std::string& i1 = {},
                    const std::string& i2 = {}, const std::string& i3 = {},
                    const std::string& i4 = {});
int showToolsetMessage(listwindow* w, unsigned long number, unsigned long help,
                       const std::string& i1 = {}, const std::string& i2 = {});

// ---- the window -------------------------------------------------------------------------------
class listwindow : public corvel::IFrameWindow {
 public:
  listwindow(corvel::IWindow* parent, corvel::IWindow* owner, int kind);
  ~listwindow() override;

  static listwindow* errorList;
  static listwindow* searchWindow;

  ListContainer& container() { return *container_; }
  int searchFlag() const { return search_; }
  bool isChecked(unsigned long id) const;
  void setChecked(unsigned long id, bool on);
  bool hasOpenDialog() const { return eventsDialog || findDialog || searchDialog; }
  void setStatus(const std::string& text);
  std::string status() const;
  void setViewText(const std::string& text);
  std::string viewText() const;
  void showWindow(bool focus);
  void updateCommands(bool hasEntries);
  void updateEntryCommands(Object entry);
  // A command of the menu, tool bar or pop-up menu; false when not one of the window's.
  bool runCommand(unsigned long id);
  int selecterror(const std::string& file, const std::string& line, const std::string& text);
  // A pop-up request at p (the tree's mouse coordinates): false over the empty tree.
  bool popUpRequest(corvel::IPoint p);
  void showPopUp(Object entry);
  void showHelpPanel(unsigned long panel);
  void showMessage(unsigned long number, const std::string& i1 = {}, const std::string& i2 = {});
  corvel::IToolBar& toolBar() { return *toolbar_; }
  corvel::IPopUpMenu* popUp() { return popup_.get(); }

  std::string severityFilter = "IWEST";
  std::string openedFiles;
  std::string findText;
  bool firstShow = true;
  bool closing = false;  // set while the window goes: its list is not cleared in the sources
  SearchState search;   // the search window's fields between openings of its dialog
  ListDialog* eventsDialog = nullptr;  // the open dialogs, at most one of each
  ListDialog* findDialog = nullptr;
  ListDialog* searchDialog = nullptr;
  // Expires with the window: the opener of a dialog sees from it whether the window went while
  // the dialog ran.
  std::weak_ptr<void> life() const { return life_; }

 private:
  void readSettings();
  void defaultSettings();
  void saveSettings();
  void setUpToolBar();
  void toggleSeverity(unsigned long id);
  void chooseOne(unsigned long id, unsigned long first, unsigned long last);

  int search_;
  std::unique_ptr<corvel::ITitle> title_;
  std::unique_ptr<corvel::IMenuBar> menu_;
  std::unique_ptr<corvel::IStaticText> flyText_;
  std::unique_ptr<corvel::IToolBar> toolbar_;
  std::vector<std::unique_ptr<corvel::IToolBarButton>> buttons_;
  std::unique_ptr<corvel::IInfoArea> info_;
  std::unique_ptr<corvel::IFlyOverHelpHandler> flyOver_;
  std::unique_ptr<ListContainer> container_;
  std::unique_ptr<corvel::IPopUpMenu> popup_;
  class Commands;
  std::unique_ptr<Commands> commands_;
  bool flyAttached_ = false;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace qxlist
