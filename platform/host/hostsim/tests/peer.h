// The engine's side of a conversation with the simulator, written as raw messages, for tests.
#pragma once

#include "hostsim/line.h"
#include "hostsim/wire.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace peer {
using hostsim::Datum;

inline int connectTo(int port) {
  std::string error;
  int fd = hostsim::Line::connectLoopback("TCP:" + std::to_string(port) + ":127.0.0.1", 5000, error);
  EXPECT_GE(fd, 0) << error;
  return fd;
}

// A listening socket on an ephemeral loopback port, as the engine's service and interrupt lines.
struct Listener {
  int fd = -1;
  int port = 0;
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(fd, 4);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
  }
  ~Listener() { ::close(fd); }
  std::string location() const { return "TCP:" + std::to_string(port) + ":127.0.0.1"; }
  int accept(int ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1) return -1;
    return ::accept(fd, nullptr, nullptr);
  }
};

class Peer {
 public:
  explicit Peer(int fd) : line_(std::make_unique<hostsim::Line>(fd, 5000)) {}
  hostsim::Line& line() { return *line_; }

  void raw(const std::string& bytes) { line_->send(bytes); }
  // A call by name (or by the given handle) with a fresh import id.
  // A call by name until expectBinding() has taken the export handle, then by that handle.
  void call(const std::string& name, const std::vector<Datum>& args) {
    std::string out;
    std::string id = std::string("\x49\x00\x00", 3) + char(++ids_);
    hostsim::encodeControl(hostsim::kProcCall, out);
    hostsim::encode(Datum::opaque(handles_[name]), out);
    hostsim::encode(Datum::opaque(id), out);
    names_[id] = name;
    hostsim::encode(Datum::text(name), out);
    for (const auto& d : args) hostsim::encode(d, out);
    line_->send(out);
  }
  Datum datum() {
    uint16_t t = line_->readTypeId();
    EXPECT_TRUE(t == hostsim::kInt || t == hostsim::kStr || t == hostsim::kOpaque) << t;
    return line_->readPayload(t);
  }
  // Expects an incoming call: answers its binding when it came by name, returns its name.
  std::string expectCall() {
    uint16_t t = line_->readTypeId();
    EXPECT_EQ(t, hostsim::kProcCall);
    Datum handle = datum();
    Datum id = datum();
    Datum name = datum();
    if (handle.bytes.empty()) {
      std::string out;
      hostsim::encodeControl(hostsim::kProcBinding, out);
      hostsim::encode(id, out);
      hostsim::encode(Datum::opaque(std::string("\x48\x00\x01", 3) + char(++ids_)), out);
      line_->send(out);
    }
    return name.str();
  }
  // Expects the binding that answers our first call by name; returns the export handle.
  std::string expectBinding() {
    EXPECT_EQ(line_->readTypeId(), hostsim::kProcBinding);
    Datum id = datum();
    Datum h = datum();
    EXPECT_EQ(h.bytes.size(), 4u);
    handles_[names_[id.bytes]] = h.bytes;
    return h.bytes;
  }
  uint16_t control() { return line_->readTypeId(); }
  int32_t integer() { return datum().value; }
  std::string text() { return datum().str(); }

 private:
  std::unique_ptr<hostsim::Line> line_;
  int ids_ = 0;
  std::map<std::string, std::string> handles_, names_;
};
}  // namespace peer
