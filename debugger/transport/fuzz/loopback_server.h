// The serving side of the transport's fuzz targets: a connection-and-call object listening on
// loopback, fed each input by a fresh client that sends it and closes its writing end.
#pragma once

#include "transport/r7ksker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace fuzzserver {

inline sker* g_server = nullptr;
inline uint16_t g_port = 0;

inline int connect_client() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(g_port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval tv{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// What the end of a conversation leaves, so that the next input starts a fresh one.
inline void reset_conversation() {
  sker_pd* p = g_server->pdata();
  ctn* line = g_server->line();
  if (line->pdata()->perms) SEED_TRAPPED({ line->go()->close(line, line->pdata()->perms); });
  p->open = p->closing = 0;
  p->call_abandoned = 0;
  p->prefetched_typeid = 0;
  p->current_procedure = nullptr;
  p->current_context = nullptr;
  g_server->go()->flush_bindings(g_server);
}

// Makes the server; `exports` adds its procedures before the first accept starts the listening.
template <class F>
void start(F exports) {
  seed_set_log_to_stream(std::fopen("/dev/null", "w"));
  g_server = sker_create("TCP::127.0.0.1");
  if (!g_server) std::abort();
  exports(g_server);
  const char* port;
  g_server->line()->go()->terminus_ids(g_server->line(), nullptr, nullptr, &port);
  g_port = static_cast<uint16_t>(std::atoi(port));
  // The first accept also starts the listening; a dialler keeps trying until it does.
  int first = -1;
  std::thread dialer([&] {
    for (int i = 0; i < 500 && first < 0; ++i) {
      first = connect_client();
      if (first < 0) usleep(10000);
    }
  });
  g_server->go()->service_exports(g_server, 0);
  dialer.join();
  if (first < 0) std::abort();
  close(first);
  reset_conversation();
}

// Sends one input as a peer would and serves it to its end.
inline void feed(const uint8_t* data, size_t size) {
  if (size > 32768) size = 32768;  // stays within the socket buffers without a reader
  int fd = connect_client();
  for (int i = 0; fd < 0 && i < 100; ++i) {  // a short lack of free ports passes
    usleep(10000);
    fd = connect_client();
  }
  if (fd < 0) std::abort();
  size_t sent = 0;
  while (sent < size) {
    ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  shutdown(fd, SHUT_WR);
  SEED_TRAPPED({ g_server->go()->service_exports(g_server, 0); });  // accepts the peer
  for (int i = 0; i < 100000 && g_server->pdata()->open && g_server->line()->pdata()->perms; ++i)
    SEED_TRAPPED({ g_server->go()->service_exports(g_server, 0); });
  if (seed_exc_trap_stack.top != 0) {
    const seed_trap_frame& f = seed_exc_trap_stack.frames[seed_exc_trap_stack.top];
    std::fprintf(stderr, "trap frame left pushed at line %d of %s\n", f.line, f.file);
    std::abort();
  }
  // Reset rather than closed: thousands of inputs a second would otherwise leave as many
  // connections waiting out their close and use up the loopback's ports.
  linger reset{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  close(fd);
  reset_conversation();
}

}  // namespace fuzzserver
