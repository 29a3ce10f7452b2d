#include "ipc_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "platform/system/paths.h"
#include "platform/system/processes.h"

namespace platform::system::detail {
namespace {
void encode(std::string& out, std::string_view s) {
  static const char hex[] = "0123456789ABCDEF";
  for (unsigned char c : s) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '.' || c == '-') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
}

std::string dirOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Scratch files are "~<pid>.<n>"; object names begin with "vant-", so the two never meet.
constexpr char kScratchMark = '~';

int scratchOwner(std::string_view name) {
  if (name.size() < 4 || name[0] != kScratchMark) return 0;
  long pid = 0;
  std::size_t i = 1;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 1 << 30; ++i)
    pid = pid * 10 + (name[i] - '0');
  if (i == 1 || i >= name.size() || name[i] != '.' || i + 1 == name.size()) return 0;
  for (++i; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return 0;
  return static_cast<int>(pid);
}
}  // namespace

std::string ipcName(std::string_view kind, std::string_view name) {
  std::string out = "vant-" + std::to_string(::geteuid()) + "-";
  if (const char* ns = std::getenv("VANT_IPC_NAMESPACE")) encode(out, ns);
  out += "-";
  out += kind;
  out += "-";
  encode(out, name);
  if (out.size() > 200) {
    std::uint64_t h = 1469598103934665603ULL;  // FNV-1a of the whole name
    for (unsigned char c : out) h = (h ^ c) * 1099511628211ULL;
    static const char hex[] = "0123456789abcdef";
    std::string tail;
    for (int i = 0; i < 16; ++i) tail.push_back(hex[(h >> (60 - 4 * i)) & 15]);
    out = out.substr(0, 180) + "~" + tail;
  }
  return out;
}

std::string ipcPath(std::string_view kind, std::string_view name, std::string& error) {
  std::string dir = runtimeDirectory(&error);
  if (dir.empty()) return dir;
  return dir + "/" + ipcName(kind, name);
}

int openObject(const std::string& path, int flags, unsigned mode) {
  for (int tries = 0; tries < 16; ++tries) {
    int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    struct stat st;
    if (fd >= 0) {
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) return fd;
      ::close(fd);
    } else if (errno != EACCES && errno != ELOOP && errno != EPERM && errno != EISDIR) {
      return -1;
    }
    // Not ours, or not a file: unless it was replaced meanwhile by one of ours, it goes.
    int e = errno;
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT && (flags & O_CREAT)) continue;
      return -1;
    }
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
      if (fd < 0) {
        errno = e;  // ours and still not to be opened: a real failure
        return -1;
      }
      continue;
    }
    if ((S_ISDIR(st.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str())) != 0 &&
        errno != ENOENT)
      return -1;
    if (!(flags & O_CREAT)) {
      errno = ENOENT;
      return -1;
    }
  }
  errno = EAGAIN;
  return -1;
}

std::string scratchPath(const std::string& path) {
  static std::atomic<std::uint32_t> g_scratch{0};
  return dirOf(path) + "/" + kScratchMark + std::to_string(::getpid()) + "." +
         std::to_string(g_scratch.fetch_add(1));
}

void removeStaleScratch(const std::string& path) {
  std::string dir = dirOf(path);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  int self = ::getpid();
  while (dirent* e = ::readdir(d)) {
    int pid = scratchOwner(e->d_name);
    if (pid <= 0 || pid == self || processExists(pid)) continue;
    ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}
}  // namespace platform::system::detail
