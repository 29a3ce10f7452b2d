#pragma once
// Reading one file and finding the lines that hold the search string: the part of a search
// that may run on any thread. What it finds is kept in a FileResult, which FindString shows and
// writes in the order of the files, so that the output does not depend on who read the file.
#include <cstddef>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "toolset/infile.h"

namespace findlib {
class Matcher;

struct ScanSettings {
  const Matcher* matcher = nullptr;
  int columnStart = 1, columnEnd = -1;
  bool blankPattern = false;  // the string is all blanks: it also counts in the window's padding
  // The events file, never searched: by its name, and by its identity under any other name.
  bool skipEventsFile = false;
  std::string eventsFileName;
  dev_t eventsDev = 0;
  ino_t eventsIno = 0;
};

// One line with a hit: its number, the first column found (0-based), the occurrences in the
// column window, and where its text lies in FileResult::text.
struct LineHit {
  unsigned long line = 0;
  std::size_t first = 0;
  std::size_t count = 0;
  std::size_t offset = 0, length = 0;
};

struct FileResult {
  enum class Open { Ok, Failed, EventsFile };
  Open open = Open::Failed;
  int error = 0;            // the errno of a failed open
  bool readFailed = false;  // opened, but reading stopped part way
  std::string text;         // the hit lines as read (after a sequence-number cut), in a row
  std::vector<LineHit> hits;
};

class FileScanner {
 public:
  FileScanner();
  ~FileScanner();
  FileScanner(const FileScanner&) = delete;
  FileScanner& operator=(const FileScanner&) = delete;

  void scan(const std::string& path, const ScanSettings& settings, FileResult& result);

 private:
  void scanLines(const char* data, std::size_t size, bool final, unsigned long& lineNumber);
  void handleLine(const char* line, std::size_t length, unsigned long lineNumber);

  InFile reader_;
  std::unique_ptr<char[]> chunk_;
  std::size_t chunkCap_ = 0;
  std::string window_;
  const ScanSettings* settings_ = nullptr;
  FileResult* result_ = nullptr;
  const std::string* path_ = nullptr;
  bool seqKnown_ = false;  // the ".SEQNUM" attribute was read
  bool seqNum_ = false;    // the file carries sequence numbers and dates
};

}  // namespace findlib
