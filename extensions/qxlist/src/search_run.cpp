// The search runs: a local search through the search library, a host search through a host find
// command. They run on the search thread from a copy of the dialog's fields and leave what they
// found for the window thread (finishSearch), which loads it into the search window.
#include "list.h"
#include "search.h"

#include "search/eventsfile.h"
#include "search/findstring.h"
#include "toolset/cmdline.h"
#include "toolset/hostreq.h"
#include "toolset/infile.h"
#include "toolset/msginfo.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace qxlist {
namespace {

bool isAbsolute(const std::string& name) { return !name.empty() && name[0] == '/'; }

// Splits at any run of white space, so extra blanks yield no empty words and a blank text yields
// an empty list.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// An existing file that is not an events file is not ours to truncate.
bool mayWriteEvents(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return true;
  if (!S_ISREG(st.st_mode)) return false;
  if (st.st_size == 0) return true;
  std::ifstream in(path, std::ios::binary);
  std::string first;
  std::getline(in, first);
  // As the reader takes it: the word TIMESTAMP and at least three words.
  const EventsFile::Record r = EventsFile::parse(first);
  return r.kind == EventsFile::Kind::Timestamp && r.complete;
}

// The text goes between apostrophes in a host command, where a single one would end it. Doubling
// keeps it part of the text: it's becomes it''s.
std::string quoteApostrophes(const std::string& s) {
  std::string out;
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

// Columns 5 to 20 give "COL(5 20) ", from column 10 on gives "COL(10 *RCDLEN) ", and the whole
// line gives nothing. The trailing blank separates the next keyword.
std::string columnPart(const SearchState& s) {
  if (s.columnMode == 2) return "COL(" + std::to_string(s.columnStart) + " " + std::to_string(s.columnEnd) + ") ";
  if (s.columnMode == 3) return "COL(" + std::to_string(s.columnFrom) + " *RCDLEN) ";
  return {};
}

std::string tail(const SearchState& s) {
  return "OPTION(*NONE) " + columnPart(s) + (s.caseSensitive ? "CASE(*MATCH) " : "") +
         "PRTRCDS(*ALL *CHAR) PARM(*EVENTF)";
}

// Allows 1 to 32 characters and, unlike validHostName, a leading digit. The cast is needed because
// isalnum is undefined for negative char values.
bool validProjectName(const std::string& n) {
  if (n.empty() || n.size() > 32) return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '$' || c == '#' || c == '@' || c == '_'))
      return false;
  return true;
}
}  // namespace

// The host takes names in either case (it folds them to upper case), so letters of both count.
bool validHostName(const std::string& name, bool generic, bool special) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (name.empty()) return false;
  std::string n = name;
  // A special value is a star and 1 to 10 letters, hence the limit of 11. A lone "*" fails here,
  // even where generic names are allowed.
  if (n[0] == '*') {
    if (!special || n.size() < 2 || n.size() > 11) return false;
    for (std::size_t i = 1; i < n.size(); ++i)
      if (!letter(n[i])) return false;
    return true;
  }
  // Only one closing star is dropped, and the rest must pass as a plain name: AB* is tested as AB,
  // while A*B and AB** fail. The limit of 10 does not count the star.
  if (generic && n.back() == '*') n.pop_back();
  if (n.empty() || n.size() > 10) return false;
  if (n[0] >= '0' && n[0] <= '9') return false;
  for (char c : n)
    if (!(letter(c) || (c >= '0' && c <= '9') || c == '$' || c == '#' || c == '@' || c == '_')) return false;
  return true;
}

std::string searchTemporaryDirectory() { return temporaryDirectory(); }

std::string buildHostFileSearch(const SearchState& s, std::string* bad) {
  auto refuse = [&](const std::string& what) {
    if (bad) *bad = what;
    return std::string();
  };
  // The names go into the command unquoted, so they are checked first: a blank or a parenthesis in
  // one would change the command's structure. An empty result means refusal, which runSearch tests
  // for.
  if (!validHostName(s.hostLibrary, false, true)) return refuse(s.hostLibrary);
  if (!validHostName(s.hostFile, false, false)) return refuse(s.hostFile);
  if (!validHostName(s.hostMember, true, true)) return refuse(s.hostMember);
  return "FNDSTRZEK STRING('" + quoteApostrophes(s.searchString) + "') FILE(" + s.hostLibrary + "/" +
         s.hostFile + ") MBR(" + s.hostMember + ") " + tail(s);
}

std::string buildPartSearch(const SearchState& s, std::string* bad) {
  auto refuse = [&](const std::string& what) {
    if (bad) *bad = what;
    return std::string();
  };
  if (!validProjectName(s.partProject)) return refuse(s.partProject);
  if (!validProjectName(s.partGroup)) return refuse(s.partGroup);
  const std::vector<std::string> P = words(s.partNames), T = words(s.partTypes);
  for (const auto& p : P)
    if (!validHostName(p, true, true)) return refuse(p);
  for (const auto& t : T)
    if (!validHostName(t, true, true)) return refuse(t);
  std::string cmd = "FNDSTRPART STRING('" + quoteApostrophes(s.searchString) + "') PRJ(" + s.partProject +
                    ") GRP(" + s.partGroup + ") PART( ";
  // Names and types are paired by position, and names left over get *ALL. Names A B C with the
  // type T1 give ('A' 'T1') ('B' *ALL) ('C' *ALL); types beyond the last name are checked but not
  // used.
  const std::size_t n = std::min(P.size(), T.size());
  for (std::size_t i = 0; i < n; ++i) cmd += "('" + P[i] + "' '" + T[i] + "') ";
  for (std::size_t i = n; i < P.size(); ++i) cmd += "('" + P[i] + "' *ALL) ";
  return cmd + ") " + tail(s);
}

SearchOutcome searchLocalFiles(const SearchState& s, SearchFlags& flags) {
  SearchOutcome o;
  // The outcome starts out as stopped, so each early return on searchStopped reports nothing to
  // the window.
  if (flags.searchStopped) return o;
  CmdLine parser(s.searchFiles.c_str());
  parser.parse();
  std::vector<std::string> specs;
  for (unsigned long i = 1; i <= parser.numberOfFiles(); ++i) specs.push_back(parser.file(i));
  std::string dir = s.searchDirectory;
  // A closing slash is removed because inDirectory adds one; the root "/" is kept whole.
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (flags.searchStopped) return o;

  FindString find(s.searchString, "*");
  find.setOptionAsIs(s.caseSensitive);
  find.setOptionEventF(static_cast<int>(s.searchEventsFile.size()));
  find.setOptionColumn(s.columnMode != 1 ? 1 : 0);
  find.setOptionSubDirs(s.searchSubdirectories);
  std::string events;
  if (!s.searchEventsFile.empty()) {
    // A relative events-file name goes to the temporary directory, not to the directory being
    // searched.
    events = isAbsolute(s.searchEventsFile) ? s.searchEventsFile : searchTemporaryDirectory() + s.searchEventsFile;
    // Checked before the library is given the name, so a refused file is left as it is and no
    // search starts.
    if (!mayWriteEvents(events)) {
      o.kind = SearchOutcome::refused;
      o.statusId = 1292;
      o.statusInsert = events;
      return o;
    }
    find.setEventFile(events);
  }
  if (s.columnMode == 2) {
    find.setColumnStart(s.columnStart);
    find.setColumnEnd(s.columnEnd);
  } else if (s.columnMode == 3) {
    // Only the start is set, so the end column stays as the library has it.
    find.setColumnStart(s.columnFrom);
  } else {
    find.setOptionColumn(0);
    find.setColumnStart(1);
    find.setColumnEnd(-1);
  }
  if (flags.searchStopped) return o;
  find.prepareToSearch();

  auto inDirectory = [&](const std::string& name) {
    return dir.empty() || isAbsolute(name) ? name : (dir == "/" ? dir + name : dir + "/" + name);
  };
  long total = 0;
  for (const std::string& w : specs) {
    if (flags.searchStopped) return o;
    // A word like @list names a file whose lines are filters. The lines are passed on as they
    // stand, without inDirectory, whereas the name of the list itself is taken relative to the
    // directory.
    if (w.size() >= 2 && w[0] == '@') {
      const std::string list = w.substr(1);
      InFile in(isAbsolute(list) || dir.empty() ? list : inDirectory(list));
      while (in.lineRead()) {
        // Stop reaches the lines of a list file too: the library clears its own flag per call.
        if (flags.searchStopped) return o;
        find.setFileFilter(in.currentLine());
        total += find.doSearch(0);
      }
    } else {
      find.setFileFilter(inDirectory(w));
      total += find.doSearch(0);
    }
  }
  if (flags.searchStopped) return o;
  // Set before the last test of searchStopped: a Stop that came in earlier still discards the
  // result, and a later one finds the run already finished.
  flags.stopNotPossible = 1;
  if (flags.searchStopped) return o;
  o.kind = SearchOutcome::local;
  o.eventsFile = events;
  o.total = total;
  o.fileHits = find.fileHits();
  o.files = find.files();
  return o;
}

SearchOutcome runHostSearch(const std::string& server, const std::string& command, SearchFlags& flags) {
  SearchOutcome o;
  o.server = server;
  char buffer[256] = {};
  const int type = AdeHostType(server.c_str(), buffer);
  // These answers end the run before any command is sent; finishSearch then reports the server as
  // unreachable.
  if (type == 32668 || type == 32751 || type == 32752) {
    o.kind = SearchOutcome::hostUnreachable;
    return o;
  }
  const char* member = "*CURLIB/ZRNEVENT(ZRNEVENT)";
  std::memset(buffer, 0, sizeof buffer);
  int info = AdeGetFileInfo(server.c_str(), member, 0x101008, buffer, sizeof buffer);
  // Zero means that the events member exists, and the buffer then holds its name. Another error
  // than the two below is passed over, and the command is still run.
  if (info == 0) {
    // An events member of an earlier search goes first, so that a failing command shows no
    // stale results.
    const std::string old = "<" + server + ">" + std::string(buffer, strnlen(buffer, sizeof buffer));
    deleteEventTempFiles(old);
    deleteListedFile(old);
  } else if (info == 32668 || info == 32752) {
    o.kind = SearchOutcome::hostUnreachable;
    return o;
  }
  // finishSearch compares the message with this starting text, so a failure that leaves it
  // unchanged shows no message.
  char result[256] = "RESULT";
  unsigned long o1 = 0, o2 = 0, o3 = 0;
  const int rc = AdeExecute(server.c_str(), command.c_str(), result, 0x40000001, &o1, &o2, &o3);
  // A failed command does not end the run: it may still have written an events member, so the
  // lookup below decides between loaded and empty, and the message travels along with either.
  if (rc != 0) o.hostMessage = std::string(result, strnlen(result, sizeof result));
  std::memset(buffer, 0, sizeof buffer);
  if (AdeGetFileInfo(server.c_str(), member, 0x101008, buffer, sizeof buffer) == 0) {
    flags.stopNotPossible = 1;
    o.kind = SearchOutcome::hostLoaded;
    o.eventsFile = "<" + server + ">" + std::string(buffer, strnlen(buffer, sizeof buffer));
  } else {
    o.kind = SearchOutcome::hostEmpty;
    o.statusId = 1285;
  }
  return o;
}

SearchOutcome runSearch(const SearchState& s, SearchFlags& flags) {
  SearchOutcome o;
  if (!flags.searchStopped) {
    const std::string& entry = s.searchServer;
    if (upper(entry) == "LOCAL") {
      o = searchLocalFiles(s, flags);
    } else {
      const bool parts = entry.find("/KVD") != std::string::npos;
      std::string bad;
      const std::string cmd = parts ? buildPartSearch(s, &bad) : buildHostFileSearch(s, &bad);
      // A valid command is never empty, so empty text can stand for a rejected field, whose value
      // goes into the status line.
      if (cmd.empty()) {
        o.kind = SearchOutcome::refused;
        o.statusId = 1293;
        o.statusInsert = bad;
      } else {
        o = runHostSearch(parts ? entry.substr(0, entry.find("/KVD")) : entry, cmd, flags);
      }
    }
  }
  // Set on every path, a stopped or refused run included, because the progress window closes
  // itself only when it sees this flag. It comes last, when the outcome is complete.
  flags.searchDone = 1;
  return o;
}

// Runs on the window thread after the search thread has been joined, so it may use the window
// freely. A stopped run leaves the window's earlier contents as they are.
void finishSearch(listwindow& w, const SearchState& s, const SearchOutcome& o) {
  switch (o.kind) {
    case SearchOutcome::stopped:
      return;
    case SearchOutcome::refused:
      showListStatus(w, o.statusId, o.statusInsert);
      return;
    case SearchOutcome::hostUnreachable:
      showToolsetMessage(&w, 1160, 1160, o.server);
      return;
    case SearchOutcome::local: {
      loadEventsFile(w, o.eventsFile);
      w.setViewText(s.searchString);
      w.setStatus("");
      MsgInfo m("ZRN", 1209, "zrnlist", 2464, 0x200029, "I " + listText(1209), std::to_string(o.total),
                s.searchString, std::to_string(o.fileHits), std::to_string(o.files));
      m.show(static_cast<corvel::IWindow*>(&w), "", 0, kErrorLog);
      // The window is tested again because it may have gone while the message was shown.
      if (w.isValid()) w.setFocus();
      return;
    }
    case SearchOutcome::hostLoaded:
      loadEventsFile(w, o.eventsFile);
      w.setViewText(s.searchString);
      break;
    case SearchOutcome::hostEmpty:
      w.runCommand(1005);
      showListStatus(w, 1285);
      w.setViewText(s.searchString);
      break;
  }
  // A host command that failed says why: without it a failure would read as "no hits".
  if (!o.hostMessage.empty() && o.hostMessage != "RESULT") showListStatus(w, 1294, o.hostMessage);
}

}  // namespace qxlist
