// Editor-wide parameters: sound, diagnostics, clock and version, environment, REXX, command
// recall, rings, the parent window, the find, filter, line-entry and file dialog options, the
// recently opened files and the resolution of a command word.
//
// The dialogs and the recently-opened-files list belong to the editor dialogs; the options
// they read are kept here, set and answered by SET and QUERY.
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "commands/interpreter.h"
#include "commands/hooks.h"
#include "commands/recent_files.h"
#include "commands/rings.h"
#include "commands/seams.h"
#include "commands/setquery/params_common.h"
#include "commands/tables.h"

#include "quiledit/find.h"


namespace setquery {
namespace {

// Each line pairs a name with the storage that the generic setters and queries in the table at the
// end work on. Three of them live in rp, which the whole editor shares; FindHistory is reached
// through the view's document.
SQ_FIELD(BeepLength, rp->alarmDuration);
SQ_FIELD(BeepTone, rp->alarmTone);
SQ_FIELD(FindHistory, v->document->findHistorySize);
SQ_FIELD(LastFind, rp->lastFind);

// The text a bare FIND repeats: one that FIND could not parse is refused (FIND has shown why).
int setLastFind(SetCall& c) {
  // Blank text skips the parse and goes straight to setText. Text that fails the parse returns -2
  // before the stored string is touched, so the previous LASTFIND stays.
  if (!blank(c.value) && valid_find(c.view, c.value.c_str()) < 0) return -2;
  return setText<LastFind>(c);
}

int setBeep(SetCall& c) {
  // The flag is changed in memory first and saved only when setBit accepted the value, so a
  // refused word causes no save.
  int rc = setBit<RootFlags, uint8_t, ROOT_BEEPON>(c);
  if (rc == 0) saveGlobalFlags();
  return rc;
}

int setRing(SetCall& c) {
  int rc = setBit<RootFlags2, uint8_t, ROOT2_RING>(c);
  if (rc == 0) saveGlobalFlags();
  return rc;
}

// Takes a category and then its switch. The category is lifted out of upperWord and the next word
// moved into its place, because onoffSet reads its value from the call: for TRACE ON, what becomes
// "TRACE" and upperWord becomes "ON".
int setDiag(SetCall& c) {
  std::string what = c.upperWord;
  std::string rest;
  c.upperWord = upper(firstWord(c.value, &rest));
  c.valueWord = c.upperWord;
  c.value = rest;
  int v;
  if (what == "TRACE") {
    if (int rc = onoffSet(c, (rp->flags & ROOT_TRACE) != 0, v)) return rc;
    rp->flags = static_cast<uint8_t>(v ? rp->flags | ROOT_TRACE : rp->flags & ~ROOT_TRACE);
  } else if (what == "COMMANDS") {
    if (int rc = onoffSet(c, (rp->apiFlags & API_COMMANDTRACE) != 0, v)) return rc;
    rp->apiFlags = static_cast<uint8_t>(v ? rp->apiFlags | API_COMMANDTRACE
                                          : rp->apiFlags & ~API_COMMANDTRACE);
  } else {
    // By now valueWord holds the word after the category, so the unknown category is put back
    // before the refusal.
    c.valueWord = what;
    return badparm(c, "");
  }
  return 0;
}

// TRACE appears only while it is on, whereas COMMANDS is listed with its state either way. With
// both on the answer is "TRACE COMMANDS ON"; with both off it is "COMMANDS OFF".
bool qDiag(QueryCall& q) {
  q.value = std::string((rp->flags & ROOT_TRACE) ? "TRACE " : "") + "COMMANDS " +
            qonoff(rp->apiFlags & API_COMMANDTRACE);
  return true;
}

bool qSeconds(QueryCall& q) {
  q.value = fmt("%u", static_cast<unsigned>(lextime()));
  return true;
}

bool qVersion(QueryCall& q) {
  q.value = fmt("%s %s (Driver %s)", "Editor", "V2R1M00", "Jul 17 1997");
  return true;
}

// Macros compare these words: the platform word stays the one they know.
bool qEnvironment(QueryCall& q) {
  // The macro word follows whether REXX is bound, not whether SET REXX has turned its use on.
  const char* macro = (rp->flags & ROOT_REXXBOUND) ? "REXX" : text(97);
  q.value = fmt("PLATFORM=WINDOWS NT MACRO=%s INSTANCE=%s", macro,
                rp->instanceName ? rp->instanceName : "");
  q.value += fVant ? " PERSONALITY=VANT" : " PERSONALITY=STANDALONE";
  return true;
}

int setRexx(SetCall& c) {
  int v;
  if (int rc = onoffSet(c, (rp->flags & ROOT_USEREXX) != 0, v)) return rc;
  // Turning REXX on needs the interpreter to be bound. If it is not, the use flag is cleared, the
  // message is shown, the failure is marked as reported and -1 is returned. Turning it off works
  // either way.
  if (v && !(rp->flags & ROOT_REXXBOUND)) {
    rp->flags &= ~ROOT_USEREXX;
    lexmsg(c.view, text(190));
    rp->windowFlags |= WIN_FAILUREREPORTED;
    return -1;
  }
  rp->flags = static_cast<uint8_t>(v ? rp->flags | ROOT_USEREXX : rp->flags & ~ROOT_USEREXX);
  return 0;
}

// Accepts a size and mode words in any order. All words are read into locals before anything is
// applied, so a bad word late in the line changes neither size nor modes. If several numbers are
// given, the last one counts.
int setRecall(SetCall& c) {
  std::string rest = c.valueWord + " " + c.value;
  // -1 means that no size was given; 0 cannot serve for that because it is an accepted size.
  int size = -1;
  int modes[3] = {0, 0, 0};  // command line, action key, pull-down
  bool anyMode = false;
  while (!blank(rest)) {
    std::string w = upper(firstWord(rest, &rest));
    long n;
    if (number(w, 0, 32767, n)) {
      size = static_cast<int>(n);
    } else if (abbrev(w.c_str(), "COMMANDLINE", 1)) {
      modes[0] = 1, anyMode = true;
    } else if (abbrev(w.c_str(), "ACTIONKEY", 1)) {
      modes[1] = 1, anyMode = true;
    } else if (abbrev(w.c_str(), "PULLDOWN", 1)) {
      modes[2] = 1, anyMode = true;
    } else {
      c.valueWord = w;
      return badparm(c, "");
    }
  }
  if (size >= 0 && setrecallsize(c.view, size) < 0) return -2;
  // The named modes replace the whole set: "ACTIONKEY" alone passes 0, 1, 0 and so turns the other
  // two off. When no mode is named the present modes are kept, so "RECALL 20" changes the size
  // only.
  if (anyMode) setrecallmodes(modes[0], modes[1], modes[2]);
  return 0;
}

// Bit 1 is the command line, bit 2 the action key and bit 4 the pull-down. The words come out in
// the order command line, pull-down, action key, which is not the order of the bits.
bool qRecall(QueryCall& q) {
  q.value = fmt("%u", static_cast<unsigned>(rp->recallSize));
  if (rp->recallModes & 1) q.value += " COMMANDLINE";
  if (rp->recallModes & 4) q.value += " PULLDOWN";
  if (rp->recallModes & 2) q.value += " ACTIONKEY";
  return true;
}

// Rings are the window layer's: without it no view is in a ring and there are none.
int setRingNum(SetCall& c) {
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(c.upperWord.c_str(), &end, 10);
  // The whole word must be a number from 1 to 9999 with nothing after it. "12X" fails because end
  // stops at the X, and a number too long for a long fails through errno, which is why errno is
  // cleared first.
  if (c.upperWord.empty() || *end || errno || n < 1 || n > 9999 || !blank(c.value)) {
    message(c.view, 79, {cut(c.valueWord, 50)});
    return -2;
  }
  if (qulmovetoring(c.view, static_cast<int>(n)) == 1) {
    message(c.view, 580, {c.upperWord});
    return -2;
  }
  return 0;
}
bool qRingNum(QueryCall& q) {
  const rings::RingLayer& l = rings::ringLayer();
  q.value = fmt("%d", q.view && l.ringNumber ? l.ringNumber(q.view->hostWindow) : 0);
  return true;
}
// Collects the number of each ring by walking from the first one. With no firstRing function the
// result is empty; a layer that supplies firstRing must supply nextRing and ringNumber too, since
// they are called without a test.
std::vector<int> ringNumbers() {
  std::vector<int> numbers;
  const rings::RingLayer& l = rings::ringLayer();
  ViewWindow* first = l.firstRing ? l.firstRing() : nullptr;
  for (ViewWindow* w = first; w; w = l.nextRing(w)) {
    numbers.push_back(l.ringNumber(w));
    // The walk may be circular: it ends when the next ring would be the first again, as well as on
    // a null.
    if (l.nextRing(w) == first) break;
  }
  return numbers;
}
bool qRings(QueryCall& q) {
  q.value = fmt("%u", static_cast<unsigned>(ringNumbers().size()));
  return true;
}
bool qRingList(QueryCall& q) {
  // Each number is followed by a space, the last one included: rings 1 and 3 give "1 3 ".
  for (int n : ringNumbers()) q.value += fmt("%u ", static_cast<unsigned>(n));
  return true;
}

int setParent(SetCall& c) {
  // Only digits are let through, because strtoull would also accept a sign and turn "-1" into a
  // huge value. Twenty digits are enough for the largest 64-bit number, 18446744073709551615;
  // larger twenty-digit values are caught by ERANGE below.
  if (c.upperWord.empty() || c.upperWord.size() > 20 ||
      c.upperWord.find_first_not_of("0123456789") != std::string::npos)
    return badparm(c, "");
  // A handle is at most the width of a pointer: a larger number is refused, not wrapped.
  errno = 0;
  unsigned long long v = std::strtoull(c.upperWord.c_str(), nullptr, 10);
  if (errno == ERANGE || v > UINTPTR_MAX) return badparm(c, "");
  if (surplus(c)) return badvalue(c, c.value, "");
  // When the hook is installed it takes over completely: its result is returned and hwndQuilParent
  // is not written here.
  if (commandhooks.setParent) return commandhooks.setParent(static_cast<uintptr_t>(v));
  hwndQuilParent = reinterpret_cast<void*>(static_cast<uintptr_t>(v));
  return 0;
}

bool qParent(QueryCall& q) {
  // 1 stands for the desktop, whose handle is 0.
  uintptr_t h = reinterpret_cast<uintptr_t>(hwndQuilParent);
  q.value = fmt("%lu", static_cast<unsigned long>(h == 1 ? 0 : h));
  return true;
}

// FIND keeps the ring of find strings at this size.
int setFindHistory(SetCall& c) {
  long v;
  // The range of 0 to 25 is checked before the document is involved; a failure while resizing is
  // returned as -8.
  if (int rc = numberSet(c, 0, 25, v)) return rc;
  return setfindhistory(c.view, static_cast<int>(v)) < 0 ? -8 : 0;
}

// ---- dialog options --------------------------------------------------------------------------

std::map<std::string, std::string>& options(const char* dialog) {
  // One table for the whole process, keyed by dialog and then by option name. Asking for an
  // unknown dialog creates an empty entry. The returned reference stays valid when other dialogs
  // are added, because map nodes do not move.
  static std::map<std::string, std::map<std::string, std::string>> all;
  return all[dialog];
}

// FILEDIALOG.: a drive is kept as "X:\"; a directory or mask that carries one replaces it.
int setFileDialog(SetCall& c) {
  std::string q = upper(c.qualifier);
  auto& o = options("FILEDIALOG");
  std::string v = trimmedLeft(c.value);
  // Splits a leading drive off the text and stores it: "c:\work" sets DRIVE to "C:\" and leaves
  // "\work" for the caller. Text without a letter and colon in front is left alone, and so is the
  // stored drive.
  auto takeDrive = [&](std::string& s) {
    if (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]))) {
      o["DRIVE"] =
          std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])))) + ":\\";
      s = s.substr(2);
    }
  };
  if (q == "DRIVE") {
    std::string w = firstWord(v);
    // Here the drive is a single letter without a colon: "d" is stored as "D:\", while "d:" is
    // refused.
    if (w.size() != 1 || !std::isalpha(static_cast<unsigned char>(w[0]))) return badparm(c, "");
    o["DRIVE"] = upper(w) + ":\\";
  } else if (q == "DIRECTORY" || q == "FILEMASK") {
    takeDrive(v);
    o[q] = v;
  } else {
    return badparm(c, "");
  }
  return 0;
}

bool qFileDialog(QueryCall& q) {
  std::string n = upper(q.qualifier);
  if (n != "DRIVE" && n != "DIRECTORY" && n != "FILEMASK") return false;
  // An option that was never set answers with empty text; the lookup adds it as an empty entry.
  q.value = options("FILEDIALOG")[n];
  return true;
}

// ---- recently opened files -------------------------------------------------------------------

// The list and its options are the editor's own (commands/recent_files.cpp).
int setRecentSize(SetCall& c) {
  long v;
  if (int rc = numberSet(c, 0, 10, v)) return rc;
  // The list is created before the sizes are compared, and setrecentsize is called only when the
  // number really differs.
  createRecentFiles();
  if (v != recentsize()) setrecentsize(static_cast<int>(v));
  return 0;
}

bool qRecentSize(QueryCall& q) {
  q.value = fmt("%d", recentsize());
  return true;
}

int setRecentMenuShow(SetCall& c) {
  // The position of a word is the number handed to setrecentmenushow, and qRecentMenuShow indexes
  // its own copy with it. Both lists must keep the same words in the same order.
  static const char* const kWords[] = {"OFF", "BOTTOM", "TOP"};
  int n;
  if (int rc = enumSet(c, kWords, n)) return rc;
  setrecentmenushow(n);
  return 0;
}

bool qRecentMenuShow(QueryCall& q) {
  static const char* const kWords[] = {"OFF", "BOTTOM", "TOP"};
  q.value = kWords[recentmenushow()];
  return true;
}

int setRecentPathShow(SetCall& c) {
  int v;
  if (int rc = onoffSet(c, recentpathshow() != 0, v)) return rc;
  setrecentpathshow(v != 0);
  return 0;
}

bool qRecentPathShow(QueryCall& q) {
  q.value = qonoff(recentpathshow() != 0);
  return true;
}

int setRecentFileCmd(SetCall& c) {
  // The command is kept under the document's name, so a document without one is refused with
  // message 404.
  std::string name = c.view->document->name ? c.view->document->name : "";
  if (blank(name)) {
    message(c.view, 404);
    return -2;
  }
  if (blank(c.value)) {  // forgets the file; no list is made for that
    // The leading :: picks the global function that returns the list itself; setquery::recentFiles
    // at the end of the file returns a copy of its entries.
    if (RecentFiles* l = ::recentFiles()) l->add(name, "");
    return 0;
  }
  RecentFiles* l = createRecentFiles();
  if (!l) return outOfStorage(c.view, "QLSET");
  l->add(name, trimmedLeft(c.value));
  return 0;
}

bool qRecentFileCmd(QueryCall& q) {
  std::string name = q.view->document->name ? q.view->document->name : "";
  // Without a list the answer is left empty; a query does not create one.
  if (RecentFiles* l = ::recentFiles()) q.value = l->commandFor(name);
  return true;
}

// ---- RESOLVE. --------------------------------------------------------------------------------
// Only answers: a word that names a built-in action is not performed to find out.
bool qResolve(QueryCall& q) {
  std::string w = q.qualifier;
  if (blank(w)) return true;
  // Synonyms are tried first, so a synonym with the same name as a built-in command is answered as
  // the synonym.
  if (const SynonymEntry* s = qsyn(q.view, upper(w))) {
    q.value = fmt("SYNONYM %s", s->replacement);
    return true;
  }
  std::string u = upper(w);
  if (keywordlookup(KW_COMMANDS, u.c_str(), kKeywordCounts[KW_COMMANDS]) >= 0 ||
      windowactionid(u.c_str(), 5, 0) > 0) {
    q.value = "NATIVE";
    return true;
  }
  size_t stop = u.find_first_of(". ");
  // The stem ends at the first period or blank and keeps the period: "LIST.X" gives "LIST.", which
  // matches below, while "LIST X" gives "LIST", which does not.
  std::string stem = stop == std::string::npos ? u : u.substr(0, stop + (u[stop] == '.' ? 1 : 0));
  stem = cut(stem, 32);
  if (stem == "LIST." || keywordlookup(KW_SETONLY, u.c_str(), kKeywordCounts[KW_SETONLY]) >= 0 ||
      keywordlookup(KW_SETQUERY, u.c_str(), kKeywordCounts[KW_SETQUERY]) >= 0) {
    q.value = "QUERY";
    return true;
  }
  q.value = "?";
  return true;
}

// A null in place of the set function marks a name that can only be queried. Names ending in a
// period take a qualifier, which their functions read from the call. The limits of the plain
// numbers stand in the template arguments, such as 50 to 10000 for BEEPTONE.
const Param kParams[] = {
    {"ALARM", true, setBit<RootFlags, uint8_t, ROOT_ALARMPENDING>,
     queryBit<RootFlags, uint8_t, ROOT_ALARMPENDING>},
    {"BEEP", true, setBeep, queryBit<RootFlags, uint8_t, ROOT_BEEPON>},
    {"BEEPLENGTH", true, setNumber<BeepLength, 0, 1000>, queryNumber<BeepLength>},
    {"BEEPTONE", true, setNumber<BeepTone, 50, 10000>, queryNumber<BeepTone>},
    {"DIAG", true, setDiag, qDiag},
    {"SECONDS", true, nullptr, qSeconds},
    {"VERSION", true, nullptr, qVersion},
    {"ENVIRONMENT", true, nullptr, qEnvironment},
    {"REXX", true, setRexx, queryBit<RootFlags, uint8_t, ROOT_USEREXX>},
    {"RECALL", true, setRecall, qRecall},
    {"RING", true, setRing, queryBit<RootFlags2, uint8_t, ROOT2_RING>},
    {"RINGNUM", false, setRingNum, qRingNum},
    {"RINGS", true, nullptr, qRings},
    {"RINGLIST", true, nullptr, qRingList},
    {"PARENT", true, setParent, qParent},
    {"FINDHISTORY", false, setFindHistory, queryNumber<FindHistory>},
    {"LASTFIND", true, setLastFind, queryText<LastFind>},
    {"FILEDIALOG.", true, setFileDialog, qFileDialog},
    {"RECENTSIZE", true, setRecentSize, qRecentSize},
    {"RECENTMENUSHOW", false, setRecentMenuShow, qRecentMenuShow},
    {"RECENTPATHSHOW", false, setRecentPathShow, qRecentPathShow},
    {"RECENTFILECMD", false, setRecentFileCmd, qRecentFileCmd},
    {"RESOLVE.", true, nullptr, qResolve},
};
// Registers the table during static initialization. It has to stay below kParams so that the table
// is complete when the constructor runs.
const Registrar registrar(kParams, sizeof kParams / sizeof *kParams);

}  // namespace

// Null arguments count as empty names. The option name is matched in upper case, but the dialog
// name must be given exactly as stored. Looking up with find keeps a question about an unset
// option from adding it.
std::string dialogOption(const char* dialog, const char* name) {
  auto& o = options(dialog ? dialog : "");
  auto it = o.find(upper(name ? name : ""));
  return it == o.end() ? "" : it->second;
}

// Returns copies of name and command in the order of the list, so the caller holds nothing that a
// later change to the list could disturb. No list gives an empty vector.
std::vector<std::pair<std::string, std::string>> recentFiles() {
  std::vector<std::pair<std::string, std::string>> out;
  if (RecentFiles* l = ::recentFiles())
    for (auto& e : l->entries) out.push_back({e.name, e.command});
  return out;
}

}  // namespace setquery
