// findcmd: searches local files for a string from the command line, prints every line that
// holds it and optionally writes an events file.
#include "request.h"
#include "search/findstring.h"

#include "platform/system/msgfile.h"
#include "platform/system/paths.h"
#include "platform/system/processes.h"
#include "platform/system/program_options.h"
#include "toolset/infile.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string>

namespace {
const char kUsage[] =
    "usage: findcmd [OPTIONS] STRING [FILESPEC...]\n"
    "Searches local files for STRING; a FILESPEC is a file, a directory or a path whose last\n"
    "part holds * and ? (none: the current directory).\n"
    "  -ASIS, -A                 match the case of STRING exactly\n"
    "  -LINENUM, -L              show the number of each hit line\n"
    "  -SUBDIRECTORIES, -S       search the subdirectories too\n"
    "  -EVENTF FILE, -EF FILE    also write the hits as an events file\n"
    "  -COLUMN START [END], -COL count only occurrences within those columns\n"
    "  -FILE LIST, -F LIST       search the file specifications listed in LIST\n"
    "  -FILTER SPEC, -I SPEC     search one more file specification\n"
    "  -GREP, -Y                 accepted, changes nothing\n"
    "  -?, -HELP                 the search's help book\n"
    "  --help, --version         this text; the toolset's version\n";
constexpr int kSummary = 1209;
constexpr int kUnknownOptions = 1213;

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
  if (int rc = platform::system::answerStandardOptions(argc, argv, "findcmd", kUsage); rc >= 0)
    return rc;
  if (!platform::system::MessageFile::shared("ZRNFIND.MSG").loaded()) {
    std::printf("Exception thrown by setUserResourceLibrary: message file ZRNFIND.MSG not found\n");
  }
  const FindRequest r = readCommandLine(argc, argv);
  if (r.help) {
    showHelp();
    return 0;
  }
  if (!r.unknownOptions.empty()) issueMessage(kUnknownOptions, r.unknownOptions);

  long long total = 0;  // summed without overflow, shown capped at what one search counts
  int fileHits = 0, files = 0;
  {
    FindString search(r.searchString, "*");
    search.setWriteToStdOut();
    search.setOptionAsIs(r.asIs);
    search.setOptionLineNum(r.lineNum);
    search.setOptionEventF(r.eventF);
    search.setOptionColumn(r.column);
    search.setOptionSubDirs(r.subDirs);
    if (r.eventF) search.setEventFile(r.eventFile);
    search.setColumnStart(r.columnStart);
    search.setColumnEnd(r.columnEnd);
    search.prepareToSearch();

    if (r.searchHere) {
      search.setFileFilter("*");
      total += search.doSearch(0);
    } else {
      if (r.listFile) {
        InFile list;
        if (list.open(*r.listFile)) {
          while (list.lineRead()) {
            if (list.currentLine().empty()) continue;
            search.setFileFilter(list.currentLine());
            total += search.doSearch(0);
          }
        }
      }
      for (const std::string& spec : r.specifications) {
        search.setFileFilter(spec);
        total += search.doSearch(0);
      }
    }
    fileHits = search.fileHits();
    files = search.files();
    std::printf("\n");
    std::fflush(stdout);
    issueMessage(kSummary, std::to_string(std::min<long long>(total, INT_MAX)), r.searchString,
                 std::to_string(fileHits), std::to_string(files));
  }
  std::fflush(stdout);
  return 0;
}
