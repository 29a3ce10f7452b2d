// The editor's global set-up: the old macro log, the editor path, the macro-log directory and
// the settings kept in the store. The window's parts of it (fonts, the resource library, the
// event window, key display texts) are the editor window's, which does them when it starts.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/macros.h"
#include "commands/setquery/setquery.h"
#include "commands/setquery/settings_store.h"
#include "platform/system/file_write.h"
#include "platform/system/paths.h"
#include "platform/system/profile_store.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

namespace {
// The first source that gives a value: an environment variable that is set (even when empty),
// or a key of the store's application "Editor" that exists.
bool editorPath(std::string& out) {
  std::string inst = std::string(rp->instanceName ? rp->instanceName : "Editor") + "LPATH2";
  UpStrNls(inst.data());
  auto* store = editorsettings::open();
  auto fromStore = [&](const std::string& key) {
    if (!store) return false;
    auto v = store->getText("Editor", key);
    if (!v) return false;
    out = *v;
    return true;
  };
  auto fromEnvironment = [&](const char* name) {
    const char* v = std::getenv(name);
    if (!v) return false;
    out = v;
    return true;
  };
  return fromEnvironment(inst.c_str()) || fromStore(inst) || fromEnvironment("LPATH2") ||
         fromStore("LPATH2") || fromEnvironment("LPATH") || fromEnvironment("PATH");
}

// The toolset's own data directory, where the shipped keyword file, profiles and macros lie
// (build/lib, or <prefix>/share/vant installed); empty when none holds them.
std::string toolsetDataDirectory() {
  for (const std::string& dir : platform::system::libraryDirectories()) {
    struct stat st{};
    if (::stat((dir + "/QUILCRX.DAT").c_str(), &st) == 0 && S_ISREG(st.st_mode)) return dir;
  }
  return {};
}

// The editor path ends with the toolset's data directory, so that a fresh user finds the
// shipped files; the user's own directories come first and win.
void appendDataDirectory(std::string& path) {
  const std::string data = toolsetDataDirectory();
  if (data.empty()) return;
  const char sep = path.find(';') != std::string::npos ? ';' : ':';
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(sep, start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, data) == 0 && end - start == data.size()) return;
    start = end + 1;
  }
  if (!path.empty() && path.back() != sep) path += sep;
  path += data;
}
}  // namespace

extern "C" int lexsetup() {
  if (!rp) return -1;
  // The macro log of an earlier run goes; a name that is no log file (a device such as
  // /dev/null, a pipe, a directory) is left alone, since removing it would break its other users.
  if (rp->macroLogName) platform::system::removeOwnFile(rp->macroLogName);
  rp->flags &= ~ROOT_REXXBOUND;
  rexxinit();

  std::string path;
  editorPath(path);
  appendDataDirectory(path);
  if (!path.empty()) {
    char* copy = lexstrdup(path.c_str());
    if (!copy) return -8;
    std::free(rp->libraryPath);
    rp->libraryPath = copy;
  }
  std::string log = rp->macroLogName ? rp->macroLogName : "";
  size_t slash = log.find_last_of('/');
  char* directory = lexstrdup(slash == std::string::npos ? "" : log.substr(0, slash).c_str());
  if (!directory) return -8;
  std::free(rp->macroLogDirectory);
  rp->macroLogDirectory = directory;

  lexsetupstore();
  return 0;
}
