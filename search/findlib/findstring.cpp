#include "search/findstring.h"

#include "matcher.h"
#include "search/eventsfile.h"

#include "platform/system/msgfile.h"
#include "platform/system/paths.h"
#include "toolset/hostreq.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

std::atomic<int> FindStringGlobal_stopSearch{0};

namespace {
constexpr const char* kMessageFile = "ZRNFIND.MSG";
constexpr std::size_t kReadSize = 256 * 1024;
constexpr std::size_t kEventsFlushSize = 64 * 1024;

enum : int {
  kCannotOpen = 1207,
  kFileHeading = 1210,
  kLineLabel = 1211,
  kSpecHeading = 1212,
};

bool hasStdOut() {
  static const bool has = ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
  return has;
}

void out(const char* data, std::size_t n) { std::fwrite(data, 1, n, stdout); }
void out(const std::string& s) { out(s.data(), s.size()); }

bool isWhite(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A local name made a full path: '\' read as '/', relative names taken from the current
// directory, "." and ".." resolved by their text.
std::string fullPath(const std::string& name) {
  std::string local = platform::system::localPath(name);
  if (local.empty()) return local;
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(local, ec);
  if (ec) return local;
  std::string full = p.lexically_normal().string();
  // lexically_normal drops a trailing "." but keeps a trailing '/': a directory stays one.
  return full;
}

void upperInPlace(std::string& s) {
  for (char& c : s) c = static_cast<char>(findlib::upperAscii(static_cast<unsigned char>(c)));
}
}  // namespace

std::string searchMessageText(int id, const std::string& insert1, const std::string& insert2,
                              const std::string& insert3, const std::string& insert4) {
  const std::string* inserts[4] = {&insert1, &insert2, &insert3, &insert4};
  const auto& messages = platform::system::MessageFile::shared(kMessageFile);
  const platform::system::Message* m = messages.find(id);
  if (!m) {
    std::string text = std::string(kMessageFile) + ": text " + std::to_string(id) + " is missing";
    for (const auto* i : inserts) {
      if (!i->empty()) text += " [" + *i + "]";
    }
    return text;
  }
  // One pass, so that an insert holding "%2" is not replaced again; an empty insert leaves
  // its placeholder.
  const std::string& t = m->text;
  std::string result;
  result.reserve(t.size() + 64);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '%' && i + 1 < t.size() && t[i + 1] >= '1' && t[i + 1] <= '4' &&
        !inserts[t[i + 1] - '1']->empty()) {
      result += *inserts[t[i + 1] - '1'];
      ++i;
    } else {
      result += t[i];
    }
  }
  return result;
}

void issueMessage(int id, const std::string& insert1, const std::string& insert2,
                  const std::string& insert3, const std::string& insert4) {
  if (!hasStdOut()) return;
  std::string text = searchMessageText(id, insert1, insert2, insert3, insert4);
  text += '\n';
  out(text);
}

FindString::FindString(const std::string& searchString, const std::string& fileSpecification)
    : searchString_(searchString), fileSpec_(fileSpecification) {
  lineLabel_ = searchMessageText(kLineLabel);
  heading_ = searchMessageText(kSpecHeading);
  reader_.setNoStripBlanks();
}

FindString::~FindString() {
  if (eventFd_ >= 0) {
    flushEvents();
    if (eventFd_ >= 0) ::close(eventFd_);
  }
  std::fflush(stdout);
}

void FindString::setFileFilter(const std::string& fileSpecification) { fileSpec_ = fileSpecification; }

void FindString::setEventFile(const std::string& name) {
  eventFileName_ = name.empty() ? std::string() : fullPath(name);
}

int FindString::prepareToSearch() {
  if (!eventF_) return 0;
  if (eventFileName_.empty()) {
    eventF_ = 0;
    return 0;
  }
  int fd = ::open(eventFileName_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    eventF_ = 0;
    return 0;
  }
  eventFd_ = fd;
  eventDev_ = st.st_dev;
  eventIno_ = st.st_ino;
  std::time_t now = std::time(nullptr);
  std::tm local {};
  ::localtime_r(&now, &local);
  writeEvents(EventsFile::timestampRecord(local));
  writeEvents(EventsFile::processorRecord());
  flushEvents();
  return 0;
}

void FindString::writeEvents(const std::string& record) {
  if (eventFd_ < 0) return;
  eventBuf_ += record;
  eventBuf_ += '\n';
  if (eventBuf_.size() >= kEventsFlushSize) flushEvents();
}

void FindString::flushEvents() {
  std::size_t done = 0;
  while (eventFd_ >= 0 && done < eventBuf_.size()) {
    ssize_t n = ::write(eventFd_, eventBuf_.data() + done, eventBuf_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A full disk or a lost file: the events output ends here, the search goes on.
      ::close(eventFd_);
      eventFd_ = -1;
      eventF_ = 0;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  eventBuf_.clear();
}

int FindString::doSearch(const int startHits) {
  if (FindStringGlobal_stopSearch) FindStringGlobal_stopSearch = 0;
  hits_ = startHits;
  if (fileSpec_.size() > 1 && fileSpec_[0] == '<' && fileSpec_.find('>', 1) != std::string::npos) {
    if (::strncasecmp(fileSpec_.c_str(), "<LOCAL>", 7) != 0) return 0;
    fileSpec_.erase(0, 7);
  }
  return search(0);
}

int FindString::search(int depth) {
  if (!asIs_) upperInPlace(searchString_);
  if (!matcher_ || depth == 0) matcher_ = std::make_unique<findlib::Matcher>(searchString_, !asIs_);
  if (stdOut_) {
    out("\n", 1);
    out(heading_ + fileSpec_ + "\n");
  }
  fileSpec_ = fullPath(fileSpec_);
  std::size_t slash = fileSpec_.rfind('/');
  directory_ = slash == std::string::npos ? std::string() : fileSpec_.substr(0, slash + 1);
  const std::string keptDirectory = directory_;
  const std::string namePart = slash == std::string::npos ? fileSpec_ : fileSpec_.substr(slash + 1);

  char entry[256];
  unsigned long received = 0;
  if (namePart.find_first_of("*?") != std::string::npos) {
    unsigned long list = 0;
    if (AdeOpenList("LOCAL", fileSpec_.c_str(), ADE_LIST_FILES, &list) == 0 &&
        !FindStringGlobal_stopSearch) {
      while (AdeRead(list, entry, sizeof entry, &received) == 0) {
        nameBuffer_ = entry;
        directory_ = keptDirectory;
        searchFile();
        if (FindStringGlobal_stopSearch) break;
      }
    }
    AdeClose(list);
  } else {
    nameBuffer_ = namePart;
    searchFile();
  }

  if (subDirs_ && !FindStringGlobal_stopSearch) {
    unsigned long list = 0;
    std::string pattern = keptDirectory + "*";
    if (AdeOpenList("LOCAL", pattern.c_str(), ADE_LIST_SUBDIRECTORIES, &list) == 0) {
      while (!FindStringGlobal_stopSearch && AdeRead(list, entry, sizeof entry, &received) == 0) {
        fileSpec_ = keptDirectory + entry + "/" + namePart;
        search(depth + 1);
      }
    }
    AdeClose(list);
  }
  return hits_;
}

int FindString::searchFile() {
  currentFile_ = directory_ + nameBuffer_;
  // The search never reads its own output, under this name or another.
  if (eventFd_ >= 0 && currentFile_ == eventFileName_) return 0;
  if (!reader_.open(currentFile_)) {
    issueMessage(kCannotOpen, currentFile_);
    reader_.close();
    return 0;
  }
  if (eventFd_ >= 0 && reader_.device() == eventDev_ && reader_.inode() == eventIno_) {
    reader_.close();
    return 0;
  }
  ++files_;
  char seq[34];
  unsigned long seqLength = sizeof seq;
  // The value is a text: the member attributes store it with its ending NUL counted.
  seqNum_ = TarvosGetEA(currentFile_.c_str(), ".SEQNUM", 1, seq, &seqLength) == 0 &&
            ::strnlen(seq, std::min<unsigned long>(seqLength, sizeof seq)) == 3 &&
            ::strncasecmp(seq, "QMW", 3) == 0;
  fileHit_ = false;
  // A name with a line end in it would break the record it stands in.
  eventsForFile_ = eventFd_ >= 0 && currentFile_.find_first_of("\r\n") == std::string::npos;

  if (!chunk_) {
    chunkCap_ = 2 * kReadSize;
    chunk_ = std::make_unique<char[]>(chunkCap_);
  }
  std::size_t have = 0;          // bytes in chunk_ not scanned yet (a partial line)
  unsigned long lineNumber = 0;  // lines before chunk_[0]
  const long long size = reader_.fileSize();
  long long readTotal = 0;
  for (;;) {
    if (chunkCap_ - have < kReadSize) {
      // A line longer than the buffer: grow, keeping the partial line.
      std::size_t cap = chunkCap_ * 2;
      auto bigger = std::make_unique<char[]>(cap);
      std::memcpy(bigger.get(), chunk_.get(), have);
      chunk_ = std::move(bigger);
      chunkCap_ = cap;
    }
    long got = reader_.readSome(chunk_.get() + have, chunkCap_ - have);
    if (got < 0) {
      issueMessage(kCannotOpen, currentFile_);
      break;
    }
    readTotal += got;
    // A regular file is read to the size it had when opened, without a read to see its end.
    bool final = got == 0 || (size >= 0 && readTotal >= size);
    std::size_t total = have + static_cast<std::size_t>(got);
    std::size_t limit = total;
    if (!final) {
      // Only the new bytes can hold a line end: the kept part is one partial line.
      const void* nl = ::memrchr(chunk_.get() + have, '\n', static_cast<std::size_t>(got));
      if (!nl) {
        have = total;
        continue;
      }
      limit = static_cast<std::size_t>(static_cast<const char*>(nl) - chunk_.get()) + 1;
    }
    if (limit > 0) scanLines(chunk_.get(), limit, final, lineNumber);
    have = total - limit;
    if (have > 0) std::memmove(chunk_.get(), chunk_.get() + limit, have);
    if (final) break;
  }
  if (fileHit_ && eventsForFile_) {
    writeEvents(EventsFile::fileEndRecord(static_cast<unsigned long>(fileHits_)));
    flushEvents();
  }
  reader_.close();
  return fileHit_ ? 1 : 0;
}

// Scans whole lines: data[0, size) ends with a line feed unless it is the end of the file.
// Only lines that hold the string somewhere are looked at one by one.
void FindString::scanLines(const char* data, std::size_t size, bool final, unsigned long& lineNumber) {
  const findlib::Matcher& m = *matcher_;
  std::size_t pos = 0;      // start of the first line not looked at yet
  std::size_t counted = 0;  // line feeds before this offset are in `before`
  unsigned long before = lineNumber;
  for (;;) {
    std::size_t p = m.find(data, size, pos);
    if (p == findlib::Matcher::npos) break;
    const void* prev = p > pos ? ::memrchr(data + pos, '\n', p - pos) : nullptr;
    std::size_t lineStart = prev ? static_cast<std::size_t>(static_cast<const char*>(prev) - data) + 1 : pos;
    const void* next = std::memchr(data + p, '\n', size - p);
    std::size_t lineEnd = next ? static_cast<std::size_t>(static_cast<const char*>(next) - data) : size;
    before += static_cast<unsigned long>(findlib::countLineFeeds(data + counted, lineStart - counted));
    counted = lineStart;
    std::size_t length = lineEnd - lineStart;
    if (length > 0 && data[lineStart + length - 1] == '\r') --length;
    handleLine(data + lineStart, length, before + 1);
    if (!next) break;
    pos = lineEnd + 1;
  }
  // The last part of a file needs no count: no line comes after it.
  if (!final) {
    lineNumber = before + static_cast<unsigned long>(findlib::countLineFeeds(data + counted, size - counted));
  }
}

void FindString::handleLine(const char* line, std::size_t length, unsigned long lineNumber) {
  if (seqNum_) {
    // Sequence numbers and dates fill the first 12 columns.
    if (length <= 12) return;
    line += 12;
    length -= 12;
  }
  const findlib::Matcher& m = *matcher_;
  const int start = columnStart_ < 1 ? 1 : columnStart_;
  const std::size_t from = static_cast<std::size_t>(start - 1);
  std::size_t first = m.find(line, length, from);
  if (first == findlib::Matcher::npos) return;
  std::size_t count = 0;
  if (columnEnd_ < 1) {
    count = m.count(line, length, first);
  } else if (columnEnd_ >= start) {
    std::size_t width = static_cast<std::size_t>(columnEnd_ - start) + 1;
    std::size_t take = from < length ? std::min(width, length - from) : 0;
    // The blanks that pad the window past the line end are not built whole (an end column
    // such as 99999999 would cost that much per line): a match that begins in the line needs
    // at most size - 1 of them, and only a string of blanks can begin in the padding, where
    // its matches follow each other without a gap.
    std::size_t pad = width - take;
    window_.assign(line + from, take);
    window_.append(std::min(pad, m.size() - 1), ' ');
    std::size_t next = 0;
    for (std::size_t p = m.find(window_.data(), window_.size(), 0); p != findlib::Matcher::npos;
         p = m.find(window_.data(), window_.size(), next)) {
      ++count;
      next = p + m.size();
    }
    if (pad > 0 && m.size() > 0 &&
        std::string_view(searchString_).find_first_not_of(' ') == std::string_view::npos) {
      std::size_t begin = std::max(next, take);
      if (begin < width) count += (width - begin) / m.size();
    }
  }
  if (count == 0) return;

  // Saturated: a window of blanks can hold more matches than an int counts.
  hits_ = static_cast<int>(std::min<long long>(INT_MAX, static_cast<long long>(hits_) +
                                                            static_cast<long long>(std::min<std::size_t>(count, INT_MAX))));
  if (!fileHit_) {
    fileHit_ = true;
    ++fileHits_;
    if (stdOut_) {
      out("\n ", 2);
      issueMessage(kFileHeading, std::to_string(fileHits_), nameBuffer_);
    }
    if (eventsForFile_) writeEvents(EventsFile::fileIdRecord(static_cast<unsigned long>(fileHits_), currentFile_));
  }
  if (stdOut_) {
    std::size_t b = 0, e = length;
    while (b < e && isWhite(static_cast<unsigned char>(line[b]))) ++b;
    while (e > b && isWhite(static_cast<unsigned char>(line[e - 1]))) --e;
    std::string text = "  ";
    if (lineNum_) text += lineLabel_ + " " + std::to_string(lineNumber) + ": ";
    text.append(line + b, e - b);
    text += '\n';
    out(text);
  }
  bool allWhite = true;
  for (std::size_t i = 0; i < length && allWhite; ++i) allWhite = isWhite(static_cast<unsigned char>(line[i]));
  if (eventsForFile_ && !allWhite && !isControl(static_cast<unsigned char>(line[0]))) {
    writeEvents(EventsFile::searchErrorRecord(static_cast<unsigned long>(fileHits_), lineNumber,
                                              first + 1, first + m.size(),
                                              std::string_view(line, length)));
  }
}
