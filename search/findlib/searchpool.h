#pragma once
// A bounded pool of threads that read and match files for one FindString. The caller keeps the
// files in their order and takes each result when its turn comes; it never waits for a file
// that no one has begun: it reads that one itself.
#include "filescan.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace findlib {

struct FileTask {
  enum State : int { Queued, Running, Done, Cancelled };
  std::string path;
  const ScanSettings* settings = nullptr;
  FileResult result;  // written by whoever took the task, read after it is Done
  // Queued -> Running (by the one that takes it) -> Done; Queued -> Cancelled.
  std::atomic<int> state{Queued};
};

class SearchPool {
 public:
  explicit SearchPool(unsigned workers);
  ~SearchPool();
  SearchPool(const SearchPool&) = delete;
  SearchPool& operator=(const SearchPool&) = delete;

  // Queues tasks in their order.
  void submit(const std::vector<std::shared_ptr<FileTask>>& tasks);
  // Until the task is done; a task no one has taken yet is read here with `own`.
  void await(FileTask& task, FileScanner& own);
  // A task no one has taken yet will not be read.
  static void cancel(FileTask& task);
  // Until no task is being read, so that nothing the tasks point to is in use.
  void drain();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::shared_ptr<FileTask>> queue_;
  std::atomic<unsigned> running_{0};
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

// The number of threads a search reads files with: one a core, at most 32; 1 reads every file on
// the calling thread. setSearchWorkers(n) with n > 0 fixes it (tests compare 1 with several).
unsigned searchWorkers();
void setSearchWorkers(unsigned n);

}  // namespace findlib
