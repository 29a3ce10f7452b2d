#include "toolset/infile.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr std::size_t kChunk = 64 * 1024;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

InFile::InFile() = default;

InFile::InFile(const std::string& name) { open(name); }

InFile::~InFile() { close(); }

bool InFile::open(const std::string& name) {
  close();
  error_ = 0;
  // Non-blocking open so that a FIFO without a writer cannot hang us; cleared right after.
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    error_ = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {  // a regular file ignores O_NONBLOCK: no need to clear it
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  size_ = S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -1;
  fd_ = fd;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  good_ = true;
  eof_ = false;
  lineNumber_ = 0;
  line_.clear();
  buf_.clear();
  pos_ = 0;
  return true;
}

void InFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  good_ = false;
  buf_.clear();
  buf_.shrink_to_fit();
  pos_ = 0;
}

// Reads one more chunk behind the unread bytes; false at the end of the file or on failure.
bool InFile::fill() {
  if (fd_ < 0 || eof_) return false;
  if (pos_ > 0) {
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  std::size_t old = buf_.size();
  buf_.resize(old + kChunk);
  for (;;) {
    ssize_t n = ::read(fd_, buf_.data() + old, kChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = errno;
      buf_.resize(old);
      eof_ = true;
      return false;
    }
    buf_.resize(old + static_cast<std::size_t>(n));
    if (n == 0) {
      eof_ = true;
      return false;
    }
    return true;
  }
}

InFile& InFile::lineRead() {
  line_.clear();
  if (!good_) return *this;
  std::size_t scanned = pos_;
  for (;;) {
    const char* start = buf_.data() + scanned;
    const void* nl = std::memchr(start, '\n', buf_.size() - scanned);
    if (nl) {
      std::size_t end = static_cast<const char*>(nl) - buf_.data();
      line_.assign(buf_, pos_, end - pos_);
      pos_ = end + 1;
      break;
    }
    scanned = buf_.size() - pos_;  // offset of the scan within the kept bytes after fill()
    if (!fill()) {
      if (error_ != 0 || pos_ >= buf_.size()) {
        good_ = false;
        return *this;
      }
      line_.assign(buf_, pos_, std::string::npos);  // last line without a line end
      pos_ = buf_.size();
      break;
    }
    // fill() moved the unread bytes to the front: scanning resumes where it stopped.
  }
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  ++lineNumber_;
  if (!keepBlanks_) {
    std::size_t b = 0, e = line_.size();
    while (b < e && isBlank(line_[b])) ++b;
    while (e > b && isBlank(line_[e - 1])) --e;
    if (b > 0 || e < line_.size()) line_ = line_.substr(b, e - b);
  }
  return *this;
}

bool InFile::readRest(std::string& out) {
  if (fd_ < 0 || !good_) return false;
  out.append(buf_, pos_, std::string::npos);
  pos_ = buf_.size();
  struct stat st {};
  std::size_t hint = kChunk;
  if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    hint = static_cast<std::size_t>(st.st_size) + 1;  // +1 to see the end in one more read
  }
  for (;;) {
    std::size_t old = out.size();
    out.resize(old + hint);
    ssize_t n = ::read(fd_, out.data() + old, hint);
    if (n < 0 && errno == EINTR) {
      out.resize(old);
      continue;
    }
    if (n <= 0) {
      out.resize(old);
      if (n < 0) {
        error_ = errno;
        good_ = false;
        return false;
      }
      eof_ = true;
      return true;
    }
    out.resize(old + static_cast<std::size_t>(n));
    if (static_cast<std::size_t>(n) < hint) hint = kChunk;
  }
}

long InFile::readSome(char* dest, std::size_t max) {
  if (fd_ < 0 || !good_) return -1;
  if (max == 0) return 0;
  if (pos_ < buf_.size()) {
    std::size_t n = std::min(max, buf_.size() - pos_);
    std::memcpy(dest, buf_.data() + pos_, n);
    pos_ += n;
    return static_cast<long>(n);
  }
  if (eof_) return 0;
  for (;;) {
    ssize_t n = ::read(fd_, dest, max);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = errno;
      good_ = false;
      return -1;
    }
    if (n == 0) eof_ = true;
    return static_cast<long>(n);
  }
}
