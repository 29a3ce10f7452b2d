// The VANT command: the entry the editor calls, the settings load on first use, the dispatch by
// the subcommand's letter and the short subcommands.
#include "vant.h"

#include "toolset/hostbase.h"
#include "toolset/util.h"
#include "toolset/util32.h"
#include "toolset/vantprofile.h"

#include "platform/system/library.h"
#include "platform/system/paths.h"
#include "platform/system/profile_store.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

using namespace qxvant;

namespace {
bool firstUse = true;

const char* const kGlobalKeys[] = {"GLOBAL.RESEQOPT_AUTO", "GLOBAL.RESEQOPT_INCR",
                                   "GLOBAL.RESEQOPT_START", "GLOBAL.SIGNATUR_ENABLE",
                                   "GLOBAL.SIGNATUR_SIG"};
const char* const kSection = "VANTEDIT";

// The stored editor parameters go back into the editor; the Detached flag comes along.
void loadSettings(EditHandle* h) {
  try {
    VANTProfile p(kAppSettings, kSettingsFile);
    for (const char* key : kGlobalKeys)
      if (p.containsKeyName(key, kSection))
        command(h, "SET", std::string(key) + " " + p.elementWithKey(key, kSection));
    if (p.containsKeyName("Detached", kSection))
      detached = std::atoi(p.elementWithKey("Detached", kSection).c_str());
  } catch (const std::exception&) {
  }
}

// Whether the extension module of that command word is linked (QUERY LINKED).
bool linked(EditHandle* h, const std::string& word) {
  std::istringstream names(query(h, "LINKED"));
  for (std::string n; names >> n;)
    if (upper(n) == word) return true;
  return false;
}

int saveSettings(EditHandle* h) {
  forgetOpenDialog();
  try {
    VANTProfile p(kAppSettings, kSettingsFile);
    for (const char* key : kGlobalKeys) {
      std::string v = query(h, key);
      if (!v.empty())
        p.addOrReplaceElementWithKey(key, v, kSection);
      else if (p.containsKeyName(key, kSection))
        p.deleteElementWithKey(key, kSection);
    }
  } catch (const std::exception&) {
  }
  // Only a linked error list extension has windows to close; the word sent to none would be
  // reported as an unknown command in a box, which keeps an ending editor waiting.
  if (linked(h, "LIST")) command(h, "LIST", "CLOSE");
  return 0;
}

int setDetached(const std::string& parms) {
  detached = parms.size() > 1 && parms[1] == '0' ? 1 : 0;
  try {
    VANTProfile p(kAppSettings, kSettingsFile);
    p.addOrReplaceElementWithKey("Detached", std::to_string(detached), kSection);
  } catch (const std::exception&) {
  }
  return 0;
}

// Where the editor's path list is kept for the toolset's programs: the registry profile of the
// company key "ZVX", under both applications.
const char* const kCompanyKey = "ZVX";
const char* const kPathApplications[] = {"NROX Client Server for Karn\\Environment", "Editor"};
const char* const kPathKey = "VANTLPATH2";

int storePath(const std::string& parms) {
  std::string path = trim(parms.substr(1));
  if (path.empty()) return 0;
  auto store = platform::system::ProfileStore::open(kCompanyKey);
  for (const char* app : kPathApplications) store.setText(app, kPathKey, path);
  return 0;
}

// " = MM/DD/YYYY hh:mm:ss size" of a file's last write, or "Not found".
std::string describeFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return "Not found";
  std::tm t{};
  localtime_r(&st.st_mtime, &t);
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, " = %02d/%02d/%04d %02d:%02d:%02d %lld", t.tm_mon + 1, t.tm_mday,
                t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, static_cast<long long>(st.st_size));
  return buffer;
}

// The file a library name loads from: the first that exists along the toolset's library
// directories, else where the toolset's own directory would hold it.
std::string libraryFile(const std::string& dll) {
  auto names = platform::system::libraryFileNames(dll);
  auto dirs = platform::system::pluginSearchDirs();
  struct stat st {};
  for (const auto& d : dirs)
    for (const auto& n : names)
      if (::stat((d + "/" + n).c_str(), &st) == 0) return d + "/" + n;
  if (names.empty()) return dll;
  return dirs.empty() ? names.front() : dirs.front() + "/" + names.front();
}

// The installation's state, a line at a time on the message line.
int diagnostics(EditHandle* h) {
  char value[261] = "";
  if (UtilGetEnv("VANTINIDIR", value, sizeof value) != 0) value[0] = '\0';
  command(h, "MSG", std::string("VANTINIDIR = \"") + value + "\"");
  auto store = platform::system::ProfileStore::open(kCompanyKey);
  command(h, "MSG", "LPATH = \"" + store.getText("Editor", kPathKey).value_or("") + "\"");
  const char* const dlls[] = {"quiledit", "hostopen", "findlib", "qxlist", "qxmisc", "qxvant"};
  for (std::size_t i = 0; i < std::size(dlls); ++i) {
    std::string path = libraryFile(dlls[i]);
    std::string line = path + describeFile(path);
    if (i + 1 == std::size(dlls)) line += " (Service Pack 4)";
    command(h, "MSG", line);
  }
  return 0;
}

// The MISC extension's dialogs, owned by the current view's window: its window object in the
// window layer, passed as a number since MISC runs in this process.
int misc(EditHandle* h, const std::string& request) {
  auto window = reinterpret_cast<std::uintptr_t>(owner(h));
  return command(h, "MISC", request + " " + std::to_string(window));
}

// The text after the first word and the blanks that follow it.
std::string afterFirstWord(const std::string& parms) {
  auto blank = parms.find(' ');
  if (blank == std::string::npos) return {};
  auto rest = parms.find_first_not_of(' ', blank);
  return rest == std::string::npos ? std::string() : parms.substr(rest);
}

// `first`: the first-use flag as the call found it.
int dispatch(EditHandle* h, const std::string& parms, bool first) {
  if (parms.empty()) return 0;
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(parms[0])));
  switch (letter) {
    case '*': return storePath(parms);
    case '9': return misc(h, "RESEQOPT");
    case '0': return startDebugger(h, false);
    case '4': return startDebugger(h, true);
    case '2':
    case '3':
    case '5':
    case '7':
    case '8': return startGenerator(h, letter);
    case '?': return diagnostics(h);
    case 'F': AdeLogo(first ? 0 : 1, owner(h), "V3R1M0"); return 0;
    case 'J': UtilStartProcess("zrncsvrd", ""); return 0;
    case 'Y': return misc(h, "ASAVDLG");
    case 'Z': return shellMenus(h, parms);
    case 'D': return shell(h, parms);
    case '1': return sendPrompted(h);
    case 'A':
    case 'B':
    case 'O':
    case 'G':
    case 'K':
    case 'N':
    case 'P':
    case 'T': return dialog(h, letter);
    case 'C': return closeDocument(h);
    case 'E': return command(h, "LIST", "SHOWFIND" + parms.substr(1));
    case 'H': return putBack(h);
    case 'I': return insertMember(h, parms);
    case 'L':
    case 'X': return openMember(h, parms);
    case 'M': return setDetached(parms);
    case 'Q': return saveSettings(h);
    case 'R': return renameDocument(h, parms);
    case 'S': return saveDocument(h, parms);
    case 'U': return command(h, "QLQUIL", "LOAD " + afterFirstWord(parms));
    case 'V': return fetch(h);
    case 'W': {
      MemberRecord* r = recordOf(h);
      return r && r->host() ? 1 : 0;
    }
    default: return 0;
  }
}
}  // namespace

int qxvant::subcommand(EditHandle* h, const std::string& parms) { return dispatch(h, parms, false); }

extern "C" __attribute__((visibility("default"))) int LScompCall2(EditHandle* handle, uint16_t reason,
                                                                  Element*, const char* parms,
                                                                  uint32_t*) {
  if (!handle) return 0;
  if (firstUse) loadSettings(handle);
  static bool cleaned = false;
  if (!cleaned) {
    cleaned = true;
    removeOrphanedCopies();
  }
  if (reason == LS_REASON_START || reason == LS_REASON_END) return 0;
  // Cleared before the subcommand runs, so that the fetch it submits does not load again.
  const bool first = firstUse;
  firstUse = false;
  int rc = 0;
  try {
    rc = dispatch(handle, parms ? parms : "", first);
  } catch (const std::exception&) {
    // A working copy that cannot be named ends the subcommand; nothing was opened.
    rc = -6;
  }
  return rc;
}
