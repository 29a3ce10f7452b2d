// The editor's temporary directory: the instance's own TMPDIR variable, then TMPDIR, then the
// per-user temporary directory, always with a "/" at its end. The directory is private to the
// user: a directory the variable names that others can write (/tmp) gives its "vant-<uid>"
// directory instead, so that the logs and work files made there cannot be planted or read.
#include "internal.h"

#include "platform/system/paths.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
namespace ps = platform::system;

// The private directory for what the variable names: the directory itself when it is the
// user's own (made when missing), else the user's directory inside it; empty when refused.
std::string privateFor(const std::string& named) {
  if (ps::makePrivateDirectory(named)) return named;
  return ps::privateDirectoryIn(named);
}
}  // namespace

// The instance name that start-up sets, before the global block exists.
extern "C" {
char* quil_instance = nullptr;
}

extern "C" char* qultmpdir(char* buffer, size_t size) {
  if (!size) return buffer;
  const char* name = quil_instance && *quil_instance ? quil_instance
                     : rp && rp->instanceName              ? rp->instanceName
                                                           : "Editor";
  std::string inst = std::string(name) + "TMPDIR";
  if (rp) {
    UpStrNls(inst.data());
  } else {
    // Before the global block exists (start-up) the national tables are not set up yet.
    for (char& c : inst)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  std::string dir;
  for (const char* n : {inst.c_str(), "TMPDIR"})
    if (const char* v = std::getenv(n); v && *v) {
      std::string named = ps::localPath(v);
      while (named.size() > 1 && named.back() == '/') named.pop_back();
      dir = privateFor(named);
      break;
    }
  if (dir.empty()) dir = ps::temporaryDirectory();
  // With no private directory to be had the answer is empty: never "/" or a shared directory.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  if (dir.size() >= size) dir.clear();
  std::memcpy(buffer, dir.c_str(), dir.size() + 1);
  return buffer;
}
