#pragma once
// InFile: the toolset's line reader for text files.
//
// Lines end with LF; a CR right before the LF (and at the very end of the file) belongs to the
// line end, so files with CR-LF line ends read the same as LF files. A last line without a line
// end is a line. Lines of any length are read whole. By default blanks and tabs are cut from
// both ends of each line; setNoStripBlanks keeps the line as it stands.
//
// The reader behaves like a stream: lineRead() puts the next line into currentLine() and leaves
// the reader good; at the end of the file, or when reading fails, it turns bad and currentLine()
// is empty.
#include <cstddef>
#include <string>

class InFile {
 public:
  InFile();
  // Opens the file at once; check good() or isOpen().
  explicit InFile(const std::string& name);
  ~InFile();
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;

  // Opens a file for reading (closing the one open before). Only files that can be read as a
  // stream open: a directory does not. False on failure, with error() telling why.
  bool open(const std::string& name);
  void close();
  bool isOpen() const { return fd_ >= 0; }

  void setNoStripBlanks(bool keep = true) { keepBlanks_ = keep; }

  // Reads the next line; see good() for the outcome.
  InFile& lineRead();
  const std::string& currentLine() const { return line_; }
  // The 1-based number of the line in currentLine() (0 before the first read).
  unsigned long getLineNumber() const { return lineNumber_; }

  bool good() const { return good_; }
  explicit operator bool() const { return good_; }
  bool eof() const { return eof_; }
  // The errno of the last failure (open or read), 0 when none.
  int error() const { return error_; }

  // Appends everything not read yet to `out`, for callers that scan a whole file at once.
  // False (and the reader bad) when reading fails; the line count is not advanced.
  bool readRest(std::string& out);
  // Reads at most `max` bytes not read yet into `dest`: the count, 0 at the end, -1 on failure.
  long readSome(char* dest, std::size_t max);

  // The identity of the open file (device and inode), to tell two names of one file apart.
  unsigned long long device() const { return dev_; }
  unsigned long long inode() const { return ino_; }
  // The size of a regular file when it was opened; -1 for other files.
  long long fileSize() const { return size_; }

 private:
  bool fill();

  int fd_ = -1;
  bool keepBlanks_ = false;
  bool good_ = false;
  bool eof_ = false;
  int error_ = 0;
  unsigned long lineNumber_ = 0;
  unsigned long long dev_ = 0, ino_ = 0;
  long long size_ = -1;
  std::string line_;
  std::string buf_;
  std::size_t pos_ = 0;  // next unread byte in buf_
};
