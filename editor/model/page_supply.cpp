// Mapped memory for the element pool and the text arena, prepared ahead of need. A LOAD takes a
// new node block or text chunk every few thousand lines, and the system's work of mapping and
// zeroing its pages is as much work as the LOAD's own. Helper threads therefore keep a few
// mappings of each size that has been asked for mapped and populated, several of them at once,
// since one thread fills pages no faster than a LOAD takes them. A taker never waits for them:
// with no spare ready it maps its own, as it did before. The first mapping of a size is handed
// out with no page in place and starts no helper: most editors, an empty or small file, never
// need a second, and would otherwise fault in megabytes and start threads they never use.
#include "internal.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {
// Spares kept per size: about 2 MB of each, at least two (they are part of what the process
// holds while it has a document; more made a LOAD no faster).
size_t sparesFor(size_t bytes) {
  size_t n = (size_t{2} << 20) / bytes;
  return n < 2 ? 2 : n > 64 ? 64 : n;
}

// Helpers started: two or three filling at once keep ahead of a LOAD; a small machine keeps
// cores for the rest.
unsigned helpersWanted() {
  static const unsigned wanted = std::clamp(std::thread::hardware_concurrency() / 4, 1u, 3u);
  return wanted;
}

void* mapPages(size_t bytes, bool populated) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | (populated ? MAP_POPULATE : 0), -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
// Filling a helper's mapping takes the process's mapping lock for reading, a piece at a time;
// making a mapping takes it for writing, which waits for every fill under way and stops the
// others. The helpers therefore fill pieces of one large reserved stretch, side by side, and
// reserve anew seldom; a piece is as much its own mapping as any (it is unmapped alone). The
// pieces of a fill are small, so that a LOAD that maps memory of its own or grows the heap
// waits little.
constexpr size_t kReserve = size_t{64} << 20;
constexpr size_t kFillPiece = size_t{256} << 10;

size_t pageBytes() {
  static const size_t page = [] {
    const long p = ::sysconf(_SC_PAGESIZE);
    return p > 0 ? static_cast<size_t>(p) : size_t{4096};
  }();
  return page;
}

// Fills the pages of a piece, zeroed; false when the system has no memory for them.
bool fill(char* p, size_t bytes) {
  static std::atomic<bool> advised{true};  // the system fills a range when asked
  for (size_t at = 0; at < bytes; at += kFillPiece) {
    const size_t n = std::min(kFillPiece, bytes - at);
    if (advised.load(std::memory_order_relaxed)) {
      if (::madvise(p + at, n, MADV_POPULATE_WRITE) == 0) continue;
      if (errno != EINVAL) return false;
      advised.store(false, std::memory_order_relaxed);
    }
    // A system without the request: each page is written once, which faults it in.
    for (size_t q = 0; q < n; q += pageBytes()) static_cast<volatile char*>(p + at)[q] = 0;
  }
  return true;
}

// The spares of one size. Its list has room for all of them, made by the taker that first asked
// for the size: the helpers allocate nothing.
struct SizeBook {
  size_t bytes;
  std::vector<void*> ready;  // populated mappings
  size_t making = 0;         // being populated by a helper now
  size_t missing() const {   // how many a helper should still start
    size_t have = ready.size() + making, want = sparesFor(bytes);
    return have < want ? want - have : 0;
  }
};

struct Supply {
  std::mutex lock;
  std::condition_variable wanted;
  std::vector<SizeBook> sizes;  // in the order first asked; only ever appended to
  char* reserved = nullptr;     // the unfilled rest of the stretch reserved last
  size_t reservedLeft = 0;
  unsigned running = 0;         // helper threads alive
  // Helpers made but not yet serving: a thread still starting may hold the allocator's locks,
  // which a fork would copy held, so a fork waits until none is.
  unsigned starting = 0;
  std::condition_variable started;
  bool threadsShort = false;    // the system gave fewer helpers than wanted: none is asked for
                                // again
  bool failed = false;          // the system gave no thread or no memory: no helper is started
                                // again

  // The size with the largest share of its spares missing; -1 when none is missing.
  int neediest() const {
    int pick = -1;
    double most = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
      double share = static_cast<double>(sizes[i].missing()) / sparesFor(sizes[i].bytes);
      if (share > most) {
        most = share;
        pick = static_cast<int>(i);
      }
    }
    return pick;
  }

  // A piece of `bytes` (whole pages) from the stretch reserved, a new stretch reserved where the
  // rest is too short; none when the system gives none. Under the lock.
  char* carve(size_t bytes) {
    const size_t page = pageBytes();
    bytes = (bytes + page - 1) / page * page;  // the next piece starts on a page of its own
    if (reservedLeft < bytes) {
      if (reserved) ::munmap(reserved, reservedLeft);
      reserved = nullptr;
      reservedLeft = 0;
      const size_t size = std::max(kReserve, bytes);
      void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) return nullptr;
      reserved = static_cast<char*>(p);
      reservedLeft = size;
    }
    char* piece = reserved;
    reserved += bytes;
    reservedLeft -= bytes;
    return piece;
  }

  // A helper: tops the spares up one mapping at a time, then sleeps until one is taken. A size
  // is held by its index, since a taker may move the list while the lock is free.
  void serve() {
    std::unique_lock<std::mutex> guard(lock);
    --starting;
    started.notify_all();
    while (!failed) {
      int pick = neediest();
      if (pick < 0) {
        wanted.wait(guard);
        continue;
      }
      const size_t bytes = sizes[pick].bytes;
      char* p = carve(bytes);
      if (p) {
        sizes[pick].making++;
        // More to do than this one mapping: another helper fills beside this one.
        if (neediest() >= 0) wanted.notify_one();
        guard.unlock();
        if (!fill(p, bytes)) {
          ::munmap(p, bytes);
          p = nullptr;
        }
        guard.lock();
        sizes[pick].making--;
      }
      if (!p) {
        // Memory is short: the takers map their own from now on, and find out themselves.
        failed = true;
        break;
      }
      sizes[pick].ready.push_back(p);  // within the room the taker made
    }
    --running;
    wanted.notify_all();  // the other helpers stop too
  }
};

Supply& supply();

// Helpers take no signal: they stay the editor's threads' to handle.
void startHelpers(Supply& s) {
  sigset_t all, saved;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &saved);
  for (unsigned n = helpersWanted(); s.running < n;) {
    try {
      std::thread([&s] { s.serve(); }).detach();
      s.running++;
      s.starting++;  // under the lock, which the new helper takes first
    } catch (const std::exception&) {
      s.failed = s.running == 0;  // with one helper at least, the spares still come
      s.threadsShort = true;
      break;
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

Supply& supply() {
  static Supply* s = [] {
    auto* made = new Supply;  // lives for the process, as the pool and the arena do
    // A fork copies the spares but not the helpers, and may copy the lock held: the child
    // starts with a lock of its own, no mapping in the making, and helpers to be started again
    // when it asks.
    ::pthread_atfork(
        [] {
          Supply& c = supply();
          std::unique_lock<std::mutex> guard(c.lock);
          c.started.wait(guard, [&c] { return c.starting == 0; });
          guard.release();  // held across the fork
        },
        [] { supply().lock.unlock(); },
        [] {
          Supply& c = supply();
          c.lock.unlock();
          new (&c.wanted) std::condition_variable;
          new (&c.started) std::condition_variable;
          c.running = 0;
          c.starting = 0;
          c.threadsShort = false;
          for (SizeBook& b : c.sizes) b.making = 0;
        });
    return made;
  }();
  return *s;
}
}  // namespace

void* mappedpages(size_t bytes) {
  Supply& s = supply();
  void* p = nullptr;
  bool first = false;  // the first of its size: its pages come as they are touched
  try {
    std::lock_guard<std::mutex> guard(s.lock);
    auto book = std::find_if(s.sizes.begin(), s.sizes.end(),
                             [bytes](const SizeBook& b) { return b.bytes == bytes; });
    const bool fresh = book == s.sizes.end();
    if (fresh) {
      // The books grow here, where a shortage is answered: an exception on a helper's thread
      // would end the editor.
      SizeBook made{bytes, {}};
      made.ready.reserve(sparesFor(bytes));
      s.sizes.push_back(std::move(made));
      book = s.sizes.end() - 1;
    }
    if (!book->ready.empty()) {
      p = book->ready.back();
      book->ready.pop_back();
    }
    first = fresh;
    if (!s.failed && !fresh) {
      if (s.running < helpersWanted() && !s.threadsShort) startHelpers(s);
      // The helpers are woken when half of a size's spares are gone (waking a thread costs the
      // taker more than a spare's worth of lines), and at once for the second of a size; the
      // first woken wakes the next while there is more to fill than they are filling.
      if (book->missing() >= std::max<size_t>(1, sparesFor(bytes) / 2)) s.wanted.notify_one();
    }
  } catch (const std::exception&) {
    // No room for the books: this mapping is made here, and the helpers wait for the next.
  }
  return p ? p : mapPages(bytes, !first);
}
