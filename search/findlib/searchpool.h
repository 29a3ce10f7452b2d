#pragma once
// A bounded pool of threads that read and match files for one FindString. The caller keeps the
// files in their order and takes each result when its turn comes; it never waits for a file
// that no one has begun: it reads that one itself.
#include "filescan.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace findlib {

struct FileTask {
  std::string path;
  const ScanSettings* settings = nullptr;
  FileResult result;
  enum class State { Queued, Running, Done, Cancelled };
  State state = State::Queued;  // under the pool's lock
};

class SearchPool {
 public:
  explicit SearchPool(unsigned workers);
  ~SearchPool();
  SearchPool(const SearchPool&) = delete;
  SearchPool& operator=(const SearchPool&) = delete;

  void submit(const std::shared_ptr<FileTask>& task);
  // Until the task is done; a task still queued is taken off the queue and read with `own`.
  void await(FileTask& task, FileScanner& own);
  // A queued task will not be read.
  void cancel(FileTask& task);
  // Until no task is being read, so that nothing the tasks point to is in use.
  void drain();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::shared_ptr<FileTask>> queue_;
  unsigned running_ = 0;
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

// The number of threads a search reads files with: one a core, at most 32; 1 reads every file on
// the calling thread. setSearchWorkers(n) with n > 0 fixes it (tests compare 1 with several).
unsigned searchWorkers();
void setSearchWorkers(unsigned n);

}  // namespace findlib
