#include "platform/system/message_port.h"

#include "ipc_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::system {
namespace {
constexpr std::size_t kMessageBytes = 20;
// How long the port waits for the words of a message once a sender has connected.
constexpr int kReadBoundMs = 5000;

std::string portPath(int pid) {
  std::string error;
  return detail::ipcPath("port", std::to_string(pid), error);
}

// A socket address for `path`; a path too long for one is reached through a descriptor of its
// directory, which the caller closes after use (-1 when none was needed).
bool addressOf(const std::string& path, sockaddr_un& address, int& dirFd) {
  dirFd = -1;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::string use = path;
  if (use.size() >= sizeof address.sun_path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return false;
    dirFd = ::open(path.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return false;
    use = "/proc/self/fd/" + std::to_string(dirFd) + path.substr(slash);
    if (use.size() >= sizeof address.sun_path) {
      ::close(dirFd);
      dirFd = -1;
      return false;
    }
  }
  std::memcpy(address.sun_path, use.c_str(), use.size() + 1);
  return true;
}

void put32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
std::uint32_t get32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

enum class Read { Done, Ended, TimedOut };

// Reads exactly n bytes before the deadline.
Read readAll(int fd, unsigned char* out, std::size_t n,
             std::chrono::steady_clock::time_point deadline) {
  std::size_t got = 0;
  while (got < n) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) return Read::TimedOut;
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) continue;
    if (r < 0) return Read::Ended;
    ssize_t k = ::read(fd, out + got, n - got);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return Read::Ended;
    got += static_cast<std::size_t>(k);
  }
  return Read::Done;
}

bool writeAll(int fd, const unsigned char* data, std::size_t n) {
  while (n) {
    ssize_t k = ::send(fd, data, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    data += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

struct Port {
  std::mutex lock;  // guards the fields; the handler runs outside it
  std::mutex handling;
  PortHandler handler;
  std::thread thread;
  int listenFd = -1;
  int wake[2] = {-1, -1};
  std::string path;
};
Port g_port;

// Senders connected and not yet done writing their message: each is waited for at most
// kReadBoundMs, all at once, so that one that stays silent holds up no other. At most
// kMaxPending are kept; beyond that the oldest goes.
constexpr std::size_t kMaxPending = 64;
struct Pending {
  int fd;
  std::chrono::steady_clock::time_point deadline;
  unsigned char in[kMessageBytes];
  std::size_t got;
};

void answerMessage(int fd, const unsigned char* in) {
  ucred peer{};
  socklen_t len = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::geteuid())
    return;
  PortMessage m{get32(in), get32(in + 4), get32(in + 8), get32(in + 12), get32(in + 16)};
  // The process named in the message must be the one that sent it.
  if (static_cast<std::uint32_t>(peer.pid) != m.senderPid) return;
  PortHandler h;
  {
    std::lock_guard<std::mutex> g(g_port.lock);
    h = g_port.handler;
  }
  std::int32_t answer = 0;
  {
    std::lock_guard<std::mutex> g(g_port.handling);
    if (h) answer = h(m);
  }
  unsigned char out[4];
  put32(out, static_cast<std::uint32_t>(answer));
  // Four bytes into a socket nothing was written to yet: they fit at once.
  writeAll(fd, out, sizeof out);
}

void serve(int listenFd, int wakeFd) {
  using Clock = std::chrono::steady_clock;
  std::vector<Pending> pending;
  std::vector<pollfd> p;
  for (;;) {
    const auto now = Clock::now();
    for (std::size_t i = pending.size(); i-- > 0;) {
      if (pending[i].deadline <= now) {
        ::close(pending[i].fd);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    int timeout = -1;
    for (const Pending& q : pending) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(q.deadline - now).count() + 1;
      if (timeout < 0 || left < timeout) timeout = static_cast<int>(left);
    }
    p.assign({{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}});
    for (const Pending& q : pending) p.push_back({q.fd, POLLIN, 0});
    int r = ::poll(p.data(), p.size(), timeout);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || (p[1].revents & (POLLIN | POLLHUP))) break;
    for (std::size_t i = pending.size(); i-- > 0;) {
      if (!p[i + 2].revents) continue;
      Pending& q = pending[i];
      ssize_t k = ::read(q.fd, q.in + q.got, sizeof q.in - q.got);
      if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      bool done = k <= 0;
      if (k > 0) {
        q.got += static_cast<std::size_t>(k);
        if (q.got == sizeof q.in) {
          answerMessage(q.fd, q.in);
          done = true;
        }
      }
      if (done) {
        ::close(q.fd);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    if (p[0].revents & POLLIN) {
      int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) continue;
      ucred peer{};
      socklen_t len = sizeof peer;
      if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::geteuid()) {
        ::close(fd);
        continue;
      }
      if (pending.size() >= kMaxPending) {
        ::close(pending.front().fd);
        pending.erase(pending.begin());
      }
      pending.push_back({fd, Clock::now() + std::chrono::milliseconds(kReadBoundMs), {}, 0});
    }
  }
  for (const Pending& q : pending) ::close(q.fd);
}

// The ports of processes that were killed before they could remove theirs: sockets of this
// user in the runtime directory whose process is gone. A port whose process lives, or that is
// not this user's own socket, stays.
void removeStalePorts(const std::string& own) {
  const std::string prefix = detail::ipcName("port", "");
  const auto slash = own.find_last_of('/');
  if (slash == std::string::npos) return;
  const std::string dir = own.substr(0, slash);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::stol(digits);
    if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
      continue;
    struct stat st;
    if (::fstatat(::dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(st.st_mode) &&
        st.st_uid == ::geteuid())
      ::unlinkat(::dirfd(d), name.c_str(), 0);
  }
  ::closedir(d);
}
}  // namespace

bool openMessagePort(PortHandler handler) {
  std::lock_guard<std::mutex> g(g_port.lock);
  g_port.handler = std::move(handler);
  if (g_port.listenFd >= 0) return true;
  std::string path = portPath(::getpid());
  if (path.empty()) return false;
  removeStalePorts(path);
  sockaddr_un address;
  int dirFd;
  if (!addressOf(path, address, dirFd)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A socket left under our process id by an earlier process of the same id is stale.
  ::unlink(path.c_str());
  bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::chmod(path.c_str(), 0600) == 0 && ::listen(fd, 16) == 0;
  if (dirFd >= 0) ::close(dirFd);
  if (!ok || ::pipe2(g_port.wake, O_CLOEXEC) != 0) {
    if (fd >= 0) ::close(fd);
    ::unlink(path.c_str());
    g_port.handler = nullptr;
    return false;
  }
  g_port.listenFd = fd;
  g_port.path = path;
  g_port.thread = std::thread(serve, fd, g_port.wake[0]);
  return true;
}

void closeMessagePort() {
  std::thread t;
  int listenFd, wakeRead, wakeWrite;
  {
    std::lock_guard<std::mutex> g(g_port.lock);
    if (g_port.listenFd < 0) return;
    ::unlink(g_port.path.c_str());
    t = std::move(g_port.thread);
    listenFd = g_port.listenFd;
    wakeRead = g_port.wake[0];
    wakeWrite = g_port.wake[1];
    g_port.listenFd = -1;
    g_port.wake[0] = g_port.wake[1] = -1;
    g_port.handler = nullptr;
  }
  ::close(wakeWrite);
  if (t.joinable()) t.join();
  ::close(wakeRead);
  ::close(listenFd);
}

SendOutcome sendPortMessage(int pid, PortMessage message, std::chrono::milliseconds bound,
                            std::int32_t* answer) {
  std::string path = portPath(pid);
  if (path.empty()) return SendOutcome::Failed;
  sockaddr_un address;
  int dirFd;
  if (!addressOf(path, address, dirFd)) return SendOutcome::Failed;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (dirFd >= 0) ::close(dirFd);
    return SendOutcome::Failed;
  }
  int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int e = errno;
  if (dirFd >= 0) ::close(dirFd);
  if (rc != 0) {
    ::close(fd);
    return e == ENOENT || e == ECONNREFUSED ? SendOutcome::NoPort : SendOutcome::Failed;
  }
  // The receiver must be of this user too.
  ucred peer{};
  socklen_t len = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::geteuid() ||
      peer.pid != pid) {
    ::close(fd);
    return SendOutcome::Failed;
  }
  message.senderPid = static_cast<std::uint32_t>(::getpid());
  unsigned char out[kMessageBytes];
  put32(out, message.target);
  put32(out + 4, message.id);
  put32(out + 8, message.p1);
  put32(out + 12, message.p2);
  put32(out + 16, message.senderPid);
  unsigned char in[4];
  if (!writeAll(fd, out, sizeof out)) {
    ::close(fd);
    return SendOutcome::Failed;
  }
  Read got = readAll(fd, in, sizeof in, std::chrono::steady_clock::now() + bound);
  ::close(fd);
  // A port that closes without an answer refused the message.
  if (got != Read::Done) return got == Read::TimedOut ? SendOutcome::TimedOut : SendOutcome::Failed;
  if (answer) *answer = static_cast<std::int32_t>(get32(in));
  return SendOutcome::Answered;
}

}  // namespace platform::system
