#pragma once
// FindString: searches local text files line by line for one string and reports every line
// that holds it, on the console, as records of an events file, or both.
//
// Calling order: constructor, setters, setEventFile, prepareToSearch, then one or more of
// (setFileFilter, doSearch), then the counters, then the destructor (which closes the events
// file). A file specification is a path whose last part may hold "*" and "?"; "<LOCAL>" in
// front of it is dropped, and a specification for another server in angle brackets finds
// nothing. A specification that names a directory stands for the files in it. Local names keep
// their case, on the console and in the events file; the console names each file with hits by
// its path as the specification gave it.
//
// Files are read by a bounded pool of threads (half the cores) a bounded number ahead of the file
// being reported; the console, the events file and the counters come out exactly as one thread
// gives them. The console and events output is written by the calling thread.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace findlib {
class Matcher;
class FileScanner;
class SearchPool;
struct ScanSettings;
struct FileResult;
}

class FindString {
 public:
  FindString(const std::string& searchString, const std::string& fileSpecification);
  ~FindString();
  FindString(const FindString&) = delete;
  FindString& operator=(const FindString&) = delete;

  void setOptionAsIs(const int on) { asIs_ = on; }
  void setOptionLineNum(const int on) { lineNum_ = on; }
  void setOptionEventF(const int on) { eventF_ = on; }
  void setOptionColumn(const int on) { column_ = on; }
  void setOptionSubDirs(const int on) { subDirs_ = on; }
  void setWriteToStdOut() { stdOut_ = 1; }
  void setColumnStart(const int column) { columnStart_ = column; }
  void setColumnEnd(const int column) { columnEnd_ = column; }
  void setFileFilter(const std::string& fileSpecification);
  // The events file, made a full path.
  void setEventFile(const std::string& name);

  // Opens the events file when the events option is on and writes its two header records; when
  // it has no name or cannot be created, the events option is switched off. Result 0. A write
  // that fails later (a full disk) is told on the console, the file is cut back to its last
  // whole record and the search goes on without it.
  int prepareToSearch();
  // Searches the current file specification (and its subdirectories with that option), hits
  // counting on from `startHits`. Result: the hits afterwards.
  int doSearch(const int startHits);
  // Searches the file named by the directory and the name buffer; 1 when it had a hit.
  int searchFile();

  int hits() const { return hits_; }
  int files() const { return files_; }
  int fileHits() const { return fileHits_; }

  const std::string& searchString() const { return searchString_; }
  const std::string& eventFile() const { return eventFileName_; }
  int optionEventF() const { return eventF_; }

 private:
  struct Item;
  struct Frame;
  struct Place;
  void prepareMatcher();
  int search();
  bool nextItem(Item& item);
  bool listFrame(Frame& frame);
  static bool ready(const Item& item);
  static std::shared_ptr<const Place> placeOf(Frame& frame);
  void emitFile(Item& item);
  void readHere(findlib::FileResult& result);
  void beginFile();
  void writeOut(findlib::FileResult& result);
  int emitResult(findlib::FileResult& result, bool quietMissing);
  void writeEvents(const std::string& record);
  void flushEvents();
  void failEvents(std::size_t done, int error);
  void closeGroup(long long keep);

  std::string searchString_;
  std::string fileSpec_;
  std::string directory_;
  std::string currentFile_;
  std::string eventFileName_;
  std::string lineLabel_;
  std::string heading_;
  int asIs_ = 0, lineNum_ = 0, eventF_ = 0, column_ = 0, stdOut_ = 0, subDirs_ = 0;
  int hits_ = 0, files_ = 0, fileHits_ = 0;
  int columnStart_ = 1, columnEnd_ = -1;
  std::string nameBuffer_;
  // The directory of the file being searched as the user sees it: as the specification gave
  // it (relative when it was), with the subdirectories below it.
  std::string shownDirectory_;
  // The file being reported: whether its heading is out, and whether it gets events records.
  bool fileBegun_ = false, eventsForFile_ = false;

  // Events output: the open file, how much of it is written (whole records only), and what is
  // not written yet.
  int eventFd_ = -1;
  long long eventsWritten_ = 0;
  std::string eventBuf_;
  // The file group begun (FILEID) and not yet closed on disk (FILEEND): where its FILEID
  // starts and ends in the events file and where its last records end, so that a file cut
  // short can still close it.
  bool groupOpen_ = false;
  long long groupStart_ = 0, groupIdEnd_ = 0, groupEndAt_ = -1;
  std::vector<long long> groupEnds_;

  // The search under way: what every file is matched with, the directories still to walk, and
  // the threads that read files ahead of the one being reported.
  std::unique_ptr<findlib::Matcher> matcher_;
  std::unique_ptr<findlib::ScanSettings> settings_;
  std::unique_ptr<findlib::FileScanner> scanner_;
  std::unique_ptr<findlib::SearchPool> pool_;
  std::vector<Frame> frames_;
};

// Asks a running search to stop listing further files and directories (set to 1 by another
// thread); the next outer doSearch clears it.
extern std::atomic<int> FindStringGlobal_stopSearch;

// Writes the search text `id` of the message file ZRNFIND.MSG to standard output with an end
// of line, "%1" to "%4" replaced by the inserts (an empty insert leaves its placeholder).
void issueMessage(int id, const std::string& insert1 = {}, const std::string& insert2 = {},
                  const std::string& insert3 = {}, const std::string& insert4 = {});
// The text of `id` with the inserts in place, as issueMessage writes it.
std::string searchMessageText(int id, const std::string& insert1 = {},
                              const std::string& insert2 = {}, const std::string& insert3 = {},
                              const std::string& insert4 = {});
