#pragma once
// Vendors make and destroy the controls of registered part classes: a CppVendor through the six
// entry points of a "CPP" part library, a PartVendor through partapi's VendaraPartInterface for
// a "YMP" class. VendorControlManager finds a class in "wqtnctrl.tbl" and keeps one vendor per
// part library.
#include "partapi/controls.h"
#include "partlist/registry.h"

#include <memory>
#include <string>
#include <vector>

class VendaraPartInterface;
namespace platform::system {
class Library;
}

class Vendor {
 public:
  virtual ~Vendor() = default;
  virtual const char* dllName() const = 0;
  virtual PControl* createPersistent(const char* className) = 0;
  virtual int destroyPersistent(PControl* control) = 0;
  virtual DControl* createDynamic(const char* className, const char* parentName, PControl* persistent,
                                  DControl* parent, DControl* owner, ComponentObject* component,
                                  CREATEDCONTROLOPTIONS* options) = 0;
  virtual int destroyDynamic(DControl* control) = 0;
  virtual TControl* createStatic(const char* className) = 0;
  virtual int destroyStatic(TControl* control) = 0;
  virtual void* entryPoint(const char* name) = 0;
};

// The six entry points of a "CPP" part library.
extern "C" {
using createStaticControlFn = int(const char* className, TControl** out);
using destroyStaticControlFn = int(TControl* control);
using createPersistentControlFn = int(const char* className, PControl** out);
using destroyPersistentControlFn = int(PControl* control);
using createDynamicControlFn = int(const char* className, PControl* persistent, const char* parentName,
                                   DControl* parent, DControl* owner, ComponentObject* component,
                                   DControl** out, CREATEDCONTROLOPTIONS* options);
using destroyDynamicControlFn = int(DControl* control);
}

class CppVendor : public Vendor {
 public:
  // Loads the part library by its table name; PyxExBadVendorDLL when it cannot be found or
  // loaded or lacks one of the six entry points.
  explicit CppVendor(const char* libraryName);
  ~CppVendor() override;

  const char* dllName() const override { return libraryName_.c_str(); }
  PControl* createPersistent(const char* className) override;
  int destroyPersistent(PControl* control) override;
  DControl* createDynamic(const char* className, const char* parentName, PControl* persistent, DControl* parent,
                          DControl* owner, ComponentObject* component, CREATEDCONTROLOPTIONS* options) override;
  int destroyDynamic(DControl* control) override;
  TControl* createStatic(const char* className) override;
  int destroyStatic(TControl* control) override;
  void* entryPoint(const char* name) override;

 private:
  std::unique_ptr<platform::system::Library> partLibrary_;
  std::string libraryName_;
  createStaticControlFn* createStaticControl_ = nullptr;
  destroyStaticControlFn* destroyStaticControl_ = nullptr;
  createPersistentControlFn* createPersistentControl_ = nullptr;
  destroyPersistentControlFn* destroyPersistentControl_ = nullptr;
  createDynamicControlFn* createDynamicControl_ = nullptr;
  destroyDynamicControlFn* destroyDynamicControl_ = nullptr;
};

class PartVendor : public Vendor {
 public:
  // The part interface's exceptions (corvel::IException) pass to the caller.
  PartVendor(const char* className, const char* definitionFileName, const char* dllName);
  ~PartVendor() override;

  const char* dllName() const override { return dllName_.c_str(); }
  PControl* createPersistent(const char* className) override;
  int destroyPersistent(PControl* control) override;
  DControl* createDynamic(const char* className, const char* parentName, PControl* persistent, DControl* parent,
                          DControl* owner, ComponentObject* component, CREATEDCONTROLOPTIONS* options) override;
  int destroyDynamic(DControl* control) override;
  TControl* createStatic(const char* className) override;
  int destroyStatic(TControl* control) override;
  void* entryPoint(const char*) override { return nullptr; }

 private:
  std::string className_;
  std::string definitionFileName_;
  std::string dllName_;
  std::unique_ptr<VendaraPartInterface> partInterface_;
};

class VendorControlManager {
 public:
  // Reads "wqtnctrl.tbl"; its exceptions pass to the caller.
  VendorControlManager();
  ~VendorControlManager();

  TControl* createStatic(const char* className);
  PControl* createPersistent(const char* className);
  DControl* createDynamic(const char* className, const char* parentName, PControl* persistent, DControl* parent,
                          DControl* owner, ComponentObject* component, CREATEDCONTROLOPTIONS* options);
  void destroyStatic(TControl* control);
  void destroyPersistent(PControl* control);
  void destroyDynamic(DControl* control);

  unsigned long numberOfVendors() const { return vendors_.size(); }

 private:
  Vendor* vendorOf(const std::string& key);

  VendorRegistry registry_;
  std::vector<std::unique_ptr<Vendor>> vendors_;
};
