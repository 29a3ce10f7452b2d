// Test peers for the transport: plain loopback sockets that speak the wire format as bytes the
// tests write out by hand, never through the transport's own encoder. Every wait is bounded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace wire {

using Bytes = std::vector<uint8_t>;

constexpr int kWaitMs = 3000;

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes be16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
inline Bytes be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
// Datums as the byte layout gives them: identifier, then payload.
inline Bytes integer(int32_t v) { return be16(500) + be32(uint32_t(v)); }
inline Bytes opaque(const Bytes& data) { return be16(502) + be32(uint32_t(data.size())) + data; }
inline Bytes text(const std::string& s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return be16(501) + be32(uint32_t(b.size())) + b;
}
inline Bytes null_text() { return be16(501) + be32(0); }

inline std::string hex(const Bytes& b) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < b.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X", b[i]);
    if (i) out += ' ';
    out += buf;
  }
  return out;
}

inline void set_timeouts(int fd) {
  timeval tv{kWaitMs / 1000, (kWaitMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// One connected end, with bounded reads.
class Peer {
 public:
  Peer() = default;
  explicit Peer(int fd) : fd_(fd) { if (fd_ >= 0) set_timeouts(fd_); }
  Peer(Peer&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Peer& operator=(Peer&& o) noexcept {
    if (this != &o) { close(); fd_ = o.fd_; o.fd_ = -1; }
    return *this;
  }
  ~Peer() { close(); }

  static Peer connect_to(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    set_timeouts(fd);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      return Peer();
    }
    return Peer(fd);
  }

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  bool send(const Bytes& b) {
    size_t done = 0;
    while (done < b.size()) {
      ssize_t n = ::send(fd_, b.data() + done, b.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }

  // Exactly n bytes, or fewer when the wait ran out or the other end closed.
  Bytes recv(size_t n, int wait_ms = kWaitMs) {
    Bytes out;
    while (out.size() < n) {
      pollfd pf{fd_, POLLIN, 0};
      if (poll(&pf, 1, wait_ms) <= 0) break;
      uint8_t buf[65536];
      size_t want = n - out.size() < sizeof buf ? n - out.size() : sizeof buf;
      ssize_t got = ::recv(fd_, buf, want, 0);
      if (got <= 0) break;
      out.insert(out.end(), buf, buf + got);
    }
    return out;
  }

  // Whatever arrives within the wait.
  Bytes drain(int wait_ms = 200) {
    Bytes out;
    for (;;) {
      pollfd pf{fd_, POLLIN, 0};
      if (poll(&pf, 1, wait_ms) <= 0) break;
      uint8_t buf[65536];
      ssize_t got = ::recv(fd_, buf, sizeof buf, 0);
      if (got <= 0) break;
      out.insert(out.end(), buf, buf + got);
    }
    return out;
  }

  // 1 when the other end has closed (end of stream), 0 when nothing came, -1 when bytes came.
  int at_end(int wait_ms = kWaitMs) {
    pollfd pf{fd_, POLLIN, 0};
    if (poll(&pf, 1, wait_ms) <= 0) return 0;
    uint8_t b;
    ssize_t got = ::recv(fd_, &b, 1, MSG_PEEK);
    return got == 0 ? 1 : got < 0 ? 1 : -1;
  }

  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// A listening loopback socket on a port of the system's choice.
class Listener {
 public:
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 5);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() { if (fd_ >= 0) ::close(fd_); }
  uint16_t port() const { return port_; }
  std::string port_text() const { return std::to_string(port_); }
  Peer accept(int wait_ms = kWaitMs) {
    pollfd pf{fd_, POLLIN, 0};
    if (poll(&pf, 1, wait_ms) <= 0) return Peer();
    return Peer(::accept(fd_, nullptr, nullptr));
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// A loopback port that nobody listens on.
inline uint16_t closed_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

}  // namespace wire
using wire::operator+;
