#include "platform/system/named_lock.h"

#include "ipc_name.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace platform::system {
namespace {
// One attempt: Acquired with the open descriptor, Taken, or Failed.
LockResult attempt(const std::string& path, int& fdOut, std::string& error) {
  for (int tries = 0; tries < 100; ++tries) {
    int fd = detail::openObject(path, O_RDWR | O_CREAT);
    if (fd < 0) {
      error = "cannot open lock " + path + ": " + std::strerror(errno);
      return LockResult::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int e = errno;
      ::close(fd);
      if (e == EWOULDBLOCK) return LockResult::Taken;
      if (e == EINTR) continue;
      error = "cannot lock " + path + ": " + std::strerror(e);
      return LockResult::Failed;
    }
    // The holder before us removes the file when it lets go; the lock counts only when the
    // file we hold is still the one under the name.
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
      fdOut = fd;
      return LockResult::Acquired;
    }
    ::close(fd);
  }
  error = "lock " + path + " keeps changing";
  return LockResult::Failed;
}
}  // namespace

NamedLock::NamedLock(NamedLock&& o) noexcept
    : fd_(o.fd_), path_(std::move(o.path_)), result_(o.result_), error_(std::move(o.error_)) {
  o.fd_ = -1;
  o.result_ = LockResult::Failed;
}

NamedLock& NamedLock::operator=(NamedLock&& o) noexcept {
  if (this != &o) {
    release();
    fd_ = o.fd_;
    path_ = std::move(o.path_);
    result_ = o.result_;
    error_ = std::move(o.error_);
    o.fd_ = -1;
    o.result_ = LockResult::Failed;
  }
  return *this;
}

NamedLock::~NamedLock() { release(); }

NamedLock NamedLock::tryAcquire(std::string_view name) {
  NamedLock l;
  l.path_ = detail::ipcPath("lock", name, l.error_);
  if (!l.path_.empty()) l.result_ = attempt(l.path_, l.fd_, l.error_);
  return l;
}

NamedLock NamedLock::acquire(std::string_view name, std::chrono::milliseconds bound) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    NamedLock l = tryAcquire(name);
    if (l.result_ != LockResult::Taken || std::chrono::steady_clock::now() >= deadline) return l;
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(20)) pause *= 2;
  }
}

void NamedLock::release() {
  if (fd_ >= 0) {
    ::unlink(path_.c_str());  // while still held, so that no one takes the old file after us
    ::close(fd_);
  }
  fd_ = -1;
}
}  // namespace platform::system
