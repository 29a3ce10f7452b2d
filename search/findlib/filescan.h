#pragma once
// Reading one file and finding the lines that hold the search string: the part of a search
// that may run on any thread. What it finds is kept in a FileResult, which FindString shows and
// writes in the order of the files, so that the output does not depend on who read the file.
#include <atomic>
#include <cstddef>
#include <functional>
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
  // What is made of each hit line: its console line (with the line label and number when
  // lineNumbers is set) and its events record.
  bool console = false, lineNumbers = false, events = false;
  std::string lineLabel;
  // The events file, never searched: by its name, and by its identity under any other name.
  bool skipEventsFile = false;
  std::string eventsFileName;
  dev_t eventsDev = 0;
  ino_t eventsIno = 0;
};

struct FileResult {
  enum class Open { Ok, Failed, EventsFile };
  Open open = Open::Failed;
  int error = 0;            // the errno of a failed open
  bool readFailed = false;  // opened, but reading stopped part way
  std::size_t hitLines = 0;
  unsigned long long occurrences = 0;  // in all hit lines, saturated far above an int
  std::string console;  // the hit lines as the console shows them, one after the other
  // The ERROR record of each hit line that gets one, from the blank after its file number, each
  // with its line end: only the file's number, known when the file is reported, is missing.
  std::string records;
  // While the file is read, its output is handed on each time it reaches spillAt bytes (see
  // Spill), so that no file's output is held whole.
  std::size_t spillAt = 16 * 1024;
  std::size_t reserved = 0;  // bytes of a pool's read-ahead budget this result holds
  bool abandoned = false;    // the reader gave the file up: whoever reports it reads it again
};

// Asked while a file is read, each time its result's output reaches result.spillAt: the calling
// thread writes the output out and empties it, a pool thread makes room for more. False gives
// the file up (result.abandoned, no output kept).
using Spill = std::function<bool(FileResult&)>;

class FileScanner {
 public:
  FileScanner();
  ~FileScanner();
  FileScanner(const FileScanner&) = delete;
  FileScanner& operator=(const FileScanner&) = delete;

  // A set `giveUp` ends the reading between two reads, as if the spill had given the file up;
  // so does, after the first read, a `stayWhile` that no longer holds `stay`.
  // With `regularOnly`, a file that is not a regular one is given up as soon as it is open.
  void scan(const std::string& path, const ScanSettings& settings, FileResult& result,
            const Spill& spill, const std::atomic<bool>* giveUp = nullptr,
            bool regularOnly = false, const std::atomic<int>* stayWhile = nullptr,
            int stay = 0);

 private:
  // False when the spill gave the file up.
  bool scanLines(const char* data, std::size_t size, bool final, unsigned long& lineNumber);
  void handleLine(const char* line, std::size_t length, unsigned long lineNumber);

  InFile reader_;
  struct AlignedDelete {
    void operator()(char* p) const;
  };
  // Aligned, and so is every read into it: the kernel copies into a buffer that is a few bytes
  // off a cache line at a fraction of its speed (a third of a search's time on some machines).
  static std::unique_ptr<char[], AlignedDelete> allocateChunk(std::size_t size);
  std::unique_ptr<char[], AlignedDelete> chunk_;
  std::size_t chunkCap_ = 0;
  std::string window_;
  const ScanSettings* settings_ = nullptr;
  FileResult* result_ = nullptr;
  const std::string* path_ = nullptr;
  const Spill* spill_ = nullptr;
  bool givenUp_ = false;
  bool seqKnown_ = false;  // the ".SEQNUM" attribute was read
  bool seqNum_ = false;    // the file carries sequence numbers and dates
};

}  // namespace findlib
