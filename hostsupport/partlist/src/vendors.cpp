/*
 * Creates and destroys part controls through the vendor that the registration table names for a
 * class. The manager reduces a class name to its key, looks up library and type, and reuses or
 * makes a vendor: CppVendor calls entry points of a loaded library, PartVendor works through a
 * part interface. Vendors are kept per library name for the manager's lifetime. A control goes
 * back through the manager, which finds the vendor again from the control's own class name.
 */
#include "partlist/vendors.h"

#include "partapi/part_interface.h"
#include "partlist/pyx.h"
#include "platform/system/library.h"

#include <cstring>
#include <string>

namespace {

// Create results: 0 done, 1 resources exhausted, 2 class not handled; others count as 1.
template <class Control>
Control* mapped(int rc, Control* control, int line) {
  if (rc == 0) return control;
  if (rc == 2) throw PyxExBadVendorType("vendllcp", line);
  throw PyxExResources("vendllcp", line);
}

// The second word if there is one, else the name unchanged: "x Knob" becomes "Knob".
std::string keyOf(const char* className) {
  std::string name = className ? className : "";
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < name.size()) {
    while (i < name.size() && (name[i] == ' ' || name[i] == '\t')) ++i;
    std::size_t b = i;
    while (i < name.size() && name[i] != ' ' && name[i] != '\t') ++i;
    if (i > b) w.push_back(name.substr(b, i - b));
  }
  return w.size() > 1 ? w[1] : name;
}

}  // namespace

// ---- "CPP" part libraries ------------------------------------------------------------------------

CppVendor::CppVendor(const char* libraryName) : libraryName_(libraryName ? libraryName : "") {
  // Loaded by its name alone, from the toolset's own directories (never a path of the table's).
  auto lib = platform::system::Library::load(libraryName_);
  if (!lib) throw PyxExBadVendorDLL("vendllcp", __LINE__);
  // The six pointers below lead into this library, as does the code of the controls it makes, so
  // it has to stay loaded as long as either is in use.
  partLibrary_ = std::make_unique<platform::system::Library>(std::move(lib));
  createStaticControl_ = partLibrary_->entryAs<createStaticControlFn>("createStaticControl");
  destroyStaticControl_ = partLibrary_->entryAs<destroyStaticControlFn>("destroyStaticControl");
  createPersistentControl_ = partLibrary_->entryAs<createPersistentControlFn>("createPersistentControl");
  destroyPersistentControl_ = partLibrary_->entryAs<destroyPersistentControlFn>("destroyPersistentControl");
  createDynamicControl_ = partLibrary_->entryAs<createDynamicControlFn>("createDynamicControl");
  destroyDynamicControl_ = partLibrary_->entryAs<destroyDynamicControlFn>("destroyDynamicControl");
  // All six are required up front, even if a caller never makes a dynamic control; a library that
  // lacks just destroyDynamicControl is refused here.
  if (!createStaticControl_ || !destroyStaticControl_ || !createPersistentControl_ || !destroyPersistentControl_ ||
      !createDynamicControl_ || !destroyDynamicControl_) {
    partLibrary_.reset();
    throw PyxExBadVendorDLL("vendllcp", __LINE__);
  }
}

CppVendor::~CppVendor() = default;

TControl* CppVendor::createStatic(const char* className) {
  TControl* c = nullptr;
  int rc = createStaticControl_(className, &c);
  return mapped(rc, c, __LINE__);
}

PControl* CppVendor::createPersistent(const char* className) {
  PControl* c = nullptr;
  int rc = createPersistentControl_(className, &c);
  return mapped(rc, c, __LINE__);
}

DControl* CppVendor::createDynamic(const char* className, const char* parentName, PControl* persistent,
                                   DControl* parent, DControl* owner, ComponentObject* component,
                                   CREATEDCONTROLOPTIONS* options) {
  DControl* c = nullptr;
  // The entry point takes persistent before parentName, the reverse of this method's own order.
  int rc = createDynamicControl_(className, persistent, parentName, parent, owner, component, &c, options);
  return mapped(rc, c, __LINE__);
}

int CppVendor::destroyStatic(TControl* c) { return destroyStaticControl_(c); }
int CppVendor::destroyPersistent(PControl* c) { return destroyPersistentControl_(c); }
int CppVendor::destroyDynamic(DControl* c) { return destroyDynamicControl_(c); }

void* CppVendor::entryPoint(const char* name) {
  // A null or empty name is the caller's error and throws, whereas a name the library does not
  // have gives null.
  if (!name || !*name) throw PyxExBadVendorDLLProcName("vendllcp", __LINE__);
  return partLibrary_ ? partLibrary_->entry(name) : nullptr;
}

// ---- "YMP" parts ---------------------------------------------------------------------------------

PartVendor::PartVendor(const char* className, const char* definitionFileName, const char* dllName)
    : className_(className ? className : ""),
      definitionFileName_(definitionFileName ? definitionFileName : ""),
      dllName_(dllName ? dllName : ""),
      partInterface_(std::make_unique<VendaraPartInterface>(className_, definitionFileName_, dllName_, 0)) {}

PartVendor::~PartVendor() = default;

// The class name is ignored in the create methods, because the part interface was bound to one
// class when this vendor was made.
TControl* PartVendor::createStatic(const char*) {
  TControl* c = nullptr;
  partInterface_->createTControl(&c);
  return c;
}

PControl* PartVendor::createPersistent(const char*) {
  PControl* c = nullptr;
  partInterface_->createPControl(&c);
  return c;
}

DControl* PartVendor::createDynamic(const char*, const char* parentName, PControl* persistent, DControl* parent,
                                    DControl* owner, ComponentObject* component, CREATEDCONTROLOPTIONS* options) {
  DControl* c = nullptr;
  // Name and ID of the new control come from the saved one; without it they are "" and 0.
  partInterface_->createDControl(nullptr, persistent, parentName, persistent ? persistent->getObjectName() : "",
                                 persistent ? persistent->getObjectID() : 0, parent, owner, component, options, &c);
  return c;
}

int PartVendor::destroyStatic(TControl* c) {
  partInterface_->destroyTControl(c);
  return 0;
}
int PartVendor::destroyPersistent(PControl* c) {
  partInterface_->destroyPControl(c);
  return 0;
}
int PartVendor::destroyDynamic(DControl* c) {
  partInterface_->destroyDControl(c);
  return 0;
}

// ---- The manager ---------------------------------------------------------------------------------

VendorControlManager::VendorControlManager() : registry_("wqtnctrl.tbl") {}

// The vendors go before any member is destroyed.
VendorControlManager::~VendorControlManager() { vendors_.clear(); }

// Finds the vendor for a key, making it at the first request for its library. Throws
// PyxExBadVendorType when the class is not registered, its type is neither CPP nor YMP, or its
// library cannot be used.
Vendor* VendorControlManager::vendorOf(const std::string& key) {
  const char* dll = registry_.dllNameOf(key.c_str());
  const std::string library = dll ? dll : "";
  // The library name alone decides, before type or definition file are looked at. With Knob and
  // Knob2 both on KNOBLIB, whichever is asked for first makes the vendor, and the other gets that
  // vendor's control.
  for (const auto& v : vendors_)
    if (library == v->dllName()) return v.get();
  const char* type = registry_.vendorTypeOf(key.c_str());
  std::unique_ptr<Vendor> made;
  if (type && std::strcmp(type, "CPP") == 0) {
    try {
      made = std::make_unique<CppVendor>(library.c_str());
    } catch (const PyxExBadVendorDLL& e) {
      // Callers see one exception class for an unusable vendor, while module and line still tell
      // where loading failed.
      throw PyxExBadVendorType(e.module(), e.line());
    }
  } else if (type && std::strcmp(type, "YMP") == 0) {
    const char* definition = registry_.definitionFileOf(key.c_str());
    made = std::make_unique<PartVendor>(key.c_str(), definition ? definition : "", library.c_str());
  } else {
    throw PyxExBadVendorType("vndctlmg", __LINE__);
  }
  // Only a fully made vendor is kept, so after a failure the next request tries the library again.
  vendors_.push_back(std::move(made));
  return vendors_.back().get();
}

TControl* VendorControlManager::createStatic(const char* className) {
  const std::string key = keyOf(className);
  Vendor* v = vendorOf(key);
  return v ? v->createStatic(key.c_str()) : nullptr;
}

PControl* VendorControlManager::createPersistent(const char* className) {
  const std::string key = keyOf(className);
  Vendor* v = vendorOf(key);
  return v ? v->createPersistent(key.c_str()) : nullptr;
}

DControl* VendorControlManager::createDynamic(const char* className, const char* parentName, PControl* persistent,
                                              DControl* parent, DControl* owner, ComponentObject* component,
                                              CREATEDCONTROLOPTIONS* options) {
  // The key only selects the vendor; the full name is passed on. For "A Slider" the library
  // receives "A Slider", where createStatic would send "Slider".
  Vendor* v = vendorOf(keyOf(className));
  return v ? v->createDynamic(className, parentName, persistent, parent, owner, component, options) : nullptr;
}

void VendorControlManager::destroyStatic(TControl* c) {
  if (!c) return;
  // The lookup runs through the table again and can throw, in which case the control has not been
  // destroyed.
  if (Vendor* v = vendorOf(c->getClassName())) v->destroyStatic(c);
}

void VendorControlManager::destroyPersistent(PControl* c) {
  if (!c) return;
  if (Vendor* v = vendorOf(c->getClassName())) v->destroyPersistent(c);
}

void VendorControlManager::destroyDynamic(DControl* c) {
  if (!c) return;
  const char* name = c->className();
  if (Vendor* v = vendorOf(name ? name : "")) v->destroyDynamic(c);
}
