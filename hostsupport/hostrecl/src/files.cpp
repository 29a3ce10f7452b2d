// The small file functions of the transfers: Win32-style open, read, write and copy over POSIX
// descriptors, each failure answered as SetDosRC of the matching workstation error.
#include "hostrecl_internal.h"

#include "hostapi/hostapi.h"

#include "platform/system/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {
// The Windows error numbers SetDosRC knows, from errno.
std::int32_t dosRC(int e) {
  // Numbers without a case get 10000 added, which keeps them apart from the Windows ones: EIO, 5
  // on Linux, becomes 10005 and not the 5 of a denied access.
  switch (e) {
    case ENOENT: return SetDosRC(2);
    case ENOTDIR: return SetDosRC(3);
    case EMFILE: case ENFILE: return SetDosRC(4);
    case EACCES: case EPERM: case EISDIR: case EROFS: return SetDosRC(5);
    case ENOMEM: return SetDosRC(8);
    case EEXIST: return SetDosRC(80);
    case ENOSPC: return SetDosRC(112);
    case ENAMETOOLONG: return SetDosRC(206);
    default: return SetDosRC(static_cast<std::uint32_t>(e) + 10000);
  }
}
constexpr std::uint32_t kRead = 0x80000000u, kWrite = 0x40000000u;
}  // namespace

extern "C" std::int32_t AnyOpen(std::intptr_t* handle, const char* path, std::uint32_t attributes,
                                std::uint32_t disposition, std::uint32_t access, std::uint32_t share,
                                std::uint32_t* unused) {
  (void)attributes;
  (void)share;
  (void)unused;
  if (!handle || !path) return SetDosRC(87);
  *handle = -1;
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here before fstat could turn
  // it down. The flag is cleared again once the file is known to be regular.
  int flags = O_CLOEXEC | O_NONBLOCK;
  bool read = access & kRead, write = access & kWrite;
  // Access with neither bit set opens for reading.
  flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  switch (disposition) {
    // O_EXCL makes an existing file fail with EEXIST, which is answered as error 80.
    case 1: flags |= O_CREAT | O_EXCL; break;   // create new
    case 2: flags |= O_CREAT | O_TRUNC; break;  // create always
    case 3: break;                              // open existing
    case 4: flags |= O_CREAT; break;            // open always
    case 5: flags |= O_TRUNC; break;            // truncate existing
    default: return SetDosRC(87);
  }
  int fd = ::open(path, flags, 0644);
  if (fd < 0) return dosRC(errno);
  struct stat st {};
  // A FIFO or device is never opened where a file is expected.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return SetDosRC(5);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *handle = fd;
  return 0;
}

extern "C" std::int32_t AnyRead(std::intptr_t* handle, void* buffer, std::int32_t length,
                                std::int32_t* done) {
  if (done) *done = 0;
  // A null buffer is accepted for a length of 0. Bad arguments share the answer of a bad handle,
  // 6.
  if (!handle || *handle < 0 || length < 0 || (length && !buffer)) return SetDosRC(6);
  // One read call only, so fewer bytes than asked may arrive and the caller must go by done. End
  // of file is result 0 with done 0.
  ssize_t n = ::read(static_cast<int>(*handle), buffer, static_cast<std::size_t>(length));
  if (n < 0) return dosRC(errno);
  if (done) *done = static_cast<std::int32_t>(n);
  return 0;
}

extern "C" std::int32_t AnyWrite(std::intptr_t* handle, const void* buffer, std::int32_t length,
                                 std::int32_t* done) {
  if (done) *done = 0;
  if (!handle || *handle < 0 || length < 0 || (length && !buffer)) return SetDosRC(6);
  std::size_t all = 0;
  // write may take just part of the data, so the loop goes on from the bytes already taken and
  // repeats an interrupted call.
  while (all < static_cast<std::size_t>(length)) {
    ssize_t n = ::write(static_cast<int>(*handle), static_cast<const char*>(buffer) + all,
                        static_cast<std::size_t>(length) - all);
    if (n < 0) {
      if (errno == EINTR) continue;
      // done is still 0 here, even when earlier rounds wrote something.
      return dosRC(errno);
    }
    all += static_cast<std::size_t>(n);
  }
  if (done) *done = static_cast<std::int32_t>(all);
  return 0;
}

extern "C" std::int32_t AnyClose(std::intptr_t* handle) {
  if (handle && *handle >= 0) ::close(static_cast<int>(*handle));
  // The reset to -1 makes a second close of the same handle do nothing.
  if (handle) *handle = -1;
  return 0;
}

extern "C" std::int32_t AnyCopy(const char* source, const char* target, std::int32_t failIfExists) {
  if (!source || !target) return SetDosRC(87);
  int in = ::open(source, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return 0;  // a source that cannot be opened is no copy and no error
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return 0;
  }
  // The source is read into memory before the target is touched, so both branches below write from
  // one buffer.
  std::string bytes;
  char buf[65536];
  for (ssize_t n; (n = ::read(in, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<std::size_t>(n));
  ::close(in);
  if (failIfExists) {
    // Exclusive creation tests and creates in one step. The new file takes the source's permission
    // bits, less the umask.
    int out = ::open(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) return dosRC(errno);
    bool ok = ::write(out, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(out);
    return ok ? 0 : SetDosRC(112);
  }
  std::string error;
  // The reason in error is dropped; each failed replacement is answered as 5.
  return platform::system::replaceFile(target, bytes, &error) ? 0 : SetDosRC(5);
}
