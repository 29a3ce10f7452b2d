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
}  // namespace

extern "C" int lexsetup() {
  if (!rp) return -1;
  // The macro log of an earlier run goes; a name that is no log file (a device such as
  // /dev/null, a pipe, a directory) is left alone, since removing it would break its other users.
  if (rp->macroLogName) platform::system::removeOwnFile(rp->macroLogName);
  rp->flags &= ~ROOT_REXXBOUND;
  rexxinit();

  std::string path;
  if (editorPath(path)) {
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
