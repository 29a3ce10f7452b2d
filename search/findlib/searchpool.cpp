#include "searchpool.h"

#include <algorithm>
#include <sys/stat.h>
#include <system_error>

namespace findlib {
namespace {
std::atomic<unsigned> g_workers{0};
constexpr unsigned kMaxWorkers = 32;
std::atomic<std::size_t> g_readAhead{0};
constexpr std::size_t kDefaultReadAhead = 64 * 1024 * 1024;
// A result takes budget in steps of this size.
constexpr std::size_t kStep = 64 * 1024;

bool take(FileTask& task) {
  int expected = FileTask::Queued;
  return task.state.compare_exchange_strong(expected, FileTask::Running, std::memory_order_acq_rel);
}

void finish(FileTask& task) {
  task.state.store(FileTask::Done, std::memory_order_release);
  task.state.notify_all();
}
}  // namespace

unsigned searchWorkers() {
  unsigned n = g_workers.load();
  if (n > 0) return std::min(n, kMaxWorkers);
  unsigned hw = std::thread::hardware_concurrency();
  return std::clamp(hw, 1u, kMaxWorkers);
}

void setSearchWorkers(unsigned n) { g_workers = n; }

std::size_t searchReadAhead() {
  std::size_t n = g_readAhead.load();
  return n > 0 ? n : kDefaultReadAhead;
}

void setSearchReadAhead(std::size_t bytes) { g_readAhead = bytes; }

SearchPool::SearchPool(unsigned workers) : budget_(searchReadAhead()) {
  threads_.reserve(workers);
  try {
    for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // Fewer threads than asked for: the caller reads what none of them takes.
  }
}

SearchPool::~SearchPool() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    for (auto& t : queue_) cancel(*t);
    queue_.clear();
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void SearchPool::submit(const std::vector<std::shared_ptr<FileTask>>& tasks) {
  if (tasks.empty()) return;
  {
    std::lock_guard lock(mutex_);
    queue_.insert(queue_.end(), tasks.begin(), tasks.end());
  }
  // One wake for a batch: waking a thread a file costs more than reading the file.
  wake_.notify_all();
}

bool SearchPool::await(FileTask& task) {
  // Left in the queue: a thread that pops it finds it taken.
  if (take(task)) return false;
  for (int s = task.state.load(std::memory_order_acquire); s == FileTask::Running;
       s = task.state.load(std::memory_order_acquire)) {
    task.state.wait(FileTask::Running, std::memory_order_acquire);
  }
  return !task.result.abandoned;
}

void SearchPool::release(FileResult& result) {
  held_.fetch_sub(result.reserved);
  result.reserved = 0;
}

// A pool thread's spill: the result may grow by one more step while the budget has room.
bool SearchPool::makeRoom(FileResult& result) {
  std::size_t size = result.console.size() + result.records.size();
  std::size_t want = size + kStep;
  std::size_t more = want - result.reserved;
  if (held_.fetch_add(more) + more > budget_) {
    held_.fetch_sub(more);
    return false;
  }
  result.reserved = want;
  result.spillAt = want;
  return true;
}

void SearchPool::cancel(FileTask& task) {
  int expected = FileTask::Queued;
  task.state.compare_exchange_strong(expected, FileTask::Cancelled, std::memory_order_acq_rel);
}

void SearchPool::drain() {
  std::unique_lock lock(mutex_);
  giveUp_ = true;
  idle_.wait(lock, [&] { return running_.load() == 0; });
  giveUp_ = false;
}

void SearchPool::work() {
  FileScanner scanner;
  const Spill spill = [this](FileResult& r) { return makeRoom(r); };
  for (;;) {
    std::shared_ptr<FileTask> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return quit_ || !queue_.empty(); });
      if (quit_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
      // Counted before it is taken, so that a drain cannot miss a task about to be read.
      running_.fetch_add(1);
    }
    if (take(*task)) {
      FileResult& r = task->result;
      r.spillAt = std::min(r.spillAt, budget_);
      struct stat st {};
      try {
        if (::stat(task->path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
          // A pipe or a device gives its bytes once: only the caller reads it, in its turn.
          r.abandoned = true;
        } else {
          scanner.scan(task->path, *task->settings, r, spill, &giveUp_);
        }
      } catch (...) {
        // Whatever went wrong here goes wrong again for the caller, who reads the file itself
        // and gets the exception on its own thread.
        release(r);
        r = FileResult();
        r.abandoned = true;
      }
      if (r.abandoned) release(r);
      finish(*task);
    }
    if (running_.fetch_sub(1) == 1) {
      std::lock_guard lock(mutex_);
      idle_.notify_all();
    }
  }
}

}  // namespace findlib
