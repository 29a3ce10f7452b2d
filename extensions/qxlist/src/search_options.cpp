// The search options of LIST GETFINDSTRING and LIST SHOWFIND: the console search program's
// options plus SERVER and OPEN, stored as the search window's state for its next dialog.
#include "list.h"
#include "search.h"

#include "toolset/cmdline.h"
#include "toolset/util.h"

namespace qxlist {
namespace {

bool allDigits(const std::string& s) {
  // An empty text is no number, and a sign or a blank also fails, so "-1" is read as a word.
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int toInt(const std::string& s) { return static_cast<int>(number(s, 0, 2147483647, 0)); }

// A QUERY answer less its first word.
std::string rest(const std::string& answer) {
  auto blank = answer.find(' ');
  return blank == std::string::npos ? std::string() : answer.substr(blank + 1);
}

// Quotes a name that contains a blank, because searchLocalFiles parses the joined text again and
// would split it: my file.c is stored as "my file.c". The trailing blank separates it from the
// next item.
void addItem(std::string& files, const std::string& item) {
  files += item.find(' ') != std::string::npos ? "\"" + item + "\"" : item;
  files += ' ';
}
}  // namespace

int parseSearchOptions(listwindow& w, const std::string& options) {
  SearchState& s = w.search;
  CmdLineOption asis("ASIS", "A", 1, 0), linenum("LINENUM", "L", 1, 0), eventf("EVENTF", "EF", 4, 0),
      column("COLUMN", "COL", 12, 0), file("FILE", "F", 4, 0), filter("FILTER", "I", 4, 0),
      subdirs("SUBDIRECTORIES", "S", 1, 0), grep("GREP", "Y", 1, 0), server("SERVER", "SRV", 4, 0),
      open("OPEN", "O", 4, 0);
  CmdLine line(options.c_str());
  for (CmdLineOption* o : {&asis, &linenum, &eventf, &column, &file, &filter, &subdirs, &grep, &server, &open})
    line.registerOption(*o);
  line.parse();
  // Help returns before anything is stored, so the window keeps its previous search state.
  if (line.isHelpRequested()) {
    UtilStartProcess("vistel", "ZRNGSQMW.INF \"Multi-File Search\"");
    return 0;
  }

  const unsigned long W = line.numberOfFiles();
  const unsigned long V = column.isSpecified() ? column.numberOfParms() : 0;
  unsigned long columnFirst = 2, wordFirst = 1;
  std::string S;
  // Words written after COLUMN are taken in as its parameters, so with no free words the search
  // text is looked for there. COLUMN 5 foo *.c gives the text foo and files from parameter 3;
  // COLUMN 5 20 foo *.c gives foo and files from parameter 4. Otherwise the first free word is the
  // text, and parameters after the column numbers are files.
  if (W == 0 && V > 1 && !allDigits(column.parm(2))) {
    S = column.parm(2);
    columnFirst = 3;
  } else if (W == 0 && V > 2) {
    S = column.parm(3);
    columnFirst = 4;
  } else {
    S = W > 0 ? line.file(1) : std::string();
    wordFirst = 2;
    if (V > 1 && allDigits(column.parm(2))) columnFirst = 3;
  }

  s.searchServer = server.isSpecified() && server.numberOfParms() > 0 ? server.parm(1) : std::string();
  s.searchString = S;
  s.caseSensitive = asis.isSpecified() ? 1 : 0;
  s.searchSubdirectories = subdirs.isSpecified() ? 1 : 0;
  // No drives here: the editor's directory alone.
  s.searchDirectory = rest(query("DIRECTORY"));
  if (eventf.isSpecified() && eventf.numberOfParms() > 0) s.searchEventsFile = eventf.parm(1);

  if (V > 0 && allDigits(column.parm(1))) {
    // Two numbers make a range, one number a search from that column on. Without a leading number
    // the whole line is searched, and the stored columns stay as they were.
    if (V > 1 && allDigits(column.parm(2))) {
      s.columnStart = toInt(column.parm(1));
      s.columnEnd = toInt(column.parm(2));
      s.columnMode = 2;
    } else {
      s.columnFrom = toInt(column.parm(1));
      s.columnMode = 3;
    }
  } else {
    s.columnMode = 1;
  }

  // Without a file argument of any kind the earlier searchFiles stays in force.
  if (filter.isSpecified() || file.isSpecified() || columnFirst <= V || wordFirst <= W) {
    std::string files;
    if (filter.isSpecified()) {
      const std::string t = filter.numberOfParms() > 0 ? filter.parm(1) : std::string();
      const auto slash = t.rfind('/');
      const std::size_t k = slash == std::string::npos ? 0 : slash + 1;
      addItem(files, t.substr(k));
      s.searchDirectory = t.substr(0, k);
    }
    // The @ marks a list file, whose lines searchLocalFiles reads as file filters.
    if (file.isSpecified()) addItem(files, "@" + (file.numberOfParms() > 0 ? file.parm(1) : std::string()));
    for (unsigned long i = columnFirst; i <= V; ++i) addItem(files, column.parm(i));
    for (unsigned long i = wordFirst; i <= W; ++i) addItem(files, line.file(i));
    s.searchFiles = files;
  }

  if (open.isSpecified()) {
    loadEventsFile(w, open.numberOfParms() > 0 ? open.parm(1) : std::string());
    return 1;
  }
  return 2;
}

}  // namespace qxlist
