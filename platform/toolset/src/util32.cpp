#include "toolset/util32.h"

#include "platform/system/paths.h"
#include "platform/system/profile_store.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {
// Copies `value` with its NUL when it fits; otherwise leaves the buffer empty.
int copyOut(const std::string& value, char* buffer, unsigned long size) {
  if (value.size() + 1 > size) {
    buffer[0] = '\0';
    return 2;
  }
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  return 0;
}

bool isDirectory(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

extern "C" int UtilGetEnv(const char* name, char* buffer, unsigned long size) {
  if (!buffer || size == 0) return 2;
  buffer[0] = '\0';
  if (!name || !*name) return 1;
  auto store = platform::system::ProfileStore::open("ZRNCVANT.INI");
  if (auto v = store.getText("Environment", name)) return copyOut(*v, buffer, size);
  if (const char* e = std::getenv(name)) return copyOut(e, buffer, size);
  return 1;
}

extern "C" int UtilGetTmpDir(char* buffer, unsigned long size) {
  if (!buffer || size == 0) return 2;
  buffer[0] = '\0';
  char configured[PATH_MAX];
  if (UtilGetEnv("VANTTMPDIR", configured, sizeof configured) == 0 && configured[0]) {
    std::string dir = configured;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (isDirectory(dir)) return copyOut(dir, buffer, size);
  }
  std::string tmp = platform::system::temporaryDirectory();
  if (!isDirectory(tmp)) return 1;
  return copyOut(tmp, buffer, size);
}
