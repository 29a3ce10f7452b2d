#include "searchpool.h"

#include <algorithm>
#include <atomic>

namespace findlib {
namespace {
std::atomic<unsigned> g_workers{0};
constexpr unsigned kMaxWorkers = 32;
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
    for (auto& t : queue_) t->state = FileTask::State::Cancelled;
    queue_.clear();
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void SearchPool::submit(const std::shared_ptr<FileTask>& task) {
  {
    std::lock_guard lock(mutex_);
    task->state = FileTask::State::Queued;
    queue_.push_back(task);
  }
  wake_.notify_one();
}

void SearchPool::await(FileTask& task, FileScanner& own) {
  std::unique_lock lock(mutex_);
  if (task.state == FileTask::State::Queued) {
    auto it = std::find_if(queue_.begin(), queue_.end(), [&](const auto& t) { return t.get() == &task; });
    if (it != queue_.end()) queue_.erase(it);
    task.state = FileTask::State::Running;
    lock.unlock();
    own.scan(task.path, *task.settings, task.result);
    lock.lock();
    task.state = FileTask::State::Done;
    return;
  }
  done_.wait(lock, [&] { return task.state == FileTask::State::Done || task.state == FileTask::State::Cancelled; });
}

void SearchPool::cancel(FileTask& task) {
  std::lock_guard lock(mutex_);
  if (task.state != FileTask::State::Queued) return;
  task.state = FileTask::State::Cancelled;
  auto it = std::find_if(queue_.begin(), queue_.end(), [&](const auto& t) { return t.get() == &task; });
  if (it != queue_.end()) queue_.erase(it);
}

void SearchPool::drain() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return running_ == 0; });
}

void SearchPool::work() {
  FileScanner scanner;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return quit_ || !queue_.empty(); });
    if (quit_) return;
    std::shared_ptr<FileTask> task = std::move(queue_.front());
    queue_.pop_front();
    task->state = FileTask::State::Running;
    ++running_;
    lock.unlock();
    scanner.scan(task->path, *task->settings, task->result);
    lock.lock();
    task->state = FileTask::State::Done;
    --running_;
    done_.notify_all();
  }
}

}  // namespace findlib
