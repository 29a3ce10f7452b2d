// Mapped memory for the element pool and the text arena, prepared ahead of need. A LOAD takes a
// new node block or text chunk every few thousand lines, and the system's work of mapping and
// zeroing its pages is most of what the LOAD waits for. A helper thread therefore keeps a few
// mappings of each size that has been asked for mapped and populated; a taker never waits for
// it: with no spare ready it maps its own, as it did before.
#include "internal.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {
// Spares kept per size: about 4 MB of each, at least two.
size_t sparesFor(size_t bytes) {
  size_t n = (size_t{4} << 20) / bytes;
  return n < 2 ? 2 : n > 64 ? 64 : n;
}

void* mapPopulated(size_t bytes) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

struct Supply {
  std::mutex lock;
  std::condition_variable wanted;
  std::map<size_t, std::vector<void*>> spares;  // ready mappings by size
  std::vector<size_t> sizes;                    // the sizes asked for, in the order first asked
  bool running = false;                         // the helper thread lives
  bool failed = false;                          // the system gave no thread or no memory: no
                                                // helper is started again

  // The helper: tops every size's spares up, then sleeps until a taker has taken one.
  void serve() {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
      size_t size = 0;
      for (size_t s : sizes)
        if (spares[s].size() < sparesFor(s)) {
          size = s;
          break;
        }
      if (!size) {
        wanted.wait(guard);
        continue;
      }
      guard.unlock();
      void* p = mapPopulated(size);
      guard.lock();
      if (!p) {
        // Memory is short: the takers map their own from now on, and find out themselves.
        failed = true;
        running = false;
        return;
      }
      spares[size].push_back(p);
    }
  }
};

Supply& supply();

// The helper takes no signal: they stay the editor's threads' to handle.
void startHelper(Supply& s) {
  sigset_t all, saved;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &saved);
  try {
    std::thread([&s] { s.serve(); }).detach();
    s.running = true;
  } catch (const std::system_error&) {
    s.failed = true;
  }
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

Supply& supply() {
  static Supply* s = [] {
    auto* made = new Supply;  // lives for the process, as the pool and the arena do
    // A fork copies the spares but not the helper, and may copy the lock held: the child
    // starts with a lock of its own and a helper to be started again when it asks.
    ::pthread_atfork([] { supply().lock.lock(); }, [] { supply().lock.unlock(); },
                     [] {
                       Supply& c = supply();
                       c.lock.unlock();
                       new (&c.wanted) std::condition_variable;
                       c.running = false;
                     });
    return made;
  }();
  return *s;
}
}  // namespace

void* mappedpages(size_t bytes) {
  Supply& s = supply();
  void* p = nullptr;
  try {
    std::lock_guard<std::mutex> guard(s.lock);
    auto& ready = s.spares[bytes];
    // Room for all the spares of the size, made here where a shortage is answered: the helper
    // then allocates nothing, and an exception on its thread would end the editor.
    ready.reserve(sparesFor(bytes));
    if (!ready.empty()) {
      p = ready.back();
      ready.pop_back();
    }
    if (!s.failed) {
      bool known = false;
      for (size_t k : s.sizes) known = known || k == bytes;
      if (!known) s.sizes.push_back(bytes);
      if (!s.running) startHelper(s);
      s.wanted.notify_one();
    }
  } catch (const std::exception&) {
    // No room for the books: this mapping is made here, and the helper waits for the next.
  }
  return p ? p : mapPopulated(bytes);
}
