// findcmd: searches local files for a string from the command line, prints every line that
// holds it and optionally writes an events file.
#include "search/findstring.h"

#include "platform/system/msgfile.h"
#include "platform/system/paths.h"
#include "platform/system/processes.h"
#include "toolset/cmdline.h"
#include "toolset/infile.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace {
constexpr int kSummary = 1209;
constexpr int kUnknownOptions = 1213;

bool isNumber(const std::string& w) {
  if (w.empty()) return false;
  for (char c : w) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Digits as an int, capped so that a long run of digits cannot overflow.
int toInt(const std::string& w) {
  long long v = 0;
  for (char c : w) {
    v = v * 10 + (c - '0');
    if (v > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(v);
}

// The book viewer with the search's book and topic. Here the viewer shows the topic on this
// program's console, so it is given a while to finish before the program ends and the shell
// prompts again; a viewer that takes longer is left running.
void showHelp() {
  std::string viewer = "vistel";
  std::string own = platform::system::programDirectory();
  if (!own.empty()) {
    if (auto found = platform::system::findOnPath(viewer, {own})) viewer = *found;
  }
  std::fflush(stdout);
  auto p = platform::system::Process::start(viewer, {"ZRNGSQMW.INF", "Multi-File Search"});
  if (!p.started()) {
    std::fprintf(stderr, "findcmd: the book viewer VISTEL could not be started\n");
    return;
  }
  p.wait(std::chrono::seconds(10));
}
}  // namespace

int main(int argc, char** argv) {
  CmdLine cmd(argc, argv);
  if (!platform::system::MessageFile::shared("ZRNFIND.MSG").loaded()) {
    std::printf("Exception thrown by setUserResourceLibrary: message file ZRNFIND.MSG not found\n");
  }
  if (cmd.isHelpRequested()) {
    showHelp();
    return 0;
  }
  CmdLineOption asis("ASIS", "A", 1, 0);
  CmdLineOption linenum("LINENUM", "L", 1, 0);
  CmdLineOption eventf("EVENTF", "EF", 4, 0);
  CmdLineOption column("COLUMN", "COL", 12, 0);
  CmdLineOption file("FILE", "F", 4, 0);
  CmdLineOption filter("FILTER", "I", 4, 0);
  CmdLineOption subdirs("SUBDIRECTORIES", "S", 1, 0);
  CmdLineOption grep("GREP", "Y", 1, 0);
  for (CmdLineOption* o : {&asis, &linenum, &eventf, &column, &file, &filter, &subdirs, &grep}) {
    cmd.registerOption(*o);
  }
  cmd.parse();
  const unsigned long P = cmd.numberOfFiles();
  const unsigned long C = column.isSpecified() ? column.numberOfParms() : 0;
  const bool secondIsNumber = C > 1 && isNumber(column.parm(2));
  if (!(P > 0 || (C > 1 && !secondIsNumber) || C > 2)) {
    showHelp();
    return 0;
  }
  if (cmd.hasInvalidOptions()) issueMessage(kUnknownOptions, cmd.invalidOptions());

  std::string searchString;
  unsigned long k = 2;
  bool fromColumn = false;
  if (P == 0 && C > 1 && !secondIsNumber) {
    searchString = column.parm(2);
    k = 3;
    fromColumn = true;
  } else if (P == 0 && C > 2) {
    searchString = column.parm(3);
    k = 4;
    fromColumn = true;
  } else {
    searchString = cmd.file(1);
    k = secondIsNumber ? 3 : 2;
  }

  long long total = 0;  // summed without overflow, shown capped at what one search counts
  int fileHits = 0, files = 0;
  {
    FindString search(searchString, "*");
    search.setWriteToStdOut();
    search.setOptionAsIs(asis.isSpecified());
    search.setOptionLineNum(linenum.isSpecified());
    search.setOptionEventF(eventf.isSpecified());
    search.setOptionColumn(column.isSpecified());
    search.setOptionSubDirs(subdirs.isSpecified());
    if (eventf.isSpecified()) search.setEventFile(eventf.parm(1));
    if (column.isSpecified() && C > 0 && isNumber(column.parm(1))) {
      search.setColumnStart(toInt(column.parm(1)));
      if (secondIsNumber) search.setColumnEnd(toInt(column.parm(2)));
    } else {
      search.setColumnStart(1);
      search.setColumnEnd(-1);
    }
    search.prepareToSearch();

    bool positionalSpecs = !fromColumn && P > 1;
    if (k > C && !positionalSpecs && !file.isSpecified() && !filter.isSpecified()) {
      search.setFileFilter("*");
      total += search.doSearch(0);
    } else {
      if (file.isSpecified()) {
        InFile list;
        if (list.open(file.parm(1))) {
          while (list.lineRead()) {
            if (list.currentLine().empty()) continue;
            search.setFileFilter(list.currentLine());
            total += search.doSearch(0);
          }
        }
      }
      if (filter.isSpecified()) {
        search.setFileFilter(filter.parm(1));
        total += search.doSearch(0);
      }
      for (unsigned long i = k; i <= C; ++i) {
        search.setFileFilter(column.parm(i));
        total += search.doSearch(0);
      }
      for (unsigned long i = 2; !fromColumn && i <= P; ++i) {
        search.setFileFilter(cmd.file(i));
        total += search.doSearch(0);
      }
    }
    fileHits = search.fileHits();
    files = search.files();
    std::printf("\n");
    std::fflush(stdout);
    issueMessage(kSummary, std::to_string(std::min<long long>(total, INT_MAX)), searchString, std::to_string(fileHits),
                 std::to_string(files));
  }
  std::fflush(stdout);
  return 0;
}
