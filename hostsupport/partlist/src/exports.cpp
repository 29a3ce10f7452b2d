/*
 * Answers outside callers' questions about registered part classes. Three functions read a table
 * afresh and return its names as one string, while the C functions serve attribute and event lists
 * taken from live design-time controls. Until initEvtLstMgr has made the manager, getAttrList and
 * getEventList return null. Controls made for them stay cached in designControls until
 * termEvtLstMgr destroys them and then the manager. Tables, manager and cache are shared by all
 * callers in the process.
 */
#include "partlist/partlist.h"

#include "corvel/application.h"
#include "partapi/controls.h"
#include "partlist/pointer_sequence.h"
#include "partlist/pyx.h"
#include "partlist/registry.h"
#include "partlist/vendors.h"

#include <cstring>
#include <new>

namespace {

VendorRegistry* vendorTable = nullptr;   // made on first use, never deleted
VendorRegistry* builderTable = nullptr;  // likewise
VendorControlManager* manager = nullptr;
PointerSequence<TControl> designControls(32);

// The table made on first use and read again, so that every call sees the current file.
VendorRegistry* table(VendorRegistry*& t, const char* name) {
  if (!t) t = new (std::nothrow) VendorRegistry(name);
  if (t) t->reloadTable();
  return t;
}

int code(const PyxException& e) {
  if (dynamic_cast<const PyxExBadRegTable*>(&e)) return 1;
  if (dynamic_cast<const PyxExResources*>(&e)) return 2;
  return 99;
}

using ListOf = const char* (TControl::*)() const;
const char* listOf(const char* className, ListOf list) {
  if (!manager || !className) return nullptr;
  try {
    for (unsigned i = 1; i <= designControls.count(); ++i) {
      TControl* c = designControls.elementAt(i);
      // The match is on the name the control itself reports, so "x Slider" misses a cached Slider
      // and goes to the manager again.
      if (std::strcmp(c->getClassName(), className) == 0) return (c->*list)();
    }
    TControl* c = manager->createStatic(className);
    if (!c) return nullptr;
    designControls.add(c);
    return (c->*list)();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

std::string getAllVendorPartInfo() {
  VendorRegistry* t = table(vendorTable, "wqtnctrl.tbl");
  return t ? t->vendorPartInfo() : std::string();
}

std::string getAllClassNames() {
  VendorRegistry* t = table(vendorTable, "wqtnctrl.tbl");
  return t ? t->cppClassNames() : std::string();
}

std::string getAllBuilderPrivateClassNames() {
  VendorRegistry* t = table(builderTable, "wqtebldr.tbl");
  return t ? t->cppClassNames() : std::string();
}

extern "C" int initEvtLstMgr() {
  if (manager) return 0;
  try {
    manager = new VendorControlManager();
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  } catch (const PyxException& e) {
    return code(e);
  } catch (...) {
    return 99;
  }
}

extern "C" const char* getAttrList(const char* className) { return listOf(className, &TControl::getAttrList); }

extern "C" const char* getEventList(const char* className) { return listOf(className, &TControl::getEventList); }

extern "C" int termEvtLstMgr() {
  if (!manager) return 0;
  try {
    // Each control leaves the cache once destroyed: after a failure the rest stay.
    while (designControls.count() > 0) {
      // The control leaves the cache only after its destruction went through, and the removal
      // moves the next one to position 1. The manager must outlive this loop, because its vendors
      // do the destroying.
      manager->destroyStatic(designControls.elementAt(1));
      designControls.removeAt(1);
    }
    delete manager;
    manager = nullptr;
    return 0;
  } catch (const PyxException& e) {
    return code(e);
  } catch (...) {
    return 99;  // corvel::IException and the rest
  }
}
