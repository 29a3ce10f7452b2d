#include "search/findstring.h"

#include "dirlist.h"
#include "filescan.h"
#include "matcher.h"
#include "searchpool.h"
#include "search/eventsfile.h"

#include "platform/system/msgfile.h"
#include "platform/system/paths.h"
#include "toolset/hostreq.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

std::atomic<int> FindStringGlobal_stopSearch{0};

namespace {
constexpr const char* kMessageFile = "ZRNFIND.MSG";
constexpr std::size_t kEventsFlushSize = 64 * 1024;
constexpr std::size_t kBatch = 32;

enum : int {
  kCannotOpen = 1207,
  kCannotWriteEvents = 1208,
  kFileHeading = 1210,
  kLineLabel = 1211,
  kSpecHeading = 1212,
};

bool hasStdOut() {
  static const bool has = ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
  return has;
}

void out(const char* data, std::size_t n) { std::fwrite(data, 1, n, stdout); }
void out(const std::string& s) { out(s.data(), s.size()); }


// A local name made a full path: '\' read as '/', relative names taken from the current
// directory, "." and ".." resolved by their text.
std::string fullPath(const std::string& name) {
  std::string local = platform::system::localPath(name);
  if (local.empty()) return local;
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(local, ec);
  if (ec) return local;
  std::string full = p.lexically_normal().string();
  // lexically_normal drops a trailing "." but keeps a trailing '/': a directory stays one.
  return full;
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A directory as a message names it: without its last '/', unless it is the root.
std::string directoryName(const std::string& dir) {
  return dir.size() > 1 && dir.back() == '/' ? dir.substr(0, dir.size() - 1) : dir;
}

void upperInPlace(std::string& s) {
  for (char& c : s) c = static_cast<char>(findlib::upperAscii(static_cast<unsigned char>(c)));
}
}  // namespace

std::string searchMessageText(int id, const std::string& insert1, const std::string& insert2,
                              const std::string& insert3, const std::string& insert4) {
  const std::string* inserts[4] = {&insert1, &insert2, &insert3, &insert4};
  const auto& messages = platform::system::MessageFile::shared(kMessageFile);
  const platform::system::Message* m = messages.find(id);
  if (!m) {
    std::string text = std::string(kMessageFile) + ": text " + std::to_string(id) + " is missing";
    for (const auto* i : inserts) {
      if (!i->empty()) text += " [" + *i + "]";
    }
    return text;
  }
  // One pass, so that an insert holding "%2" is not replaced again; an empty insert leaves
  // its placeholder.
  const std::string& t = m->text;
  std::string result;
  result.reserve(t.size() + 64);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '%' && i + 1 < t.size() && t[i + 1] >= '1' && t[i + 1] <= '4' &&
        !inserts[t[i + 1] - '1']->empty()) {
      result += *inserts[t[i + 1] - '1'];
      ++i;
    } else {
      result += t[i];
    }
  }
  return result;
}

void issueMessage(int id, const std::string& insert1, const std::string& insert2,
                  const std::string& insert3, const std::string& insert4) {
  if (!hasStdOut()) return;
  std::string text = searchMessageText(id, insert1, insert2, insert3, insert4);
  text += '\n';
  out(text);
}

struct FindString::Place {
  std::string directory, shown;
};

// One step of a search in the order a single thread takes it: a heading, a file, the files of a
// directory listing (each one a step), or a directory that cannot be listed.
struct FindString::Item {
  enum Kind { Heading, File, Files, ListError } kind = Heading;
  // Whether a stop asked for before this step ends the search here (as between the files of a
  // list and before a subdirectory).
  bool checkStop = false;
  std::string text;                    // Heading: the specification; ListError: the directory
  std::string name;                    // File: its name
  // File: its directory, full and as shown, shared by the files of one directory.
  std::shared_ptr<const Place> place;
  bool quietMissing = false;           // File: a missing file is no error (a plain name below)
  bool listed = false;                 // File: a directory listing gave it as a regular file
  std::shared_ptr<findlib::FileTask> task;
  // Files: the listing's files [first, first + count), of which `done` are reported, read by
  // the tasks of `batch` in their order (none without threads).
  std::shared_ptr<findlib::DirTask> dir;
  std::shared_ptr<findlib::FileBatch> batch;
  std::size_t first = 0, count = 0, done = 0;
};

// One directory of the walk, as one level of the recursion over subdirectories would hold it.
struct FindString::Frame {
  enum Stage { Start, Files, FileList, Subdirectories, SubdirectoryList, End } stage = Start;
  int depth = 0;
  std::string spec;       // as the heading shows it
  std::string directory;  // full, ending in '/'
  std::string shown;      // as the user sees it, ending in '/' or empty
  std::string namePart;
  bool reported = false;  // its directory was already reported as not to be listed
  // Its files and subdirectories, listed once, by the walk or ahead of it by the pool.
  std::shared_ptr<findlib::DirTask> task;
  bool listed = false;  // the walk has taken the listing
  std::shared_ptr<const Place> place;
  std::size_t next = 0;
};
FindString::FindString(const std::string& searchString, const std::string& fileSpecification)
    : searchString_(searchString), fileSpec_(fileSpecification),
      settings_(std::make_unique<findlib::ScanSettings>()),
      scanner_(std::make_unique<findlib::FileScanner>()) {
  lineLabel_ = searchMessageText(kLineLabel);
  heading_ = searchMessageText(kSpecHeading);
}

FindString::~FindString() {
  pool_.reset();
  if (eventFd_ >= 0) {
    flushEvents();
    if (eventFd_ >= 0) ::close(eventFd_);
  }
  std::fflush(stdout);
}

void FindString::setFileFilter(const std::string& fileSpecification) { fileSpec_ = fileSpecification; }

void FindString::setEventFile(const std::string& name) {
  eventFileName_ = name.empty() ? std::string() : fullPath(name);
}

int FindString::prepareToSearch() {
  if (!eventF_) return 0;
  if (eventFileName_.empty()) {
    eventF_ = 0;
    return 0;
  }
  int fd = ::open(eventFileName_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    eventF_ = 0;
    return 0;
  }
  eventFd_ = fd;
  // Its own output stays out of the search even when writing to it fails later on.
  settings_->skipEventsFile = true;
  settings_->eventsFileName = eventFileName_;
  settings_->eventsDev = st.st_dev;
  settings_->eventsIno = st.st_ino;
  std::time_t now = std::time(nullptr);
  std::tm local {};
  ::localtime_r(&now, &local);
  writeEvents(EventsFile::timestampRecord(local));
  writeEvents(EventsFile::processorRecord());
  flushEvents();
  return 0;
}

void FindString::writeEvents(const std::string& record) {
  if (eventFd_ < 0) return;
  eventBuf_ += record;
  eventBuf_ += '\n';
  if (groupOpen_) {
    const long long at = eventsWritten_ + static_cast<long long>(eventBuf_.size());
    if (groupIdEnd_ == 0) {
      groupIdEnd_ = at;
    } else if (record.compare(0, 8, "FILEEND ") == 0) {
      groupEndAt_ = at;
    } else {
      if (groupEnds_.size() == 8) groupEnds_.erase(groupEnds_.begin());
      groupEnds_.push_back(at);
    }
  }
  if (eventBuf_.size() >= kEventsFlushSize) flushEvents();
}

void FindString::flushEvents() {
  std::size_t done = 0;
  while (eventFd_ >= 0 && done < eventBuf_.size()) {
    ssize_t n = ::write(eventFd_, eventBuf_.data() + done, eventBuf_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failEvents(done, n < 0 ? errno : ENOSPC);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  eventsWritten_ += static_cast<long long>(done);
  eventBuf_.clear();
}

// The events file, cut back to `keep` bytes of whole records, holds the current file's FILEID
// and maybe some of its records, but not its FILEEND: a reader would take the group as never
// ended. The FILEEND goes after the last record it still fits after (a full disk has no room
// for more than what was cut away); where none of the last few does, the group goes whole.
void FindString::closeGroup(long long keep) {
  if (groupEndAt_ >= 0 && groupEndAt_ <= keep) return;  // its FILEEND made it
  if (groupIdEnd_ > keep) {
    if (groupStart_ < keep) (void)!::ftruncate(eventFd_, static_cast<off_t>(groupStart_));
    return;  // not even its FILEID is whole in the file
  }
  const std::string end = EventsFile::fileEndRecord(static_cast<unsigned long>(fileHits_)) + "\n";
  std::vector<long long> cuts;
  for (long long at : groupEnds_)
    if (at <= keep) cuts.push_back(at);
  cuts.push_back(groupIdEnd_);
  std::sort(cuts.begin(), cuts.end(), std::greater<long long>());
  for (long long at : cuts) {
    const off_t cut = static_cast<off_t>(at);
    if (::ftruncate(eventFd_, cut) == 0 &&
        ::pwrite(eventFd_, end.data(), end.size(), cut) == static_cast<ssize_t>(end.size()))
      return;
  }
  (void)!::ftruncate(eventFd_, static_cast<off_t>(groupStart_));
}

// A full disk or a lost file: the events file is cut back to its last whole record, so that a
// reader never takes a torn one, the failure is told once, and the search goes on without it.
void FindString::failEvents(std::size_t done, int error) {
  std::size_t whole = std::string_view(eventBuf_).substr(0, done).rfind('\n');
  const off_t keep = static_cast<off_t>(eventsWritten_) +
                     static_cast<off_t>(whole == std::string_view::npos ? 0 : whole + 1);
  struct stat st {};
  if (::fstat(eventFd_, &st) == 0 && S_ISREG(st.st_mode)) {
    if (st.st_size > keep) (void)!::ftruncate(eventFd_, keep);
    if (groupOpen_) closeGroup(keep);
  }
  groupOpen_ = false;
  ::close(eventFd_);
  eventFd_ = -1;
  eventF_ = 0;
  issueMessage(kCannotWriteEvents, eventFileName_, std::strerror(error));
}

int FindString::doSearch(const int startHits) {
  if (FindStringGlobal_stopSearch) FindStringGlobal_stopSearch = 0;
  hits_ = startHits;
  if (fileSpec_.size() > 1 && fileSpec_[0] == '<' && fileSpec_.find('>', 1) != std::string::npos) {
    if (::strncasecmp(fileSpec_.c_str(), "<LOCAL>", 7) != 0) return 0;
    fileSpec_.erase(0, 7);
  }
  return search();
}

// The string as every file is matched against it, in upper case unless it is to match as is.
void FindString::prepareMatcher() {
  if (!asIs_) upperInPlace(searchString_);
  matcher_ = std::make_unique<findlib::Matcher>(searchString_, !asIs_);
  settings_->matcher = matcher_.get();
  settings_->columnStart = columnStart_;
  settings_->columnEnd = columnEnd_;
  settings_->blankPattern =
      std::string_view(searchString_).find_first_not_of(' ') == std::string_view::npos;
  settings_->console = stdOut_ != 0;
  settings_->lineNumbers = lineNum_ != 0;
  settings_->lineLabel = lineLabel_;
  settings_->events = eventFd_ >= 0;
}

// Walks the specification and its subdirectories step by step, as a recursion over them would,
// and reports each step in that order. Files are handed to the pool as soon as they are known,
// a bounded number ahead of the one being reported, so that the output is the same whether one
// thread or several read them.
int FindString::search() {
  prepareMatcher();

  frames_.clear();
  Frame top;
  top.spec = fileSpec_;
  frames_.push_back(std::move(top));

  const unsigned workers = findlib::searchWorkers();
  if (workers > 1 && !pool_) pool_ = std::make_unique<findlib::SearchPool>(workers);
  // The steps known ahead of the one being reported: enough that the threads go on reading
  // while the file being reported waits for a thread that the system has put aside.
  const std::size_t ahead =
      workers > 1 ? std::min<std::size_t>(256 * static_cast<std::size_t>(workers), 4096) : 1;
  std::deque<Item> pending;
  std::size_t steps = 0;  // of the items pending
  // However the search ends (done, stopped, or an exception on this thread), no thread goes on
  // reading for it, and the budget its unreported files hold is given back.
  struct Settle {
    FindString& self;
    std::deque<Item>& pending;
    ~Settle() {
      for (auto& item : pending) {
        if (item.task) findlib::SearchPool::cancel(*item.task);
        if (item.batch) {
          for (std::size_t i = item.done; i < item.count; ++i)
            findlib::SearchPool::cancel(item.batch->tasks[i]);
        }
      }
      // A file being read is finished; none is left reading what this search points to, and
      // the room their output took is free again.
      if (self.pool_) self.pool_->drain();
      self.frames_.clear();
    }
  } settle{*this, pending};
  std::shared_ptr<const Place> lastPlace;
  std::string lastName;
  bool walking = true;
  for (;;) {
    // The walk goes on, a batch at a time, while the next step to report is not ready, and
    // while less than half the steps ahead are known.
    while (walking && steps < ahead && (steps <= ahead / 2 || !ready(pending.front()))) {
      std::size_t unread = 0;  // files named one by one, not read by a thread yet
      std::size_t n = 0;
      for (; steps < ahead && n < kBatch; ++n) {
        Item item;
        if (!nextItem(item)) {
          walking = false;
          break;
        }
        if (item.kind == Item::File && workers > 1) ++unread;
        steps += item.kind == Item::Files ? item.count : 1;
        pending.push_back(std::move(item));
      }
      if (unread > 0) {
        // They go to the threads as one batch.
        auto batch = std::make_shared<findlib::FileBatch>(unread, settings_.get());
        std::size_t i = 0;
        for (auto it = pending.end() - static_cast<std::ptrdiff_t>(n); it != pending.end(); ++it) {
          if (it->kind != Item::File) continue;
          findlib::FileTask& task = batch->tasks[i];
          task.path = it->place->directory + it->name;
          task.listed = it->listed;
          it->task = findlib::FileBatch::task(batch, i++);
        }
        pool_->submit(batch);
      }
    }
    if (pending.empty()) break;
    if (pending.front().checkStop && FindStringGlobal_stopSearch) break;  // settled with the rest
    if (pending.front().kind == Item::Files) {
      Item& files = pending.front();
      if (files.done == 0 && files.batch && files.batch->quiet()) {
        // All read, none with anything to show: counted at once, as one thread would one by one.
        files_ += static_cast<int>(files.count);
        lastPlace = files.place;
        lastName = files.dir->listing->files[files.first + files.count - 1];
        steps -= files.count;
        pending.pop_front();
        continue;
      }
      // One file, reported as any other.
      Item item;
      item.kind = Item::File;
      item.place = files.place;
      item.listed = true;
      item.name = files.dir->listing->files[files.first + files.done];
      if (files.batch) item.task = findlib::FileBatch::task(files.batch, files.done);
      ++files.done;
      --steps;
      if (files.done == files.count) pending.pop_front();
      emitFile(item);
      lastPlace = std::move(item.place);
      lastName = std::move(item.name);
      continue;
    }
    Item item = std::move(pending.front());
    pending.pop_front();
    --steps;
    switch (item.kind) {
      case Item::Files:  // reported above
        break;
      case Item::Heading:
        if (stdOut_) {
          out("\n", 1);
          out(heading_ + item.text + "\n");
        }
        break;
      case Item::ListError:
        issueMessage(kCannotOpen, item.text);
        break;
      case Item::File:
        emitFile(item);
        lastPlace = std::move(item.place);
        lastName = std::move(item.name);
        break;
    }
  }
  // The directory and name buffer name the last file searched, as after a search of one thread
  // that set them file by file.
  if (lastPlace) {
    directory_ = lastPlace->directory;
    shownDirectory_ = lastPlace->shown;
    nameBuffer_ = std::move(lastName);
  }
  return hits_;
}

// Whether a step can be reported without waiting for a thread.
bool FindString::ready(const Item& item) {
  if (item.kind == Item::Files) {
    return !item.batch || item.batch->quiet() ||
           item.batch->tasks[item.done].state.load(std::memory_order_acquire) !=
               findlib::FileTask::Running;
  }
  return !item.task || item.task->state.load(std::memory_order_acquire) != findlib::FileTask::Running;
}

// The next step of the walk; false when the walk is done.
bool FindString::nextItem(Item& item) {
  while (!frames_.empty()) {
    Frame& f = frames_.back();
    switch (f.stage) {
      case Frame::Start: {
        if (f.depth == 0) {
          // A specification that names a directory stands for the files in it.
          std::string local = platform::system::localPath(f.spec);
          std::size_t cut = local.rfind('/');
          std::string last = cut == std::string::npos ? local : local.substr(cut + 1);
          if (last.find_first_of("*?") == std::string::npos && isDirectory(fullPath(f.spec))) {
            char end = f.spec.empty() ? '/' : f.spec.back();
            f.spec += (end == '/' || end == '\\') ? "*" : "/*";
          }
          std::string shown = platform::system::localPath(f.spec);
          std::size_t slash = shown.rfind('/');
          f.shown = slash == std::string::npos ? std::string() : shown.substr(0, slash + 1);
        }
        item.kind = Item::Heading;
        item.text = f.spec;
        item.checkStop = f.depth > 0;
        if (f.depth == 0) {
          fileSpec_ = fullPath(f.spec);
          std::size_t slash = fileSpec_.rfind('/');
          f.directory = slash == std::string::npos ? std::string() : fileSpec_.substr(0, slash + 1);
          f.namePart = slash == std::string::npos ? fileSpec_ : fileSpec_.substr(slash + 1);
        } else {
          // A subdirectory keeps its name as listed: a "\" in it is part of the name, not a
          // separator as in a name the user gives.
          fileSpec_ = f.spec;
        }
        f.stage = Frame::Files;
        return true;
      }
      case Frame::Files:
        if (f.namePart.find_first_of("*?") == std::string::npos) {
          f.stage = Frame::Subdirectories;
          item.kind = Item::File;
          item.place = placeOf(f);
          item.name = f.namePart;
          item.quietMissing = f.depth > 0;
          return true;
        }
        f.next = 0;
        if (!listFrame(f)) {
          f.stage = Frame::Subdirectories;
          f.reported = true;
          item.kind = Item::ListError;
          item.text = directoryName(f.directory);
          return true;
        }
        f.stage = Frame::FileList;
        [[fallthrough]];
      case Frame::FileList: {
        const std::size_t n = f.task->listing->files.size();
        if (f.next < n) {
          // The files that a listing made tasks for, in one step each; the others in batches
          // made here.
          item.kind = Item::Files;
          item.checkStop = true;
          item.place = placeOf(f);
          item.dir = f.task;
          item.first = f.next;
          const std::size_t claimed = f.task->files ? f.task->files->size : 0;
          if (f.next < claimed) {
            item.batch = f.task->files;
            item.count = claimed - f.next;
          } else if (pool_) {
            item.count = std::min(kBatch, n - f.next);
            item.batch = std::make_shared<findlib::FileBatch>(item.count, settings_.get());
            item.batch->directory = f.directory;
            item.batch->listing = f.task->listing;
            item.batch->first = f.next;
            for (std::size_t i = 0; i < item.count; ++i) item.batch->tasks[i].listed = true;
            pool_->submit(item.batch);
          } else {
            item.count = n - f.next;
          }
          f.next += item.count;
          return true;
        }
      }
        f.stage = Frame::Subdirectories;
        [[fallthrough]];
      case Frame::Subdirectories: {
        if (!subDirs_) {
          frames_.pop_back();
          continue;
        }
        f.next = 0;
        f.stage = Frame::SubdirectoryList;
        if (!listFrame(f)) {
          f.stage = Frame::End;
          if (!f.reported) {
            // The subdirectories are listed only while no stop is asked for.
            item.kind = Item::ListError;
            item.checkStop = true;
            item.text = directoryName(f.directory);
            return true;
          }
          continue;
        }
        continue;
      }
      case Frame::SubdirectoryList:
        if (f.next < f.task->children.size()) {
          Frame child;
          child.depth = f.depth + 1;
          child.shown = f.shown + f.task->listing->directories[f.next] + "/";
          // Handed on: a directory's listing is held only while the walk is in it.
          child.task = std::move(f.task->children[f.next++]);
          child.directory = child.task->directory;
          child.namePart = f.namePart;
          child.spec = child.directory + f.namePart;
          frames_.push_back(std::move(child));  // f is not used after this
          continue;
        }
        frames_.pop_back();
        continue;
      case Frame::End:
        frames_.pop_back();
        continue;
    }
  }
  return false;
}

// The frame's directory listed, once: taken from the pool when a thread listed it ahead, else
// listed here. Its subdirectories are then queued to be listed ahead of the walk. False when
// the directory cannot be read.
bool FindString::listFrame(Frame& f) {
  if (!f.listed) {
    f.listed = true;
    if (!f.task) {
      f.task = std::make_shared<findlib::DirTask>();
      f.task->directory = f.directory;
      if (f.namePart.find_first_of("*?") != std::string::npos) f.task->pattern = f.namePart;
      f.task->subdirectories = subDirs_ != 0;
      if (pool_) f.task->settings = settings_.get();
    }
    if (!pool_ || !pool_->await(*f.task)) {
      findlib::listDirTask(*f.task, pool_.get());
      if (pool_) pool_->submit(f.task->files);
    }
    if (pool_) pool_->unclaimFiles(*f.task);
    if (pool_ && f.task->listed) pool_->submitDirs(f.task->children);
  }
  return f.task->listed;
}

std::shared_ptr<const FindString::Place> FindString::placeOf(Frame& f) {
  if (!f.place) f.place = std::make_shared<const Place>(Place{f.directory, f.shown});
  return f.place;
}

void FindString::emitFile(Item& item) {
  if (item.task && pool_->await(*item.task)) {
    findlib::FileResult& r = item.task->result;
    pool_->release(r);
    // Most files of a search have nothing to show.
    if (r.open == findlib::FileResult::Open::Ok && r.hitLines == 0 && !r.readFailed) {
      ++files_;
      return;
    }
    directory_ = item.place->directory;
    nameBuffer_ = item.name;
    shownDirectory_ = item.place->shown;
    currentFile_.assign(directory_).append(nameBuffer_);
    fileBegun_ = false;
    emitResult(item.task->result, item.quietMissing);
    return;
  }
  directory_ = item.place->directory;
  nameBuffer_ = item.name;
  shownDirectory_ = item.place->shown;
  findlib::FileResult result;
  readHere(result);
  emitResult(result, item.quietMissing);
}

int FindString::searchFile() {
  if (!matcher_) prepareMatcher();
  findlib::FileResult result;
  readHere(result);
  return emitResult(result, false);
}

// Reads the file named by the directory and the name buffer on this thread, writing its output
// while it reads, so that a file of many hits is never held whole.
void FindString::readHere(findlib::FileResult& result) {
  currentFile_.assign(directory_).append(nameBuffer_);
  fileBegun_ = false;
  constexpr std::size_t kWriteOutSize = 64 * 1024;
  const findlib::Spill spill = [this](findlib::FileResult& r) {
    writeOut(r);
    r.spillAt = kWriteOutSize;
    return true;
  };
  result.spillAt = kWriteOutSize;
  scanner_->scan(currentFile_, *settings_, result, spill);
}

// The first hit of the current file: its number, heading and FILEID record.
void FindString::beginFile() {
  fileBegun_ = true;
  ++fileHits_;
  // A name with a line end in it would break the record it stands in.
  eventsForFile_ = eventFd_ >= 0 && currentFile_.find_first_of("\r\n") == std::string::npos;
  if (stdOut_) {
    out("\n ", 2);
    issueMessage(kFileHeading, std::to_string(fileHits_), shownDirectory_ + nameBuffer_);
  }
  if (eventsForFile_) {
    groupOpen_ = true;
    groupStart_ = eventsWritten_ + static_cast<long long>(eventBuf_.size());
    groupIdEnd_ = 0;  // set as its FILEID goes in
    groupEndAt_ = -1;
    groupEnds_.clear();
    writeEvents(EventsFile::fileIdRecord(static_cast<unsigned long>(fileHits_), currentFile_));
  }
}

// Writes out the hit lines a result holds and empties it.
void FindString::writeOut(findlib::FileResult& r) {
  if (!fileBegun_) beginFile();
  if (stdOut_) out(r.console);
  if (eventsForFile_) {
    const std::string head = "ERROR   0 " + std::to_string(fileHits_);
    std::string record;
    for (std::size_t b = 0; b < r.records.size();) {
      std::size_t e = r.records.find('\n', b);
      record.assign(head).append(r.records, b, e - b);
      writeEvents(record);
      b = e + 1;
    }
  }
  r.console.clear();
  r.records.clear();
}

// Shows and writes the rest of what was found in the current file.
int FindString::emitResult(findlib::FileResult& r, bool quietMissing) {
  if (r.open == findlib::FileResult::Open::EventsFile) return 0;
  if (r.open == findlib::FileResult::Open::Failed) {
    if (!(quietMissing && r.error == ENOENT)) issueMessage(kCannotOpen, currentFile_);
    return 0;
  }
  ++files_;
  if (r.hitLines == 0) {
    if (r.readFailed) issueMessage(kCannotOpen, currentFile_);
    return 0;
  }
  // Saturated: a window of blanks can hold more matches than an int counts.
  hits_ = static_cast<int>(std::min<long long>(
      INT_MAX, static_cast<long long>(hits_) +
                   static_cast<long long>(std::min<unsigned long long>(r.occurrences, INT_MAX))));
  writeOut(r);
  if (r.readFailed) issueMessage(kCannotOpen, currentFile_);
  if (eventsForFile_) {
    writeEvents(EventsFile::fileEndRecord(static_cast<unsigned long>(fileHits_)));
    flushEvents();
    groupOpen_ = false;
  }
  return 1;
}
