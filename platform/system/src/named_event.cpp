#include "platform/system/named_event.h"

#include "ipc_name.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <thread>

namespace platform::system {
namespace {
constexpr std::uint32_t kMagic = 0x56455654;  // "VEVT"
constexpr std::size_t kBlockSize = 4096;

// The shared page of an event. `state` is the futex word: 1 set, 0 not set.
struct EventBlock {
  std::atomic<std::uint32_t> magic;
  std::atomic<std::uint32_t> state;
  std::atomic<std::uint32_t> manualReset;
  std::atomic<std::uint32_t> users;  // processes that have it open (for the curious: the file
                                     // locks decide when it goes)
};
static_assert(sizeof(EventBlock) <= kBlockSize);

long futex(std::atomic<std::uint32_t>* word, int op, std::uint32_t value, const timespec* t) {
  return ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), op, value, t, nullptr, 0);
}

EventBlock* mapBlock(int fd) {
  void* p = ::mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<EventBlock*>(p);
}

// Waits (bounded) until the creator has sized and filled the block.
bool waitReady(int fd, EventBlock*& block) {
  for (int i = 0; i < 1000; ++i) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    if (static_cast<std::size_t>(st.st_size) >= kBlockSize) {
      if (!block) block = mapBlock(fd);
      if (!block) return false;
      if (block->magic.load() == kMagic) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}
}  // namespace

NamedEvent::NamedEvent(NamedEvent&& o) noexcept
    : block_(o.block_), fd_(o.fd_), path_(std::move(o.path_)), existed_(o.existed_),
      error_(std::move(o.error_)) {
  o.block_ = nullptr;
  o.fd_ = -1;
}

NamedEvent& NamedEvent::operator=(NamedEvent&& o) noexcept {
  if (this != &o) {
    close();
    block_ = o.block_;
    fd_ = o.fd_;
    path_ = std::move(o.path_);
    existed_ = o.existed_;
    error_ = std::move(o.error_);
    o.block_ = nullptr;
    o.fd_ = -1;
  }
  return *this;
}

NamedEvent::~NamedEvent() { close(); }

namespace {
// Who has an event open holds a shared lock on its file; the kernel drops it when the process
// dies. Whoever gets the exclusive lock knows no one else has the event, and removes the name
// (while it still names that file): the last closer, or the first to find an event whose
// processes have all died.
bool stillNamed(int fd, const std::string& path) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
         held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

// Retries a non-blocking flock while another process holds a conflicting lock for a moment.
bool lockBounded(int fd, int op) {
  for (int tries = 0; tries < 2000; ++tries) {
    if (::flock(fd, op | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return false;
}

// Makes a new event: filled and locked under a scratch name of its own, then linked under
// `path`, so that the name never shows a half-made event or one that no one holds. EEXIST when
// taken. Scratch files of creators that died before naming theirs are swept first.
EventBlock* makeBlock(const std::string& path, bool manual, bool initiallySet, int& fdOut,
                      std::string& error) {
  detail::removeStaleScratch(path);
  std::string scratch = detail::scratchPath(path);
  int fd = ::open(scratch.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  EventBlock* b = nullptr;
  if (fd < 0 || ::fchmod(fd, 0600) != 0 || ::flock(fd, LOCK_SH) != 0 ||
      ::ftruncate(fd, kBlockSize) != 0 || !(b = mapBlock(fd))) {
    error = std::string("cannot make event: ") + std::strerror(errno);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(scratch.c_str());
    }
    return nullptr;
  }
  b->state.store(initiallySet ? 1 : 0);
  b->manualReset.store(manual ? 1 : 0);
  b->users.store(1);
  b->magic.store(kMagic);
  int linked = ::link(scratch.c_str(), path.c_str());
  int e = errno;
  ::unlink(scratch.c_str());
  if (linked != 0) {
    ::munmap(b, kBlockSize);
    ::close(fd);
    errno = e;
    if (e != EEXIST) error = std::string("cannot make event: ") + std::strerror(e);
    return nullptr;
  }
  fdOut = fd;
  return b;
}

// Opens (and with `create`, makes) the event's block and counts this process in.
EventBlock* openBlock(const std::string& path, bool create, bool manual, bool initiallySet,
                      bool& existed, int& fdOut, std::string& error) {
  for (int tries = 0; tries < 200; ++tries) {
    existed = true;
    if (create) {
      if (EventBlock* b = makeBlock(path, manual, initiallySet, fdOut, error)) {
        existed = false;
        return b;
      }
      if (errno != EEXIST) return nullptr;
    }
    int fd = detail::openObject(path, O_RDWR);
    if (fd < 0) {
      if (errno == ENOENT && create) continue;  // removed meanwhile: make it anew
      error = errno == ENOENT ? "no such event" : std::string("cannot open event: ") + std::strerror(errno);
      return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // No one has it open: every process that had it has died. Such an event is gone.
      if (stillNamed(fd, path)) ::unlink(path.c_str());
      ::close(fd);
      if (!create) {
        error = "no such event";
        return nullptr;
      }
      continue;
    }
    if (errno != EWOULDBLOCK || !lockBounded(fd, LOCK_SH)) {
      error = std::string("cannot lock event: ") + std::strerror(errno);
      ::close(fd);
      return nullptr;
    }
    if (!stillNamed(fd, path)) {  // the last user removed it just before we came in
      ::close(fd);
      if (!create) {
        error = "no such event";
        return nullptr;
      }
      continue;
    }
    EventBlock* b = nullptr;
    if (!waitReady(fd, b)) {
      if (b) ::munmap(b, kBlockSize);
      ::close(fd);
      error = "event block is not valid";
      return nullptr;
    }
    b->users.fetch_add(1);
    fdOut = fd;
    return b;
  }
  error = "event keeps changing";
  return nullptr;
}
}  // namespace

NamedEvent NamedEvent::create(std::string_view name, bool manualReset, bool initiallySet) {
  NamedEvent e;
  e.path_ = detail::ipcPath("event", name, e.error_);
  if (!e.path_.empty())
    e.block_ = openBlock(e.path_, true, manualReset, initiallySet, e.existed_, e.fd_, e.error_);
  return e;
}

NamedEvent NamedEvent::open(std::string_view name) {
  NamedEvent e;
  e.path_ = detail::ipcPath("event", name, e.error_);
  if (!e.path_.empty())
    e.block_ = openBlock(e.path_, false, false, false, e.existed_, e.fd_, e.error_);
  return e;
}

void NamedEvent::close() {
  if (!block_) return;
  auto* b = static_cast<EventBlock*>(block_);
  b->users.fetch_sub(1);
  ::munmap(b, kBlockSize);
  block_ = nullptr;
  // The last one out removes the name, holding the exclusive lock so that no one joins the old
  // file meanwhile.
  if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0 && stillNamed(fd_, path_))
    ::unlink(path_.c_str());
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool NamedEvent::set() {
  if (!block_) return false;
  auto* b = static_cast<EventBlock*>(block_);
  b->state.store(1);
  futex(&b->state, FUTEX_WAKE, INT_MAX, nullptr);
  return true;
}

bool NamedEvent::reset() {
  if (!block_) return false;
  static_cast<EventBlock*>(block_)->state.store(0);
  return true;
}

bool NamedEvent::isSet() const {
  return block_ && static_cast<EventBlock*>(block_)->state.load() == 1;
}

WaitResult NamedEvent::wait() { return waitUntil(nullptr); }

WaitResult NamedEvent::wait(std::chrono::milliseconds bound) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  return waitUntil(&deadline);
}

WaitResult NamedEvent::waitUntil(const std::chrono::steady_clock::time_point* deadline) {
  if (!block_) return WaitResult::Failed;
  auto* b = static_cast<EventBlock*>(block_);
  bool manual = b->manualReset.load() != 0;
  for (;;) {
    if (manual) {
      if (b->state.load() == 1) return WaitResult::Signalled;
    } else {
      std::uint32_t one = 1;
      if (b->state.compare_exchange_strong(one, 0)) return WaitResult::Signalled;
    }
    timespec ts{};
    const timespec* tp = nullptr;
    if (deadline) {
      auto left = *deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) return WaitResult::TimedOut;
      auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      ts.tv_sec = static_cast<time_t>(ns / 1000000000);
      ts.tv_nsec = static_cast<long>(ns % 1000000000);
      tp = &ts;
    }
    if (futex(&b->state, FUTEX_WAIT, 0, tp) != 0 && errno != EAGAIN && errno != EINTR &&
        errno != ETIMEDOUT)
      return WaitResult::Failed;
  }
}

namespace {
// Takes the event when it is set (an auto-reset one is reset at once).
bool take(EventBlock* b) {
  if (b->manualReset.load() != 0) return b->state.load() == 1;
  std::uint32_t one = 1;
  return b->state.compare_exchange_strong(one, 0);
}
}  // namespace

WaitResult NamedEvent::waitEither(NamedEvent& first, NamedEvent& second, int* which) {
  if (!first.block_ || !second.block_) return WaitResult::Failed;
  EventBlock* blocks[2] = {static_cast<EventBlock*>(first.block_),
                           static_cast<EventBlock*>(second.block_)};
  for (;;) {
    for (int i = 0; i < 2; ++i)
      if (take(blocks[i])) {
        if (which) *which = i;
        return WaitResult::Signalled;
      }
    // Both words at once; the events' pages are shared, so the waits are not private.
    futex_waitv waiters[2] = {};
    for (int i = 0; i < 2; ++i) {
      waiters[i].val = 0;
      waiters[i].uaddr = reinterpret_cast<std::uintptr_t>(&blocks[i]->state);
      waiters[i].flags = FUTEX_32;
    }
    long rc = ::syscall(SYS_futex_waitv, waiters, 2u, 0u, nullptr, CLOCK_MONOTONIC);
    if (rc >= 0 || errno == EAGAIN || errno == EINTR) continue;
    if (errno != ENOSYS) return WaitResult::Failed;
    // A kernel without the vector wait: the first event a short while, then the other.
    timespec slice{0, 5'000'000};
    if (futex(&blocks[0]->state, FUTEX_WAIT, 0, &slice) != 0 && errno != EAGAIN &&
        errno != EINTR && errno != ETIMEDOUT)
      return WaitResult::Failed;
  }
}

}  // namespace platform::system
