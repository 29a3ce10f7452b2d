#include "platform/system/named_event.h"

#include "ipc_name.h"

#include <fcntl.h>
#include <linux/futex.h>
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
  std::atomic<std::uint32_t> users;  // processes that have it open; the last one removes it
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
    : block_(o.block_), shmName_(std::move(o.shmName_)), existed_(o.existed_),
      error_(std::move(o.error_)) {
  o.block_ = nullptr;
}

NamedEvent& NamedEvent::operator=(NamedEvent&& o) noexcept {
  if (this != &o) {
    close();
    block_ = o.block_;
    shmName_ = std::move(o.shmName_);
    existed_ = o.existed_;
    error_ = std::move(o.error_);
    o.block_ = nullptr;
  }
  return *this;
}

NamedEvent::~NamedEvent() { close(); }

namespace {
// Opens (and with `create`, makes) the event's block and counts this process in.
EventBlock* openBlock(const std::string& shmName, bool create, bool manual, bool initiallySet,
                      bool& existed, std::string& error) {
  for (int tries = 0; tries < 200; ++tries) {
    int fd = -1;
    existed = true;
    if (create) {
      fd = ::shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) {
        existed = false;
        ::fchmod(fd, 0600);
        EventBlock* b = nullptr;
        if (::ftruncate(fd, kBlockSize) != 0 || !(b = mapBlock(fd))) {
          error = std::string("cannot make event: ") + std::strerror(errno);
          ::close(fd);
          ::shm_unlink(shmName.c_str());
          return nullptr;
        }
        ::close(fd);
        b->state.store(initiallySet ? 1 : 0);
        b->manualReset.store(manual ? 1 : 0);
        b->users.store(1);
        b->magic.store(kMagic);
        return b;
      }
      if (errno != EEXIST) {
        error = std::string("cannot make event: ") + std::strerror(errno);
        return nullptr;
      }
    }
    fd = ::shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
      if (errno == ENOENT && create) continue;  // removed meanwhile: make it anew
      error = errno == ENOENT ? "no such event" : std::string("cannot open event: ") + std::strerror(errno);
      return nullptr;
    }
    if (!detail::ownedByMe(fd)) {
      ::close(fd);
      error = "event belongs to another user";
      return nullptr;
    }
    EventBlock* b = nullptr;
    bool ready = waitReady(fd, b);
    ::close(fd);
    if (!ready) {
      if (b) ::munmap(b, kBlockSize);
      error = "event block is not valid";
      return nullptr;
    }
    // Count ourselves in, unless the last user is just removing it.
    std::uint32_t n = b->users.load();
    bool joined = false;
    while (n > 0 && !(joined = b->users.compare_exchange_weak(n, n + 1))) {
    }
    if (joined) return b;
    ::munmap(b, kBlockSize);
    if (!create) {
      error = "no such event";
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  error = "event keeps changing";
  return nullptr;
}
}  // namespace

NamedEvent NamedEvent::create(std::string_view name, bool manualReset, bool initiallySet) {
  NamedEvent e;
  e.shmName_ = "/" + detail::ipcName("event", name);
  e.block_ = openBlock(e.shmName_, true, manualReset, initiallySet, e.existed_, e.error_);
  return e;
}

NamedEvent NamedEvent::open(std::string_view name) {
  NamedEvent e;
  e.shmName_ = "/" + detail::ipcName("event", name);
  e.block_ = openBlock(e.shmName_, false, false, false, e.existed_, e.error_);
  return e;
}

void NamedEvent::close() {
  if (!block_) return;
  auto* b = static_cast<EventBlock*>(block_);
  if (b->users.fetch_sub(1) == 1) ::shm_unlink(shmName_.c_str());
  ::munmap(b, kBlockSize);
  block_ = nullptr;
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
}  // namespace platform::system
