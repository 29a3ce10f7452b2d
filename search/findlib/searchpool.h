#pragma once
// A bounded pool of threads that read and match files for one FindString. The caller keeps the
// files in their order and takes each result when its turn comes; it never waits for a file
// that no one has begun: it reads that one itself, and while it waits for one that a thread
// reads, it reads queued files for the threads. The output the threads hold for files not
// reported yet stays within a budget: a file whose output would pass it is given up and read
// again by the caller, who writes its output while reading it. So is a file that is not a
// regular file, which can be read only once.
//
// The threads also list the directories of a walk ahead of it, a bounded number at a time: each
// directory listed gives the tasks of its subdirectories, taken newest first, so that they are
// listed in about the order the walk reaches them.
#include "dirlist.h"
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

struct FileBatch;

struct FileTask {
  enum State : int { Queued, Running, Done, Cancelled };
  std::string path;  // empty for a file of a listing: its batch names it
  const ScanSettings* settings = nullptr;
  FileResult result;  // written by whoever took the task, read after it is Done
  // Queued -> Running (by the one that takes it) -> Done; Queued -> Cancelled.
  std::atomic<int> state{Queued};
  // It came from a directory listing as a regular file: no stat before it is opened.
  bool listed = false;
  FileBatch* batch = nullptr;  // the batch it is queued in, which outlives its reading
};

// Files handed to the threads together. The threads take them by an index of their own, so
// that they meet at the lock once a batch, not once a file, and count them off as they finish
// them, so that the walk passes over a batch whose files were all read and have nothing to
// show without looking at each.
struct FileBatch {
  // Its tasks in one block, so that a batch is made and freed at once, not a file at a time.
  FileBatch(std::size_t n, const ScanSettings* settings);
  // One of its tasks, owned with the batch.
  static std::shared_ptr<FileTask> task(const std::shared_ptr<FileBatch>& batch, std::size_t i) {
    return std::shared_ptr<FileTask>(batch, &batch->tasks[i]);
  }
  // The path a task reads: its own, or, for the files of a listing, the directory and its name
  // put together in `buffer`.
  const std::string& path(const FileTask& task, std::string& buffer) const;

  const std::size_t size;
  const std::unique_ptr<FileTask[]> tasks;
  // Files of a listing: task i reads directory + listing->files[first + i].
  std::string directory;
  std::shared_ptr<const DirListing> listing;
  std::size_t first = 0;
  std::atomic<std::size_t> next{0};
  alignas(64) std::atomic<std::size_t> left;  // tasks not finished by a thread yet
  // A thread finished one that has output or a failure to report, or that it gave up.
  std::atomic<bool> loud{false};
  // All its files were read by the threads and none has anything to show: each only counts.
  bool quiet() const {
    return left.load(std::memory_order_acquire) == 0 && !loud.load(std::memory_order_acquire);
  }
};

// One directory of a walk: its files that match `pattern` (none when it is empty) and, with
// `subdirectories`, its subdirectories, each with a task of its own.
struct DirTask {
  enum State : int { Queued, Running, Done, Cancelled };
  std::string directory;  // ending in '/'
  std::string pattern;
  bool subdirectories = false;
  // With settings, the files listed get tasks of their own, queued with the listing.
  const ScanSettings* settings = nullptr;
  std::atomic<int> state{Queued};
  // Written by whoever took the task, read after it is Done.
  bool listed = false;  // false: the directory could not be read
  bool failed = false;  // the taker ran out of memory: whoever reports it lists it again
  std::shared_ptr<const DirListing> listing;  // made anew by each listing
  // With settings, a task for each of the first listed files, as many as the pool had room
  // for (`claimed`), in one batch; the walk makes the others as it reaches them.
  std::shared_ptr<FileBatch> files;
  std::size_t claimed = 0;
  std::vector<std::shared_ptr<DirTask>> children;
  bool submitted = false;  // under the pool's lock
};

class SearchPool;
// Lists the task's directory and makes its files' and children's tasks, on the calling thread;
// with a pool, only as many file tasks as it has room for.
void listDirTask(DirTask& task, SearchPool* pool);

class SearchPool {
 public:
  explicit SearchPool(unsigned workers);
  ~SearchPool();
  SearchPool(const SearchPool&) = delete;
  SearchPool& operator=(const SearchPool&) = delete;

  // Queues a batch of tasks in their order.
  void submit(const std::shared_ptr<FileBatch>& batch);
  // Until the task is done. True: its result is there to report (give its reserved bytes back
  // with release); false: no one has read it, or it was given up: the caller reads it itself.
  // While a thread reads it, the caller reads queued files for the threads rather than sleep,
  // so that it keeps its core and the files go on being read while it waits.
  bool await(FileTask& task);
  // Gives back the budget a reported result held.
  void release(FileResult& result);
  // A task no one has taken yet will not be read.
  static void cancel(FileTask& task);
  // Queues the tasks of directories not queued yet while fewer than a bound are listed ahead.
  void submitDirs(const std::vector<std::shared_ptr<DirTask>>& tasks);
  // Until the directory task is done, reading queued files meanwhile as above. True: its
  // listing is there (the walk has taken it); false: no one has begun it, or it failed: the
  // caller lists it itself.
  bool await(DirTask& task);
  // Of `want` file tasks a listing would make, the number there is room for ahead of the walk.
  std::size_t claimFiles(std::size_t want);
  // The walk has taken a listing: its file tasks no longer count as ahead of it.
  void unclaimFiles(DirTask& task);
  // Until no task is being read, so that nothing the tasks point to is in use. For a search
  // that has ended: the files being read are given up, not read to their end, and the budget
  // every result of it held is free.
  void drain();

 private:
  void work();
  void wakeFor(std::size_t tasks, std::size_t sleeping);
  void queueLocked(const std::shared_ptr<FileBatch>& batch);
  void runFile(FileTask& task, const std::string& path, FileScanner& scanner, const Spill& spill,
               const std::atomic<int>* awaited = nullptr);
  void runDir(DirTask& task);
  std::size_t submitDirsLocked(const std::vector<std::shared_ptr<DirTask>>& tasks);
  bool makeRoom(FileResult& result);
  bool help(const std::atomic<int>& awaited);
  void popTakenLocked();

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::shared_ptr<FileBatch>> queue_;
  std::vector<std::shared_ptr<DirTask>> dirs_;  // taken from the back
  std::size_t dirsAhead_ = 0;  // queued or listed by the threads, not taken by the walk yet
  // Each on a cache line of its own: the threads write them at different rates, and giveUp_ is
  // read before every read of a file.
  // File tasks made by listings the walk has not taken yet.
  alignas(64) std::atomic<std::size_t> filesAhead_{0};
  alignas(64) std::atomic<unsigned> running_{0};
  alignas(64) std::atomic<std::size_t> held_{0};  // bytes of the budget reserved by results
  alignas(64) std::atomic<bool> giveUp_{false};   // a drain: files being read are given up
  alignas(64) const std::size_t budget_;
  bool quit_ = false;
  std::size_t sleeping_ = 0;  // threads waiting for work, under the lock
  std::vector<std::thread> threads_;
  // The caller's, for the files it reads for the threads while it waits for one of them.
  FileScanner helper_;
  std::string helperPath_;
  const Spill spill_ = [this](FileResult& r) { return makeRoom(r); };
};

// The number of threads a search reads files with: half the cores and one, at most 32; 1 reads
// every file on the calling thread. setSearchWorkers(n) with n > 0 fixes it (tests compare 1 with several).
unsigned searchWorkers();
void setSearchWorkers(unsigned n);
// The bytes of output the threads may hold for files not reported yet (64 MiB); tests set a
// small budget to make the threads give files up. 0 restores the default.
std::size_t searchReadAhead();
void setSearchReadAhead(std::size_t bytes);

}  // namespace findlib
