#pragma once
// findcmd's command line, read into what the search is to do.
#include <optional>
#include <string>
#include <vector>

struct FindRequest {
  bool help = false;           // show the help book and search nothing
  std::string unknownOptions;  // the parser's text of the options it did not know; empty if none
  std::string searchString;
  bool asIs = false, lineNum = false, eventF = false, column = false, subDirs = false;
  std::string eventFile;
  int columnStart = 1, columnEnd = -1;
  // No specification given: the files of the current directory are searched.
  bool searchHere = false;
  // The list file of "FILE", whose lines are searched first, when the search begins.
  std::optional<std::string> listFile;
  // Then, in order: the "FILTER" specification, the "COLUMN" words after the search string's and
  // the positional words after it.
  std::vector<std::string> specifications;
};

// Reads an argument vector (argv[0] is the program).
FindRequest readCommandLine(int argc, const char* const* argv);
