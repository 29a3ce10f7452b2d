// A "CPP" part library for tests. Its answer depends on the class name: Slider and Slider2 get a
// design-time control, Res1 and Res7 the results 1 and 7, any other class 2. It counts its loads
// in the environment (SLIDELIB_LOADS) and keeps the class name its dynamic entry was given.
#include "partapi/controls.h"

#include <cstdlib>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string g_lastDynamic;
int g_destroyed = 0;

class Static : public TControl {
 public:
  explicit Static(const char* name) : name_(name) {}
  const char* getEventList() const override { return "MOVED "; }
  const char* getAttrList() const override { return "POSITION "; }
  const char* getClassName() const override { return name_.c_str(); }
  int queryObjectAttributeType(const char*, OIM_ATTR_RW&, OIM_ATTR_TYPE&) const override { return 2; }
  int queryEventAttributeType(const char*, OIM_ATTR_TYPE&) const override { return 2; }
  int isObjectAttributeValueValid(const char*, OIM_ATTR_TYPE, const void*, unsigned long&) const override { return 2; }
  int isEventAttributeValid(const char*, const char*) const override { return 2; }

 private:
  std::string name_;
};

__attribute__((constructor)) void countLoad() {
  const char* n = std::getenv("SLIDELIB_LOADS");
  ::setenv("SLIDELIB_LOADS", std::to_string((n ? std::atoi(n) : 0) + 1).c_str(), 1);
}

int answer(const std::string& name) {
  if (name == "Slider" || name == "Slider2") return 0;
  if (name == "Res1") return 1;
  if (name == "Res7") return 7;
  return 2;
}
}  // namespace

EXPORT int createStaticControl(const char* className, TControl** out) {
  int rc = answer(className);
  if (rc == 0) {
    *out = new Static(className);
    const char* n = std::getenv("SLIDELIB_STATICS");
    ::setenv("SLIDELIB_STATICS", std::to_string((n ? std::atoi(n) : 0) + 1).c_str(), 1);
  }
  return rc;
}
EXPORT int destroyStaticControl(TControl* c) {
  ++g_destroyed;
  delete c;
  return 0;
}
EXPORT int createPersistentControl(const char* className, PControl**) { return answer(className) == 0 ? 1 : answer(className); }
EXPORT int destroyPersistentControl(PControl*) { return 0; }
EXPORT int createDynamicControl(const char* className, PControl*, const char*, DControl*, DControl*, ComponentObject*,
                                DControl** out, CREATEDCONTROLOPTIONS*) {
  g_lastDynamic = className;
  *out = nullptr;
  return 0;
}
#ifndef NO_DESTROY_DYNAMIC
EXPORT int destroyDynamicControl(DControl*) { return 0; }
#endif
EXPORT const char* slideLastDynamic() { return g_lastDynamic.c_str(); }
EXPORT int slideDestroyed() { return g_destroyed; }
