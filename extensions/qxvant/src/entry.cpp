// The VANT command: the entry the editor calls, the settings load on first use, the dispatch by
// the subcommand's letter and the short subcommands.
#include "vant.h"

#include "toolset/vantprofile.h"

#include <cctype>
#include <cstdlib>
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

// The text after the first word and the blanks that follow it.
std::string afterFirstWord(const std::string& parms) {
  auto blank = parms.find(' ');
  if (blank == std::string::npos) return {};
  auto rest = parms.find_first_not_of(' ', blank);
  return rest == std::string::npos ? std::string() : parms.substr(rest);
}

int dispatch(EditHandle* h, const std::string& parms) {
  if (parms.empty()) return 0;
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(parms[0])));
  switch (letter) {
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

extern "C" __attribute__((visibility("default"))) int LScompCall2(EditHandle* handle, uint16_t reason,
                                                                  Element*, const char* parms,
                                                                  uint32_t*) {
  if (!handle) return 0;
  if (firstUse) loadSettings(handle);
  if (reason == LS_REASON_START || reason == LS_REASON_END) return 0;
  // Cleared before the subcommand runs, so that the fetch it submits does not load again.
  firstUse = false;
  int rc = 0;
  try {
    rc = dispatch(handle, parms ? parms : "");
  } catch (const std::exception&) {
    // A working copy that cannot be named ends the subcommand; nothing was opened.
    rc = -6;
  }
  return rc;
}
