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
// Directories the threads may have listed or queued ahead of the walk.
constexpr std::size_t kDirsAhead = 8192;
// File tasks that listings may make ahead of the walk: a huge directory is not held as a task a
// file, and its files beyond these are handed out by the walk as it reaches them.
constexpr std::size_t kFilesAhead = 8192;

bool take(FileTask& task) {
  int expected = FileTask::Queued;
  return task.state.compare_exchange_strong(expected, FileTask::Running, std::memory_order_acq_rel);
}

bool takeDir(DirTask& task) {
  int expected = DirTask::Queued;
  return task.state.compare_exchange_strong(expected, DirTask::Running, std::memory_order_acq_rel);
}

void finish(FileTask& task) {
  task.state.store(FileTask::Done, std::memory_order_release);
  task.state.notify_all();
}
}  // namespace

FileBatch::FileBatch(std::size_t n, const ScanSettings* settings)
    : size(n), tasks(std::make_unique<FileTask[]>(n)), left(n) {
  for (std::size_t i = 0; i < n; ++i) {
    tasks[i].settings = settings;
    tasks[i].batch = this;
  }
}

const std::string& FileBatch::path(const FileTask& task, std::string& buffer) const {
  if (!listing) return task.path;
  const std::string& name = listing->files[first + static_cast<std::size_t>(&task - tasks.get())];
  buffer.assign(directory).append(name);
  return buffer;
}

unsigned searchWorkers() {
  unsigned n = g_workers.load();
  if (n > 0) return std::min(n, kMaxWorkers);
  // Half the cores and one: past that the threads meet in the kernel (the process's table of
  // descriptors, the directories' entries) and wait for each other and for the walk more than
  // they read, and on a busy machine each one more is one more to wake and wait for.
  unsigned hw = std::max(std::thread::hardware_concurrency(), 1u);
  return std::clamp(hw / 2 + 1, 1u, kMaxWorkers);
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
    for (auto& b : queue_)
      for (std::size_t i = 0; i < b->size; ++i) cancel(b->tasks[i]);
    queue_.clear();
    dirs_.clear();
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void SearchPool::submit(const std::shared_ptr<FileBatch>& batch) {
  if (!batch || batch->size == 0) return;
  std::size_t sleeping;
  {
    std::lock_guard lock(mutex_);
    queueLocked(batch);
    sleeping = sleeping_;
  }
  wakeFor(batch->size, sleeping);
}

void SearchPool::queueLocked(const std::shared_ptr<FileBatch>& batch) { queue_.push_back(batch); }

// Wakes one sleeping thread for new work, and none while all are busy: the walk hands work out
// often, and a wake costs the walk more than a file does. A thread that wakes and finds more
// work than it takes wakes the next one (see work), so that the wakes are spread over the
// threads and none is woken for nothing.
void SearchPool::wakeFor(std::size_t tasks, std::size_t sleeping) {
  if (sleeping == 0 || tasks == 0) return;
  wake_.notify_one();
}

bool SearchPool::await(FileTask& task) {
  // Most tasks are done when the walk reaches them: a load, not a write to the task's line.
  int state = task.state.load(std::memory_order_acquire);
  if (state == FileTask::Done) return !task.result.abandoned;
  // Left in the queue: a thread that pops it finds it taken.
  if (state == FileTask::Queued && take(task)) return false;
  for (int s = task.state.load(std::memory_order_acquire); s == FileTask::Running;
       s = task.state.load(std::memory_order_acquire)) {
    if (!help(task.state)) task.state.wait(FileTask::Running, std::memory_order_acquire);
  }
  return !task.result.abandoned;
}

// Batches whose files are all taken leave the queue; those reading their last files hold them.
void SearchPool::popTakenLocked() {
  while (!queue_.empty() &&
         queue_.front()->next.load(std::memory_order_relaxed) >= queue_.front()->size) {
    queue_.pop_front();
  }
}

// Reads the next queued file on the calling thread as a thread of the pool would, and keeps
// its result for the walk. False when none is queued (or the lock is busy: the caller waits).
// A file still being read when the task waited for (`awaited`) is done is given up, for the
// walk to read in its turn: a long one would hold up the report it waits to make, and a stop.
bool SearchPool::help(const std::atomic<int>& awaited) {
  std::shared_ptr<FileBatch> batch;
  {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    popTakenLocked();
    if (!queue_.empty()) batch = queue_.front();
  }
  if (!batch) return false;
  const std::size_t i = batch->next.fetch_add(1, std::memory_order_relaxed);
  if (i < batch->size) {
    FileTask& task = batch->tasks[i];
    runFile(task, batch->path(task, helperPath_), helper_, spill_, &awaited);
  }
  return true;
}

void SearchPool::release(FileResult& result) {
  if (result.reserved == 0) return;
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
  for (auto& d : dirs_) {
    int expected = DirTask::Queued;
    d->state.compare_exchange_strong(expected, DirTask::Cancelled, std::memory_order_acq_rel);
  }
  dirs_.clear();
  // Files listed ahead that the walk never reached are not read for a search that has ended.
  for (auto& b : queue_)
    for (std::size_t i = 0; i < b->size; ++i) cancel(b->tasks[i]);
  queue_.clear();
  idle_.wait(lock, [&] { return running_.load() == 0; });
  dirs_.clear();
  dirsAhead_ = 0;
  filesAhead_ = 0;
  // What the threads read for the search, reported or not, is dropped with it: files read
  // ahead in directories the walk never reached held room too.
  held_ = 0;
  giveUp_ = false;
}

std::size_t SearchPool::claimFiles(std::size_t want) {
  std::size_t ahead = filesAhead_.load();
  for (;;) {
    const std::size_t n = std::min(want, ahead < kFilesAhead ? kFilesAhead - ahead : 0);
    if (n == 0 || filesAhead_.compare_exchange_weak(ahead, ahead + n)) return n;
  }
}

void SearchPool::unclaimFiles(DirTask& task) {
  filesAhead_.fetch_sub(task.claimed);
  task.claimed = 0;
}

void listDirTask(DirTask& task, SearchPool* pool) {
  auto listing = std::make_shared<DirListing>();
  task.listed = listDirectory(task.directory, task.pattern, task.subdirectories, *listing);
  task.listing = listing;
  task.files.reset();
  if (task.settings) {
    const std::size_t n = listing->files.size();
    task.claimed = pool ? pool->claimFiles(n) : n;
    task.files = std::make_shared<FileBatch>(task.claimed, task.settings);
    task.files->directory = task.directory;
    task.files->listing = listing;
    for (std::size_t i = 0; i < task.claimed; ++i) task.files->tasks[i].listed = true;
  }
  task.children.clear();
  task.children.reserve(listing->directories.size());
  for (const std::string& name : listing->directories) {
    auto child = std::make_shared<DirTask>();
    child->directory.reserve(task.directory.size() + name.size() + 1);
    child->directory.append(task.directory).append(name).append(1, '/');
    child->pattern = task.pattern;
    child->subdirectories = task.subdirectories;
    child->settings = task.settings;
    task.children.push_back(std::move(child));
  }
}

// The first of the tasks not queued yet, as many as the bound leaves room for, go on the stack
// last first, so that the first is taken first. The number queued.
std::size_t SearchPool::submitDirsLocked(const std::vector<std::shared_ptr<DirTask>>& tasks) {
  std::size_t room = dirsAhead_ < kDirsAhead ? kDirsAhead - dirsAhead_ : 0;
  std::size_t end = 0, n = 0;
  while (end < tasks.size() && n < room) {
    if (!tasks[end]->submitted) ++n;
    ++end;
  }
  for (std::size_t i = end; i-- > 0;) {
    if (tasks[i]->submitted) continue;
    tasks[i]->submitted = true;
    dirs_.push_back(tasks[i]);
  }
  dirsAhead_ += n;
  return n;
}

void SearchPool::submitDirs(const std::vector<std::shared_ptr<DirTask>>& tasks) {
  std::size_t n, sleeping;
  {
    std::lock_guard lock(mutex_);
    n = submitDirsLocked(tasks);
    sleeping = sleeping_;
  }
  wakeFor(n, sleeping);
}

bool SearchPool::await(DirTask& task) {
  {
    std::lock_guard lock(mutex_);
    if (task.submitted && dirsAhead_ > 0) --dirsAhead_;
  }
  if (takeDir(task)) return false;
  for (int s = task.state.load(std::memory_order_acquire); s == DirTask::Running;
       s = task.state.load(std::memory_order_acquire)) {
    if (!help(task.state)) task.state.wait(DirTask::Running, std::memory_order_acquire);
  }
  return !task.failed;
}

void SearchPool::runDir(DirTask& task) {
  if (!takeDir(task)) return;
  try {
    listDirTask(task, this);
  } catch (...) {
    // Listed again by the walk, on its own thread.
    unclaimFiles(task);
    task.failed = true;
    task.files.reset();
    task.children.clear();
  }
  if (!task.failed) {
    std::size_t n = 0, sleeping = 0;
    {
      // Under the lock: a drain that has begun queues nothing more.
      std::lock_guard lock(mutex_);
      if (!giveUp_.load()) {
        // Its files go to the threads at once, ahead of the walk.
        if (task.files && task.files->size > 0) {
          queueLocked(task.files);
          n += task.files->size;
        }
        n += submitDirsLocked(task.children);
      }
      sleeping = sleeping_;
    }
    wakeFor(n, sleeping);
  }
  task.state.store(DirTask::Done, std::memory_order_release);
  task.state.notify_all();
}

void SearchPool::runFile(FileTask& task, const std::string& path, FileScanner& scanner,
                         const Spill& spill, const std::atomic<int>* awaited) {
  if (!take(task)) return;
  FileResult& r = task.result;
  r.spillAt = std::min(r.spillAt, budget_);
  struct stat st {};
  try {
    if (!task.listed && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      // A pipe or a device gives its bytes once: only the caller reads it, in its turn.
      r.abandoned = true;
    } else {
      // A listed file that is no longer a regular one is given up as it is opened.
      // FileTask and DirTask are Running alike.
      static_assert(int{FileTask::Running} == int{DirTask::Running});
      scanner.scan(path, *task.settings, r, spill, &giveUp_, task.listed, awaited,
                   FileTask::Running);
    }
  } catch (...) {
    // Whatever went wrong here goes wrong again for the caller, who reads the file itself
    // and gets the exception on its own thread.
    release(r);
    r = FileResult();
    r.abandoned = true;
  }
  if (r.abandoned) release(r);
  const bool loud = r.open != FileResult::Open::Ok || r.hitLines > 0 || r.readFailed ||
                    r.abandoned || r.reserved > 0;
  FileBatch* batch = task.batch;
  finish(task);
  if (batch) {
    if (loud) batch->loud.store(true, std::memory_order_relaxed);
    batch->left.fetch_sub(1, std::memory_order_acq_rel);
  }
}

void SearchPool::work() {
  FileScanner scanner;
  const Spill spill = [this](FileResult& r) { return makeRoom(r); };
  std::string path;
  for (;;) {
    std::shared_ptr<FileBatch> batch;
    std::shared_ptr<DirTask> dir;
    bool more = false;  // work left for a sleeping thread
    {
      std::unique_lock lock(mutex_);
      for (;;) {
        // A batch whose files are all taken leaves the queue here, by whoever comes next,
        // rather than by a lock of its own when its last file is read.
        popTakenLocked();
        if (quit_ || !queue_.empty() || !dirs_.empty()) break;
        ++sleeping_;
        wake_.wait(lock);
        --sleeping_;
      }
      if (quit_) return;
      // Directories first while few files wait: each one listed gives files to read.
      if (!dirs_.empty() && (queue_.size() < threads_.size() || queue_.empty())) {
        dir = std::move(dirs_.back());
        dirs_.pop_back();
      } else {
        batch = queue_.front();
      }
      // Counted before it is taken, so that a drain cannot miss a task about to be run.
      running_.fetch_add(1);
      const std::size_t taken = batch ? batch->next.load(std::memory_order_relaxed) : 0;
      more = sleeping_ > 0 && (!dirs_.empty() || queue_.size() > 1 ||
                               (batch && taken + 1 < batch->size));
    }
    if (more) wake_.notify_one();
    if (dir) runDir(*dir);
    if (batch) {
      for (std::size_t i;
           (i = batch->next.fetch_add(1, std::memory_order_relaxed)) < batch->size;) {
        FileTask& task = batch->tasks[i];
        runFile(task, batch->path(task, path), scanner, spill);
      }
    }
    if (running_.fetch_sub(1) == 1) {
      std::lock_guard lock(mutex_);
      idle_.notify_all();
    }
  }
}

}  // namespace findlib
