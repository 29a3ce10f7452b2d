#include "platform/system/file_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <climits>
#include <cstring>
#include <ctime>

#include "platform/system/processes.h"

namespace platform::system {
namespace {
// Temporaries are ".<name>.<pid>-<8 hex digits>.tmp" beside the file: hidden from listings, and
// telling which process made them, so that the next writer can remove those of dead ones.
constexpr std::size_t kStemMax = 200;  // of the file's name, so that the temporary's name fits
constexpr const char* kTempEnd = ".tmp";

bool fail(std::string* error, const std::string& what, const std::string& path, int e) {
  if (error) *error = what + " " + path + ": " + std::strerror(e);
  errno = e;
  return false;
}

std::string dirOf(const std::string& p) {
  auto slash = p.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
}

std::string baseOf(const std::string& p) {
  auto slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The name the chain of symbolic links from `path` ends at, existing or not; false with errno.
// As the kernel's protected-symlinks rule does for shared directories, a link is followed only
// when it belongs to this user or to root: one that another user planted (beside a file in a
// shared sticky directory, say) would otherwise send the new content into a file of theirs
// choosing (EACCES).
bool followLinks(std::string path, std::string& out) {
  const uid_t self = ::geteuid();
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    bool found = ::lstat(path.c_str(), &st) == 0;
    if (!found && errno != ENOENT) return false;
    if (!found || !S_ISLNK(st.st_mode)) {
      out = path;
      return true;
    }
    if (st.st_uid != self && st.st_uid != 0) {
      errno = EACCES;
      return false;
    }
    char buf[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0 || static_cast<std::size_t>(n) >= sizeof buf) {
      errno = n == 0 ? ENOENT : ENAMETOOLONG;
      return false;
    }
    std::string target(buf, static_cast<std::size_t>(n));
    path = target[0] == '/' ? target : dirOf(path) + "/" + target;
  }
  errno = ELOOP;
  return false;
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Writes all of `data` and closes `fd`; a failure of either is reported as `what` `path`.
bool writeAndClose(int fd, std::string_view data, std::string* error, const char* what,
                   const std::string& path) {
  bool ok = writeAll(fd, data);
  int e = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  return ok || fail(error, what, path, e);
}

bool pwriteAll(int fd, std::string_view data) {
  off_t at = 0;
  while (!data.empty()) {
    ssize_t n = ::pwrite(fd, data.data(), data.size(), at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
    at += n;
  }
  return true;
}

bool readAll(int fd, std::string& out) {
  char buf[65536];
  off_t at = 0;
  for (;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    try {
      out.append(buf, static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
      // No room for the copy kept to put back: the file is not touched.
      errno = ENOMEM;
      return false;
    }
    at += n;
  }
}

// The process id in a temporary's name made for the file stem `stem`, else 0.
int temporaryOwner(std::string_view name, std::string_view stem) {
  std::string_view end = kTempEnd;
  if (name.size() < stem.size() + 2 + 2 + 8 + end.size() || name[0] != '.' ||
      name.substr(1, stem.size()) != stem || name[stem.size() + 1] != '.' ||
      name.substr(name.size() - end.size()) != end)
    return 0;
  std::string_view mid = name.substr(stem.size() + 2, name.size() - stem.size() - 2 - end.size());
  auto dash = mid.find('-');
  if (dash == 0 || dash == std::string_view::npos || mid.size() - dash - 1 != 8) return 0;
  long pid = 0;
  for (char c : mid.substr(0, dash)) {
    if (c < '0' || c > '9' || pid > INT_MAX / 10) return 0;
    pid = pid * 10 + (c - '0');
  }
  for (char c : mid.substr(dash + 1))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return 0;
  return static_cast<int>(pid);
}

void removeStaleTemporaries(int dirFd, std::string_view stem) {
  int dup = ::dup(dirFd);
  DIR* d = dup >= 0 ? ::fdopendir(dup) : nullptr;
  if (!d) {
    if (dup >= 0) ::close(dup);
    return;
  }
  ::rewinddir(d);
  int self = ::getpid();
  while (dirent* e = ::readdir(d)) {
    int pid = temporaryOwner(e->d_name, stem);
    if (pid <= 0 || pid == self || processExists(pid)) continue;
    struct stat st;
    if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid())
      ::unlinkat(dirFd, e->d_name, 0);
  }
  ::closedir(d);
}

// Makes the temporary file for `stem` in the directory; its name goes to `name`.
int makeTemporary(int dirFd, const std::string& stem, unsigned mode, std::string& name) {
  static const char hex[] = "0123456789abcdef";
  for (int tries = 0; tries < 100; ++tries) {
    unsigned char r[4] = {};
    if (::getrandom(r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r)) {
      unsigned v = static_cast<unsigned>(::clock()) * 2654435761u + static_cast<unsigned>(tries);
      std::memcpy(r, &v, sizeof r);
    }
    name = "." + stem + "." + std::to_string(::getpid()) + "-";
    for (unsigned char c : r) {
      name.push_back(hex[c >> 4]);
      name.push_back(hex[c & 15]);
    }
    name += kTempEnd;
    int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// A target that must keep its identity: written over where it lies.
bool writeInPlace(const std::string& target, const struct stat& st, std::string_view data,
                  std::string* error) {
  if (!S_ISREG(st.st_mode)) {
    // Without a reader a FIFO would hold the open for good; such a target is refused instead.
    int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return fail(error, "cannot write", target, errno);
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // A reader that goes away must fail the write (EPIPE), not end the whole process: SIGPIPE
    // is held back for this thread meanwhile, and one the write raised is taken away.
    sigset_t pipeSet, saved, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSet, &saved);
    bool wasPending = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    bool ok = writeAndClose(fd, data, error, "cannot write", target);
    int e = errno;
    if (!ok && e == EPIPE && !wasPending) {
      const timespec none{0, 0};
      while (::sigtimedwait(&pipeSet, nullptr, &none) < 0 && errno == EINTR) {
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    errno = e;
    return ok;
  }
  // A regular file of several names: its old content is kept to be put back should the write
  // fail half-way (a full disk).
  bool canRestore = true;
  int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 && errno == EACCES) {
    canRestore = false;
    fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  }
  if (fd < 0) return fail(error, "cannot write", target, errno);
  std::string old;
  if (canRestore && !readAll(fd, old)) {
    int e = errno;
    ::close(fd);
    return fail(error, "cannot read", target, e);
  }
  // Room for the new content first, where the file system can tell: a full disk then fails
  // before a byte changes.
  if (data.size() > old.size() &&
      ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(data.size())) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
    int e = errno;
    ::close(fd);
    return fail(error, "cannot write", target, e);
  }
  bool ok = pwriteAll(fd, data) && ::ftruncate(fd, static_cast<off_t>(data.size())) == 0 &&
            ::fsync(fd) == 0;
  int e = errno;
  if (!ok && canRestore) {
    if (pwriteAll(fd, old)) {
      [[maybe_unused]] int t = ::ftruncate(fd, static_cast<off_t>(old.size()));
    }
    ::fsync(fd);
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  return ok || fail(error, "cannot write", target, e);
}
}  // namespace

bool replaceFile(const std::string& path, std::string_view data, std::string* error,
                 const ReplaceOptions& options) {
  FileReplacement r;
  return r.begin(path, error, options) && r.write(data, error) && r.commit(error);
}

namespace {
constexpr std::size_t kWriteChunk = std::size_t{1} << 20;
}

FileReplacement::~FileReplacement() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty() && dirFd_ >= 0) ::unlinkat(dirFd_, temp_.c_str(), 0);
  if (dirFd_ >= 0) ::close(dirFd_);
}

bool FileReplacement::begin(const std::string& path, std::string* error,
                            const ReplaceOptions& options) try {
  failed_ = true;  // until the temporary is ready
  if (path.empty()) return fail(error, "cannot write", "''", ENOENT);
  if (!followLinks(path, target_)) return fail(error, "cannot follow", path, errno);
  struct stat st;
  bool exists = ::lstat(target_.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return fail(error, "cannot write", target_, errno);
  if (exists && (!S_ISREG(st.st_mode) || st.st_nlink > 1)) {
    inPlace_ = true;
    failed_ = false;
    return true;
  }
  std::string name = baseOf(target_);
  if (name.empty() || name == "." || name == "..")
    return fail(error, "cannot write", target_, EISDIR);
  // The file itself may be writable where its directory takes no new file: it is written in
  // place once the new content is complete, its old content kept to be put back should the
  // write fail.
  auto inPlaceInstead = [&](int e) {
    if (!exists || !options.inPlaceWhenNoTemporary || (e != EACCES && e != EPERM)) return false;
    if (dirFd_ >= 0) ::close(dirFd_);
    dirFd_ = -1;
    inPlace_ = true;
    failed_ = false;
    return true;
  };
  std::string dir = dirOf(target_);
  dirFd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd_ < 0) {
    // A directory that may only be searched cannot be opened, nor take a new file.
    int e = errno;
    return inPlaceInstead(e) || fail(error, "cannot write in", dir, e);
  }
  std::string stem = name.substr(0, kStemMax);
  removeStaleTemporaries(dirFd_, stem);
  fd_ = makeTemporary(dirFd_, stem, exists ? 0600 : options.newFileMode & 07777, temp_);
  if (fd_ < 0) {
    int e = errno;
    temp_.clear();
    return inPlaceInstead(e) || fail(error, "cannot make a temporary file in", dir, e);
  }
  if (exists) {
    mode_t mode = st.st_mode & 07777;
    struct stat mine;
    if (::fstat(fd_, &mine) == 0 && (mine.st_uid != st.st_uid || mine.st_gid != st.st_gid) &&
        ::fchown(fd_, st.st_uid, st.st_gid) != 0)
      mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);  // not for an owner it could not keep
    if (::fchmod(fd_, mode) != 0) return fail(error, "cannot write", target_, errno);
  }
  failed_ = false;
  return true;
} catch (const std::bad_alloc&) {
  // Out of storage for a name: nothing is written, and a temporary already made goes with this.
  errno = ENOMEM;
  return false;
}

namespace {
// The pages just written (`bytes` of them after the `written` ones) start on their way to the
// disk while the next ones are made, so that the flush at commit() finds little left to wait
// for. Only a hint: a failure is the flush's to report.
void startWriteback(int fd, std::size_t& written, std::size_t bytes) {
  if (bytes == 0) return;
  ::sync_file_range(fd, static_cast<off_t>(written), static_cast<off_t>(bytes),
                    SYNC_FILE_RANGE_WRITE);
  written += bytes;
}
}  // namespace

bool FileReplacement::flushBuffer() {
  if (!writeAll(fd_, pending_)) return false;
  startWriteback(fd_, written_, pending_.size());
  pending_.clear();
  return true;
}

bool FileReplacement::write(std::string_view data, std::string* error) {
  if (failed_) return fail(error, "cannot write", target_, EINVAL);
  try {
    if (!inPlace_ && pending_.size() + data.size() > kWriteChunk) {
      if (!flushBuffer()) {
        failed_ = true;
        return fail(error, "cannot write", target_, errno);
      }
      if (data.size() > kWriteChunk) {
        if (!writeAll(fd_, data)) {
          failed_ = true;
          return fail(error, "cannot write", target_, errno);
        }
        startWriteback(fd_, written_, data.size());
        return true;
      }
    }
    pending_.append(data);
  } catch (const std::bad_alloc&) {
    failed_ = true;
    return fail(error, "cannot write", target_, ENOMEM);
  }
  return true;
}

bool FileReplacement::commit(std::string* error) {
  if (failed_) return fail(error, "cannot write", target_, EINVAL);
  failed_ = true;  // a commit is tried once
  if (inPlace_) {
    struct stat st;
    if (::lstat(target_.c_str(), &st) != 0) return fail(error, "cannot write", target_, errno);
    return writeInPlace(target_, st, pending_, error);
  }
  int e = 0;
  const char* step = "cannot write";
  if (!flushBuffer() || ::fsync(fd_) != 0) e = errno;
  if (::close(fd_) != 0 && e == 0) e = errno;
  fd_ = -1;
  if (e == 0 && ::renameat(dirFd_, temp_.c_str(), dirFd_, baseOf(target_).c_str()) != 0) {
    e = errno;
    step = "cannot replace";
  }
  if (e != 0) return fail(error, step, target_, e);
  temp_.clear();        // it is the file now
  ::fsync(dirFd_);      // the new name on disk too
  failed_ = false;
  return true;
}

int openRegularFile(const std::string& path) {
  // The name is looked at before it is opened: opening a device may act on it, and opening a
  // FIFO waits for a writer. O_NONBLOCK keeps a FIFO put in the file's place meanwhile from
  // holding the open; what was opened is looked at again.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool readRegularFile(const std::string& path, std::string& out, std::string* error) {
  out.clear();
  int fd = openRegularFile(path);
  if (fd < 0) return fail(error, "cannot read", path, errno);
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return fail(error, "cannot read", path, e);
    }
    try {
      out.append(buf, static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
      ::close(fd);
      return fail(error, "cannot read", path, ENOMEM);
    }
  }
  ::close(fd);
  return true;
}

bool appendToLog(const std::string& path, std::string_view text, std::string* error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY |
                                    O_NONBLOCK,
                  0600);
  if (fd < 0) return fail(error, "cannot open log", path, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(error, "refused log", path, EINVAL);
  }
  return writeAndClose(fd, text, error, "cannot write log", path);
}
bool removeOwnFile(const std::string& path) {
  struct stat st;
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

}  // namespace platform::system
