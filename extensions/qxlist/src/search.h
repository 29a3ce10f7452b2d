#pragma once
// The multi-file search of the search window: its state, the LIST search options, the local and
// host search runs, and the flags that the run shares with the progress window.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace qxlist {

class listwindow;

// What the search window keeps between openings of its dialog (never written to the settings).
struct SearchState {
  std::string searchHistory;            // NUL-separated, newest first
  std::string searchServer;             // "LOCAL", a server, or a server + "/KVD"
  std::string searchString;
  std::string searchDirectory = " ";    // a blank: not yet set
  std::string searchFiles = "*";
  std::string searchEventsFile = "VANTFIND.EVT";
  int searchSubdirectories = 0;
  std::string hostLibrary = "*LIBL", hostFile, hostMember = "*ALL";
  std::string partProject, partGroup, partNames = "*ALL", partTypes = "*ALL";
  int16_t columnMode = 1;               // 1 whole line, 2 a range, 3 from a column
  int columnStart = 1, columnEnd = -1, columnFrom = 1;
  int caseSensitive = 0;
};

// The three flags a run shares with the window thread; each is written by one side only.
struct SearchFlags {
  std::atomic<int> searchStopped{0};    // written by Stop
  std::atomic<int> searchDone{0};       // written by the run
  std::atomic<int> stopNotPossible{0};  // written by the run
};

// LIST GETFINDSTRING and SHOWFIND options: 0 help shown, 1 OPEN loaded, 2 stored.
int parseSearchOptions(listwindow& w, const std::string& options);

// What a run leaves for the window thread to show.
struct SearchOutcome {
  enum Kind { stopped, local, hostLoaded, hostEmpty, hostUnreachable, refused } kind = stopped;
  std::string eventsFile;      // to load (local: full name; host: "<H>" + member)
  long total = 0, fileHits = 0, files = 0;
  std::string server;          // for message 1160
  unsigned long statusId = 0;  // a status text for the window
  std::string statusInsert;
  std::string hostMessage;     // a failed host command's message
};

// The runs: on the search thread, from a copy of the dialog's fields.
SearchOutcome searchLocalFiles(const SearchState& s, SearchFlags& flags);
SearchOutcome runSearch(const SearchState& s, SearchFlags& flags);
// The window thread's half: loads, titles and reports what the run found.
void finishSearch(listwindow& w, const SearchState& s, const SearchOutcome& o);

// The host commands, or an empty text with the bad field named in `bad`.
std::string buildHostFileSearch(const SearchState& s, std::string* bad = nullptr);
std::string buildPartSearch(const SearchState& s, std::string* bad = nullptr);
SearchOutcome runHostSearch(const std::string& server, const std::string& command,
                            SearchFlags& flags);
// A host name as a host command takes it: 1-10 of A-Z 0-9 $ # @ _ not starting with a digit
// (letters in either case: the host folds them), a special value "*NAME", or a generic "AB*"
// (when `generic`).
bool validHostName(const std::string& name, bool generic, bool special);

// The extension's temporary directory for relative events-file names, ending in "/".
std::string searchTemporaryDirectory();

}  // namespace qxlist
