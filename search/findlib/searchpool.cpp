#include "searchpool.h"

#include <algorithm>

namespace findlib {
namespace {
std::atomic<unsigned> g_workers{0};
constexpr unsigned kMaxWorkers = 32;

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

SearchPool::SearchPool(unsigned workers) {
  threads_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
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

void SearchPool::await(FileTask& task, FileScanner& own) {
  if (take(task)) {
    // Left in the queue: a thread that pops it finds it taken.
    own.scan(task.path, *task.settings, task.result);
    task.state.store(FileTask::Done, std::memory_order_release);
    return;
  }
  for (int s = task.state.load(std::memory_order_acquire); s == FileTask::Running;
       s = task.state.load(std::memory_order_acquire)) {
    task.state.wait(FileTask::Running, std::memory_order_acquire);
  }
}

void SearchPool::cancel(FileTask& task) {
  int expected = FileTask::Queued;
  task.state.compare_exchange_strong(expected, FileTask::Cancelled, std::memory_order_acq_rel);
}

void SearchPool::drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return running_.load() == 0; });
}

void SearchPool::work() {
  FileScanner scanner;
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
      scanner.scan(task->path, *task->settings, task->result);
      finish(*task);
    }
    if (running_.fetch_sub(1) == 1) {
      std::lock_guard lock(mutex_);
      idle_.notify_all();
    }
  }
}

}  // namespace findlib
