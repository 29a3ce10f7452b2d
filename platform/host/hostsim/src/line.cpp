/*
 * Wraps a connected TCP socket in a line that reads exact byte counts and writes whole buffers,
 * bounds its waits by a timeout, and can also open such a socket to this machine or look up the
 * user behind a peer. A reader takes the type id first and hands it to the payload read, which
 * needs it to tell an integer from a counted run of bytes. Reads and writes fail by throwing
 * WireError, with 101 for a lost connection and 2 otherwise, while connecting and the owner
 * look-up report through return values. Writers share a mutex; reads take no lock.
 */
#include "hostsim/line.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hostsim {
namespace {
// A failure to list the interfaces counts as "not local", so the caller then refuses the address.
// An interface may carry no address, hence the null test before the family is read.
bool localAddress(in_addr a) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* i = list; i && !found; i = i->ifa_next)
    if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET)
      found = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == a.s_addr;
  ::freeifaddrs(list);
  return found;
}
}  // namespace

// Gives the user id at the other end of an IPv4 connection on this machine, or -1 when an address
// can't be read or the kernel sends no usable answer within a second.
long Line::peerOwner(int fd) {
  sockaddr_in self{}, peer{};
  socklen_t a = sizeof self, b = sizeof peer;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &a) != 0 ||
      ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &b) != 0 || self.sin_family != AF_INET)
    return -1;
  // The kernel's socket table is asked for the one socket whose local end is the peer and whose
  // remote end is us: its owner is the peer's user.
  int nl = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (nl < 0) return -1;
  struct {
    nlmsghdr nlh;
    inet_diag_req_v2 r;
  } req{};
  req.nlh.nlmsg_len = sizeof req;
  req.nlh.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  req.nlh.nlmsg_flags = NLM_F_REQUEST;
  req.r.sdiag_family = AF_INET;
  req.r.sdiag_protocol = IPPROTO_TCP;
  req.r.idiag_states = ~0u;
  // Ports and addresses go in as getsockname and getpeername deliver them, already in network byte
  // order, so nothing is converted here.
  req.r.id.idiag_sport = peer.sin_port;
  req.r.id.idiag_dport = self.sin_port;
  req.r.id.idiag_src[0] = peer.sin_addr.s_addr;
  req.r.id.idiag_dst[0] = self.sin_addr.s_addr;
  // The peer socket's cookie isn't known here; this value makes the kernel match by addresses and
  // ports alone.
  req.r.id.idiag_cookie[0] = req.r.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  long owner = -1;
  if (::send(nl, &req, sizeof req, 0) == static_cast<ssize_t>(sizeof req)) {
    pollfd p{nl, POLLIN, 0};
    alignas(nlmsghdr) char buf[8192];
    ssize_t n = ::poll(&p, 1, 1000) == 1 ? ::recv(nl, buf, sizeof buf, 0) : -1;
    auto* h = reinterpret_cast<nlmsghdr*>(buf);
    // A failed look-up is answered with a message of another type, which this test turns away,
    // leaving the owner at -1.
    if (n > 0 && NLMSG_OK(h, static_cast<unsigned>(n)) && h->nlmsg_type == SOCK_DIAG_BY_FAMILY)
      owner = static_cast<long>(static_cast<inet_diag_msg*>(NLMSG_DATA(h))->idiag_uid);
  }
  ::close(nl);
  return owner;
}

// The line owns the descriptor from here on and closes it in its destructor, so the caller must
// not close it.
Line::Line(int fd, int timeoutMs) : fd_(fd), timeoutMs_(timeoutMs) {
  int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

Line::~Line() {
  if (fd_ >= 0) ::close(fd_);
}

// Returns a connected, blocking descriptor that the caller owns, or -1 with the error text set.
int Line::connectLoopback(const std::string& location, int timeoutMs, std::string& error,
                          bool* refused) {
  if (refused) *refused = false;
  // "TCP:port:address"
  size_t c1 = location.find(':');
  size_t c2 = c1 == std::string::npos ? c1 : location.find(':', c1 + 1);
  if (c1 == std::string::npos || c2 == std::string::npos || location.substr(0, c1) != "TCP") {
    error = "location \"" + location + "\" is not of the form TCP:port:address";
    return -1;
  }
  std::string port = location.substr(c1 + 1, c2 - c1 - 1);
  std::string host = location.substr(c2 + 1);
  char* end = nullptr;
  long p = std::strtol(port.c_str(), &end, 10);
  if (port.empty() || *end || p <= 0 || p > 65535) {
    error = "location \"" + location + "\" has no valid port";
    return -1;
  }
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(p));
  if (::inet_pton(AF_INET, host.c_str(), &sa.sin_addr) != 1) {
    error = "location \"" + location + "\" has no dotted address";
    return -1;
  }
  // A peer names its lines by the machine's own address: one of this machine's addresses is
  // connected to as given (the kernel keeps such a connection on the machine, and the line may be
  // bound to that address alone), and any other is refused.
  if ((ntohl(sa.sin_addr.s_addr) >> 24) != 127 && !localAddress(sa.sin_addr)) {
    error = "location \"" + location + "\" is not an address of this machine";
    return -1;
  }
  // Non-blocking only while connecting, so that poll can bound the wait; the flag is cleared again
  // before the descriptor is returned.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = std::string("socket error - ") + std::strerror(errno);
    return -1;
  }
  int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  if (rc < 0 && errno == EINPROGRESS) {
    pollfd pfd{fd, POLLOUT, 0};
    rc = ::poll(&pfd, 1, timeoutMs);
    int soerr = 0;
    socklen_t len = sizeof soerr;
    // A socket turns writable when its connect fails as well as when it succeeds; only SO_ERROR
    // tells the two apart.
    if (rc == 1) ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len);
    if (rc == 0) soerr = ETIMEDOUT;
    if (rc < 0) soerr = errno;
    rc = soerr ? -1 : 0;
    errno = soerr;
  }
  if (rc < 0) {
    // errno is used before the close below, which may overwrite it.
    if (refused) *refused = errno == ECONNREFUSED;
    error = "connect error - can't connect to " + location + " - " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// The timeout bounds each wait for more bytes, not the whole read: a peer that keeps sending small
// pieces can stretch it.
void Line::readExact(void* buf, size_t n) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    pollfd pfd{fd_, POLLIN, 0};
    int rc = ::poll(&pfd, 1, timeoutMs_);
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) throw WireError(2, std::string("select error - ") + std::strerror(errno));
    if (rc == 0) throw WireError(2, "read timed out - the peer sent nothing within " +
                                        std::to_string(timeoutMs_) + " ms");
    ssize_t got = ::recv(fd_, p, n, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int e = errno;
      throw WireError(e == ECONNRESET ? 101 : 2, std::string("read error - ") + std::strerror(e));
    }
    if (got == 0) throw WireError(101, "network connection dropped");
    p += got;
    n -= static_cast<size_t>(got);
  }
}

uint16_t Line::readTypeId() {
  unsigned char b[2];
  readExact(b, 2);
  return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

Datum Line::readPayload(uint16_t type) {
  Datum d;
  d.type = type;
  unsigned char b[4];
  readExact(b, 4);
  int32_t v = getI32(b);
  if (type == kInt) {
    d.value = v;
    return d;
  }
  // Tested before the cast to size_t, where a negative length would turn into a huge one.
  if (v < 0) throw WireError(2, "detected failure to satisfy the internal condition nbytes_outstanding >= 0");
  if (static_cast<size_t>(v) > kMaxDatumLength)
    throw WireError(2, "datum length " + std::to_string(v) + " exceeds the limit of " +
                           std::to_string(kMaxDatumLength) + " bytes");
  d.bytes.resize(static_cast<size_t>(v));
  if (v > 0) readExact(d.bytes.data(), d.bytes.size());
  return d;
}

void Line::send(const std::string& bytes) {
  std::lock_guard<std::mutex> hold(writeLock_);
  size_t off = 0;
  while (off < bytes.size()) {
    pollfd pfd{fd_, POLLOUT, 0};
    int rc = ::poll(&pfd, 1, timeoutMs_);
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) throw WireError(2, "write error - the peer does not take data");
    // Writable means room for some bytes, not for all; without MSG_DONTWAIT the blocking socket
    // could hold the call past the timeout. MSG_NOSIGNAL turns a closed peer into EPIPE instead of
    // a signal.
    ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      int e = errno;
      throw WireError(e == EPIPE || e == ECONNRESET ? 101 : 2,
                      std::string("write error - ") + std::strerror(e));
    }
    off += static_cast<size_t>(n);
  }
}

// Ends the connection but keeps the descriptor open, so a thread waiting in readExact wakes up and
// the number can't be reused under it.
void Line::shutdown() { ::shutdown(fd_, SHUT_RDWR); }

}  // namespace hostsim
