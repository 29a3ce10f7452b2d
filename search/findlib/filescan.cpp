#include "filescan.h"

#include "matcher.h"
#include "search/eventsfile.h"

#include "toolset/hostreq.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <strings.h>

namespace findlib {
namespace {
constexpr std::size_t kReadSize = 256 * 1024;
constexpr unsigned long long kOccurrencesCap = 1ULL << 62;
constexpr std::size_t kAlign = 64;

bool isWhite(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }
}  // namespace

void FileScanner::AlignedDelete::operator()(char* p) const {
  ::operator delete[](p, std::align_val_t{kAlign});
}

std::unique_ptr<char[], FileScanner::AlignedDelete> FileScanner::allocateChunk(std::size_t size) {
  return std::unique_ptr<char[], AlignedDelete>(
      static_cast<char*>(::operator new[](size, std::align_val_t{kAlign})));
}

FileScanner::FileScanner() { reader_.setNoStripBlanks(); }
FileScanner::~FileScanner() = default;

void FileScanner::scan(const std::string& path, const ScanSettings& settings, FileResult& result,
                       const Spill& spill, const std::atomic<bool>* giveUp, bool regularOnly,
                       const std::atomic<int>* stayWhile, int stay) {
  const std::size_t spillAt = result.spillAt;
  result = FileResult();
  result.spillAt = spillAt;
  settings_ = &settings;
  result_ = &result;
  spill_ = &spill;
  givenUp_ = false;
  // The search never reads its own output, under this name or another.
  if (settings.skipEventsFile && path == settings.eventsFileName) {
    result.open = FileResult::Open::EventsFile;
    return;
  }
  if (!reader_.open(path)) {
    result.open = FileResult::Open::Failed;
    result.error = reader_.error();
    reader_.close();
    return;
  }
  if (settings.skipEventsFile && reader_.device() == settings.eventsDev &&
      reader_.inode() == settings.eventsIno) {
    result.open = FileResult::Open::EventsFile;
    reader_.close();
    return;
  }
  if (regularOnly && reader_.fileSize() < 0) {
    reader_.close();
    result.abandoned = true;
    return;
  }
  result.open = FileResult::Open::Ok;
  // The attribute matters only for a line that holds the string: most files are read without
  // asking for it.
  path_ = &path;
  seqKnown_ = false;

  if (!chunk_) {
    chunkCap_ = 2 * kReadSize;
    chunk_ = allocateChunk(chunkCap_);
  }
  std::size_t base = 0;          // where the bytes not scanned yet begin in chunk_
  std::size_t have = 0;          // bytes not scanned yet (a partial line)
  unsigned long lineNumber = 0;  // lines before chunk_[base]
  const long long size = reader_.fileSize();
  long long readTotal = 0;
  for (;;) {
    if ((giveUp && giveUp->load(std::memory_order_relaxed)) ||
        (stayWhile && readTotal > 0 && stayWhile->load(std::memory_order_relaxed) != stay)) {
      givenUp_ = true;
      break;
    }
    if (chunkCap_ - base - have < kReadSize) {
      // A line longer than the buffer: grow, keeping the partial line where it is.
      std::size_t cap = chunkCap_ * 2;
      auto bigger = allocateChunk(cap);
      std::memcpy(bigger.get() + base, chunk_.get() + base, have);
      chunk_ = std::move(bigger);
      chunkCap_ = cap;
    }
    char* data = chunk_.get() + base;
    long got = reader_.readSome(data + have, chunkCap_ - base - have);
    if (got < 0) {
      result.readFailed = true;
      break;
    }
    readTotal += got;
    // A regular file is read to the size it had when opened, without a read to see its end;
    // one that told a size of 0 (the kernel's files do) is read until a read finds nothing.
    bool final = got == 0 || (size > 0 && readTotal >= size);
    std::size_t total = have + static_cast<std::size_t>(got);
    std::size_t limit = total;
    if (!final) {
      // Only the new bytes can hold a line end: the kept part is one partial line.
      const void* nl = ::memrchr(data + have, '\n', static_cast<std::size_t>(got));
      if (!nl) {
        have = total;
        continue;
      }
      limit = static_cast<std::size_t>(static_cast<const char*>(nl) - data) + 1;
    }
    if (limit > 0 && !scanLines(data, limit, final, lineNumber)) break;
    have = total - limit;
    // The partial line is kept so that it ends on a cache line, where the next read begins.
    base = have > 0 ? (kAlign - have % kAlign) % kAlign : 0;
    if (have > 0) std::memmove(chunk_.get() + base, data + limit, have);
    if (final) break;
  }
  reader_.close();
  if (givenUp_) {
    result.abandoned = true;
    result.readFailed = false;
    result.console = std::string();
    result.records = std::string();
  }
  if (chunkCap_ > 4 * kReadSize) {
    // One huge line does not keep its buffer for the rest of the search.
    chunk_.reset();
    chunkCap_ = 0;
  }
}

// Scans whole lines: data[0, size) ends with a line feed unless it is the end of the file.
// Only lines that hold the string somewhere are looked at one by one.
bool FileScanner::scanLines(const char* data, std::size_t size, bool final, unsigned long& lineNumber) {
  const Matcher& m = *settings_->matcher;
  std::size_t pos = 0;      // start of the first line not looked at yet
  std::size_t counted = 0;  // line feeds before this offset are in `before`
  unsigned long before = lineNumber;
  for (;;) {
    std::size_t p = m.find(data, size, pos);
    if (p == Matcher::npos) break;
    const void* prev = p > pos ? ::memrchr(data + pos, '\n', p - pos) : nullptr;
    std::size_t lineStart = prev ? static_cast<std::size_t>(static_cast<const char*>(prev) - data) + 1 : pos;
    const void* next = std::memchr(data + p, '\n', size - p);
    std::size_t lineEnd = next ? static_cast<std::size_t>(static_cast<const char*>(next) - data) : size;
    before += static_cast<unsigned long>(countLineFeeds(data + counted, lineStart - counted));
    counted = lineStart;
    std::size_t length = lineEnd - lineStart;
    if (length > 0 && data[lineStart + length - 1] == '\r') --length;
    handleLine(data + lineStart, length, before + 1);
    if (givenUp_) return false;
    if (!next) break;
    pos = lineEnd + 1;
  }
  // The last part of a file needs no count: no line comes after it.
  if (!final) {
    lineNumber = before + static_cast<unsigned long>(countLineFeeds(data + counted, size - counted));
  }
  return true;
}

void FileScanner::handleLine(const char* line, std::size_t length, unsigned long lineNumber) {
  if (!seqKnown_) {
    char seq[34];
    unsigned long seqLength = sizeof seq;
    // The value is a text: the member attributes store it with its ending NUL counted.
    seqNum_ = TarvosGetEA(path_->c_str(), ".SEQNUM", 1, seq, &seqLength) == 0 &&
              ::strnlen(seq, std::min<unsigned long>(seqLength, sizeof seq)) == 3 &&
              ::strncasecmp(seq, "QMW", 3) == 0;
    seqKnown_ = true;
  }
  if (seqNum_) {
    // Sequence numbers and dates fill the first 12 columns.
    if (length <= 12) return;
    line += 12;
    length -= 12;
  }
  const ScanSettings& s = *settings_;
  const Matcher& m = *s.matcher;
  const int start = s.columnStart < 1 ? 1 : s.columnStart;
  const std::size_t from = static_cast<std::size_t>(start - 1);
  std::size_t first = m.find(line, length, from);
  if (first == Matcher::npos) return;
  std::size_t count = 0;
  if (s.columnEnd < 1) {
    count = m.count(line, length, first);
  } else if (s.columnEnd >= start) {
    std::size_t width = static_cast<std::size_t>(s.columnEnd - start) + 1;
    std::size_t take = from < length ? std::min(width, length - from) : 0;
    // The blanks that pad the window past the line end are not built whole (an end column
    // such as 99999999 would cost that much per line): a match that begins in the line needs
    // at most size - 1 of them, and only a string of blanks can begin in the padding, where
    // its matches follow each other without a gap.
    std::size_t pad = width - take;
    window_.assign(line + from, take);
    window_.append(std::min(pad, m.size() - 1), ' ');
    std::size_t next = 0;
    for (std::size_t p = m.find(window_.data(), window_.size(), 0); p != Matcher::npos;
         p = m.find(window_.data(), window_.size(), next)) {
      ++count;
      next = p + m.size();
    }
    if (pad > 0 && m.size() > 0 && s.blankPattern) {
      std::size_t begin = std::max(next, take);
      if (begin < width) count += (width - begin) / m.size();
    }
  }
  if (count == 0) return;
  FileResult& r = *result_;
  ++r.hitLines;
  r.occurrences = std::min<unsigned long long>(kOccurrencesCap, r.occurrences + count);
  if (s.console) {
    std::size_t b = 0, e = length;
    while (b < e && isWhite(static_cast<unsigned char>(line[b]))) ++b;
    while (e > b && isWhite(static_cast<unsigned char>(line[e - 1]))) --e;
    r.console += "  ";
    if (s.lineNumbers) {
      r.console += s.lineLabel;
      r.console += ' ';
      r.console += std::to_string(lineNumber);
      r.console += ": ";
    }
    r.console.append(line + b, e - b);
    r.console += '\n';
  }
  if (s.events) {
    // The record always carries the line as read; a line of blanks or one that begins with a
    // control character gets none.
    bool allWhite = true;
    for (std::size_t i = 0; i < length && allWhite; ++i) allWhite = isWhite(static_cast<unsigned char>(line[i]));
    if (!allWhite && !isControl(static_cast<unsigned char>(line[0]))) {
      EventsFile::appendSearchErrorTail(r.records, lineNumber, first + 1, first + m.size(),
                                        std::string_view(line, length));
      r.records += '\n';
    }
  }
  if (r.console.size() + r.records.size() >= r.spillAt && !(*spill_)(r)) givenUp_ = true;
}

}  // namespace findlib
