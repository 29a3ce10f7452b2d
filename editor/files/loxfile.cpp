// File objects: buffered reading by lines, whole-content writing, line-break names and the
// state of a path.
#include "files/loxfile.h"

#include "platform/system/file_write.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <immintrin.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>
#include <system_error>
#include <thread>

LoxFile* currentOutput = nullptr;

namespace {
const char kFileTag[] = "FILE";

void recordError(LoxFile* file, int error) {
  if (file) file->error = error;
  if (rp && rp->lastFileError == 0) rp->lastFileError = error;
}

int errnoOr(int fallback) { return errno ? errno : fallback; }

// The bytes before the first LF, CR or NUL among the first `most`; `tab` is set when a tab
// lies among them (a line without one needs no tab expansion). Sixteen bytes are compared at a
// time, or thirty-two where the processor can.
size_t ordinaryTail(const char* p, size_t k, size_t most, bool& tab) {
  for (; k < most && p[k] != '\n' && p[k] != '\r' && p[k] != 0; ++k)
    if (p[k] == '\t') tab = true;
  return k;
}

// The stop bytes (LF, CR, NUL) and the tabs among the 16 bytes at `p`, as bit masks.
inline void masksNarrow(const char* p, uint32_t& stops, uint32_t& tabs) {
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hit = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(b, _mm_set1_epi8('\r'))),
      _mm_cmpeq_epi8(b, _mm_setzero_si128()));
  stops = static_cast<uint32_t>(_mm_movemask_epi8(hit));
  tabs = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8('\t'))));
}

// The same for the 32 bytes at `p`.
__attribute__((target("avx2"))) inline void masksWide(const char* p, uint32_t& stops,
                                                       uint32_t& tabs) {
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i hit = _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpeq_epi8(b, _mm256_set1_epi8('\n')),
                      _mm256_cmpeq_epi8(b, _mm256_set1_epi8('\r'))),
      _mm256_cmpeq_epi8(b, _mm256_setzero_si256()));
  stops = static_cast<uint32_t>(_mm256_movemask_epi8(hit));
  tabs = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, _mm256_set1_epi8('\t'))));
}

// The run before the first stop of a block whose masks are given, or the whole block (false).
inline bool runEnds(uint32_t stops, uint32_t tabs, size_t& k, bool& tab) {
  if (stops) {
    unsigned at = static_cast<unsigned>(__builtin_ctz(stops));
    if (tabs & ((uint32_t{1} << at) - 1)) tab = true;
    k += at;
    return true;
  }
  if (tabs) tab = true;
  return false;
}

// The scan of a run for a block width and its masks; made once for each width in a function of
// its own, so that the wide one is compiled for the processor that has it.
template <size_t Width, typename Masks>
[[gnu::always_inline]] inline size_t runWith(const char* p, size_t most, bool& tab, Masks masks) {
  size_t k = 0;
  for (uint32_t stops, tabs; k + Width <= most; k += Width) {
    masks(p + k, stops, tabs);
    if (runEnds(stops, tabs, k, tab)) return k;
  }
  return ordinaryTail(p, k, most, tab);
}

size_t ordinaryRunNarrow(const char* p, size_t most, bool& tab) {
  return runWith<16>(p, most, tab, masksNarrow);
}

__attribute__((target("avx2"))) size_t ordinaryRunWide(const char* p, size_t most, bool& tab) {
  return runWith<32>(p, most, tab, [](const char* q, uint32_t& s, uint32_t& t)
                                       __attribute__((target("avx2"))) { masksWide(q, s, t); });
}

size_t ordinaryRun(const char* p, size_t most, bool& tab) {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide ? ordinaryRunWide(p, most, tab) : ordinaryRunNarrow(p, most, tab);
}

// The stops of a chunk: the offsets of its LF, CR and NUL bytes in order, each with kTabBefore
// set when a tab lies between it and the stop before, then the chunk's length as the last
// stop (with kTabBefore for a tab after the last line end).
constexpr uint32_t kTabBefore = 0x80000000u;
constexpr uint32_t kStopAt = 0xFFFFu;

uint32_t* stopsTail(const char* p, size_t k, size_t count, uint32_t* out, bool& tab) {
  for (; k < count; ++k) {
    char c = p[k];
    if (c == '\n' || c == '\r' || c == 0) {
      *out++ = static_cast<uint32_t>(k) | (tab ? kTabBefore : 0);
      tab = false;
    } else if (c == '\t') {
      tab = true;
    }
  }
  return out;
}

// The bits of a block's stop mask and tab mask, in order, become stops.
inline uint32_t* stopsOfBlock(size_t k, uint64_t stops, uint64_t tabs, uint32_t* out, bool& tab) {
  while (stops) {
    unsigned at = static_cast<unsigned>(__builtin_ctzll(stops));
    uint64_t upTo = at == 63 ? ~uint64_t{0} : (uint64_t{2} << at) - 1;
    if (tabs & upTo) tab = true;
    tabs &= ~upTo;
    *out++ = static_cast<uint32_t>(k + at) | (tab ? kTabBefore : 0);
    tab = false;
    stops &= stops - 1;
  }
  if (tabs) tab = true;
  return out;
}

// The stops of `count` bytes for a block width and its masks, as runWith is made.
template <size_t Width, typename Masks>
[[gnu::always_inline]] inline size_t stopsWith(const char* p, size_t count, uint32_t* out,
                                               Masks masks) {
  uint32_t* at = out;
  bool tab = false;
  size_t k = 0;
  for (uint32_t stops, tabs; k + Width <= count; k += Width) {
    masks(p + k, stops, tabs);
    at = stopsOfBlock(k, stops, tabs, at, tab);
  }
  at = stopsTail(p, k, count, at, tab);
  *at++ = static_cast<uint32_t>(count) | (tab ? kTabBefore : 0);
  return static_cast<size_t>(at - out);
}

size_t stopsNarrow(const char* p, size_t count, uint32_t* out) {
  return stopsWith<16>(p, count, out, masksNarrow);
}

__attribute__((target("avx2"))) size_t stopsWide(const char* p, size_t count, uint32_t* out) {
  return stopsWith<32>(p, count, out, [](const char* q, uint32_t& s, uint32_t& t)
                                          __attribute__((target("avx2"))) { masksWide(q, s, t); });
}

// Files at least this large are read ahead: below it a thread costs more than it saves.
constexpr off_t kReadAheadFrom = off_t{1} << 20;
}  // namespace

void (*files::readAheadChecked)(std::atomic<uint32_t>& freed, uint32_t chunk) = nullptr;

// A large file is read on a thread of its own into a ring of chunks, each with its stops, while
// the lines of the chunks before are made into elements: the system's copying of the file and
// the search for line ends then no longer lie on the loading thread. The reader never gets more
// than the ring ahead, and stops at the end of the file, at an error, or when the file is closed.
struct LoxReadAhead {
  static constexpr uint32_t kSlots = 16;
  struct Chunk {
    char* bytes = nullptr;     // LOX_BUFFER bytes
    uint32_t* stops = nullptr;  // room for LOX_FILL + 1
    size_t count = 0;
    int error = 0;
    bool end = false;  // the file ended within or right after it
  };
  Chunk chunks[kSlots];
  int fd = -1;
  std::atomic<uint32_t> filled{0};  // chunks the reader has made
  std::atomic<uint32_t> freed{0};   // chunks the taker is done with
  std::atomic<bool> stopping{false};
  std::thread reader;
  // The taker's side.
  uint32_t taking = 0;  // the chunk `buffer` names is taking - 1; none before the first
  const uint32_t* stop = nullptr;  // the first stop of the chunk taken not yet passed
  char* ownBuffer = nullptr;       // the file's own buffer, given back at the end

  ~LoxReadAhead() {
    if (reader.joinable()) {
      stopping.store(true);
      freed.fetch_add(kSlots);  // room for the reader to see it is to stop
      freed.notify_all();
      reader.join();
    }
    for (Chunk& c : chunks) {
      std::free(c.bytes);
      std::free(c.stops);
    }
  }

  void read() {
    static const bool wide = __builtin_cpu_supports("avx2");
    for (uint32_t n = 0;; ++n) {
      // `stopping` is read after `freed`: the close sets it before it adds to `freed`, so a
      // `freed` that holds the close's addition (and may then lie beyond n) is never waited on.
      for (;;) {
        uint32_t f = freed.load();
        if (stopping.load()) return;
        if (files::readAheadChecked) files::readAheadChecked(freed, n);
        if (n - f < kSlots) break;
        freed.wait(f);
      }
      Chunk& c = chunks[n % kSlots];
      c.count = 0;
      c.error = 0;
      c.end = false;
      while (c.count < static_cast<size_t>(LOX_FILL)) {
        ssize_t got = ::read(fd, c.bytes + c.count, LOX_FILL - c.count);
        if (got > 0) {
          c.count += static_cast<size_t>(got);
        } else if (got == 0) {
          c.end = true;
          break;
        } else if (errno != EINTR) {
          c.error = errno ? errno : EIO;
          break;
        }
      }
      if (wide)
        stopsWide(c.bytes, c.count, c.stops);
      else
        stopsNarrow(c.bytes, c.count, c.stops);
      filled.store(n + 1, std::memory_order_release);
      filled.notify_one();
      if (c.end || c.error) return;
    }
  }
};

namespace {
// Starts reading ahead where the file is a large regular one; otherwise, or where the memory or
// the thread cannot be had, the file is read where its lines are taken.
void startReadAhead(LoxFile* file) {
  struct stat st;
  int fd = ::fileno(file->stream);
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < kReadAheadFrom)
    return;
  std::unique_ptr<LoxReadAhead> ahead(new (std::nothrow) LoxReadAhead);
  if (!ahead) return;
  for (LoxReadAhead::Chunk& c : ahead->chunks) {
    c.bytes = static_cast<char*>(std::malloc(LOX_BUFFER));
    c.stops = static_cast<uint32_t*>(std::malloc((LOX_FILL + 1) * sizeof(uint32_t)));
    if (!c.bytes || !c.stops) return;
  }
  ahead->fd = fd;
  // The reader takes no signal: they stay the editor's threads' to handle.
  sigset_t all, saved;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &saved);
  try {
    LoxReadAhead* a = ahead.get();
    ahead->reader = std::thread([a] { a->read(); });
  } catch (const std::exception&) {
    // No thread, or no memory for one: the file is read where its lines are taken.
  }
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  if (!ahead->reader.joinable()) return;
  ahead->ownBuffer = file->buffer;
  file->ahead = std::move(ahead);
}

// The next chunk read ahead becomes the file's buffer; the one before goes back to the reader.
int fillAhead(LoxFile* file) {
  LoxReadAhead& a = *file->ahead;
  if (a.taking) {
    // The reader is woken when half the ring is free again, or before waiting for it: waking a
    // thread costs more than the lines of a chunk.
    a.freed.store(a.taking, std::memory_order_release);
    if (a.taking % (LoxReadAhead::kSlots / 2) == 0) a.freed.notify_one();
  }
  if (a.filled.load(std::memory_order_acquire) <= a.taking) {
    a.freed.notify_one();
    for (uint32_t f; (f = a.filled.load(std::memory_order_acquire)) <= a.taking;) a.filled.wait(f);
  }
  LoxReadAhead::Chunk& c = a.chunks[a.taking % LoxReadAhead::kSlots];
  ++a.taking;
  file->buffer = c.bytes;
  file->count = static_cast<uint16_t>(c.count);
  a.stop = c.stops;
  if (c.end) file->flags |= LOX_AT_END;
  if (c.error) {
    file->flags |= LOX_AT_END;  // the reader reads no further
    recordError(file, c.error);
    return file->error;
  }
  return 0;
}

// A line ended in CR LF (`crlf`) or in LF alone: the first end read decides the file's form,
// and after an LF alone a CR before an LF is text.
void noteLineEnd(LoxFile* file, bool crlf) {
  if (!crlf) file->flags |= LOX_LF;
  if (!file->firstLineEnd) file->firstLineEnd = crlf ? 1 : 3;
}

// As ordinaryRun, from the stops the reader found: the bytes from `from` before the next stop,
// `most` at most.
size_t aheadRun(LoxFile* file, size_t from, size_t most, bool& tab) {
  LoxReadAhead& a = *file->ahead;
  while ((*a.stop & kStopAt) < from) ++a.stop;
  size_t k = std::min<size_t>((*a.stop & kStopAt) - from, most);
  // A tab counted from the stop before may lie before `from`: the line is then only asked
  // about tabs it does not hold, which costs a look and changes nothing.
  if (*a.stop & kTabBefore) tab = true;
  return k;
}

// The directory part of a path ("." for a bare name).
std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the file, or a new file of that name, can be written by this user. The file's own
// mode bits count even where the system would let this user write anyway, as they do for root;
// a symbolic link is judged by the file it names.
int writeCheck(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0)
      return errno && errno != ENOENT ? errno : EACCES;
    return 0;
  }
  if (errno != ENOENT) return errno;
  char resolved[PATH_MAX];
  std::string dir = directoryOf(path);
  // A dangling link is made through its target's directory.
  ssize_t n = ::readlink(path.c_str(), resolved, sizeof resolved - 1);
  if (n > 0) {
    resolved[n] = 0;
    std::string target = resolved;
    dir = target[0] == '/' ? directoryOf(target) : directoryOf(directoryOf(path) + "/" + target);
  }
  struct stat ds;
  if (::stat(dir.c_str(), &ds) != 0) return errnoOr(ENOENT);
  if (!S_ISDIR(ds.st_mode)) return ENOTDIR;
  if ((ds.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(dir.c_str(), W_OK | X_OK) != 0)
    return EACCES;
  return 0;
}
}  // namespace

extern "C" LoxFile* loxopen(DocView* view, const char* path, const char* mode) {
  if (rp) rp->lastFileError = 0;
  LoxFile* file = new (std::nothrow) LoxFile;
  char* buffer = file ? static_cast<char*>(std::malloc(LOX_BUFFER)) : nullptr;
  if (!file || !buffer) {
    delete file;
    const char* ins[] = {"LOXFILE"};
    lexmsgn(view, 321, 1, ins);
    if (rp) rp->lastFileError = 255;
    return nullptr;
  }
  file->kindTag = kFileTag;
  file->path = path ? path : "";
  file->buffer = buffer;
  errno = 0;
  if (mode && mode[0] == 'r') {
    file->flags |= LOX_READING;
    file->stream = std::fopen(file->path.c_str(), "rb");
    if (!file->stream) {
      if (rp) rp->lastFileError = errnoOr(-1);
      std::free(buffer);
      delete file;
      return nullptr;
    }
    startReadAhead(file);
  } else if (int error = writeCheck(file->path)) {
    // Nothing is opened for writing: the content is gathered and replaces the file whole at the
    // final flush, so the check here says early what the replacement would meet.
    if (rp) rp->lastFileError = error;
    std::free(buffer);
    delete file;
    return nullptr;
  }
  return file;
}

extern "C" int loxfill(LoxFile* file) {
  file->consumed += file->count;
  file->position = file->count = 0;
  if (file->flags & LOX_AT_END) return 0;
  if (file->ahead) return fillAhead(file);
  size_t n = std::fread(file->buffer, 1, LOX_FILL, file->stream);
  file->count = static_cast<uint16_t>(n);
  if (std::feof(file->stream)) file->flags |= LOX_AT_END;
  if (std::ferror(file->stream)) {
    recordError(file, errnoOr(-1));
    return file->error;
  }
  return 0;
}

extern "C" char* loxreadline(char* out, int room, LoxFile* file) {
  int length = 0;
  bool started = false;  // a byte of this line was taken (a Ctrl-Z then is text)
  auto next = [&](unsigned char& c) -> int {  // 1 a byte, 0 the end, -1 an error
    if (file->position >= file->count) {
      if (loxfill(file) != 0) return -1;
      if (file->count == 0) return 0;
    }
    c = static_cast<unsigned char>(file->buffer[file->position++]);
    return 1;
  };
  if (file->position >= file->count) {
    if (loxfill(file) != 0) return nullptr;
  }
  if (file->position < file->count && file->buffer[file->position] == 0x1A) {
    file->markAt = static_cast<int64_t>(file->consumed + file->position);
    file->flags |= LOX_MARK;
    file->flags |= LOX_AT_END;
    file->position = file->count;
    return nullptr;
  }
  if (file->position >= file->count && (file->flags & LOX_AT_END)) return nullptr;
  const bool dbcs = lexisdbcs() != 0;
  file->lineTab = false;
  while (length < room) {
    if (!dbcs && file->position < file->count) {
      // A run of ordinary bytes is copied at once.
      const char* run = file->buffer + file->position;
      size_t most = std::min<size_t>(file->count - file->position, room - length), k = 0;
      k = file->ahead ? aheadRun(file, file->position, most, file->lineTab)
                      : ordinaryRun(run, most, file->lineTab);
      if (k) {
        std::memcpy(out + length, run, k);
        length += static_cast<int>(k);
        file->position = static_cast<uint16_t>(file->position + k);
        file->pendingCR = false;
        started = true;
        continue;
      }
    }
    unsigned char c;
    int got = next(c);
    if (got < 0) return nullptr;
    if (got == 0) break;
    started = true;
    if (c == '\n') {
      const bool crlf = file->pendingCR && !(file->flags & LOX_LF);
      // The CR of CR LF is no part of the text; where a cut at the room left it with the line
      // before, this line is empty.
      if (crlf && length) --length;
      noteLineEnd(file, crlf);
      file->pendingCR = false;
      out[length] = 0;
      file->lineLength = static_cast<size_t>(length);
      return out;
    }
    file->pendingCR = c == '\r';
    if (c == '\t') file->lineTab = true;
    if (c == 0) {
      c = 0xDD;
      file->flags |= LOX_NUL;
    }
    out[length++] = static_cast<char>(c);
    // A double-byte character stays whole: its trail byte comes with it.
    if (dbcs && DBCStab[c] && length < room) {
      unsigned char t;
      got = next(t);
      if (got < 0) return nullptr;
      if (got == 0) break;
      if (t == '\t') file->lineTab = true;
      if (t == 0) {
        t = 0xDD;
        file->flags |= LOX_NUL;
      }
      out[length++] = static_cast<char>(t);
      file->pendingCR = false;
    }
  }
  if (!started) return nullptr;
  out[length] = 0;
  file->lineLength = static_cast<size_t>(length);
  return out;
}

extern "C" const char* loxreadlinein(char* out, int room, LoxFile* file) {
  // Only a line of ordinary bytes ended in the buffer by LF, or by CR LF while no line has
  // ended in LF alone: loxreadline gives the same bytes for it.
  if (file->position < file->count && !file->pendingCR && !lexisdbcs() &&
      file->buffer[file->position] != 0x1A) {
    const char* run = file->buffer + file->position;
    const size_t left = file->count - file->position, most = static_cast<size_t>(room);
    bool tab = false;
    size_t k = file->ahead ? aheadRun(file, file->position, left, tab) : ordinaryRun(run, left, tab);
    size_t taken = 0;  // the line's bytes and its end's
    if (k < left && k < most && run[k] == '\n') {
      noteLineEnd(file, false);
      taken = k + 1;
    } else if (k + 1 < left && k + 1 < most && run[k] == '\r' && run[k + 1] == '\n' &&
               !(file->flags & LOX_LF)) {
      noteLineEnd(file, true);
      taken = k + 2;
    }
    if (taken) {
      file->position = static_cast<uint16_t>(file->position + taken);
      file->lineTab = tab;
      file->lineLength = k;
      return run;
    }
  }
  return loxreadline(out, room, file);
}

LoxFile::LoxFile() = default;
LoxFile::~LoxFile() = default;

namespace {
// A document in a directory that takes no new file (only its files are writable there) is still
// saved: written in place once its new text is complete, never half of it on a failure.
platform::system::ReplaceOptions inPlaceOptions() {
  platform::system::ReplaceOptions o;
  o.inPlaceWhenNoTemporary = true;
  return o;
}

// The replacement of the file, begun when the first bytes are written; false with the error
// recorded.
bool replacementOf(LoxFile* file) {
  if (file->replacement) return true;
  errno = 0;
  file->replacement.reset(new (std::nothrow) platform::system::FileReplacement);
  if (!file->replacement) {
    recordError(file, ENOMEM);
    return false;
  }
  if (!file->replacement->begin(file->path, nullptr, inPlaceOptions())) {
    recordError(file, errnoOr(-1));
    return false;
  }
  return true;
}
}  // namespace

extern "C" int loxwrite(const char* text, size_t length, LoxFile* file) {
  if (file->error || !replacementOf(file)) return -1;
  const char* end = (file->flags & LOX_NOEND) ? "" : (file->flags & LOX_LF) ? "\n" : "\r\n";
  errno = 0;
  if (!file->replacement->write({text, length}) || !file->replacement->write(end)) {
    recordError(file, errnoOr(-1));
    return -1;
  }
  return 0;
}

extern "C" int loxwriten(const char* text, int n) {
  if (!currentOutput) return -1;
  return loxwrite(text, static_cast<size_t>(n), currentOutput);
}

// The final flush puts the whole new content in place of the file; before it, nothing on disk
// has changed.
extern "C" int loxflush(LoxFile* file, int withMark) {
  if (file->written) return 0;
  if (file->error || !replacementOf(file)) return -1;
  errno = 0;
  if ((withMark && (file->flags & LOX_MARK) &&
       (!file->replacement->write("\x1A") || !file->replacement->write(file->afterMark))) ||
      !file->replacement->commit()) {
    recordError(file, errnoOr(-1));
    return -1;
  }
  file->written = true;
  return 0;
}

extern "C" int loxclose(DocView* view, LoxFile* file) {
  if (!file) {
    if (rp && (rp->flags & ROOT_TRACE)) lexmsgn(view, 350, 0, nullptr);
    return 0;
  }
  if (file->kindTag != kFileTag) return 254;
  if (rp) rp->lastFileError = 0;
  int rc = 0;
  if (!(file->flags & LOX_READING) && !file->written && file->error == 0) {
    if (loxflush(file, 1) != 0) rc = file->error;
  }
  if (file->ahead) {
    // The reader stops before the file it reads is closed.
    file->buffer = file->ahead->ownBuffer;
    file->ahead.reset();
  }
  if (file->stream && std::fclose(file->stream) != 0 && rc == 0) rc = errnoOr(-1);
  if (rc && rp && rp->lastFileError == 0) rp->lastFileError = rc;
  if (currentOutput == file) currentOutput = nullptr;
  std::free(file->buffer);
  delete file;
  return rc;
}

extern "C" int loxerror(LoxFile* file) {
  if (file && file->error) return file->error;
  return rp ? rp->lastFileError : 0;
}

namespace {
const char* const kLineBreakNames[] = {"DOS", "CRLF", "UNIX", "LF"};
}

extern "C" int lexlinebreakcode(const char* name) {
  const char* p = SkipLeadingBlanks(name ? name : "");
  if (!*p) return 1;
  for (int i = 0; i < 4; ++i)
    if (strcasecmp(p, kLineBreakNames[i]) == 0) return i + 1;
  return -1;
}

extern "C" const char* lexlinebreakname(DocView* view, char* buffer) {
  int m = view && view->document ? view->document->lineBreakMode : 0;
  std::strcpy(buffer, m >= 1 && m <= 4 ? kLineBreakNames[m - 1] : "");
  return buffer;
}

std::string lexlocalname(const char* given) {
  std::string n = SkipLeadingBlanks(given ? given : "");
  while (!n.empty() && n.back() == ' ') n.pop_back();
  for (char& ch : n)
    if (ch == '\\') ch = '/';
  return n;
}

namespace {
// The absolute name without "." parts and doubled slashes, and with "x/.." dropped where x is a
// directory that is no link, so that one file has one name (the names of documents are
// compared) while the name still leads where the system would take it.
std::string cleanPath(const std::string& path) {
  std::string out;
  size_t i = 0;
  while (i < path.size()) {
    size_t end = path.find('/', i);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(i, end - i);
    i = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (out.empty()) continue;  // the parent of the root is the root
      struct stat st;
      const size_t last = out.find_last_of('/');
      if (out.compare(last + 1, std::string::npos, "..") != 0 && ::lstat(out.c_str(), &st) == 0 &&
          S_ISDIR(st.st_mode)) {
        out.erase(last);
        continue;
      }
    }
    out += "/" + part;
  }
  if (out.empty()) return "/";
  if (path.back() == '/') out += '/';
  return out;
}
}  // namespace

int lexfilestate(std::string& path, bool tryCreate) {
  if (path.empty()) return FILE_OTHER;
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return FILE_OTHER;
    path = std::string(cwd) + (cwd[1] ? "/" : "") + path;
  }
  path = cleanPath(path);
  if (path.size() >= PATH_MAX) return FILE_OTHER;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == EMFILE || errno == ENFILE) return FILE_TOOMANY;
    if (errno != ENOENT) return FILE_OTHER;
    if (!tryCreate) return FILE_MISSING;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EMFILE || errno == ENFILE ? FILE_TOOMANY : FILE_OTHER;
    ::close(fd);
    ::unlink(path.c_str());
    return FILE_MISSING;
  }
  if (S_ISDIR(st.st_mode)) return FILE_DIRECTORY;
  if (!S_ISREG(st.st_mode)) return FILE_OTHER;
  bool writable = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
                  ::access(path.c_str(), W_OK) == 0;
  return writable ? FILE_WRITABLE : FILE_READONLY;
}

namespace {
int64_t nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}
}  // namespace

void files::noteFile(Document* d, const std::string& path) {
  struct stat st {};
  bool known = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  d->fileTime = known ? nanoseconds(st.st_mtim) : 0;
  d->fileSize = known ? static_cast<int64_t>(st.st_size) : 0;
  d->fileDevice = known ? static_cast<uint64_t>(st.st_dev) : 0;
  d->fileInode = known ? static_cast<uint64_t>(st.st_ino) : 0;
  if (!d->stampFile || path != d->stampFile) {
    std::free(d->stampFile);
    d->stampFile = strdup(path.c_str());
    // Bytes kept after another file's mark are that file's.
    std::free(d->afterMark);
    d->afterMark = nullptr;
    d->afterMarkLength = 0;
  }
}

bool files::fileChanged(const Document* d, const std::string& path) {
  if (!d->stampFile || path != d->stampFile || (!d->fileInode && !d->fileTime)) return false;
  struct stat st {};
  // A file gone since is made afresh: nobody's change is lost.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return nanoseconds(st.st_mtim) != d->fileTime || static_cast<int64_t>(st.st_size) != d->fileSize ||
         static_cast<uint64_t>(st.st_dev) != d->fileDevice ||
         static_cast<uint64_t>(st.st_ino) != d->fileInode;
}
