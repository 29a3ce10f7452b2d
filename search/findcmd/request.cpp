/*
 * Turns an argument vector into a FindRequest: the options are registered and parsed, the search
 * string is located, then the columns and file specifications are filled in. COLUMN can take in
 * words meant as the search string or as specifications, so k marks the first of its words not yet
 * used. Without a search string the result only asks for help.
 */
#include "request.h"

#include "toolset/cmdline.h"

#include <climits>

namespace {
// A signed word such as +5 is not a number here, nor is an empty one.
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
    // Tested after each digit, so v never passes ten times INT_MAX plus 9.
    if (v > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(v);
}
}  // namespace

FindRequest readCommandLine(int argc, const char* const* argv) {
  FindRequest r;
  CmdLine cmd(argc, argv);
  if (cmd.isHelpRequested()) {
    r.help = true;
    return r;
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
  // The string comes from a positional word or from COLUMN's words after its numbers; "5 20" alone
  // holds none.
  if (!(P > 0 || (C > 1 && !secondIsNumber) || C > 2)) {
    r.help = true;
    return r;
  }
  if (cmd.hasInvalidOptions()) r.unknownOptions = cmd.invalidOptions();

  unsigned long k = 2;
  bool fromColumn = false;
  if (P == 0 && C > 1 && !secondIsNumber) {
    // COLUMN words "5 foo *.c" give foo as the string and leave word 3, *.c, as a specification.
    r.searchString = column.parm(2);
    k = 3;
    fromColumn = true;
  } else if (P == 0 && C > 2) {
    r.searchString = column.parm(3);
    k = 4;
    fromColumn = true;
  } else {
    r.searchString = cmd.file(1);
    k = secondIsNumber ? 3 : 2;
  }

  r.asIs = asis.isSpecified();
  r.lineNum = linenum.isSpecified();
  r.eventF = eventf.isSpecified();
  r.column = column.isSpecified();
  r.subDirs = subdirs.isSpecified();
  if (r.eventF) r.eventFile = eventf.parm(1);
  // A first word that is not a number leaves both columns as they are.
  if (C > 0 && isNumber(column.parm(1))) {
    r.columnStart = toInt(column.parm(1));
    if (secondIsNumber) r.columnEnd = toInt(column.parm(2));
  }

  const bool positionalSpecs = !fromColumn && P > 1;
  // COLUMN words "5 20 foo" give k = 4 and C = 3: no word is left to name files.
  if (k > C && !positionalSpecs && !file.isSpecified() && !filter.isSpecified()) {
    r.searchHere = true;
    return r;
  }
  if (file.isSpecified()) r.listFile = file.parm(1);
  if (filter.isSpecified()) r.specifications.push_back(filter.parm(1));
  for (unsigned long i = k; i <= C; ++i) r.specifications.push_back(column.parm(i));
  for (unsigned long i = 2; !fromColumn && i <= P; ++i) r.specifications.push_back(cmd.file(i));
  return r;
}
