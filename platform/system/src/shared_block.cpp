#include "platform/system/shared_block.h"

#include "ipc_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/system/processes.h"

namespace platform::system {
namespace {
constexpr std::size_t kHeader = 8;

struct Mapping {
  void* base;
  std::size_t total;
  bool creator;
  std::string path;
};

std::mutex g_mutex;
std::map<const void*, Mapping> g_blocks;  // by data pointer
std::atomic<std::uint32_t> g_nextHandle{1};

// The block's file in the runtime directory; empty when that directory is refused.
std::string unnamedName(std::uint32_t handle, std::uint32_t pid) {
  std::string error;
  return detail::ipcPath("block", std::to_string(pid) + "." + std::to_string(handle), error);
}

std::string namedName(std::string_view name) {
  std::string error;
  return detail::ipcPath("named", name, error);
}

void* header(void* base) { return base; }

void* registerMapping(void* base, std::size_t total, bool creator, std::string path) {
  void* data = static_cast<char*>(base) + kHeader;
  std::lock_guard<std::mutex> l(g_mutex);
  g_blocks[data] = Mapping{base, total, creator, std::move(path)};
  return data;
}

// Makes a new object under `path`; nullptr when the name is taken (errno EEXIST) or anything
// fails. The block is made and its header filled under a name of its own and only then linked
// under `path`, so that no one ever sees the name on a block without its creator in it.
void* makeBlock(const std::string& path, std::size_t size, std::uint32_t handle) {
  if (size > (SIZE_MAX >> 1) || path.empty()) {
    errno = path.empty() ? EACCES : ENOMEM;
    return nullptr;
  }
  detail::removeStaleScratch(path);
  std::string scratch = detail::scratchPath(path);
  int fd = ::open(scratch.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  ::fchmod(fd, 0600);
  std::size_t total = kHeader + size;
  void* base = MAP_FAILED;
  if (::ftruncate(fd, static_cast<off_t>(total)) == 0)
    base = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (base == MAP_FAILED) {
    ::unlink(scratch.c_str());
    return nullptr;
  }
  auto* h = static_cast<std::uint32_t*>(header(base));
  h[0] = handle;
  h[1] = static_cast<std::uint32_t>(::getpid());
  int linked = ::link(scratch.c_str(), path.c_str());
  int e = errno;
  ::unlink(scratch.c_str());
  if (linked != 0) {
    ::munmap(base, total);
    errno = e;
    return nullptr;
  }
  return registerMapping(base, total, true, path);
}

// Removes the name of a block whose creator has died, unless someone has put a new block under
// the name meanwhile. Those who drop the same dead block take turns by its file lock, and each
// removes the name only while it still names that block.
void dropOrphan(const std::string& path, int fd) {
  for (int tries = 0; ::flock(fd, LOCK_EX | LOCK_NB) != 0; ++tries) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || tries > 1000) return;
    ::usleep(1000);
  }
  struct stat held, named;
  if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
      held.st_ino == named.st_ino && held.st_dev == named.st_dev)
    ::unlink(path.c_str());
}

// Maps an existing object of this user; with `dropOrphan`, one whose creator has died is removed.
void* mapExisting(const std::string& path, bool dropOrphans) {
  if (path.empty()) return nullptr;
  int fd = detail::openObject(path, O_RDWR);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 ||
      static_cast<std::size_t>(st.st_size) < kHeader) {
    ::close(fd);
    return nullptr;
  }
  std::size_t total = static_cast<std::size_t>(st.st_size);
  void* base = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) {
    ::close(fd);
    return nullptr;
  }
  auto* h = static_cast<std::uint32_t*>(header(base));
  if (dropOrphans && !processExists(static_cast<int>(h[1]))) {
    ::munmap(base, total);
    dropOrphan(path, fd);
    ::close(fd);
    return nullptr;
  }
  ::close(fd);
  return registerMapping(base, total, false, path);
}
}  // namespace

namespace {
// Unnamed blocks are freed by their creators; one that died first leaves its block's name (and
// its memory, in a memory-backed runtime directory) behind. The first block a process makes
// sweeps those of creators no longer running.
void sweepBlocksOfDeadCreators() {
  std::string sample = unnamedName(0, 0);
  auto slash = sample.find_last_of('/');
  if (sample.empty() || slash == std::string::npos) return;
  const std::string dir = sample.substr(0, slash);
  const std::string prefix = sample.substr(slash + 1, sample.size() - slash - 1 - 3);  // "0.0"
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const int self = ::getpid();
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string_view rest = name.substr(prefix.size());
    auto dot = rest.find('.');
    if (dot == 0 || dot == std::string_view::npos || dot + 1 == rest.size()) continue;
    long pid = 0;
    bool digits = true;
    for (char c : rest.substr(0, dot)) {
      if (c < '0' || c > '9' || pid > (1L << 30)) digits = false;
      pid = pid * 10 + (c - '0');
    }
    for (char c : rest.substr(dot + 1))
      if (c < '0' || c > '9') digits = false;
    if (!digits || pid <= 0 || pid == self || processExists(static_cast<int>(pid))) continue;
    struct stat st;
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid())
      ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}
std::once_flag g_swept;
}  // namespace

void* createSharedBlock(std::size_t size) {
  std::call_once(g_swept, sweepBlocksOfDeadCreators);
  for (int tries = 0; tries < 16; ++tries) {
    std::uint32_t handle = g_nextHandle.fetch_add(1);
    // A name left by an earlier process of the same id is stale: ours is the live one now.
    std::string name = unnamedName(handle, static_cast<std::uint32_t>(::getpid()));
    if (void* p = makeBlock(name, size, handle)) return p;
    if (errno == EEXIST) {
      ::unlink(name.c_str());
      continue;
    }
    return nullptr;
  }
  return nullptr;
}

void* createNamedSharedBlock(std::string_view name, std::size_t size, bool* existed) {
  if (existed) *existed = false;
  std::string shm = namedName(name);
  for (int tries = 0; tries < 16; ++tries) {
    if (void* p = makeBlock(shm, size, g_nextHandle.fetch_add(1))) return p;
    if (errno != EEXIST) return nullptr;
    if (void* p = mapExisting(shm, true)) {
      if (existed) *existed = true;
      return p;
    }
  }
  return nullptr;
}

void* openSharedBlock(std::string_view name) { return mapExisting(namedName(name), true); }

void* mapSharedBlockFrom(std::uint32_t handle, std::uint32_t pid) {
  void* p = mapExisting(unnamedName(handle, pid), false);
  if (p && (sharedBlockHandle(p) != handle || sharedBlockCreator(p) != pid)) {
    freeSharedBlock(p);
    return nullptr;
  }
  return p;
}

void freeSharedBlock(void* data) {
  if (!data) return;
  Mapping m;
  {
    std::lock_guard<std::mutex> l(g_mutex);
    auto it = g_blocks.find(data);
    if (it == g_blocks.end()) return;
    m = it->second;
    g_blocks.erase(it);
  }
  if (m.creator) ::unlink(m.path.c_str());
  ::munmap(m.base, m.total);
}

bool giveSharedBlock(void*, std::uint32_t) { return true; }

std::uint32_t sharedBlockHandle(const void* data) {
  return data ? reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(data) - kHeader)[0]
              : 0;
}

std::uint32_t sharedBlockCreator(const void* data) {
  return data ? reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(data) - kHeader)[1]
              : 0;
}

std::size_t sharedBlockSize(const void* data) {
  std::lock_guard<std::mutex> l(g_mutex);
  auto it = g_blocks.find(data);
  return it == g_blocks.end() ? 0 : it->second.total - kHeader;
}
}  // namespace platform::system
