// One TCP connection of the simulator. Every read waits at most the line's time limit; a peer
// that sends nothing within it, closes, or resets ends the line with a WireError.
#pragma once

#include "hostsim/wire.h"

#include <mutex>
#include <string>

namespace hostsim {

class Line {
 public:
  Line(int fd, int timeoutMs);
  ~Line();
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  // Connects to a location "TCP:port:address" through loopback: a loopback address, or one of
  // this machine's own addresses; any other is refused, so a peer cannot make the simulator
  // reach another machine.
  // `refused` tells a peer that does not listen yet from one that cannot be reached.
  static int connectLoopback(const std::string& location, int timeoutMs, std::string& error,
                             bool* refused = nullptr);

  // The user id that owns the other end of a loopback connection, or -1 when it is not known.
  static long peerOwner(int fd);

  void readExact(void* buf, size_t n);
  uint16_t readTypeId();
  // The payload of a value datum whose identifier has been read; lengths are checked before any
  // buffer is made.
  Datum readPayload(uint16_t type);

  // Writes are whole messages, sent under the line's lock so that two threads never interleave.
  void send(const std::string& bytes);
  // Ends the conversation in both directions; a blocked reader wakes with end of stream.
  void shutdown();
  int fd() const { return fd_; }
  void setTimeout(int ms) { timeoutMs_ = ms; }

 private:
  int fd_;
  int timeoutMs_;
  std::mutex writeLock_;
};

}  // namespace hostsim
