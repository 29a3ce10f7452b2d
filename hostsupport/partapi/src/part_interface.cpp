/*
 * Describes one part type to the designer and the run time, and makes its controls. Construction
 * locates the definition file, fills in the attributes and events common to parts, parses the file
 * over them and insists on the required resource ids. Attributes live in a previous-version and a
 * current-version list, each with persistent and run-time sublists that point into it. Creating a
 * run-time control loads the part library on demand, makes the window from a persistent control's
 * saved values, and enables actions last. The design-time control is shared and owned here, while
 * run-time and persistent controls are released through the destroy methods.
 */
#include "partapi/part_interface.h"

#include "partapi/parts.h"
#include "partapi/runtime_part.h"

#include "corvel/application.h"
#include "corvel/window.h"
#include "platform/system/library.h"
#include "platform/system/paths.h"
#include "toolset/util32.h"
#include "words.h"

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

using namespace partapi::detail;

namespace {
constexpr const char* kWindowAttributes =
    " PARTNAME PARENTNAME ID LEFT BOTTOM WIDTH HEIGHT FOREMIX BACKMIX FONTBOLD "
    "FONTITALIC VISIBLE ENABLED FONT ";

[[noreturn]] void toolkitError(unsigned long id, const std::string& text) { throw corvel::IException(text, id); }
}  // namespace

// Throws when the file is not found, when parsing fails, or when a required id is still zero, so a
// constructed object has all seven ids.
VendaraPartInterface::VendaraPartInterface(const std::string& className, const std::string& definitionFile,
                                           const std::string& libraryName, int mode)
    : mode_(mode),
      partType_(className),
      libraryName_(libraryName),
      definitionFileArgument_(definitionFile),
      libraryNameArgument_(libraryName) {
  std::string file = definitionFile;
  // The extension is added only to a name without a dot: "gauge" becomes "gauge.pkw", while
  // "gauge.def" stays.
  if (file.find('.') == std::string::npos) file += ".pkw";
  file = platform::system::localPath(file);
  // A bare name is searched for; a name with a directory is read as it stands.
  if (file.find('/') == std::string::npos) {
    file = VendorPKWFile::getFullPathName(file, "PATH", "r");
    if (file.empty()) toolkitError(711, "Toolkit error: could not find file " + definitionFile);
  }
  definitionFile_ = file;

  // 0 fills the previous-version lists and 1 the current ones. The common attributes go in before
  // the file is parsed, which puts them at the front: PARTNAME is current attribute 1 and USERDATA
  // is 5.
  addCommonPersistentAttributes(0);
  addCommonNonPersistentAttributes(0);
  addCommonPersistentAttributes(1);
  addCommonNonPersistentAttributes(1);
  addCommonEvents();

  // The parser's nonzero result serves both as the exception's id and in its text.
  if (unsigned long r = parsePKWDefinitionFile())
    toolkitError(r, "Toolkit error: errors found in the .pkw file.  Error id is:" + std::to_string(r));

  // The table copies the ids as they are now, so it has to be built after parsing.
  const std::pair<std::uint32_t, const char*> kRequired[] = {
      {catalogPageId_, "Toolkit error: No catalog page resource id specified."},
      {descriptionId_, "Toolkit error: No part description resource id specified."},
      {prefixId_, "Toolkit error: No part prefix resource id specified."},
      {iconId_, "Toolkit error: No part icon resource id specified."},
      {helpId_, "Toolkit error: No part help resource id specified."},
      {notebookTitleId_, "Toolkit error: No part settings notebook title id specified."},
      {notebookTabTextId_, "Toolkit error: No part settings notebook tab text id specified."},
  };
  // Error ids run parallel to kRequired, so both must change together; note that 735 is skipped.
  // The first missing id is the one reported.
  const unsigned long kIds[] = {730, 731, 732, 733, 734, 736, 737};
  for (int i = 0; i < 7; ++i)
    if (kRequired[i].first == 0) toolkitError(kIds[i], kRequired[i].second);
}

VendaraPartInterface::VendaraPartInterface(const VendaraPartInterface& other) { copyFrom(other); }

VendaraPartInterface& VendaraPartInterface::operator=(const VendaraPartInterface& other) {
  // Without this test, assigning an object to itself would clear the lists it is about to copy.
  if (this != &other) {
    clearLists();
    copyFrom(other);
  }
  return *this;
}

VendaraPartInterface::~VendaraPartInterface() { clearLists(); }

// Leaves the object ready for copyFrom, which appends to the lists. It does not delete the
// run-time or persistent control.
void VendaraPartInterface::clearLists() {
  delete designControl_;
  designControl_ = nullptr;
  shownDesignControl_ = nullptr;
  // These sublists hold plain pointers into the owning lists, so they are emptied before the
  // attributes they point to are destroyed.
  currentRunTimeAttributes_.clear();
  currentPersistentAttributes_.clear();
  previousRunTimeAttributes_.clear();
  previousPersistentAttributes_.clear();
  currentAttributes_.clear();
  previousAttributes_.clear();
  events_.clear();
  partLibrary_.reset();
}

// Expects empty attribute and event lists, as in a new object or after clearLists; otherwise the
// copies would be appended to what is there.
void VendaraPartInterface::copyFrom(const VendaraPartInterface& o) {
  kind_ = o.kind_;
  mode_ = o.mode_;
  withBkgdColorPage_ = o.withBkgdColorPage_;
  withFrgdColorPage_ = o.withFrgdColorPage_;
  withFontPage_ = o.withFontPage_;
  tabStopType_ = o.tabStopType_;
  textType_ = o.textType_;
  hasPreviousVersion_ = o.hasPreviousVersion_;
  hasCurrentVersion_ = o.hasCurrentVersion_;
  partType_ = o.partType_;
  definitionFile_ = o.definitionFile_;
  libraryName_ = o.libraryName_;
  definitionFileArgument_ = o.definitionFileArgument_;
  libraryNameArgument_ = o.libraryNameArgument_;
  directEditAttribute_ = o.directEditAttribute_;
  catalogPageId_ = o.catalogPageId_;
  descriptionId_ = o.descriptionId_;
  helpId_ = o.helpId_;
  helpTableId_ = o.helpTableId_;
  helpTitleId_ = o.helpTitleId_;
  helpAttributePageId_ = o.helpAttributePageId_;
  iconId_ = o.iconId_;
  prefixId_ = o.prefixId_;
  notebookTitleId_ = o.notebookTitleId_;
  notebookTabTextId_ = o.notebookTabTextId_;
  previousVersion_ = o.previousVersion_;
  currentVersion_ = o.currentVersion_;
  runTimeControl_ = o.runTimeControl_;
  persistentControl_ = o.persistentControl_;
  // The name strings are copied as text because addAttribute does not build them.
  currentNames_ = o.currentNames_;
  previousNames_ = o.previousNames_;
  // New attributes bound to this object; the part library and the design-time control are
  // this object's own, made when first needed.
  for (const auto& a : o.previousAttributes_) {
    auto c = std::make_unique<VendaraPartAttribute>(*a);
    // A copied attribute still refers to the source interface until it is bound again; it looks
    // for its live control through that binding.
    c->setYMAPI(this);
    addAttribute(std::move(c), 0);
  }
  for (const auto& a : o.currentAttributes_) {
    auto c = std::make_unique<VendaraPartAttribute>(*a);
    c->setYMAPI(this);
    addAttribute(std::move(c), 1);
  }
  for (const auto& e : o.events_) events_.push_back(std::make_unique<VendaraPartEvent>(*e));
}

// Files the attribute by its flags at this moment, so persistent and run-time must be set before
// the call; raising them later does not add it to a sublist. The sublist pointers are taken before
// the move, since the unique_ptr is null afterwards. The attribute itself stays at the same
// address.
void VendaraPartInterface::addAttribute(std::unique_ptr<VendaraPartAttribute> a, unsigned long current) {
  if (current) {
    if (a->isPersistent()) currentPersistentAttributes_.push_back(a.get());
    if (a->isRunTime()) currentRunTimeAttributes_.push_back(a.get());
    currentAttributes_.push_back(std::move(a));
  } else {
    if (a->isPersistent()) previousPersistentAttributes_.push_back(a.get());
    if (a->isRunTime()) previousRunTimeAttributes_.push_back(a.get());
    previousAttributes_.push_back(std::move(a));
  }
}

void VendaraPartInterface::addCommonPersistentAttributes(unsigned long current) {
  // The returned reference stays good after the attribute has been moved into the list, which lets
  // the lines below set its starting value.
  auto add = [&](const char* name, OIM_ATTR_TYPE type, int runTime) -> VendaraPartAttribute& {
    auto a = std::make_unique<VendaraPartAttribute>(name, this);
    a->setAttributeType(type);
    a->setAttributeReadWrite(OIM_GETTABLE);
    a->setPersistent(1);
    a->setRunTime(runTime);
    VendaraPartAttribute& ref = *a;
    (current ? currentNames_ : previousNames_) += std::string(name) + " ";
    addAttribute(std::move(a), current);
    return ref;
  };
  // Both names start as the part type, so a part without saved names still has something to be
  // created with.
  add("PARTNAME", OIM_STRING, 1).setStringValue(partType_);
  add("PARENTNAME", OIM_STRING, 1).setStringValue(partType_);
  add("ID", OIM_UNSIGNEDLONG, 0).setUnsignedLongValue(10);
  add("VERSION", OIM_UNSIGNEDLONG, 0).setUnsignedLongValue(1);
}

void VendaraPartInterface::addCommonNonPersistentAttributes(unsigned long current) {
  auto a = std::make_unique<VendaraPartAttribute>("USERDATA", this);
  a->setAttributeType(OIM_STRING);
  a->setAttributeReadWrite(OIM_GETSET);
  (current ? currentNames_ : previousNames_) += "USERDATA ";
  addAttribute(std::move(a), current);
}

void VendaraPartInterface::addCommonEvents() {
  // The second text is spelled like a constructor or destructor: part type Gauge gives
  // "Gauge::Gauge" and "Gauge::~Gauge".
  events_.push_back(std::make_unique<VendaraPartEvent>("CREATE", partType_ + "::" + partType_));
  events_.push_back(std::make_unique<VendaraPartEvent>("DESTROY", partType_ + "::~" + partType_));
}

// ---- Lists -------------------------------------------------------------------------------------

namespace {
// Positions count from 1; 0 or one past the end gives null. The &* form serves both the owning
// lists and the sublists of plain pointers.
template <class List>
auto at(const List& list, unsigned long position) -> VendaraPartAttribute* {
  if (position < 1 || position > list.size()) return nullptr;
  return &*list[position - 1];
}
// Case is ignored on both sides, and the first match wins.
template <class List>
VendaraPartAttribute* named(const List& list, const std::string& name) {
  const std::string want = upper(name);
  for (const auto& a : list)
    if (upper(a->name()) == want) return &*a;
  return nullptr;
}
}  // namespace

VendaraPartAttribute* VendaraPartInterface::attribute(unsigned long p) const { return at(currentAttributes_, p); }
VendaraPartAttribute* VendaraPartInterface::runtimeAttribute(unsigned long p) const {
  return at(currentRunTimeAttributes_, p);
}
VendaraPartAttribute* VendaraPartInterface::persistentAttribute(unsigned long p) const {
  return at(currentPersistentAttributes_, p);
}
VendaraPartEvent* VendaraPartInterface::event(unsigned long p) const {
  if (p < 1 || p > events_.size()) return nullptr;
  return events_[p - 1].get();
}
VendaraPartAttribute* VendaraPartInterface::attribute(const std::string& n) const { return named(currentAttributes_, n); }
VendaraPartAttribute* VendaraPartInterface::runtimeAttribute(const std::string& n) const {
  return named(currentRunTimeAttributes_, n);
}
VendaraPartAttribute* VendaraPartInterface::persistentAttribute(const std::string& n) const {
  return named(currentPersistentAttributes_, n);
}

std::string VendaraPartInterface::getPersistentAttributeNameList(unsigned long version) const {
  const Refs* list = nullptr;
  // The previous version is tested first, so it wins if both version numbers are equal. 9999
  // otherwise asks for the current list, and an unknown version gives an empty string. Each name
  // is followed by a space.
  if (version == previousVersion_)
    list = &previousPersistentAttributes_;
  else if (version == 9999 || version == currentVersion_)
    list = &currentPersistentAttributes_;
  std::string names;
  if (list)
    for (const auto* a : *list) names += a->name() + " ";
  return names;
}

std::string VendaraPartInterface::getGUIPersistentAttributeNameList(unsigned long version) const {
  // Attributes the window itself accounts for are left out, as is the direct-edit attribute of a
  // text part. Of the common persistent attributes, PARTNAME, PARENTNAME and ID drop out and
  // VERSION remains.
  std::string window = kWindowAttributes;
  if (textType_) window += directEditAttribute_;
  std::string names;
  for (const auto& w : splitWords(getPersistentAttributeNameList(version)))
    if (window.find(w.text) == std::string::npos) names += w.text + " ";
  return names;
}

// ---- Controls ----------------------------------------------------------------------------------

int VendaraPartInterface::createTControl(TControl** out) {
  // Made once and then handed to every caller. It belongs to this object and is deleted in
  // clearLists, which is why destroyTControl does nothing.
  if (!designControl_) designControl_ = new TVendaraPart(this);
  if (out) *out = designControl_;
  return 0;
}

// Unlike the design-time control, a new one is made on each call and belongs to the caller, who
// gives it back through destroyPControl.
int VendaraPartInterface::createPControl(PControl** out) {
  auto* p = new PVendaraPart(this);
  if (out)
    *out = p;
  else
    delete p;
  return 0;
}

// Forgetting the pointer keeps a later destroyControl from deleting the same control twice;
// deleting null does nothing.
void VendaraPartInterface::destroyDControl(DControl* control) {
  delete control;
  runTimeControl_ = nullptr;
}

void VendaraPartInterface::destroyPControl(PControl* control) {
  delete control;
  persistentControl_ = nullptr;
}

void VendaraPartInterface::destroyTControl(TControl*) {}

// ---- The part library --------------------------------------------------------------------------

platform::system::Library VendaraPartInterface::loadLibrary(const std::string& function) {
  // Reduces the library name to a bare module name: "c:\parts\gauge.dll" becomes "GAUGE". Upper
  // case comes first so that the extension is found however it was written.
  std::string module = upper(libraryName_);
  if (auto sep = module.find_last_of("\\/"); sep != std::string::npos) module = module.substr(sep + 1);
  if (module.find(".DLL") != std::string::npos) module = module.substr(0, module.rfind('.'));
  auto lib = platform::system::Library::load(module);
  // The failure is logged before it is thrown, with the calling function as its location, which is
  // why callers pass their own name in.
  if (!lib) {
    corvel::IAccessError e("Toolkit error: could not load the part library " + module + ": " + lib.error());
    e.addLocation("ymapi", function, __LINE__);
    e.logExceptionData();
    throw e;
  }
  return lib;
}

void VendaraPartInterface::loadPartDLL() {
  // The old library is released before the new one is loaded. If loading throws, partLibrary_
  // stays null and the next createDControl tries again.
  partLibrary_.reset();
  partLibrary_ = std::make_unique<platform::system::Library>(loadLibrary("VendaraPartInterface::loadPartDLL()"));
}

// ---- Run-time controls -------------------------------------------------------------------------

namespace {
// Shows or hides the window by the saved VISIBLE; a part without it keeps the window as it is.
bool showByVisible(corvel::IWindow* w, PControl* persistent) {
  // True only when the window was really shown; the caller uses this to decide on the focus.
  if (!w || !persistent) return false;
  try {
    bool on = persistent->getULongAttribute("VISIBLE", 0) != 0;
    w->show(on);
    return on;
  } catch (const PControl::ExUnknownAttribute&) {
    return false;
  }
}
}  // namespace

// Returns the result of DVendaraPart::create, yet hands out the control even when that result is
// not 0. A caller that sees an error therefore still has a control to destroy. Only a failed
// allocation returns 42 without touching `out`.
int VendaraPartInterface::createDControl(PartObject* partObject, PControl* persistent, const char* parentName,
                                         const char* objectName, unsigned long objectId, corvel::IWindow* parent,
                                         corvel::IWindow* owner, ComponentObject* component,
                                         CREATEDCONTROLOPTIONS* options, DControl** out) {
  // create is given both the library and the design-time control, so they must exist before it
  // runs.
  if (!partLibrary_) loadPartDLL();
  if (!designControl_) createTControl(nullptr);
  std::unique_ptr<DVendaraPart> d(new (std::nothrow) DVendaraPart(this, mode_));
  if (!d) return 42;
  int rc = d->create(partObject, persistent, designControl_, parentName ? parentName : "",
                     objectName ? objectName : "", objectId, parent, owner, partLibrary_.get(), component);
  if (corvel::IWindow* w = *d) {
    // With a nonzero mode the saved VISIBLE decides alone and the focus is left as it is. In mode
    // 0 nothing is shown unless the options ask for it, and a window that becomes visible also
    // takes the focus.
    if (mode_ != 0) {
      showByVisible(w, persistent);
    } else if (options && options->show) {
      if (showByVisible(w, persistent)) w->setFocus();
    }
  }
  DVendaraPart* made = d.release();
  if (out) *out = made;
  runTimeControl_ = made;
  // Enabled only after creating and showing, since until then the router passes just CREATE and
  // DESTROY to the component. Enabling earlier would let other events through while the window is
  // still being set up.
  made->enableActions(1);
  return rc;
}

int VendaraPartInterface::createDControl(PartObject* partObject, PControl* persistent, const char* parentName,
                                         const char* objectName, unsigned long objectId, DControl* parent,
                                         DControl* owner, ComponentObject* component,
                                         CREATEDCONTROLOPTIONS* options, DControl** out) {
  // A missing parent or owner stays null; otherwise the control's conversion to its window is
  // used, and the window overload does the rest.
  corvel::IWindow* p = parent ? static_cast<corvel::IWindow*>(*parent) : nullptr;
  corvel::IWindow* o = owner ? static_cast<corvel::IWindow*>(*owner) : nullptr;
  return createDControl(partObject, persistent, parentName, objectName, objectId, p, o, component, options, out);
}

// Makes the part without a component or part object, taking its names and id from a fresh
// persistent control. The window comes back hidden, or null when creation fails. Call
// destroyControl before calling this again, because the remembered controls are overwritten.
corvel::IWindow* VendaraPartInterface::createControl(corvel::IWindow* parent, corvel::IWindow* owner) {
  createTControl(&shownDesignControl_);
  createPControl(&persistentControl_);
  const std::string parentName = persistentControl_->getStringAttribute("PARENTNAME", 0);
  const std::string objectName = persistentControl_->getStringAttribute("PARTNAME", 0);
  const unsigned long id = persistentControl_->getULongAttribute("ID", 0);
  if (!partLibrary_)
    partLibrary_ = std::make_unique<platform::system::Library>(
        loadLibrary("VendaraPartInterface::createControl(IWindow*,IWindow*)"));
  // Held by a unique_ptr so that a failed create deletes the run-time control; the persistent one
  // stays until destroyControl.
  auto d = std::make_unique<DVendaraPart>(this, mode_);
  if (d->create(nullptr, persistentControl_, designControl_, parentName, objectName, id, parent, owner,
                partLibrary_.get(), nullptr) != 0)
    return nullptr;
  corvel::IWindow* w = *d;
  if (w) w->hide();
  runTimeControl_ = d.release();
  static_cast<DVendaraPart*>(runTimeControl_)->enableActions(1);
  return w;
}

// The run-time control goes first because it keeps pointers to the other two.
void VendaraPartInterface::destroyControl() {
  destroyDControl(runTimeControl_);
  destroyPControl(persistentControl_);
  destroyTControl(shownDesignControl_);
}

// ---- Settings ----------------------------------------------------------------------------------

std::string getEnvVariable(const std::string& name) {
  std::string value;
  // Tries buffers of 1024, 16384 and 262144 bytes; the next size would pass the limit of 1048576.
  // Result 2 moves on to the larger buffer, 0 takes the text, and anything else ends with an empty
  // string.
  for (std::size_t size = 1024; size <= (1u << 20); size *= 16) {
    std::vector<char> buf(size);
    int rc = UtilGetEnv(name.c_str(), buf.data(), buf.size());
    if (rc == 2) continue;
    if (rc == 0) value = buf.data();
    break;
  }
  while (!value.empty() && value.back() == ':') value.pop_back();
  while (!value.empty() && value.back() == '/') value.pop_back();
  while (!value.empty() && value.back() == '\\') value.pop_back();
  // Trailing colons were removed first, then slashes, then backslashes, each kind in one pass:
  // "/parts/:" gives "/parts", while "C:\" gives "C:" because the colon pass is already over.
  return value;
}
