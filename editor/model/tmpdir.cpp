// The editor's temporary directory: the instance's own TMPDIR variable, then TMPDIR, then the
// per-user temporary directory, always with a "/" at its end.
#include "internal.h"

#include "platform/system/paths.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" char* qultmpdir(char* buffer, size_t size) {
  if (!size) return buffer;
  std::string inst = std::string(rp && rp->instanceName ? rp->instanceName : "Editor") + "TMPDIR";
  UpStrNls(inst.data());
  std::string dir;
  for (const char* n : {inst.c_str(), "TMPDIR"})
    if (const char* v = std::getenv(n); v && *v) {
      dir = v;
      break;
    }
  if (dir.empty()) dir = platform::system::temporaryDirectory();
  if (dir.empty() || dir.back() != '/') dir += '/';
  std::strncpy(buffer, dir.c_str(), size - 1);
  buffer[size - 1] = 0;
  return buffer;
}
