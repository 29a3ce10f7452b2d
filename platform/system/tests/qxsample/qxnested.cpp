// A library whose initialiser binds another library while it is itself being loaded.
#include "platform/system/library.h"

namespace {
bool boundWhileLoading = [] {
  auto inner = platform::system::Library::load("QXSAMPLE");
  return inner.loaded();
}();
}  // namespace

extern "C" int QxNestedBound() { return boundWhileLoading ? 1 : 0; }
