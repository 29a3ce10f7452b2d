#pragma once
// VendaraPartInterface: one part type, read from its part definition file (".pkw") when it is
// made, with its ids, flags, attributes of the current and the previous version, and events;
// it loads the part library on demand. Construction errors are corvel::IException with the
// error id and the toolkit's text.
#include "partapi/attribute.h"
#include "partapi/controls.h"

#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::system {
class Library;
}
namespace corvel {
class IWindow;
}

// The line reader of a definition file.
class VendorPKWFile {
 public:
  VendorPKWFile() = default;
  VendorPKWFile(const VendorPKWFile&) = delete;
  VendorPKWFile& operator=(const VendorPKWFile&) = delete;
  ~VendorPKWFile() { close(); }

  // Nonzero when the file opened; no search.
  int openNoSearch(const std::string& path, const char* mode);
  // 1 with the next line (at most size-1 characters, its line feed removed), 0 at the end.
  int read1Line(char* buffer, int size);
  void close();
  // The full name of the file as the open-for-existence search finds it, empty when not found.
  // The other two arguments are accepted and not used.
  static std::string getFullPathName(const std::string& name, const std::string& variable,
                                     const std::string& mode);

 private:
  std::FILE* file_ = nullptr;
};

class VendaraPartInterface {
 public:
  VendaraPartInterface(const std::string& className, const std::string& definitionFile,
                       const std::string& libraryName, int mode);
  VendaraPartInterface(const VendaraPartInterface& other);
  VendaraPartInterface& operator=(const VendaraPartInterface& other);
  virtual ~VendaraPartInterface();

  unsigned long partCatalogPageID() const { return catalogPageId_; }
  unsigned long partDescriptionID() const { return descriptionId_; }
  unsigned long partHelpID() const { return helpId_; }
  unsigned long partHelpTableID() const { return helpTableId_; }
  unsigned long partHelpTitleID() const { return helpTitleId_; }
  unsigned long partHelpAttributePageID() const { return helpAttributePageId_; }
  unsigned long partIconID() const { return iconId_; }
  unsigned long partPrefixID() const { return prefixId_; }
  unsigned long partNBTitleID() const { return notebookTitleId_; }
  unsigned long partNBTabTextID() const { return notebookTabTextId_; }
  int isTabStopType() const { return tabStopType_; }
  int hasFontPage() const { return withFontPage_; }
  int hasFrgdColorPage() const { return withFrgdColorPage_; }
  int hasBkgdColorPage() const { return withBkgdColorPage_; }
  int isTextType() const { return textType_; }
  int isFrameWindow() const { return kind_ == 0; }
  int partKind() const { return kind_; }
  int hasPreviousVersion() const { return hasPreviousVersion_; }
  int hasCurrentVersion() const { return hasCurrentVersion_; }
  unsigned long currentVersion() const { return currentVersion_; }
  unsigned long previousVersion() const { return previousVersion_; }
  const char* getDirectEditAttribute() const { return directEditAttribute_.c_str(); }
  std::string strPartType() const { return partType_; }
  std::string strPKWFileName() const { return definitionFileArgument_; }
  std::string strDLLFileName() const { return libraryNameArgument_; }
  // The definition file as read (its full name).
  std::string definitionFileName() const { return definitionFile_; }
  DControl* get_P_DControl() const { return runTimeControl_; }

  // Current version only, 1-based; none for 0 or a position above the count.
  unsigned long numberOfAttributes() const { return currentAttributes_.size(); }
  unsigned long numberOfRuntimeAttributes() const { return currentRunTimeAttributes_.size(); }
  unsigned long numberOfPersistentAttributes() const { return currentPersistentAttributes_.size(); }
  unsigned long numberOfEvents() const { return events_.size(); }
  VendaraPartAttribute* attribute(unsigned long position) const;
  VendaraPartAttribute* runtimeAttribute(unsigned long position) const;
  VendaraPartAttribute* persistentAttribute(unsigned long position) const;
  VendaraPartEvent* event(unsigned long position) const;
  // By name without regard to case.
  VendaraPartAttribute* attribute(const std::string& name) const;
  VendaraPartAttribute* runtimeAttribute(const std::string& name) const;
  VendaraPartAttribute* persistentAttribute(const std::string& name) const;
  // The persistent names of the previous version (version equal to it), else of the current
  // one (9999 or equal to it), else empty; each name followed by one blank.
  std::string getPersistentAttributeNameList(unsigned long version) const;
  // The same without the names that occur in the window attribute list.
  std::string getGUIPersistentAttributeNameList(unsigned long version) const;

  // The design-time control, made on first use and the same one ever after; 0.
  int createTControl(TControl** out);
  // A new persistent control on this part type, owned by the caller; 0.
  int createPControl(PControl** out);
  // Makes a run-time control and has it create its window (loading the part library first);
  // shows the window by VISIBLE as the mode and options ask. The result of its create, 42
  // when no control could be made.
  int createDControl(PartObject* partObject, PControl* persistent, const char* parentName, const char* objectName,
                     unsigned long objectId, corvel::IWindow* parent, corvel::IWindow* owner,
                     ComponentObject* component, CREATEDCONTROLOPTIONS* options, DControl** out);
  // The same with the parent and owner given as their controls (none stays none).
  int createDControl(PartObject* partObject, PControl* persistent, const char* parentName, const char* objectName,
                     unsigned long objectId, DControl* parent, DControl* owner, ComponentObject* component,
                     CREATEDCONTROLOPTIONS* options, DControl** out);
  // All three controls for a part without saved values; its hidden window, or none.
  corvel::IWindow* createControl(corvel::IWindow* parent, corvel::IWindow* owner);
  // Destroys the controls createControl made.
  void destroyControl();

  // Delete the control (when there is one) and forget the reference in any case.
  void destroyDControl(DControl* control);
  void destroyPControl(PControl* control);
  // Nothing: the design-time control lives as long as the interface.
  void destroyTControl(TControl* control);

  // Loads the part library by its module name; corvel::IAccessError when it cannot be loaded.
  void loadPartDLL();
  // The loaded part library, or none.
  const platform::system::Library* partLibrary() const { return partLibrary_.get(); }

  // The reader of the definition file (called by the constructor).
  unsigned long parsePKWDefinitionFile();
  unsigned long parseAttributesForThisVersion(const std::string& line, unsigned long current);
  int getString(const std::string& line, unsigned long& index, std::string& value) const;
  bool attributeAlreadyUsed(const std::string& name) const;
  unsigned long verifyPKWValues();

 protected:
  void addCommonPersistentAttributes(unsigned long current);
  void addCommonNonPersistentAttributes(unsigned long current);
  void addCommonEvents();

 private:
  using Owned = std::vector<std::unique_ptr<VendaraPartAttribute>>;
  using Refs = std::vector<VendaraPartAttribute*>;
  void addAttribute(std::unique_ptr<VendaraPartAttribute> a, unsigned long current);
  void clearLists();
  void copyFrom(const VendaraPartInterface& other);
  platform::system::Library loadLibrary(const std::string& function);
  void readHeaderDirective(const std::string& line, unsigned long& error);
  void readAttributeBlock(VendorPKWFile& file, unsigned long version, unsigned long current,
                          unsigned long& error, bool& atEnd);

  int kind_ = 1;
  int mode_ = 0;
  int withBkgdColorPage_ = 0;
  int withFrgdColorPage_ = 0;
  int withFontPage_ = 0;
  int tabStopType_ = 0;
  int textType_ = 0;
  int hasPreviousVersion_ = 0;
  int hasCurrentVersion_ = 0;
  std::unique_ptr<platform::system::Library> partLibrary_;
  TControl* designControl_ = nullptr;
  std::string partType_;
  std::string definitionFile_;
  std::string libraryName_;
  std::string definitionFileArgument_;
  std::string libraryNameArgument_;
  std::string directEditAttribute_;
  std::uint32_t catalogPageId_ = 0, descriptionId_ = 0, helpId_ = 0, helpTableId_ = 0,
                helpTitleId_ = 0, helpAttributePageId_ = 0, iconId_ = 0, prefixId_ = 0,
                notebookTitleId_ = 0, notebookTabTextId_ = 0;
  std::uint32_t previousVersion_ = 0, currentVersion_ = 0;
  DControl* runTimeControl_ = nullptr;
  PControl* persistentControl_ = nullptr;
  TControl* shownDesignControl_ = nullptr;
  std::string currentNames_ = " ";
  std::string previousNames_ = " ";
  Owned currentAttributes_;
  Refs currentRunTimeAttributes_, currentPersistentAttributes_;
  Owned previousAttributes_;
  Refs previousRunTimeAttributes_, previousPersistentAttributes_;
  std::vector<std::unique_ptr<VendaraPartEvent>> events_;
};

// A toolset setting: the value under "Environment" of the toolset settings (as UtilGetEnv reads
// them), else the process environment, else empty; trailing ':' then '/' then '\' stripped.
std::string getEnvVariable(const std::string& name);
